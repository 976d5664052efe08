/*
 * Drives the chart drawer's grid, dotted line and frame drawing into memory pictures and probes
 * single pixels to see which line landed where. The fixture gives four grid colours distinct
 * values in the global public data, sets up a bare plot of 320 by 160 pixels, and puts the colours
 * back when it is destroyed. Paint runs one drawing method between BeginDraw and EndDraw on the
 * fixture's shared picture. That picture is not cleared between calls, so a test that needs a
 * blank ground makes its own.
 */
#include <gtest/gtest.h>

#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A figure whose plot is {0, 0, 320, 160} (no strips).
class GridTest : public ::testing::Test {
protected:
    GridTest() : figure(&rect, 0, 0, 0, 0), scratch(320, 160, RGB(0, 0, 0))
    {
        // The defaults come first, so that the loop below saves the colours they left and then
        // overwrites them.
        GetPublicData()->InitDefaults();
        // Distinct colours, so that each probe tells which line it met.
        const COLORREF distinct[] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 255), RGB(255, 255, 0)};
        for (int k = 0; k < 4; ++k) {
            CColorItem* item = GetPublicData()->GetColorItem(kIds[k]);
            saved[k] = item->m_crColor;
            item->m_crColor = distinct[k];
        }
        CStdChartDrawer& e = engine();
        e.SetStyle(0);
        e.SetAxisStrips(0, 0, 0, 0);
        e.SetDataRange(0, 0, 320, 160);
        e.SetRect(&rect);
        e.SetGridColumns(0);
        e.SetGridRows(0);
        e.SetValueScale(0, 100, -1.0, -1.0, -1, -1, -1);
    }
    ~GridTest() override
    {
        for (int k = 0; k < 4; ++k)
            GetPublicData()->GetColorItem(kIds[k])->m_crColor = saved[k];
    }
    CStdChartDrawer& engine() { return *figure.GetEngine(); }
    // Takes a pointer to a drawing method, so that DrawGrid and DrawFrame go through the same
    // bracket. Paintings within one test pile up in scratch.
    tt::PixelGrid Paint(void (CStdChartDrawer::*what)())
    {
        engine().BeginDraw(CDC::FromHandle(scratch.dc()));
        (engine().*what)();
        engine().EndDraw();
        tt::SavePng(scratch.dc(), testing_support::PicturePath("grid.png"));
        return scratch.Pixels();
    }
    static COLORREF Color(int id) { return GetPublicData()->ColorOf(id); }

    // The index ties this list to distinct and saved: item 19 gets blue, 20 green, 21 magenta and
    // 31 yellow.
    static constexpr int kIds[4] = {19, 20, 21, 31};  // rows, columns, frame, middle
    COLORREF saved[4]{};
    // Must stay above figure: members are initialised in declaration order, and figure is handed
    // the address of this rectangle.
    RECT rect{0, 0, 320, 160};
    CQKMinuteFigure figure;
    tt::ScratchDC scratch;
};

TEST_F(GridTest, SixteenColumnsWithTheEighthSolid)
{
    // 320 / 16 puts the columns 20 pixels apart: column 1 at x 20, column 2 at 40, column 8 at
    // 160.
    engine().SetGridColumns(16);
    const tt::PixelGrid px = Paint(&CStdChartDrawer::DrawGrid);
    // Column 8 at x 160 is a solid middle line; column 1 (x 20) is dotted
    // every 3 pixels from the top + 1.
    EXPECT_EQ(px.at(160, 2), Color(31));
    // Rows 2 and 3 are the gaps of a line dotted at 1 and 4, so colour on both means a solid line.
    EXPECT_EQ(px.at(160, 3), Color(31));
    EXPECT_EQ(px.at(20, 1), Color(20));
    EXPECT_EQ(px.at(20, 4), Color(20));
    EXPECT_EQ(px.at(20, 2), RGB(0, 0, 0));
    EXPECT_EQ(px.at(40, 2), RGB(0, 0, 0)) << "even columns are dotted too without the dense style";

    engine().AddStyle(0x4000);
    const tt::PixelGrid dense = Paint(&CStdChartDrawer::DrawGrid);
    EXPECT_EQ(dense.at(40, 2), Color(20)) << "the dense style makes even columns every pixel";
    // The dense grid was painted over the first one, so black here means that neither painting
    // touched this gap.
    EXPECT_EQ(dense.at(20, 2), RGB(0, 0, 0));
}

TEST_F(GridTest, DottedLinesPutOnePixelEveryStepUpToTheEndInclusive)
{
    const CColorItem* item = GetPublicData()->GetColorItem(19);
    struct Case {
        int x1, y1, x2, y2, step;
    };
    // Across, down, and an end that falls on a dot.
    for (const Case c : {Case{10, 50, 40, 50, 3}, Case{7, 20, 7, 60, 4}, Case{100, 90, 130, 90, 2}}) {
        // A new picture for each case keeps the dots of the case before out of the probes.
        tt::ScratchDC dc(320, 160, RGB(0, 0, 0));
        CDC* cdc = CDC::FromHandle(dc.dc());
        cdc->SetBkMode(OPAQUE);  // the gaps stay unpainted all the same
        // White differs from the black ground, so a gap filled with the background colour would
        // fail the check below.
        cdc->SetBkColor(RGB(255, 255, 255));
        engine().BeginDraw(cdc);
        engine().DrawLine(c.x1, c.y1, c.x2, c.y2, c.step, item);
        engine().EndDraw();
        const tt::PixelGrid px = dc.Pixels();
        const bool across = c.y1 == c.y2;
        const int from = across ? c.x1 : c.y1, to = across ? c.x2 : c.y2;
        // Starting two pixels early and ending two late also catches dots beyond the ends. In the
        // first case the dots are 10, 13 and so on up to 40, because 30 divides by 3 without a
        // rest.
        for (int v = from - 2; v <= to + 2; ++v) {
            const bool dot = v >= from && v <= to && (v - from) % c.step == 0;
            const COLORREF at = across ? px.at(v, c.y1) : px.at(c.x1, v);
            EXPECT_EQ(at, dot ? item->m_crColor : RGB(0, 0, 0)) << c.x1 << "," << c.y1 << " at " << v;
        }
    }
}

TEST_F(GridTest, GoldenSectionRowsWithTheMiddleSolid)
{
    figure.m_wDisplayFlags = 1;  // windowed: solid rows
    engine().AddStyle(CHART_MINUTE_AXES);
    engine().SetGridRows(4);
    engine().SetAxisMode(7);
    // 0.191 x 160 = 30.56 and 0.809 x 160 = 129.44 land on rows 30 and 129, and 0.5 x 160 on row
    // 80. Four evenly spaced rows would have put a line at 160 / 4 = 40.
    const tt::PixelGrid px = Paint(&CStdChartDrawer::DrawGrid);
    EXPECT_EQ(px.at(100, 80), Color(31)) << "the 0.5 level is the solid middle line";
    EXPECT_EQ(px.at(100, 30), Color(19)) << "19.1 % of 160";
    EXPECT_EQ(px.at(100, 129), Color(19)) << "80.9 % of 160";
    EXPECT_EQ(px.at(100, 40), RGB(0, 0, 0)) << "no row lines of the linear grid";
}

TEST_F(GridTest, ZeroLineWhenTheRangeSpansZero)
{
    engine().AddStyle(0x2000);
    // Zero is 50 of 200 units above the lower end, so it stands 40 pixels up, at y = 160 - 40 =
    // 120.
    engine().SetValueScale(-50, 150, -1.0, -1.0, -1, -1, -1);
    const tt::PixelGrid px = Paint(&CStdChartDrawer::DrawGrid);
    EXPECT_EQ(px.at(100, 120), Color(31)) << "0 lies a quarter up the plot";

    engine().SetValueScale(10, 150, -1.0, -1.0, -1, -1, -1);
    // A separate picture is needed, since scratch still holds the zero line painted above.
    tt::ScratchDC clean(320, 160, RGB(0, 0, 0));
    engine().BeginDraw(CDC::FromHandle(clean.dc()));
    engine().DrawGrid();
    engine().EndDraw();
    EXPECT_EQ(clean.Pixels().Count(RGB(0, 0, 0)), 320 * 160) << "no zero line off the range";
}

TEST_F(GridTest, WindowedMinuteFigureGetsAFramingRectangleOnly)
{
    figure.m_wDisplayFlags = 1;
    engine().AddStyle(CHART_MINUTE_AXES);
    RECT inner{0, 0, 320, 160};
    engine().SetRect(&inner);
    const tt::PixelGrid px = Paint(&CStdChartDrawer::DrawFrame);
    const COLORREF frame = Color(21);
    EXPECT_EQ(px.at(100, 0), frame);
    EXPECT_EQ(px.at(0, 80), frame);
    EXPECT_EQ(px.at(319, 80), RGB(0, 0, 0)) << "the right edge is at 320, outside the picture";
    EXPECT_EQ(px.at(100, 80), RGB(0, 0, 0));
}

}  // namespace
