// The grip strip of a page frame: a double-click makes the frame cover the
// MDI client area and a second one puts it back; a press starts moving it.

#include <gtest/gtest.h>

#include "platform/testing/Dialogs.h"
#include "tests/support/MessageLoop.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/ChildTopDialogBar.h"

namespace {

// Records the caption presses its grip strip posts.
class CGripPage : public CMDIChildWnd {
public:
    // Goes up by one for each left button press reported on the caption.
    int captionPresses = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Returning without the base class keeps Windows from entering its own move loop, which
        // would wait for mouse input and hold up the test.
        if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
            ++captionPresses;
            return 0;
        }
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(ChildTopDialogBar, DoubleClicksFillTheClientAreaAndPutTheFrameBack)
{
    shell_test::App();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* page = new CGripPage;
    ASSERT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 300, 200),
                             frame));
    auto* strip = new CChildTopDialogBar;
    ASSERT_TRUE(strip->CreateIn(page));
    // Lays out the page with its new strip, so that the strip has a width to measure.
    page->RecalcLayout();
    CRect bar;
    strip->GetClientRect(&bar);
    EXPECT_GT(bar.Width(), 0);

    CRect before;
    page->GetWindowRect(&before);
    // GetWindowRect answers in screen coordinates; converting to the MDI client's coordinates lets
    // the rectangle be compared with the client area and with the later positions.
    page->GetParent()->ScreenToClient(&before);
    CRect area;
    page->GetParent()->GetClientRect(&area);
    // SendMessage returns after the strip has handled the double-click, so the new position can be
    // read at once.
    strip->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    CRect filled;
    page->GetWindowRect(&filled);
    page->GetParent()->ScreenToClient(&filled);
    EXPECT_EQ(filled, area);
    EXPECT_FALSE(page->IsZoomed()) << "covered, not maximised";
    strip->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    CRect after;
    page->GetWindowRect(&after);
    page->GetParent()->ScreenToClient(&after);
    EXPECT_EQ(after, before);

    strip->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    strip->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The strip posts the caption press instead of sending it, so the queue must be emptied before
    // the count is read.
    testing_support::DrainQueue();
    EXPECT_EQ(page->captionPresses, 1);
    shell_test::DestroyMainFrame(frame);
    tidemark::testing::ClearPendingHooks();
}

}  // namespace
