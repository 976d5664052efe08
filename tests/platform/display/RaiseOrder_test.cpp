// Raises on a real X server come to pass in the order they were asked,
// whatever thread asks: a dialog thread's raise waits for the GUI thread,
// and a raise the GUI thread asks before that wait is over must not be
// overtaken by it, or the window raised first ends on top.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/window/Display.h"
#include "tests/platform/display/DisplayTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace display_test;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_RAISE_ORDER_CHILD";
constexpr COLORREF kNavy = RGB(0, 0, 96);
constexpr COLORREF kRed = RGB(220, 40, 40);
constexpr UINT kRaiseYourself = WM_APP + 1;
constexpr POINT kOverlap{250, 250};

QRgb OnScreen(POINT at)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x, at.y, 1, 1).toImage().pixel(0, 0);
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

bool Exposed(HWND hWnd)
{
    QWidget* widget = tidemark::window::TopLevelWidget(hWnd);
    return widget && widget->windowHandle() && widget->windowHandle()->isExposed();
}

// A thread of its own with a window over the GUI thread's, as a dialog with
// its own thread has; asked with kRaiseYourself, it brings its window to the
// front and says so through the promise it was given.
class WorkerWindow {
public:
    WorkerWindow()
    {
        m_thread = std::thread([this] {
            Run();
            m_ended = true;
        });
    }
    ~WorkerWindow()
    {
        if (m_threadId.load())
            ::PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        // Its window's end may send to the GUI thread: this thread answers meanwhile.
        PumpUntil([this] { return m_ended.load(); });
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    // Has the worker raise its window; the future is ready once it asked.
    std::future<void> AskRaise()
    {
        m_raised = std::promise<void>();
        std::future<void> asked = m_raised.get_future();
        ::PostThreadMessageA(m_threadId, kRaiseYourself, 0, 0);
        return asked;
    }

private:
    void Run()
    {
        CProbeWnd window;
        if (!window.CreateTop(WS_POPUP, {150, 150, 550, 450}, ClassOf(kRed)))
            return;
        window.ShowWindow(SW_SHOWNORMAL);
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the id is told
        m_threadId = ::GetCurrentThreadId();
        m_hwnd = window.m_hWnd;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == kRaiseYourself && !msg.hwnd) {
                ::SetForegroundWindow(window.m_hWnd);
                m_raised.set_value();
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        window.DestroyWindow();
    }

    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HWND> m_hwnd{nullptr};
    std::atomic<bool> m_ended{false};
    std::promise<void> m_raised;
};

void RunOnXServer()
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(AfxWinInit());
    CProbeWnd main;
    ASSERT_TRUE(main.CreateTop(WS_POPUP, {0, 0, 400, 350}, ClassOf(kNavy)));
    main.ShowWindow(SW_SHOWNORMAL);
    WorkerWindow worker;
    ASSERT_TRUE(PumpUntil([&] { return worker.hwnd() && Exposed(worker.hwnd()) && Exposed(main.m_hWnd); }));
    ::SetForegroundWindow(main.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(kOverlap) == Rgb(kNavy); })) << "the main window never came up";

    // Alone, the worker's raise is done once the GUI thread gets to it.
    std::future<void> asked = worker.AskRaise();
    ASSERT_TRUE(PumpUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(kOverlap) == Rgb(kRed); })) << "the worker's raise was lost";

    // The worker asks first, the GUI thread next, before it has looked at
    // its queue: the main window, raised last, ends on top.
    asked = worker.AskRaise();
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the worker never asked";
    ::SetForegroundWindow(main.m_hWnd);
    // The part of the main window the worker's covered shows once it is
    // painted again; the worker's raise, were it still to come, would cover
    // it for good.
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(kOverlap) == Rgb(kNavy); })) << "the raise asked first was done last";
    DrainMessages();
    EXPECT_EQ(OnScreen(kOverlap), Rgb(kNavy)) << "the raise asked first was done last";
}

TEST(RaiseOrder, AnotherThreadsEarlierRaiseDoesNotOvertakeTheGuiThreadsLaterOne)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        RunOnXServer();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

}  // namespace
