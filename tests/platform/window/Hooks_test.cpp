/*
 * Installs message hooks of several kinds and checks what they see, change and block. Hook
 * procedures are plain functions without a context argument, so they share g_seen: a test sets its
 * switches and hook handles there, and the procedures record into it. RoundTrip posts messages to
 * a window, pumps them through GetMessage and returns those that arrived, so a test can compare
 * what a hook saw with what the window got.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// What the hooks of a test saw; hook procedures are plain functions.
struct Seen {
    // Holds virtual key codes from KeyboardHook, but message numbers when MouseHook records into
    // it.
    std::vector<UINT> keys;
    std::vector<int> cbtCodes;
    int olderCalls = 0;
    UINT swallowKey = 0;
    bool vetoCreate = false;
    HHOOK newer = nullptr;
    HHOOK older = nullptr;
};
Seen g_seen;

LRESULT KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the decision, so a swallowed key is still listed as seen.
    g_seen.keys.push_back(static_cast<UINT>(wParam));
    // A non-zero result drops the message. The default swallowKey of 0 matches none of the keys
    // the tests post.
    if (code == HC_ACTION && wParam == g_seen.swallowKey)
        return 1;
    return CallNextHookEx(g_seen.newer, code, wParam, lParam);
}

LRESULT RewriteHook(int code, WPARAM wParam, LPARAM lParam)
{
    // lParam points at the message about to be handed to the caller, so writing to it changes what
    // is dispatched. The PM_REMOVE test limits the rewrite to messages that are really being taken
    // off the queue.
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && (wParam & PM_REMOVE) && msg->message == WM_USER + 1)
        msg->wParam = 99;
    return CallNextHookEx(g_seen.newer, code, wParam, lParam);
}

LRESULT CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    g_seen.cbtCodes.push_back(code);
    if (code == HCBT_CREATEWND) {
        auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
        // The new window's handle is already valid while creation can still be refused.
        EXPECT_TRUE(::IsWindow(reinterpret_cast<HWND>(wParam)));
        EXPECT_NE(create->lpcs, nullptr);
        if (g_seen.vetoCreate)
            return 1;
    }
    return CallNextHookEx(g_seen.newer, code, wParam, lParam);
}

LRESULT MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    g_seen.keys.push_back(static_cast<UINT>(wParam));
    // The messages are posted with lParam 0, a point in the client area, so the hit test has to
    // say HTCLIENT.
    EXPECT_EQ(info->wHitTestCode, static_cast<UINT>(HTCLIENT));
    if (code == HC_ACTION && wParam == WM_LBUTTONDOWN)
        return 1;
    return CallNextHookEx(g_seen.newer, code, wParam, lParam);
}

LRESULT OlderHook(int code, WPARAM wParam, LPARAM lParam)
{
    ++g_seen.olderCalls;
    // Passes on with its own handle, g_seen.older, while the other procedures use g_seen.newer. A
    // test must store the handle in the matching field.
    return CallNextHookEx(g_seen.older, code, wParam, lParam);
}

class HookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // Messages left in the queue would otherwise turn up among those a test counts.
        DrainQueue();
        g_seen = Seen{};
    }
    void TearDown() override
    {
        // A test that removes a hook itself has to null the field, or the same handle would be
        // removed again here.
        if (g_seen.newer)
            UnhookWindowsHookEx(g_seen.newer);
        if (g_seen.older)
            UnhookWindowsHookEx(g_seen.older);
        DrainQueue();
    }

    // Posts the messages to the window and dispatches what GetMessage returns
    // until the marker message arrives; returns the messages the window got.
    std::vector<MSG> RoundTrip(CFnWnd& wnd, std::vector<MSG> posts)
    {
        std::vector<MSG> got;
        wnd.handler = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            // Paint and timer messages can arrive unasked and would make the list unpredictable.
            if (message != WM_PAINT && message != WM_TIMER)
                got.push_back(MSG{wnd.m_hWnd, message, wParam, lParam, 0, {}});
            return std::nullopt;
        };
        for (const MSG& m : posts)
            ::PostMessageA(wnd.m_hWnd, m.message, m.wParam, m.lParam);
        // Posted last, so by queue order the earlier posts have been handled when it arrives.
        // Without it GetMessage would wait forever on an empty queue. Hooks used with this helper
        // must let it through.
        constexpr UINT kMarker = WM_APP + 7;
        ::PostMessageA(wnd.m_hWnd, kMarker, 0, 0);
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            ::DispatchMessageA(&msg);
            // Tested after dispatching, so the window has recorded the marker too, as its last
            // entry.
            if (msg.message == kMarker)
                break;
        }
        // Takes that marker out of the result.
        got.pop_back();
        // The handler refers to the local `got`, so it must be removed before this function
        // returns.
        wnd.handler = nullptr;
        return got;
    }
};

TEST_F(HookTest, KeyboardHookSeesKeysAndSwallowsOne)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    g_seen.swallowKey = 'B';
    g_seen.newer = SetWindowsHookExA(WH_KEYBOARD, KeyboardHook, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(g_seen.newer, nullptr);

    auto got = RoundTrip(wnd, {{nullptr, WM_KEYDOWN, 'A', 0, 0, {}},
                               {nullptr, WM_KEYDOWN, 'B', 0, 0, {}},
                               {nullptr, WM_KEYUP, 'A', 0, 0, {}},
                               {nullptr, WM_USER, 5, 0, 0, {}}});
    // Four messages were posted: the hook sees the three key messages, B included, and the window
    // gets three because B is dropped and the user message passes.
    EXPECT_EQ(g_seen.keys, (std::vector<UINT>{'A', 'B', 'A'}));  // not the user message
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_USER));
}

TEST_F(HookTest, MouseHookSeesMouseMessagesAndSwallowsOne)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    g_seen.newer = SetWindowsHookExA(WH_MOUSE, MouseHook, nullptr, 0);
    auto got = RoundTrip(wnd, {{nullptr, WM_LBUTTONDOWN, 0, 0, 0, {}}, {nullptr, WM_LBUTTONUP, 0, 0, 0, {}}});
    EXPECT_EQ(g_seen.keys, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST_F(HookTest, PeekWithoutRemovingDoesNotCallTheKeyboardHook)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    g_seen.newer = SetWindowsHookExA(WH_KEYBOARD, KeyboardHook, nullptr, 0);
    ::PostMessageA(wnd.m_hWnd, WM_KEYDOWN, 'C', 0);
    MSG msg;
    // Peeking leaves the message queued, so the second call finds the same one. The hook therefore
    // fires once, at removal.
    ASSERT_TRUE(::PeekMessageA(&msg, wnd.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_TRUE(g_seen.keys.empty());
    ASSERT_TRUE(::PeekMessageA(&msg, wnd.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(g_seen.keys, (std::vector<UINT>{'C'}));
}

TEST_F(HookTest, GetMessageHookRewritesTheMessage)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    g_seen.newer = SetWindowsHookExA(WH_GETMESSAGE, RewriteHook, nullptr, 0);
    auto got = RoundTrip(wnd, {{nullptr, WM_USER + 1, 1, 0, 0, {}}, {nullptr, WM_USER + 2, 1, 0, 0, {}}});
    ASSERT_EQ(got.size(), 2u);
    // Only WM_USER + 1 is rewritten from 1 to 99; WM_USER + 2 keeps its 1.
    EXPECT_EQ(got[0].wParam, 99u);
    EXPECT_EQ(got[1].wParam, 1u);
}

TEST_F(HookTest, CbtHookReportsAndVetoesCreation)
{
    g_seen.newer = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, 0);
    {
        CFnWnd wnd;
        ASSERT_TRUE(wnd.CreateHidden());
        // Looks for the code anywhere in the list, as other CBT events may be reported around it.
        EXPECT_NE(std::find(g_seen.cbtCodes.begin(), g_seen.cbtCodes.end(), HCBT_CREATEWND), g_seen.cbtCodes.end());
        wnd.DestroyWindow();
        EXPECT_NE(std::find(g_seen.cbtCodes.begin(), g_seen.cbtCodes.end(), HCBT_DESTROYWND),
                  g_seen.cbtCodes.end());
    }
    g_seen.vetoCreate = true;
    // The veto is tried on a direct CreateWindowExA call and then through the window class, which
    // must end up without a handle.
    const HWND vetoed = ::CreateWindowExA(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(vetoed, nullptr);
    CFnWnd wnd;
    EXPECT_FALSE(wnd.CreateHidden());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(HookTest, UnhookStopsCallsAndNextHookReachesTheOlderOne)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    // The order of installing matters: the hook set last runs first, and this one is reached only
    // when the newer hook calls CallNextHookEx.
    g_seen.older = SetWindowsHookExA(WH_KEYBOARD, OlderHook, nullptr, 0);
    g_seen.newer = SetWindowsHookExA(WH_KEYBOARD, KeyboardHook, nullptr, 0);

    RoundTrip(wnd, {{nullptr, WM_KEYDOWN, 'A', 0, 0, {}}});
    EXPECT_EQ(g_seen.keys.size(), 1u);
    EXPECT_EQ(g_seen.olderCalls, 1);  // passed on by the newer hook

    EXPECT_TRUE(UnhookWindowsHookEx(g_seen.newer));
    // The handle is already gone, so a second removal reports failure.
    EXPECT_FALSE(UnhookWindowsHookEx(g_seen.newer));
    g_seen.newer = nullptr;
    RoundTrip(wnd, {{nullptr, WM_KEYDOWN, 'A', 0, 0, {}}});
    EXPECT_EQ(g_seen.keys.size(), 1u);
    // The older hook is now called directly and goes from 1 to 2, while the removed hook's count
    // stays at 1.
    EXPECT_EQ(g_seen.olderCalls, 2);

    EXPECT_TRUE(UnhookWindowsHookEx(g_seen.older));
    g_seen.older = nullptr;
    RoundTrip(wnd, {{nullptr, WM_KEYDOWN, 'A', 0, 0, {}}});
    EXPECT_EQ(g_seen.olderCalls, 2);
}

TEST_F(HookTest, RejectsUnknownKindsAndOtherThreads)
{
    // A missing procedure, an unknown hook kind and a thread id other than the current one each
    // yield a null handle.
    EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExA(99, OlderHook, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExA(WH_KEYBOARD, OlderHook, nullptr, ::GetCurrentThreadId() + 1), nullptr);
}

}  // namespace
