/*
 * Checks the statistics a price chart works out for a range of bars, the texts made from them, and
 * the replay and centred painting of the same chart. GetIntervalStats reads its range from the two
 * dates in the record and writes the sums, extremes and actual dates back into it.
 * MakeIntervalStatsTexts turns such a record into display strings and needs no chart. The replay
 * and painting tests compare the window before and after, or count pixels in the picture, to see
 * that the figure shows the right bars and returns to its former state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/DateValues.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// 200 daily bars from 2024-01-01 (real dates), a 70-bar window at level 10.
class IntervalStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        // The points below are placed against a value axis on the left.
        GetPublicData()->ClearStyleFlags(CDrawTechKLine::kOptionValueAxisRight, 0);
        bars = bar_fixtures::MakeBars(200);
        int y = 2024, m = 1, d = 1;
        for (KLineRecord& b : bars) {
            b.m_nDate = y * 10000 + m * 100 + d;
            // The fixed ratio lets a test check the amount sum against the volume sum.
            b.m_nAmount = b.m_nVolume * 10;
            // Ending each month at day 28 keeps the dates valid in all months; bar 150, for
            // instance, becomes 20240611.
            if (++d > 28) {
                d = 1;
                if (++m > 12) {
                    m = 1;
                    ++y;
                }
            }
        }
        figure.SetBars(bars.data(), 200);
    }
    RECT rect{0, 0, 768, 300};
    CDrawTechKLine figure{&rect, "K", 10};
    std::vector<KLineRecord> bars;
};

TEST_F(IntervalStatsTest, DatesBeforeTheDataCoverItUpToTheLastShownBar)
{
    // The end index is one past the last shown bar. Here it equals the bar count, so the range can
    // reach bar 199.
    ASSERT_EQ(figure.GetEndIndex(), 200);
    IntervalStatsRecord r;
    // Zero lies before the dates of the data. As the start it leads to bar 0, and as the end it
    // stands for the last shown bar.
    r.fromDate = 0;
    r.toDate = 0;
    ASSERT_TRUE(figure.GetIntervalStats(&r));
    EXPECT_EQ(r.fromDate, bars[0].m_nDate) << "the dates of the range written back";
    EXPECT_EQ(r.toDate, bars[199].m_nDate);
    EXPECT_EQ(r.barCount, 200);
    double volume = 0, closes = 0;
    int high = bars[0].m_nHigh, low = bars[0].m_nLow;
    for (const KLineRecord& b : bars) {
        volume += b.m_nVolume;
        closes += b.m_nClose;
        high = std::max<int>(high, b.m_nHigh);
        low = std::min<int>(low, b.m_nLow);
    }
    EXPECT_EQ(r.volumeSum, volume);
    EXPECT_EQ(r.amountSum, volume * 10);
    EXPECT_EQ(r.closeSum, closes);
    EXPECT_EQ(r.highest, high);
    EXPECT_EQ(r.lowest, low);
    EXPECT_EQ(r.firstOpen, bars[0].m_nOpen);
    EXPECT_EQ(r.lastClose, bars[199].m_nClose);
    EXPECT_EQ(r.referencePrice, bars[0].m_nOpen) << "the data's first bar has only its open before it";
    EXPECT_EQ(r.callerInts[0], -1) << "the caller's fields stay";
}

TEST_F(IntervalStatsTest, ARangeInsideTheDataRefersToTheCloseBeforeIt)
{
    IntervalStatsRecord r;
    r.fromDate = bars[150].m_nDate;
    r.toDate = bars[159].m_nDate;
    ASSERT_TRUE(figure.GetIntervalStats(&r));
    EXPECT_EQ(r.barCount, 10);
    // Bar 149 is outside the range but supplies its reference price.
    EXPECT_EQ(r.referencePrice, bars[149].m_nClose);
    EXPECT_EQ(r.firstTime, PackedDateToTime(static_cast<uint32_t>(bars[150].m_nDate)));

    IntervalStatsRecord backwards;
    backwards.fromDate = bars[159].m_nDate;
    backwards.toDate = bars[150].m_nDate;
    EXPECT_FALSE(figure.GetIntervalStats(&backwards));
    EXPECT_FALSE(figure.GetIntervalStats(nullptr));
}

TEST(IntervalStatsTextTest, AmountUnits)
{
    // The input is in thousands: 123456789 means 123,456,789,000, or 1.23 times 10^11 (千亿); 54321
    // means 54,321,000, or 5432.1 times 10^4 (万); 1234567 gives 12.35 times 10^8 (亿). With
    // plainWan set, the two decimals asked for do not appear.
    const struct {
        double thousands;
        int decimals;
        bool plainWan;
        const char* text;
    } cases[] = {{123456789, 2, false, "1.23千亿"},
                 {54321, 1, false, "5432.1万"},
                 {54321, 2, true, "5432万"},
                 {1234567, 2, false, "12.35亿"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CDrawTechKLine::FormatAmountSum(c.thousands, c.decimals, c.plainWan).GetString(), c.text)
            << c.thousands;
}

TEST(IntervalStatsTextTest, NoOpenLeavesThePercentagesButNotTheChange)
{
    IntervalStatsRecord r;
    r.barCount = 4;
    // Texts 7 and 8 are percentages of the first open, so a zero open leaves them empty instead of
    // dividing by it.
    r.firstOpen = 0;
    r.lastClose = 10500;
    r.highest = 11000;
    r.lowest = 9000;
    const IntervalStatsTexts none = CDrawTechKLine::MakeIntervalStatsTexts(r, 1000, 2, false);
    EXPECT_TRUE(none[7].IsEmpty());
    EXPECT_TRUE(none[8].IsEmpty());
    EXPECT_FALSE(none[9].IsEmpty());
    EXPECT_STREQ(none[19].GetString(), "共4组数据");

    r.firstOpen = 10000;
    r.volumeSum = 500;
    r.tradableCapital = 20000;
    const IntervalStatsTexts t = CDrawTechKLine::MakeIntervalStatsTexts(r, 1000, 2, false);
    // (10500 - 10000) / 10000 is 5%, (11000 - 9000) / 10000 is 20%, and a volume of 500 over a
    // capital of 20000 is 2.5%.
    EXPECT_STREQ(t[7].GetString(), "5.00%");
    EXPECT_STREQ(t[8].GetString(), "20.000%");
    EXPECT_STREQ(t[6].GetString(), "20000");
    EXPECT_STREQ(t[12].GetString(), "2.5%");
}

TEST_F(IntervalStatsTest, ReplayStepsStayInTheRange)
{
    figure.BeginReplay();
    EXPECT_TRUE(figure.IsReplaying());
    EXPECT_EQ(figure.ReplayEnd(), 200);
    // Starting a replay moves the window from bar 130 to the beginning of the data.
    EXPECT_EQ(figure.FirstBar(), 0);
    figure.ReplayStep(2);
    EXPECT_EQ(figure.ReplayPosition(), 2);
    // 2 - 5 would be -3, so the position stops at 0.
    figure.ReplayStep(-5);
    EXPECT_EQ(figure.ReplayPosition(), 0) << "clamped at the start";
    figure.ReplayStep(0);
    EXPECT_EQ(figure.ReplayPosition(), 0);
    figure.ReplayStep(150);
    EXPECT_GT(figure.FirstBar(), 0) << "the window follows the replay";
    EXPECT_LE(150 - figure.FirstBar(), figure.VisibleBars());
    SYSTEMTIME date{};
    ASSERT_TRUE(figure.GetBarDate(10, &date));
    EXPECT_EQ(date.wYear * 10000 + date.wMonth * 100 + date.wDay, bars[10].m_nDate);
    EXPECT_EQ(figure.FindBarNearDate(&date), 10);
    figure.EndReplay();
    EXPECT_FALSE(figure.IsReplaying());
    EXPECT_EQ(figure.LayoutPitch(), 10.0) << "the zoom in force before the replay";
    // Leaving the replay brings back the scroll position as well as the zoom: 200 bars less the 70
    // in view.
    EXPECT_EQ(figure.FirstBar(), 130);
}

TEST_F(IntervalStatsTest, PaintAtBarCentresTheBarAndRestoresTheFigure)
{
    // PaintAtBar uses the figure for another bar, level and rectangle, so what it changes has to
    // be put back; these two values are compared afterwards.
    const int first = figure.FirstBar();
    const double pitch = figure.LayoutPitch();
    // Level 8 (pitch 8) in a 330-pixel plot: 41 bars, 80 .. 120 around bar 100.
    tt::ScratchDC scratch(396, 240, GetPublicData()->ColorOf(4));
    RECT target{0, 0, 396, 240};
    ASSERT_EQ(figure.PaintAtBar(CDC::FromHandle(scratch.dc()), 100, &target), 1);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("paint_at_bar.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // Slot 20 of 41: plot left 66 + 2 + body 5 / 2 + 20 x 8.
    const int x = 66 + 2 + 5 / 2 + 20 * 8;
    // The column x = 230 is counted from top to bottom. A dotted line fills just part of it, hence
    // a threshold far below 240.
    int yellow = 0;
    for (int y = 0; y < 240; ++y)
        yellow += px.at(x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 40) << "the dotted line through the centred bar";
    EXPECT_EQ(figure.FirstBar(), first);
    EXPECT_EQ(figure.LayoutPitch(), pitch);
    EXPECT_EQ(figure.DrawingRect().right, 768);
}

}  // namespace

namespace {

// Pixels of a candle's colours in the bar's column between its high and low.
int CandlePixels(const tidemark::testing::PixelGrid& px, const CDrawTechKLine& figure, const KLineRecord& b, int bar)
{
    // A candle colour equal to the background (item 4) is skipped in the count below, as empty
    // pixels would pass for candles.
    CPublicData* data = GetPublicData();
    const int x = static_cast<int>(figure.GetBarX(bar));
    int n = 0;
    // y grows downwards, so the high has the smaller y and starts the loop.
    for (int y = figure.ValueToY(b.m_nHigh); y <= figure.ValueToY(b.m_nLow); ++y)
        for (int item : {41, 42, 43, 44})
            n += px.at(x, y) == data->ColorOf(item) && data->ColorOf(item) != data->ColorOf(4);
    return n;
}

TEST_F(IntervalStatsTest, ReplayPaintsOnlyTheBarsUpToItsPosition)
{
    // The whole chart is painted before the replay starts: while replaying,
    // every paint of the figure shows only the bars up to its position.
    const COLORREF background = GetPublicData()->ColorOf(4);
    tt::ScratchDC whole(768, 300, background);
    figure.Draw(CDC::FromHandle(whole.dc()), &rect);
    figure.BeginReplay();
    figure.ReplayStep(20);
    tt::ScratchDC replay(768, 300, background);
    figure.Draw(CDC::FromHandle(replay.dc()), &rect);
    tt::SavePng(replay.dc(), testing_support::PicturePath("replay_at_20.png"));

    const tt::PixelGrid shown = replay.Pixels(), all = whole.Pixels();
    for (int bar : {0, 10, 20})
        EXPECT_GT(CandlePixels(shown, figure, bars[static_cast<size_t>(bar)], bar), 0) << "bar " << bar;
    // Right of bar 20 nothing of a candle's colours: the later bars are not
    // shown, though a plain painting shows them there.
    CPublicData* data = GetPublicData();
    auto candlesRightOf = [&](const tt::PixelGrid& px, int x0) {
        int n = 0;
        for (int x = x0; x < figure.GetEngine()->PlotRight(); ++x)
            for (int y = figure.GetEngine()->PlotTop(); y < figure.GetEngine()->PlotBottom(); ++y)
                for (int item : {41, 42, 44})
                    n += px.at(x, y) == data->ColorOf(item);
        return n;
    };
    // Five pixels further on, so that the candle of bar 20 itself is not counted.
    const int after = static_cast<int>(figure.GetBarX(20)) + 5;
    EXPECT_EQ(candlesRightOf(shown, after), 0);
    // The first painting shows bars 130 to 199, so this region holds candles there. Without this
    // check the zero above could come from looking in an empty place.
    EXPECT_GT(candlesRightOf(all, after), 0);
    EXPECT_EQ(figure.BarCount(), 200) << "the bars stay the figure's";
}

}  // namespace
