#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TimerClock.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

std::vector<std::string> g_appEvents;

class CFrameLike : public CWnd {
protected:
    afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        g_appEvents.push_back("update-ui");
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR)
    {
        g_appEvents.push_back("tick");
        KillTimer(1);
        DestroyWindow();  // the main window goes: the application's loop ends
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFrameLike, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("TestApp") {}
    CFrameLike frame;

    BOOL InitInstance() override
    {
        frame.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
        m_pMainWnd = &frame;
        frame.SetTimer(1, 20, nullptr);
        return TRUE;
    }
    BOOL OnIdle(LONG count) override
    {
        g_appEvents.push_back("idle " + std::to_string(count));
        return CWinApp::OnIdle(count);
    }
    int ExitInstance() override
    {
        g_appEvents.push_back("exit");
        return CWinApp::ExitInstance() + 100;
    }
};

}  // namespace

TEST(WinAppTest, RunIdlesUntilTheMainWindowGoes)
{
    EnsureGui();
    DrainQueue();
    g_appEvents.clear();
    // The frame's timer elapses once the loop waits, never before the first idle.
    tidemark::testing::ManualTimerClock clock;
    {
        CTestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetThread(), &app);
        EXPECT_STREQ(app.m_pszAppName, "TestApp");
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(AfxGetMainWnd(), &app.frame);
        const int result = app.Run();
        EXPECT_EQ(result, 100) << "Run returns ExitInstance's result; WM_QUIT carried 0";
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        // Idle processing ran (count 0 updates the command state, count 1
        // frees temporary objects) before the timer, and the loop ended after it.
        ASSERT_GE(g_appEvents.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(g_appEvents.begin(), g_appEvents.begin() + 3),
                  (std::vector<std::string>{"idle 0", "update-ui", "idle 1"}));
        auto tick = std::find(g_appEvents.begin(), g_appEvents.end(), "tick");
        ASSERT_NE(tick, g_appEvents.end());
        EXPECT_EQ(g_appEvents.back(), "exit");
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetThread(), nullptr);
}

// A tool's window on a thread of its own may still stand when the program's
// loop has ended (its thread is ended after it): the application's end frees
// its widget, which no one could free once the application object is gone,
// and the window's own end after that is harmless.
TEST(WinAppTest, TheEndFreesTheWidgetOfAWindowAnotherThreadStillShows)
{
    EnsureGui();
    DrainQueue();
    std::atomic<HWND> shown{nullptr};
    std::atomic<bool> release{false};
    std::thread tool([&] {
        CFnWnd wnd;
        if (wnd.CreateEx(0, nullptr, "tool window", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr))
            shown = wnd.m_hWnd;
        else
            shown = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
        WaitUntil([&] { return release.load(); }, 60s);
        wnd.DestroyWindow();
    });
    ASSERT_TRUE(WaitUntil([&] { return shown.load() != nullptr; }));
    ASSERT_NE(shown.load(), reinterpret_cast<HWND>(static_cast<intptr_t>(-1)));

    QPointer<QWidget> widget;
    PumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("tool window"))
                widget = w;
        return !widget.isNull();
    });
    ASSERT_FALSE(widget.isNull()) << "the thread's window got no widget";

    AfxWinTerm();
    EXPECT_TRUE(widget.isNull()) << "the widget outlived the application";
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    release = true;
    tool.join();
    EXPECT_FALSE(::IsWindow(shown.load()));
}
