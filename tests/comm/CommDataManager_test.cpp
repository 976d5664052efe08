/*
 * Drives CCommDataManager through a scripted transport and checks which channels it opens, which
 * site each one tries and where events end up. A test that needs sites stores them first, since
 * ConnectChannels turns them into channels, and then moves time by hand through Ticks or passes an
 * event straight to OnCommEvent. Results are read from Script(), which counts connects,
 * disconnects and keep-alives, from the events gathered by notify, and from the live channel
 * records. Script(), the settings files and the channel tables outlive a test, so the fixture
 * resets them before each one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "comm/ChannelTables.h"
#include "comm/CommDataManager.h"
#include "comm/CommSiteConfig.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "tests/comm/CommTestSupport.h"

using namespace comm_test;

namespace {

// Ties a hidden owner window, an event recorder and a manager together by raw pointers. The window
// hands the registered message to the manager, which reports to the recorder.
class ManagerTest : public ::testing::Test {
protected:
    // The transport factory is set before a channel exists, so channels made later get the
    // scripted transport. The window is created before the manager is attached, so messages sent
    // during creation take the plain CWnd path.
    void SetUp() override
    {
        EnsureGui();
        Script() = TransportScript{};
        CCommChannel::SetTransportFactory(&MakeScriptedTransport);
        // Sites, the common record and the market switches are kept in these two files. A leftover
        // from the previous test would change channel counts and site order.
        DeleteFileA(GetCommunicationIniPath());
        DeleteFileA(GetFolderPath(FOLDER_SETTING) + "LumoStar.ini");
        // -1 addresses the whole table, so class masks set by an earlier test are gone.
        SetChannelClassMask(-1, 0);
        ASSERT_TRUE(owner.CreateHidden());
        manager = std::make_unique<CCommDataManager>();
        manager->m_byTimerAtCreation = 0;
        owner.manager = manager.get();
        owner.notify = &notify;
    }
    void TearDown() override
    {
        // Channels are closed while the window still exists, because the window keeps pointing at
        // the manager until it is destroyed.
        manager->CloseAll();
        CCommChannel::SetTransportFactory(nullptr);
        owner.DestroyWindow();
    }

    // The name serves both as the section and as the site name in the record, and its beginning,
    // such as 行情 or 外汇, puts the site in its kind. A failing ASSERT_TRUE leaves only this helper,
    // not the calling test.
    static void AddSite(const char* name, const char* address, uint16_t port)
    {
        SiteRecord site{};
        site.SetSiteName(name);
        site.SetAddress(address);
        site.m_wPort = port;
        ASSERT_TRUE(WriteSiteRecord(name, &site, nullptr));
    }
    static void SetCurrent(int kind, const char* name) { ASSERT_TRUE(WriteCurrentSite(name, kind, nullptr)); }

    // Opens channels 1 and 4 with one site each.
    void OpenQuotesAndForex()
    {
        AddSite("行情一", "q1", 7001);
        AddSite("外汇一", "f1", 7004);
        SetCurrent(1, "行情一");
        SetCurrent(4, "外汇一");
        // The switches do not follow channel order: the first opens channel 1, the second channel
        // 3 and the fourth channel 4. The seventh turns on relay mode.
        manager->ConnectChannels(owner, RegisterWindowMessageA("PYM Comm Data"), TRUE, FALSE, FALSE, TRUE, FALSE,
                                 FALSE, FALSE, nullptr);
    }

    // Gives the manager's own record, not a copy. Tests set fields on it, such as m_wClassMask,
    // and the manager acts on the new value.
    CommThreadData* Record(int channel)
    {
        CommThreadData* record = nullptr;
        manager->GetChannel(channel, &record);
        return record;
    }

    // Calls the timer handler directly, so a test counts ticks exactly and does not wait for a
    // real timer.
    void Ticks(CommThreadData* record, int n)
    {
        for (int i = 0; i < n; ++i)
            record->OnKeepAliveTick();
    }

    // Declared first and so destroyed last: the window holds raw pointers to the two members
    // below.
    OwnerWindow owner;
    RecordingNotify notify;
    std::unique_ptr<CCommDataManager> manager;
};

// Keeps the order of the manager's records, so a comparison checks the order as well as the set.
std::vector<int> Numbers(const CCommDataManager& m)
{
    std::vector<int> numbers;
    for (CommThreadData* r : m.GetRecords())
        numbers.push_back(r->m_wChannel);
    return numbers;
}

} // namespace

TEST_F(ManagerTest, SwitchesInTheProfileDecideTheChannels)
{
    WritePrivateProfileStringA("通讯设置-市场分类开关", "期货", "0", GetFolderPath(FOLDER_SETTING) + "LumoStar.ini");
    // All six channel switches are TRUE, yet channel 2 is missing: the profile entry 期货=0
    // overrules its switch and leaves 6 - 1 = 5.
    int count = manager->ConnectChannels(owner, 0xC123, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(Numbers(*manager), (std::vector<int>{1, 3, 4, 5, 6})) << "futures switched off, the rest default to on";
    // Connection kinds are not a fixed offset from the channel number: channel 5 has 263, while
    // the relay test finds 258 for channel 1.
    EXPECT_EQ(Record(5)->m_nConnectKind, 263);
    EXPECT_FALSE(manager->AddChannel(2, nullptr, 264, 0, nullptr)) << "no owner window";
}

TEST_F(ManagerTest, OpenChannelFallsBackToAChannelServingTheClass)
{
    OpenQuotesAndForex();
    manager->GetChannel(1)->Connect();
    EXPECT_EQ(manager->GetOpenChannel(4), nullptr) << "channel 4 closed, channel 1 declares no forex";
    // 0x10 is 1 << 4, the bit that lets channel 1 answer for channel 4. It matters only while
    // channel 4 itself is closed.
    Record(1)->m_wClassMask = 0x10;
    EXPECT_EQ(manager->GetOpenChannel(4), manager->GetChannel(1));
    manager->GetChannel(4)->Connect();
    EXPECT_EQ(manager->GetOpenChannel(4), manager->GetChannel(4)) << "its own channel once open";
}

TEST_F(ManagerTest, ClosedChannelsAreTakenOnce)
{
    OpenQuotesAndForex();
    manager->GetChannel(1)->Connect();
    // Channel 1 is open, so 4 is the only one to report. Taking it clears its mark, and the next
    // call returns 0xFFFF for none.
    EXPECT_EQ(manager->TakeClosedChannel(), 4);
    EXPECT_EQ(manager->TakeClosedChannel(), 0xFFFF);
    manager->SetKeepAliveTimer(FALSE, -1, FALSE);  // sets the marks again
    EXPECT_EQ(manager->TakeClosedChannel(), 4);
}

TEST_F(ManagerTest, KeepAliveEveryElevenTicksAndReconnectOnFailure)
{
    OpenQuotesAndForex();
    CommThreadData* quotes = Record(1);
    quotes->GetChannel()->Connect();
    // The countdown is 10: tick 1 sends, ticks 2 to 11 only count down, and tick 12 sends again.
    Ticks(quotes, 1);
    EXPECT_EQ(Script().keepAlives, 1);
    Ticks(quotes, 10);
    EXPECT_EQ(Script().keepAlives, 1) << "ten ticks of countdown";
    Ticks(quotes, 1);
    EXPECT_EQ(Script().keepAlives, 2);

    Script().keepAliveResult = 0;
    size_t connectsBefore = Script().connects.size();
    // Tick 12 has just restarted the countdown, so these eleven ticks are ten idle ones and one
    // failing keep-alive on tick 23.
    Ticks(quotes, 11);
    EXPECT_EQ(Script().keepAlives, 3);
    EXPECT_EQ(Script().disconnects, 1) << "a failed keep-alive disconnects";
    EXPECT_EQ(Script().connects.size(), connectsBefore + 1) << "and reconnects in the same tick";

    Script().status = 2;
    // Twenty ticks are more than one cycle of 11, so an unchanged count shows that the status, not
    // the countdown, holds the keep-alive back.
    Ticks(quotes, 20);
    EXPECT_EQ(Script().keepAlives, 3) << "nothing while a connect is in progress";
}

TEST_F(ManagerTest, DeadChannelMovesThroughTheSitesOfItsKind)
{
    AddSite("行情A", "a", 1);
    // Lies between two quote sites in the file and has to be passed over: only sites of the
    // channel's own kind are candidates.
    AddSite("期货X", "x", 9);
    AddSite("行情B", "b", 2);
    AddSite("行情C", "c", 3);
    SetCurrent(1, "行情A");
    Script().connectsAtOnce = false;
    manager->ConnectChannels(owner, 0, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, nullptr);
    CommThreadData* quotes = Record(1);
    ASSERT_TRUE(quotes->m_byFirstConnect);
    // Attempts fall on ticks 1, 12 and 23. The first already goes to 行情B, the site after the
    // current one, and the third wraps from 行情C to 行情A.
    Ticks(quotes, 1 + 11 + 11);
    EXPECT_EQ(Script().connects, (std::vector<std::string>{"b:2", "c:3", "a:1"})) << "next site, wrapping";
    EXPECT_FALSE(quotes->m_byFirstConnect);
    CommonSiteInfo common{};
    ReadCommonSiteInfo(&common, nullptr);
    EXPECT_EQ(GetSiteSectionName(&common, 1), "行情A") << "the site taken becomes the current one";
}

TEST_F(ManagerTest, RandomFirstSiteRereadsTheCurrentSiteFirst)
{
    AddSite("行情A", "a", 1);
    AddSite("行情B", "b", 2);
    SetCurrent(1, "行情A");
    CommonSiteInfo common{};
    // WriteCommonInfo stores the whole record, so it is read first. Writing a zeroed one would
    // wipe the current site set just above.
    ReadCommonSiteInfo(&common, nullptr);
    common.m_byRandomFirstSite = 1;
    WriteCommonInfo(&common, nullptr);
    Script().connectsAtOnce = false;
    manager->ConnectChannels(owner, 0, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, nullptr);
    CommThreadData* quotes = Record(1);
    // With the flag set, the first attempt goes to the current site itself and not to the next
    // one. The second follows on tick 1 + 4 = 5, not on tick 12 as without the flag.
    Ticks(quotes, 1);
    EXPECT_EQ(Script().connects, std::vector<std::string>{"a:1"});
    Ticks(quotes, 3);
    EXPECT_EQ(Script().connects.size(), 1u) << "retried 4 ticks later";
    Ticks(quotes, 1);
    EXPECT_EQ(Script().connects, (std::vector<std::string>{"a:1", "b:2"}));
}

TEST_F(ManagerTest, SiteWithoutPortIsNeverTried)
{
    AddSite("行情A", "a", 0);
    SetCurrent(1, "行情A");
    manager->ConnectChannels(owner, 0, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, nullptr);
    // Thirty ticks include 1, 12 and 23, where a site with a port would have been tried.
    Ticks(Record(1), 30);
    EXPECT_TRUE(Script().connects.empty());
}

TEST_F(ManagerTest, ToggleSwitchesSitesOrOnlyDisconnects)
{
    AddSite("行情A", "a", 1);
    AddSite("行情B", "b", 2);
    SetCurrent(1, "行情A");
    manager->ConnectChannels(owner, 0, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, nullptr);
    CCommChannel* quotes = manager->GetChannel(1);
    quotes->Connect();
    CString own("断开行情A");
    // The text contains the name of the channel's own site, so the toggle closes the channel and
    // starts no new connect.
    manager->ToggleChannel(1, &own);
    EXPECT_FALSE(quotes->IsOpen()) << "its own site: only disconnected";
    EXPECT_EQ(Script().connects.size(), 1u);

    quotes->Connect();
    CString other("行情B");
    // 0x1011 = 0x1000 + 16 * 1 + 1: site index 1 of channel 1, the id the connect menu gives to a
    // second site. 行情B is not the current site, so the channel moves to it.
    manager->ToggleChannel(0x1011, &other);
    EXPECT_TRUE(quotes->IsOpen());
    EXPECT_EQ(Script().connects.back(), "b:2") << "switched and reconnected";
    EXPECT_EQ(Record(1)->m_strCurrentSite, "行情B");
    EXPECT_TRUE(Record(1)->IsTimerRunning());

    manager->ToggleChannel(-1, nullptr);
    EXPECT_FALSE(quotes->IsOpen());
}

TEST_F(ManagerTest, ConnectMenuOffersDisconnectAllForTwoConnections)
{
    OpenQuotesAndForex();
    AddSite("行情二", "q2", 7002);
    manager->GetChannel(1)->Connect();
    std::vector<ConnectMenuItem> menu;
    manager->BuildConnectMenu(menu, "", TRUE);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].m_strText, "行情一 已连接");
    ASSERT_EQ(menu[0].m_popup.size(), 2u);
    // A site's id is 0x1000 + 16 * site index + channel. A kind with one site has no popup, and
    // its entry carries the bare channel number, 4 below.
    EXPECT_EQ(menu[0].m_popup[1].m_nId, 0x1000u + 16 + 1);
    EXPECT_TRUE(menu[0].m_popup[0].m_bChecked);
    EXPECT_EQ(menu[1].m_strText, "连接外汇一");
    EXPECT_EQ(menu[1].m_nId, 4u);
    EXPECT_TRUE(menu[2].m_bSeparator);
    EXPECT_EQ(menu[3].m_nId, CONNECT_MENU_SETTINGS) << "no 断开所有 with one connection";

    manager->GetChannel(4)->Connect();
    // The vector still holds the first menu and is rebuilt, not appended to. With two open
    // channels the disconnect entry takes index 3, ahead of the settings.
    manager->BuildConnectMenu(menu, "", TRUE);
    EXPECT_EQ(menu[3].m_strText, "断开所有");
}

TEST_F(ManagerTest, ConnectMenuFillsAPopupMenu)
{
    OpenQuotesAndForex();
    AddSite("行情二", "q2", 7002);
    manager->GetChannel(1)->Connect();
    manager->GetChannel(4)->Connect();

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(manager->BuildConnectMenu(&menu, "", TRUE));
    // 行情 submenu, 断开外汇一, separator, 断开所有, 通讯设置..., 全部重新连接...
    ASSERT_EQ(menu.GetMenuItemCount(), 6u);

    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "行情一 已连接");
    CMenu* sites = menu.GetSubMenu(0);
    ASSERT_NE(sites, nullptr) << "a kind with two sites gets a submenu";
    ASSERT_EQ(sites->GetMenuItemCount(), 2u);
    EXPECT_EQ(sites->GetMenuItemID(0), 0x1000u + 1);
    EXPECT_EQ(sites->GetMenuItemID(1), 0x1000u + 16 + 1);
    EXPECT_TRUE(sites->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED) << "the current site is checked";
    EXPECT_FALSE(sites->GetMenuState(1, MF_BYPOSITION) & MF_CHECKED);

    EXPECT_EQ(menu.GetMenuItemID(1), 4u);
    menu.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "断开外汇一");
    EXPECT_TRUE(menu.GetMenuState(2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(menu.GetMenuItemID(3), CONNECT_MENU_DISCONNECT_ALL);
    EXPECT_EQ(menu.GetMenuItemID(4), CONNECT_MENU_SETTINGS);
    EXPECT_EQ(menu.GetMenuItemID(5), CONNECT_MENU_RECONNECT_ALL);

    CMenu bare;
    ASSERT_TRUE(bare.CreatePopupMenu());
    // FALSE drops the separator and the three commands: 6 - 4 = 2.
    ASSERT_TRUE(manager->BuildConnectMenu(&bare, "", FALSE));
    EXPECT_EQ(bare.GetMenuItemCount(), 2u) << "without commands: only the channels";
    EXPECT_FALSE(manager->BuildConnectMenu(static_cast<CMenu*>(nullptr), "", TRUE));
}

TEST_F(ManagerTest, EventsGoToTheSlotOfTheirChannel)
{
    AddSite("行情一", "q1", 7001);
    AddSite("资讯一", "i1", 7003);
    SetCurrent(1, "行情一");
    SetCurrent(3, "资讯一");
    manager->ConnectChannels(owner, 0, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, nullptr);
    CCommChannel* quotes = manager->GetChannel(1);
    CCommChannel* info = manager->GetChannel(3);
    quotes->Connect();
    info->Connect();

    CommEvent e;
    e.m_nEvent = COMM_EVENT_DATA;
    e.m_hConnection = info->GetHandle();
    // The result is the slot: channel 3 goes to slot 2, channel 1 to slot 1, and 0 means that no
    // channel owns the handle. The recorder ends up with 1 + 1 + 2 = 4 events.
    EXPECT_EQ(manager->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e)), 2);
    e.m_hConnection = quotes->GetHandle();
    EXPECT_EQ(manager->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e)), 1);
    e.m_hConnection = 0xDEAD;
    EXPECT_EQ(manager->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e)), 0);
    EXPECT_EQ(notify.events.size(), 4u) << "an unknown handle goes to both slots";

    // The marker requests that the record be stored once the connection is up. The connected event
    // writes the record and clears the marker.
    quotes->GetSite().m_wSaveMarker = SITE_SAVE_MARKER;
    quotes->GetSite().m_nServerNumber = 77;
    e.m_nEvent = COMM_EVENT_CONNECTED;
    e.m_hConnection = quotes->GetHandle();
    manager->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(quotes->GetSite().m_wSaveMarker, 0);
    SiteRecord stored{};
    ASSERT_TRUE(ReadSiteRecord("行情一", &stored, 1, nullptr));
    EXPECT_EQ(stored.m_nServerNumber, 77) << "the record was stored back";

    e.m_nEvent = COMM_EVENT_CLOSED;
    e.m_nState = 1;
    manager->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e));
    EXPECT_FALSE(quotes->IsOpen()) << "event 8 asking for it drops the connection";
    EXPECT_EQ(Script().sendFiles, 1);
    EXPECT_EQ(manager->OnCommEvent(&notify, 0, 0), 0);
}

TEST_F(ManagerTest, RelayModeTakesTheHandleFromTheConnectedEvent)
{
    manager->ConnectChannels(owner, 0, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, nullptr);
    CCommChannel* quotes = manager->GetChannel(1);
    ASSERT_NE(quotes, nullptr);
    EXPECT_FALSE(Record(1)->IsTimerRunning()) << "relay mode starts no timer";
    CommEvent e;
    e.m_nEvent = COMM_EVENT_CONNECTED;
    e.m_hConnection = 555;
    // The event names the channel by its number, 1. The manager gives that channel handle 555 and
    // writes the connection kind into the same field of the caller's event.
    e.m_nChannelRef = 1;
    manager->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(quotes->GetHandle(), 555u);
    EXPECT_EQ(e.m_nChannelRef, 258u) << "+12 now carries the connection kind";

    // The scripted transport did not hand out 555, so the handle must be entered as open before
    // the two requests below can answer 1.
    Script().connected.insert(555);
    // For the relay requests lParam carries the channel itself, not a CommEvent.
    EXPECT_EQ(manager->OnCommEvent(&notify, RELAY_IS_CONNECTED, reinterpret_cast<LPARAM>(quotes)), 1);
    EXPECT_EQ(manager->OnCommEvent(&notify, RELAY_DISCONNECT, reinterpret_cast<LPARAM>(quotes)), 1);
    EXPECT_FALSE(quotes->IsOpen());
}

TEST_F(ManagerTest, StatusTextNamesEachChannel)
{
    OpenQuotesAndForex();
    manager->GetChannel(1)->Connect();
    manager->GetChannel(1)->GetSite().m_nServerNumber = 12;
    Record(4)->m_strLastError = "拒绝";
    CString text;
    manager->GetStatusText(text);
    // Lines are joined by \r\n with none at the end. An open channel shows its server number; a
    // closed one shows its last error, or 断开 when that is empty.
    EXPECT_EQ(text, "行情一：连接 12\r\n外汇一：拒绝");
    Record(4)->m_strLastError.Empty();
    manager->GetStatusText(text);
    EXPECT_EQ(text, "行情一：连接 12\r\n外汇一：断开");
}

TEST_F(ManagerTest, ProgramWideManagerRejectsOtherThreads)
{
    CCommDataManager* main = GetCommDataManager();
    CommEvent e;
    LRESULT fromOther = -1;
    // The join comes before fromOther is read, so the two threads never touch it at once. Its
    // start value of -1 shows that the 0 really came from the call.
    std::thread([&] { fromOther = main->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e)); }).join();
    EXPECT_EQ(fromOther, 0);
    main->OnCommEvent(&notify, 0, reinterpret_cast<LPARAM>(&e));
    // A default event matches no channel and goes to both slots, so two entries mean one served
    // call and nothing from the other thread.
    EXPECT_EQ(notify.events.size(), 2u) << "its own thread is served";
}

TEST_F(ManagerTest, ServerChoicesAndManualReconnects)
{
    OpenQuotesAndForex();
    CCommChannel* quotes = manager->GetChannel(1);
    ServerChoice choice{};
    std::strcpy(choice.m_szAddress, "picked");
    ConnectWithServerChoice(quotes, &choice);
    EXPECT_EQ(Script().connects.back(), "picked:7001") << "a port of 0 keeps the site's port";
    EXPECT_EQ(quotes->GetSite().m_wSaveMarker, SITE_SAVE_MARKER);

    choice.m_wPort = 9100;
    // The last argument is added to the site's options: the record ends up with
    // SITE_OPTION_CHANNEL | 0x1000.
    CCommDataManager::ConnectChannel(manager.get(), 4, 0, &choice, 0x1000);
    EXPECT_EQ(Script().connects.back(), "picked:9100");
    const SiteRecord& forex = manager->GetChannel(4)->GetSite();
    EXPECT_EQ(forex.m_wOptions, SITE_OPTION_CHANNEL | 0x1000);
    EXPECT_EQ(forex.m_wConnParam1, 127);
    EXPECT_EQ(forex.m_wConnParam2, 146);
    EXPECT_EQ(Record(4)->m_byRetryCountdown, 3);

    CCommDataManager::ConnectChannel(manager.get(), 4, 0, nullptr, 0);
    // The address picked before does not stick: the site is taken again from the settings.
    EXPECT_EQ(Script().connects.back(), "f1:7004") << "without a choice: the current site of the kind";
}

TEST_F(ManagerTest, EnabledChannelsCountFromTheCommonRecord)
{
    EXPECT_EQ(GetEnabledChannelCount(), 1) << "no file";
    CommonSiteInfo common{};
    common.m_byChannelEnable[0] = common.m_byChannelEnable[2] = common.m_byChannelEnable[5] = 1;
    ASSERT_TRUE(WriteCommonInfo(&common, nullptr));
    EXPECT_EQ(GetEnabledChannelCount(), 3);
}
