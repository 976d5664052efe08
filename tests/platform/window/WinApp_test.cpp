#include <gtest/gtest.h>

#include <string>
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
