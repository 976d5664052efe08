// The text controls: the coloured edit, the link static, and the progress
// bar whose centred text flips colour over the bar.

#include "controls/Text.h"

#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/TextProgressCtrl.h"
#include "controls/TextStatic.h"

namespace {

using namespace controls_test;

class TextControlsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // A failed assertion here ends the set-up and skips the test body, so no test creates a
        // child on a missing parent.
        ASSERT_TRUE(parent.CreateFrame(260, 120));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    CRecorderWnd parent;
};

TEST_F(TextControlsTest, ProgressTextFlipsColourWhereTheBarCoversIt)
{
    CTextProgressCtrl progress;
    // The control is 200 pixels wide and 24 high; the sample points below are client coordinates
    // inside that area.
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 34), &parent, 400));
    const COLORREF bar = RGB(0, 0, 160), background = RGB(255, 255, 255);
    progress.SetBarColour(bar);
    progress.SetBgColour(background);

    auto shown = Repainted(progress.m_hWnd);
    EXPECT_EQ(shown.Count(bar), 0) << "at the lower bound all is background";
    EXPECT_GT(shown.Count(::GetSysColor(COLOR_HIGHLIGHT)), 5) << "the text 0%";

    // Half of the range on 200 pixels ends the bar at x = 100, so x = 5 lies on the bar and x =
    // 195 on the background. Row 3 is near the top edge, clear of the centred text.
    progress.SetPos(50);
    shown = Repainted(progress.m_hWnd);
    SavePicture(progress.m_hWnd, "text-progress.png");
    EXPECT_EQ(shown.at(5, 3), bar);
    EXPECT_EQ(shown.at(195, 3), background);
    // The "50%" text straddles the bar's end: its left half is drawn in the
    // colour over the bar, its right half in the colour over the background.
    int overBar = 0, overBackground = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 80; x < 120; ++x) {
            // Text over the bar is drawn in the window colour. The last comparison keeps the bar's
            // own pixels from being counted as text on a system where the two colours are equal.
            overBar += x < 100 && shown.at(x, y) == ::GetSysColor(COLOR_WINDOW) && bar != ::GetSysColor(COLOR_WINDOW);
            overBackground += x >= 100 && shown.at(x, y) == ::GetSysColor(COLOR_HIGHLIGHT);
        }
    EXPECT_GT(overBar, 3);
    EXPECT_GT(overBackground, 3);

    // The count is taken after the last forced repaint, so a rise could come only from the
    // repeated SetPos.
    const int paints = progress.PaintCount();
    progress.SetPos(50);
    EXPECT_EQ(progress.PaintCount(), paints) << "the same position draws nothing";
    // SetPos returns the position it replaces, here 50. The new value lies beyond the top, and the
    // last column, x = 199, must still show the bar.
    EXPECT_EQ(progress.SetPos(150), 50);
    shown = Repainted(progress.m_hWnd);
    EXPECT_EQ(shown.at(199, 3), bar) << "beyond the top the bar is clipped";

    progress.SetWindowText("下载中");
    char text[16] = {};
    // WM_GETTEXT returns the length without the terminating null: three characters of three UTF-8
    // bytes each make 9.
    EXPECT_EQ(progress.SendMessage(WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 9);
    EXPECT_STREQ(text, "下载中");
    progress.DestroyWindow();
}

TEST_F(TextControlsTest, LinkStaticOpensItsTargetOrItsCaption)
{
    CTextStatic link;
    ASSERT_TRUE(link.Create("http://example.invalid/", WS_CHILD | WS_VISIBLE, CRect(10, 50, 200, 70), &parent, 401));
    std::vector<std::string> opened;
    // The opener only records each target, so the test can compare both the targets and their
    // order.
    link.SetOpener([&](const std::string& target) { opened.push_back(target); });
    link.EnableLink(true);
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    link.SetTextColor(RGB(0, 0, 255));
    link.SetBkColor(RGB(255, 255, 0));
    const auto shown = Repainted(link.m_hWnd);
    SavePicture(link.m_hWnd, "link-static.png");
    EXPECT_GT(shown.Count(RGB(0, 0, 255)), 10);
    EXPECT_GT(shown.Count(RGB(255, 255, 0)), 100);

    // No link has been set yet, so this press opens the caption. After SetLink the same press
    // opens the link instead, which gives the two entries compared below.
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    link.SetLink("file:///tmp/readme.txt");
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.invalid/", "file:///tmp/readme.txt"}));
    link.EnableLink(false);
    EXPECT_FALSE(link.GetStyle() & SS_NOTIFY);
    link.DestroyWindow();
}

TEST_F(TextControlsTest, ColouredEditUsesItsColours)
{
    CText text;
    ASSERT_TRUE(text.Create(WS_CHILD | WS_VISIBLE, CRect(10, 80, 200, 104), &parent, 402));
    text.SetWindowText("资讯");
    // Both setters return the colour they replace. On a new control these are the system's window
    // and window text colours, so each may be called only once before this comparison.
    EXPECT_EQ(text.SetBkColor(RGB(0, 0, 0)), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(text.SetTextColor(RGB(255, 200, 0)), ::GetSysColor(COLOR_WINDOWTEXT));
    const auto shown = Repainted(text.m_hWnd);
    SavePicture(text.m_hWnd, "coloured-edit.png");
    EXPECT_GT(shown.Count(RGB(0, 0, 0)), 100);
    EXPECT_GT(shown.Count(RGB(255, 200, 0)), 5);
    text.DestroyWindow();
}

}  // namespace
