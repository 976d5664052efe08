/*
 * Feeds built initialisation answers to the packet worker, either straight through
 * ProcessInitPacket on the test's thread or through the queue, and checks the market tables, the
 * run log and the calls made on the frame. The frame is the signal for queued work:
 * LoadKeyboardOrder comes once a packet has been dealt with, so a test waits for that call before
 * it reads results. The market tables and the intraday opener are process-wide, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "comm/InitPacketWorker.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/comm/MarketBlockFixture.h"

using namespace market_fixture;

namespace {

class CountingFrame : public CInitPacketFrame {
public:
    void LoadKeyboardOrder() override
    {
        // Queued packets bring this call in from another thread while the test may be inside
        // WaitFor, so both sides take the lock. A 0 is recorded when Shanghai has no table.
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(static_cast<int>(GetMarketInfo(0x1100) ? GetMarketInfo(0x1100)->m_nTradeDate : 0));
        changed.notify_all();
    }
    bool WaitFor(size_t calls)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition counts calls already made, so one that arrived before the wait is not
        // missed; false means 15 seconds passed without enough of them.
        return changed.wait_for(guard, std::chrono::seconds(15), [&] { return order.size() >= calls; });
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> order;  // trading date of Shanghai at each call
};

std::string ReadLog()
{
    std::ifstream in(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<int> g_opened;

BOOL RecordOpen(CMarketData* market, BOOL reset)
{
    // A call without reset is stored as -1, so a comparison with the market types also proves that
    // reset was set.
    g_opened.push_back(reset ? market->m_wMarketType : -1);
    return TRUE;
}

InitQueueRecord RecordOf(std::vector<uint8_t> packet, CInitPacketFrame* frame)
{
    InitQueueRecord record;
    record.m_packet = std::move(packet);
    record.m_pFrame = frame;
    return record;
}

class InitWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        g_opened.clear();
        SetInitWorkerIntradayOpener(&RecordOpen);
        // With the old file gone, a later length check can pass only on a file saved during the
        // test.
        DeleteFileA(GetMarketFilePath(0x1100));
    }
    void TearDown() override
    {
        SetInitWorkerIntradayOpener(nullptr);
        FreeAllMarkets();
    }
    CountingFrame frame;
};

} // namespace

TEST_F(InitWorkerTest, LoadsEveryMarketSavesAndTellsTheFrame)
{
    auto record = RecordOf(InitAnswer({Shanghai(), Shenzhen()}), &frame);
    EXPECT_EQ(ProcessInitPacket(record), 2);
    EXPECT_EQ(record.m_event.m_nState, INIT_RECORD_DONE);
    EXPECT_NE(FindStock("000001", 0x1200, FIND_BY_CODE | FIND_NO_PLACEHOLDER, FALSE), nullptr);
    EXPECT_EQ(g_opened, (std::vector<int>{0x1100, 0x1200})) << "intraday files opened afresh";
    EXPECT_GT(GetFileLength(GetMarketFilePath(0x1100)), 6280);
    EXPECT_EQ(frame.order.size(), 1u);
    EXPECT_EQ(GetMarketInfo(0x1100)->m_nCommandIds[0], 26637);
    // Shanghai's two sub-markets take 26637 and 26638, so Shenzhen's first one gets 26639.
    EXPECT_EQ(GetMarketInfo(0x1200)->m_nCommandIds[0], 26637 + 2) << "numbering runs on across the class";
    EXPECT_EQ(FindSubMarketTypeById(26637 + 71), 0x1141) << "class-list slots after a full load";
    std::string log = ReadLog();
    EXPECT_NE(log.find("收到==请求初始化包==市场个数：2 -包含市场:上海(1100)"), std::string::npos);
    // Count is the number of sub-markets, 2, and not the three stocks; the date and the CRC are
    // the fixture's defaults.
    EXPECT_NE(log.find("市场2:深圳(1200), Date:20240105, Count:2, CRC:c0ffee"), std::string::npos);
    EXPECT_NE(log.find("当前包初始化==全部==成功!"), std::string::npos);
}

TEST_F(InitWorkerTest, BadMarketsAreSkippedAndReported)
{
    // This block is complete in size but its trading date is 0. It stands between two good ones,
    // so the 2 loaded markets show that the worker steps over it and goes on.
    auto bad = Block(0x1300, "坏", 0, {{"A", 0x1301, 1, 0}}, {{0x1301, "X", "x"}});
    auto third = Block(0x4100, "期货", 20240105, {{"铜", 0x4101, 1, 0}}, {{0x4101, "CU01", "沪铜"}});
    auto record = RecordOf(InitAnswer({Shanghai(), bad, third}), &frame);
    EXPECT_EQ(ProcessInitPacket(record), 2);
    EXPECT_NE(GetMarketInfo(0x4100), nullptr);
    EXPECT_NE(ReadLog().find("当前包初始化--部分(2/3)--成功!"), std::string::npos);

    auto cut = InitAnswer({Shanghai(), Shenzhen()});
    // Forty bytes are more than one 32-byte stock entry, so Shenzhen's block is cut within its
    // stocks while Shanghai's stays whole.
    cut.resize(cut.size() - 40);
    FreeAllMarkets();
    auto truncated = RecordOf(cut, &frame);
    EXPECT_EQ(ProcessInitPacket(truncated), 1) << "a block past the end of the packet is not read";
    EXPECT_EQ(GetMarketInfo(0x1200), nullptr);
}

TEST_F(InitWorkerTest, RefusedRecords)
{
    // The answer holds a full block but announces 0 markets; this refusal is logged, unlike the
    // two below.
    auto zero = RecordOf(InitAnswer({Shanghai()}, 0), &frame);
    EXPECT_EQ(ProcessInitPacket(zero), -1);
    EXPECT_EQ(GetMarketInfo(0x1100), nullptr) << "no table changes";
    EXPECT_NE(ReadLog().find("非法初始化包"), std::string::npos);

    // Taken once the first refusal's line is in the log, so an equal size later means that neither
    // of the next two records added anything.
    size_t logSize = ReadLog().size();
    // Twenty bytes are the fixed part alone. The count is 0 here too, yet no line is logged, so
    // the length is judged before the count.
    auto twenty = RecordOf(InitAnswer({}), &frame);
    ASSERT_EQ(twenty.m_packet.size(), 20u);
    EXPECT_EQ(ProcessInitPacket(twenty), -1);
    auto noFrame = RecordOf(InitAnswer({Shanghai()}), nullptr);
    EXPECT_EQ(ProcessInitPacket(noFrame), -1);
    EXPECT_EQ(ReadLog().size(), logSize) << "dropped without a log line";
    EXPECT_TRUE(frame.order.empty());
}

TEST_F(InitWorkerTest, QueuedPacketsAreTakenInArrivalOrder)
{
    CommEvent event;
    auto first = InitAnswer({Shanghai(20240101)});
    auto second = InitAnswer({Shanghai(20240102)});
    event.m_pData = first.data();
    event.m_nTotal = static_cast<int>(first.size());
    auto queued = MakeInitQueueRecord(&event, &frame);
    ASSERT_NE(queued, nullptr);
    first.assign(first.size(), 0);  // the queue holds its own copy
    EnqueueInitPacket(std::move(queued));
    event.m_pData = second.data();
    event.m_nTotal = static_cast<int>(second.size());
    EnqueueInitPacket(MakeInitQueueRecord(&event, &frame));
    ASSERT_TRUE(frame.WaitFor(2));
    // Each entry is the date in the table at the time of the call, so this also shows that the
    // second packet had not replaced the first before the frame was told.
    EXPECT_EQ(frame.order, (std::vector<int>{20240101, 20240102}));
}

namespace {

// A frame whose thread is the test's: the worker hands the table writing to
// it and waits, as it does with the program's user-interface thread.
class HandingFrame : public CountingFrame {
public:
    // TRUE accepts the job without doing it: the worker stays waiting until the test's thread
    // calls RunPendingTableWrite.
    BOOL PostTableWrite() override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++posted;
        changed.notify_all();
        return TRUE;
    }
    bool WaitPosted()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(15), [&] { return posted > 0; });
    }
    int posted = 0;
};

// Set by the opener, which runs as part of the table writing, so it names the thread that did the
// writing.
std::thread::id g_openedOn;

BOOL RecordOpenThread(CMarketData*, BOOL)
{
    g_openedOn = std::this_thread::get_id();
    return TRUE;
}

} // namespace

// The pages read the tables on their own thread without a lock: the worker
// leaves them alone until that thread writes them.
TEST_F(InitWorkerTest, TheTablesAreWrittenOnTheThreadTheFrameNames)
{
    HandingFrame handing;
    SetInitWorkerIntradayOpener(&RecordOpenThread);
    auto packet = InitAnswer({Shanghai(20240103)});
    CommEvent event;
    event.m_pData = packet.data();
    event.m_nTotal = static_cast<int>(packet.size());
    EnqueueInitPacket(MakeInitQueueRecord(&event, &handing));
    ASSERT_TRUE(handing.WaitPosted());
    EXPECT_EQ(GetMarketInfo(0x1100), nullptr) << "the worker wrote the tables itself";
    RunPendingTableWrite();
    // LoadKeyboardOrder need not have run by the time RunPendingTableWrite returns, so the test
    // waits before it reads the order.
    ASSERT_TRUE(handing.WaitFor(1));
    EXPECT_EQ(g_openedOn, std::this_thread::get_id());
    ASSERT_NE(GetMarketInfo(0x1100), nullptr);
    EXPECT_EQ(handing.order, (std::vector<int>{20240103}));
    RunPendingTableWrite();  // nothing waits: nothing runs
}

// The program ending while the worker waits for the tables' thread: the
// worker gives the packet up instead of holding the end for ten seconds.
TEST_F(InitWorkerTest, AnEndWhileTheWorkerWaitsForTheTablesThreadGivesThePacketUp)
{
    HandingFrame handing;
    auto packet = InitAnswer({Shanghai(20240104)});
    CommEvent event;
    event.m_pData = packet.data();
    event.m_nTotal = static_cast<int>(packet.size());
    EnqueueInitPacket(MakeInitQueueRecord(&event, &handing));
    ASSERT_TRUE(handing.WaitPosted());
    StopInitPacketWorker();
    // The frame is told even about a packet given up; with no Shanghai table it records 0.
    ASSERT_TRUE(handing.WaitFor(1)) << "the worker still waits";
    // Plays the late answer to the posted request: the job must no longer be pending, or the date
    // 20240104 would reach the tables after the stop.
    RunPendingTableWrite();
    EXPECT_EQ(GetMarketInfo(0x1100), nullptr) << "a packet given up writes nothing";
}
