// Windows of a user-interface thread other than the GUI thread: a worker's
// message box shows, paints and is answered by a click given to its widget
// on the GUI thread, headless and on a real X server; and a box the worker
// shows while the GUI thread waits for it in SendMessage is answered too.

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinDialogs.h"
#include "platform/testing/Dialogs.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Sync.h"
#include "platform/window/Display.h"
#include "tests/platform/display/DisplayTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Pictures.h"

using namespace display_test;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_THREAD_WINDOWS_CHILD";

POINT CentreOf(HWND hWnd)
{
    RECT r{};
    ::GetClientRect(hWnd, &r);
    return POINT{r.right / 2, r.bottom / 2};
}

// The worker's box once its script runs: the box is up and its loop turns.
struct BoxSeen {
    std::atomic<HWND> box{nullptr};
    std::atomic<HWND> ok{nullptr};
};

tidemark::testing::DialogScript Remember(BoxSeen& seen)
{
    return [&seen](tidemark::testing::DialogDriver& d) {
        seen.ok = d.Item(IDOK);
        seen.box = d.hwnd();  // stays open: only the click ends it
    };
}

// A worker thread asking with a message box whose default is Cancel; the
// box stays up until input ends it.
class WorkerBox {
public:
    WorkerBox()
    {
        tidemark::testing::OnNextMessageBox(Remember(m_seen));
        m_worker = std::thread([this] {
            m_answer = ::MessageBoxA(nullptr, "下载完成，是否打开？", "下载", MB_OKCANCEL | MB_DEFBUTTON2);
        });
    }
    ~WorkerBox()
    {
        if (m_answer.load() == -1 && m_seen.box.load())
            ::PostMessageA(m_seen.box.load(), WM_COMMAND, IDCANCEL, 0);  // let the worker end
        m_worker.join();
    }
    // Waits until the box is up; false when it never came.
    bool WaitUntilUp() { return PumpUntil([&] { return m_seen.box.load() != nullptr; }); }
    HWND box() const { return m_seen.box; }
    HWND ok() const { return m_seen.ok; }
    int answer() const { return m_answer; }

private:
    BoxSeen m_seen;
    std::atomic<int> m_answer{-1};
    std::thread m_worker;
};

// The GUI thread sees the worker's box on screen and clicks OK: the worker gets IDOK.
void AnswerAWorkersBoxByAClick()
{
    WorkerBox worker;
    ASSERT_TRUE(worker.WaitUntilUp()) << "the worker's box never came up";
    const HWND box = worker.box();
    const HWND ok = worker.ok();
    ASSERT_TRUE(::IsWindow(box));
    EXPECT_NE(::GetWindowThreadProcessId(box, nullptr), ::GetCurrentThreadId());

    // It is on screen: a widget of its own, showing what the worker painted.
    QWidget* widget = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        widget = tidemark::window::TopLevelWidget(box);
        return widget && widget->isVisible();
    }));
    // The screen catches up with the worker's painting window by window.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_TRUE(PumpUntil([&] {
        const PixelGrid shown = GrabWindow(box, true);
        return shown.width > 0 && shown.Count(face) > shown.width * shown.height / 2;
    })) << "the box's face never reached the screen";
    EXPECT_TRUE(PumpUntil([&] { return GrabWindow(ok, true).Count(RGB(0, 0, 0)) > 10; }))
        << "the button's text never reached the screen";
    tidemark::testing::SaveWindowPng(box, testing_support::PicturePath("worker-box.png"));

    tidemark::testing::Click(ok, CentreOf(ok));
    EXPECT_TRUE(PumpUntil([&] { return worker.answer() != -1; })) << "the click never reached the worker";
    EXPECT_EQ(worker.answer(), IDOK);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(box); }));
}

// A worker thread with a window and a message loop of its own.
class WorkerWindowThread {
public:
    explicit WorkerWindowThread(std::function<LRESULT(UINT, WPARAM, LPARAM)> handler)
        : m_handler(std::move(handler)), m_thread([this] { Run(); })
    {
        while (!m_ready.load())
            std::this_thread::yield();
    }
    ~WorkerWindowThread()
    {
        ::PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<WorkerWindowThread*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (self && message >= WM_APP)
            return self->m_handler(message, wParam, lParam);
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }

    void Run()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "ThreadWindowsWorker";
        ::RegisterClassA(&wc);
        m_threadId = ::GetCurrentThreadId();
        m_hwnd = ::CreateWindowExA(0, "ThreadWindowsWorker", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
        ::SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
        m_ready = true;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::DestroyWindow(m_hwnd);
    }

    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_handler;
    HWND m_hwnd = nullptr;
    DWORD m_threadId = 0;
    std::atomic<bool> m_ready{false};
    std::thread m_thread;
};

// A prompt on a user-interface thread of its own: a visible window with a
// button that closes it (and so ends the thread).
std::atomic<HWND> g_promptButton{nullptr};

class CPromptWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == 1) {
            DestroyWindow();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override { delete this; }
};

class CPromptThread : public CWinThread {
    DECLARE_DYNCREATE(CPromptThread)
public:
    BOOL InitInstance() override
    {
        auto* wnd = new CPromptWnd;
        if (!wnd->CreateEx(0, ClassOf(RGB(255, 255, 224)), "请稍候", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 220,
                           90, nullptr, nullptr)) {
            delete wnd;
            return FALSE;
        }
        m_pMainWnd = wnd;
        g_promptButton = ::CreateWindowExA(0, "Button", "关闭", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 20, 90, 26,
                                           wnd->m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        return TRUE;
    }
};

IMPLEMENT_DYNCREATE(CPromptThread, CWinThread)

class ThreadWindows : public DisplayTest {};

// The class library's user-interface thread: its window is on screen, a
// click on its button reaches it, and closing its main window ends it.
TEST_F(ThreadWindows, AUserInterfaceThreadsWindowShowsAndTakesAClick)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    g_promptButton = nullptr;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CPromptThread));
    ASSERT_NE(thread, nullptr);
    HANDLE handle = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &handle, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    ASSERT_TRUE(PumpUntil([] { return g_promptButton.load() != nullptr; }));
    const HWND button = g_promptButton;
    const HWND prompt = ::GetParent(button);
    ASSERT_TRUE(PumpUntil([&] {
        QWidget* widget = tidemark::window::TopLevelWidget(prompt);
        return widget && widget->isVisible() && GrabWindow(prompt, true).Count(RGB(255, 255, 224)) > 1000 &&
               GrabWindow(button, true).Count(RGB(0, 0, 0)) > 10;
    })) << "the prompt and its button never reached the screen";
    tidemark::testing::Click(button, CentreOf(button));
    EXPECT_EQ(::WaitForSingleObject(handle, 10000), WAIT_OBJECT_0) << "the click did not close the prompt";
    ::CloseHandle(handle);
    EXPECT_FALSE(::IsWindow(prompt));
}

TEST_F(ThreadWindows, AWorkersMessageBoxIsAnsweredByAClick)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    AnswerAWorkersBoxByAClick();
}

// The worker's own thread hit-tests and keeps its capture: its caption
// drags the box, and a press on OK released outside it clicks nothing.
TEST_F(ThreadWindows, AWorkersBoxIsDraggedByItsCaptionAndKeepsItsCapture)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    WorkerBox worker;
    ASSERT_TRUE(worker.WaitUntilUp());
    const HWND box = worker.box();
    const HWND ok = worker.ok();
    ASSERT_TRUE(PumpUntil([&] {
        QWidget* widget = tidemark::window::TopLevelWidget(box);
        return widget && widget->isVisible();
    }));

    RECT before{};
    ::GetWindowRect(box, &before);
    const POINT onCaption{40, -::GetSystemMetrics(SM_CYCAPTION) / 2};
    tidemark::testing::MousePress(box, onCaption);
    tidemark::testing::MouseMove(box, POINT{onCaption.x + 30, onCaption.y + 20});
    EXPECT_TRUE(PumpUntil([&] {
        RECT now{};
        ::GetWindowRect(box, &now);
        return now.left == before.left + 30 && now.top == before.top + 20;
    })) << "the caption did not drag the box";
    tidemark::testing::MouseRelease(box, onCaption);

    auto pushed = [&] { return (::SendMessageA(ok, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
    tidemark::testing::MousePress(ok, CentreOf(ok));
    ASSERT_TRUE(PumpUntil(pushed));
    tidemark::testing::MouseMove(box, POINT{5, 5});
    tidemark::testing::MouseRelease(box, POINT{5, 5});
    EXPECT_TRUE(PumpUntil([&] { return !pushed(); })) << "the release outside never reached the captured button";
    EXPECT_TRUE(::IsWindow(box));
    EXPECT_EQ(worker.answer(), -1) << "released outside: no click";
}

// The GUI thread waits in SendMessage for the worker, whose handler asks
// with a message box: the box still shows and takes the click (given from a
// Qt event the GUI thread handles while it waits), and the answer comes back
// as the send's result. No deadlock either way.
TEST_F(ThreadWindows, ABoxShownWhileTheGuiThreadWaitsInASendTakesInput)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    constexpr UINT kAsk = WM_APP + 1;
    WorkerWindowThread worker([](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != kAsk)
            return 0;
        return ::MessageBoxA(nullptr, "删除自选股？", "确认", MB_OKCANCEL | MB_DEFBUTTON2);
    });
    BoxSeen seen;
    tidemark::testing::OnNextMessageBox([&seen](tidemark::testing::DialogDriver& d) {
        seen.ok = d.Item(IDOK);
        seen.box = d.hwnd();
        // On the worker: the GUI thread, blocked in its send, clicks as soon as Qt lets it.
        const HWND ok = d.Item(IDOK);
        QMetaObject::invokeMethod(
            qApp, [ok] { tidemark::testing::Click(ok, CentreOf(ok)); }, Qt::QueuedConnection);
    });
    DWORD_PTR result = 0;
    const LRESULT sent = ::SendMessageTimeoutA(worker.hwnd(), kAsk, 0, 0, SMTO_NORMAL, 30000, &result);
    EXPECT_NE(sent, 0) << "the send timed out: the box took no input while the GUI thread waited";
    EXPECT_EQ(result, static_cast<DWORD_PTR>(IDOK));
    if (!sent && seen.box.load())
        ::PostMessageA(seen.box.load(), WM_COMMAND, IDCANCEL, 0);
}

// A worker's box comes up while the GUI thread, whose window was active,
// waits on something else and handles no messages: showing it never waits on
// the GUI thread, which hears of the deactivation once it runs again.
TEST_F(ThreadWindows, AWorkersBoxComesUpWhileTheGuiThreadIsBlocked)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    std::vector<Logged> log;
    CProbeWnd wnd;
    wnd.log = &log;
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {50, 50, 250, 200}, ClassOf(RGB(255, 255, 255))));
    wnd.SetActiveWindow();
    ASSERT_TRUE(DrainMessages());
    ASSERT_EQ(::GetActiveWindow(), wnd.GetSafeHwnd());

    HANDLE up = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> box{nullptr};
    tidemark::testing::OnNextMessageBox([&box, up](tidemark::testing::DialogDriver& d) {
        box = d.hwnd();
        ::SetEvent(up);
    });
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = ::MessageBoxA(nullptr, "正在连接...", "提示", MB_OKCANCEL); });
    log.clear();
    const DWORD waited = ::WaitForSingleObject(up, 10000);  // no messages handled meanwhile
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the worker's box waited for the blocked GUI thread";
    EXPECT_TRUE(log.empty());
    if (box.load())
        ::PostMessageA(box.load(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    ::CloseHandle(up);
    EXPECT_EQ(answer.load(), IDOK);
    ASSERT_TRUE(DrainMessages());
    const auto activations = Only(log, WM_ACTIVATE);
    ASSERT_FALSE(activations.empty()) << "the GUI thread's window heard it was deactivated";
    EXPECT_EQ(LOWORD(activations.front().wParam), WA_INACTIVE);
}

// A worker asks on a window of the GUI thread (a report's refresh thread
// asking on the report): the box is owned by it, keeps it disabled while up,
// and gives it back enabled.
TEST_F(ThreadWindows, AWorkersBoxOnAGuiWindowDisablesItUntilAnswered)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    CProbeWnd report;
    ASSERT_TRUE(report.CreateTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 440, 340}, ClassOf(RGB(255, 255, 255))));
    ASSERT_TRUE(DrainMessages());
    BoxSeen seen;
    tidemark::testing::OnNextMessageBox(Remember(seen));
    std::atomic<int> answer{-1};
    const HWND owner = report.GetSafeHwnd();
    std::thread worker([&] { answer = ::MessageBoxA(owner, "对不起，没有板块定义文件。", "报表分析提示", MB_OK | MB_ICONWARNING); });
    struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    } join{worker};
    ASSERT_TRUE(PumpUntil([&] { return seen.box.load() != nullptr; }));
    EXPECT_EQ(::GetWindow(seen.box, GW_OWNER), owner);
    EXPECT_FALSE(::IsWindowEnabled(owner)) << "the report is disabled while its box is up";
    ASSERT_TRUE(PumpUntil([&] {
        QWidget* widget = tidemark::window::TopLevelWidget(seen.box);
        return widget && widget->isVisible();
    }));
    tidemark::testing::Click(seen.ok, CentreOf(seen.ok));
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    EXPECT_EQ(answer.load(), IDOK);
    EXPECT_TRUE(::IsWindowEnabled(owner));
    if (answer.load() == -1)
        ::PostMessageA(seen.box, WM_COMMAND, IDCANCEL, 0);
}

// Input for the GUI thread's own windows that arrives while it waits in a
// send is handled once it retrieves messages again, in order.
TEST_F(ThreadWindows, TheGuiThreadsOwnInputWaitsUntilItsSendReturns)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    std::vector<Logged> log;
    CProbeWnd wnd;
    wnd.log = &log;
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {50, 50, 250, 200}, ClassOf(RGB(255, 255, 255))));
    ASSERT_TRUE(DrainMessages());
    constexpr UINT kWork = WM_APP + 2;
    std::atomic<bool> clicked{false};
    WorkerWindowThread worker([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != kWork)
            return 0;
        // Have the GUI thread click its own window while it waits for this answer.
        const HWND target = wnd.GetSafeHwnd();
        QMetaObject::invokeMethod(
            qApp,
            [target, &clicked] {
                tidemark::testing::Click(target, POINT{20, 20});
                clicked = true;
            },
            Qt::QueuedConnection);
        // Bounded, so a GUI thread that handles nothing while it waits fails instead of hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!clicked.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return 7;
    });
    log.clear();
    EXPECT_EQ(::SendMessageA(worker.hwnd(), kWork, 0, 0), 7);
    EXPECT_TRUE(clicked.load()) << "Qt's events waited until the send returned";
    EXPECT_TRUE(log.empty()) << "the window got " << log.size() << " messages inside the send";
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(Messages(log, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONUP}));
}

// A window painting on its own thread (the please-wait prompt while the GUI
// thread logs in) while the GUI thread makes, moves and destroys windows:
// each of those tells every window DC its new area, and the painting
// thread's DC must take it only between its own drawing calls, or its clip
// is replaced under the painter in the middle of a text.
TEST_F(ThreadWindows, AThreadPaintsItsWindowWhileTheGuiThreadMovesOthers)
{
    if (testing_support::IsChildProcess(kChildVariable))
        GTEST_SKIP();
    CProbeWnd top;
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {50, 50, 350, 250}, ClassOf(RGB(255, 255, 255))));
    ASSERT_TRUE(DrainMessages());
    constexpr UINT kPaint = WM_APP + 3;
    constexpr int kMoves = 4000;
    std::atomic<int> painted{0};
    std::atomic<bool> stop{false};
    WorkerWindowThread worker([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != kPaint)
            return 0;
        const auto self = reinterpret_cast<HWND>(wParam);
        ::SetWindowPos(self, nullptr, 400, 40, 240, 120, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        const RECT all{0, 0, 240, 120};
        for (int i = 0; !stop.load(); ++i) {
            HDC hdc = ::GetDC(self);
            ::FillRect(hdc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            HGDIOBJ old = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
            RECT line{4, 4 + i % 80, 236, 40 + i % 80};
            ::DrawTextA(hdc, "正在登录行情主站，请稍候... 2008-01-02", -1, &line, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
            ::SelectObject(hdc, old);
            ::ReleaseDC(self, hdc);
            ++painted;
        }
        return 0;
    });
    ::PostMessageA(worker.hwnd(), kPaint, reinterpret_cast<WPARAM>(worker.hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return painted.load() > 0; })) << "the thread never painted";
    for (int moves = 0; moves < kMoves; ++moves) {
        HWND child = ::CreateWindowExA(0, ClassOf(RGB(0, 0, 255)), "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20,
                                       top.GetSafeHwnd(), nullptr, nullptr, nullptr);
        ::SetWindowPos(child, nullptr, moves % 200, moves % 150, 60 + moves % 30, 20, SWP_NOZORDER | SWP_NOACTIVATE);
        ::DestroyWindow(child);
    }
    const int during = painted.load();
    stop = true;
    EXPECT_GT(during, 1) << "the thread painted while the windows moved";
}

// The toolkit's colour dialog, asked for on a worker: it runs on the GUI
// thread (where the toolkit's windows must live) and its answer comes back.
void ChooseAColourOnAWorker()
{
    // Answers the dialog from inside its own modal loop on the GUI thread.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0)) << "the colour the worker started with";
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
            answer.stop();
        }
    });
    answer.start(20);
    std::atomic<int> result{-1};
    CHOOSECOLORA cc{};
    COLORREF custom[16] = {};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(255, 0, 0);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    std::thread worker([&] { result = ::ChooseColorA(&cc); });
    const bool answered = PumpUntil([&] { return result.load() != -1; });
    if (!answered) {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    }
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(result.load(), TRUE);
    EXPECT_EQ(cc.rgbResult, RGB(0, 0, 255));
}

// The child process: the worker's box on the X server DISPLAY names.
TEST(ThreadWindowsOnX, AWorkersMessageBoxIsAnsweredByAClick)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_TRUE(AfxWinInit());
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        AnswerAWorkersBoxByAClick();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

}  // namespace

namespace {

TEST(ThreadWindowsOnX, AWorkersColourDialogRunsOnTheGuiThread)
{
    if (testing_support::IsChildProcess(kChildVariable)) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_TRUE(AfxWinInit());
        ChooseAColourOnAWorker();
        return;
    }
    testing_support::RunThisTestOnChildXServer(kChildVariable);
}

}  // namespace
