// Focus and activation: the messages and their order, and what disabling,
// hiding and destroying windows do to them.

#include "tests/platform/display/DisplayTestSupport.h"

using namespace display_test;

namespace {

class FocusTest : public DisplayTest {
protected:
    // Turns the logged activation and focus messages into readable lines, in the order they
    // arrived, and skips the rest. Windows and names are paired by position, so both lists need
    // the same length. A null handle reads "null" and a window not in the list "?".
    std::vector<std::string> Story(std::initializer_list<HWND> windows, std::initializer_list<const char*> names)
    {
        std::vector<std::string> out;
        auto name = [&](HWND h) -> std::string {
            auto w = windows.begin();
            auto n = names.begin();
            for (; w != windows.end(); ++w, ++n)
                if (*w == h)
                    return *n;
            return h ? "?" : "null";
        };
        for (const Logged& l : log) {
            switch (l.message) {
            case WM_ACTIVATEAPP:
                out.push_back(name(l.hwnd) + (l.wParam ? " app on" : " app off"));
                break;
            case WM_NCACTIVATE:
                out.push_back(name(l.hwnd) + (l.wParam ? " nc on" : " nc off"));
                break;
            case WM_ACTIVATE:
                // Only the low word of wParam is the activation state; the high word tells whether
                // the window is minimised and could make the whole value nonzero. lParam is the
                // other window involved.
                out.push_back(name(l.hwnd) + (LOWORD(l.wParam) ? " active" : " inactive") + " (other " +
                              name(reinterpret_cast<HWND>(l.lParam)) + ")");
                break;
            case WM_SETFOCUS:
                out.push_back(name(l.hwnd) + " setfocus (from " + name(reinterpret_cast<HWND>(l.wParam)) + ")");
                break;
            case WM_KILLFOCUS:
                out.push_back(name(l.hwnd) + " killfocus (to " + name(reinterpret_cast<HWND>(l.wParam)) + ")");
                break;
            default:
                break;
            }
        }
        return out;
    }

    // Lives in the fixture, so it outlasts the windows local to a test, which hold a pointer to
    // it.
    std::vector<Logged> log;
};

TEST_F(FocusTest, SetFocusActivatesTheTopLevelWindowThenMovesTheFocus)
{
    CProbeWnd a;
    CProbeWnd b;
    CProbeWnd editA;
    CProbeWnd editB;
    for (CProbeWnd* w : {&a, &b, &editA, &editB})
        w->log = &log;
    ASSERT_TRUE(a.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}));
    ASSERT_TRUE(editA.CreateChild(WS_VISIBLE, {10, 10, 50, 30}, &a));
    ASSERT_TRUE(b.CreateTop(WS_POPUP | WS_VISIBLE, {200, 0, 300, 100}));
    ASSERT_TRUE(editB.CreateChild(WS_VISIBLE, {10, 10, 50, 30}, &b));
    ASSERT_EQ(::GetActiveWindow(), b.m_hWnd);
    // Puts the focus in b's child first, so the story below starts from a known state and shows
    // the focus leaving one top-level window for another.
    editB.SetFocus();
    log.clear();

    editA.SetFocus();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((Story({a, b, editA, editB}, {"a", "b", "editA", "editB"})),
              (std::vector<std::string>{
                  "b nc off", "b inactive (other a)", "a nc on", "a active (other b)",
                  // The default processing of WM_ACTIVATE gives the focus to the window activated ...
                  "editB killfocus (to a)", "a setfocus (from editB)",
                  // ... and SetFocus moves it on.
                  "a killfocus (to editA)", "editA setfocus (from a)"}));
    EXPECT_EQ(::GetFocus(), editA.m_hWnd);
    EXPECT_EQ(::GetActiveWindow(), a.m_hWnd);
    EXPECT_EQ(CWnd::GetFocus(), &editA);
    EXPECT_EQ(::GetTopWindow(nullptr), a.m_hWnd) << "the active window comes to the top";
    EXPECT_EQ(a.SetFocus(), &editA) << "SetFocus answers the window that had the focus";
}

TEST_F(FocusTest, DisablingOrHidingTheFocusTakesItAway)
{
    CProbeWnd top;
    CProbeWnd panel;
    CProbeWnd edit;
    for (CProbeWnd* w : {&top, &panel, &edit})
        w->log = &log;
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}));
    ASSERT_TRUE(panel.CreateChild(WS_VISIBLE, {0, 0, 80, 80}, &top, 1));
    ASSERT_TRUE(edit.CreateChild(WS_VISIBLE, {10, 10, 50, 30}, &panel, 2));

    edit.SetFocus();
    log.clear();
    // Only the panel is disabled, not the edit inside it, so the focus has to be taken from a
    // descendant. The cancel message goes to the panel and the focus loss to the edit.
    panel.EnableWindow(FALSE);
    EXPECT_EQ(::GetFocus(), nullptr) << "disabling a parent of the focus";
    EXPECT_EQ(Only(log, WM_CANCELMODE, panel).size(), 1u);
    EXPECT_EQ(Only(log, WM_KILLFOCUS, edit).size(), 1u);
    // Enabled again so that the edit can take the focus for the second half, about hiding.
    panel.EnableWindow(TRUE);

    edit.SetFocus();
    edit.SetCapture();
    panel.ShowWindow(SW_HIDE);
    // The hidden window is the panel, whose parent is the top window.
    EXPECT_EQ(::GetFocus(), top.m_hWnd) << "hiding: the focus goes to the hidden window's parent";
    EXPECT_EQ(::GetCapture(), nullptr) << "and the capture ends";
}

TEST_F(FocusTest, DestroyingTheActiveWindowActivatesItsOwner)
{
    CProbeWnd owner;
    CProbeWnd other;
    owner.log = &log;
    ASSERT_TRUE(other.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}));
    ASSERT_TRUE(owner.CreateTop(WS_POPUP | WS_VISIBLE, {100, 0, 150, 50}));
    auto* dialog = new CProbeWnd;
    ASSERT_TRUE(dialog->CreateTop(WS_POPUP | WS_VISIBLE, {0, 100, 50, 150}, nullptr, 0, owner));
    // Activating this window and then the dialog leaves it directly below the dialog and above the
    // owner. Choosing the next window in Z order would therefore pick the wrong one, and the check
    // below would notice.
    other.SetActiveWindow();
    dialog->SetActiveWindow();
    ASSERT_EQ(::GetActiveWindow(), dialog->m_hWnd);
    log.clear();
    dialog->DestroyWindow();
    // DestroyWindow ends only the window; the C++ object came from new and is still the test's to
    // delete.
    delete dialog;
    EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd) << "the owner, not the window below";
    EXPECT_EQ(::GetFocus(), owner.m_hWnd);
    const auto activate = Only(log, WM_ACTIVATE, owner);
    ASSERT_EQ(activate.size(), 1u);
    // WA_ACTIVE, as opposed to WA_CLICKACTIVE, says that no mouse click caused the activation.
    EXPECT_EQ(LOWORD(activate[0].wParam), WA_ACTIVE);
}

TEST_F(FocusTest, AWindowThatIsNotShownIsNotActivatedByShowingWithoutActivation)
{
    CProbeWnd a;
    CProbeWnd b;
    ASSERT_TRUE(a.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}));
    ASSERT_TRUE(b.CreateTop(WS_POPUP, {0, 0, 50, 50}));
    // SW_SHOWNA shows the window without activating it, so a stays active. SW_SHOW after the hide
    // does activate, which separates the two commands.
    b.ShowWindow(SW_SHOWNA);
    EXPECT_EQ(::GetActiveWindow(), a.m_hWnd);
    b.ShowWindow(SW_HIDE);
    b.ShowWindow(SW_SHOW);
    EXPECT_EQ(::GetActiveWindow(), b.m_hWnd);
    EXPECT_TRUE(b.AnimateWindow(100, AW_HIDE | AW_BLEND));
    EXPECT_FALSE(b.IsWindowVisible());
    // The return value tells whether the animation ran, and there is nothing to hide here.
    EXPECT_FALSE(b.AnimateWindow(100, AW_HIDE)) << "already hidden";
    EXPECT_EQ(::GetActiveWindow(), a.m_hWnd) << "hiding the active window activates another";
    EXPECT_TRUE(b.AnimateWindow(100, AW_ACTIVATE | AW_CENTER));
    EXPECT_EQ(::GetActiveWindow(), b.m_hWnd);
}

}  // namespace
