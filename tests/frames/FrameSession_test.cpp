/*
 * Plays the server's side of a session to a page frame: login answers, connection events,
 * keep-alives, server switches, a settings file and the notices of the main window. The fixture
 * opens a frame that records what it is asked to start, connects the channels on a transport that
 * sends nowhere, and gives the quote channel a known handle. Events built by the tests carry that
 * handle and go to the main window, which passes them to the frame. Some effects are posted rather
 * than immediate, so tests pump the message queue before checking them. The later tests cover
 * initial requests and notification codes on the same frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/CommDataManager.h"
#include "comm/CommSiteConfig.h"
#include "comm/CommThreadData.h"
#include "comm/RelaywireApi.h"
#include "comm/CommChannel.h"
#include "comm/PacketTypes.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/FrameNotifyHooks.h"
#include "frames/InfoAnswers.h"
#include "frames/RequestSender.h"
#include "frames/ServerSession.h"
#include "frames/QKChildFrame.h"
#include "controls/DlgWaitProgress.h"
#include "info/InfoPaths.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/ControlBar.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/MessageLoop.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/PageViewBase.h"

using namespace frames_test;

namespace {

// A page frame that records the initial transfers it is asked to start.
class CTransferRecordingFrame : public CChildFrame {
    // The document template creates the frame from its runtime class, and SetUp relies on the same
    // class information for its downcast.
    DECLARE_DYNCREATE(CTransferRecordingFrame)
public:
    // Does not call the base, so a login is recorded without a real transfer being started.
    void StartInitialTransfer(int mode, int kind) override { transfers.emplace_back(mode, kind); }
    // Counts the request and still lets the base do it, so the requests themselves can be examined
    // too.
    void RequestAllCells() override
    {
        ++askedAgain;
        CChildFrame::RequestAllCells();
    }
    // Counts only; the base call would start a new login in the middle of a test.
    void Reconnect() override { ++reconnects; }
    std::vector<std::pair<int, int>> transfers;
    int askedAgain = 0;
    int reconnects = 0;
};
IMPLEMENT_DYNCREATE(CTransferRecordingFrame, CChildFrame)

constexpr uint32_t kHandle = 0x4D2;

// A transport that is always ready and connected and sends nowhere.
class CStandInTransport : public CRelaywireApi {
public:
    CStandInTransport() : CRelaywireApi(NoLibrary{}) {}
    int PymCommInit(const char*, SiteRecord*) override { return 1; }
    uint32_t PymConnect(SiteRecord*) override
    {
        ++connects;
        return 0;
    }
    // Static because the factory makes a new transport on each call, and the count must span them.
    // SetUp connects as well, so tests compare against a value taken beforehand.
    static inline int connects = 0;
    int PymIsConnect(uint32_t) override { return 1; }
    int PymDisconnect(uint32_t) override { return 1; }
    // Reports the full length, so to the channel each send looks complete.
    int PymSendData(uint32_t, const void*, int length) override { return length; }
};
std::unique_ptr<CRelaywireApi> MakeStandIn() { return std::make_unique<CStandInTransport>(); }

// Builds a 24-byte answer of type 0x0102 for the main quote server. The result field stays 0; the
// test of a refused login sets it and appends the reason after the 24 bytes.
std::vector<uint8_t> LoginAnswer(uint16_t flags, uint32_t serverId)
{
    std::vector<uint8_t> answer(24, 0);
    const uint16_t type = 0x0102;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + LOGIN_SERVER_ID, &serverId, 4);
    std::memcpy(answer.data() + LOGIN_SERVER_KIND, &SERVER_KIND_MAIN_QUOTES, 2);
    std::memcpy(answer.data() + LOGIN_FLAGS, &flags, 2);
    return answer;
}

class FrameSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CTransferRecordingFrame), RUNTIME_CLASS(CPageViewBase));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CTransferRecordingFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        // Drops whatever opening the page has started, so a test sees only its own transfers.
        frame->transfers.clear();
        // The channels run on a stand-in transport; the quote channel stands
        // connected on a handle of the test's.
        CCommChannel::SetTransportFactory(&MakeStandIn);
        GetCommDataManager()->CloseAll();
        // Has the channels come up with their timers off, which the keep-alive test asserts before
        // it begins.
        GetCommDataManager()->m_byTimerAtCreation = 0;
        GetCommDataManager()->ConnectChannels(main->m_hWnd, RWM_PYM_COMM_DATA, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE,
                                              FALSE, nullptr);
        quotes = GetCommDataManager()->GetChannel(1);
        ASSERT_TRUE(quotes) << "the first frame made the channels";
        // Events are matched to a channel by handle. Without this one the frame could not tie the
        // test's events to the quote channel.
        quotes->SetHandle(kHandle);
        quotes->GetSite().SetSiteName("行情一");
    }
    void TearDown() override
    {
        // Null when SetUp stopped early. Otherwise the invented handle is removed before the
        // channels are closed.
        if (quotes)
            quotes->SetHandle(0);
        GetCommDataManager()->CloseAll();
        CCommChannel::SetTransportFactory(nullptr);
        // Messages still waiting would otherwise be handled during the next test.
        testing_support::DrainQueue();
    }
    // The answer reaches the frame as the main window hands it on.
    void Receive(std::vector<uint8_t>& answer)
    {
        // The sizes are equal and the state is complete, so the answer counts as arrived in one
        // piece. SendMessage returns after the handling, so the event and buffer need to live no
        // longer than this call; effects the frame posts still need a pump.
        CommEvent event;
        event.m_hConnection = kHandle;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(answer.size());
        event.m_pData = answer.data();
        main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    }
    MainFrameScope main;
    CTransferRecordingFrame* frame = nullptr;
    CCommChannel* quotes = nullptr;
};

TEST_F(FrameSessionTest, ALoginAnswerStartsTheTransfersItsFlagsName)
{
    // Two flags, so two transfers are expected, quotes before futures and both with mode 0.
    auto answer = LoginAnswer(LOGIN_FLAG_QUOTES | LOGIN_FLAG_FUTURES, 77);
    Receive(answer);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return frame->transfers.size() >= 2; }));
    const std::vector<std::pair<int, int>> expected{{0, CONNECT_KIND_QUOTES}, {0, CONNECT_KIND_FUTURES}};
    EXPECT_EQ(frame->transfers, expected);
    EXPECT_EQ(GetQuoteServerFlags(), LOGIN_FLAG_QUOTES | LOGIN_FLAG_FUTURES);
}

TEST_F(FrameSessionTest, ChannelEventsOfTheConnection)
{
    // Connected: the login answer comes with the event.
    auto answer = LoginAnswer(LOGIN_FLAG_FOREX, 5);
    // The answer is given both as the event's info and as its data, in the same buffer.
    CommEvent connected;
    connected.m_hConnection = kHandle;
    connected.m_nEvent = COMM_EVENT_CONNECTED;
    connected.m_pInfo = answer.data();
    connected.m_pData = answer.data();
    connected.m_nTotal = connected.m_nReceived = static_cast<int32_t>(answer.size());
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&connected));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !frame->transfers.empty(); }));
    EXPECT_EQ(frame->transfers.front(), std::make_pair(0, CONNECT_KIND_FOREX));

    // Refused: the reason is kept as the channel's last error.
    CommThreadData* record = nullptr;
    // The second argument returns the channel's own record, where the last error is kept.
    GetCommDataManager()->GetChannel(1, &record);
    ASSERT_TRUE(record);
    CommEvent refused;
    refused.m_hConnection = kHandle;
    refused.m_nEvent = COMM_EVENT_CONNECT_FAILED;
    refused.m_pInfo = "用户名错误";
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&refused));
    EXPECT_EQ(record->m_strLastError, "用户名错误");
    refused.m_pInfo = nullptr;
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&refused));
    EXPECT_TRUE(record->m_strLastError.IsEmpty()) << "no reason clears the text";

    // The notice event closes the frame.
    CommEvent notice;
    notice.m_hConnection = kHandle;
    notice.m_nEvent = COMM_EVENT_NOTICE;
    // The handle is saved first, because the frame object cannot be asked for it once the window
    // is closed.
    HWND window = frame->m_hWnd;
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&notice));
    EXPECT_FALSE(::IsWindow(window));
    // The frame has closed, so the fixture's pointer is cleared rather than left stale.
    frame = nullptr;
}

TEST_F(FrameSessionTest, TheKeepAliveAnswerRestartsTheTimerOfTheChannelOfItsKind)
{
    CommThreadData* record = nullptr;
    GetCommDataManager()->GetChannel(1, &record);
    ASSERT_TRUE(record);
    // The timer has to be off at the start, or the check after the second answer would prove
    // nothing.
    ASSERT_FALSE(record->IsTimerRunning());
    std::vector<uint8_t> answer(20, 0);
    const uint16_t type = 0x0206;
    std::memcpy(answer.data(), &type, 2);
    // A word that names no connection kind is not a keep-alive answer.
    const uint16_t unknown = 0x0200;
    // The kind is the word at offset 16. The answer is otherwise the same in both calls, so this
    // word alone decides whether the timer starts.
    std::memcpy(answer.data() + 16, &unknown, 2);
    Receive(answer);
    EXPECT_FALSE(record->IsTimerRunning());
    const uint16_t quotesKind = CONNECT_KIND_QUOTES;
    std::memcpy(answer.data() + 16, &quotesKind, 2);
    Receive(answer);
    EXPECT_TRUE(record->IsTimerRunning()) << "the quote channel's keep-alive did not start again";
    // Stops the timer again so that it does not run on into the rest of the test program.
    record->EnableKeepAlive(FALSE);
}

TEST_F(FrameSessionTest, AServerSwitchReconnectsTheChannelToTheNewServer)
{
    // Builds a zeroed 52-byte record: address text at 20, port at 40, flag at 42, connection
    // handle at 44. It is allocated with new and not freed here, as the frame takes it over.
    auto post = [&](uint16_t flag) {
        auto* record = new uint8_t[52]();
        std::strcpy(reinterpret_cast<char*>(record + 20), "10.0.0.9");
        const uint16_t port = 9001;
        std::memcpy(record + 40, &port, 2);
        std::memcpy(record + 42, &flag, 2);
        std::memcpy(record + 44, &kHandle, 4);
        frame->OnMainNotify(RWM_PYM_GET_PYMMAIN + 105, reinterpret_cast<LPARAM>(record));
    };
    // SetUp has already connected channels, so the difference is what counts: none for flag 0, one
    // for flag 1.
    const int before = CStandInTransport::connects;
    post(0);
    EXPECT_EQ(CStandInTransport::connects, before) << "a record that says to ignore it";
    post(1);
    EXPECT_EQ(CStandInTransport::connects, before + 1);
    // The channel's stored site changes as well, so later connections go to the new server too.
    EXPECT_STREQ(quotes->GetSite().m_szAddress, "10.0.0.9");
    EXPECT_EQ(quotes->GetSite().m_wPort, 9001);
}

TEST_F(FrameSessionTest, TheQueryAndTheQuietCodesAnswerTheFramesContext)
{
    // The cast to the base comes first, because with several bases its address may differ from
    // that of the frame.
    const LRESULT context = reinterpret_cast<LRESULT>(static_cast<CMainContext*>(frame));
    const WPARAM id = RWM_PYM_GET_PYMMAIN;
    // Zero is the plain query; the others are offsets from the message's own number that give the
    // same answer and start nothing.
    for (WPARAM wParam : std::vector<WPARAM>{0, id + 1, id + 3, id + 106, id + 999}) {
        EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, wParam, 0), context) << wParam - RWM_PYM_GET_PYMMAIN;
    }
    EXPECT_TRUE(frame->transfers.empty()) << "no other effect";
}

TEST_F(FrameSessionTest, AnAnswerToIgnoreOnlyRecordsTheServer)
{
    // A value that the answer does not contain, so an unchanged result can be told from one
    // written anew.
    SetQuoteServerFlags(0x0100);
    // Carries the quotes flag too, which starts a transfer in the other login test; the ignore
    // flag has to override it.
    auto answer = LoginAnswer(LOGIN_FLAG_IGNORE | LOGIN_FLAG_QUOTES, 4321);
    Receive(answer);
    // Gives a transfer that was posted the chance to run before the list is checked for being
    // empty.
    testing_support::PumpPending();
    EXPECT_TRUE(frame->transfers.empty());
    EXPECT_EQ(GetQuoteServerFlags(), 0x0100);
    const CString site = GetChannelSiteName(CONNECT_KIND_QUOTES);
    // The server's id is kept in the application's profile under the site name. The default of -1
    // cannot pass for 4321 if the entry is missing.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("服务器标识", site, -1), 4321u);
}

TEST_F(FrameSessionTest, TheEndOfTheTransferMakesThePageAskAgain)
{
    // The type word alone makes this packet; the rest stays zero.
    std::vector<uint8_t> end(16, 0);
    const uint16_t type = PKT_INIT_DONE;
    std::memcpy(end.data(), &type, 2);
    const int before = frame->askedAgain;
    Receive(end);
    const std::vector<std::pair<int, int>> none;
    // The end notice must not be taken for a login that starts another transfer.
    EXPECT_EQ(frame->transfers, none);
    // The notice is posted: it is the frame's own queue that runs it.
    EXPECT_EQ(frame->askedAgain, before) << "the page asked before the notice ran";
    EXPECT_TRUE(testing_support::PumpUntil([&] { return frame->askedAgain > before; }))
        << "the page did not ask for its data again";
}

TEST_F(FrameSessionTest, OfflineMeansALocalAnswerOrAQuoteChannelWithoutConnection)
{
    CRequestSender* sender = GetProgramRequestSender();
    const uint32_t saved = sender->GetLocalConnection();
    // A local handle different from kHandle, so the two events below differ in where they come
    // from and in nothing else.
    sender->SetLocalConnection(0x77);
    CommEvent local;
    local.m_hConnection = 0x77;
    CommEvent network;
    network.m_hConnection = kHandle;
    EXPECT_TRUE(frame->IsChannelOffline(&local));
    EXPECT_FALSE(frame->IsChannelOffline(&network));
    sender->SetLocalConnection(saved);

    // Without an event the answer depends on the quote channel's handle: set means connected, 0
    // means offline.
    EXPECT_FALSE(frame->IsChannelOffline(nullptr)) << "the quote channel is connected";
    quotes->SetHandle(0);
    EXPECT_TRUE(frame->IsChannelOffline(nullptr));
    // Puts the handle back as the fixture set it.
    quotes->SetHandle(kHandle);
}

// --- the initial transfer's requests ------------------------------------------

struct Requests {
    // Packets gathered into this struct are owned by it and freed in its destructor. It must not
    // be copied, or they would be freed twice.
    CPtrArray packets;
    CWordArray lengths;
    ~Requests()
    {
        for (INT_PTR i = 0; i < packets.GetSize(); ++i)
            FreeRequestPacket(packets[i]);
    }
    // Needs the length as well as the packet to read a type, so both arrays must stay in step.
    int Count(uint16_t type) const
    {
        int n = 0;
        for (INT_PTR i = 0; i < packets.GetSize(); ++i)
            n += GetPacketType(packets[i], lengths[i]) == type ? 1 : 0;
        return n;
    }
};

TEST_F(FrameSessionTest, TheMarketRequestCountsOnlyTheMarketsItCarries)
{
    // One market of the 0x4000 group with one stock, which gives the futures request something to
    // carry.
    AddTestMarket(0x4100, {{0x4101, {"IF01"}}});
    struct Case {
        int mode;
        int kind;
        // True where the request should contain the futures market: with mode 0 and kind futures,
        // but not with mode 2 or for the information channel.
        bool futuresItem;
    } cases[] = {{2, CONNECT_KIND_FUTURES, false}, {0, CONNECT_KIND_FUTURES, true}, {0, CONNECT_KIND_INFO, false}};
    for (const Case& c : cases) {
        short length = 0;
        uint8_t* packet = frame->BuildMarketInitRequest(5, &length, c.mode, c.kind);
        ASSERT_TRUE(packet);
        uint16_t count16 = 0, items = 0;
        std::memcpy(&count16, packet + 16, 2);
        std::memcpy(&items, packet + 20, 2);
        // With the one futures market the item count is 1, the first count 1 + 2 = 3 and the
        // length 36 + 8 = 44. Without items these are 0, 2 and 36.
        EXPECT_EQ(count16, items + 2) << c.mode << " " << c.kind;
        EXPECT_EQ(length, 36 + 8 * items);
        EXPECT_EQ(items, c.futuresItem ? 1 : 0);
        for (int i = 0; i < items; ++i) {
            // Items start at byte 24 and take 8 bytes each, with the market type in the first
            // word. Its top four bits name the group.
            uint16_t type = 0;
            std::memcpy(&type, packet + 24 + 8 * i, 2);
            EXPECT_EQ(type & 0xF000, 0x4000);
        }
        FreeRequestPacket(packet);
    }
    // The market table outlives the fixture, so the added market is removed again.
    RemoveMarket(0x4100);
}

TEST_F(FrameSessionTest, OnlyTheLastSwitchedOnChannelAsksForTheFiles)
{
    const CString ini = GetFolderPath(FOLDER_SETTING) + "Communication.ini";
    CommonSiteInfo info{};
    info.m_byChannelEnable[0] = 1;  // quotes
    info.m_byChannelEnable[1] = 1;  // futures
    info.m_byChannelEnable[2] = 1;  // information: never transfers
    // The frame learns the enabled channels from this file, so it is written before the requests
    // are built.
    ASSERT_TRUE(WriteCommonInfo(&info, ini));
    struct Case {
        int kind;
        int files;
        int archives;
        int ends;
    } cases[] = {{CONNECT_KIND_QUOTES, 0, 0, 1}, {CONNECT_KIND_FUTURES, 15, 9, 1}, {CONNECT_KIND_INFO, 0, 0, 0}};
    // Quotes and futures are both on, and futures comes later, so it alone asks for the 15 files
    // and 9 archives. Quotes still sends its end packet, while the information channel sends none
    // of these.
    for (const Case& c : cases) {
        Requests immediate, bulk;
        frame->BuildInitialRequests(3, &immediate.packets, &immediate.lengths, &bulk.packets, &bulk.lengths, 0, c.kind);
        // A file request may be in either list, so the two counts are added; where it is placed is
        // not checked.
        EXPECT_EQ(immediate.Count(0x0505) + bulk.Count(0x0505), c.files) << c.kind;
        EXPECT_EQ(bulk.Count(0x0808), c.archives) << c.kind;
        EXPECT_EQ(immediate.Count(PKT_INIT_DONE), c.ends) << c.kind;
    }
    DeleteFileA(ini);
}

TEST_F(FrameSessionTest, RenewingEveryRequestAsksForTheReportPathsUnlessQuietly)
{
    // The report paths of the current provider.
    const CString paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
    ASSERT_TRUE(WriteIniString("环回资讯", "%s报表资讯路径", "report\\paths.txt", paths));
    // Makes the frame look up the provider afresh, so the path just written is used.
    ResetCurrentInfoProvider();
    std::vector<std::vector<uint8_t>> members;
    // Copies the packet before splitting it, as the splitter works on writable bytes. Each member
    // is copied again, since it points into that buffer.
    SetRequestPacketSender([&members](const uint8_t* packet, int length, UINT, int) {
        std::vector<uint8_t> copy(packet, packet + length);
        SplitBatchPacket(copy.data(), length, [&](uint8_t* member, int size) { members.emplace_back(member, member + size); });
    });
    auto reportRequests = [&members] {
        std::vector<std::vector<uint8_t>> found;
        // The list mixes request kinds, so the first word of each member picks out those of type
        // 0x0502.
        for (const auto& m : members) {
            uint16_t type = 0;
            std::memcpy(&type, m.data(), 2);
            if (type == 0x0502)
                found.push_back(m);
        }
        return found;
    };
    const WPARAM id = RWM_PYM_GET_PYMMAIN;
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 2, 0);
    // The set leaves after the request deferral.
    ASSERT_TRUE(testing_support::PumpUntil([] { return !HasPendingRequestSet(); }));
    const std::vector<std::vector<uint8_t>> renewed = reportRequests();
    ASSERT_EQ(renewed.size(), 1u) << "code 2 asks for the report paths once";
    // The path is a zero-ended text at byte 228 of the request.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(renewed[0].data()) + 228), "report\\paths.txt");
    EXPECT_TRUE(std::all_of(renewed[0].begin() + 20, renewed[0].begin() + 36, [](uint8_t b) { return b == 0; }))
        << "the request carries no stock";

    // Emptied so that the first round's report request cannot be counted in the second.
    members.clear();
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 102, 0);
    ASSERT_TRUE(testing_support::PumpUntil([] { return !HasPendingRequestSet(); }));
    EXPECT_TRUE(reportRequests().empty()) << "code 102 renews without the report paths";
    // The sender refers to the local list and has to be removed before that list goes away.
    SetRequestPacketSender(nullptr);
    ResetCurrentInfoProvider();
    DeleteFileA(paths);
}

// --- the settings file a server sends -------------------------------------------

std::vector<uint8_t> SettingsAnswer(const char* name, const std::string& text)
{
    // The buffer starts as zeros and the name copy stops at 255 characters, so a long name is
    // still ended. The length field matches the text; one test overwrites it.
    std::vector<uint8_t> answer(SETTINGS_FILE_DATA + text.size(), 0);
    std::strncpy(reinterpret_cast<char*>(answer.data() + SETTINGS_FILE_NAME), name, 255);
    const int32_t length = static_cast<int32_t>(text.size());
    std::memcpy(answer.data() + SETTINGS_FILE_LENGTH, &length, 4);
    std::memcpy(answer.data() + SETTINGS_FILE_DATA, text.data(), text.size());
    return answer;
}

TEST(ServerSettingsFile, MergedOrReplacedInsideTheSettingsFolderOnly)
{
    EnsureGui();
    const CString folder = GetFolderPath(FOLDER_SETTING);
    const CString path = folder + "Site.ini";
    // A key that the server's text does not mention, to show what a merge leaves alone and a
    // replacement drops.
    WriteIniString("Old", "keep", "1", path);
    WriteIniString("Mine", "a", "local", path);

    auto merged = SettingsAnswer("Site.ini", "[站点公共信息]\r\n当前版本号=7\r\n[Mine]\r\na=server\r\nb=2\r\n");
    // The result names the outcome: 0 for merged into the local file, 1 for replaced by the
    // server's, -1 for refused.
    EXPECT_EQ(ApplyServerSettingsFile(merged.data(), static_cast<int>(merged.size())), 0);
    EXPECT_EQ(ReadIniStringOr("Mine", "a", "", path), "server");
    EXPECT_EQ(ReadIniStringOr("Mine", "b", "", path), "2");
    EXPECT_EQ(ReadIniStringOr("Old", "keep", "", path), "1") << "keys only the local file has stay";
    EXPECT_EQ(ReadIniStringOr("站点公共信息", "当前版本号", "", path), "7");

    // A backup from an earlier replacement is there already: the file is
    // still replaced whole and never goes missing.
    WriteIniString("Stale", "x", "1", path + "Bak");
    auto forced = SettingsAnswer("Site.ini", "[站点公共信息]\r\n强制使用服务器配置=1\r\n[New]\r\nk=v\r\n");
    EXPECT_EQ(ApplyServerSettingsFile(forced.data(), static_cast<int>(forced.size())), 1);
    EXPECT_EQ(ReadIniStringOr("New", "k", "", path), "v");
    EXPECT_EQ(ReadIniStringOr("Old", "keep", "", path), "") << "replaced, not merged";
    // "server" came in with the merge above, so the backup holds the file as it was just before
    // the replacement, not the older backup with its "Stale" section.
    EXPECT_EQ(ReadIniStringOr("Mine", "a", "", path + "Bak"), "server") << "the old file is the backup";

    // A parent path, a rooted path, a drive path and an empty name. The text asks for replacement
    // in each case, so the refusal rests on the name.
    for (const char* hostile : {"..\\outside.ini", "/etc/outside.ini", "C:\\outside.ini", ""}) {
        auto answer = SettingsAnswer(hostile, "[站点公共信息]\r\n强制使用服务器配置=1\r\n");
        EXPECT_EQ(ApplyServerSettingsFile(answer.data(), static_cast<int>(answer.size())), -1) << hostile;
    }
    // The return value is not enough here: the parent folder must also be left without the file.
    EXPECT_EQ(GetFileAttributesA(folder + "..\\outside.ini"), INVALID_FILE_ATTRIBUTES);
    auto lying = SettingsAnswer("Site.ini", "[x]\r\n");
    // Announces 1048576 bytes where 5 follow. The length has to be compared with the size of the
    // answer before the text is read.
    const int32_t huge = 1 << 20;
    std::memcpy(lying.data() + SETTINGS_FILE_LENGTH, &huge, 4);
    EXPECT_EQ(ApplyServerSettingsFile(lying.data(), static_cast<int>(lying.size())), -1) << "a length past the answer";
}

}  // namespace

TEST_F(FrameSessionTest, APostedPromptTextAndMessageTextAreShownAndFreed)
{
    std::vector<CString> prompts;
    std::vector<CString> boxes;
    // Both handlers capture locals by reference, so they are removed below before the lists are
    // checked.
    SetFramePromptHandler([&](const CString& text) { prompts.push_back(text); });
    SetFrameMessageBox([&](HWND, const CString& text, const char*, UINT, const char*) {
        boxes.push_back(text);
        return IDOK;
    });
    const WPARAM id = RWM_PYM_GET_PYMMAIN;
    // A missing record gives 0 here, not the frame's context that the quiet codes return.
    EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 5, 0), 0) << "no record";
    // The record and the text inside it are both allocated with new and handed over; the test
    // keeps no pointer and frees neither.
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 5,
                       reinterpret_cast<LPARAM>(new FramePromptRecord{new CString("数据接收完毕")}));
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 5, reinterpret_cast<LPARAM>(new FramePromptRecord{new CString}));
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 107, reinterpret_cast<LPARAM>(new CString("连接已断开")));
    SetFramePromptHandler(nullptr);
    SetFrameMessageBox(nullptr);
    EXPECT_EQ(prompts, std::vector<CString>{"数据接收完毕"}) << "an empty text shows nothing";
    EXPECT_EQ(boxes, std::vector<CString>{"连接已断开"});
}

// Servers write their texts in GBK; what the user reads is the decoded text.
TEST_F(FrameSessionTest, ServerTextsInGbkAreShownDecoded)
{
    std::vector<CString> prompts;
    SetFramePromptHandler([&](const CString& text) { prompts.push_back(text); });
    // Built from UTF-8 in the test, so the bytes are real GBK and the checks below can compare
    // with readable text.
    const std::string gbk = Utf8ToGbk("系统维护中,请稍后");

    // A notice text (0x0104): length at 16, text at 20.
    std::vector<uint8_t> notice(20 + gbk.size(), 0);
    const uint16_t noticeType = PKT_SERVER_NOTICE;
    const int32_t noticeLength = static_cast<int32_t>(gbk.size());
    std::memcpy(notice.data(), &noticeType, 2);
    std::memcpy(notice.data() + 16, &noticeLength, 4);
    std::memcpy(notice.data() + 20, gbk.data(), gbk.size());
    Receive(notice);

    // A login answer refusing with its reason.
    std::vector<uint8_t> refusal = LoginAnswer(LOGIN_FLAG_QUOTES, 9);
    // A negative result makes this a refusal even though the quotes flag is set.
    const int16_t result = -1;
    std::memcpy(refusal.data() + LOGIN_RESULT, &result, 2);
    const int32_t reasonLength = static_cast<int32_t>(gbk.size());
    std::memcpy(refusal.data() + LOGIN_TEXT_LENGTH, &reasonLength, 4);
    // The reason follows the fixed 24 bytes. Its length was written before, since inserting may
    // move the buffer.
    refusal.insert(refusal.end(), gbk.begin(), gbk.end());
    Receive(refusal);

    // A refusal the transport passes on, in the server's GBK or in the
    // transport's own UTF-8, is kept decoded as the channel's last error.
    CommThreadData* record = nullptr;
    GetCommDataManager()->GetChannel(1, &record);
    ASSERT_TRUE(record);
    CommEvent refused;
    refused.m_hConnection = kHandle;
    refused.m_nEvent = COMM_EVENT_CONNECT_FAILED;
    refused.m_pInfo = gbk.c_str();
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&refused));
    EXPECT_EQ(record->m_strLastError, "系统维护中,请稍后");
    // These bytes are already UTF-8, and decoding them as GBK would spoil the text, so the frame
    // has to tell the two encodings apart.
    refused.m_pInfo = "连接服务器超时";
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&refused));
    EXPECT_EQ(record->m_strLastError, "连接服务器超时");
    // The handler is still set at this point, so prompts that were posted arrive before it is
    // removed.
    testing_support::PumpPending();
    SetFramePromptHandler(nullptr);

    // Asserted before indexing; further prompts are allowed, but the notice and the refusal must
    // be the first two.
    ASSERT_GE(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "系统维护中,请稍后") << "notice";
    EXPECT_EQ(prompts[1], "系统维护中,请稍后") << "refused login";
}

// The please-wait window of a channel's first connection: it shows the
// attempt; a refusal is told in a box that asks for a new login, which the
// frame then starts; a later reconnect by the channel's timer, or a refusal
// with no window, shows nothing.
TEST_F(FrameSessionTest, AFirstConnectShowsItsAttemptAndItsRefusalAsksForANewLogin)
{
    // Holds copies, because the caption arrives as a bare pointer and is read after the box has
    // been answered.
    struct Box {
        CString text;
        std::string caption;
    };
    std::vector<Box> boxes;
    SetFrameMessageBox([&](HWND, const CString& text, const char* caption, UINT, const char*) {
        boxes.push_back({text, caption ? caption : ""});
        return IDOK;
    });
    CommThreadData* record = nullptr;
    GetCommDataManager()->GetChannel(1, &record);
    ASSERT_TRUE(record);
    // Reads the text back from the window's own log control, so the checks see what is on screen.
    const auto logOf = [](CDlgWaitProgress* wait) {
        CString log;
        wait->GetDlgItem(CDlgWaitProgress::IDC_LOG)->GetWindowText(log);
        return std::string(log.GetString());
    };
    const std::string site = GetChannelSiteName(CONNECT_KIND_QUOTES).GetString();

    CommEvent connecting;
    connecting.m_hConnection = kHandle;
    connecting.m_nEvent = COMM_EVENT_CONNECTING;
    // The event is handled before SendMessage returns, so the window can be looked for at once
    // without pumping.
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&connecting));
    CDlgWaitProgress* wait = ProgramWaitWindow();
    ASSERT_NE(wait, nullptr) << "no please-wait window for the first connect";
    EXPECT_TRUE(wait->IsWindowVisible());
    // A log entry begins with its line break, so even the first one follows an empty line.
    EXPECT_EQ(logOf(wait), "\r\n" + site + ":正在尝试连接...");

    const std::string gbk = Utf8ToGbk("用户已满");
    CommEvent refused;
    refused.m_hConnection = kHandle;
    refused.m_nEvent = COMM_EVENT_CONNECT_FAILED;
    refused.m_pInfo = gbk.c_str();
    // Taken just before the refusal, so the check counts the one login that follows the box.
    const int reconnectsBefore = frame->reconnects;
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&refused));
    const std::string failure = "登陆失败,服务器" + site + ":用户已满";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text.GetString()), failure);
    EXPECT_EQ(boxes[0].caption, "请重新登录");
    // The same window object is kept and hidden, with the failure added to its log.
    ASSERT_EQ(ProgramWaitWindow(), wait) << "the window is hidden, not closed";
    EXPECT_FALSE(wait->IsWindowVisible());
    EXPECT_NE(logOf(wait).find(failure), std::string::npos) << logOf(wait);
    EXPECT_EQ(frame->reconnects, reconnectsBefore + 1) << "no new login after the box";

    // The window gone, a refusal is only kept as the channel's error.
    wait->DestroyWindow();
    ASSERT_EQ(ProgramWaitWindow(), nullptr);
    // Set once more, so that the second refusal again finds the quote channel whatever the first
    // one did to its handle.
    quotes->SetHandle(kHandle);
    refused.m_pInfo = "连接服务器超时";
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&refused));
    // The count stays at 1 from the first refusal, while the channel's error text does change.
    EXPECT_EQ(boxes.size(), 1u) << "a box without a window";
    EXPECT_EQ(record->m_strLastError, "连接服务器超时");

    // The timer's reconnects come without a window.
    record->m_byFirstConnect = 0;
    main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&connecting));
    EXPECT_EQ(ProgramWaitWindow(), nullptr);
    SetFrameMessageBox(nullptr);
}

// A window that records the messages of one registered message.
class CRecordingWindow : public CWnd {
public:
    // The number is passed in because registered messages get theirs at run time.
    explicit CRecordingWindow(UINT watched) : m_watched(watched) {}
    std::vector<std::pair<WPARAM, std::vector<int32_t>>> received;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == m_watched) {
            // Reads four 32-bit values from the parameter, so this class suits only a message that
            // carries such a record. They are copied, since the sender's record need not outlast
            // the call.
            const auto* record = reinterpret_cast<const int32_t*>(lParam);
            received.emplace_back(wParam, std::vector<int32_t>(record, record + 4));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    UINT m_watched;
};

TEST_F(FrameSessionTest, NotificationsReachTheWindowsOfOtherPartsOfTheProgram)
{
    const WPARAM id = RWM_PYM_GET_PYMMAIN;
    const LRESULT context = reinterpret_cast<LRESULT>(static_cast<CMainContext*>(frame));
    int wizards = 0;
    std::vector<CString> prompts;
    std::vector<void*> searches;
    LPARAM refreshedRow = 0;
    FrameNotifyHooks hooks;
    // Adds the mode, so the count is right only while the wizard is opened with mode 1.
    hooks.showGradeWizard = [&](int mode) { wizards += mode; };
    // Plays a user who confirms and picks state 3: the return value opens the wizard, and the
    // state is what the frame writes to the file.
    hooks.closePrompt = [&](const CString& text, int countdown, int* state) {
        prompts.push_back(text);
        EXPECT_EQ(countdown, 1000000);
        *state = 3;
        return 1;
    };
    hooks.showResearchReports = [&](void* search) { searches.push_back(search); };
    SetFrameNotifyHooks(hooks);

    // 108 opens the grade wizard; 109 shows its text once, until the user's
    // choice is kept in "LumoStar.ini", and opens the wizard when confirmed.
    const CString lumo = GetFolderPath(FOLDER_SETTING) + "LumoStar.ini";
    // A choice left from an earlier run would silence the first prompt.
    DeleteFileA(lumo);
    EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 108, 0), context);
    EXPECT_EQ(wizards, 1);
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 109, reinterpret_cast<LPARAM>(new CString("服务即将到期")));
    EXPECT_EQ(prompts, std::vector<CString>{"服务即将到期"});
    EXPECT_EQ(wizards, 2);
    EXPECT_EQ(ReadIniStringOr("GradeAutoUpdatePrompt", "AutoUpdatePrompt", "", lumo), "3");
    // The kept choice also holds back the wizard: the count is 2 before this call and 3 only after
    // the next one, which has no text.
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 109, reinterpret_cast<LPARAM>(new CString("服务即将到期")));
    EXPECT_EQ(prompts.size(), 1u) << "the kept choice silences it";
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 109, 0);
    EXPECT_EQ(wizards, 3) << "without a text the wizard opens";
    DeleteFileA(lumo);

    // 111 needs its search record.
    int search = 0;
    // Without a record the result is -1 and the hook is not called; with one, the frame's context
    // comes back.
    EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 111, 0), -1);
    EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 111, reinterpret_cast<LPARAM>(&search)), context);
    EXPECT_EQ(searches, std::vector<void*>{&search});

    // 7 takes a pointer out of the program's set.
    int pointer = 0;
    // Added first, so that its absence afterwards is the work of the notification.
    AddNotifyPointer(&pointer);
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 7, reinterpret_cast<LPARAM>(&pointer));
    EXPECT_FALSE(HasNotifyPointer(&pointer));

    // 4 refreshes a row of the active page's table window: 1 only with one.
    EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 4, 77), 0);
    hooks.refreshTableRow = [&](CQKChildFrame&, LPARAM row) {
        refreshedRow = row;
        return TRUE;
    };
    // Handed over again, because the hook was added to the local struct after the first call.
    SetFrameNotifyHooks(hooks);
    EXPECT_EQ(frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 4, 77), 1);
    EXPECT_EQ(refreshedRow, 77);
    SetFrameNotifyHooks({});

    // 110 tells the business container that the quote data changed.
    CRecordingWindow container(RWM_PYM_TUK_HQJYDATA);
    ASSERT_TRUE(container.CreateEx(0, nullptr, "container", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    InfoAnswerHooks info;
    // Stands for the container by returning this window; the result type is written out because
    // the hook expects a CWnd pointer.
    info.businessContainer = [&] { return static_cast<CWnd*>(&container); };
    SetInfoAnswerHooks(info);
    frame->SendMessage(RWM_PYM_GET_PYMMAIN, id + 110, 0);
    // Cleared before the window is destroyed, so the hook cannot return a window that is gone.
    SetInfoAnswerHooks({});
    ASSERT_EQ(container.received.size(), 1u);
    EXPECT_EQ(container.received[0].first, 2u);
    // The parameter is 2 and the record holds 16, 0, 39, 0, as they were copied during the call.
    EXPECT_EQ(container.received[0].second, (std::vector<int32_t>{16, 0, 39, 0}));
    container.DestroyWindow();
}

TEST_F(FrameSessionTest, TheHistoryFinanceDownloadIsPreparedForTheDataJobWorker)
{
    // The job comes back as a pointer in the message result. The 42 sent as lParam must turn up as
    // the record's value.
    auto* job = reinterpret_cast<HistoryFinanceJob*>(frame->SendMessage(RWM_DOWNLOAD_QK_MESSAGE, 6, 42));
    ASSERT_TRUE(job);
    // The flags are atomic, so they are read with load.
    EXPECT_EQ(job->record.flags.load(), 0x8008);
    EXPECT_EQ(job->record.value, 42);
    EXPECT_EQ(job->record.text, GetFolderPath(FOLDER_SETTING) + "hisfinance.dat");
    EXPECT_EQ(job->record.options[0], 3);
    EXPECT_TRUE(job->start) << "the worker it goes to";
    // The same message with code 3 and no file name answers 0 and starts no import.
    EXPECT_EQ(frame->SendMessage(RWM_DOWNLOAD_QK_MESSAGE, 3, 0), 0) << "no file, no import";
}

namespace {

// A bar that records the answers it gets.
class CAnswerBar : public CControlBar {
public:
    std::vector<std::pair<WPARAM, uint16_t>> received;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Records the parameter and the packet type, which is 0 when the event has no data, and
        // ends the message here. Other messages go on to the base.
        if (message == RWM_PYM_COMM_DATA) {
            const auto* event = reinterpret_cast<const CommEvent*>(lParam);
            uint16_t type = 0;
            if (event && event->m_pData)
                std::memcpy(&type, event->m_pData, 2);
            received.emplace_back(wParam, type);
            return 0;
        }
        return CControlBar::WindowProc(message, wParam, lParam);
    }
};

TEST_F(FrameSessionTest, ThePagesInformationBarGetsEveryAnswerWithItsOwnAddress)
{
    CAnswerBar bar;
    ASSERT_TRUE(bar.CreateEx(0, nullptr, "bar", WS_CHILD, 0, 0, 50, 20, frame->m_hWnd, nullptr));
    // Entered under 4097, the key by which the frame finds the bar that is to receive the answers.
    frame->BarMap().SetAt(4097, &bar);
    std::vector<uint8_t> answer(24, 0);
    const uint16_t type = 0x0A03;
    std::memcpy(answer.data(), &type, 2);
    Receive(answer);
    // Taken out before the window is destroyed, as the map holds a plain pointer to this local
    // bar.
    frame->BarMap().RemoveKey(4097);
    bar.DestroyWindow();
    // One answer gives one message. Its parameter is the bar's own address, and the type read from
    // the data is the 0x0A03 that was sent.
    EXPECT_EQ(bar.received, (std::vector<std::pair<WPARAM, uint16_t>>{{reinterpret_cast<WPARAM>(&bar), 0x0A03}}));
}

}  // namespace
