// The office-look tool bar: its light face, a checked button boxed in the
// highlight tint with a highlight frame, a separator's thin line.

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/Edit.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "controls/ToolBarEx2.h"
#include "controls/XPDraw.h"

namespace {

using tidemark::testing::DrainMessages;

// Command ids of the two buttons. SetUp puts a separator between them, so by position the first
// button is 0, the separator 1 and the checked button 2.
constexpr UINT kFirst = 40101;
constexpr UINT kChecked = 40102;
// Differs from the magenta that SetUp passes as the transparent colour, so the whole picture stays
// opaque and its pixels can be compared exactly.
constexpr COLORREF kImageColour = RGB(200, 30, 30);

class ToolBarEx2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        ASSERT_TRUE(m_frame->Create(nullptr, "tools", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 200)));
        m_bar = new CToolBarEx2;
        ASSERT_TRUE(m_bar->CreateEx(m_frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        const UINT ids[] = {kFirst, ID_SEPARATOR, kChecked};
        ASSERT_TRUE(m_bar->SetButtons(ids, 3));
        // One solid red 16 x 15 image for both buttons.
        ASSERT_TRUE(m_images.Create(16, 15, ILC_COLOR24 | ILC_MASK, 1, 1));
        CClientDC screen(m_frame);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap picture;
        picture.CreateCompatibleBitmap(&screen, 16, 15);
        // The bitmap has to be selected out again before Add, because an image list cannot take a
        // bitmap that is still selected into a device context.
        CBitmap* old = dc.SelectObject(&picture);
        dc.FillSolidRect(0, 0, 16, 15, kImageColour);
        dc.SelectObject(old);
        m_images.Add(&picture, RGB(255, 0, 255));
        // The control only refers to the list, which is why m_images is a member: it still exists
        // when TearDown destroys the window.
        m_bar->GetToolBarCtrl().SetImageList(&m_images);
        m_bar->SetButtonInfo(0, kFirst, TBSTYLE_BUTTON, 0);
        m_bar->SetButtonInfo(2, kChecked, TBSTYLE_CHECK, 0);
        m_bar->GetToolBarCtrl().CheckButton(kChecked, TRUE);
        m_frame->ShowWindow(SW_SHOW);
        m_frame->RecalcLayout();
        ASSERT_TRUE(DrainMessages());
    }
    void TearDown() override
    {
        // A CFrameWnd deletes itself with its window, so the direct delete is for a frame whose
        // Create failed. The bar is freed last, after its window has gone with the frame's.
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        else
            delete m_frame;
        delete m_bar;
    }

    // Takes a position, not a command id, and separators count. The result is in the bar's client
    // coordinates, which the tests use directly as indices into the grab.
    CRect ItemRect(int index)
    {
        CRect rect;
        m_bar->GetToolBarCtrl().GetItemRect(index, &rect);
        return rect;
    }

    CFrameWnd* m_frame = new CFrameWnd;
    CToolBarEx2* m_bar = nullptr;
    CImageList m_images;
};

TEST_F(ToolBarEx2Test, TheFaceACheckedButtonsBoxAndASeparatorLine)
{
    m_bar->Invalidate();
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("toolbar-ex2.png"), false);
    const COLORREF face = CToolBarEx2::FaceColor();
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);

    const CRect plain = ItemRect(0);
    EXPECT_EQ(grab.at(plain.left + 1, plain.top + 1), face) << "a plain button stands on the face";
    EXPECT_EQ(grab.at(plain.CenterPoint().x, plain.CenterPoint().y), kImageColour) << "its image";

    const CRect checked = ItemRect(2);
    EXPECT_EQ(grab.at(checked.left, checked.top + checked.Height() / 2), highlight) << "the checked box's frame";
    // The checked button sets the third of HotFill's flags; the hot button in the next test sets
    // the second.
    EXPECT_EQ(grab.at(checked.left + 1, checked.top + 1), CToolBarEx2::HotFill(false, false, true))
        << "the checked box's fill";
    EXPECT_EQ(grab.at(checked.CenterPoint().x, checked.CenterPoint().y), kImageColour);

    const CRect separator = ItemRect(1);
    EXPECT_EQ(grab.at(separator.left + separator.Width() / 2, separator.CenterPoint().y), AdjustColor(::GetSysColor(COLOR_BTNFACE), -15, 0));
    EXPECT_EQ(grab.at(separator.left + separator.Width() / 2, separator.top), face) << "the line keeps 2 pixels off the ends";

    CRect client;
    m_bar->GetClientRect(&client);
    EXPECT_EQ(grab.at(client.right - 2, client.bottom - 2), face) << "the rest of the bar";
}

TEST_F(ToolBarEx2Test, AHotButtonIsBoxedAndItsImageLiftedAboveItsShadow)
{
    // Makes the button hot without a mouse, so the result does not depend on where the pointer is.
    m_bar->GetToolBarCtrl().SetHotItem(0);
    m_bar->Invalidate();
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("toolbar-ex2-hot.png"), false);
    const CRect hot = ItemRect(0);
    EXPECT_EQ(grab.at(hot.left + 1, hot.top + 1), CToolBarEx2::HotFill(false, true, false));
    // The image (16 x 15, centred) moves up and left by one pixel; its
    // shadow shows one pixel below and right of where it would stand.
    const int left = hot.left + (hot.Width() - 16) / 2;
    const int top = hot.top + (hot.Height() - 15) / 2;
    EXPECT_EQ(grab.at(left - 1, top - 1), kImageColour) << "the lifted image";
    // The unmoved image would cover columns left to left + 15 and rows top to top + 14. This pixel
    // is one past both ends, so only a shadow shifted by one can colour it. In a 23 x 22 button
    // left and top are 3 pixels in, and the pixel is at (19, 18).
    EXPECT_EQ(grab.at(left + 16, top + 15), AdjustColor(::GetSysColor(COLOR_HIGHLIGHT), 50, -66)) << "its shadow";
}

// An edit box embedded in the bar: it stands on its place while the bar is
// docked at the top, and neither it nor its place is there while the bar is
// docked on the left.
TEST_F(ToolBarEx2Test, AnEmbeddedControlGoesWhileTheBarIsDockedOnTheLeft)
{
    constexpr UINT kControl = 40150;
    // For a separator the last argument is a width in pixels, not an image index.
    m_bar->SetButtonInfo(1, kControl, TBSTYLE_SEP, 90);  // the control's place, as wide as the control
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 90, 20), m_bar, kControl));
    m_frame->EnableDocking(CBRS_ALIGN_ANY);
    m_bar->EnableDocking(CBRS_ALIGN_ANY);
    // Docking alone does not settle the picture: the layout moves the bar and its control, and the
    // redraw covers children and borders before the messages are run.
    auto dock = [this](UINT side) {
        m_frame->DockControlBar(m_bar, side);
        m_frame->RecalcLayout();
        m_frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        return DrainMessages();
    };
    // Converts from screen to bar coordinates so that the result compares directly with ItemRect.
    auto editInBar = [&] {
        CRect rect;
        edit.GetWindowRect(&rect);
        m_bar->ScreenToClient(&rect);
        return rect;
    };
    auto whiteInBar = [this] {
        const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, true);
        int white = 0;
        for (int y = 0; y < grab.height; ++y)
            for (int x = 0; x < grab.width; ++x)
                white += grab.at(x, y) == RGB(255, 255, 255);
        return white;
    };

    ASSERT_TRUE(dock(AFX_IDW_DOCKBAR_TOP));
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("toolbar-ex2-control-top.png"), false);
    EXPECT_TRUE(edit.IsWindowVisible());
    EXPECT_EQ(editInBar().TopLeft(), ItemRect(1).TopLeft()) << "the control stands on its place";
    EXPECT_GE(ItemRect(2).left, ItemRect(1).left + 90) << "the place is as wide as the control";
    // The edit covers 90 x 20 = 1800 pixels; asking for more than 800 leaves room for its border.
    EXPECT_GT(whiteInBar(), 80 * 10) << "the edit's face shows";

    ASSERT_TRUE(dock(AFX_IDW_DOCKBAR_LEFT));
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("toolbar-ex2-control-left.png"), false);
    EXPECT_FALSE(edit.IsWindowVisible());
    EXPECT_TRUE(m_bar->GetButtonStyle(1) & TBBS_HIDDEN);
    // On the side the buttons run downwards, so the gap is measured from bottom to top. A place
    // still shown would keep them further apart.
    EXPECT_LT(ItemRect(2).top - ItemRect(0).bottom, 10) << "the buttons close up over the control's place";
    EXPECT_EQ(whiteInBar(), 0) << "no part of the edit shows";

    ASSERT_TRUE(dock(AFX_IDW_DOCKBAR_TOP));
    EXPECT_TRUE(edit.IsWindowVisible()) << "back at the top, the control is back";
    EXPECT_FALSE(m_bar->GetButtonStyle(1) & TBBS_HIDDEN);
}

}  // namespace
