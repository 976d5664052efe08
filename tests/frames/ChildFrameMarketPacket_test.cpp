/*
 * Feeds a complete market packet to the active page frame and records on which thread the formula
 * library is then called. The library's entry is swapped for a recorder while the test thread,
 * which owns the windows, pumps messages until a call arrives or the time runs out. The entry is
 * put back before the results are checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/InitPacketWorker.h"
#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/FormulaLibrary.h"
#include "frames/QKChildFrame.h"
#include "tests/comm/MarketBlockFixture.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/support/WaitBound.h"
#include "pages/PageViewBase.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// Written by whichever thread calls the library and read by the test, hence the lock around each
// access.
struct KeyboardRequests {
    std::mutex lock;
    std::vector<std::thread::id> threads;
};

// The recorder put into the library captures nothing, so it reaches the shared record through this
// function.
KeyboardRequests& Seen()
{
    static KeyboardRequests seen;
    return seen;
}

// The intraday files are not this test's matter.
BOOL NoIntradayFile(CMarketData*, BOOL) { return TRUE; }

// The market worker rebuilds the tables on its own thread; the stock list it
// makes the wizard's must reach the formula library on the windows' thread,
// where the library's windows live (and go, at the program's end, while a
// packet may still be in hand).
TEST(ChildFrameMarketPacket, TheWizardsStockListGoesToTheLibraryOnTheWindowsThread)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CPageViewBase))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    CFormulaLibrary& library = CFormulaLibrary::Get();
    ASSERT_TRUE(library.IsBound()) << "libformgate.so is built next to the test";
    const auto saved = library.openExpress;
    library.openExpress = [](int, ExpressRequest* request) -> LRESULT {
        // Other express requests are answered with 0 but not counted, so they cannot end the wait
        // early.
        if (request && request->type == EXPRESS_KEYBOARD_ITEMS) {
            std::lock_guard guard(Seen().lock);
            Seen().threads.push_back(std::this_thread::get_id());
        }
        return 0;
    };

    SetInitWorkerIntradayOpener(&NoIntradayFile);
    std::vector<uint8_t> packet = market_fixture::InitAnswer({market_fixture::Shanghai()});
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    // The event only points into the packet, which therefore stays alive until the test ends.
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
    frame->OnFramePacket(&event, static_cast<int>(packet.size()), 0);

    const auto arrived = [] {
        std::lock_guard guard(Seen().lock);
        return !Seen().threads.empty();
    };
    const auto deadline = testing_support::DeadlineAfter(std::chrono::seconds(60));
    // This thread must keep pumping: work handed to the windows' thread runs only when that thread
    // takes it up. The deadline turns a lost call into a failed check instead of a hang.
    while (!arrived() && std::chrono::steady_clock::now() < deadline) {
        PumpPending();
        std::this_thread::yield();
    }
    // Restored ahead of the assertions, since a failing ASSERT returns at once and would leave the
    // recorder in place.
    library.openExpress = saved;
    SetInitWorkerIntradayOpener(nullptr);
    FreeAllMarkets();
    frame->DestroyWindow();

    std::lock_guard guard(Seen().lock);
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(Seen().threads.empty()) << "the market packet never sent the wizard its stocks";
    for (const std::thread::id id : Seen().threads)
        EXPECT_EQ(id, std::this_thread::get_id()) << "the library was called from the market worker's thread";
}

}  // namespace
