/*
 * Draws the same lines and boxes through a CChartDC with printing off and on, and compares the
 * colours that arrive on the bitmap. DrawThrough() does the drawing and returns the pixels; the
 * two tests differ only in the flag they pass.
 */
#include <gtest/gtest.h>

#include "draw/figures/ChartDC.h"
#include "platform/testing/Pixels.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// Draws a line in a white pen, fills a black brush box and a black solid
// box; returns the pixels.
tt::PixelGrid DrawThrough(bool printing)
{
    CChartDC::InitChartDCObjects();
    // Grey, so that white and black marks both stand out from the background in either mode.
    tt::ScratchDC scratch(40, 20, kGrey);
    CDC* base = CDC::FromHandle(scratch.dc());
    {
        CChartDC dc(base);
        // Set before the first drawing call, since the colours are exchanged as pens, brushes and
        // fills pass through the wrapper.
        dc.m_bPrinting = printing;
        CPen white(PS_SOLID, 1, kWhite);
        CPen* old = dc.SelectPen(&white);
        dc.MoveTo(0, 2);
        dc.LineTo(40, 2);
        // The old pen goes back first: white is destroyed before dc, and GDI does not delete a pen
        // that is still selected.
        dc.SelectObject(old);
        CBrush black(kBlack);
        RECT a{0, 5, 10, 15};
        dc.FillRect(&a, &black);
        RECT b{20, 5, 30, 15};
        dc.FillSolidRect(&b, kBlack);
        RECT c{32, 5, 38, 15};
        dc.FillSolidRect(&c, RGB(200, 0, 0));
    }
    // The wrapped DC outlives its wrapper.
    base->SetPixel(39, 19, kBlack);
    return scratch.Pixels();
}

TEST(ChartDCTest, ScreenKeepsEveryColour)
{
    const tt::PixelGrid px = DrawThrough(false);
    EXPECT_EQ(px.at(20, 2), kWhite);
    EXPECT_EQ(px.at(5, 10), kBlack);
    EXPECT_EQ(px.at(25, 10), kBlack);
    EXPECT_EQ(px.at(39, 19), kBlack);
}

TEST(ChartDCTest, PrintingTurnsVanishingColoursAround)
{
    const tt::PixelGrid px = DrawThrough(true);
    EXPECT_EQ(px.at(20, 2), kBlack) << "a white pen prints black";
    EXPECT_EQ(px.at(5, 10), kWhite) << "a black brush prints white";
    EXPECT_EQ(px.at(25, 10), kWhite) << "a black fill prints white";
    EXPECT_EQ(px.at(35, 10), RGB(200, 0, 0)) << "other colours stay";
}

}  // namespace
