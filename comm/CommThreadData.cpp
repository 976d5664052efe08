/*
 * Keeps one communication channel connected from a window timer. Open builds the channel, fills
 * its site record and, outside relay mode, starts the timer if the manager asks for it. Each timer
 * call finds its record by id in a mutex-guarded table and runs one tick. The tick waits out a
 * countdown, then either sends on a live connection or picks a server and connects again. Sites
 * chosen by a tick are also stored in the settings file as current. Records of the program-wide
 * manager publish their connection state as well.
 */
#include "comm/CommThreadData.h"

#include <cstring>
#include <exception>
#include <map>
#include <mutex>

#include "comm/ChannelTables.h"
#include "comm/CommDataManager.h"
#include "comm/CommSiteConfig.h"
#include "core/RunLog.h"
#include "platform/window/WinUser.h"

namespace {

// Live records by timer id, so a timer that fires for a record being
// destroyed on the same thread, or a stale id, never reaches freed memory.
std::mutex g_liveLock;
std::map<UINT_PTR, CommThreadData*> g_live;
UINT_PTR g_nextKey = 0x4C00;

// Ids are counted up rather than reused, so a late timer message for a dead record finds nothing.
// The first id handed out is 0x4C01.
UINT_PTR RegisterRecord(CommThreadData* record)
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    UINT_PTR key = ++g_nextKey;
    if (key > 0xFFFFFFFFu)
        key = g_nextKey = 0x4C01;
    g_live[key] = record;
    return key;
}

void UnregisterRecord(UINT_PTR key)
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    g_live.erase(key);
}

// The lock covers the lookup alone and is released before the tick runs, so the pointer stays good
// only while records are destroyed on the thread that handles their timer.
CommThreadData* FindRecord(UINT_PTR key)
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    auto it = g_live.find(key);
    return it == g_live.end() ? nullptr : it->second;
}

uint32_t WindowKey(HWND hWnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWnd)); }

} // namespace

CommThreadData::CommThreadData(HWND owner, int channel, int connectKind, CCommDataManager* manager)
    : m_wChannel(static_cast<uint16_t>(channel)), m_nConnectKind(connectKind), m_pManager(manager),
      m_nTimerKey(RegisterRecord(this))
{
    m_hOwner = owner;
}

// The timer stops first and the id leaves the table next, because KillTimer does not remove a
// timer message that is already queued. The channel goes last, since Stop still looks at it.
CommThreadData::~CommThreadData()
{
    Stop();
    UnregisterRecord(m_nTimerKey);
    m_pChannel.reset();
}

void CommThreadData::Stop()
{
    EnableKeepAlive(FALSE);
    CBatchThread::Stop();
}

BOOL CommThreadData::IsOfMainManager() const { return m_pManager && m_pManager == GetCommDataManager(); }

BOOL CommThreadData::Open(const ServerChoice* choice)
{
    if (!m_hOwner || !m_nConnectKind)
        return FALSE;
    m_pChannel = std::make_unique<CCommChannel>();
    SiteRecord& site = m_pChannel->GetSite();
    site.m_dwOwnerWnd = WindowKey(m_hOwner);
    site.m_wOptions = SITE_OPTION_CHANNEL;
    site.m_dwHandleSlot = m_pChannel->GetHandleSlotKey();
    site.m_wSaveMarker = 0;
    // Port 0 marks the record as having no server. In relay mode nothing fills it here, and Tick
    // leaves such a record alone.
    site.m_wPort = 0;
    site.m_dwConnectKind = static_cast<uint32_t>(m_nConnectKind);

    BOOL opened = TRUE;
    if (!m_pManager || !m_pManager->IsRelayMode()) {
        if (!m_pChannel->Init(GetCommunicationIniPath())) {
            m_pChannel.reset();
            return FALSE;
        }
        opened = ReadSiteForKind(&site, m_wChannel, nullptr, nullptr);
        // The choice overrides what was read from the settings, so it must come after the read.
        // The return value still reports that read, not the choice. Whole arrays are copied, so
        // the fields of ServerChoice must be at least as large as those of SiteRecord.
        if (choice) {
            std::memcpy(site.m_szUserId, choice->m_szUserId, sizeof(site.m_szUserId));
            std::memcpy(site.m_szPassword, choice->m_szPassword, sizeof(site.m_szPassword));
            std::memcpy(site.m_szAddress, choice->m_szAddress, sizeof(site.m_szAddress));
            site.m_wPort = choice->m_wPort;
        }
    }
    if (m_pManager && !m_pManager->IsRelayMode() && m_pManager->m_byTimerAtCreation)
        EnableKeepAlive(TRUE);
    return opened;
}

UINT_PTR CommThreadData::EnableKeepAlive(BOOL on)
{
    UINT_PTR result = 0;
    if (m_hOwner && m_bTimerRunning) {
        KillTimer(m_hOwner, m_nTimerKey);
        m_bTimerRunning = false;
    }
    if (on && m_hOwner) {
        result = SetTimer(m_hOwner, m_nTimerKey, 1000, &CommThreadData::TimerProc);
        m_bTimerRunning = result != 0;
    }
    if (IsOfMainManager())
        SetStateEntry(m_pChannel && m_pChannel->IsOpen() && m_pChannel->IsConnected() ? 1 : 0);
    return result;
}

void CALLBACK CommThreadData::TimerProc(HWND hWnd, UINT message, UINT_PTR id, DWORD time)
{
    CommThreadData* record = FindRecord(id);
    if (record && record->m_hOwner == hWnd)
        record->OnKeepAliveTick();
}

void CommThreadData::OnKeepAliveTick()
{
    // An exception must not escape through the window system's timer callback.
    try {
        Tick();
    } catch (const std::exception&) {
        // The class library's exceptions derive from std::exception too.
        WriteErrorLog(MODULE_TOOLS, "CommThreadData", __LINE__, "CommThreadData::TimerProc->这里出错了");
    }
}

void CommThreadData::SetStateEntry(int value)
{
    if (IsOfMainManager())
        SetChannelState(m_wChannel, value);
}

void CommThreadData::TakeSite(const SiteRecord& site, const CommonSiteInfo& common)
{
    CopySiteRecord(&m_pChannel->GetSite(), &site, &common);
    WriteCurrentSite(site.GetSiteName(), m_wChannel, nullptr);
}

void CommThreadData::Tick()
{
    CCommChannel* channel = m_pChannel.get();
    if (!channel)
        return;
    SiteRecord& site = channel->GetSite();
    // A record without a server is never tried.
    if (site.m_wPort == 0 || site.m_szAddress[0] == 0)
        return;
    // A countdown of 10 set in one tick is used up by the next ten, so work resumes on the
    // eleventh, about 11 seconds later.
    if (m_byRetryCountdown > 0) {
        --m_byRetryCountdown;
        return;
    }
    int status = channel->GetConnectStatus(0);
    if (status == 1 || status == 2)
        return;  // a connect is in progress

    if (channel->IsOpen() && channel->IsConnected()) {
        m_byRetryCountdown = 10;
        if (channel->Send(nullptr, -1)) {
            SetStateEntry(1);
            return;
        }
        // A failed send falls through to reconnecting in this same tick.
        m_byRetryCountdown = 0;
        channel->Disconnect();
    }
    SetStateEntry(0);

    // Zeroed first because the read leaves it untouched when the file is missing.
    CommonSiteInfo common{};
    ReadCommonSiteInfo(&common, nullptr);
    // Runs at most once per record; later attempts take the sites in turn. If no random site is
    // found, the site already in the record is tried.
    if (!m_bySiteSwitched && common.m_byRandomFirstSite) {
        m_bySiteSwitched = 1;
        SiteRecord picked{};
        if (GetSiteRandomFlag(&common, m_wChannel)) {
            if (PickRandomSite(&picked, m_wChannel, nullptr))
                TakeSite(picked, common);
        } else if (!ReadSiteForKind(&site, m_wChannel, &common, nullptr)) {
            return;
        }
        m_byRetryCountdown = 3;
        if (!channel->Connect())
            channel->SetHandle(0);
        return;
    }

    // The turn starts after the stored current site: with A, B, C listed and B current, C is tried
    // first, then A.
    if (m_strCurrentSite.IsEmpty())
        m_strCurrentSite = common.GetCurrentSite(m_wChannel);
    SiteRecord next{};
    if (PickNextSite(m_strCurrentSite, &next, m_wChannel, nullptr)) {
        m_strCurrentSite = next.GetSiteName();
        TakeSite(next, common);
    }
    m_byRetryCountdown = 10;
    if (!channel->Connect())
        channel->SetHandle(0);
    m_byFirstConnect = 0;
}
