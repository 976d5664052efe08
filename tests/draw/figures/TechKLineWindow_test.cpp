/*
 * Feeds blocks of bars to a K-line figure and checks which of them its 70-slot window shows, how
 * the value axis reacts, and how positions turn into bars and back. Bars go in through
 * OnKLineData, either as a plain block or as a live answer, and the tests then read the first bar,
 * the axis ends and the kind of repaint. Scrolling, paging and dragging start from a filled
 * window, mostly 100 bars with bar 30 first. The tip and menu tests at the end need no figure and
 * call static functions directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "draw/base/QKBase.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"

namespace {

using bar_fixtures::MakeBars;

// The block holds a pointer into the vector and copies no bars, so the vector must outlive it and
// hold at least the bars that count announces. Type 0 is a plain feed; the live tests pass
// KLINE_LIVE_ANSWER.
KLineDataBlock Block(const std::vector<KLineRecord>& bars, int count, uint16_t type = 0, int start = 0)
{
    return KLineDataBlock{type, count, start, bars.data()};
}

// Level 10 (pitch 10) in a 702-pixel plot: a window of 70 bars.
class TechKLineWindowTest : public ::testing::Test {
protected:
    // The points below are placed against a value axis on the left.
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        GetPublicData()->ClearStyleFlags(CDrawTechKLine::kOptionValueAxisRight, 0);
    }
    RECT rect{0, 0, 768, 300};
    CDrawTechKLine figure{&rect, "K", 10};
    std::vector<KLineRecord> bars = MakeBars(100);
};

TEST_F(TechKLineWindowTest, RefeedRestoresThePendingFirstBarWhenItFits)
{
    figure.OnKLineData(Block(bars, 60), false);
    ASSERT_EQ(figure.VisibleBars(), 70);
    ASSERT_EQ(figure.FirstBar(), 0);
    // With 100 bars the last full window starts at 100 - 70 = 30. A pending bar 20 fits (20 + 70 =
    // 90), so it is taken and reset to -1. Pending 40 would need 110 bars, so the window stays at
    // 0 and the 40 is kept. With -1 nothing is pending and the window goes to the newest bars.
    const struct {
        int pending;
        int first;
        int pendingAfter;
    } cases[] = {{40, 0, 40}, {20, 20, -1}, {-1, 30, -1}};
    for (const auto& c : cases) {
        // A new figure for each case, because the window start and the pending bar would otherwise
        // carry over.
        CDrawTechKLine fresh{&rect, "K", 10};
        fresh.OnKLineData(Block(bars, 60), false);
        fresh.SetPendingFirstBar(c.pending);
        fresh.OnKLineData(Block(bars, 100), false);
        EXPECT_EQ(fresh.FirstBar(), c.first) << "pending " << c.pending;
        EXPECT_EQ(fresh.PendingFirstBar(), c.pendingAfter) << "pending " << c.pending;
    }
}

TEST_F(TechKLineWindowTest, LiveAnswerWidensTheAxisOnlyWhenTheRangeGrows)
{
    figure.OnKLineData(Block(bars, 70), false);
    const double lo = figure.m_valueMin.value, hi = figure.m_valueMax.value;

    // The same 70 bars again, this time as a live answer: the range is unchanged, so both axis
    // ends stay and only a span is repainted.
    figure.OnKLineData(Block(bars, 70, KLINE_LIVE_ANSWER), false);
    EXPECT_EQ(figure.m_valueMax.value, hi);
    EXPECT_EQ(figure.m_valueMin.value, lo);
    EXPECT_EQ(figure.LastRepaint(), FigureRepaint::Span) << "only the newest bars";

    std::vector<KLineRecord> higher = bars;
    // The newest high goes 500 above the present axis top, in the bars' own integer units. The
    // exact comparison below relies on the top being a whole number, since the cast drops any
    // fraction.
    higher[69].m_nHigh = static_cast<int32_t>(hi) + 500;
    figure.OnKLineData(Block(higher, 70, KLINE_LIVE_ANSWER), false);
    EXPECT_EQ(figure.m_valueMax.value, hi + 500);
    EXPECT_EQ(figure.m_valueMin.value, lo) << "the union of both ranges";
    EXPECT_EQ(figure.LastRepaint(), FigureRepaint::Whole);
}

TEST_F(TechKLineWindowTest, LiveAnswerPastTheWindowScrollsOrRepaints)
{
    // From a full window of 70, 75 bars move the start to 5 and 72 bars move it to 2, which keeps
    // the newest bar in the last slot. With 80 bars, ten more than before, the start stays at 0.
    // The repaint is whole in these cases.
    const struct {
        int count;
        int first;
        FigureRepaint repaint;
    } cases[] = {{75, 5, FigureRepaint::Whole}, {80, 0, FigureRepaint::Whole}, {72, 2, FigureRepaint::Whole}};
    for (const auto& c : cases) {
        CDrawTechKLine fresh{&rect, "K", 10};
        fresh.OnKLineData(Block(bars, 70), false);
        ASSERT_EQ(fresh.FirstBar(), 0);
        const double hi = fresh.m_valueMax.value;
        fresh.OnKLineData(Block(bars, c.count, KLINE_LIVE_ANSWER), false);
        EXPECT_EQ(fresh.FirstBar(), c.first) << c.count << " bars";
        EXPECT_EQ(fresh.LastRepaint(), c.repaint) << c.count << " bars";
        EXPECT_EQ(fresh.m_valueMax.value, hi) << "the axis stays";
    }
}

// The window of 70 starts at 30. Bar 10 lies to its left and becomes the first bar, giving 10 to
// 79. Bar 95 then lies to the right and becomes the last, so the first is 95 - 69 = 26.
TEST_F(TechKLineWindowTest, ScrollToBarBringsItInAtTheNearerEnd)
{
    figure.OnKLineData(Block(bars, 100), false);
    ASSERT_EQ(figure.FirstBar(), 30);
    figure.ScrollToBar(10);
    EXPECT_EQ(figure.FirstBar(), 10) << "left of the window: the first bar";
    figure.ScrollToBar(95);
    EXPECT_EQ(figure.FirstBar(), 26) << "right of it: the last bar";
    // The end index is one past the last shown bar, 95.
    EXPECT_EQ(figure.GetEndIndex(), 96);
    // GetBarCentreX takes a bar index and GetBarX a slot, so bar 26 and slot 0 meet at the same x.
    // Bar 25 is outside the window and gives -1.
    EXPECT_FLOAT_EQ(figure.GetBarCentreX(26), figure.GetBarX(0));
    EXPECT_EQ(figure.GetBarCentreX(25), -1.0f);
}

TEST_F(TechKLineWindowTest, ScrolledWindowPaintsItsOwnBars)
{
    namespace tt = tidemark::testing;
    CPublicData* data = GetPublicData();
    figure.OnKLineData(Block(bars, 100), false);
    figure.ScrollToBar(5);
    ASSERT_EQ(figure.FirstBar(), 5);
    tt::ScratchDC scratch(768, 300, data->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("kline_scrolled.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The first slot shows bar 5: its body at its centre x in its colour.
    int checked = 0;
    // The window holds bars 5 to 74; the loop stays inside it and stops after four probes.
    for (int i = 5; i < 75 && checked < 4; ++i) {
        const KLineRecord& b = bars[static_cast<size_t>(i)];
        // Short bodies are skipped so that the probe, halfway between open and close, lands well
        // inside the fill.
        if (std::abs(b.m_nClose - b.m_nOpen) < 150)
            continue;
        const int x = static_cast<int>(figure.GetBarCentreX(i));
        const int y = (figure.ValueToY(b.m_nOpen) + figure.ValueToY(b.m_nClose)) / 2;
        EXPECT_EQ(px.at(x, y), data->ColorOf(b.m_nClose > b.m_nOpen ? 43 : 44)) << "bar " << i;
        ++checked;
    }
    // Without this count the test would pass even if no bar had been tall enough to probe.
    EXPECT_EQ(checked, 4);
}

// Bar i gets the date 20240100 + 2i, so 20240110 is bar 5 and 20240111 is missing. The result is
// -2 with no bars and -1 for a missing date, with the closest earlier bar in the second argument.
// Counting from 20240104 to 20240110 takes bars 2 to 5; from 20240103 to 20240111 both ends fall
// back to earlier bars, 1 and 5, which makes five.
TEST_F(TechKLineWindowTest, BarsByDate)
{
    EXPECT_EQ(figure.FindBarByDate(20240101, nullptr), -2) << "no bars";
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].m_nDate = 20240100 + 2 * static_cast<int>(i);  // even dates only
    figure.OnKLineData(Block(bars, 100), false);
    int nearest = -5;
    EXPECT_EQ(figure.FindBarByDate(20240110, &nearest), 5);
    EXPECT_EQ(figure.FindBarByDate(20240111, &nearest), -1);
    EXPECT_EQ(nearest, 5) << "the closest earlier bar";
    EXPECT_EQ(figure.CountBarsInRange(20240104, 20240110), 4);
    EXPECT_EQ(figure.CountBarsInRange(20240103, 20240111), 5) << "missing dates take their earlier bars";
}

TEST_F(TechKLineWindowTest, PercentRangeNeedsAFirstOpen)
{
    std::vector<KLineRecord> zero = bars;
    figure.OnKLineData(Block(zero, 70), false);
    double high = -1, low = -1;
    ASSERT_TRUE(figure.GetPercentRange(&high, &low));
    EXPECT_GT(high, low);
    // A percentage needs a base other than zero. Once the first open is 0 the call fails and also
    // sets both results to 0.0, replacing the values left by the successful call.
    zero[0].m_nOpen = 0;
    figure.OnKLineData(Block(zero, 70, KLINE_LIVE_ANSWER), false);
    EXPECT_FALSE(figure.GetPercentRange(&high, &low));
    EXPECT_EQ(high, 0.0);
    EXPECT_EQ(low, 0.0);
}

// Bar 28 is two bars before the first shown one, so its x is 2 * 10 pixels left of slot 0 and is
// not clamped to the plot. BarFromX goes the other way and also answers for bar 29, outside the
// window.
TEST_F(TechKLineWindowTest, AnchorsLeftOfTheWindowStayPixels)
{
    figure.OnKLineData(Block(bars, 100), false);
    ASSERT_EQ(figure.FirstBar(), 30);
    POINT at{}, left{};
    figure.DataToPixel(&at, 30, figure.m_valueMax.value);
    figure.DataToPixel(&left, 28, figure.m_valueMax.value);
    EXPECT_EQ(at.x, static_cast<int>(figure.GetBarX(0)));
    EXPECT_EQ(left.x, at.x - 20) << "two pitches left of the first slot";
    EXPECT_EQ(at.y, figure.GetEngine()->PlotTop());
    EXPECT_EQ(figure.BarFromX(at.x + 10, 100, FALSE), 31);
    EXPECT_EQ(figure.BarFromX(at.x - 10, 100, FALSE), 29);
    EXPECT_EQ(figure.BarFromX(at.x + 21, 100, TRUE), 32);
}

TEST_F(TechKLineWindowTest, DragOverBarsBuildsTheZoomRecord)
{
    figure.OnKLineData(Block(bars, 100), false);
    figure.ScrollToBar(80);
    int sent = 0, key = 0;
    figure.SetZoomSink([&](int k, ZoomRecord&) {
        ++sent;
        key = k;
    });
    const int x0 = static_cast<int>(figure.GetBarX(40));  // bar 70
    uint8_t plain = 0;
    EXPECT_FALSE(figure.OnTrackEnd(x0, 50, x0 + 2, 50, &plain)) << "one bar zooms nothing";
    EXPECT_EQ(sent, 0);
    // The drag runs from right to left, and the record still covers bars 70 to 72: value 3 is the
    // number of bars and endBar the last of them.
    EXPECT_TRUE(figure.OnTrackEnd(x0 + 20, 50, x0, 50, &plain));
    const ZoomRecord& z = figure.GetZoomRecord();
    EXPECT_EQ(z.kind, 1);
    EXPECT_EQ(z.value, 3.0f);
    EXPECT_EQ(z.endBar, 72.0f);
    // The chained record carries 10, the pitch before the zoom, and 80, the bar passed to
    // ScrollToBar. That is not the last shown bar, which is 99.
    ASSERT_TRUE(z.chained);
    EXPECT_EQ(z.chained->kind, 2);
    EXPECT_EQ(z.chained->value, 10.0f);
    EXPECT_EQ(z.chained->endBar, 80.0f);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(key, 1025);
    uint8_t interval = 12;
    EXPECT_TRUE(figure.OnTrackEnd(x0, 50, x0 + 20, 50, &interval));
    EXPECT_EQ(sent, 1) << "an interval drag leaves the record for its menu";

    // The pane applies it: 3 bars over the drawing width (768) less 2.
    figure.SetBarPitch(z);
    EXPECT_NEAR(figure.LayoutPitch(), 766.0 / 3, 1e-9);
}

TEST_F(TechKLineWindowTest, PageScrollAndItsReset)
{
    figure.OnKLineData(Block(bars, 100), false);
    EXPECT_FALSE(figure.PageScroll(0, TRUE)) << "nothing to reset";
    EXPECT_FALSE(figure.PageScroll(1, FALSE)) << "the window already ends at the last bar";
    // Before this call PageScroll(1, FALSE) returned false. After it, the same call moves the
    // first bar to 71, beyond the usual last start of 30, with only bars 71 to 99 from there on.
    // The reset then returns to 30.
    figure.CalcIndicators(0);
    figure.PageScroll(1, FALSE);
    EXPECT_EQ(figure.FirstBar(), 71);
    EXPECT_TRUE(figure.PageScroll(0, TRUE));
    EXPECT_EQ(figure.FirstBar(), 30);
}

TEST(TechKLineTipTest, ExRightsTextListsTheNonZeroParts)
{
    // Share and dividend parts are stored per share and printed per ten: 0.25 becomes 2.500. The
    // price part is printed as it is, 5.5 as 5.500. Parts that are zero are left out together with
    // their comma.
    const struct {
        ExRightsEvent event;
        const char* text;
    } cases[] = {
        {MakeExRightsEvent(20240305, 0, 0, 0, 0.25f), "2024年03月05日除权(每十股:红利2.500元)"},
        {MakeExRightsEvent(20240305, 0.3f, 0, 0, 0), "2024年03月05日除权(每十股:送3.000股)"},
        {MakeExRightsEvent(20231120, 0.2f, 0.1f, 5.5f, 0.1f),
         "2023年11月20日除权(每十股:送2.000股,配1.000股,配股价5.500,红利1.000元)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CDrawTechKLine::ExRightsTipText(c.event).GetString(), c.text);
}

TEST(TechKLineTipTest, PriceTipOfABar)
{
    std::vector<KLineRecord> bars = MakeBars(3);
    bars[0].m_nClose = 10000;
    // Copying bar 0 first keeps the fields not set below the same in both bars.
    bars[1] = bars[0];
    bars[1].m_nDate = 20240105;
    bars[1].m_nOpen = 10100;
    bars[1].m_nHigh = 10600;
    bars[1].m_nLow = 9900;
    bars[1].m_nClose = 10500;
    bars[1].m_nVolume = 2000;
    bars[1].m_nAmount = 12345;
    // For bar 1 the change is (10500 - 10000) / 10000 = +5.00% against the previous close, and the
    // turnover is 2000 / 100000 = 2.000%. The amount 12345 shows as 1234.00: a tenth of it, with
    // the fraction dropped before formatting.
    const CString tip = CDrawTechKLine::PriceTipText(bars.data(), 3, 1, 1000, 2, 100000);
    EXPECT_STREQ(tip.GetString(),
                 "日   期:  20240105 \r\n开   盘: 10.10       \r\n最   高: 10.60       \r\n"
                 "最   低: 9.90        \r\n收   盘: 10.50       \r\n成交量: 2000  \r\n"
                 "成交额(万): 1234.00     \r\n涨跌幅: +5.00%  \r\n换手率: 2.000%  ")
        << tip.GetString();

    // The placeholder for a missing number is built with the formatter itself, so the test does
    // not depend on its exact spelling.
    char none[64] = {};
    CQKDrawObj::FormatLongText(0, 0, 1, 2, none, 4);
    const CString first = CDrawTechKLine::PriceTipText(bars.data(), 3, 0, 1000, 2, 0);
    EXPECT_NE(first.Find(CString("涨跌幅: ") + none), -1) << "the first bar has no previous close";
    EXPECT_TRUE(std::string(first.GetString()).ends_with("换手率:   ")) << "no capital, no turnover";
}

TEST(TechKLineTipTest, AxisMenuChecksOneItem)
{
    // The expected item depends on the mode and the style flags together. No mode occurs twice, so
    // the mode printed on failure identifies the case.
    const struct {
        int mode;
        UINT style;
        UINT item;
    } cases[] = {{8, 0, 28745}, {7, 0x2000000, 28747}, {5, 0, 28746}, {4, 0, 28744}, {0, 0x2000000, 28732},
                 {1, 0, 28733}};
    for (const auto& c : cases)
        EXPECT_EQ(CDrawTechKLine::AxisMenuCheckedItem(c.mode, c.style), c.item) << c.mode;
}

}  // namespace
