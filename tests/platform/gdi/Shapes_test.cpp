/*
 * Checks which pixels the figure, region and clipping calls paint, drawing on small white scratch
 * DCs and reading the result back as a grid. Most expectations follow from one rule: left and top
 * edges belong to a box, right and bottom edges do not. The later tests turn to the DC itself, to
 * what its clip lets through, what SaveDC and RestoreDC bring back and how it treats a deleted
 * pen. Where a count or colour is wrong, many checks print a sketch of the pixels.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/gdi/GdiTestSupport.h"

using namespace gdi_test;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Keeps a solid brush selected for the length of a scope. It must be declared after the DC it
// works on, so that it is destroyed first and the DC still exists when the old brush goes back.
// The old brush is selected before the new one is deleted, which means that the DC is not left
// with a dead handle.
class Brushed {
public:
    Brushed(HDC dc, COLORREF color) : m_dc(dc), m_brush(::CreateSolidBrush(color)) { m_old = ::SelectObject(dc, m_brush); }
    ~Brushed()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_brush);
    }

private:
    HDC m_dc;
    HBRUSH m_brush;
    // The brush that was selected before. It is only put back and never deleted, since it belongs
    // to someone else.
    HGDIOBJ m_old;
};

TEST(Shapes, RectangleCoversLeftToRightMinusOneWithItsOutline)
{
    ScratchDC s(20, 20);
    Brushed brush(s.dc(), kRed);
    ::Rectangle(s.dc(), 2, 3, 12, 9);
    const auto g = s.Pixels();
    const RECT box = InkBox(g, kWhite);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 12);
    // InkBox gives right and bottom as exclusive edges too: the last ink is at (11, 8), the box
    // ends at (12, 9).
    EXPECT_EQ(box.bottom, 9) << Sketch(g, {0, 0, 14, 11}, kWhite);
    EXPECT_EQ(g.at(2, 3), kBlack);
    EXPECT_EQ(g.at(11, 8), kBlack);
    EXPECT_EQ(g.at(5, 5), kRed);
    // The box is 10 wide and 6 high: two full rows of 10, and two sides of 4 between them.
    EXPECT_EQ(g.Count(kBlack), 2 * 10 + 2 * 4);
}

struct BoxCase {
    const char* name;
    RECT box;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class RectangleBoxes : public ::testing::TestWithParam<BoxCase> {};

// Every pixel of the box: the pen on its edge, the brush inside, nothing
// outside; from the bar bodies of a chart to a large box.
TEST_P(RectangleBoxes, PutThePenOnTheEdgeAndTheBrushInside)
{
    const RECT b = GetParam().box;
    ScratchDC s(24, 24);
    Brushed brush(s.dc(), kRed);
    ::Rectangle(s.dc(), b.left, b.top, b.right, b.bottom);
    const auto g = s.Pixels();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            // In a box one or two pixels thin each pixel is an edge, so no brush colour is
            // expected at all. The "bar_body" case is three wide and keeps a single red column at
            // x = 6.
            const bool edge = inside && (x == b.left || x == b.right - 1 || y == b.top || y == b.bottom - 1);
            const COLORREF want = edge ? kBlack : inside ? kRed : kWhite;
            // Stops at the first wrong pixel, as otherwise a shifted box could print a sketch for
            // each of the 576.
            ASSERT_EQ(g.at(x, y), want) << "at " << x << "," << y << "\n" << Sketch(g, {0, 0, 24, 24}, kWhite);
        }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RectangleBoxes,
                         ::testing::Values(BoxCase{"two_by_two", {4, 4, 6, 6}}, BoxCase{"bar_body", {5, 2, 8, 19}},
                                           BoxCase{"flat", {2, 10, 20, 12}}, BoxCase{"large", {1, 3, 23, 21}},
                                           BoxCase{"one_wide", {7, 2, 8, 12}}, BoxCase{"one_high", {3, 9, 15, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, RectangleOutlinesCombineThroughTheRasterOperation)
{
    ScratchDC s(16, 16);
    Brushed brush(s.dc(), kRed);
    ::SetROP2(s.dc(), R2_XORPEN);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kGreen);
    HGDIOBJ old = ::SelectObject(s.dc(), pen);
    ::Rectangle(s.dc(), 2, 2, 10, 10);
    // The operation applies to pen and brush alike. White with the green pen gives RGB(255, 95,
    // 255) and white with the red brush gives RGB(0, 255, 255).
    EXPECT_EQ(s.Pixel(2, 2), kWhite ^ kGreen);
    EXPECT_EQ(s.Pixel(5, 5), kWhite ^ kRed);
    ::Rectangle(s.dc(), 2, 2, 10, 10);
    EXPECT_EQ(s.Pixels().Count(kWhite), 16 * 16) << "a second XOR box undoes the first";
    ::SelectObject(s.dc(), old);
    ::DeleteObject(pen);
}

// The brush a figure fills with follows what it depends on: the DC brush's
// colour, and the background colour behind a hatch.
TEST(Shapes, FillsFollowTheDcBrushColourAndTheBackgroundOfAHatch)
{
    // The colour of DC_BRUSH lives in the DC and the gaps of a hatch take the background colour,
    // so both change while the same brush stays selected. Each pair of boxes is drawn without
    // selecting again, which would show a fill that still used the earlier colour.
    ScratchDC s(40, 20);
    ::SelectObject(s.dc(), ::GetStockObject(DC_BRUSH));
    ::SetDCBrushColor(s.dc(), kRed);
    ::Rectangle(s.dc(), 0, 0, 10, 10);
    ::SetDCBrushColor(s.dc(), kGreen);
    ::Rectangle(s.dc(), 10, 0, 20, 10);
    HBRUSH hatch = ::CreateHatchBrush(HS_HORIZONTAL, kBlack);
    ::SelectObject(s.dc(), hatch);
    ::SetBkColor(s.dc(), kRed);
    ::Rectangle(s.dc(), 20, 0, 30, 10);
    ::SetBkColor(s.dc(), kGreen);
    ::Rectangle(s.dc(), 30, 0, 40, 10);
    ::SelectObject(s.dc(), ::GetStockObject(WHITE_BRUSH));
    ::DeleteObject(hatch);
    const auto g = s.Pixels();
    EXPECT_EQ(g.at(5, 5), kRed);
    EXPECT_EQ(g.at(15, 5), kGreen);
    // Row 3 lies between two hatch lines, where the background colour shows.
    EXPECT_EQ(g.at(25, 3), kRed) << Sketch(g, {0, 0, 40, 10}, kWhite);
    EXPECT_EQ(g.at(35, 3), kGreen);
}

TEST(Shapes, RectangleWithoutPenFillsOnePixelLessEachWay)
{
    ScratchDC s(20, 20);
    Brushed brush(s.dc(), kRed);
    ::SelectObject(s.dc(), ::GetStockObject(NULL_PEN));
    ::Rectangle(s.dc(), 2, 3, 12, 9);
    const auto g = s.Pixels();
    // Without a pen the last column and row stay unpainted: x runs from 2 to 10 and y from 3 to 7,
    // which is 9 by 5.
    EXPECT_EQ(g.Count(kRed), 9 * 5) << Sketch(g, {0, 0, 14, 11}, kWhite);
    EXPECT_EQ(g.at(11, 5), kWhite);
    EXPECT_EQ(g.at(5, 8), kWhite);
}

TEST(Shapes, InsideFramePenStaysInsideTheBox)
{
    ScratchDC s(30, 30);
    // An ordinary pen of width 5 is centred on the edge and would reach two pixels beyond the box.
    // This style moves the whole stroke inwards.
    HPEN pen = ::CreatePen(PS_INSIDEFRAME, 5, kBlack);
    HGDIOBJ old = ::SelectObject(s.dc(), pen);
    ::SelectObject(s.dc(), ::GetStockObject(NULL_BRUSH));
    ::Rectangle(s.dc(), 5, 5, 25, 25);
    const auto g = s.Pixels();
    const RECT box = InkBox(g, kWhite);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 25);
    EXPECT_EQ(box.bottom, 25) << Sketch(g, {0, 0, 30, 30}, kWhite);
    EXPECT_EQ(g.at(15, 15), kWhite) << "the null brush leaves the inside";
    ::SelectObject(s.dc(), old);
    ::DeleteObject(pen);
}

TEST(Shapes, EllipseStaysInsideItsBox)
{
    ScratchDC s(40, 40);
    Brushed brush(s.dc(), kGreen);
    ::Ellipse(s.dc(), 4, 6, 34, 26);
    // The ellipse has to touch all four sides of its box as well as stay within them, so the ink
    // box equals the given one.
    const RECT box = InkBox(s.Pixels(), kWhite);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 6);
    EXPECT_EQ(box.right, 34);
    EXPECT_EQ(box.bottom, 26);
    EXPECT_EQ(s.Pixel(19, 16), kGreen);
    EXPECT_EQ(s.Pixel(5, 7), kWhite) << "corners stay outside the ellipse";
}

TEST(Shapes, PolygonFillModesDifferInTheOverlap)
{
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    // The same star on two DCs that differ only in the fill mode, with no pen, so that any
    // difference comes from the fill.
    ScratchDC alternate(40, 40), winding(40, 40);
    for (auto* s : {&alternate, &winding}) {
        Brushed brush(s->dc(), kRed);
        ::SelectObject(s->dc(), ::GetStockObject(NULL_PEN));
        ::SetPolyFillMode(s->dc(), s == &alternate ? ALTERNATE : WINDING);
        ::Polygon(s->dc(), star, 5);
    }
    // The outline goes round the centre twice. Alternate mode fills where the number of crossings
    // is odd and leaves a hole, while winding mode fills wherever the count is not zero.
    EXPECT_EQ(alternate.Pixel(20, 20), kWhite) << Sketch(alternate.Pixels(), {0, 0, 40, 40}, kWhite);
    EXPECT_EQ(winding.Pixel(20, 20), kRed);
    EXPECT_EQ(alternate.Pixel(20, 8), kRed) << "a point of the star is filled either way";
    EXPECT_EQ(winding.Pixel(20, 8), kRed);
}

TEST(Shapes, PolygonRegionFillCoversThePixelsInside)
{
    ScratchDC s(30, 30);
    const POINT square[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    HRGN region = ::CreatePolygonRgn(square, 4, ALTERNATE);
    ASSERT_NE(region, nullptr);
    HBRUSH red = ::CreateSolidBrush(kRed);
    ASSERT_TRUE(::FillRgn(s.dc(), region, red));
    auto g = s.Pixels();
    // The corners at 15 are exclusive, so the square covers 5 to 14 each way, 10 by 10 pixels.
    // FillRgn uses the brush it is given and draws no outline.
    EXPECT_EQ(g.Count(kRed), 100) << Sketch(g, {0, 0, 20, 20}, kWhite);
    EXPECT_EQ(g.at(5, 5), kRed);
    EXPECT_EQ(g.at(14, 14), kRed);
    EXPECT_EQ(g.at(15, 15), kWhite);

    // A triangle: every filled pixel is one the region holds, and the other way round.
    const POINT triangle[] = {{2, 28}, {26, 28}, {14, 18}};
    HRGN tri = ::CreatePolygonRgn(triangle, 3, WINDING);
    HBRUSH green = ::CreateSolidBrush(kGreen);
    ::FillRgn(s.dc(), tri, green);
    g = s.Pixels();
    int mismatches = 0, inside = 0;
    // These rows hold the whole triangle, which spans 18 to 28, and start below the red square,
    // which ends at row 14.
    for (int y = 16; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = ::PtInRegion(tri, x, y);
            inside += in;
            // Counts a pixel that is wrong in either direction: in the region but not green, or
            // green but not in the region.
            mismatches += in != (g.at(x, y) == kGreen);
        }
    // Keeps the comparison from passing on an empty region. The triangle has an area of 24 * 10 /
    // 2 = 120.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(mismatches, 0);
    RECT box{};
    EXPECT_EQ(::GetRgnBox(tri, &box), COMPLEXREGION);
    // The exact start of the widest row depends on how the slanted edge is rounded, so one pixel
    // of play is allowed.
    EXPECT_GE(box.left, 2);
    EXPECT_LE(box.left, 3);
    EXPECT_EQ(box.bottom, 28);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(region), static_cast<HGDIOBJ>(tri), static_cast<HGDIOBJ>(red),
                      static_cast<HGDIOBJ>(green)})
        ::DeleteObject(o);
}

TEST(Shapes, FrameRgnPaintsOnlyTheBorderOfTheRegion)
{
    ScratchDC s(20, 20);
    HRGN region = ::CreateRectRgn(2, 2, 12, 10);
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    ::FrameRgn(s.dc(), region, black, 2, 1);
    const auto g = s.Pixels();
    EXPECT_EQ(g.at(2, 5), kBlack);
    EXPECT_EQ(g.at(3, 5), kBlack);
    EXPECT_EQ(g.at(4, 5), kWhite) << Sketch(g, {0, 0, 14, 12}, kWhite);
    EXPECT_EQ(g.at(6, 2), kBlack);
    EXPECT_EQ(g.at(6, 3), kWhite);
    // The border is 2 pixels wide at the sides and 1 high at the top and bottom. That leaves (10 -
    // 4) by (8 - 2) = 6 by 6 pixels unpainted in a region of 10 by 8.
    EXPECT_EQ(g.Count(kBlack), 10 * 8 - 6 * 6);
    ::DeleteObject(region);
}

// One way of combining two squares of 100 pixels that share 50. The expected value is the kind of
// region returned: "or" gives a single 15 by 10 rectangle and is simple, "xor" leaves two separate
// strips and is complex.
struct CombineCase {
    const char* name;
    int mode;
    int expected;
    int pixels;
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const CombineCase& c, std::ostream* os) { *os << c.name; }

class Combine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combine, GivesTheRegionAndItsKind)
{
    const CombineCase& c = GetParam();
    HRGN a = ::CreateRectRgn(0, 0, 10, 10);
    HRGN b = ::CreateRectRgn(5, 0, 15, 10);
    // CombineRgn writes into a region that must already exist, so an empty one is created first.
    // Its old content does not matter.
    HRGN out = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::CombineRgn(out, a, b, c.mode), c.expected);
    int count = 0;
    // Scans one pixel beyond the union on each side, so that a region grown too large shows in the
    // count.
    for (int y = -1; y < 11; ++y)
        for (int x = -1; x < 16; ++x)
            count += ::PtInRegion(out, x, y);
    EXPECT_EQ(count, c.pixels);
    for (HRGN r : {a, b, out})
        ::DeleteObject(r);
}

INSTANTIATE_TEST_SUITE_P(Regions, Combine,
                         ::testing::Values(CombineCase{"and", RGN_AND, SIMPLEREGION, 50},
                                           CombineCase{"or", RGN_OR, SIMPLEREGION, 150},
                                           CombineCase{"xor", RGN_XOR, COMPLEXREGION, 100},
                                           CombineCase{"diff", RGN_DIFF, SIMPLEREGION, 50},
                                           CombineCase{"copy", RGN_COPY, SIMPLEREGION, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, ArcsRunCounterClockwiseUnlessToldOtherwise)
{
    // From the ray to the right of the centre to the ray above it.
    auto draw = [](int direction) {
        // Held by pointer so that the picture can be returned and outlive the lambda.
        auto s = std::make_unique<ScratchDC>(41, 41);
        ::SetArcDirection(s->dc(), direction);
        ::Arc(s->dc(), 0, 0, 41, 41, 40, 20, 20, 0);
        return s;
    };
    const auto ccw = draw(AD_COUNTERCLOCKWISE);
    const auto cw = draw(AD_CLOCKWISE);
    // Counts black pixels in one quarter. The strip from 18 to 21 around both centre lines is left
    // out, because the arc begins and ends there and its end pixels could count for a neighbouring
    // quarter.
    auto quadrantInk = [](const ScratchDC& s, bool right, bool top) {
        const auto g = s.Pixels();
        int n = 0;
        for (int y = top ? 0 : 22; y < (top ? 18 : 41); ++y)
            for (int x = right ? 22 : 0; x < (right ? 41 : 18); ++x)
                n += g.at(x, y) == kBlack;
        return n;
    };
    EXPECT_GT(quadrantInk(*ccw, true, true), 10) << Sketch(ccw->Pixels(), {0, 0, 41, 41}, kWhite);
    EXPECT_EQ(quadrantInk(*ccw, false, false), 0);
    // With the same two rays, clockwise drawing takes the other three quarters and leaves the
    // upper right empty.
    EXPECT_EQ(quadrantInk(*cw, true, true), 0) << Sketch(cw->Pixels(), {0, 0, 41, 41}, kWhite);
    EXPECT_GT(quadrantInk(*cw, false, false), 10);
}

TEST(Shapes, PieFillsItsSliceOnly)
{
    ScratchDC s(41, 41);
    Brushed brush(s.dc(), kRed);
    // The lower-left quarter, counter-clockwise from the left ray to the bottom ray.
    ::Pie(s.dc(), 0, 0, 41, 41, 0, 20, 20, 40);
    // The three probes lie equally far from the centre at (20, 20), so only the angle decides
    // which one is filled.
    EXPECT_EQ(s.Pixel(10, 30), kRed) << Sketch(s.Pixels(), {0, 0, 41, 41}, kWhite);
    EXPECT_EQ(s.Pixel(30, 10), kWhite);
    EXPECT_EQ(s.Pixel(30, 30), kWhite);
}

// ---------------------------------------------------------------------------
// Clipping and saved states

TEST(Clipping, IntersectAndExcludeLimitWhatFillsReach)
{
    ScratchDC s(30, 30);
    EXPECT_EQ(::IntersectClipRect(s.dc(), 5, 5, 25, 25), SIMPLEREGION);
    // Cutting a hole out of the middle leaves a region that is no longer one rectangle. The clip
    // box below still reports the outer bounds, 5 to 25.
    EXPECT_EQ(::ExcludeClipRect(s.dc(), 10, 10, 20, 20), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(::GetClipBox(s.dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 25);
    HBRUSH red = ::CreateSolidBrush(kRed);
    const RECT all{0, 0, 30, 30};
    ::FillRect(s.dc(), &all, red);
    const auto g = s.Pixels();
    EXPECT_EQ(g.Count(kRed), 20 * 20 - 10 * 10);
    EXPECT_EQ(g.at(4, 4), kWhite);
    EXPECT_EQ(g.at(15, 15), kWhite);
    EXPECT_EQ(::GetPixel(s.dc(), 15, 15), CLR_INVALID) << "pixels outside the clip cannot be read";

    // A null region removes the clip altogether, so the next fill reaches all 30 * 30 = 900
    // pixels, the hole included.
    EXPECT_EQ(::SelectClipRgn(s.dc(), nullptr), SIMPLEREGION);
    ::FillRect(s.dc(), &all, red);
    EXPECT_EQ(s.Pixels().Count(kRed), 900);
    ::DeleteObject(red);
}

TEST(Clipping, ClipRegionsAreDeviceCoordinatesAndTheClipBoxIsLogical)
{
    ScratchDC s(40, 40);
    ::SetWindowOrgEx(s.dc(), -10, -10, nullptr);  // logical (0, 0) is device (10, 10)
    // The region is given in device pixels and is not moved by the window origin. GetClipBox
    // converts back, so device 10 to 20 is reported as logical 0 to 10.
    HRGN region = ::CreateRectRgn(10, 10, 20, 20);
    ::SelectClipRgn(s.dc(), region);
    ::DeleteObject(region);  // the DC holds its own copy
    RECT box{};
    ::GetClipBox(s.dc(), &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    ::SetPixel(s.dc(), 0, 0, kRed);
    EXPECT_EQ(s.Pixel(10, 10), kRed);
    // PtVisible takes logical points: (9, 9) is device (19, 19), the last pixel of the clip, and
    // (10, 10) is just past it.
    EXPECT_TRUE(::PtVisible(s.dc(), 9, 9));
    EXPECT_FALSE(::PtVisible(s.dc(), 10, 10));
}

TEST(Clipping, RestoreDcBringsBackObjectsModesAndClip)
{
    ScratchDC s(20, 20);
    HPEN red = ::CreatePen(PS_SOLID, 1, kRed);
    // SaveDC returns the depth of the saved state, 1 for the first, and that number is what
    // RestoreDC is given later.
    const int level = ::SaveDC(s.dc());
    EXPECT_EQ(level, 1);
    ::SelectObject(s.dc(), red);
    ::SetROP2(s.dc(), R2_XORPEN);
    ::SetTextColor(s.dc(), kGreen);
    ::IntersectClipRect(s.dc(), 0, 0, 5, 5);
    ::SetViewportOrgEx(s.dc(), 3, 3, nullptr);
    EXPECT_EQ(::SaveDC(s.dc()), 2);
    ::SetROP2(s.dc(), R2_NOT);
    // Going back to level 1 also drops the second saved state. The DC returns to what it was
    // before the red pen was selected, not to the XOR mode that the second save recorded.
    ASSERT_TRUE(::RestoreDC(s.dc(), level));
    EXPECT_EQ(::GetCurrentObject(s.dc(), OBJ_PEN), ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(::GetROP2(s.dc()), R2_COPYPEN);
    EXPECT_EQ(::GetTextColor(s.dc()), kBlack);
    POINT origin{};
    ::GetViewportOrgEx(s.dc(), &origin);
    EXPECT_EQ(origin.x, 0);
    RECT box{};
    ::GetClipBox(s.dc(), &box);
    EXPECT_EQ(box.right, 20);
    // -1 means the most recently saved state, and both have been used up.
    EXPECT_FALSE(::RestoreDC(s.dc(), -1)) << "nothing is saved any more";
    ::DeleteObject(red);
}

TEST(Clipping, DeletingASelectedPenLeavesTheDcUsable)
{
    ScratchDC s(10, 10);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kRed);
    ::SelectObject(s.dc(), pen);
    EXPECT_TRUE(::DeleteObject(pen));
    // The handle is dead at once, yet the line below must still come out red: the DC draws with
    // the pen it holds and does not look the handle up again.
    EXPECT_EQ(::GetObjectType(pen), 0u);
    ::MoveToEx(s.dc(), 0, 5, nullptr);
    ::LineTo(s.dc(), 10, 5);
    EXPECT_EQ(s.Pixel(4, 5), kRed) << "the DC keeps the pen it holds";
    ::SelectObject(s.dc(), ::GetStockObject(BLACK_PEN));
}

}  // namespace
