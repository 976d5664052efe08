#pragma once
// One channel of a communication manager: its number and connection kind, the
// channel object, and the keep-alive and reconnect timer that runs every
// second on the owner window.

#include <cstdint>
#include <memory>

#include "comm/BatchThread.h"
#include "comm/CommChannel.h"
#include "platform/base/CString.h"

class CCommDataManager;
struct ServerChoice;

class CommThreadData : public CBatchThread {
public:
    CommThreadData(HWND owner, int channel, int connectKind, CCommDataManager* manager);
    ~CommThreadData() override;

    // Kills the keep-alive timer, then the base's stop.
    void Stop() override;

    // Creates the channel and reads its current site (see the manager).
    // FALSE leaves the record without a channel or with an unread site.
    BOOL Open(const ServerChoice* choice);

    // Starts (a new 1000 ms timer) or stops the keep-alive timer; for records
    // of the program-wide manager, updates the channel state entry. Returns
    // the timer id, 0 when stopped or when there is no window.
    UINT_PTR EnableKeepAlive(BOOL on);
    // One tick of the keep-alive timer (the timer calls it every second).
    void OnKeepAliveTick();

    BOOL IsOfMainManager() const;
    CCommChannel* GetChannel() const { return m_pChannel.get(); }
    void DestroyChannel() { m_pChannel.reset(); }
    HWND GetOwner() const { return m_hOwner; }
    UINT_PTR GetTimerId() const { return m_nTimerKey; }
    bool IsTimerRunning() const { return m_bTimerRunning; }

    uint16_t m_wChannel;        // also the site kind
    int32_t m_nConnectKind;
    uint16_t m_wReserved = 0xFFFF;
    uint8_t m_byFirstConnect = 1;
    uint8_t m_byReconnectMark = 1;
    uint32_t m_dwReserved[2] = {};
    CString m_strCurrentSite;   // the site the timer last switched to
    uint8_t m_bySiteSwitched = 0;
    uint8_t m_byRetryCountdown = 0;
    // Set when a live connection was lost, until the next login: a refused
    // attempt meanwhile is retried after kLostRetryCountdown ticks instead
    // of the countdown of a site taken in turn, so the channel is back soon
    // after its server is.
    uint8_t m_byLost = 0;
    static constexpr uint8_t kLostRetryCountdown = 3;
    CCommDataManager* m_pManager;
    CString m_strLastError;     // reason of the last failed connect
    uint16_t m_wClassMask = 0;  // from the login answer, cleared on disconnect
    uint16_t m_wServerFlags = 0;  // flag word of the login answer

private:
    static void CALLBACK TimerProc(HWND hWnd, UINT message, UINT_PTR id, DWORD time);
    void Tick();
    void SetStateEntry(int value);
    // Copies a site into the channel's record and makes it the current site of the kind.
    void TakeSite(const SiteRecord& site, const struct CommonSiteInfo& common);

    std::unique_ptr<CCommChannel> m_pChannel;
    UINT_PTR m_nTimerKey;       // timer id; names this record in the live-record table
    bool m_bTimerRunning = false;
};
