/*
 * Tests how messages travel through thread queues: registered numbers, the order of posts, sends
 * within and across threads, timeouts, quitting, and settings written inside a handler. The test
 * body acts as the GUI thread, while the other side is a short-lived thread, a std::async task or
 * a ReceiverThread with its own window and loop. A send from another thread blocks until the
 * window's thread serves it, so the tests choose carefully when to pump and when to leave the
 * queue alone. Many waits have a limit, so that a deadlock shows as a failure and not as a hang.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/base/Profile.h"
#include "platform/base/ProfileBurst.h"
#include "platform/window/detail/ThreadQueue.h"
#include "tests/support/TempDir.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

class MessageTest : public ::testing::Test {
protected:
    // The queue belongs to the thread and outlives a single test. It is drained before and after,
    // because a leftover message or WM_QUIT would otherwise be read by the next test.
    void SetUp() override
    {
        EnsureGui();
        DrainQueue();
    }
    void TearDown() override { DrainQueue(); }
};

// A thread with a window of its own, handling messages until it gets WM_QUIT.
class ReceiverThread {
public:
    // The window is created inside the new thread because a window's messages are handled on the
    // thread that created it. The handler is copied into the thread and runs there, so whatever it
    // captures must tolerate that.
    explicit ReceiverThread(std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler)
    {
        m_thread = std::thread([this, handler] {
            CFnWnd wnd;
            wnd.handler = handler;
            wnd.CreateMessageOnly();
            m_hWnd = wnd.m_hWnd;
            m_threadId = ::GetCurrentThreadId();
            // Set last: the handle and the thread id are plain members, and this atomic store is
            // what makes them visible to the constructor waiting below.
            m_ready = true;
            MSG msg;
            // GetMessage returns 0 for WM_QUIT and -1 for an error; the comparison with 0 ends the
            // loop in both cases.
            while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
                ::DispatchMessageA(&msg);
        });
        WaitUntil([this] { return m_ready.load(); });
    }
    ~ReceiverThread()
    {
        ::PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        // The thread works on this object's members, so it has to end before they are destroyed.
        m_thread.join();
    }
    HWND hWnd() const { return m_hWnd; }

private:
    // Assigned in the constructor body and not in an initialiser, so the members declared below
    // are already initialised when the thread starts to write them.
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
    HWND m_hWnd = nullptr;
    DWORD m_threadId = 0;
};

// Counts the sends from other threads that wait for the calling thread, so it has to be called on
// the receiving side. The lock is needed because the senders fill the list from their own threads.
size_t IncomingSends()
{
    auto& queue = tidemark::window::detail::CurrentQueue();
    std::lock_guard lock(queue.mutex);
    return queue.incoming.size();
}

}  // namespace

TEST(RegisteredMessageTest, OneNumberPerNameWithoutRegardToCase)
{
    const UINT first = ::RegisterWindowMessageA("PYM Comm Data");
    // Registered messages are numbered from 0xC000 to 0xFFFF, above the WM_USER and WM_APP ranges,
    // so they cannot collide with a window's private messages.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(::RegisterWindowMessageA("pym comm data"), first);
    EXPECT_EQ(::RegisterWindowMessage("PYM COMM DATA"), first);
    EXPECT_NE(::RegisterWindowMessageA("Compile Data"), first);
    EXPECT_GE(::RegisterWindowMessageA("Compile Data"), 0xC000u);
    EXPECT_EQ(::RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(::RegisterWindowMessageA(nullptr), 0u);
    UINT fromWorker = 0;
    // Joined at once, so the plain variable can be read afterwards without further
    // synchronisation.
    std::thread([&] { fromWorker = ::RegisterWindowMessageA("Pym Comm DATA"); }).join();
    EXPECT_EQ(fromWorker, first) << "another thread must get the same number";
}

TEST_F(MessageTest, PostedMessagesKeepTheirOrder)
{
    CFnWnd a, b;
    ASSERT_TRUE(a.CreateHidden());
    ASSERT_TRUE(b.CreateMessageOnly());
    struct Posted {
        HWND hWnd;
        WPARAM value;
    };
    std::vector<Posted> expected;
    for (WPARAM i = 0; i < 60; ++i) {
        // Takes turns by remainder: 0 goes to the first window, 1 to the second, 2 to the thread
        // itself. Order therefore has to hold across different targets, not just within one
        // window.
        HWND target = i % 3 == 0 ? a.m_hWnd : i % 3 == 1 ? b.m_hWnd : nullptr;  // null: a thread message
        ASSERT_TRUE(::PostMessageA(target, WM_USER + 1, i, 0));
        expected.push_back({target, i});
    }
    // These posts name a window, because a null target would go to the worker's own queue. The
    // join comes before the first read, so all 60 must follow the earlier ones.
    std::thread([&] {
        for (WPARAM i = 100; i < 160; ++i)
            ::PostMessageA(a.m_hWnd, WM_USER + 1, i, 0);
    }).join();
    for (WPARAM i = 100; i < 160; ++i)
        expected.push_back({a.m_hWnd, i});

    std::vector<Posted> got;
    MSG msg;
    // The filter admits just this message number, so unrelated messages in the queue cannot
    // disturb the comparison. The null window argument takes messages for both windows and the
    // thread.
    while (::PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE))
        got.push_back({msg.hwnd, msg.wParam});
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].hWnd, expected[i].hWnd) << "message " << i;
        EXPECT_EQ(got[i].value, expected[i].value) << "message " << i;
    }
}

TEST_F(MessageTest, CrossThreadSendReturnsTheReceiversResult)
{
    // The GUI thread receives (waiting inside Qt) ...
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    const DWORD guiThread = ::GetCurrentThreadId();
    DWORD handledOn = 0;
    BOOL inSend = FALSE;
    wnd.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 10)
            return std::nullopt;
        handledOn = ::GetCurrentThreadId();
        // Has to be asked inside the handler: it is true only while a message sent by another
        // thread is being handled.
        inSend = ::InSendMessage();
        return static_cast<LRESULT>(wParam * 2);
    };
    auto sent = std::async(std::launch::async, [&] { return ::SendMessageA(wnd.m_hWnd, WM_USER + 10, 21, 0); });
    // The sender stays blocked until this thread serves the message, so waiting on the future
    // without pumping would never finish.
    ASSERT_TRUE(PumpUntil([&] { return sent.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), 42);
    EXPECT_EQ(handledOn, guiThread) << "a sent message is handled on the window's own thread";
    EXPECT_TRUE(inSend);

    // ... and a plain thread receives (waiting on its queue).
    ReceiverThread receiver([](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_USER + 11)
            return std::nullopt;
        return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
    });
    EXPECT_EQ(::SendMessageA(receiver.hWnd(), WM_USER + 11, 40, 2), 42);
}

TEST_F(MessageTest, ReceiverBlockedInItsOwnSendStillServesSendsToIt)
{
    CFnWnd mainWnd;
    ASSERT_TRUE(mainWnd.CreateHidden());
    mainWnd.handler = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER + 1)
            return 7;
        return std::nullopt;
    };
    // The worker gets the bare handle, not the CFnWnd object, which belongs to this thread.
    const HWND mainHandle = mainWnd.m_hWnd;
    // The worker's window answers by first asking the main window, whose
    // thread is blocked in its send to the worker.
    ReceiverThread worker([mainHandle](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 2)
            return std::nullopt;
        // The main window answers 7 while its own thread still waits for this very result; adding
        // 1 gives the 8 checked below.
        return ::SendMessageA(mainHandle, WM_USER + 1, 0, 0) + 1;
    });
    DWORD_PTR result = 0;
    // The limit of 10 seconds turns a deadlock into a failed assertion.
    ASSERT_TRUE(::SendMessageTimeoutA(worker.hWnd(), WM_USER + 2, 0, 0, SMTO_NORMAL, 10000, &result))
        << "the two threads deadlocked";
    EXPECT_EQ(result, 8u);
}

TEST_F(MessageTest, SendingToADestroyedWindowReturnsZeroPromptly)
{
    std::atomic<int> handled{0};
    auto makeWindow = [&](CFnWnd& wnd) {
        wnd.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_USER + 3)
                return std::nullopt;
            // The counter has to stay 0 to the end, and the result 99 would also give away a
            // handler that ran when it should not have.
            ++handled;
            return 99;
        };
        return wnd.CreateHidden();
    };

    // Destroyed before the send: the main thread does not pump meanwhile.
    CFnWnd gone;
    ASSERT_TRUE(makeWindow(gone));
    const HWND goneHandle = gone.m_hWnd;
    gone.DestroyWindow();
    EXPECT_FALSE(::IsWindow(goneHandle));
    auto early = std::async(std::launch::async, [&] {
        // The last error is kept per thread, so it has to be read here, on the sending thread, and
        // handed back with the result.
        LRESULT r = ::SendMessageA(goneHandle, WM_USER + 3, 0, 0);
        return std::make_pair(r, ::GetLastError());
    });
    ASSERT_EQ(early.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(early.get(), std::make_pair(LRESULT{0}, DWORD{ERROR_INVALID_WINDOW_HANDLE}));

    // Destroyed while the send waits: the waiting sender is released with 0.
    CFnWnd later;
    ASSERT_TRUE(makeWindow(later));
    const HWND laterHandle = later.m_hWnd;
    auto waiting = std::async(std::launch::async, [&] { return ::SendMessageA(laterHandle, WM_USER + 3, 0, 0); });
    // Looks at the queue without pumping. The window is thus destroyed only when the send is
    // really waiting in it, and the handler gets no chance to answer.
    ASSERT_TRUE(WaitUntil([] { return IncomingSends() == 1; }));
    later.DestroyWindow();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);

    // The window's thread ends while the send waits.
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> sendQueued{false};
    std::thread owner([&] {
        CFnWnd wnd;
        makeWindow(wnd);
        workerWindow = wnd.m_hWnd;
        // Holds this thread until the send has arrived, so that the thread ends with a sender
        // waiting on it.
        WaitUntil([&] {
            auto& queue = tidemark::window::detail::CurrentQueue();
            std::lock_guard lock(queue.mutex);
            return !queue.incoming.empty();
        });
        sendQueued = true;
        // Separates the object from the handle, so its destructor no longer destroys the window.
        // The end of the thread alone has to release the sender and end the window.
        wnd.Detach();  // leaves without handling anything
    });
    ASSERT_TRUE(WaitUntil([&] { return workerWindow.load() != nullptr; }));
    auto orphan = std::async(std::launch::async, [&] { return ::SendMessageA(workerWindow, WM_USER + 3, 0, 0); });
    ASSERT_EQ(orphan.wait_for(10s), std::future_status::ready);
    owner.join();
    EXPECT_TRUE(sendQueued);
    EXPECT_EQ(orphan.get(), 0);
    EXPECT_FALSE(::IsWindow(workerWindow)) << "a thread's windows end with it";
    EXPECT_EQ(handled, 0);
}

TEST_F(MessageTest, SendMessageTimeoutGivesUpAndTheMessageIsStillHandled)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    bool handled = false;
    wnd.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 4)
            return std::nullopt;
        handled = true;
        return 5;
    };
    auto sent = std::async(std::launch::async, [&] {
        // Starts at a value other than 0, so the 0 expected below proves that the failed call
        // overwrote it.
        DWORD_PTR result = 123;
        LRESULT ok = ::SendMessageTimeoutA(wnd.m_hWnd, WM_USER + 4, 0, 0, SMTO_NORMAL, 20, &result);
        return std::make_pair(ok, result);
    });
    // Waits without pumping, so the handler cannot run and the limit of 20 ms is certain to pass.
    // The message stays queued and is handled by the pump at the end of the test.
    ASSERT_EQ(sent.wait_for(10s), std::future_status::ready) << "the limit was not kept";
    EXPECT_EQ(sent.get(), std::make_pair(LRESULT{FALSE}, DWORD_PTR{0}));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(PumpUntil([&] { return handled; }));
}

TEST_F(MessageTest, SameThreadSendCallsTheProcedureDirectlyAndReentrantly)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    int depth = 0;
    int deepest = 0;
    wnd.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 5)
            return std::nullopt;
        ++depth;
        deepest = std::max(deepest, depth);
        // wParam counts down 3, 2, 1, 0, so four calls are nested at the deepest point. The
        // innermost returns 1 and each level above adds 1, which gives 4.
        LRESULT inner = wParam > 0 ? wnd.SendMessage(WM_USER + 5, wParam - 1) : 0;
        --depth;
        return inner + 1;
    };
    EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 3), 4);
    EXPECT_EQ(deepest, 4);
    EXPECT_FALSE(::InSendMessage());
}

TEST_F(MessageTest, ThreadMessagesReachAWorkerLoopUntilQuit)
{
    std::atomic<DWORD> workerId{0};
    std::vector<WPARAM> received;
    int exitCode = -1;
    std::thread worker([&] {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists from here on
        // Published only after the queue exists, because posting to a thread without a queue
        // fails. The test waits for this value before it posts.
        workerId = ::GetCurrentThreadId();
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
            if (msg.message == WM_USER + 6 && msg.hwnd == nullptr)
                received.push_back(msg.wParam);
        // GetMessage has left WM_QUIT in msg, and its wParam is the exit code, here 3.
        exitCode = static_cast<int>(msg.wParam);
    });
    ASSERT_TRUE(WaitUntil([&] { return workerId.load() != 0; }));
    for (WPARAM i = 0; i < 10; ++i)
        EXPECT_TRUE(::PostThreadMessageA(workerId, WM_USER + 6, i, 0));
    EXPECT_TRUE(::PostThreadMessageA(workerId, WM_QUIT, 3, 0));
    // The list and the exit code are plain variables written by the worker, so they may be read
    // only after the join.
    worker.join();
    EXPECT_EQ(received, (std::vector<WPARAM>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(exitCode, 3);
    EXPECT_FALSE(::PostThreadMessageA(workerId, WM_USER + 6, 0, 0)) << "the thread has ended";
}

TEST_F(MessageTest, PostQuitMessageComesAfterPostedMessages)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    ::PostQuitMessage(4);
    // Posted after the quit request and still delivered first: PostQuitMessage sets a mark that is
    // reported once no posted message is left.
    wnd.PostMessage(WM_USER + 7);
    MSG msg;
    ASSERT_TRUE(::GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 7u);
    EXPECT_FALSE(::GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
}

// A handler that writes many keys of a settings file replaces the file once,
// as it returns: inside it the file is the old one and every read gives the
// new values.
TEST_F(MessageTest, TheKeysAHandlerWritesReachTheFileAsItReturns)
{
    testing_support::TempDir dir;
    const std::string file = dir.write("Formgate.INI", "[Keys]\r\n");
    // The inode identifies the file behind the name. It changes when a new file takes the old
    // one's place, but not when the old one is written in place, so it shows the moment of
    // replacement. 0 stands for a file that cannot be read.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    bool handled = false;
    CFnWnd wnd;
    wnd.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 7)
            return std::nullopt;
        for (int k = 0; k < 30; ++k)
            ::WritePrivateProfileStringA("Keys", ("k" + std::to_string(k)).c_str(), "v", file.c_str());
        char value[8] = {};
        ::GetPrivateProfileStringA("Keys", "k29", "", value, sizeof value, file.c_str());
        EXPECT_STREQ(value, "v");
        // The read above already found the last of the 30 keys, yet the file on disk must still be
        // the old one, so that value cannot have come from the file.
        EXPECT_EQ(inode(), before) << "the file was replaced before the handler returned";
        handled = true;
        return 0;
    };
    ASSERT_TRUE(wnd.CreateMessageOnly());
    ::PostMessageA(wnd.m_hWnd, WM_USER + 7, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return handled; }));
    EXPECT_NE(inode(), before);
    EXPECT_NE(dir.read("Formgate.INI").find("k29=v"), std::string::npos);
    wnd.DestroyWindow();
}
