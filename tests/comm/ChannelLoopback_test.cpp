// The channel layer against the transport stand-in and a real peer process,
// the loopback quote server.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "comm/BatchPacket.h"
#include "comm/ChannelTables.h"
#include "comm/CommSiteConfig.h"
#include "comm/InitPacketWorker.h"
#include "comm/ReceivedPacketHandler.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/PinyinTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/comm/MarketBlockFixture.h"
#include "tests/support/TempDir.h"

using namespace comm_test;

namespace {

// The request carries serial 9, channel 1 in bits 2-7 of byte 3, the owner at +4 and a stock code
// at +8. The length must be at least 16, since the fields are written without a check.
std::vector<uint8_t> Request(uint16_t type, uint32_t owner, int length = 28)
{
    std::vector<uint8_t> p(static_cast<size_t>(length), 0);
    std::memcpy(p.data(), &type, 2);
    p[2] = 9;
    p[3] = 1 << 2;
    std::memcpy(p.data() + 4, &owner, 4);
    StockCode code;
    code.Set(0x1101, "600000");
    std::memcpy(p.data() + 8, &code, 8);
    return p;
}

// A packet too short to hold an owner counts as owner 0, so tests that look for an answer use
// other keys.
uint32_t Owner(const std::vector<uint8_t>& packet)
{
    uint32_t owner = 0;
    if (packet.size() >= 8)
        std::memcpy(&owner, packet.data() + 4, 4);
    return owner;
}

// Counts what the page frame's packet handling makes of the data events.
class CountingHandler : public CReceivedPacketHandler {
public:
    // Owners are kept in order of arrival. A batch adds one entry for each member, because the
    // base class splits it before calling OnServerPacket.
    std::vector<uint32_t> owners;
    std::vector<std::vector<uint8_t>> marketInits;

protected:
    void OnServerPacket(CommEvent* e, int length, uint32_t) override
    {
        owners.push_back(Owner(std::vector<uint8_t>(e->m_pData, e->m_pData + length)));
        // The bytes are copied because the test queues this answer later, after the callback has
        // returned.
        if (GetPacketType(e->m_pData, length) == PKT_MARKET_INIT)
            marketInits.emplace_back(e->m_pData, e->m_pData + length);
    }
};

// Events reach the owner window, are recorded by notify, and data events go on to handler. A test
// can therefore compare the packet as it arrived with what the packet handling made of it.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        CCommChannel::SetTransportFactory(nullptr);
        // Site records left by an earlier test would otherwise mix with the one that
        // StartAndConnect writes.
        DeleteFileA(GetCommunicationIniPath());
        handler.SetLogDrops(false);
        notify.onData = [this](CommEvent* e) { handler.HandleDataEvent(e); };
        ASSERT_TRUE(owner.CreateHidden());
        owner.manager = &manager;
        owner.notify = &notify;
        manager.m_byTimerAtCreation = 0;
    }
    void TearDown() override
    {
        // The channels are closed while the window that receives their events still exists.
        manager.CloseAll();
        owner.DestroyWindow();
    }

    // Starts the server and opens channel 1 on it with a login packet.
    void StartAndConnect(const std::vector<std::string>& options = {})
    {
        // The order matters. The server must run before its port is known, the site record needs
        // the port, ConnectChannels reads the current site, and the login packet has to be set
        // before Connect.
        ASSERT_TRUE(server.Start(options));
        SiteRecord site{};
        site.SetSiteName("行情本机");
        site.SetAddress("127.0.0.1");
        site.m_wPort = server.Port();
        std::strcpy(site.m_szUserId, "tester");
        ASSERT_TRUE(WriteSiteRecord("行情本机", &site, nullptr));
        ASSERT_TRUE(WriteCurrentSite("行情本机", 1, nullptr));
        manager.ConnectChannels(owner, RegisterWindowMessageA("PYM Comm Data"), TRUE, FALSE, FALSE, FALSE, FALSE,
                                FALSE, FALSE, nullptr);
        channel = manager.GetChannel(1, &record);
        ASSERT_NE(channel, nullptr) << "the transport stand-in was not found";
        auto login = Request(0x0102, 0, 20);
        channel->SetLoginData(login.data(), 20, 0);
        ASSERT_NE(channel->Connect(), 0u);
        // The connected event comes through the message loop, so the test has to pump messages
        // until it is recorded.
        ASSERT_TRUE(PumpUntil([&] { return notify.Count(COMM_EVENT_CONNECTED) >= 1; }));
    }

    // The owner key must be new to the test. Earlier owners stay in the list, so a repeated key
    // would be found at once without any answer. The result is a bool because gtest's ASSERT
    // macros work only in functions that return void.
    bool RoundTrip(uint32_t ownerKey, int size = 28)
    {
        auto request = Request(0x0201, ownerKey, size);
        if (!channel->Send(request.data(), static_cast<int>(request.size())))
            return false;
        return PumpUntil([&] {
            return std::find(handler.owners.begin(), handler.owners.end(), ownerKey) != handler.owners.end();
        });
    }

    // Ticks the keep-alive timer until the channel has logged in n times.
    bool TickUntilConnected(int n)
    {
        // The count n includes the first login, so a test waiting for one reconnect passes 2.
        // Between ticks the loop pumps for 20 ms, which lets a started connection finish before
        // the next tick.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            record->OnKeepAliveTick();
            if (PumpUntil([&] { return notify.Count(COMM_EVENT_CONNECTED) >= n; }, 20ms))
                return true;
        }
        return false;
    }

    LoopbackProcess server;
    CCommDataManager manager;
    OwnerWindow owner;
    RecordingNotify notify;
    CountingHandler handler;
    // Both pointers come from the manager and are null until StartAndConnect has run. The fixture
    // never deletes them.
    CCommChannel* channel = nullptr;
    CommThreadData* record = nullptr;
};

} // namespace

TEST_F(LoopbackTest, LogsInAndAnswersRequests)
{
    // The mask is given in hexadecimal digits, so 11 comes back as 0x11 at +10 of the login
    // answer. The server id is expected at +4.
    StartAndConnect({"--mask", "11", "--server-id", "0x5151"});
    EXPECT_EQ(notify.Count(COMM_EVENT_CONNECTING), 1);
    const SeenEvent* connected = notify.Last(COMM_EVENT_CONNECTED);
    ASSERT_GE(connected->packet.size(), 24u);
    uint32_t serverId;
    uint16_t mask;
    std::memcpy(&serverId, connected->packet.data() + 4, 4);
    std::memcpy(&mask, connected->packet.data() + 10, 2);
    EXPECT_EQ(GetPacketType(connected->packet.data(), 24), 0x0102);
    EXPECT_EQ(serverId, 0x5151u);
    EXPECT_EQ(mask, 0x11);
    EXPECT_EQ(connected->event.m_nChannelRef, 258u);
    EXPECT_TRUE(server.WaitLine("LOGIN 258 tester 20", 5s)) << "the login packet travelled through its key";
    EXPECT_TRUE(channel->IsConnected());
    EXPECT_EQ(channel->GetConnectStatus(0), 0);

    ASSERT_TRUE(RoundTrip(0xABCD));
    const SeenEvent* data = notify.Last(COMM_EVENT_DATA);
    EXPECT_EQ(data->event.m_nState, COMM_DATA_COMPLETE);
    // The request was sent with channel 1 in this byte, that is 1 << 2 = 4.
    EXPECT_EQ(data->packet[3], 0) << "the channel byte is not echoed";

    // A push registration (0x0A01) gets no answer of its own: the pushes answer it.
    std::vector<std::vector<uint8_t>> requests = {Request(0x0201, 1), Request(0x0304, 2), Request(0x0301, 3)};
    // The members hold pointers into the requests, so those vectors must stay alive and unchanged
    // until the batch is built.
    std::vector<BatchMember> members;
    for (auto& r : requests)
        members.push_back({r.data(), static_cast<int>(r.size())});
    std::vector<uint8_t> batch;
    ASSERT_TRUE(BuildBatchPacket(members, false, false, 0, batch));
    // Without this the owner 0xABCD of the round trip above would stand first in the comparison.
    handler.owners.clear();
    ASSERT_TRUE(channel->Send(batch.data(), static_cast<int>(batch.size())));
    ASSERT_TRUE(PumpUntil([&] { return handler.owners.size() >= 3; }));
    EXPECT_EQ(handler.owners, (std::vector<uint32_t>{1, 2, 3})) << "a batch comes back as a batch, in order";
    // The event still holds the whole batch as it arrived, while the handler has already seen its
    // three members.
    EXPECT_EQ(GetPacketType(notify.Last(COMM_EVENT_DATA)->packet.data(), 2), PKT_BATCH);
}

TEST_F(LoopbackTest, CompressedAnswersAreUnpacked)
{
    StartAndConnect({"--compress"});
    // The round trip succeeds only if the handler finds the owner 0x77 in the unpacked answer. The
    // event checked next still shows the compressed packet.
    ASSERT_TRUE(RoundTrip(0x77, 300));
    EXPECT_EQ(GetPacketType(notify.Last(COMM_EVENT_DATA)->packet.data(), 2), PKT_COMPRESSED);
}

TEST_F(LoopbackTest, ReconnectsAfterTheServerIsKilledAndRestarted)
{
    StartAndConnect();
    // The port is kept because the site record still names it: the restarted server has to listen
    // on the same one for the channel to find it.
    const uint16_t port = server.Port();
    server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return notify.Count(COMM_EVENT_CLOSED) >= 1; }));
    EXPECT_FALSE(channel->IsOpen()) << "the closed event dropped the connection";
    EXPECT_EQ(notify.Last(COMM_EVENT_CLOSED)->event.m_nState, 1);

    record->OnKeepAliveTick();  // no server: the connect fails
    ASSERT_TRUE(PumpUntil([&] { return notify.Count(COMM_EVENT_CONNECT_FAILED) >= 1; }));
    EXPECT_FALSE(notify.Last(COMM_EVENT_CONNECT_FAILED)->text.empty()) << "a reason comes with the failure";

    ASSERT_TRUE(server.Start({}, port));
    // The first login is already counted, so the second connected event is the reconnect.
    ASSERT_TRUE(TickUntilConnected(2));
    ASSERT_TRUE(RoundTrip(0x1234));
}

TEST_F(LoopbackTest, StalledServerFailsTheKeepAlive)
{
    StartAndConnect();
    ASSERT_TRUE(server.Command("stall"));
    // No answer comes while the server is stalled, so this keep-alive is still open when a later
    // tick has the next one due. The eleven ticks below reach that point.
    record->OnKeepAliveTick();  // first keep-alive goes out, unanswered
    const uint32_t stalledHandle = channel->GetHandle();
    for (int i = 0; i < 11; ++i)
        record->OnKeepAliveTick();
    EXPECT_NE(channel->GetHandle(), stalledHandle) << "the second keep-alive failed: a new connection was opened";
    // The server has to answer again before the wait, or the new connection could never finish its
    // login.
    ASSERT_TRUE(server.Command("resume"));
    ASSERT_TRUE(TickUntilConnected(2));
    ASSERT_TRUE(RoundTrip(0x4321));
}

TEST_F(LoopbackTest, MalformedPacketsAreDroppedAndTheChannelKeepsWorking)
{
    StartAndConnect();
    uint32_t key = 100;
    for (const char* kind : {"batch-sizes", "batch-count", "compressed-length", "truncated", "unknown-type"}) {
        const int dropped = handler.GetDroppedCount();
        ASSERT_TRUE(server.Command(std::string("malformed ") + kind));
        // The answer follows the malformed packet on the same connection. Once it is here the
        // malformed one has been handled too, so the drop count can be compared without a further
        // wait. Each round uses a new key, from 101 on.
        ASSERT_TRUE(RoundTrip(++key)) << kind;
        EXPECT_EQ(handler.GetDroppedCount(), dropped + 1) << kind;
    }
    // This case stands last because it costs the connection, whereas the five above lose a single
    // packet each.
    ASSERT_TRUE(server.Command("malformed frame"));
    ASSERT_TRUE(PumpUntil([&] { return notify.Count(COMM_EVENT_CLOSED) >= 1; }))
        << "a broken frame closes the connection";
}

TEST_F(LoopbackTest, MarketInitialisationFillsTheTablesAndTheCache)
{
    using namespace market_fixture;
    // The search for PFYH at the end depends on this table, so it is loaded before any market
    // tables are built.
    std::ofstream(ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + "pyjc.dat")) << PinyinFileText();
    LoadPinyinTable();
    // The server's data root holds the cache files of the two markets.
    testing_support::TempDir serverRoot;
    std::filesystem::create_directories(serverRoot.path() / "InitDat");
    FreeAllMarkets();
    // The client's own code makes the server's files: each block is loaded into tables, saved as a
    // cache file and copied to the server's root. The local copy is deleted, so the client later
    // starts with neither tables nor files.
    for (const auto& block : {Shanghai(), Shenzhen()}) {
        CMarketData* market = nullptr;
        ASSERT_TRUE(LoadMarketTables(block.data(), block.size(), 100, &market, nullptr, TRUE));
        ASSERT_TRUE(SaveMarketFile(market));
        CString file = GetMarketFilePath(market->m_wMarketType);
        // The server's files are named by the market type in decimal: 0x1100 gives 4352.int.
        std::string name = std::to_string(market->m_wMarketType) + ".int";
        ASSERT_TRUE(CopyFileA(file, (serverRoot.str() + "InitDat/" + name).c_str(), FALSE));
        DeleteFileA(file);
    }
    FreeAllMarkets();

    struct Frame : CInitPacketFrame {
        // The counter is atomic so that it can be raised by the worker while the test polls it. It
        // also serves as the signal that the initialisation has finished.
        std::atomic<int> calls{0};
        void LoadKeyboardOrder() override { ++calls; }
    } frame;
    // The intraday files belong to the local data server's tests.
    SetInitWorkerIntradayOpener([](CMarketData*, BOOL) -> BOOL { return TRUE; });
    StartAndConnect({"--root", serverRoot.str()});
    auto request = Request(PKT_MARKET_INIT, 0x99, 20);
    ASSERT_TRUE(channel->Send(request.data(), 20));
    ASSERT_TRUE(PumpUntil([&] { return !handler.marketInits.empty(); }));
    // The event is built anew around the saved bytes, which belong to the handler and stay in
    // place until the test ends.
    CommEvent answer;
    answer.m_pData = handler.marketInits[0].data();
    answer.m_nTotal = static_cast<int>(handler.marketInits[0].size());
    EnqueueInitPacket(MakeInitQueueRecord(&answer, &frame));
    // The queued record refers to the local frame, so the test must not go on to its end before
    // the worker has called it.
    ASSERT_TRUE(PumpUntil([&] { return frame.calls >= 1; }, 15s));
    EXPECT_NE(FindStock("600036", 0x1100, FIND_BY_CODE | FIND_NO_PLACEHOLDER, FALSE), nullptr);

    // A restart without a server finds the stocks in the cache files.
    FreeAllMarkets();
    // The tables were freed just before, so whatever is found from here on was read from the files
    // the initialisation saved.
    ReadStockByFile("");
    CStockInfo* pufa = FindStock("600000", 0, FIND_BY_CODE | FIND_NO_PLACEHOLDER, FALSE);
    ASSERT_NE(pufa, nullptr);
    EXPECT_EQ(FindStock("宁德时代", 0, FIND_BY_NAME | FIND_NO_PLACEHOLDER, FALSE)->GetCode(), "300750");
    // Comparing pointers shows that the code and the initials lead to the same record, not just to
    // two equal ones.
    EXPECT_EQ(FindStock("PFYH", 0, FIND_BY_PINYIN | FIND_NO_PLACEHOLDER, FALSE), pufa);
    FreeAllMarkets();
    // The opener is set for the whole process and would otherwise stay in force for later tests.
    SetInitWorkerIntradayOpener(nullptr);
}
