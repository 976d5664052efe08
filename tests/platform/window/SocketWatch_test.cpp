#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/window/SocketWatch.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;
using tidemark::window::EndWatch;
using tidemark::window::WatchReadable;

namespace {

class SocketWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        DrainQueue();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    }
    void TearDown() override
    {
        EndWatch(watch);
        close(ends[0]);
        close(ends[1]);
        DrainQueue();
    }

    void Put(const char* bytes) { ASSERT_EQ(write(ends[1], bytes, strlen(bytes)), static_cast<ssize_t>(strlen(bytes))); }
    // Takes one byte of what arrived; 0 when nothing is there.
    char TakeOne()
    {
        char c = 0;
        return read(ends[0], &c, 1) == 1 ? c : 0;
    }

    int ends[2] = {-1, -1};
    uint32_t watch = 0;
};

} // namespace

TEST_F(SocketWatchTest, CalledFromTheMessageLoopWhileThereIsSomethingToRead)
{
    std::string taken;
    watch = WatchReadable(ends[0], [&] { taken += TakeOne(); });
    ASSERT_NE(watch, 0u);
    Put("abc");
    ASSERT_TRUE(PumpUntil([&] { return taken.size() == 3; }));
    EXPECT_EQ(taken, "abc") << "called again while bytes were left";

    // The other end closing is reported too, so the reader sees the end.
    bool ended = false;
    EndWatch(watch);
    watch = WatchReadable(ends[0], [&] {
        char c;
        ended = read(ends[0], &c, 1) == 0;
    });
    shutdown(ends[1], SHUT_WR);
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
}

TEST_F(SocketWatchTest, EndedWatchIsNotCalledAgainEvenWhenEndedFromItsOwnCall)
{
    int calls = 0;
    watch = WatchReadable(ends[0], [&] {
        ++calls;
        EXPECT_TRUE(EndWatch(watch));  // nothing is read: only the end stops the calls
    });
    Put("x");
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    // Another watch on the same socket proves the loop ran after the end.
    int later = 0;
    const uint32_t second = WatchReadable(ends[0], [&] { ++later; });
    ASSERT_TRUE(PumpUntil([&] { return later >= 3; }));
    EndWatch(second);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(EndWatch(watch)) << "already ended";
    watch = 0;
}

TEST_F(SocketWatchTest, OnlyTheGuiThreadWatches)
{
    watch = WatchReadable(ends[0], [] {});
    ASSERT_NE(watch, 0u);
    uint32_t elsewhere = 1;
    bool endedElsewhere = true;
    std::thread([&] {
        elsewhere = WatchReadable(ends[0], [] {});
        endedElsewhere = EndWatch(watch);
    }).join();
    EXPECT_EQ(elsewhere, 0u) << "a thread without an event loop waits for its sockets itself";
    EXPECT_FALSE(endedElsewhere);
    EXPECT_EQ(WatchReadable(-1, [] {}), 0u);
    EXPECT_FALSE(EndWatch(0));
}

// A message the watch posts to its own thread is retrieved by the GetMessage
// that was waiting, with no wake-up event of its own (nothing else would end
// this wait: the loop here has no timer).
TEST_F(SocketWatchTest, MessagePostedFromTheWatchEndsTheWaitingGetMessage)
{
    CFnWnd window;
    ASSERT_TRUE(window.CreateMessageOnly());
    watch = WatchReadable(ends[0], [&] {
        while (TakeOne() != 0) {
        }
        PostMessageA(window.m_hWnd, WM_APP + 7, 0, 0);
    });
    Put("p");
    // Should it not arrive, the timer ends the wait and fails the test.
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, nullptr);
    MSG msg{};
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    KillTimer(nullptr, guard);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 7));
    EXPECT_EQ(msg.hwnd, window.m_hWnd);
    window.DestroyWindow();
}
