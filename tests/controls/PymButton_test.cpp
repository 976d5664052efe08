// The bitmap button: its border styles as the mouse moves and presses, the
// content shift while pressed, a missing picture, the disabled look.

#include "controls/PymButton.h"

#include <gtest/gtest.h>

#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/ControlScheme.h"

namespace {

using namespace controls_test;
using tidemark::testing::PixelGrid;

constexpr int kButtonId = 2001;
// 80 x 40 pixels, offset by 10 in the parent. In a picture of the button alone the corners are
// therefore (0, 0) and (79, 39).
constexpr RECT kButtonRect{10, 10, 90, 50};
// An unusual colour, so that Find and Count pick up the picture and not the face, frame or
// caption.
constexpr COLORREF kPictureColour = RGB(200, 30, 40);

// Mouse input goes to the parent, so a point in the button is shifted by the button's origin: (40,
// 20) becomes (50, 30).
POINT InParent(int x, int y) { return {kButtonRect.left + x, kButtonRect.top + y}; }

// The bounding box of the pixels of one colour; empty when none.
RECT Find(const PixelGrid& grid, COLORREF colour)
{
    // Starts inside out, so the first matching pixel sets all four sides. Right and bottom are
    // exclusive, which makes right - left the width, and a right side still at -1 means that no
    // pixel matched.
    RECT box{grid.width, grid.height, -1, -1};
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (grid.at(x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.right < 0 ? RECT{} : box;
}

class PymButtonTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(200, 80));
        // Created as a default push button on purpose, so that the first test can see the control
        // change its own type to owner-drawn.
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, kButtonRect, &parent, kButtonId));
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    void TearDown() override
    {
        button.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    // A 12 x 8 picture of one colour, owned by the button.
    void GivePicture()
    {
        tidemark::testing::ScratchDC scratch(12, 8, kPictureColour);
        // The scratch bitmap goes away when this function returns, so the button gets a copy that
        // outlives it. A failed ASSERT here leaves just this helper, and the calling test goes on
        // without a picture.
        HBITMAP copy = static_cast<HBITMAP>(::CopyImage(scratch.bitmap(), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(copy, nullptr);
        button.SetBitmaps(copy, TRUE, nullptr);
    }
    PixelGrid Shown()
    {
        // Pending paint messages must be handled first, or the grab would show the state before
        // the last change.
        EXPECT_TRUE(tidemark::testing::DrainMessages());
        return tidemark::testing::GrabWindow(button, true);
    }

    CRecorderWnd parent;
    CPymButton button;
};

TEST_F(PymButtonTest, CreatedOwnerDrawnWithoutDefaultStyle)
{
    // The default push button type is also a value within BS_TYPEMASK, so equality with
    // BS_OWNERDRAW proves that it has been replaced.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
}

TEST_F(PymButtonTest, FlatButtonShowsItsBorderOnlyWhenHoveredAndSinksWhenPressed)
{
    GivePicture();
    button.SetBorderStyle(CPymButton::kBorderFlat);
    // The colours are read at run time because they depend on the system's settings and the
    // control scheme.
    const COLORREF face = GetControlScheme().buttonFace;
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_3DDKSHADOW);

    PixelGrid grid = Shown();
    EXPECT_EQ(grid.at(0, 0), face) << "no border at rest";
    EXPECT_EQ(grid.at(79, 39), face);
    // Kept for comparison with the pressed state. Without a caption the 12 pixel picture is
    // centred in 80, so it starts at x = 34.
    const RECT atRest = Find(grid, kPictureColour);
    EXPECT_EQ(atRest.right - atRest.left, 12);
    EXPECT_EQ(atRest.left, (80 - 12) / 2) << "the picture is centred";
    SavePicture(parent, "flat-rest.png");

    // (40, 20) is the middle of the button, well away from the border pixels that are sampled.
    tidemark::testing::MouseMove(parent, InParent(40, 20));
    grid = Shown();
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(grid.at(0, 0), highlight) << "raised: light top-left";
    EXPECT_EQ(grid.at(79, 39), dark) << "raised: dark bottom-right";
    // One pixel inside the corner is plain face colour again, which tells the single frame from
    // the double one of the 3D style.
    EXPECT_EQ(grid.at(1, 1), face) << "a single frame";
    SavePicture(parent, "flat-hover.png");

    tidemark::testing::MousePress(parent, InParent(40, 20));
    grid = Shown();
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(grid.at(0, 0), dark) << "sunken: dark top-left";
    EXPECT_EQ(grid.at(79, 39), highlight);
    EXPECT_EQ(grid.at(1, 1), face) << "a single frame";
    const RECT pressed = Find(grid, kPictureColour);
    // The content moves two pixels right and down while pressed, so the picture goes from x = 34
    // to 36. The border swaps colours but stays in place.
    EXPECT_EQ(pressed.left - atRest.left, 2);
    EXPECT_EQ(pressed.top - atRest.top, 2);
    SavePicture(parent, "flat-pressed.png");

    // The release happens over the button and so counts as the one click expected below. The move
    // to (150, 70) then leaves the button, which ends the hover and with it the mouse capture.
    tidemark::testing::MouseRelease(parent, InParent(40, 20));
    tidemark::testing::MouseMove(parent, POINT{150, 70});
    grid = Shown();
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsHovered());
    EXPECT_FALSE(button.IsTracking()) << "the capture is given back";
    EXPECT_EQ(grid.at(0, 0), face);
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
}

TEST_F(PymButtonTest, BorderStylesAtRest)
{
    const COLORREF face = GetControlScheme().buttonFace;
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF light = ::GetSysColor(COLOR_3DLIGHT);
    struct Case {
        int style;
        COLORREF outer;
        COLORREF inner;
    };
    // The first two pixel columns tell the styles apart: two border colours for 3D, one border
    // colour and then the face for single, and the face twice for none.
    for (const Case& c : {Case{CPymButton::kBorder3D, highlight, light}, Case{CPymButton::kBorderSingle, highlight, face},
                          Case{CPymButton::kBorderNone, face, face}}) {
        button.SetBorderStyle(c.style);
        // Queues a repaint that Shown then carries out, so the picture belongs to the style just
        // set.
        button.Invalidate();
        const PixelGrid grid = Shown();
        EXPECT_EQ(grid.at(0, 5), c.outer) << "style " << c.style;
        EXPECT_EQ(grid.at(1, 5), c.inner) << "style " << c.style;
    }
}

TEST_F(PymButtonTest, MissingBitmapResourceHidesTheButton)
{
    // This form takes resource ids instead of bitmap handles, with 0 for no second picture.
    button.SetBitmaps(28619u, 0u);
    EXPECT_EQ(button.GetPictureSize().cx, 16) << "a bitmap of the program's resources";
    EXPECT_TRUE(button.IsWindowVisible());
    // No bitmap can be loaded for this id, so the button hides itself and forgets the earlier
    // picture, whose width of 16 falls to 0.
    button.SetBitmaps(1u, 0u);
    EXPECT_FALSE(button.IsWindowVisible());
    EXPECT_EQ(button.GetPictureSize().cx, 0);
}

TEST_F(PymButtonTest, DisabledShowsEmbossedCaptionAndGreyedPicture)
{
    GivePicture();
    // A caption moves the picture from the centre to the left edge, where it starts before x = 20
    // instead of at 34.
    button.SetWindowText("Go");
    PixelGrid grid = Shown();
    // Makes sure that the picture was visible while enabled. Otherwise the zero count after
    // disabling would prove nothing.
    ASSERT_GT(grid.Count(kPictureColour), 0);
    const RECT picture = Find(grid, kPictureColour);
    EXPECT_LT(picture.left, 20) << "picture left of the caption, 5 pixels in";

    button.EnableWindow(FALSE);
    grid = Shown();
    SavePicture(parent, "disabled.png");
    EXPECT_EQ(grid.Count(kPictureColour), 0) << "the picture is greyed";
    EXPECT_GT(grid.Count(::GetSysColor(COLOR_GRAYTEXT)), 5);
    // The embossed copy of the caption, one pixel down-right, in the highlight
    // colour, inside the content area (the frame's highlight is at its edges).
    int embossed = 0;
    // Starting at x = 20 leaves out the picture, which ends at about 5 + 12 = 17, and the margin
    // of 4 leaves out the frame.
    for (int y = 4; y < grid.height - 4; ++y)
        for (int x = 20; x < grid.width - 4; ++x)
            embossed += grid.at(x, y) == ::GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_GT(embossed, 5);
}

TEST_F(PymButtonTest, SizeToContentMeasuresPictureAndCaption)
{
    GivePicture();
    // Five pixels are added on each side, so a 12 x 8 picture asks for 22 x 18.
    const SIZE pictureOnly = button.SizeToContent(TRUE);
    EXPECT_EQ(pictureOnly.cx, 12 + 10);
    EXPECT_EQ(pictureOnly.cy, 8 + 10);
    button.SetWindowText("Caption");
    // With FALSE the button is also resized, which the window rectangle confirms below. The width
    // has to exceed 32 because the caption and more spacing join the picture.
    const SIZE both = button.SizeToContent(FALSE);
    EXPECT_GT(both.cx, 12 + 20);
    CRect window;
    button.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), both.cx);
    EXPECT_EQ(window.Height(), both.cy);
}

TEST_F(PymButtonTest, GlyphOfTheSharedStripDrawnAtTheContentCorner)
{
    button.SetGlyph(0);
    const PixelGrid grid = Shown();
    SavePicture(parent, "glyph.png");
    // Border style 0 leaves the content two pixels in; the glyph is 9 x 9 there.
    int marked = 0;
    // Scans the 9 x 9 square from (2, 2) to (10, 10). A few differing pixels are enough, since the
    // shape of the glyph is not what is tested.
    for (int y = 2; y < 11; ++y)
        for (int x = 2; x < 11; ++x)
            marked += grid.at(x, y) != GetControlScheme().buttonFace;
    EXPECT_GT(marked, 3);
    EXPECT_EQ(grid.at(40, 30), GetControlScheme().buttonFace) << "nothing else drawn";
}

TEST_F(PymButtonTest, TooltipMadeOnFirstText)
{
    // The tooltip window is created only when the first text is set, so a button without one costs
    // no extra window.
    EXPECT_EQ(button.GetToolTip().m_hWnd, nullptr);
    button.SetTooltipText("打开");
    ASSERT_NE(button.GetToolTip().m_hWnd, nullptr);
    CString text;
    button.GetToolTip().GetText(text, &button, 1);
    EXPECT_STREQ(text.GetString(), "打开");
    // The new text replaces the old one under the same tool id, 1, so no second tool is needed for
    // the button.
    button.SetTooltipText("关闭");
    button.GetToolTip().GetText(text, &button, 1);
    EXPECT_STREQ(text.GetString(), "关闭");
}

}  // namespace
