/*
 * Draws lines and polylines into off-screen device contexts and checks the pixels they leave. Two
 * suites run from tables, one of line directions and one of raster operations, and the rest are
 * single scenes for clipping, pen changes, XOR, dotted gaps and the null pen. The counts and
 * coordinates lean on one rule: a line covers its start point but not its end point, so its pixel
 * count equals its longer side. Created pens are deselected before they are deleted.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/gdi/GdiTestSupport.h"

using namespace gdi_test;

namespace {

// One line to draw inside a 20 x 20 picture. The name also becomes the test's suffix, so it must
// be unique in the table and hold only letters, digits or underscores.
struct LineCase {
    const char* name;
    POINT from;
    POINT to;
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineEnds : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, LineToLeavesOutItsEndPoint)
{
    const LineCase& c = GetParam();
    ScratchDC s(20, 20);
    ::MoveToEx(s.dc(), c.from.x, c.from.y, nullptr);
    ::LineTo(s.dc(), c.to.x, c.to.y);
    const auto pixels = s.Pixels();
    EXPECT_EQ(pixels.at(c.from.x, c.from.y), kBlack) << "the start point is drawn";
    EXPECT_EQ(pixels.at(c.to.x, c.to.y), kWhite) << "the end point is left out\n"
                                                << Sketch(pixels, {0, 0, 20, 20}, kWhite);
    // One pixel is drawn per step along the longer axis. The steep case goes from (3, 2) to (6,
    // 16), so max(3, 14) = 14 pixels, on rows 2 to 15.
    const int length = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    EXPECT_EQ(pixels.Count(kBlack), length) << Sketch(pixels, {0, 0, 20, 20}, kWhite);
    POINT position{};
    ::GetCurrentPositionEx(s.dc(), &position);
    // The position moves to the end point although that pixel is not drawn, so a following LineTo
    // would start there and fill it in.
    EXPECT_EQ(position.x, c.to.x);
    EXPECT_EQ(position.y, c.to.y);
}

// Straight lines run both ways because the pixel left out depends on the direction of drawing, not
// on which coordinate is larger.
INSTANTIATE_TEST_SUITE_P(Lines, LineEnds,
                         ::testing::Values(LineCase{"right", {2, 5}, {12, 5}}, LineCase{"left", {12, 5}, {2, 5}},
                                           LineCase{"down", {4, 1}, {4, 15}}, LineCase{"up", {4, 15}, {4, 1}},
                                           LineCase{"diagonal", {1, 1}, {11, 11}},
                                           LineCase{"steep", {3, 2}, {6, 16}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lines, PolylineJoinsSegmentsAndLeavesOutOnlyTheLastPoint)
{
    ScratchDC s(20, 20);
    const POINT points[] = {{2, 2}, {10, 2}, {10, 10}};
    ASSERT_TRUE(::Polyline(s.dc(), points, 3));
    const auto pixels = s.Pixels();
    EXPECT_EQ(pixels.at(10, 2), kBlack) << "the corner belongs to the second segment";
    EXPECT_EQ(pixels.at(10, 10), kWhite) << Sketch(pixels, {0, 0, 14, 14}, kWhite);
    // Each segment gives 8 pixels, x 2 to 9 on row 2 and then y 2 to 9 in column 10, so the corner
    // counts once.
    EXPECT_EQ(pixels.Count(kBlack), 16);
}

// A polyline of slanted, straight and empty segments puts down the same
// pixels as its segments drawn one by one, inside a clip that cuts it.
TEST(Lines, PolylineDrawsThePixelsOfItsSegmentsOneByOne)
{
    // The repeated (9, 4) makes the empty segment, and the last one runs to x 26, past the clip's
    // last column, 21.
    const POINT points[] = {{1, 1}, {9, 4}, {9, 4}, {12, 17}, {18, 17}, {18, 6}, {3, 14}, {26, 2}};
    ScratchDC whole(28, 20), pieces(28, 20);
    for (HDC dc : {whole.dc(), pieces.dc()})
        ::IntersectClipRect(dc, 0, 0, 22, 20);
    ASSERT_TRUE(::Polyline(whole.dc(), points, static_cast<int>(std::size(points))));
    for (size_t i = 0; i + 1 < std::size(points); ++i) {
        ::MoveToEx(pieces.dc(), points[i].x, points[i].y, nullptr);
        ::LineTo(pieces.dc(), points[i + 1].x, points[i + 1].y);
    }
    const auto got = whole.Pixels();
    EXPECT_EQ(got, pieces.Pixels()) << Sketch(got, {0, 0, 28, 20}, kWhite) << "\n"
                                    << Sketch(pieces.Pixels(), {0, 0, 28, 20}, kWhite);
    // The last segment would pass through (24, 3): at x 24 it has climbed 12 * 21 / 23, about 11
    // rows, from y 14. Only the clip keeps this pixel white.
    EXPECT_EQ(got.at(24, 3), kWhite) << "the clip holds";
}

// Lines keep their own pen's colour while a DC goes through more pens than
// it keeps ready, through a pen deleted and another made in its place, and
// through the DC pen's colour changing.
TEST(Lines, EachLineTakesTheColourOfThePenSelectedForIt)
{
    ScratchDC s(40, 40);
    HGDIOBJ original = ::GetCurrentObject(s.dc(), OBJ_PEN);
    std::vector<HPEN> pens;
    for (int i = 0; i < 7; ++i)
        pens.push_back(::CreatePen(PS_SOLID, 1, RGB(30 * i, 200 - 20 * i, 7 * i)));
    // Two rounds over seven pens bring each one back after six others have been selected, so a
    // colour remembered for the wrong pen would show.
    for (int row = 0; row < 14; ++row) {
        const int i = row % 7;
        ::SelectObject(s.dc(), pens[static_cast<size_t>(i)]);
        ::MoveToEx(s.dc(), 1, row, nullptr);
        ::LineTo(s.dc(), 30, row);
    }
    ::SelectObject(s.dc(), original);
    for (HPEN pen : pens)
        ::DeleteObject(pen);
    // Each pen is gone before the next is made, so a new pen may get the old handle value. A
    // colour looked up by handle alone would then be stale.
    for (int row = 14; row < 30; ++row) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(8 * row, 0, 255 - 8 * row));
        ::SelectObject(s.dc(), pen);
        ::MoveToEx(s.dc(), 1, row, nullptr);
        ::LineTo(s.dc(), 30, row);
        ::SelectObject(s.dc(), original);
        ::DeleteObject(pen);
    }
    ::SelectObject(s.dc(), ::GetStockObject(DC_PEN));
    for (int row = 30; row < 34; ++row) {
        ::SetDCPenColor(s.dc(), RGB(0, 60 * (row - 29), 0));
        ::MoveToEx(s.dc(), 1, row, nullptr);
        ::LineTo(s.dc(), 30, row);
    }
    const auto g = s.Pixels();
    for (int row = 0; row < 14; ++row) {
        const int i = row % 7;
        EXPECT_EQ(g.at(20, row), RGB(30 * i, 200 - 20 * i, 7 * i)) << "row " << row;
    }
    for (int row = 14; row < 30; ++row)
        EXPECT_EQ(g.at(20, row), RGB(8 * row, 0, 255 - 8 * row)) << "row " << row;
    for (int row = 30; row < 34; ++row)
        EXPECT_EQ(g.at(20, row), RGB(0, 60 * (row - 29), 0)) << "row " << row;
}

TEST(Lines, XorLineDrawnTwiceLeavesTheImageAsItWas)
{
    ScratchDC s(40, 40, RGB(30, 120, 200));
    // A picture under the line, so XOR meets more than one colour.
    HBRUSH red = ::CreateSolidBrush(RGB(200, 20, 20));
    const RECT block{10, 0, 25, 40};
    ::FillRect(s.dc(), &block, red);
    ::DeleteObject(red);
    const auto before = s.Pixels();

    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    HGDIOBJ old = ::SelectObject(s.dc(), pen);
    ::SetROP2(s.dc(), R2_XORPEN);
    // The first two lines end at 40, one past the last column or row, so the left-out end point
    // falls outside. Where they cross, at (17, 20), one call flips the pixel twice and it looks
    // untouched.
    auto cross = [&] {
        ::MoveToEx(s.dc(), 0, 20, nullptr);
        ::LineTo(s.dc(), 40, 20);
        ::MoveToEx(s.dc(), 17, 0, nullptr);
        ::LineTo(s.dc(), 17, 40);
        ::MoveToEx(s.dc(), 0, 0, nullptr);
        ::LineTo(s.dc(), 39, 33);
    };
    cross();
    const auto once = s.Pixels();
    EXPECT_NE(once, before);
    // This pixel lies left of the red block: 30 ^ 255 = 225, 120 ^ 255 = 135 and 200 ^ 0 = 200.
    EXPECT_EQ(once.at(5, 20), (RGB(30, 120, 200) ^ RGB(255, 255, 0)));
    cross();
    EXPECT_EQ(s.Pixels(), before);
    ::SelectObject(s.dc(), old);
    ::DeleteObject(pen);
}

TEST(Lines, NotModeInvertsWhateverIsUnderTheLineAndIgnoresThePenColour)
{
    ScratchDC s(10, 10, RGB(10, 200, 60));
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    ::SelectObject(s.dc(), pen);
    ::SetROP2(s.dc(), R2_NOT);
    ::MoveToEx(s.dc(), 0, 4, nullptr);
    ::LineTo(s.dc(), 10, 4);
    // Each channel becomes 255 minus itself: 10, 200, 60 give 245, 55, 195.
    EXPECT_EQ(s.Pixel(3, 4), RGB(245, 55, 195));
    ::SelectObject(s.dc(), ::GetStockObject(BLACK_PEN));
    ::DeleteObject(pen);
}

// Each binary raster operation, applied by a one-pixel line of pen P over a
// destination D, against its truth table.
struct Rop2Case {
    const char* name;
    int rop;
    COLORREF (*expected)(COLORREF p, COLORREF d);
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const Rop2Case& c, std::ostream* os) { *os << c.name; }

class Rop2Table : public ::testing::TestWithParam<Rop2Case> {};

TEST_P(Rop2Table, CombinesPenAndDestinationBitByBit)
{
    const Rop2Case& c = GetParam();
    // In each channel the two colours meet in all four bit pairs, so no two operations give the
    // same result. In red, 0x0F and 0x33 yield 0x03 for AND, 0x3F for OR and 0x3C for XOR.
    const COLORREF d = RGB(0x0F, 0x55, 0xC3);
    const COLORREF p = RGB(0x33, 0xF0, 0x5A);
    ScratchDC s(8, 3, d);
    HPEN pen = ::CreatePen(PS_SOLID, 1, p);
    HGDIOBJ old = ::SelectObject(s.dc(), pen);
    ::SetROP2(s.dc(), c.rop);
    ::MoveToEx(s.dc(), 0, 1, nullptr);
    ::LineTo(s.dc(), 8, 1);
    // Operations with ~ also set the top byte, which is no part of the colour, so it is masked off
    // before comparing.
    EXPECT_EQ(s.Pixel(4, 1), c.expected(p, d) & 0xFFFFFF) << c.name;
    EXPECT_EQ(s.Pixel(4, 0), d) << "the pixels beside the line stay";
    ::SelectObject(s.dc(), old);
    ::DeleteObject(pen);
}

// The rows follow the numeric order of the R2_ constants, 1 to 16. Black and white name their
// return type because a lambda returning a bare int literal would not convert to the COLORREF
// function pointer.
INSTANTIATE_TEST_SUITE_P(
    Lines, Rop2Table,
    ::testing::Values(Rop2Case{"black", R2_BLACK, [](COLORREF, COLORREF) -> COLORREF { return 0; }},
                      Rop2Case{"notmergepen", R2_NOTMERGEPEN, [](COLORREF p, COLORREF d) { return ~(p | d); }},
                      Rop2Case{"masknotpen", R2_MASKNOTPEN, [](COLORREF p, COLORREF d) { return ~p & d; }},
                      Rop2Case{"notcopypen", R2_NOTCOPYPEN, [](COLORREF p, COLORREF) { return ~p; }},
                      Rop2Case{"maskpennot", R2_MASKPENNOT, [](COLORREF p, COLORREF d) { return p & ~d; }},
                      Rop2Case{"not", R2_NOT, [](COLORREF, COLORREF d) { return ~d; }},
                      Rop2Case{"xorpen", R2_XORPEN, [](COLORREF p, COLORREF d) { return p ^ d; }},
                      Rop2Case{"notmaskpen", R2_NOTMASKPEN, [](COLORREF p, COLORREF d) { return ~(p & d); }},
                      Rop2Case{"maskpen", R2_MASKPEN, [](COLORREF p, COLORREF d) { return p & d; }},
                      Rop2Case{"notxorpen", R2_NOTXORPEN, [](COLORREF p, COLORREF d) { return ~(p ^ d); }},
                      Rop2Case{"nop", R2_NOP, [](COLORREF, COLORREF d) { return d; }},
                      Rop2Case{"mergenotpen", R2_MERGENOTPEN, [](COLORREF p, COLORREF d) { return ~p | d; }},
                      Rop2Case{"copypen", R2_COPYPEN, [](COLORREF p, COLORREF) { return p; }},
                      Rop2Case{"mergepennot", R2_MERGEPENNOT, [](COLORREF p, COLORREF d) { return p | ~d; }},
                      Rop2Case{"mergepen", R2_MERGEPEN, [](COLORREF p, COLORREF d) { return p | d; }},
                      Rop2Case{"white", R2_WHITE, [](COLORREF, COLORREF) -> COLORREF { return 0xFFFFFF; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lines, DottedPenInOpaqueModeFillsItsGapsWithTheBackgroundColour)
{
    ScratchDC s(40, 4, RGB(0, 0, 255));
    HPEN pen = ::CreatePen(PS_DOT, 1, kBlack);
    ::SelectObject(s.dc(), pen);
    ::SetBkColor(s.dc(), RGB(255, 0, 0));
    ::SetBkMode(s.dc(), TRANSPARENT);
    ::MoveToEx(s.dc(), 0, 1, nullptr);
    ::LineTo(s.dc(), 40, 1);
    auto row = s.Pixels();
    int dots = 0, gaps = 0;
    for (int x = 0; x < 39; ++x) {
        dots += row.at(x, 1) == kBlack;
        gaps += row.at(x, 1) == RGB(0, 0, 255);
    }
    EXPECT_GT(dots, 0);
    EXPECT_GT(gaps, 0) << "transparent mode leaves the gaps alone";

    ::SetBkMode(s.dc(), OPAQUE);
    ::MoveToEx(s.dc(), 0, 2, nullptr);
    ::LineTo(s.dc(), 40, 2);
    // Row 2 is fresh, so what the transparent line left on row 1 cannot count here. Blue in this
    // row would mean an unpainted gap.
    row = s.Pixels();
    for (int x = 0; x < 39; ++x)
        EXPECT_TRUE(row.at(x, 2) == kBlack || row.at(x, 2) == RGB(255, 0, 0)) << "pixel " << x;
    ::SelectObject(s.dc(), ::GetStockObject(BLACK_PEN));
    ::DeleteObject(pen);
}

TEST(Lines, NullPenDrawsNothingButMoves)
{
    ScratchDC s(10, 10);
    ::SelectObject(s.dc(), ::GetStockObject(NULL_PEN));
    ::MoveToEx(s.dc(), 0, 0, nullptr);
    ::LineTo(s.dc(), 9, 9);
    EXPECT_EQ(s.Pixels().Count(kWhite), 100);
    POINT p{};
    ::GetCurrentPositionEx(s.dc(), &p);
    // The pen affects only what is painted: the position still moves to (9, 9).
    EXPECT_EQ(p.x, 9);
}

}  // namespace
