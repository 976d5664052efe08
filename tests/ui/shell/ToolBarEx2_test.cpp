// The office-look tool bar: its light face, a checked button boxed in the
// highlight tint with a highlight frame, a separator's thin line.

#include <gtest/gtest.h>

#include <memory>

#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/controls/XPDraw.h"
#include "ui/shell/ToolBarEx2.h"

namespace {

using tidemark::testing::DrainMessages;

constexpr UINT kFirst = 40101;
constexpr UINT kChecked = 40102;
constexpr COLORREF kImageColour = RGB(200, 30, 30);

// Puts three items on the bar: a plain button at index 0, a separator at 1 and a checked button at
// 2. ItemRect takes these indexes, not the command ids.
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
        CBitmap* old = dc.SelectObject(&picture);
        dc.FillSolidRect(0, 0, 16, 15, kImageColour);
        // The bitmap has to leave the memory DC before it is added, since a bitmap can be selected
        // into only one DC at a time.
        dc.SelectObject(old);
        // The mask colour does not occur in the picture, so no pixel of the image becomes
        // transparent and its centre can be compared with kImageColour.
        m_images.Add(&picture, RGB(255, 0, 255));
        // The control uses the list without owning it, so the list is a member and lives until
        // after TearDown has destroyed the window.
        m_bar->GetToolBarCtrl().SetImageList(&m_images);
        // Both buttons take image 0, the only one in the list. The second also becomes a check
        // button here, before CheckButton sets its state.
        m_bar->SetButtonInfo(0, kFirst, TBSTYLE_BUTTON, 0);
        m_bar->SetButtonInfo(2, kChecked, TBSTYLE_CHECK, 0);
        m_bar->GetToolBarCtrl().CheckButton(kChecked, TRUE);
        m_frame->ShowWindow(SW_SHOW);
        m_frame->RecalcLayout();
        ASSERT_TRUE(DrainMessages());
    }
    void TearDown() override
    {
        // The frame is destroyed, not deleted: a CFrameWnd deletes itself when its window ends.
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
    }

    // The rectangle is in the bar's client coordinates, and the tests use it directly as pixel
    // positions in the grabbed picture.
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
    // Invalidate only marks the bar for painting. Handling the queued messages draws it, so the
    // grab has to come after this.
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, false);
    // Saved for looking at; no check reads the file.
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("toolbar-ex2.png"), false);
    const COLORREF face = CToolBarEx2::FaceColor();
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);

    const CRect plain = ItemRect(0);
    // One pixel in from the corner is clear of the centred image and inside the place where a
    // box's frame would be.
    EXPECT_EQ(grab.at(plain.left + 1, plain.top + 1), face) << "a plain button stands on the face";
    EXPECT_EQ(grab.at(plain.CenterPoint().x, plain.CenterPoint().y), kImageColour) << "its image";

    const CRect checked = ItemRect(2);
    EXPECT_EQ(grab.at(checked.left, checked.top + checked.Height() / 2), highlight) << "the checked box's frame";
    // One pixel inside the frame, so this reads the fill and not the border. Only the third
    // argument is set for a checked button; the hot button in the next test sets only the second.
    EXPECT_EQ(grab.at(checked.left + 1, checked.top + 1), CToolBarEx2::HotFill(false, false, true))
        << "the checked box's fill";
    EXPECT_EQ(grab.at(checked.CenterPoint().x, checked.CenterPoint().y), kImageColour);

    const CRect separator = ItemRect(1);
    EXPECT_EQ(grab.at(separator.left + separator.Width() / 2, separator.CenterPoint().y), AdjustColor(::GetSysColor(COLOR_BTNFACE), -15, 0));
    // The same column as the line above but at the item's top edge, where the face still shows.
    EXPECT_EQ(grab.at(separator.left + separator.Width() / 2, separator.top), face) << "the line keeps 2 pixels off the ends";

    CRect client;
    m_bar->GetClientRect(&client);
    // Near the lower right corner, beyond the last button, where only the bar's own background is
    // drawn.
    EXPECT_EQ(grab.at(client.right - 2, client.bottom - 2), face) << "the rest of the bar";
}

TEST_F(ToolBarEx2Test, AHotButtonIsBoxedAndItsImageLiftedAboveItsShadow)
{
    // Makes the button hot through the control itself, so the test does not depend on where the
    // mouse is.
    m_bar->GetToolBarCtrl().SetHotItem(0);
    m_bar->Invalidate();
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, false);
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("toolbar-ex2-hot.png"), false);
    const CRect hot = ItemRect(0);
    EXPECT_EQ(grab.at(hot.left + 1, hot.top + 1), CToolBarEx2::HotFill(false, true, false));
    // The image (16 x 15, centred) moves up and left by one pixel; its
    // shadow shows one pixel below and right of where it would stand.
    const int left = hot.left + (hot.Width() - 16) / 2;
    // Integer division rounds down: a button 22 high gives (22 - 15) / 2 = 3, so the image would
    // normally start 3 pixels below the button's top.
    const int top = hot.top + (hot.Height() - 15) / 2;
    // The lifted image covers left - 1 to left + 14 and top - 1 to top + 13; this is its first
    // pixel, which an image left in place would not reach.
    EXPECT_EQ(grab.at(left - 1, top - 1), kImageColour) << "the lifted image";
    // The shadow covers left + 1 to left + 16 and top + 1 to top + 15. Its last corner lies
    // outside the lifted image, so the shadow's colour is seen there uncovered.
    EXPECT_EQ(grab.at(left + 16, top + 15), AdjustColor(::GetSysColor(COLOR_HIGHLIGHT), 50, -66)) << "its shadow";
}

}  // namespace
