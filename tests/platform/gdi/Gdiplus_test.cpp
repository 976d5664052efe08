// GDI+ on the drawing layer: shapes and colours where they must be, not
// pixel-exact smoothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/MemDC.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/gdi/GdiTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace Gdiplus;
using namespace gdi_test;

namespace {

// GDI+ running for the test's length.
class GdiplusOn {
public:
    // Expects rather than asserts, since a fatal assertion cannot return out of a constructor; if
    // start-up fails the test is marked failed but its body still runs, with m_token at zero.
    GdiplusOn()
    {
        GdiplusStartupInput input;
        EXPECT_EQ(GdiplusStartup(&m_token, &input, nullptr), Ok);
    }
    // The tests that use this guard declare it before their Graphics, brushes, pens, fonts and
    // bitmaps. Locals are destroyed in reverse order, so those objects go while GDI+ is still
    // running. Declaring one ahead of the guard would make it outlive the shut-down.
    ~GdiplusOn() { GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};

// COLORREF keeps red in its low byte (0x00BBGGRR) while Color keeps blue there, with alpha on top
// (0xAARRGGBB). The conversion swaps the two and makes the colour opaque: 0xFF6900 becomes
// 0xFF0069FF. Passing a COLORREF straight to Color would exchange red and blue and leave alpha at
// 0.
Color FromColorRef(COLORREF c)
{
    Color color;
    color.SetFromCOLORREF(c);
    return color;
}

// The point at `radius` from the centre in a GDI+ direction (degrees
// clockwise from 3 o'clock).
POINT AtAngle(double cx, double cy, double radius, double degrees)
{
    // Device y grows downwards, so adding the sine turns clockwise: from centre (100, 100) with
    // radius 80, 90 degrees gives (100, 180), straight below. Each coordinate is rounded to the
    // nearest pixel, so a point can lie up to half a pixel off the circle on each axis.
    const double r = degrees * M_PI / 180.0;
    return POINT{static_cast<LONG>(std::lround(cx + radius * std::cos(r))),
                 static_cast<LONG>(std::lround(cy + radius * std::sin(r)))};
}

// Compares channel by channel, and a difference equal to the tolerance still passes. The byte
// channels are promoted to int before the subtraction, so a negative difference reaches abs intact
// instead of wrapping.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// ---------------------------------------------------------------------------
// Start-up

TEST(GdiplusStartup, TokensKeepItRunningAndBadRequestsFail)
{
    ScratchDC s(10, 10);
    {
        // The inner block ends this Graphics before the first start-up, so no object made without
        // GDI+ lives on into the running part. The status is checked twice: as left by the
        // constructor, and as returned by a later call on the same object.
        Graphics before(s.dc());
        EXPECT_EQ(before.GetLastStatus(), GdiplusNotInitialized);
        SolidBrush red(Color(255, 0, 0));
        EXPECT_EQ(before.FillRectangle(&red, 0, 0, 10, 10), GdiplusNotInitialized);
        EXPECT_EQ(s.Pixel(5, 5), kWhite) << "nothing drawn before start-up";
    }

    // Each successful start-up hands out its own token, to be given back once. Shutting down the
    // first must leave the second in force, so the Graphics made in between still works; its block
    // closes before the second token is returned.
    ULONG_PTR first = 0, second = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
    EXPECT_NE(first, second);
    GdiplusShutdown(first);
    {
        Graphics g(s.dc());
        EXPECT_EQ(g.GetLastStatus(), Ok) << "one live token keeps it running";
    }
    GdiplusShutdown(second);
    EXPECT_EQ(Graphics(s.dc()).GetLastStatus(), GdiplusNotInitialized) << "the last shut-down ends it";

    // The refused requests below need no shut-down, because only a successful start-up yields a
    // token to return. The one success at the end, with noThread and an output structure, is
    // paired with its own.
    ULONG_PTR token = 0;
    GdiplusStartupInput version2;
    version2.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&token, &version2, nullptr), UnsupportedGdiplusVersion);
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
    // TRUE suppresses the background thread. The caller must then run the notification hooks
    // itself, and these come back through the output structure, so a null output is refused with
    // this input although it is accepted with a plain one.
    GdiplusStartupInput noThread(nullptr, TRUE);
    EXPECT_EQ(GdiplusStartup(&token, &noThread, nullptr), InvalidParameter) << "the hooks need somewhere to go";
    GdiplusStartupOutput output;
    ASSERT_EQ(GdiplusStartup(&token, &noThread, &output), Ok);
    EXPECT_NE(output.NotificationHook, nullptr);
    GdiplusShutdown(token);
}

// ---------------------------------------------------------------------------
// The fund-flow pie: inflow classes on the right half from 12 o'clock,
// outflow classes on the left half from 6 o'clock, a caption below.

TEST(GdiplusDrawing, FundFlowPieHasEachSegmentWhereItsShareSays)
{
    // The four shares of each half add up to 100 and a half is 180 degrees, so one percent takes
    // 1.8 degrees. The colours are COLORREF values, red in the low byte, which lets them be
    // compared directly with pixels read back later.
    GdiplusOn on;
    const COLORREF inflow[4] = {0x0000FF, 0xC800FF, 0x005FFF, 0x00CEFF};
    const COLORREF outflow[4] = {0xFF6900, 0x2CC17F, 0xFFFF00, 0x00FF00};
    const float inShare[4] = {40, 30, 20, 10};
    const float outShare[4] = {10, 20, 30, 40};
    const int left = 20, top = 20, side = 160;  // the pie's square
    // The centre is (100, 100) and the radius 80, in logical coordinates. The viewport origin
    // moved by (4, 6) puts the same centre at device pixel (104, 106).
    const double cx = left + side / 2.0, cy = top + side / 2.0, r = side / 2.0;

    // Through a double buffer over a target whose viewport is moved: GDI+
    // draws in the logical coordinates the DC has.
    ScratchDC target(220, 230, kBlack);
    ::SetViewportOrgEx(target.dc(), 4, 6, nullptr);
    ::IntersectClipRect(target.dc(), 0, 0, 210, 220);
    {
        // The block closes before the target is read, so both the buffer and the Graphics on it
        // are gone by then. The Graphics is declared after the buffer and is therefore destroyed
        // first, while the DC it draws on still exists.
        CDC* pDC = CDC::FromHandle(target.dc());
        CMemDC mem(pDC);
        mem.FillSolidRect(0, 0, 210, 220, kBlack);
        Graphics g(mem.m_hDC);
        ASSERT_EQ(g.SetSmoothingMode(SmoothingModeAntiAlias), Ok);
        // Inflow shares of 40, 30, 20 and 10 sweep 72, 54, 36 and 18 degrees, so the segments
        // start at -90, -18, 36 and 72 and the last one ends at 90, where the outflow half begins.
        float start = -90;
        for (int k = 0; k < 4; ++k) {
            SolidBrush brush(FromColorRef(inflow[k]));
            const float sweep = inShare[k] * 1.8f;
            EXPECT_EQ(g.FillPie(&brush, left, top, side, side, start, sweep), Ok);
            start = std::min(start + sweep, 90.0f);
        }
        start = 90;
        // Outflow is laid down from the last class to the first: sweeps of 72, 54, 36 and 18
        // degrees start at 90, 162, 216 and 252 and end at 270, which is 12 o'clock again. The
        // factor 0.005 * 360 is the same 1.8 degrees per percent.
        for (int k = 3; k >= 0; --k) {
            SolidBrush brush(FromColorRef(outflow[k]));
            EXPECT_EQ(g.FillPie(&brush, left, top, side, side, start, outShare[k] * 1.8f), Ok);
            start += outShare[k] * 0.005f * 360;
        }
        Font caption("宋体", 14, FontStyleRegular, UnitPoint);
        ASSERT_EQ(caption.GetLastStatus(), Ok);
        // Both end colours are the same opaque yellow, so the gradient has no variation of its
        // own. Any other shade in the caption can then only come from smoothing against the black
        // background, which the count of colours below relies on.
        LinearGradientBrush yellow(Point(0, 0), Point(100, 0), Color(0xFFFFFF00), Color(0xFFFFFF00));
        StringFormat centred;
        centred.SetAlignment(StringAlignmentCenter);
        EXPECT_EQ(g.DrawString(u"资金流向统计", -1, &caption, PointF(static_cast<REAL>(cx), 190), &centred, &yellow), Ok);
    }
    const std::string picture = testing_support::PicturePath("fund_flow_pie.png");
    ASSERT_TRUE(tidemark::testing::SavePng(target.bitmap(), picture)) << picture;

    const PixelGrid g = target.Pixels();
    // The pie was drawn in logical coordinates but the grid holds device pixels, so the viewport
    // origin (4, 6) is added here. Without it the probes would miss their spots by that much.
    auto probe = [&](double radius, double degrees) {
        const POINT p = AtAngle(cx + 4, cy + 6, radius, degrees);
        return g.at(p.x, p.y);
    };
    // Each inflow class at the middle of its sweep, clockwise from -90.
    double start = -90;
    // Probing half way through a sweep keeps clear of the smoothed borders between neighbours.
    // Class 0 is sampled at -90 + 36 = -54 degrees, at radii 24 and 64, so a segment has to be
    // filled both near the centre and near the rim.
    for (int k = 0; k < 4; ++k) {
        const double sweep = inShare[k] * 1.8;
        for (double radius : {r * 0.3, r * 0.8})
            EXPECT_EQ(probe(radius, start + sweep / 2), inflow[k]) << "inflow class " << k << " at radius " << radius;
        start += sweep;
    }
    start = 90;
    // This must walk the classes in the same descending order as the drawing loop, or the angles
    // would belong to other segments. Class 3 is sampled at 90 + 36 = 126 degrees, 48 pixels from
    // the centre.
    for (int k = 3; k >= 0; --k) {
        const double sweep = outShare[k] * 1.8;
        EXPECT_EQ(probe(r * 0.6, start + sweep / 2), outflow[k]) << "outflow class " << k;
        start += sweep;
    }
    // Outside the disc the background stays; the rim is smoothed.
    EXPECT_EQ(probe(r + 3, 0), kBlack);
    EXPECT_EQ(probe(r + 3, 135), kBlack);
    EXPECT_EQ(g.at(4 + left, 6 + top), kBlack) << "the square's corner lies outside the disc";
    // Along the rim of one segment, pixels part covered blend it with the background.
    int blended = 0;
    for (double degrees : {30.0, 45.0, 60.0})
        for (double d = r - 2; d <= r + 2; d += 0.5) {
            const COLORREF c = probe(d, degrees);
            blended += c != kBlack && c != inflow[2];
        }
    EXPECT_GT(blended, 0) << "the rim is smoothed";

    // The caption: yellow ink centred below the pie.
    const RECT below{0, 6 + 185, 220, 230};
    // The search starts at device row 191. The pie's square ends at 20 + 160 + 6 = 186, so none of
    // its colours can be taken for caption ink.
    const RECT ink = InkBox(g, kBlack, below);
    // With no ink InkBox returns its starting box, left at the grid's width and right at -1, so
    // this comparison fails and stops the test before the centre and width are worked out from
    // meaningless edges.
    ASSERT_LT(ink.left, ink.right) << "the caption has ink";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, cx + 4, 3) << "centred on the pie";
    // At 96 dots per inch 14 points are about 18.7 pixels, so six full-width characters take about
    // 112. The bounds of 84 and 120 leave room for the blank margins within the characters.
    EXPECT_GT(ink.right - ink.left, 6 * 14) << "six characters of 14 points";
    EXPECT_LT(ink.right - ink.left, 6 * 20);
    int yellow = 0, other = 0;
    for (int y = below.top; y < below.bottom; ++y)
        for (int x = below.left; x < below.right; ++x) {
            const COLORREF c = g.at(x, y);
            if (c == kBlack)
                continue;
            // Yellow blended with black scales red and green alike and leaves blue at zero, so
            // equal red and green without blue accepts every shade of smoothing and rejects any
            // other tint.
            const bool yellowish = GetRValue(c) == GetGValue(c) && GetBValue(c) == 0;
            (yellowish ? yellow : other)++;
        }
    EXPECT_GE(yellow, 100) << "smoothed strokes are shades of yellow";
    EXPECT_EQ(other, 0) << "and nothing else";
}

// ---------------------------------------------------------------------------
// Exact edges where smoothing is off

struct EdgeCase {
    // Also used as the test's name suffix when the suite is instantiated, so it must be unique
    // among the cases and hold only letters, digits and underscores.
    const char* name;
    SmoothingMode smoothing;
    PixelOffsetMode offset;
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class GdiplusEdges : public ::testing::TestWithParam<EdgeCase> {};

// A rectangle at (10, 5) sized 20 by 10 owns columns 10 to 29 and rows 5 to 14; its right and
// bottom edges are exclusive. The exact count of 200 rules out stray or blended pixels, and the
// four corner probes rule out a rectangle of the right size in the wrong place.
TEST_P(GdiplusEdges, RectanglesCoverTheirPixelsExactly)
{
    GdiplusOn on;
    ScratchDC s(40, 30, kWhite);
    Graphics g(s.dc());
    g.SetSmoothingMode(GetParam().smoothing);
    g.SetPixelOffsetMode(GetParam().offset);
    SolidBrush blue(Color(0, 0, 255));
    ASSERT_EQ(g.FillRectangle(&blue, 10, 5, 20, 10), Ok);
    const PixelGrid p = s.Pixels();
    EXPECT_EQ(p.Count(RGB(0, 0, 255)), 20 * 10) << Sketch(p, RECT{0, 0, 40, 30}, kWhite);
    EXPECT_EQ(p.at(10, 5), RGB(0, 0, 255));
    EXPECT_EQ(p.at(29, 14), RGB(0, 0, 255));
    EXPECT_EQ(p.at(30, 14), kWhite);
    EXPECT_EQ(p.at(29, 15), kWhite);
}

// The smoothed case needs the half-pixel offset: it puts pixel borders on whole coordinates, so
// whole-number edges cover each pixel fully or not at all. With pixel centres on whole
// coordinates, smoothing would leave the border pixels half covered and the exact count would
// fail.
INSTANTIATE_TEST_SUITE_P(Gdiplus, GdiplusEdges,
                         ::testing::Values(EdgeCase{"no_smoothing", SmoothingModeNone, PixelOffsetModeDefault},
                                           EdgeCase{"default", SmoothingModeDefault, PixelOffsetModeNone},
                                           EdgeCase{"smoothed_half_offset", SmoothingModeAntiAlias,
                                                    PixelOffsetModeHalf}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GdiplusDrawing, OnePixelLinesLieOnTheirCoordinate)
{
    GdiplusOn on;
    ScratchDC s(40, 20, kWhite);
    Graphics g(s.dc());
    Pen red(Color(255, 0, 0));
    ASSERT_EQ(g.DrawLine(&red, 5, 8, 30, 8), Ok);
    Point zigzag[] = {{5, 12}, {15, 12}, {15, 16}};
    ASSERT_EQ(g.DrawLines(&red, zigzag, 3), Ok);
    const PixelGrid p = s.Pixels();
    // The check stops at column 29 and leaves the end point, column 30, open. The rows above and
    // below must stay white, which holds the line to one pixel of thickness centred on its
    // coordinate.
    for (int x = 5; x <= 29; ++x)
        EXPECT_EQ(p.at(x, 8), RGB(255, 0, 0)) << x << Sketch(p, RECT{0, 0, 40, 20}, kWhite);
    EXPECT_EQ(p.at(20, 7), kWhite);
    EXPECT_EQ(p.at(20, 9), kWhite);
    EXPECT_EQ(p.at(10, 12), RGB(255, 0, 0));
    EXPECT_EQ(p.at(15, 14), RGB(255, 0, 0)) << "the second segment goes down";
    // A single point spans no segment and a line needs a pen, so both calls must report a bad
    // parameter instead of quietly drawing nothing.
    EXPECT_EQ(g.DrawLines(&red, zigzag, 1), InvalidParameter);
    EXPECT_EQ(g.DrawLine(nullptr, 0, 0, 5, 5), InvalidParameter);
}

// ---------------------------------------------------------------------------
// Paths, polygons and gradients

TEST(GdiplusDrawing, RingSegmentPathFillsBetweenItsArcs)
{
    GdiplusOn on;
    // A gauge sector: out along its start, clockwise on the outer circle, in
    // along its end, back on the inner circle.
    const float cx = 60, cy = 60, outer = 50, inner = 40, start = -150, sweep = 30;
    GraphicsPath path;
    // The ends are rounded to whole pixels: the inner point comes to (25, 40) and the outer to
    // (17, 35). They can lie a fraction of a pixel off the arcs, and the path joins such gaps with
    // straight pieces because all parts belong to one open figure.
    const POINT a = AtAngle(cx, cy, inner, start), b = AtAngle(cx, cy, outer, start);
    path.AddLine(a.x, a.y, b.x, b.y);
    path.AddArc(cx - outer, cy - outer, 2 * outer, 2 * outer, start, sweep);
    const POINT c = AtAngle(cx, cy, outer, start + sweep), d = AtAngle(cx, cy, inner, start + sweep);
    path.AddLine(c.x, c.y, d.x, d.y);
    // The negative sweep runs back from -120 to -150 degrees, to where the first line began. A
    // positive one would carry on away from the start, and closing the figure would then cut
    // across the ring.
    path.AddArc(cx - inner, cy - inner, 2 * inner, 2 * inner, start + sweep, -sweep);
    path.CloseFigure();

    // The point lies at -135 degrees, half way through the sweep, and at radius 45, half way
    // between the arcs. The three that follow each leave the sector in one way: too near the
    // centre, too far out, or 10 degrees past its end. The same four are used for the hit test and
    // for the fill.
    const POINT mid = AtAngle(cx, cy, 45, start + sweep / 2);
    EXPECT_TRUE(path.IsVisible(static_cast<INT>(mid.x), static_cast<INT>(mid.y)));
    const POINT inside = AtAngle(cx, cy, 30, start + sweep / 2), beyond = AtAngle(cx, cy, 55, start + sweep / 2);
    const POINT after = AtAngle(cx, cy, 45, start + sweep + 10);
    EXPECT_FALSE(path.IsVisible(static_cast<INT>(inside.x), static_cast<INT>(inside.y)));
    EXPECT_FALSE(path.IsVisible(static_cast<INT>(beyond.x), static_cast<INT>(beyond.y)));
    EXPECT_FALSE(path.IsVisible(static_cast<INT>(after.x), static_cast<INT>(after.y)));

    ScratchDC s(120, 120, kWhite);
    Graphics g(s.dc());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    SolidBrush green(FromColorRef(0x237B3F));
    ASSERT_EQ(g.FillPath(&green, &path), Ok);
    EXPECT_EQ(s.Pixel(mid.x, mid.y), 0x237B3Fu);
    EXPECT_EQ(s.Pixel(inside.x, inside.y), kWhite);
    EXPECT_EQ(s.Pixel(beyond.x, beyond.y), kWhite);
    EXPECT_EQ(s.Pixel(after.x, after.y), kWhite);
    EXPECT_EQ(s.Pixel(static_cast<int>(cx), static_cast<int>(cy)), kWhite);
}

TEST(GdiplusDrawing, PolygonAndEllipseFillTheirInsides)
{
    GdiplusOn on;
    ScratchDC s(100, 100, kWhite);
    Graphics g(s.dc());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // A needle kite pointing up, and the disc at its hub.
    PointF kite[] = {{45, 60}, {50, 10}, {55, 60}, {50, 70}};
    SolidBrush red(Color(255, 0, 0)), hub(FromColorRef(0x005A5A));
    // The kite goes first and the disc over it. Pixel (50, 60) lies inside both shapes, so finding
    // the hub's colour there proves the later fill covers the earlier one.
    ASSERT_EQ(g.FillPolygon(&red, kite, 4), Ok);
    ASSERT_EQ(g.FillEllipse(&hub, 46, 56, 8, 8), Ok);
    EXPECT_EQ(s.Pixel(50, 30), RGB(255, 0, 0));
    EXPECT_EQ(s.Pixel(50, 60), 0x005A5Au);
    EXPECT_EQ(s.Pixel(40, 30), kWhite);
    EXPECT_EQ(s.Pixel(50, 5), kWhite);
    // The cast names the point type, since a bare nullptr would fit the overloads for whole and
    // for fractional points equally well.
    EXPECT_EQ(g.FillPolygon(&red, static_cast<const PointF*>(nullptr), 3), InvalidParameter);
}

TEST(GdiplusDrawing, LinearGradientsBlendAndTileBeyondTheirLine)
{
    GdiplusOn on;
    ScratchDC s(200, 20, kWhite);
    Graphics g(s.dc());
    // The blend follows x / 100: column 50 is half red and half blue. Pixels are sampled near but
    // not exactly at the ends, so the comparisons allow a few levels of difference.
    LinearGradientBrush across(RectF(0, 0, 100, 10), Color(255, 0, 0), Color(0, 0, 255), LinearGradientModeHorizontal);
    ASSERT_EQ(g.FillRectangle(&across, 0, 0, 100, 10), Ok);
    EXPECT_TRUE(Near(s.Pixel(0, 5), RGB(255, 0, 0), 8)) << std::hex << s.Pixel(0, 5);
    EXPECT_TRUE(Near(s.Pixel(99, 5), RGB(0, 0, 255), 8)) << std::hex << s.Pixel(99, 5);
    EXPECT_TRUE(Near(s.Pixel(50, 5), RGB(127, 0, 127), 8)) << std::hex << s.Pixel(50, 5);

    // From (0, 0) to (50, 0), tiled: x = 75 is half way again.
    LinearGradientBrush tiled(Point(0, 10), Point(50, 10), Color(0, 0, 0), Color(255, 255, 255));
    // Tiling restarts the gradient at its first colour every 50 pixels, so column 51 is one step
    // in, about 5 of 255 and nearly black. A mirrored wrap would give nearly white there, while
    // columns 25 and 75 would look the same under both.
    ASSERT_EQ(tiled.GetWrapMode(), WrapModeTile);
    ASSERT_EQ(g.FillRectangle(&tiled, 0, 10, 200, 10), Ok);
    EXPECT_TRUE(Near(s.Pixel(25, 15), RGB(127, 127, 127), 8)) << std::hex << s.Pixel(25, 15);
    EXPECT_TRUE(Near(s.Pixel(75, 15), RGB(127, 127, 127), 8)) << std::hex << s.Pixel(75, 15);
    EXPECT_TRUE(Near(s.Pixel(51, 15), RGB(0, 0, 0), 12)) << std::hex << s.Pixel(51, 15);

    // The array receives the start colour and then the end colour, so index 1 must be the blue
    // given second to the constructor.
    Color both[2];
    ASSERT_EQ(across.GetLinearColors(both), Ok);
    EXPECT_EQ(both[1].GetValue(), Color::Blue);
    LinearGradientBrush nowhere(PointF(5, 5), PointF(5, 5), Color::Red, Color::Blue);
    EXPECT_NE(nowhere.GetLastStatus(), Ok) << "a gradient needs a direction";
}

// ---------------------------------------------------------------------------
// Text

TEST(GdiplusText, SongTextIsPlacedByItsFormat)
{
    GdiplusOn on;
    ScratchDC s(200, 40, kWhite);
    Graphics g(s.dc());
    // The single-bit hint turns smoothing off for text. The count of other colours at the end of
    // the test depends on it, as smoothed strokes would add lighter blues.
    g.SetTextRenderingHint(TextRenderingHintSingleBitPerPixelGridFit);
    Font song(u"宋体", 12, FontStyleRegular, UnitPixel);
    ASSERT_TRUE(song.IsAvailable());
    SolidBrush blue(Color(0, 0, 255));

    RectF measured;
    // The typographic format adds no side margins, so the width is the bare advance of the
    // characters. The next measurement passes no format, and the default one adds 12 / 6 = 2
    // pixels on each side.
    ASSERT_EQ(g.MeasureString("浦发银行", -1, &song, PointF(0, 0), StringFormat::GenericTypographic(), &measured), Ok);
    EXPECT_FLOAT_EQ(measured.Width, 48) << "four 12-pixel characters";
    RectF padded;
    ASSERT_EQ(g.MeasureString("浦发银行", -1, &song, PointF(0, 0), &padded), Ok);
    EXPECT_FLOAT_EQ(padded.Width, 48 + 2 * 2) << "a sixth of the em on each side";
    RectF wrapped;
    INT lines = 0;
    // The box is exactly one padded line wide: 4 * 12 + 2 * 2 = 52. Four characters fit, the fifth
    // must wrap, and eight make two full lines.
    ASSERT_EQ(g.MeasureString("浦发银行浦发银行", -1, &song, RectF(0, 0, 52, 100), nullptr, &wrapped, nullptr, &lines),
              Ok);
    EXPECT_EQ(lines, 2) << "eight characters in a box four wide";
    EXPECT_FLOAT_EQ(wrapped.Width, 52);
    EXPECT_FLOAT_EQ(wrapped.Height, 2 * song.GetHeight(&g));

    StringFormat centred;
    centred.SetAlignment(StringAlignmentCenter);
    centred.SetLineAlignment(StringAlignmentCenter);
    ASSERT_EQ(g.DrawString(L"浦发银行", -1, &song, RectF(0, 0, 200, 40), &centred, &blue), Ok);
    const PixelGrid p = s.Pixels();
    const RECT ink = InkBox(p, kWhite);
    // InkBox ends are exclusive, so the mean of left and right is the true middle of the ink. The
    // tolerances cover blank margins inside the character cells, which need not be the same on
    // opposite sides.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2) << "centred across";
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20, 3) << "centred down";
    EXPECT_LE(ink.right - ink.left, 48);
    EXPECT_GE(ink.right - ink.left, 40);
    int other = 0;
    for (COLORREF c : p.pixels)
        other += c != kWhite && c != RGB(0, 0, 255);
    EXPECT_EQ(other, 0) << "single-bit text has only the brush's colour";
}

TEST(GdiplusText, FarAlignmentEndsAtTheOriginAndPointsScaleWithTheResolution)
{
    GdiplusOn on;
    ScratchDC s(200, 60, kWhite);
    Graphics g(s.dc());
    g.SetTextRenderingHint(TextRenderingHintSingleBitPerPixel);
    // The generic format is a shared object, so it is copied before its alignment is changed;
    // altering it in place would affect other users of it. It also leaves out the side margin,
    // which would otherwise push the text away from the origin.
    StringFormat far(StringFormat::GenericTypographic());
    far.SetAlignment(StringAlignmentFar);
    Font digits("Arial", 12, FontStyleRegular, UnitPixel);
    SolidBrush black(Color(0, 0, 0));
    ASSERT_EQ(g.DrawString("999", -1, &digits, PointF(150, 5), &far, &black), Ok);
    // With far alignment x = 150 is where the text ends, not where it starts. The ink may stop a
    // few pixels short of it because of the blank space to the right of the last digit.
    const RECT ink = InkBox(s.Pixels(), kWhite);
    EXPECT_LE(ink.right, 151);
    EXPECT_GE(ink.right, 146);

    Font points("宋体", 9, FontStyleRegular, UnitPoint);
    // A point is 1/72 inch, so at 96 dots per inch 9 * 96 / 72 = 12.
    EXPECT_FLOAT_EQ(points.PixelSize(96), 12) << "9 points on the screen are 12 pixels";
    EXPECT_GT(points.GetHeight(&g), 11.5f);
}

TEST(GdiplusText, AFontFromTheDcIsTheOneSelected)
{
    GdiplusOn on;
    ScratchDC s(10, 10);
    HFONT hei = ::CreateFontA(-16, 0, 0, 0, FW_NORMAL, TRUE, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
    HGDIOBJ old = ::SelectObject(s.dc(), hei);
    // Must be built while the face is selected, because it takes whatever font the DC holds at
    // that moment. The GDI font is then deselected and deleted, so all the checks that follow also
    // show that this object does not depend on the handle.
    Font font(s.dc());
    SIZE gdiExtent{};
    const char* name = "浦发银行";
    ::GetTextExtentPoint32A(s.dc(), name, static_cast<int>(std::strlen(name)), &gdiExtent);
    ::SelectObject(s.dc(), old);
    ::DeleteObject(hei);
    ASSERT_TRUE(font.IsAvailable());
    EXPECT_EQ(font.FaceName(), "黑体");
    // GDI's negative height is the character height, so -16 becomes a positive size of 16 in
    // pixels. The italic flag given to CreateFontA has to come through as the style.
    EXPECT_FLOAT_EQ(font.GetSize(), 16);
    EXPECT_EQ(font.GetUnit(), UnitPixel);
    EXPECT_EQ(font.GetStyle(), FontStyleItalic);
    Graphics g(s.dc());
    RectF box;
    ASSERT_EQ(g.MeasureString(u"浦发银行", -1, &font, PointF(0, 0), StringFormat::GenericTypographic(), &box), Ok);
    EXPECT_FLOAT_EQ(box.Width, static_cast<REAL>(gdiExtent.cx)) << "as GDI measures it";
    EXPECT_NEAR(box.Width, 64, 6) << "four characters of about 16 pixels";
    // A null font handle is an error of its own here and does not fall back to the font selected
    // in the DC. The cast picks the overload that takes a font handle.
    EXPECT_EQ(Font(s.dc(), static_cast<HFONT>(nullptr)).GetLastStatus(), InvalidParameter);
}

TEST(GdiplusText, UnknownFacesAndMissingArgumentsAreRefused)
{
    GdiplusOn on;
    ScratchDC s(50, 20, kWhite);
    Graphics g(s.dc());
    // Unlike CreateFontA, which substitutes another font for an unknown face, a GDI+ Font keeps
    // the failure as its status, and drawing with it is refused as a bad parameter.
    Font nowhere("No Such Face Anywhere", 12);
    EXPECT_EQ(nowhere.GetLastStatus(), FontFamilyNotFound);
    SolidBrush black(Color::Black);
    EXPECT_EQ(g.DrawString("x", -1, &nowhere, PointF(0, 0), &black), InvalidParameter);
    Font song("宋体", 12);
    EXPECT_EQ(g.DrawString("x", -1, &song, PointF(0, 0), nullptr), InvalidParameter);
    EXPECT_EQ(Font("宋体", 0).GetLastStatus(), InvalidParameter);
    EXPECT_EQ(FontFamily(u"楷体_GB2312").GetLastStatus(), Ok);
    EXPECT_EQ(FontFamily("No Such Face Anywhere").GetLastStatus(), FontFamilyNotFound);
    // All 50 * 20 = 1000 pixels are still white, so the refused calls drew nothing before they
    // failed.
    EXPECT_EQ(s.Pixels().Count(kWhite), 50 * 20);
}

// ---------------------------------------------------------------------------
// Images

class GdiplusImages : public ::testing::Test {
protected:
    // Black has the same value in COLORREF and in the colour bits of ARGB, so the test that masks
    // off alpha and compares with zero finds these pixels without swapping channels.
    static constexpr COLORREF kKey = RGB(0, 0, 0);

    // A 4 x 3 picture: a red row, a row with the key colour in its middle,
    // a blue row.
    std::string SamplePng()
    {
        // The surface starts green, so after the two rows and two key pixels are set, green
        // remains only at (0, 1) and (3, 1), on either side of the key colour.
        ScratchDC s(4, 3, RGB(0, 200, 0));
        for (int x = 0; x < 4; ++x) {
            ::SetPixel(s.dc(), x, 0, RGB(255, 0, 0));
            ::SetPixel(s.dc(), x, 2, RGB(0, 0, 255));
        }
        ::SetPixel(s.dc(), 1, 1, kKey);
        ::SetPixel(s.dc(), 2, 1, kKey);
        const std::string path = m_dir.str() + "sample.png";
        // Expects rather than asserts because the helper returns a string, and a fatal assertion
        // works only in a function that returns nothing.
        EXPECT_TRUE(tidemark::testing::SavePng(s.bitmap(), path));
        return path;
    }

    // Reads in binary mode and through the unformatted iterator, so line ends and white space in
    // the file arrive unchanged. A file that cannot be opened gives an empty string.
    std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed in reverse order, so GDI+ shuts down before the folder goes. Images
    // local to a test body are gone earlier still, which matters because an image made from a file
    // can keep that file open.
    testing_support::TempDir m_dir;
    GdiplusOn m_on;
};

TEST_F(GdiplusImages, FileAndStreamDecodeToTheSamePixels)
{
    const std::string path = SamplePng();
    Bitmap fromFile(path.c_str());
    ASSERT_EQ(fromFile.GetLastStatus(), Ok);
    EXPECT_EQ(fromFile.GetWidth(), 4u);
    EXPECT_EQ(fromFile.GetHeight(), 3u);
    Color c;
    ASSERT_EQ(fromFile.GetPixel(0, 0, &c), Ok);
    // Color values are ARGB, so opaque red is 0xFFFF0000, whereas the same red as a COLORREF is
    // 0x0000FF.
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    ASSERT_EQ(fromFile.GetPixel(3, 2, &c), Ok);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    // The columns are 0 to 3, so 4 is the first one outside and must be refused.
    EXPECT_EQ(fromFile.GetPixel(4, 0, &c), InvalidParameter);

    // As chart pictures are read: the file whole into a fixed global block,
    // a stream over the block, the image decoded from the stream.
    const std::string bytes = Bytes(path);
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, bytes.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it on its last release. That is why the test
    // never frees it, and doing so would free it twice.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    std::unique_ptr<Image> fromStream(Image::FromStream(stream));
    // Drops the test's own reference before the image is used, so the status and size read next
    // cannot depend on the caller keeping the stream.
    stream->Release();
    ASSERT_EQ(fromStream->GetLastStatus(), Ok);
    EXPECT_EQ(fromStream->GetWidth(), 4u);
    EXPECT_EQ(fromStream->GetHeight(), 3u);
}

// As the chart pictures are made: the key colour becomes transparent, then
// the picture is drawn over what is there.
TEST_F(GdiplusImages, KeyColourPixelsMadeTransparentShowTheBackground)
{
    Bitmap picture(SamplePng().c_str());
    ASSERT_EQ(picture.GetLastStatus(), Ok);
    BitmapData data;
    Rect all(0, 0, static_cast<INT>(picture.GetWidth()), static_cast<INT>(picture.GetHeight()));
    // Asking for 32-bit ARGB fixes each pixel at four bytes with an alpha channel, whatever the
    // file held, and the row pointer below relies on that. Write mode is needed for the changes to
    // reach the bitmap on unlocking.
    ASSERT_EQ(picture.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
    EXPECT_EQ(picture.SetPixel(0, 0, Color::White), WrongState) << "locked";
    for (UINT y = 0; y < data.Height; ++y) {
        // Stride counts bytes, so the offset is added to a byte pointer before the cast to pixels.
        // It can be negative for a bottom-up image, and the signed cast of y keeps the product
        // from wrapping to a huge unsigned offset.
        auto* row = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        for (UINT x = 0; x < data.Width; ++x)
            if ((row[x] & 0x00FFFFFF) == 0)  // the key colour, black
                row[x] = 0;
    }
    ASSERT_EQ(picture.UnlockBits(&data), Ok);

    ScratchDC s(20, 20, RGB(255, 255, 0));
    Graphics g(s.dc());
    // The 4 x 3 picture lands on columns 5 to 8 and rows 6 to 8. Its key pixels (1, 1) and (2, 1)
    // fall on (6, 7) and (7, 7), where the yellow must remain.
    ASSERT_EQ(g.DrawImage(&picture, 5, 6), Ok);
    EXPECT_EQ(s.Pixel(5, 6), RGB(255, 0, 0));
    EXPECT_EQ(s.Pixel(5, 7), RGB(0, 200, 0));
    EXPECT_EQ(s.Pixel(6, 7), RGB(255, 255, 0)) << "the key colour lets the background through";
    EXPECT_EQ(s.Pixel(7, 7), RGB(255, 255, 0));
    EXPECT_EQ(s.Pixel(8, 8), RGB(0, 0, 255));
    EXPECT_EQ(s.Pixel(9, 6), RGB(255, 255, 0)) << "nothing right of the picture";

    // Scaled twice without smoothing: each pixel becomes a 2 x 2 block.
    ScratchDC big(20, 20, kWhite);
    Graphics g2(big.dc());
    g2.SetInterpolationMode(InterpolationModeNearestNeighbor);
    // Nearest-neighbour sampling keeps the block edges hard. Target (3, 3) comes from source (1,
    // 1), a key pixel, and so stays white; (7, 5) comes from (3, 2) in the blue row.
    ASSERT_EQ(g2.DrawImage(&picture, 0, 0, 8, 6), Ok);
    EXPECT_EQ(big.Pixel(7, 0), RGB(255, 0, 0));
    EXPECT_EQ(big.Pixel(7, 5), RGB(0, 0, 255));
    EXPECT_EQ(big.Pixel(3, 3), kWhite);
    EXPECT_EQ(big.Pixel(8, 0), kWhite);
}

TEST_F(GdiplusImages, WhatIsNoImageFailsClearly)
{
    const std::string garbage = m_dir.write("garbage.png", "this is not a picture");
    const std::string empty = m_dir.write("empty.png", "");
    struct Case {
        const char* name;
        std::string path;
        Status expected;
    } cases[] = {
        {"missing file", m_dir.str() + "missing.png", FileNotFound},
        {"a folder", m_dir.str(), FileNotFound},
        {"not an image", garbage, UnknownImageFormat},
        {"empty file", empty, UnknownImageFormat},
    };
    for (const Case& c : cases) {
        // A failed load still gives an object, and its status tells what went wrong. The caller
        // owns it either way, must check the status before use, and sees a width of zero.
        std::unique_ptr<Image> image(Image::FromFile(c.path.c_str()));
        EXPECT_EQ(image->GetLastStatus(), c.expected) << c.name;
        EXPECT_EQ(image->GetWidth(), 0u) << c.name;
        ScratchDC s(4, 4);
        Graphics g(s.dc());
        EXPECT_EQ(g.DrawImage(image.get(), 0, 0), InvalidParameter) << c.name;
    }
    const std::string bytes = "GIF89a broken";
    // The text opens with a real GIF signature but has no valid picture data behind it, so
    // recognising the first bytes must not be enough to accept the stream.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    Bitmap fromStream(stream);
    stream->Release();
    EXPECT_EQ(fromStream.GetLastStatus(), UnknownImageFormat);
    Bitmap noStream(static_cast<IStream*>(nullptr));
    EXPECT_EQ(noStream.GetLastStatus(), InvalidParameter);
}

TEST_F(GdiplusImages, GraphicsOnABitmapAndBackToGdi)
{
    Bitmap canvas(10, 10);
    ASSERT_EQ(canvas.GetLastStatus(), Ok);
    Color c;
    canvas.GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetA(), 0) << "a new bitmap is transparent";
    {
        // The Graphics is closed in its own block so that drawing on the bitmap has ended before
        // its pixels are read.
        Graphics g(&canvas);
        SolidBrush half(Color(128, 255, 0, 0));
        ASSERT_EQ(g.FillRectangle(&half, 0, 0, 5, 10), Ok);
    }
    canvas.GetPixel(2, 2, &c);
    // Half-transparent red over a fully transparent pixel keeps alpha 128 and full red 255: the
    // colour is read back unscaled by its alpha.
    EXPECT_EQ(c.GetA(), 128);
    EXPECT_EQ(c.GetR(), 255);

    HBITMAP gdi = nullptr;
    // Flattening lays the bitmap over the given colour. For alpha 128, green and blue become 255 *
    // (255 - 128) / 255 = 127 while red stays 255; the untouched half is fully transparent and
    // comes out pure white. The new GDI bitmap belongs to the caller, who deletes it.
    ASSERT_EQ(canvas.GetHBITMAP(Color::White, &gdi), Ok);
    const PixelGrid p = tidemark::testing::ReadPixels(gdi);
    EXPECT_TRUE(Near(p.at(2, 2), RGB(255, 127, 127), 2)) << "laid over white, got " << std::hex << p.at(2, 2);
    EXPECT_EQ(p.at(8, 8), kWhite);
    ::DeleteObject(gdi);
}

}  // namespace
