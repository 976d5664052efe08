/*
 * Checks GDI drawing by painting small surfaces and comparing the pixels read back with values
 * worked out beforehand. A parameterized table covers the raster operations; separate tests cover
 * patterns, scaling, colour keys, monochrome conversion, overlapping copies, gradients, fills, and
 * the drawing of edges and frames. Most surfaces are ScratchDC objects, given a size and, where it
 * matters, a starting colour that makes untouched pixels stand out. Brushes and pens that a test
 * selects are replaced by the former or a stock object before they are deleted.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/gdi/GdiTestSupport.h"

using namespace gdi_test;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// FillRect leaves out the right and bottom edges, so {1, 1, 3, 3} paints 2 x 2 pixels.
void Fill(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// Each ternary raster operation over a solid brush P, source S and
// destination D, against its truth table.
struct Rop3Case {
    const char* name;
    DWORD rop;
    // Computes the result on whole COLORREF values, since the operations work bit by bit; the
    // unused top byte may come out set and is masked by the test.
    COLORREF (*expected)(COLORREF p, COLORREF s, COLORREF d);
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const Rop3Case& c, std::ostream* os) { *os << c.name; }

class Rop3Table : public ::testing::TestWithParam<Rop3Case> {};

TEST_P(Rop3Table, CombinesPatternSourceAndDestination)
{
    const Rop3Case& c = GetParam();
    // The red bytes 0xF0, 0xCC and 0x99 run through all eight combinations of pattern, source and
    // destination bits, so a wrong truth table shows in red alone. SRCERASE, for example, gives
    // 0xCC & ~0x99 = 0x44.
    const COLORREF p = RGB(0xF0, 0x3C, 0xAA), s = RGB(0xCC, 0x0F, 0x55), d = RGB(0x99, 0xF3, 0x0F);
    ScratchDC source(4, 4, s), target(8, 8, d);
    HBRUSH brush = ::CreateSolidBrush(p);
    HGDIOBJ old = ::SelectObject(target.dc(), brush);
    // The block covers 2 to 5 in both directions, so (1, 1) and (6, 6) are the pixels diagonally
    // next to its corners.
    ASSERT_TRUE(::BitBlt(target.dc(), 2, 2, 4, 4, source.dc(), 0, 0, c.rop)) << c.name;
    EXPECT_EQ(target.Pixel(3, 3), c.expected(p, s, d) & 0xFFFFFF) << c.name;
    EXPECT_EQ(target.Pixel(1, 1), d) << "outside the block nothing changes";
    EXPECT_EQ(target.Pixel(6, 6), d);
    ::SelectObject(target.dc(), old);
    ::DeleteObject(brush);
}

// In the last operation a source bit of 0 leaves p, and a source bit of 1 gives (p ^ d) ^ p, which
// is d. In red: 0xF0 ^ 0x99 = 0x69, & 0xCC = 0x48, ^ 0xF0 = 0xB8.
INSTANTIATE_TEST_SUITE_P(
    Blits, Rop3Table,
    ::testing::Values(
        Rop3Case{"srccopy", SRCCOPY, [](COLORREF, COLORREF s, COLORREF) { return s; }},
        Rop3Case{"srcpaint", SRCPAINT, [](COLORREF, COLORREF s, COLORREF d) { return s | d; }},
        Rop3Case{"srcand", SRCAND, [](COLORREF, COLORREF s, COLORREF d) { return s & d; }},
        Rop3Case{"srcinvert", SRCINVERT, [](COLORREF, COLORREF s, COLORREF d) { return s ^ d; }},
        Rop3Case{"srcerase", SRCERASE, [](COLORREF, COLORREF s, COLORREF d) { return s & ~d; }},
        Rop3Case{"notsrccopy", NOTSRCCOPY, [](COLORREF, COLORREF s, COLORREF) { return ~s; }},
        Rop3Case{"notsrcerase", NOTSRCERASE, [](COLORREF, COLORREF s, COLORREF d) { return ~(s | d); }},
        Rop3Case{"mergecopy", MERGECOPY, [](COLORREF p, COLORREF s, COLORREF) { return p & s; }},
        Rop3Case{"mergepaint", MERGEPAINT, [](COLORREF, COLORREF s, COLORREF d) { return ~s | d; }},
        Rop3Case{"patcopy", PATCOPY, [](COLORREF p, COLORREF, COLORREF) { return p; }},
        Rop3Case{"patpaint", PATPAINT, [](COLORREF p, COLORREF s, COLORREF d) { return p | ~s | d; }},
        Rop3Case{"patinvert", PATINVERT, [](COLORREF p, COLORREF, COLORREF d) { return p ^ d; }},
        Rop3Case{"dstinvert", DSTINVERT, [](COLORREF, COLORREF, COLORREF d) { return ~d; }},
        Rop3Case{"blackness", BLACKNESS, [](COLORREF, COLORREF, COLORREF) -> COLORREF { return 0; }},
        Rop3Case{"whiteness", WHITENESS, [](COLORREF, COLORREF, COLORREF) -> COLORREF { return 0xFFFFFF; }},
        // The menu-arrow operation: where the source is black take the pattern, else keep the destination.
        Rop3Case{"psdpxax", 0x00B8074Au, [](COLORREF p, COLORREF s, COLORREF d) { return ((p ^ d) & s) ^ p; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Blits, PatBltInvertsTwiceBackToTheStart)
{
    ScratchDC s(10, 10, RGB(12, 34, 56));
    const auto before = s.Pixels();
    ::PatBlt(s.dc(), 2, 2, 5, 5, DSTINVERT);
    // Each channel becomes 255 minus itself: 12 to 243, 34 to 221, 56 to 199.
    EXPECT_EQ(s.Pixel(4, 4), RGB(243, 221, 199));
    ::PatBlt(s.dc(), 7, 7, -5, -5, DSTINVERT);  // the same square, given from its far corner
    // From 7 with a size of -5 the square is again 2 to 6. One pixel more or less on any side
    // would leave an inverted strip behind.
    EXPECT_EQ(s.Pixels(), before);
}

TEST(Blits, HatchBrushPatternsFollowTheBrushOrigin)
{
    ScratchDC s(16, 16);
    HBRUSH hatch = ::CreateHatchBrush(HS_VERTICAL, kBlack);
    ::SelectObject(s.dc(), hatch);
    ::SetBkMode(s.dc(), TRANSPARENT);
    ::PatBlt(s.dc(), 0, 0, 16, 1, PATCOPY);
    ::SetBrushOrgEx(s.dc(), 2, 0, nullptr);
    ::PatBlt(s.dc(), 0, 1, 16, 1, PATCOPY);
    const auto g = s.Pixels();
    int first = -1, second = -1;
    // The pattern repeats every 8 pixels, so the first line of each row must lie within the first
    // eight columns.
    for (int x = 0; x < 8; ++x) {
        if (g.at(x, 0) == kBlack && first < 0)
            first = x;
        if (g.at(x, 1) == kBlack && second < 0)
            second = x;
    }
    ASSERT_GE(first, 0);
    // Adding 8 keeps the difference from going negative when the shifted line wraps: columns 7 and
    // 1 give (1 - 7 + 8) % 8 = 2.
    EXPECT_EQ((second - first + 8) % 8, 2) << Sketch(g, {0, 0, 16, 2}, kWhite);
    // Two rows of 16 pixels hold two lines each. The transparent background mode is what leaves
    // the gaps unpainted.
    EXPECT_EQ(g.Count(kBlack), 4) << "one line every 8 pixels, the rest left alone";
    ::SelectObject(s.dc(), ::GetStockObject(WHITE_BRUSH));
    ::DeleteObject(hatch);
}

TEST(Blits, StretchBltScalesAndMirrors)
{
    ScratchDC source(2, 2, kWhite);
    ::SetPixel(source.dc(), 0, 0, kRed);
    ::SetPixel(source.dc(), 1, 1, kBlue);
    // Black does not occur in the source, so a destination pixel that was missed cannot pass for a
    // copied one.
    ScratchDC target(8, 4, kBlack);
    ::SetStretchBltMode(target.dc(), COLORONCOLOR);
    ASSERT_TRUE(::StretchBlt(target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, SRCCOPY));
    auto g = target.Pixels();
    EXPECT_EQ(g.at(0, 0), kRed);
    EXPECT_EQ(g.at(1, 1), kRed);
    EXPECT_EQ(g.at(2, 0), kWhite);
    EXPECT_EQ(g.at(3, 3), kBlue);
    // Each source pixel becomes a 2 x 2 block. COLORONCOLOR does not blend neighbours, so exactly
    // four pixels are pure red.
    EXPECT_EQ(g.Count(kRed), 4);
    // A negative destination width mirrors left to right.
    ASSERT_TRUE(::StretchBlt(target.dc(), 8, 0, -4, 4, source.dc(), 0, 0, 2, 2, SRCCOPY));
    g = target.Pixels();
    // Starting at 8 with width -4 covers columns 4 to 7. The source's left column lands in 6 and
    // 7, its right one in 4 and 5.
    EXPECT_EQ(g.at(7, 0), kRed);
    EXPECT_EQ(g.at(4, 3), kBlue);
}

TEST(Blits, TransparentBltLeavesTheKeyColourOut)
{
    ScratchDC source(4, 4, RGB(255, 0, 255));
    const RECT mark{1, 1, 3, 3};
    Fill(source.dc(), mark, kBlue);
    ScratchDC target(8, 8, kWhite);
    ASSERT_TRUE(::TransparentBlt(target.dc(), 0, 0, 8, 8, source.dc(), 0, 0, 4, 4, RGB(255, 0, 255)));
    const auto g = target.Pixels();
    // The 2 x 2 mark doubles to 4 x 4, 16 pixels beginning at (2, 2); the other 64 - 16 = 48 keep
    // the target's white.
    EXPECT_EQ(g.Count(kBlue), 16) << Sketch(g, {0, 0, 8, 8}, kWhite);
    EXPECT_EQ(g.Count(kWhite), 48);
    EXPECT_EQ(g.at(2, 2), kBlue);
    EXPECT_EQ(g.at(0, 0), kWhite);
}

TEST(Blits, MonochromeBitmapsTakeTheTextAndBackgroundColours)
{
    // A 1-bit 8 x 2 bitmap: first row 0xF0 (white left half), second 0x0F.
    const WORD rows[2] = {0x00F0, 0x000F};
    // Each row is one 16-bit word whose low byte comes first in memory, so 0x00F0 supplies 0xF0
    // for the eight pixels.
    HBITMAP mono = ::CreateBitmap(8, 2, 1, 1, rows);
    BITMAP bm{};
    ::GetObjectA(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(memory, mono);
    ScratchDC target(8, 2);
    ::SetTextColor(target.dc(), kRed);   // for the black bits
    ::SetBkColor(target.dc(), kBlue);    // for the white bits
    ::BitBlt(target.dc(), 0, 0, 8, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(target.Pixel(0, 0), kBlue);
    EXPECT_EQ(target.Pixel(7, 0), kRed);
    EXPECT_EQ(target.Pixel(0, 1), kRed);
    EXPECT_EQ(target.Pixel(7, 1), kBlue);

    // Colour to monochrome: the source's background colour becomes white.
    ScratchDC colour(8, 2, kRed);
    ::SetPixel(colour.dc(), 3, 0, kBlue);
    ::SetBkColor(colour.dc(), kRed);
    ::BitBlt(memory, 0, 0, 8, 2, colour.dc(), 0, 0, SRCCOPY);
    // Only an exact match with the background colour turns white; the blue pixel, like any other
    // colour, turns black.
    EXPECT_EQ(::GetPixel(memory, 0, 0), kWhite);
    EXPECT_EQ(::GetPixel(memory, 3, 0), kBlack);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(mono);
}

TEST(Blits, ANewMemoryDcMakesMonochromeCompatibleBitmaps)
{
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // A new memory DC holds a 1 x 1 monochrome bitmap until another is selected, and the
    // compatible bitmap takes its format from that.
    HBITMAP fromMemory = ::CreateCompatibleBitmap(memory, 4, 4);
    HBITMAP fromScreen = ::CreateCompatibleBitmap(screen, 4, 4);
    BITMAP a{}, b{};
    ::GetObjectA(fromMemory, sizeof(a), &a);
    ::GetObjectA(fromScreen, sizeof(b), &b);
    EXPECT_EQ(a.bmBitsPixel, 1);
    EXPECT_EQ(b.bmBitsPixel, 32);
    EXPECT_EQ(b.bmWidth, 4);
    ::DeleteObject(fromMemory);
    ::DeleteObject(fromScreen);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

TEST(Blits, ScrollingWithinOneDcCopiesTheOldPixels)
{
    ScratchDC s(10, 1);
    for (int x = 0; x < 10; ++x)
        ::SetPixel(s.dc(), x, 0, RGB(x * 20, 0, 0));
    ::BitBlt(s.dc(), 2, 0, 8, 1, s.dc(), 0, 0, SRCCOPY);
    // Source and destination overlap. Copying left to right in place would give pixel 4 the
    // already overwritten pixel 2, red 0, where the old value 40 is expected.
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(s.Pixel(x, 0), RGB((x - 2) * 20, 0, 0)) << x;
}

TEST(Blits, BitmapSelectsIntoOneMemoryDcAtATime)
{
    HDC a = ::CreateCompatibleDC(nullptr);
    HDC b = ::CreateCompatibleDC(nullptr);
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 4, 4);
    EXPECT_NE(::SelectObject(a, bitmap), nullptr);
    // A null return means the selection was refused, because `a` still holds the bitmap.
    EXPECT_EQ(::SelectObject(b, bitmap), nullptr);
    ::DeleteDC(a);
    EXPECT_NE(::SelectObject(b, bitmap), nullptr) << "free again once its DC is gone";
    ::DeleteDC(b);
    ::DeleteObject(bitmap);
    ::ReleaseDC(nullptr, screen);
}

TEST(Blits, GradientRunsFromTheFirstColourToTheSecond)
{
    ScratchDC s(101, 4);
    // Vertex channels have 16 bits with the colour in the high byte, so 0xFF00 stands for 255. The
    // second corner is exclusive: 101 makes column 100 the last one painted.
    TRIVERTEX v[2] = {{0, 0, 0x0000, 0x0000, 0xFF00, 0}, {101, 4, 0xFF00, 0x0000, 0x0000, 0}};
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(::GradientFill(s.dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    const auto g = s.Pixels();
    EXPECT_EQ(g.at(0, 0), kBlue);
    // An even ramp reaches about 255 * 100 / 101 = 252 in the last column, so full red is not
    // asked for.
    EXPECT_GE(GetRValue(g.at(100, 3)), 250);
    int previous = -1;
    for (int x = 0; x < 101; ++x) {
        // Starting from -1 lets column 0 pass; after that red may stay level but must not fall.
        EXPECT_GE(GetRValue(g.at(x, 2)), previous);
        previous = GetRValue(g.at(x, 2));
        EXPECT_EQ(g.at(x, 0), g.at(x, 3)) << "columns are one colour";
    }
}

TEST(Blits, FloodFillStopsAtTheBorderColour)
{
    ScratchDC s(20, 20);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kBlack);
    ::SelectObject(s.dc(), pen);
    ::SelectObject(s.dc(), ::GetStockObject(NULL_BRUSH));
    ::Rectangle(s.dc(), 5, 5, 15, 15);
    HBRUSH red = ::CreateSolidBrush(kRed);
    ::SelectObject(s.dc(), red);
    ASSERT_TRUE(::FloodFill(s.dc(), 10, 10, kBlack));
    const auto g = s.Pixels();
    // The rectangle spans 5 to 14, and its one-pixel frame leaves 6 to 13 inside, 8 pixels each
    // way. The null brush kept that area white until the fill.
    EXPECT_EQ(g.Count(kRed), 8 * 8);
    EXPECT_EQ(g.at(2, 2), kWhite);
    EXPECT_FALSE(::FloodFill(s.dc(), 5, 5, kBlack)) << "starting on the border fills nothing";
    ASSERT_TRUE(::ExtFloodFill(s.dc(), 0, 0, kWhite, FLOODFILLSURFACE));
    // FLOODFILLSURFACE spreads over the connected white outside the frame. With the inside already
    // red, no white is left.
    EXPECT_EQ(s.Pixels().Count(kWhite), 0);
    ::SelectObject(s.dc(), ::GetStockObject(BLACK_PEN));
    ::SelectObject(s.dc(), ::GetStockObject(WHITE_BRUSH));
    ::DeleteObject(pen);
    ::DeleteObject(red);
}

TEST(Blits, FocusRectAndInvertRectUndoThemselves)
{
    ScratchDC s(20, 20, RGB(90, 180, 30));
    const auto before = s.Pixels();
    const RECT r{3, 3, 15, 12};
    ::DrawFocusRect(s.dc(), &r);
    const auto once = s.Pixels();
    // The frame is combined by XOR, so one call must change the picture and a second identical
    // call must restore it.
    EXPECT_NE(once, before);
    EXPECT_NE(once.at(3, 3), once.at(4, 3)) << "the frame is dotted";
    EXPECT_EQ(once.at(8, 8), before.at(8, 8)) << "the inside is untouched";
    ::DrawFocusRect(s.dc(), &r);
    EXPECT_EQ(s.Pixels(), before);
    ::InvertRect(s.dc(), &r);
    ::InvertRect(s.dc(), &r);
    EXPECT_EQ(s.Pixels(), before);
}

TEST(Blits, Draw3dRectPutsTheDarkColourOnTheBottomRightCorners)
{
    CDC dc;
    ScratchDC s(10, 10);
    // The wrapper only borrows the DC, and Detach() at the end gives it up so that the handle
    // stays with `s`.
    dc.Attach(s.dc());
    dc.Draw3dRect(1, 1, 6, 5, kRed, kBlue);
    EXPECT_EQ(s.Pixel(1, 1), kRed);
    EXPECT_EQ(s.Pixel(6, 1), kBlue) << "top right corner";
    EXPECT_EQ(s.Pixel(1, 5), kBlue) << "bottom left corner";
    EXPECT_EQ(s.Pixel(3, 3), kWhite);
    // The top edge has 5 red pixels and the left edge 4, each stopping short of the far corner,
    // and they share (1, 1): 5 + 4 - 1 = 8.
    EXPECT_EQ(s.Pixels().Count(kRed), 5 + 4 - 1);
    EXPECT_EQ(dc.GetBkColor(), kBlue) << "FillSolidRect leaves its colour as the background colour";
    dc.Detach();
}

TEST(Blits, DrawEdgeRaisedIsLightAtTopLeftAndDarkAtBottomRight)
{
    ScratchDC s(12, 12, RGB(1, 2, 3));
    RECT r{0, 0, 12, 12};
    ASSERT_TRUE(::DrawEdge(s.dc(), &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(s.Pixel(0, 0), ::GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(s.Pixel(11, 11), ::GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(s.Pixel(1, 1), ::GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(s.Pixel(10, 10), ::GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(s.Pixel(5, 5), ::GetSysColor(COLOR_3DFACE));
    // The raised edge is two pixels thick, one outer and one inner line, and BF_ADJUST shrinks the
    // rectangle by that on each side: 0 to 2 and 12 to 10.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 10);
}

TEST(Blits, MenuArrowFrameControlIsAMaskBlackOnWhite)
{
    ScratchDC s(16, 16, kRed);
    RECT r{0, 0, 16, 16};
    ASSERT_TRUE(::DrawFrameControl(s.dc(), &r, DFC_MENU, DFCS_MENUARROW));
    const auto g = s.Pixels();
    EXPECT_EQ(g.Count(kRed), 0);
    EXPECT_GT(g.Count(kBlack), 5);
    // Black and white together make up all 16 x 16 pixels, so the control paints its whole
    // rectangle and uses no shades in between.
    EXPECT_EQ(g.Count(kBlack) + g.Count(kWhite), 256);
}

}  // namespace
