/*
 * Keeps one record per channel number, opens and closes their connections, and routes transport
 * events to a notify object. m_channels maps numbers to raw pointers while m_owned holds the
 * records themselves. An event is matched to its record by connection handle, updates the lost and
 * retry fields, and then goes to the handler for that channel. Only the program-wide manager
 * writes the channel state table. The notify message and main thread id are file-level values
 * shared by all managers.
 */
#include "comm/CommDataManager.h"

#include <algorithm>
#include <cstring>

#include "comm/ChannelTables.h"
#include "comm/CommSiteConfig.h"
#include "comm/PacketTypes.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/base/Profile.h"
#include "platform/base/Thread.h"
#include "platform/controls/Menu.h"

namespace {

UINT g_notifyMessage = 0;
DWORD g_mainThreadId = 0;

CString LumoStarPath() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

// The switch key of a channel in "通讯设置-市场分类开关"; channel 1 has none.
const char* SwitchKey(int channel)
{
    switch (channel) {
    case 2: return "期货";
    case 3: return "资讯";
    case 4: return "外汇";
    case 5: return "港股";
    case 6: return "外盘";
    default: return nullptr;
    }
}

// A nonzero handle is not enough, because the transport must confirm the connection too.
bool IsConnected(CCommChannel* channel) { return channel && channel->IsOpen() && channel->IsConnected(); }

// Overwrites all four fields, even with empty ones, unlike ConnectWithServerChoice, which keeps
// the old value where the choice is blank.
void CopyChoice(SiteRecord& site, const ServerChoice& choice)
{
    std::memcpy(site.m_szUserId, choice.m_szUserId, sizeof(site.m_szUserId));
    std::memcpy(site.m_szPassword, choice.m_szPassword, sizeof(site.m_szPassword));
    std::memcpy(site.m_szAddress, choice.m_szAddress, sizeof(site.m_szAddress));
    site.m_wPort = choice.m_wPort;
}

// Runs visit(record, channel, site) for each record that has a channel and
// whose site the settings name.
template <class Visit>
void ForEachNamedSite(const std::vector<CommThreadData*>& records, Visit visit)
{
    // The settings are read into the channel's own site record, so a walk made just to build text
    // or a menu also refreshes that record.
    for (CommThreadData* record : records) {
        CCommChannel* c = record->GetChannel();
        if (!c)
            continue;
        SiteRecord& site = c->GetSite();
        if (ReadSiteForKind(&site, record->m_wChannel, nullptr, nullptr))
            visit(record, c, site);
    }
}

} // namespace

// --- CCommDataNotify ------------------------------------------------------------

void CCommDataNotify::ReconnectChannel(int channel, int ignored, BOOL disconnectAllFirst)
{
    CCommDataManager* manager = GetCommDataManager();
    CommThreadData* record = nullptr;
    CCommChannel* target = manager->GetChannel(channel, &record);
    if (!target)
        return;
    SiteRecord& site = target->GetSite();
    site.m_wConnParam1 = CONN_PARAM1_RECONNECT;
    site.m_wConnParam2 = CONN_PARAM2_RECONNECT;
    // This disconnects the target as well and resets the class masks and connected states of all
    // channels. The test below covers the case where the flag was not given.
    if (disconnectAllFirst)
        manager->ToggleChannel(-1, nullptr);
    if (target->IsOpen())
        target->Disconnect();
    // If no site can be read for the channel, it stays disconnected and its countdown is left
    // alone.
    if (ReadSiteForKind(&site, record->m_wChannel, nullptr, nullptr)) {
        record->m_byRetryCountdown = 3;
        target->Connect();
    }
}

// --- manager --------------------------------------------------------------------

CCommDataManager* GetCommDataManager()
{
    // Never destroyed: channels may still be live while exit-time destructors
    // of other objects run, and the process ends without the orderly clean-up.
    static CCommDataManager* manager = [] {
        // The first caller's thread becomes the main thread, and OnCommEvent ignores other threads
        // outside relay mode. The first call must therefore come from the thread that is to handle
        // events.
        g_mainThreadId = GetCurrentThreadId();
        return new CCommDataManager();
    }();
    return manager;
}

CCommDataManager::CCommDataManager() { m_channels.InitHashTable(10); }

CCommDataManager::~CCommDataManager() { DestroyRecords(); }

// Both containers hold raw pointers into m_owned, so they are emptied before the records are
// destroyed.
void CCommDataManager::DestroyRecords()
{
    m_channels.RemoveAll();
    m_closed.RemoveAll();
    m_owned.clear();
}

UINT CCommDataManager::GetNotifyMessage() const { return g_notifyMessage; }

// Returns a snapshot, which lets CloseAll remove keys while it loops. The order is that of the
// map, not of the channel numbers.
std::vector<CommThreadData*> CCommDataManager::GetRecords() const
{
    std::vector<CommThreadData*> records;
    POSITION pos = m_channels.GetStartPosition();
    while (pos) {
        WORD key;
        void* value;
        m_channels.GetNextAssoc(pos, key, value);
        records.push_back(static_cast<CommThreadData*>(value));
    }
    return records;
}

CommThreadData* CCommDataManager::FindRecord(int channel) const
{
    void* value = nullptr;
    // The range is checked before the cast, since 0x10001 would otherwise be cut to 1 and find the
    // wrong record.
    if (channel < 0 || channel > 0xFFFF || !m_channels.Lookup(static_cast<WORD>(channel), value))
        return nullptr;
    return static_cast<CommThreadData*>(value);
}

// Channel 1 depends on its argument alone. The others also need their switch in the ini file,
// which counts as on when missing: with futures wanted but "期货" set to 0, channel 2 is not added.
// The result is the number of records held, including earlier ones, and says nothing about whether
// they are connected.
int CCommDataManager::ConnectChannels(HWND owner, UINT notifyMessage, BOOL quotes, BOOL info, BOOL futures,
                                      BOOL forex, BOOL hongKong, BOOL foreign, BOOL relay,
                                      const ServerChoice* choice)
{
    g_notifyMessage = notifyMessage;
    m_byRelayMode = relay ? 1 : 0;
    if (quotes)
        AddChannel(1, owner, CONNECT_KIND_QUOTES, 0, choice);
    const struct {
        int channel;
        BOOL wanted;
    } others[] = {{3, info}, {2, futures}, {4, forex}, {5, hongKong}, {6, foreign}};
    CString profile = LumoStarPath();
    for (const auto& other : others) {
        if (!other.wanted)
            continue;
        if (GetPrivateProfileIntA("通讯设置-市场分类开关", SwitchKey(other.channel), 1, profile) == 0)
            continue;
        AddChannel(other.channel, owner, ConnectKindOfChannel(other.channel), 0, choice);
    }
    return m_channels.GetCount();
}

BOOL CCommDataManager::AddChannel(int channel, HWND owner, int connectKind, int ignored, const ServerChoice* choice)
{
    if (!owner)
        return FALSE;
    if (FindRecord(channel))
        return TRUE;  // the record already there is kept
    auto record = std::make_unique<CommThreadData>(owner, channel, connectKind, this);
    record->Open(choice);
    // The map gets the bare pointer and m_owned the ownership. Both entries are needed, or the
    // record would be unreachable or destroyed on return.
    m_channels.SetAt(static_cast<WORD>(channel), record.get());
    m_owned.push_back(std::move(record));
    return TRUE;
}

void CCommDataManager::CloseAll()
{
    // Each record is stopped before its channel is disconnected. Removing the key does not destroy
    // the record, which stays alive in m_owned until DestroyRecords runs after the loop.
    for (CommThreadData* record : GetRecords()) {
        record->Stop();
        CCommChannel* channel = record->GetChannel();
        if (channel && channel->IsOpen() && channel->Disconnect())
            WriteErrorLog(MODULE_TOOLS, "CommDataManager", __LINE__, channel->GetSite().GetSiteName());
        m_channels.RemoveKey(record->m_wChannel);
        m_closed.Add(record);
    }
    DestroyRecords();
}

CCommChannel* CCommDataManager::GetChannel(int channel, CommThreadData** record) const
{
    // The record is handed back even when it has no channel, so a null result does not imply a
    // null record.
    CommThreadData* found = FindRecord(channel);
    if (record)
        *record = found;
    return found ? found->GetChannel() : nullptr;
}

// Prefers the channel's own connection and otherwise borrows another connected one whose class
// mask covers the number. If channel 2 is down and channel 1 is connected with a mask that serves
// 2, the caller gets channel 1 and its record. With no match, record is set to null.
CCommChannel* CCommDataManager::GetOpenChannel(int channel, CommThreadData** record) const
{
    CommThreadData* own = FindRecord(channel);
    if (own && IsConnected(own->GetChannel())) {
        if (record)
            *record = own;
        return own->GetChannel();
    }
    for (CommThreadData* other : GetRecords()) {
        if (other == own || !IsConnected(other->GetChannel()))
            continue;
        if (ChannelServesMarketClass(channel, other->m_wClassMask)) {
            if (record)
                *record = other;
            return other->GetChannel();
        }
    }
    if (record)
        *record = nullptr;
    return nullptr;
}

CCommChannel* CCommDataManager::FindChannelByHandle(uint32_t handle, WORD* channel, CommThreadData** record) const
{
    // Closed channels have handle 0, so looking up 0 would match any of them. On failure record is
    // set to null, but channel keeps the caller's value.
    if (handle) {
        for (CommThreadData* candidate : GetRecords()) {
            CCommChannel* c = candidate->GetChannel();
            if (c && c->HasHandle(handle)) {
                if (channel)
                    *channel = candidate->m_wChannel;
                if (record)
                    *record = candidate;
                return c;
            }
        }
    }
    if (record)
        *record = nullptr;
    return nullptr;
}

// Clearing the mark as the number is returned makes repeated calls step through the closed
// channels until 0xFFFF reports that none is left. SetKeepAliveTimer with -1 sets the marks.
WORD CCommDataManager::TakeClosedChannel()
{
    for (CommThreadData* record : GetRecords()) {
        CCommChannel* c = record->GetChannel();
        if ((!c || !c->IsOpen()) && record->m_byReconnectMark) {
            record->m_byReconnectMark = 0;
            return record->m_wChannel;
        }
    }
    return 0xFFFF;
}

// Adds to *configured without resetting it, so the caller must initialise it. It counts channels
// that are not connected but have a port and a site name. With one channel connected, one so
// configured and one with port 0, the result is 1 and *configured grows by 1. Connection is judged
// by the program-wide state table, not by asking the transport.
int CCommDataManager::CountConnected(WORD* configured) const
{
    int connected = 0;
    for (CommThreadData* record : GetRecords()) {
        if (GetChannelState(record->m_wChannel) == 1) {
            ++connected;
            continue;
        }
        CCommChannel* c = record->GetChannel();
        if (configured && c && c->GetSite().m_wPort != 0 && c->GetSite().m_szSiteName[0] != 0)
            ++*configured;
    }
    return connected;
}

BOOL CCommDataManager::IsFirstConnect(int channel) const
{
    CommThreadData* record = FindRecord(channel);
    return record ? record->m_byFirstConnect : 0;
}

BOOL CCommDataManager::IsFirstConnectByHandle(uint32_t handle) const
{
    CommThreadData* record = nullptr;
    FindChannelByHandle(handle, nullptr, &record);
    return record ? record->m_byFirstConnect : 0;
}

void CCommDataManager::ConnectChannel(CCommDataManager* manager, int channel, int flag, const ServerChoice* choice,
                                      WORD optionBits)
{
    if (!manager)
        return;
    CommThreadData* record = nullptr;
    CCommChannel* target = manager->GetChannel(channel, &record);
    if (!target)
        return;
    // The old connection is closed before the new settings are known. If no choice is given and
    // the site cannot be read, the channel therefore stays disconnected.
    if (target->IsOpen())
        target->Disconnect();
    SiteRecord& site = target->GetSite();
    if (choice)
        CopyChoice(site, *choice);
    else if (!ReadSiteForKind(&site, record->m_wChannel, nullptr, nullptr))
        return;
    // The bits are added after the site has been filled, so a read from the settings cannot
    // overwrite them. Options already in the record are kept.
    site.m_wOptions |= optionBits;
    site.m_wConnParam1 = CONN_PARAM1_RECONNECT;
    site.m_wConnParam2 = CONN_PARAM2_RECONNECT;
    record->m_byRetryCountdown = 3;
    target->Connect();
}

// With -1 every channel is disconnected. Otherwise the one channel is toggled: a connected one is
// closed, any other is connected and gets its keep-alive. A new site name drops the connection
// first, so the toggle at the end ends up connecting to the new site.
void CCommDataManager::ToggleChannel(int channel, const CString* siteName)
{
    // The state table describes the program-wide manager, so other managers must not write to it.
    const bool main = this == GetCommDataManager();
    if (channel == -1) {
        for (CommThreadData* record : GetRecords()) {
            CCommChannel* c = record->GetChannel();
            if (!c)
                continue;
            record->m_bySiteSwitched = 0;
            record->m_wClassMask = 0;
            c->Disconnect();
            if (main)
                SetChannelState(record->m_wChannel, 0);
        }
        return;
    }
    // The low four bits carry the channel number, so 0x23 means channel 3. BuildConnectMenu spaces
    // its site ids 16 apart, which leaves these bits to the channel.
    CommThreadData* record = FindRecord(channel & 15);
    CCommChannel* c = record ? record->GetChannel() : nullptr;
    if (!c)
        return;
    SiteRecord& site = c->GetSite();
    // Runs when the given text does not contain the current site's name. If the new site cannot be
    // read, the record keeps the old site and the code below connects to that one again.
    if (siteName && siteName->Find(site.GetSiteName()) < 0) {
        c->Disconnect();
        SiteRecord named{};
        if (ReadSiteRecord(*siteName, &named, record->m_wChannel, nullptr)) {
            CommonSiteInfo common{};
            ReadCommonSiteInfo(&common, nullptr);
            record->m_strCurrentSite = named.GetSiteName();
            // The record is filled in place because Connect passes this same record to the
            // transport.
            CopySiteRecord(&site, &named, &common);
            WriteCurrentSite(record->m_strCurrentSite, record->m_wChannel, nullptr);
        }
    }
    if (IsConnected(c)) {
        record->m_bySiteSwitched = 0;
        record->m_wClassMask = 0;
        c->Disconnect();
        if (main)
            SetChannelState(record->m_wChannel, 0);
    } else {
        record->m_byRetryCountdown = 3;
        c->Connect();
        SetKeepAliveTimer(TRUE, record->m_wChannel, FALSE);
    }
}

// With -1 every record that has a channel is switched and also marked for TakeClosedChannel,
// whether on is set or not. Otherwise the first record that matches by kind or number is switched,
// without a mark.
void CCommDataManager::SetKeepAliveTimer(BOOL on, int channelOrKind, BOOL byKind)
{
    if (channelOrKind == -1) {
        for (CommThreadData* record : GetRecords()) {
            if (!record->GetChannel())
                continue;
            record->m_byReconnectMark = 1;
            record->EnableKeepAlive(on);
        }
        return;
    }
    for (CommThreadData* record : GetRecords()) {
        bool match = byKind ? record->m_nConnectKind == channelOrKind : record->m_wChannel == channelOrKind;
        if (match) {
            record->EnableKeepAlive(on);
            return;
        }
    }
}

// Gives one line per named site, such as "A：连接 2" when connected to server number 2. Server number
// 0 is left out. A closed channel shows its last error, or "断开" if it has none.
void CCommDataManager::GetStatusText(CString& out)
{
    out.Empty();
    ForEachNamedSite(GetRecords(), [&](CommThreadData* record, CCommChannel* c, SiteRecord& site) {
        if (!out.IsEmpty())
            out += "\r\n";
        out += site.GetSiteName();
        out += "：";
        if (IsConnected(c)) {
            out += "连接";
            if (site.m_nServerNumber != 0)
                out.AppendFormat(" %i", static_cast<int>(site.m_nServerNumber));
        } else {
            out += record->m_strLastError.IsEmpty() ? CString("断开") : record->m_strLastError;
        }
    });
}

// A channel with several sites becomes a submenu with one entry per site, and the current site is
// checked. Any other channel is a single item whose id is the channel number and whose text names
// the action it would take, connect or disconnect.
void CCommDataManager::BuildConnectMenu(std::vector<ConnectMenuItem>& menu, const CString& currentSite,
                                        BOOL withCommands)
{
    menu.clear();
    int connected = 0;
    ForEachNamedSite(GetRecords(), [&](CommThreadData* record, CCommChannel* c, SiteRecord& site) {
        const bool isConnected = IsConnected(c);
        connected += isConnected ? 1 : 0;
        CString name = site.GetSiteName();
        CStringArray sites;
        int count = ListSites(&sites, record->m_wChannel, nullptr);
        ConnectMenuItem item;
        if (count > 1) {
            item.m_strText = name + (isConnected ? " 已连接" : " 没有连接");
            for (int i = 0; i < count; ++i) {
                ConnectMenuItem entry;
                // The id packs the site index above the channel number: index 2 on channel 3 gives
                // the base plus 32 plus 3.
                entry.m_nId = CONNECT_MENU_SITE_BASE + 16 * static_cast<UINT>(i) + record->m_wChannel;
                entry.m_strText = sites[i];
                entry.m_bChecked = sites[i].CompareNoCase(name) == 0;
                item.m_popup.push_back(entry);
            }
        } else {
            item.m_nId = record->m_wChannel;
            item.m_strText = CString(isConnected ? "断开" : "连接") + name;
        }
        menu.push_back(item);
    });
    if (!withCommands)
        return;
    // The separator is needed only when channel items stand above the commands.
    if (!menu.empty()) {
        ConnectMenuItem separator;
        separator.m_bSeparator = true;
        menu.push_back(separator);
    }
    auto add = [&](UINT id, const char* text) {
        ConnectMenuItem item;
        item.m_nId = id;
        item.m_strText = text;
        menu.push_back(item);
    };
    // With a single connection its own menu item is enough, so this command needs at least two.
    if (connected > 1)
        add(CONNECT_MENU_DISCONNECT_ALL, "断开所有");
    add(CONNECT_MENU_SETTINGS, "通讯设置...");
    add(CONNECT_MENU_RECONNECT_ALL, "全部重新连接...");
}

namespace {

// Appends the entries to the menu; a submenu is built whole before it is
// handed to its parent item, so a failure leaves no half-attached menu.
BOOL AppendConnectItems(CMenu& menu, const std::vector<ConnectMenuItem>& items)
{
    // Stops at the first failure, and items appended before it stay in the caller's menu.
    for (const ConnectMenuItem& item : items) {
        BOOL ok = FALSE;
        if (item.m_bSeparator) {
            ok = menu.AppendMenu(MF_SEPARATOR);
        } else if (!item.m_popup.empty()) {
            // Until Detach, the local object owns the submenu and destroys it on any early return
            // or failed append. Without Detach, the submenu would be destroyed while the parent
            // still shows it.
            CMenu popup;
            if (!popup.CreatePopupMenu() || !AppendConnectItems(popup, item.m_popup))
                return FALSE;
            ok = menu.AppendMenu(MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup.GetSafeHmenu()),
                                 item.m_strText);
            if (ok)
                popup.Detach();  // the parent menu owns it now
        } else {
            ok = menu.AppendMenu(MF_STRING | (item.m_bChecked ? MF_CHECKED : MF_UNCHECKED), item.m_nId,
                                 item.m_strText);
        }
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL CCommDataManager::BuildConnectMenu(CMenu* menu, const CString& currentSite, BOOL withCommands)
{
    if (!menu || !menu->GetSafeHmenu())
        return FALSE;
    std::vector<ConnectMenuItem> items;
    BuildConnectMenu(items, currentSite, withCommands);
    return AppendConnectItems(*menu, items);
}

// Handles relay commands first, then connection events, and finally passes the event to the notify
// object. The return value is the handler's result, or for a relay command the handle, the
// connected flag or the disconnect result.
LRESULT CCommDataManager::OnCommEvent(CCommDataNotify* notify, WPARAM wParam, LPARAM lParam)
{
    GetCommDataManager();  // fixes the main thread
    // Outside relay mode, calls from threads other than the main one are dropped with 0.
    if (!m_byRelayMode && GetCurrentThreadId() != g_mainThreadId)
        return 0;
    if (!lParam)
        return 0;
    // For these three commands lParam is a channel pointer; for any other wParam it is read as a
    // CommEvent. The two must not be mixed up, as the cast checks nothing.
    if (wParam == RELAY_CONNECT || wParam == RELAY_IS_CONNECTED || wParam == RELAY_DISCONNECT) {
        auto* channel = reinterpret_cast<CCommChannel*>(lParam);
        if (wParam == RELAY_CONNECT) {
            channel->Connect();
            return static_cast<LRESULT>(channel->GetHandle());
        }
        if (wParam == RELAY_IS_CONNECTED)
            return IsConnected(channel) ? 1 : 0;
        return channel->Disconnect();
    }

    auto* event = reinterpret_cast<CommEvent*>(lParam);
    if (m_byRelayMode && event->m_nEvent == COMM_EVENT_CONNECTED) {
        // The event names the channel; a transport that reports the
        // connection kind instead is understood as well.
        int number = static_cast<int>(event->m_nChannelRef);
        if (number > MAX_CHANNEL)
            number = ChannelOfConnectKind(number);
        CommThreadData* record = FindRecord(number);
        if (record && record->GetChannel()) {
            // The handle must be stored before the lookup by handle below, which could not
            // otherwise match this first event to its channel. The event's reference is then
            // rewritten to the connection kind for the handlers.
            record->GetChannel()->SetHandle(event->m_hConnection);
            event->m_nChannelRef = static_cast<uint32_t>(record->m_nConnectKind);
        }
    }
    // Tested after the relay step, so a missing notify object does not lose the new handle.
    if (!notify)
        return 0;

    WORD number = 0;
    CommThreadData* record = nullptr;
    CCommChannel* channel = FindChannelByHandle(event->m_hConnection, &number, &record);
    // An event whose handle belongs to no record is offered to both handlers, since its channel
    // number is unknown.
    if (!channel) {
        notify->OnChannelEvent(wParam, event);
        notify->OnInfoChannelEvent(wParam, event);
        return 0;
    }
    if (event->m_nEvent == COMM_EVENT_CLOSED && event->m_nState != 0) {
        // SendFile passes the current handle on, so it has to run before the handle is cleared.
        channel->SendFile(0);
        channel->SetHandle(0);
        // The loss shows at once (the status bar's connection icon), and the
        // keep-alive tries again at its next tick rather than after the
        // countdown of its last keep-alive.
        if (this == GetCommDataManager())
            SetChannelState(number, 0);
        if (record) {
            record->m_byLost = 1;
            record->m_byRetryCountdown = 0;
        }
    }
    // Taking the minimum can shorten the wait after a failed retry but does not lengthen a
    // countdown that is already lower.
    if (event->m_nEvent == COMM_EVENT_CONNECT_FAILED && record && record->m_byLost)
        record->m_byRetryCountdown = std::min(record->m_byRetryCountdown, CommThreadData::kLostRetryCountdown);
    // The lost mark lasts from the close to the next successful connect, so each failed attempt in
    // between gets the shorter countdown.
    if (event->m_nEvent == COMM_EVENT_CONNECTED && record)
        record->m_byLost = 0;
    if (event->m_nEvent == COMM_EVENT_CONNECTED && this == GetCommDataManager())
        SetChannelState(number, 1);
    // ConnectWithServerChoice sets the marker, and the site is written to the settings only after
    // a connect or data event arrives. A server that never answers is therefore not saved.
    // Clearing the marker first makes this happen once per choice.
    if ((event->m_nEvent == COMM_EVENT_CONNECTED || event->m_nEvent == COMM_EVENT_DATA) &&
        channel->GetSite().m_wSaveMarker == SITE_SAVE_MARKER) {
        SiteRecord& site = channel->GetSite();
        site.m_wSaveMarker = 0;
        WriteSiteRecord(site.GetSiteName(), &site, nullptr);
    }
    // Channel 3 has its own handler and the other numbered channels share one. A channel 0 event
    // ends here with 0.
    switch (number) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return notify->OnChannelEvent(wParam, event);
    case 3:
        return notify->OnInfoChannelEvent(wParam, event);
    default:
        return 0;
    }
}

// Blank fields and a zero port in the choice keep the record's present values, so a choice holding
// just an address changes nothing else. Without a choice, the channel reconnects with the record
// as it stands.
void ConnectWithServerChoice(CCommChannel* channel, const ServerChoice* choice)
{
    if (!channel)
        return;
    if (channel->IsOpen())
        channel->Disconnect();
    SiteRecord& site = channel->GetSite();
    if (choice) {
        if (choice->m_szUserId[0])
            std::memcpy(site.m_szUserId, choice->m_szUserId, sizeof(site.m_szUserId));
        if (choice->m_szPassword[0])
            std::memcpy(site.m_szPassword, choice->m_szPassword, sizeof(site.m_szPassword));
        if (choice->m_szAddress[0])
            std::memcpy(site.m_szAddress, choice->m_szAddress, sizeof(site.m_szAddress));
        if (choice->m_wPort)
            site.m_wPort = choice->m_wPort;
        // Marks the record as unsaved; OnCommEvent writes it once the connection proves to work.
        site.m_wSaveMarker = SITE_SAVE_MARKER;
    }
    channel->Connect();
}
