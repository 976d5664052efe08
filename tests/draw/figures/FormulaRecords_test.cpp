/*
 * Attaches drawing records to the elements of an indicator line, paints the line and probes the
 * pixels for the shape that each kind of record gives. RecordLine owns the records, texts and
 * arrays that the elements point to, so it has to outlive the painting. RecordFigure owns the
 * figure and its picture; its Paint builds the bar slots and runs DrawIndicatorLine between
 * BeginDraw and EndDraw. Later tests cover the order panel on a plot far from x 0 and the icons
 * beside a bar, which come from an image list lent to the global public data.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kLine = RGB(255, 255, 255);
// Stands for an element without a value.
const double kGap = 2147483647.0;

// A line's elements with the drawing records attached to them; the records
// and their texts stay the line's.
struct RecordLine {
    std::vector<CalcValue> values;
    // Deques, because adding at the end leaves the existing elements where they are. The elements
    // and records hold plain pointers into these containers, and a growing vector would leave them
    // dangling.
    std::deque<CalcExtra> records;
    std::deque<CString> texts;
    std::deque<std::vector<CalcValue>> arrays;

    explicit RecordLine(std::vector<double> levels)
    {
        for (double v : levels)
            values.emplace_back(v);
    }
    // Element i must exist already. The returned reference stays good when more records are
    // attached, so callers can add a text or values to it afterwards.
    CalcExtra& Attach(int i, uint8_t kind, double number = 0, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0)
    {
        CalcExtra& r = records.emplace_back();
        r.kind = kind;
        r.value = number;
        r.param1 = p1;
        r.param2 = p2;
        r.param3 = p3;
        values[static_cast<size_t>(i)].extra = &r;
        return r;
    }
    void SetText(CalcExtra& r, const char* text) { r.text = &texts.emplace_back(text); }
    // The pointer is taken from the stored vector after the move, so it stays good for as long as
    // this object lives.
    void SetValues(CalcExtra& r, std::vector<CalcValue> v)
    {
        std::vector<CalcValue>& stored = arrays.emplace_back(std::move(v));
        r.values = stored.data();
        r.count = static_cast<int32_t>(stored.size());
    }
};

CColorItem LineItem()
{
    CColorItem item;
    item.m_crColor = kLine;
    item.m_nPenWidth = 1;
    return item;
}

// A figure over the rectangle with its plot there (no strips), one data unit a
// pixel, values 0..height so that value v stands at y = bottom - v.
class RecordFigure {
public:
    // The picture is 20 pixels wider than the plot's right edge, which leaves room to see drawing
    // that runs past it: 220 by 100 for a plot of 200 by 100.
    explicit RecordFigure(const RECT& r)
        : rect(r), figure(&rect, 0, 0, 0, 0), scratch(r.right + 20, r.bottom, kBackground)
    {
        GetPublicData()->InitDefaults();
        CStdChartDrawer& e = engine();
        e.SetStyle(0);
        e.SetAxisStrips(0, 0, 0, 0);
        e.SetDataRange(0, 0, r.right - r.left, r.bottom - r.top);
        e.SetRect(&rect);
        e.SetValueScale(0, r.bottom - r.top, -1.0, -1.0, -1, -1, -1);
    }
    CStdChartDrawer& engine() { return *figure.GetEngine(); }

    // Gives one slot to each x in xs. The picture keeps what earlier calls painted, so tests that
    // compare several cases make a new figure for each. With lineFlags set, the caller can read
    // the marks that the drawing leaves for the line.
    tt::PixelGrid Paint(RecordLine& line, const std::vector<float>& xs, const char* picture, float width = 4.0f,
                        uint32_t* lineFlags = nullptr)
    {
        slots.clear();
        for (float x : xs)
            slots.push_back(BarSlot{x, 0});
        CColorItem item = LineItem();
        IndicatorLinePaint p;
        p.flags = LINE_RECORDS;
        // Taken after the last push_back, since a growing vector may move its contents.
        p.positions = slots.data();
        p.visibleCount = static_cast<int>(slots.size());
        p.values = line.values.data();
        p.count = static_cast<int>(line.values.size());
        p.barWidth = width;
        p.line = &item;
        p.lineFlags = lineFlags;
        CDC* dc = CDC::FromHandle(scratch.dc());
        // Set before BeginDraw, so that the whole pass runs as printing or as screen drawing.
        dc->m_bPrinting = printing;
        engine().BeginDraw(dc);
        engine().DrawIndicatorLine(p);
        engine().EndDraw();
        tt::SavePng(scratch.dc(), testing_support::PicturePath(picture));
        return scratch.Pixels();
    }

    // Declared before figure, whose constructor takes its address.
    RECT rect;
    CQKMinuteFigure figure;
    tt::ScratchDC scratch;
    bool printing = false;
    std::vector<BarSlot> slots;
};

// The box around every pixel of the colour; empty when there is none.
RECT Extent(const tt::PixelGrid& px, COLORREF c)
{
    // The box starts inside out, so the first matching pixel sets all four sides. Right and bottom
    // are the last matching pixels themselves, not one past them as is usual for a RECT.
    RECT box{px.width, px.height, -1, -1};
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (px.at(x, y) == c) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    // Without a match right is still -1, and the result is all zeros. An upper limit on such a box
    // would pass, so a test should first check that something was drawn.
    return box.right < 0 ? RECT{} : box;
}

// Both ends of the range count. A few rows of slack let a sloping line round either way.
bool ColumnHas(const tt::PixelGrid& px, int x, int y0, int y1, COLORREF c)
{
    for (int y = y0; y <= y1; ++y)
        if (px.at(x, y) == c)
            return true;
    return false;
}

// A SETWEBURL record at tenths of a per mille (at, at) of the plot.
void AttachLink(RecordLine& line, uint8_t at)
{
    CalcExtra& r = line.Attach(0, 28, 90, 0, at, at);
    // Three parts separated by @, of which the last is the address that GetLinkText gives back.
    line.SetText(r, "行情@宋体@http://quotes.example/600000");
}

class FormulaRecordTest : public ::testing::Test {
protected:
    RecordFigure f{RECT{0, 0, 200, 100}};
};

TEST_F(FormulaRecordTest, DrawLineToTheLeftDrawsNothingNotEvenItsEndSquares)
{
    RecordLine line({kGap, 50});
    // Attach takes unsigned bytes, so the offset -1 is passed as 255.
    line.Attach(1, 2, 60, static_cast<uint8_t>(-1));  // back to bar 0
    const tt::PixelGrid px = f.Paint(line, {20, 60}, "drawline_left.png");
    EXPECT_EQ(px.Count(kLine), 0);
}

TEST_F(FormulaRecordTest, DrawLineExtendedBothWaysCrossesThePlotThroughBothPoints)
{
    // From (20, 50) to (60, 40): y = 55 - x / 4.
    RecordLine line({50, kGap});
    // The first parameter leads one bar ahead to the value 60, the point (60, 40), and the 3
    // extends the line both ways. On y = 55 - x / 4 the probes at x 2, 100 and 196 expect y 54.5,
    // 30 and 6.
    line.Attach(0, 2, 60, 1, 0, 3);
    const tt::PixelGrid px = f.Paint(line, {20, 60}, "drawline_extended.png");
    EXPECT_TRUE(ColumnHas(px, 2, 53, 56, kLine)) << "reaches the left edge";
    EXPECT_TRUE(ColumnHas(px, 196, 4, 7, kLine)) << "reaches the right edge";
    EXPECT_TRUE(ColumnHas(px, 100, 29, 31, kLine)) << "between and beyond the points";
    EXPECT_EQ(px.at(20, 50), kLine) << "the end square at the first point";
}

TEST_F(FormulaRecordTest, DrawLineEndSquaresGrowWithThePrintScale)
{
    const struct {
        bool printing;
        int scale;
        int half;
    } cases[] = {{false, 3, 2}, {true, 1, 2}, {true, 3, 6}};
    // Half a square is 2 pixels on the screen whatever the scale, and 2 x scale when printing, so
    // scale 3 gives 6.
    for (const auto& c : cases) {
        RecordFigure fig(RECT{0, 0, 200, 100});
        fig.engine().SetPrintScale(c.scale);
        fig.printing = c.printing;
        RecordLine line({50, kGap});
        line.Attach(0, 2, 50, 1);  // (20, 50) to (60, 50)
        const tt::PixelGrid px = fig.Paint(line, {20, 60}, "drawline_print.png");
        // The corner is probed because the line itself runs along y 50 and would hide the square's
        // size at the sides.
        EXPECT_EQ(px.at(20 - c.half, 50 - c.half), kLine) << "printing " << c.printing << " scale " << c.scale;
        EXPECT_NE(px.at(20 - c.half - 1, 50 - c.half - 1), kLine) << "printing " << c.printing << " scale " << c.scale;
    }
}

TEST_F(FormulaRecordTest, SteepExtensionStopsAtThePlotEdges)
{
    // From (20, 90) to (60, 10): the left end leaves the plot at the bottom
    // near x 15 and the right end at the top near x 65.
    RecordLine line({10, kGap});
    line.Attach(0, 2, 90, 1, 0, 3);
    const tt::PixelGrid px = f.Paint(line, {20, 60}, "drawline_steep.png");
    const RECT box = Extent(px, kLine);
    // The line climbs 2 pixels for each pixel across, so from (20, 90) it meets y 100 at x 15 and
    // y 0 at x 65. The limits leave 2 pixels of slack.
    EXPECT_GE(box.left, 13);
    EXPECT_LE(box.right, 67);
    EXPECT_LE(box.top, 1);
    EXPECT_GE(box.bottom, 98);
}

TEST_F(FormulaRecordTest, StickLineWidthAndHollowness)
{
    // Element 20, record number 60: the stick runs from y 40 to y 80 at x 20;
    // width 8 (parameter 80) widens it by 80 x (4 x 0.5 + 1) x 0.0125 = 3.
    struct Case {
        // The widened stick spans 20 - 3 = 17 to 23, so x 17 is its outline and x 18 the first
        // column inside. The probes sit at y 60, midway between its ends, clear of the top and
        // bottom edges.
        uint8_t width, hollow;
        COLORREF atCentre, atSide, atEdge;
    } cases[] = {
        {0, 0, kLine, kBackground, kBackground},
        {80, 0, kLine, kLine, kLine},
        {80, 1, kBackground, kBackground, kLine},
    };
    for (const Case& c : cases) {
        RecordFigure fresh{RECT{0, 0, 200, 100}};
        RecordLine line({20});
        line.Attach(0, 5, 60, c.width, c.hollow);
        const tt::PixelGrid px = fresh.Paint(line, {20}, "stickline.png");
        EXPECT_EQ(px.at(20, 60), c.atCentre) << int(c.width) << "/" << int(c.hollow);
        EXPECT_EQ(px.at(18, 60), c.atSide) << int(c.width) << "/" << int(c.hollow);
        EXPECT_EQ(px.at(17, 60), c.atEdge) << int(c.width) << "/" << int(c.hollow);
    }
}

TEST_F(FormulaRecordTest, DrawTextIsKeptInsideThePlot)
{
    // The value 99 is y 1 and the bar is at x 190, so the text has to be moved both left and down
    // to fit.
    RecordLine line({99});
    CalcExtra& r = line.Attach(0, 3, 0);
    line.SetText(r, "WWWW");
    const tt::PixelGrid px = f.Paint(line, {190}, "drawtext_corner.png");
    const RECT box = Extent(px, kLine);
    // Extent gives zeros when nothing was drawn, and the limit on the right side below would then
    // pass.
    ASSERT_NE(box.right, 0) << "the text is drawn";
    EXPECT_LE(box.right, 195) << "ends 5 pixels inside the right edge";
    CDC* dc = CDC::FromHandle(f.scratch.dc());
    // Measures with font item 2014, so the limit follows the font's height, and then puts the old
    // font back into the shared device context.
    CFont* old = dc->SelectObject(GetPublicData()->GetFontItem(2014)->GetFont());
    const CSize size = dc->GetTextExtent("WWWW", 4);
    dc->SelectObject(old);
    EXPECT_GE(box.top, size.cy / 2 - 1) << "pushed down by its own height";
}

TEST_F(FormulaRecordTest, RelativeTextAtFiftyFiftyStandsMidPlot)
{
    RecordLine line({10});
    CalcExtra& r = line.Attach(0, 26, 0, 0, 50, 50);
    line.SetText(r, "M");
    const tt::PixelGrid px = f.Paint(line, {20}, "drawtextrel.png");
    const RECT box = Extent(px, kLine);
    // x at half the width, y at half of (height - 15) below the top.
    EXPECT_GE(box.left, 100);
    // 50 of 100 across is x 100, and half of 100 - 15 is y 42.5. The slack leaves room for the
    // blank margin around the letter's ink. The bar at x 20 and its value 10 play no part in the
    // place.
    EXPECT_LE(box.left, 103);
    EXPECT_GE(box.top, 42);
    EXPECT_LE(box.top, 50);
}

TEST_F(FormulaRecordTest, WebLinkKeepsTheRectangleWhereItWasDrawnLast)
{
    RecordLine first({10});
    AttachLink(first, 10);
    f.Paint(first, {20}, "weburl_first.png");
    // 10 of 100 across the plot is x 20, so x 21 is just inside the link.
    EXPECT_EQ(f.engine().FindLinkAt(21, 10), 1);

    RecordLine second({10});
    AttachLink(second, 60);
    f.Paint(second, {20}, "weburl_second.png");
    // Both lines were painted by the same engine, so the second painting has to replace the stored
    // rectangle instead of adding one. The new link starts at 60 of 100, x 120.
    EXPECT_EQ(f.engine().FindLinkAt(21, 10), 0) << "the first rectangle is gone";
    EXPECT_EQ(f.engine().FindLinkAt(122, 53), 1);
    EXPECT_STREQ(f.engine().GetLinkText().GetString(), "http://quotes.example/600000");
}

// An image list whose image k is a 4 x 4 square of red k, so a probe tells
// which image was drawn.
class NumberedImages {
public:
    NumberedImages()
    {
        tt::ScratchDC strip(4 * kCount, 4, kBackground);
        for (int k = 0; k < kCount; ++k) {
            RECT cell{4 * k, 0, 4 * k + 4, 4};
            // Green 7 and blue 9 set even image 0 apart from the black ground. The image number
            // fits into the red byte because there are fewer than 256 images.
            CDC::FromHandle(strip.dc())->FillSolidRect(&cell, RGB(k, 7, 9));
        }
        // With 24 bits a pixel the red values come through exactly; a coarser format could merge
        // neighbouring numbers.
        list.Create(4, 4, ILC_COLOR24, kCount, 0);
        list.Add(CBitmap::FromHandle(strip.bitmap()), static_cast<CBitmap*>(nullptr));
        saved = GetPublicData()->m_pImageList;
        // The global data borrows a pointer to this object's list, so the destructor has to put
        // the old pointer back before the list goes away.
        GetPublicData()->m_pImageList = &list;
    }
    ~NumberedImages() { GetPublicData()->m_pImageList = saved; }
    static constexpr int kCount = 140;
    CImageList list;
    CImageList* saved = nullptr;
};

TEST_F(FormulaRecordTest, DrawIconNumbersPickTheirImages)
{
    NumberedImages images;
    ASSERT_EQ(images.list.GetImageCount(), NumberedImages::kCount);
    // 16 and 17 share image 118. For 0 and below the image is 106 minus the number, so -2 gives
    // 108.
    const struct {
        int8_t number;
        int image;
    } cases[] = {{1, 133}, {16, 118}, {17, 118}, {0, 106}, {-2, 108}};
    for (const auto& c : cases) {
        RecordFigure fresh{RECT{0, 0, 200, 100}};
        RecordLine line({50});
        // The cast passes -2 as the byte 254, as Attach takes unsigned parameters.
        line.Attach(0, 1, 0, static_cast<uint8_t>(c.number));
        const tt::PixelGrid px = fresh.Paint(line, {100}, "drawicon.png");
        // The icon's top-left corner is 5 pixels left of the bar, at its value.
        EXPECT_EQ(px.at(96, 51), RGB(c.image, 7, 9)) << int(c.number);
    }
}

TEST_F(FormulaRecordTest, VertLineSpansThePlotAndMarksTheLine)
{
    RecordLine line({30, 40});
    line.Attach(1, 23);
    // Starts at zero, so a mark found after the painting must have come from it.
    uint32_t flags = 0;
    const tt::PixelGrid px = f.Paint(line, {20, 60}, "vertline.png", 4.0f, &flags);
    EXPECT_EQ(px.at(60, 1), kLine);
    EXPECT_EQ(px.at(60, 98), kLine);
    // x 20 is the first bar, so its clean column shows that the vertical line belongs to the
    // second bar alone.
    EXPECT_EQ(px.at(20, 50), kBackground) << "a bar without a record paints nothing";
    EXPECT_EQ(flags & LINE_HAS_VERTLINE, LINE_HAS_VERTLINE);
}

TEST_F(FormulaRecordTest, PartLineJoinsToThePreviousBar)
{
    RecordLine line({30, 50, 70});
    // The record's number is the value of the bar before, 30 here and 50 on the next bar. The
    // pieces run from (20, 70) to (60, 50) and on to (100, 30).
    line.Attach(1, 21, 30, 1);
    line.Attach(2, 21, 50, 1);
    const tt::PixelGrid px = f.Paint(line, {20, 60, 100}, "partline.png");
    // Halfway between two bars the pieces pass (40, 60) and (80, 40), and the ranges allow 2
    // pixels either way.
    EXPECT_TRUE(ColumnHas(px, 40, 58, 62, kLine)) << "bar 0 to bar 1";
    EXPECT_TRUE(ColumnHas(px, 80, 38, 42, kLine)) << "bar 1 to bar 2";
    EXPECT_EQ(px.at(140, 30), kBackground);
}

TEST_F(FormulaRecordTest, GradientColumnFadesFromTheBottom)
{
    // Red at the bottom to blue: 25 bands of 4 pixels, each channel moving
    // by a 25th of the difference.
    RecordLine line({50, 50});
    // The number holds the upper colour, blue, and the three parameters are the red, green and
    // blue of the bottom.
    line.Attach(0, 14, RGB(0, 0, 255), 255, 0, 0);
    line.Attach(1, 14, RGB(0, 0, 255), 255, 0, 0);
    const tt::PixelGrid px = f.Paint(line, {20, 60}, "drawgbk.png");
    EXPECT_EQ(px.at(40, 98), RGB(255, 0, 0));
    // 255 / 25 is 10 in whole numbers. The top band is 24 steps up, so red has fallen to 255 - 240
    // = 15 and blue has risen to 240.
    EXPECT_EQ(px.at(40, 1), RGB(15, 0, 240));
    EXPECT_EQ(px.at(10, 1), RGB(15, 0, 240)) << "the first bar's column starts at the plot's left edge";
    // The second bar's column ends at its x 60, so x 80 stays background.
    EXPECT_EQ(px.at(80, 50), kBackground);
}

TEST_F(FormulaRecordTest, RegionBetweenTwoSeriesIsFilledUnlessTheyCross)
{
    struct Case {
        double a0, a1, b0, b1;
        COLORREF mid;
    } cases[] = {{60, 60, 20, 20, kLine}, {60, 20, 20, 60, kBackground}};
    for (const Case& c : cases) {
        RecordFigure fresh{RECT{0, 0, 200, 100}};
        RecordLine line({c.a0, c.a1});
        // One edge of the region comes from the line's own values and the other from the records'
        // numbers.
        line.Attach(0, 16, c.b0);
        line.Attach(1, 16, c.b1);
        const tt::PixelGrid px = fresh.Paint(line, {20, 60}, "fillrgn.png");
        // y 70 is the value 30, which lies between the level edges 60 and 20 of the first case.
        EXPECT_EQ(px.at(40, 70), c.mid) << c.a0 << "->" << c.a1;
    }
}

TEST_F(FormulaRecordTest, HistogramRowsGrowFromTheLeftEdge)
{
    // Lengths v / 30 x (200 / 3) = 22, 44 and 66 pixels on the top rows.
    RecordLine line({50, 50});
    // The number 30 is the maximum that the values are measured against; a value equal to it gets
    // the full third of the plot's width.
    CalcExtra& r = line.Attach(1, 9, 30);
    line.SetValues(r, {10, 20, 30});
    const tt::PixelGrid px = f.Paint(line, {20, 60}, "histogram.png");
    EXPECT_EQ(px.at(10, 0), kLine);
    // Each row is probed inside its length, and the first and third also beyond it: 30 is past 22
    // and 70 is past 66.
    EXPECT_EQ(px.at(30, 0), kBackground);
    EXPECT_EQ(px.at(40, 1), kLine);
    EXPECT_EQ(px.at(60, 2), kLine);
    EXPECT_EQ(px.at(70, 2), kBackground);

    // A separate figure, because f still shows the rows painted above.
    RecordFigure zero{RECT{0, 0, 200, 100}};
    RecordLine none({50, 50});
    CalcExtra& z = none.Attach(1, 9, 0);
    none.SetValues(z, {10, 20, 30});
    EXPECT_EQ(zero.Paint(none, {20, 60}, "histogram_zero.png").Count(kLine), 0) << "a maximum of 0 draws nothing";
}

// The order panel in a plot far from x = 0: {300, 0, 1100, 200}.
class OrderPanelTest : public ::testing::Test {
protected:
    static constexpr COLORREF kColours[6] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                             RGB(255, 0, 255), RGB(255, 128, 0), RGB(0, 128, 255)};
    // Puts the panel's record on the last of three elements, with the given numbers as its values.
    // The first element's value is open to the caller, who can pass kGap to make the line invalid.
    RecordLine Panel(std::vector<double> values, double first = 5)
    {
        RecordLine line({first, 5, 5});
        CalcExtra& r = line.Attach(2, 18);
        std::vector<CalcValue> v;
        for (double x : values)
            v.emplace_back(x);
        line.SetValues(r, std::move(v));
        for (int j = 0; j < r.count; ++j) {
            // Each value points to a record of its own whose number is its colour. The reference r
            // survives these additions because records is a deque.
            CalcExtra& colour = line.records.emplace_back();
            colour.value = kColours[j % 6];
            r.values[j].extra = &colour;
        }
        // At most this moves the containers, and moved vectors and deques keep their elements in
        // place, so the pointers among them stay good.
        return line;
    }
    // Counts bars and squares together, so 0 means that no part of the panel in these colours was
    // painted.
    int Coloured(const tt::PixelGrid& px)
    {
        int n = 0;
        for (COLORREF c : kColours)
            n += px.Count(c);
        return n;
    }
    RecordFigure f{RECT{300, 0, 1100, 200}};
    // Absolute picture positions, inside the plot that begins at x 300.
    std::vector<float> xs{400, 500, 600};
};

TEST_F(OrderPanelTest, BarsAndSquaresStandInsideAPlotThatStartsFarRight)
{
    RecordLine line = Panel({30, 70, 10, 10, 40, 80});
    const tt::PixelGrid px = f.Paint(line, xs, "order_panel.png");
    // half 400, step 133: the pairs' bars at 433 and 445, 566 and 578, 699
    // and 711; heights by (v - 10) x 200 / 70.
    EXPECT_EQ(px.at(437, 170), kColours[0]);
    // 70 gives (70 - 10) x 200 / 70 = 171 pixels, from y 29 down. 30 gives 57 pixels, from y 143
    // down, so the probe at y 170 above is inside as well.
    EXPECT_EQ(px.at(449, 150), kColours[1]);
    EXPECT_EQ(px.at(570, 199), kBackground) << "the smallest value has no height";
    EXPECT_EQ(px.at(703, 170), kColours[4]);
    EXPECT_EQ(px.at(715, 10), kColours[5]) << "the largest value fills the height";
    // The panel's squares: columns at 790 and 1035, rows 66 pixels apart from 20.
    EXPECT_EQ(px.at(792, 22), kColours[0]);
    EXPECT_EQ(px.at(1037, 22), kColours[1]);
    // Each row holds one pair, left and right: the second row starts at 20 + 66 = 86 with colour
    // 2, and the third at 152 ends with colour 5.
    EXPECT_EQ(px.at(792, 88), kColours[2]);
    EXPECT_EQ(px.at(1037, 154), kColours[5]);
    // Picture columns 0 to 299 lie outside the plot; drawing that forgot the plot's left edge
    // would land there. ASSERT stops at the first bad pixel instead of reporting thousands.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(px.at(x, y), kBackground) << "nothing left of the plot at " << x << "," << y;
}

TEST_F(OrderPanelTest, SharesOfEachPair)
{
    const struct {
        std::array<double, 6> values;
        std::array<const char*, 6> texts;
    } cases[] = {
        {{30, 70, 10, 10, 40, 80}, {"30%", "70%", "50%", "50%", "33%", "67%"}},
        {{0, 0, 1, 3, 5, 0}, {"0%", "0%", "25%", "75%", "100%", "0%"}},
    };
    for (const auto& c : cases) {
        // A share is the value over the sum of its own pair: 40 and 80 give 40 / 120, a third. A
        // pair of zeros gives 0 for both instead of a division by zero.
        const std::array<double, 6> shares = CStdChartDrawer::OrderPanelShares(c.values);
        for (size_t j = 0; j < 6; ++j) {
            CString text;
            // The format has no decimals, so 33.3 prints as 33 and 66.7 as 67.
            text.Format("%.f%%", shares[j] * 100);
            EXPECT_STREQ(text.GetString(), c.texts[j]) << j;
        }
    }
}

TEST_F(OrderPanelTest, NothingForAnInvalidFirstValueOrTheWrongCount)
{
    // The record sits on the third element, yet the missing value in the first is enough to stop
    // the panel.
    RecordLine invalid = Panel({30, 70, 10, 10, 40, 80}, kGap);
    EXPECT_EQ(Coloured(f.Paint(invalid, xs, "order_panel_invalid.png")), 0);
    // One less and one more than the six values that a panel takes.
    for (size_t n : {5u, 7u}) {
        RecordFigure fresh{RECT{300, 0, 1100, 200}};
        std::vector<double> values(n, 20.0);
        // One value differs from the rest, so that the bars would have a height to show if the
        // panel were drawn after all.
        values[0] = 40;
        RecordLine wrong = Panel(values);
        EXPECT_EQ(Coloured(fresh.Paint(wrong, xs, "order_panel_count.png")), 0) << n;
    }
}

}  // namespace

namespace {

TEST(BarMarksTest, IconsForWhatTheBarHas)
{
    NumberedImages images;
    constexpr uint32_t kBackward = 0x80000, kAuto = 0x40000;
    const struct {
        uint16_t flags;
        uint32_t options;
        POINT at;
        int image;  // -1: nothing there
    } cases[] = {
        {0x1, 0, {92, 1}, 56},        // information, at the plot's top
        {0x100, 0, {96, 63}, 22},     // selection signal
        {0x400, 0, {92, 47}, 42},     // memo
        {0x80, 0, {92, 63}, 11},      // ex-rights
        {0x80, 0, {82, 64}, -1},      // no adjustment icon without the options
        {0x80, kAuto, {82, 64}, 98},  // automatic adjustment
        {0x80, kAuto | kBackward, {103, 64}, 97},  // backward wins
        {0x80, kAuto | kBackward, {82, 64}, -1},
        {0x0, 0, {92, 63}, -1},
    };
    for (const auto& c : cases) {
        RecordFigure fig(RECT{0, 0, 200, 100});
        CPublicData* data = GetPublicData();
        // Both option bits are cleared before the case's own are set, so that what the defaults
        // hold can't decide the result.
        data->ClearStyleFlags(kBackward | kAuto, 0);
        data->SetStyleFlags(c.options, 0);
        KLineRecord bar{};
        bar.m_wFlags = c.flags;
        fig.engine().BeginDraw(CDC::FromHandle(fig.scratch.dc()));
        // The bar stands at x 100 with y 80. The probes lie around that point, except for the
        // information icon, which is at the plot's top.
        fig.engine().DrawBarMarks(100, 80, bar);
        fig.engine().EndDraw();
        tt::SavePng(fig.scratch.dc(), testing_support::PicturePath("bar_marks.png"));
        // Red is the image number, so a wrong icon in the right place fails as well as a missing
        // one.
        const COLORREF expected = c.image < 0 ? kBackground : RGB(c.image, 7, 9);
        EXPECT_EQ(fig.scratch.Pixels().at(c.at.x, c.at.y), expected) << "flags " << c.flags << " options " << c.options;
        // The options are global, so they go back to the defaults before the next case and the
        // next test.
        data->InitDefaults();
    }
}

TEST(BarMarksTest, NothingWithoutAnImageList)
{
    RecordFigure fig(RECT{0, 0, 200, 100});
    // The pointer belongs to the global data and is put back below, before the check.
    CImageList* saved = GetPublicData()->m_pImageList;
    GetPublicData()->m_pImageList = nullptr;
    KLineRecord bar{};
    // 0x400 + 0x100 + 0x80 + 0x1: the four marks of the table above at once, so each would have an
    // icon to draw.
    bar.m_wFlags = 0x581;
    fig.engine().BeginDraw(CDC::FromHandle(fig.scratch.dc()));
    fig.engine().DrawBarMarks(100, 80, bar);
    fig.engine().EndDraw();
    GetPublicData()->m_pImageList = saved;
    // The whole picture, 200 + 20 pixels wide, must still be background.
    EXPECT_EQ(fig.scratch.Pixels().Count(kBackground), 220 * 100);
}

}  // namespace
