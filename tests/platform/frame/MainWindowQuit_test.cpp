// Destroying the application's main frame ends the message loop; destroying
// any other frame does not.

#include <gtest/gtest.h>

#include "tests/platform/frame/FrameTestSupport.h"

using namespace frame_test;

namespace {

// Handles what is queued and says whether a WM_QUIT was among it, and its code.
bool TakeQuit(WPARAM* code)
{
    bool seen = false;
    MSG msg;
    for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            seen = true;
            *code = msg.wParam;
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return seen;
}

TEST(MainWindowQuit, OnlyTheMainFrameEndsTheLoop)
{
    struct Case {
        const char* name;
        bool isMain;
    };
    for (const Case& c : {Case{"main frame", true}, Case{"other frame", false}}) {
        SCOPED_TRACE(c.name);
        EnsureGui();
        WPARAM code = 99;
        TakeQuit(&code);
        CWnd* previous = App().m_pMainWnd;
        auto* frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
        App().m_pMainWnd = c.isMain ? frame : nullptr;
        frame->DestroyWindow();  // the frame deletes itself
        EXPECT_EQ(App().m_pMainWnd, nullptr);
        code = 99;
        EXPECT_EQ(TakeQuit(&code), c.isMain);
        if (c.isMain) {
            EXPECT_EQ(code, 0u);
        }
        App().m_pMainWnd = previous;
    }
}

// A main frame closed by its own WM_CLOSE (no documents) goes the same way.
TEST(MainWindowQuit, ClosingTheMainFrameEndsTheLoop)
{
    EnsureGui();
    WPARAM code = 99;
    TakeQuit(&code);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    App().m_pMainWnd = frame;
    HWND hwnd = frame->m_hWnd;
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(App().m_pMainWnd, nullptr);
    code = 99;
    EXPECT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
