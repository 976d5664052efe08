// The flat drawing toolkit (tints, off-screen DC, font selector) and the
// flat push button in its rest, hover, pressed and disabled looks.

#include "controls/XPButton.h"

#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/XPDraw.h"

namespace {

using namespace controls_test;

// Gives the largest difference found in any one channel, so a tolerance bounds red, green and blue
// separately. The BYTE values are promoted to int before subtracting, which lets a difference go
// negative and be folded back by std::abs.
int Distance(COLORREF a, COLORREF b)
{
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

TEST(XPDrawTest, AdjustColorMovesLightnessAndSaturation)
{
    // The grey rows show the scale of dl: +50 covers half the way to white, 128 + 127 / 2 = 191,
    // and -50 halves the value, 100 to 50. At the ends of the scale the result is pure black or
    // white, hence tolerance 0.
    const struct {
        COLORREF colour;
        int dl, ds;
        COLORREF expected;
        int tolerance;
    } cases[] = {
        {RGB(10, 36, 106), 0, 0, RGB(10, 36, 106), 2},
        {RGB(212, 208, 200), 0, 0, RGB(212, 208, 200), 2},
        {RGB(255, 255, 255), -100, 0, RGB(0, 0, 0), 0},
        {RGB(128, 128, 128), 50, 0, RGB(191, 191, 191), 1},
        {RGB(100, 100, 100), -50, 0, RGB(50, 50, 50), 1},  // grey stays grey
        {RGB(200, 0, 0), 100, 0, RGB(255, 255, 255), 0},
    };
    for (const auto& c : cases) {
        const COLORREF got = AdjustColor(c.colour, c.dl, c.ds);
        EXPECT_LE(Distance(got, c.expected), c.tolerance)
            << std::hex << c.colour << " " << std::dec << c.dl << "," << c.ds << " -> " << std::hex << got;
    }
}

TEST(XPDrawTest, ClipMemDcCopiesBackOnlyItsRectangle)
{
    EnsureGui();
    tidemark::testing::ScratchDC target(30, 30, RGB(255, 255, 255));
    {
        CClipMemDC dc(target.dc(), RECT{10, 10, 20, 20});
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        // The fill is larger than the clip rectangle on purpose: a copy that reached outside it
        // would turn more of the target red.
        const RECT all{0, 0, 30, 30};
        ::FillRect(dc, &all, red);
        ::DeleteObject(red);
        EXPECT_EQ(target.Pixel(15, 15), RGB(255, 255, 255)) << "nothing shows before the scope ends";
    }
    // Read after the inner scope has closed, because the destructor of dc does the copying.
    const auto pixels = target.Pixels();
    // The right and bottom edges are exclusive, so 10 x 10 = 100 pixels change, with (10, 10)
    // inside and (20, 20) outside.
    EXPECT_EQ(pixels.Count(RGB(255, 0, 0)), 100);
    EXPECT_EQ(pixels.at(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(pixels.at(20, 20), RGB(255, 255, 255));
}

TEST(XPDrawTest, FontSelectorCreatesNothingWhenTheWeightIsAlreadyRight)
{
    EnsureGui();
    tidemark::testing::ScratchDC target(4, 4);
    LOGFONTA bold{};
    bold.lfHeight = -12;
    bold.lfWeight = FW_BOLD;
    HFONT font = ::CreateFontIndirectA(&bold);
    HGDIOBJ old = ::SelectObject(target.dc(), font);
    {
        CFontSelector same(target.dc(), true);
        EXPECT_FALSE(same.Created());
        EXPECT_EQ(::GetCurrentObject(target.dc(), OBJ_FONT), font);
    }
    {
        // The selected font is bold, so asking for normal weight makes a new font, and leaving the
        // scope puts the bold one back.
        CFontSelector normal(target.dc(), false);
        EXPECT_TRUE(normal.Created());
        LOGFONTA now{};
        ::GetObjectA(::GetCurrentObject(target.dc(), OBJ_FONT), sizeof now, &now);
        EXPECT_EQ(now.lfWeight, FW_NORMAL);
    }
    EXPECT_EQ(::GetCurrentObject(target.dc(), OBJ_FONT), font);
    ::SelectObject(target.dc(), old);
    ::DeleteObject(font);
}

class XPButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(parent.CreateFrame(160, 60));
        // The button is 100 by 30, and the pixel positions in the test below are relative to its
        // own corner.
        ASSERT_TRUE(button.Create("Close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &parent, 77));
        DrainQueue();
    }
    void TearDown() override
    {
        button.DestroyWindow();
        parent.DestroyWindow();
    }
    CRecorderWnd parent;
    CXPButton button;
};

TEST_F(XPButtonTest, HoverLightsTheFaceAndDisabledStaysPlain)
{
    // The button was requested as BS_PUSHBUTTON, yet its type bits read BS_OWNERDRAW once it
    // exists.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    const auto rest = Repainted(button.m_hWnd);
    SavePicture(button.m_hWnd, "xp-rest.png");
    EXPECT_EQ(rest.at(50, 3), xp_tint::FaceLight());
    // At rest the corner has the face colour, so no border is drawn.
    EXPECT_EQ(rest.at(0, 0), xp_tint::FaceLight());

    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 15));
    EXPECT_TRUE(button.IsHover());
    const auto hover = Repainted(button.m_hWnd);
    SavePicture(button.m_hWnd, "xp-hover.png");
    EXPECT_EQ(hover.at(0, 0), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(hover.at(50, 3), xp_tint::Hover());
    EXPECT_GT(hover.Count(RGB(0xB4, 0xB4, 0xB4)), 5) << "caption shadow";

    // No leave message has been sent yet, so the plain corner shows that the disabled look wins
    // over hover.
    button.EnableWindow(FALSE);
    const auto disabled = Repainted(button.m_hWnd);
    SavePicture(button.m_hWnd, "xp-disabled.png");
    EXPECT_EQ(disabled.at(0, 0), xp_tint::FaceLight());
    EXPECT_GT(disabled.Count(::GetSysColor(COLOR_GRAYTEXT)), 5);

    button.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(button.IsHover());
}

}  // namespace
