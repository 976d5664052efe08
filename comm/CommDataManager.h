#pragma once
// The communication manager: owns up to six channels (one per class of market
// data), opens them, keeps them alive, turns the transport's events into
// channel events for a page frame, tells which open channel carries a request
// for a channel number, and reports channel state for the status bar. One
// program-wide manager serves the program (GetCommDataManager); tools that
// run their own user-interface thread make their own managers in relay mode.
//
// Channels are kept in a CMapWordToPtr, whose walk order is insertion order:
// "map order" below is the order in which the channels were added.

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/CommChannel.h"
#include "comm/CommDataNotify.h"
#include "comm/CommThreadData.h"
#include "comm/SiteRecord.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Map.h"

class CMenu;

// Relay commands: wParam of "PYM Comm Data" with a CCommChannel* as lParam.
constexpr WPARAM RELAY_CONNECT = 0x400;
constexpr WPARAM RELAY_IS_CONNECTED = 0x401;
constexpr WPARAM RELAY_DISCONNECT = 0x402;

// Command ids of the connection menu.
constexpr UINT CONNECT_MENU_DISCONNECT_ALL = 100;
constexpr UINT CONNECT_MENU_SETTINGS = 110;
constexpr UINT CONNECT_MENU_RECONNECT_ALL = 200;
constexpr UINT CONNECT_MENU_SITE_BASE = 0x1000;  // + 16 * site index + channel

// One entry of the connection menu, as the status bar builds its popup from it.
struct ConnectMenuItem {
    UINT m_nId = 0;               // 0 for a separator or a popup
    CString m_strText;
    bool m_bChecked = false;
    bool m_bSeparator = false;
    std::vector<ConnectMenuItem> m_popup;  // items of a submenu
};

class CCommDataManager {
public:
    CCommDataManager();
    virtual ~CCommDataManager();
    CCommDataManager(const CCommDataManager&) = delete;
    CCommDataManager& operator=(const CCommDataManager&) = delete;

    // Handler of "PYM Comm Data" for a page frame (see the implementation for
    // the steps); returns the notify slot's result.
    virtual LRESULT OnCommEvent(CCommDataNotify* notify, WPARAM wParam, LPARAM lParam);

    // Adds channel 1 when quotes is set and each other channel when its flag
    // is set and its switch in "通讯设置-市场分类开关" of "LumoStar.ini" is not
    // 0 (default 1), in the order 3, 2, 4, 5, 6. Returns the channels in the map.
    int ConnectChannels(HWND owner, UINT notifyMessage, BOOL quotes, BOOL info, BOOL futures, BOOL forex,
                        BOOL hongKong, BOOL foreign, BOOL relay, const ServerChoice* choice);
    // 1, or 0 for a null window; a number already present keeps its record.
    BOOL AddChannel(int channel, HWND owner, int connectKind, int ignored, const ServerChoice* choice);
    // Shut-down: stops, disconnects and destroys every channel.
    void CloseAll();

    CCommChannel* GetChannel(int channel, CommThreadData** record = nullptr) const;
    // The channel of the number when open and connected; else the first other
    // channel (map order) open, connected and serving the number's market class.
    CCommChannel* GetOpenChannel(int channel, CommThreadData** record = nullptr) const;
    CCommChannel* FindChannelByHandle(uint32_t handle, WORD* channel = nullptr,
                                      CommThreadData** record = nullptr) const;
    // Number of the first channel (map order) not open and still marked for
    // reconnection, clearing the mark; 0xFFFF when none.
    WORD TakeClosedChannel();
    // Entries whose channel state is 1; channels not connected but with a
    // port and a site name are counted in *configured.
    int CountConnected(WORD* configured = nullptr) const;
    BOOL IsFirstConnect(int channel) const;
    BOOL IsFirstConnectByHandle(uint32_t handle) const;

    // Reconnects a channel of a manager (the tools' managers use it).
    static void ConnectChannel(CCommDataManager* manager, int channel, int flag, const ServerChoice* choice,
                               WORD optionBits);
    // -1: disconnects every channel. A number (low 4 bits): switches to the
    // named site when the name does not contain the current one, then
    // disconnects a connected channel or connects a disconnected one.
    void ToggleChannel(int channel, const CString* siteName);
    // -1: every channel (and sets the reconnect marks); else the channel of
    // the number, or with byKind of the connection kind.
    void SetKeepAliveTimer(BOOL on, int channelOrKind, BOOL byKind);

    // One line per channel with a readable site: "<site>：连接 <n>" or
    // "<site>：<last error>" / "<site>：断开".
    void GetStatusText(CString& out);
    // The connection popup menu's entries; ids as CONNECT_MENU_*.
    void BuildConnectMenu(std::vector<ConnectMenuItem>& menu, const CString& currentSite, BOOL withCommands);
    // The same entries into an empty popup menu for the caller to track:
    // submenus for kinds with several sites (the current one checked),
    // separators as separators. FALSE when the menu could not be filled.
    BOOL BuildConnectMenu(CMenu* menu, const CString& currentSite, BOOL withCommands);

    BOOL IsRelayMode() const { return m_byRelayMode != 0; }
    UINT GetNotifyMessage() const;
    // Records in map order.
    std::vector<CommThreadData*> GetRecords() const;

    uint8_t m_byTimerAtCreation = 1;  // start a new channel's timer at once (not in relay mode)
    uint8_t m_byStatusTip = 0;        // show the status text after the next failed connect

private:
    CommThreadData* FindRecord(int channel) const;
    void DestroyRecords();

    CMapWordToPtr m_channels;   // channel number -> CommThreadData*
    CPtrArray m_closed;         // removed from the map, waiting to be destroyed
    CString m_strUnused;
    uint8_t m_byRelayMode = 0;
    uint8_t m_byReserved = 0;
    std::vector<std::unique_ptr<CommThreadData>> m_owned;  // owns every record in the map and the closed list
};

// The program-wide manager, constructed on first use (never in relay mode).
CCommDataManager* GetCommDataManager();

// Disconnects the channel, takes the picked server's non-empty user,
// password and address and non-zero port, marks the record for saving and
// connects.
void ConnectWithServerChoice(CCommChannel* channel, const ServerChoice* choice);
