/*
 * Tests the release of program-wide objects: the bindings to outside libraries, the order in which
 * things go, and the wait for a market packet still being worked on. The release hooks run inside
 * ReleaseProgramObjects, so each can look at what is already gone at its step. The state is shared
 * by the whole process, so the tests clear their hooks once the release returns.
 */
#include "frames/ProgramRelease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "comm/InitPacketWorker.h"
#include "core/MarketTable.h"
#include "core/OutDataLib.h"
#include "grid/columns/ColumnCatalogue.h"
#include "tests/comm/MarketBlockFixture.h"
#include "tests/frames/TestMarkets.h"

namespace {

TEST(ProgramRelease, OneBindingPerNameKeptUntilReleased)
{
    // Tests before this one in the same run may have bound libraries of their own.
    ReleaseOutDataLibs();
    COutDataLib* first = GetOutDataLib("missing_feed.dll");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetOutDataLib("missing_feed.dll"), first) << "a name keeps its binding";
    EXPECT_NE(GetOutDataLib("other_feed.dll"), first);
    EXPECT_EQ(GetOutDataLib(""), nullptr);
    EXPECT_EQ(first->Call(nullptr, nullptr, 0), 0) << "a library that is not there answers 0";
    // Two names were bound; asking again for the first and asking for an empty name added nothing.
    EXPECT_EQ(OutDataLibCount(), 2);
    ReleaseOutDataLibs();
    EXPECT_EQ(OutDataLibCount(), 0);
}

TEST(ProgramRelease, EveryProgramWideObjectGoesInOrder)
{
    // A market, the catalogue and a binding are set up first, so that each check in the hooks has
    // something that must have gone.
    AddTestMarket(0x1100, {{0x1101, {"600000"}}});
    ASSERT_TRUE(GetMarketInfo(0x1100));
    BuildColumnCatalogue();
    ASSERT_TRUE(IsColumnCatalogueBuilt());
    GetOutDataLib("missing_feed.dll");

    std::vector<std::string> steps;
    // Noted inside the first hook, because after the whole release the tables are gone whatever
    // the order was.
    bool marketsGoneFirst = false;
    ProgramReleaseHooks hooks;
    hooks.tickDetailState = [&] {
        marketsGoneFirst = GetMarketInfo(0x1100) == nullptr;
        steps.push_back("tick detail");
    };
    hooks.programObjects = [&] {
        EXPECT_FALSE(IsColumnCatalogueBuilt()) << "the catalogue goes before the program's objects";
        steps.push_back("objects");
    };
    hooks.tickerShutDown = [&] {
        EXPECT_EQ(OutDataLibCount(), 0) << "the outside bindings go before the ticker";
        steps.push_back("ticker");
    };
    SetProgramReleaseHooks(hooks);
    ReleaseProgramObjects();
    // The hooks hold references to this test's locals and must not outlast it.
    SetProgramReleaseHooks({});

    EXPECT_TRUE(marketsGoneFirst) << "the stock tables go first";
    EXPECT_EQ(steps, (std::vector<std::string>{"tick detail", "objects", "ticker"}));
    EXPECT_EQ(OutDataLibCount(), 0);
}

// The market worker still writing a packet into the tables when the program
// ends must finish before the tables are freed, or it writes into freed ones.
struct PacketInHand {
    // Guards the three flags below; the counter is atomic because the worker raises it without
    // this lock.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool tablesGone = false;
    bool tablesThereAfterWait = false;
    std::atomic<int> done{0};

    // The opener is a plain function without a context argument, so it reaches the shared state
    // through this function static.
    static PacketInHand& Get()
    {
        static PacketInHand state;
        return state;
    }
    // Stands for the intraday file's opening, which comes after the tables
    // are built and before the cache file is written from them.
    static BOOL Open(CMarketData*, BOOL)
    {
        PacketInHand& s = Get();
        std::unique_lock guard(s.lock);
        s.entered = true;
        s.changed.notify_all();
        // Bounded: when the release waits for this packet the tables never go.
        s.changed.wait_for(guard, std::chrono::seconds(1), [&] { return s.tablesGone; });
        // If the release did not wait, its hook would set tablesGone, wake this thread and the
        // market would be null here. When it does wait, the full second passes and the tables are
        // still there.
        s.tablesThereAfterWait = GetMarketInfo(0x1100) != nullptr;
        return TRUE;
    }
};

TEST(ProgramRelease, AMarketPacketInHandIsFinishedBeforeTheTablesGo)
{
    struct Frame : CInitPacketFrame {
        void LoadKeyboardOrder() override { ++PacketInHand::Get().done; }
    };
    // Static, so the frame the worker calls stays alive beyond the test body.
    static Frame frame;
    PacketInHand& s = PacketInHand::Get();
    // Set before the packet is queued, or the worker could get past the opening without stopping.
    SetInitWorkerIntradayOpener(&PacketInHand::Open);
    CommEvent answer;
    std::vector<uint8_t> packet = market_fixture::InitAnswer({market_fixture::Shanghai()});
    answer.m_pData = packet.data();
    answer.m_nTotal = static_cast<int>(packet.size());
    EnqueueInitPacket(MakeInitQueueRecord(&answer, &frame));
    {
        std::unique_lock guard(s.lock);
        // The release may start only once the worker is inside the opener; otherwise no packet
        // would be in hand. The long limit matters only when the worker never gets there.
        ASSERT_TRUE(s.changed.wait_for(guard, std::chrono::seconds(60), [&] { return s.entered; }));
    }

    ProgramReleaseHooks hooks;
    hooks.tickDetailState = [&] {
        // The opener gives up this lock while it waits, so the hook can take it and set the flag.
        std::lock_guard guard(s.lock);
        s.tablesGone = true;
        s.changed.notify_all();
    };
    SetProgramReleaseHooks(hooks);
    ReleaseProgramObjects();
    SetProgramReleaseHooks({});
    SetInitWorkerIntradayOpener(nullptr);

    EXPECT_EQ(s.done, 1) << "the packet was finished before the release went on";
    std::lock_guard guard(s.lock);
    EXPECT_TRUE(s.tablesThereAfterWait);
    EXPECT_EQ(GetMarketInfo(0x1100), nullptr);
}

}  // namespace
