#pragma once
// The one exit of every data request: picks the channel of the request's
// market class (or the connected channel that serves it), hands the packet
// to the channel or, in relay mode, to the relay window, and lets the local
// data server answer whenever no connected channel took it, so a page works
// the same with or without a connection. Also stores received answers in the
// local files. User-interface thread only: the sender remembers the thread
// that made it and drops requests from any other.
//
// The reaching-out steps (channel lookup, channel write, relay, local data
// server, options) are virtual so a test can stand in for the network.

#include <cstdint>

#include "comm/local/LocalSendDescriptor.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CCommChannel;

// Flags of SendRequestPacket; other bits mean something only to callers.
constexpr UINT SEND_ALSO_LOCAL = 0x1;     // the local data server answers too
constexpr UINT SEND_LOCAL_ONLY = 0x8;     // no channel at all
constexpr UINT SEND_EXACT_CHANNEL = 0x400; // no substitute channel

// Option "自动从本地盘读取数据" of the public data.
constexpr int OPTION_READ_LOCAL_DISK = 4041;

// Program-wide flag that is 0 while a page is being opened: every request
// is dropped meanwhile.
int IsSendEnabled();
void SetSendEnabled(int enabled);

// The channel a lookup found: its number (not its position among the
// enabled channels) and connection handle.
struct ChannelPick {
    CCommChannel* channel = nullptr;
    int number = 0;
    uint32_t handle = 0;
};

class CRequestSender {
public:
    CRequestSender();
    virtual ~CRequestSender();
    CRequestSender(const CRequestSender&) = delete;
    CRequestSender& operator=(const CRequestSender&) = delete;

    void SendRequestPacket(const uint8_t* packet, int length, UINT flags, int channel);
    // 0 while sending is disabled; -1 when the request names no channel
    // (header byte 3, else its stock's market class); else 0 after sending.
    int SendAuto(const uint8_t* packet, int length, UINT flags, int channel);
    // Hands an answer from the network to the local data server's storage;
    // 0 when nothing was stored.
    int StoreAnswerLocally(uint8_t* answer, int length, int length2);

    // Makes this the request sender of the drawing library's grouping (and
    // takes it back when destroyed).
    void Install();

    void SetLocalConnection(uint32_t handle) { m_hLocal = handle; }
    uint32_t GetLocalConnection() const { return m_hLocal; }
    void SetRelayWindow(HWND window) { m_hRelay = window; }
    int GetLocalReadMode() const { return m_nLocalReadMode; }

protected:
    // The connected channel for a number, else another that serves it.
    virtual bool FindOpenChannel(int channel, ChannelPick& pick);
    virtual bool IsRelayMode();
    // Result of the relay window's handling; 0 without a relay window.
    virtual int SendToRelay(const ChannelPick& pick, const uint8_t* packet, int length);
    virtual int WriteToChannel(const ChannelPick& pick, const uint8_t* packet, int length);
    virtual bool HasLocalServer();
    virtual int SendToLocalServer(const LocalSendDescriptor& descriptor);
    // The option's text; false when the option does not exist.
    virtual bool ReadLocalDiskOption(CString& text);
    // The common trading date of the Shanghai and Shenzhen tables, else 0.
    virtual uint32_t CommonTradingDate();
    // The tray icon's traffic indicator (0 traffic starts).
    virtual void NotifyTraffic(double level);

private:
    bool OnOwnThread() const;

    DWORD m_nThread;
    uint32_t m_hLocal = 0;
    HWND m_hRelay = nullptr;
    int m_nLocalReadMode = -1;
    bool m_bInstalled = false;
};
