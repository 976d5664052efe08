/*
 * Draws K-line figures into an off-screen bitmap and reads back single pixels to check candles,
 * average lines, indicator sticks, the log axis, the title and the period lines. The usual path is
 * to reset the shared public data, build a figure, give it lines and bars, draw, save a picture
 * and then probe. Probe positions come mostly from the figure's own GetBarX and ValueToY, so
 * colours are checked where the figure says a bar or value lies. Probes that an overlaid line
 * could cover are skipped, and counters make sure that enough of them remain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/KLineRecord.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "tests/draw/figures/BarFixtures.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

using bar_fixtures::MakeBars;

// The public data is shared by the whole process, so defaults are restored before each test to
// undo what an earlier one changed. Figures are built inside the tests, because they need
// different sizes, names and levels.
class TechKLineTest : public ::testing::Test {
protected:
    // The points below are placed against a value axis on the left.
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        GetPublicData()->ClearStyleFlags(CDrawTechKLine::kOptionValueAxisRight, 0);
    }
};

TEST_F(TechKLineTest, FitAllLevelSpreadsTheBarsOverThePlot)
{
    // 1002-pixel plot after the 66-pixel value strip.
    RECT r{0, 0, 1068, 300};
    CDrawTechKLine figure(&r, "K", 0);
    std::vector<KLineRecord> bars = MakeBars(500);
    figure.SetBars(bars.data(), 500);
    ASSERT_EQ(figure.GetEngine()->PlotWidth(), 1002);
    // Level 0 divides the plot width by the number of bars: 1002 / 500 = 2.004. The body takes the
    // pitch less one pixel, 1.004.
    EXPECT_DOUBLE_EQ(figure.LayoutPitch(), 2.004);
    EXPECT_NEAR(figure.Body(), 1.004, 1e-12);
    EXPECT_NEAR(figure.GetBarX(1) - figure.GetBarX(0), 2.004, 1e-4);
}

TEST_F(TechKLineTest, CandlesAndAverageLinesOnScreen)
{
    CPublicData* data = GetPublicData();
    const COLORREF background = data->ColorOf(4);
    const COLORREF upLine = data->ColorOf(41);
    const COLORREF upFill = data->ColorOf(43);
    const COLORREF downFill = data->ColorOf(44);
    // Colour items are copied, so the pen width set below does not change the shared ones.
    CColorItem ma5 = *data->GetIndicatorLineColor(0);
    CColorItem ma10 = *data->GetIndicatorLineColor(1);
    ma5.m_nPenWidth = 1;
    ma10.m_nPenWidth = 1;

    RECT r{0, 0, 1300, 500};
    CDrawTechKLine figure(&r, "MA", 4);
    std::vector<KLineRecord> bars = MakeBars(300);
    figure.AddAverageLine(5, ma5);
    figure.AddAverageLine(10, ma10);
    figure.SetBars(bars.data(), 300);
    // After the 66-pixel value strip 1300 - 66 = 1234 pixels remain, and at pitch 4 that gives 308
    // whole slots.
    ASSERT_EQ(figure.VisibleBars(), 308);
    // GetBarX takes a slot. The loops below pass it bar indexes, which is right only while the
    // first bar is 0.
    ASSERT_EQ(figure.FirstBar(), 0);
    ASSERT_DOUBLE_EQ(figure.Body(), 3.0);

    tt::ScratchDC scratch(1300, 500, background);
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("kline_ma.png"));
    const tt::PixelGrid px = scratch.Pixels();

    // Candle bodies: a falling bar is filled at its x, a rising one is
    // hollow inside a red outline. Pick tall bodies so that the MA lines do
    // not cross the probe.
    int checkedUp = 0, checkedDown = 0;
    for (int i = 10; i < 300 && (checkedUp < 3 || checkedDown < 3); ++i) {
        const KLineRecord& b = bars[static_cast<size_t>(i)];
        // Only bodies of at least 250 units are probed. This also leaves out bars whose open
        // equals their close, so the else branch below sees falling bars only.
        if (std::abs(b.m_nClose - b.m_nOpen) < 250)
            continue;
        const int x = static_cast<int>(figure.GetBarX(i));
        const int yOpen = figure.ValueToY(b.m_nOpen);
        const int yClose = figure.ValueToY(b.m_nClose);
        const int y = (yOpen + yClose) / 2;
        // An average line is drawn over the candles. If one passes within 6 pixels of the body's
        // middle, the probe might read the line's colour, so the bar is skipped.
        bool lineNear = false;
        for (int k = 0; k < 2; ++k) {
            const CalcValue& v = figure.AverageSeries(k)[static_cast<size_t>(i)];
            if (v.IsValid() && std::abs(figure.ValueToY(v.value) - y) < 6)
                lineNear = true;
        }
        if (lineNear)
            continue;
        if (b.m_nClose > b.m_nOpen) {
            // The body is 3 pixels wide: the middle column at x shows the fill, and x - 1 is the
            // left outline.
            EXPECT_EQ(px.at(x, y), upFill) << "rising bar " << i << " is hollow at its x";
            EXPECT_EQ(px.at(x - 1, y), upLine) << "rising bar " << i << " has a red outline";
            ++checkedUp;
        } else {
            EXPECT_EQ(px.at(x, y), downFill) << "falling bar " << i << " is filled at its x";
            ++checkedDown;
        }
    }
    // The loop runs until both kinds have reached three, so one of them may well be above three by
    // then.
    EXPECT_GE(checkedUp, 3);
    EXPECT_GE(checkedDown, 3);

    // The 5-bar average passes through its own value at a bar's x.
    const int bar = 150;
    const CalcValue& v = figure.AverageSeries(0)[bar];
    ASSERT_TRUE(v.IsValid());
    const int x = static_cast<int>(figure.GetBarX(bar));
    const int y = figure.ValueToY(v.value);
    EXPECT_EQ(px.at(x, y), ma5.m_crColor) << "MA5 at bar " << bar;
    // Index 3 is the fourth bar; five bars are first available at index 4.
    EXPECT_FALSE(figure.AverageSeries(0)[3].IsValid()) << "no average before five bars";
}

TEST_F(TechKLineTest, MacdFigureWithColourSticksAndZeroLine)
{
    CPublicData* data = GetPublicData();
    const COLORREF background = data->ColorOf(4);
    std::vector<KLineRecord> bars = MakeBars(300);
    bar_fixtures::Macd macd = bar_fixtures::MakeMacd(bars);
    CColorItem difColor = *data->GetIndicatorLineColor(0);
    CColorItem deaColor = *data->GetIndicatorLineColor(1);
    CColorItem stickColor = *data->GetIndicatorLineColor(2);

    RECT r{0, 0, 1300, 300};
    CDrawTechKLine figure(&r, "MACD", 4);
    figure.SetBars(bars.data(), 300);
    // With the bars hidden, only the three added series are drawn and no candle can cover a stick.
    figure.SetShowBars(false);
    figure.AddLine(macd.macd, LINE_COLORSTICK | LINE_ZERO, stickColor);
    figure.AddLine(macd.dif, 0, difColor);
    figure.AddLine(macd.dea, 0, deaColor);

    tt::ScratchDC scratch(1300, 300, background);
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("macd.png"));
    const tt::PixelGrid px = scratch.Pixels();

    const int zeroY = figure.ValueToY(0.0);
    // The zero line runs in the sticks' line colour between the bars.
    EXPECT_EQ(px.at(figure.GetEngine()->PlotLeft() + 1, zeroY), stickColor.m_crColor);
    // Sticks: red above zero, the fall colour below, at the bar's x.
    int checked = 0;
    for (int i = 30; i < 300 && checked < 6; ++i) {
        const double v = macd.macd[static_cast<size_t>(i)].value;
        // Half the value is the middle of the stick, which runs from the zero line to v.
        const int y = figure.ValueToY(v / 2);
        // Short sticks are skipped because the probe would come too close to the zero line, which
        // has a colour of its own.
        if (std::abs(y - zeroY) < 4)
            continue;
        bool lineNear = false;
        // The two lines may cross a stick and hide its colour, so a probe within 4 pixels of
        // either is left out.
        for (const auto* s : {&macd.dif, &macd.dea})
            lineNear |= std::abs(figure.ValueToY((*s)[static_cast<size_t>(i)].value) - y) < 4;
        if (lineNear)
            continue;
        const int x = static_cast<int>(figure.GetBarX(i));
        EXPECT_EQ(px.at(x, y), data->ColorOf(v > 0 ? 41 : 42)) << "bar " << i << " value " << v;
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}

TEST_F(TechKLineTest, LogarithmicScale)
{
    CPublicData* data = GetPublicData();
    // A climb from 5.00 to about 40.00: on a log scale each doubling takes
    // the same height.
    std::vector<KLineRecord> bars = MakeBars(300);
    // The base is 5000 * 2^(3i / 299): 5000 at bar 0 and 40000 at bar 299, three doublings in all.
    for (int i = 0; i < 300; ++i) {
        const int base = static_cast<int>(5000 * std::pow(2.0, 3.0 * i / 299));
        KLineRecord& b = bars[static_cast<size_t>(i)];
        b.m_nOpen = base;
        // The integer division comes first, then the factor -1, 0 or 1, so bars fall, stay flat
        // and rise in turn by about 2%. Bar 0 opens at 5000 and closes at 5000 - 100 = 4900; its
        // high is 5050 and its low 4850.
        b.m_nClose = base + base / 50 * ((i % 3) - 1);
        b.m_nHigh = std::max(b.m_nOpen, b.m_nClose) + base / 100;
        b.m_nLow = std::min(b.m_nOpen, b.m_nClose) - base / 100;
    }
    CColorItem ma = *data->GetIndicatorLineColor(0);
    RECT r{0, 0, 1300, 400};
    CDrawTechKLine figure(&r, "LOG", 4);
    // Set before the bars are given and drawn, so the layout and the picture both use the log
    // axis.
    figure.GetEngine()->SetAxisMode(AXIS_MODE_LOG10);
    figure.AddAverageLine(10, ma);
    figure.SetBars(bars.data(), 300);
    tt::ScratchDC scratch(1300, 400, data->ColorOf(4));
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("log_scale.png"));
    const tt::PixelGrid px = scratch.Pixels();

    const CStdChartDrawer& e = *figure.GetEngine();
    // The engine returns its range as plain values, so the logarithm is taken here. The expected y
    // is worked out from the axis ends instead of ValueToY, which checks the drawing against an
    // independent formula.
    const double lo = std::log10(e.GetValueMin());
    const double hi = std::log10(e.GetValueMax());
    for (int bar : {60, 150, 240}) {
        const double v = figure.AverageSeries(0)[static_cast<size_t>(bar)].value;
        // The share of the log range becomes a height above the plot's bottom, with the fraction
        // cut off, because y grows downwards.
        const int y = e.PlotBottom() - static_cast<int>((std::log10(v) - lo) * e.PlotHeight() / (hi - lo));
        EXPECT_EQ(px.at(static_cast<int>(figure.GetBarX(bar)), y), ma.m_crColor) << "MA10 at bar " << bar;
    }
    // Equal ratios, equal heights: 10.00 lies midway between 5.00 and 20.00.
    const int y5 = figure.ValueToY(5000), y10 = figure.ValueToY(10000), y20 = figure.ValueToY(20000);
    // Both steps are a factor of 2, about 0.301 in log10. One pixel of difference is allowed
    // because the y values are whole pixels.
    EXPECT_NEAR(y5 - y10, y10 - y20, 1);
}

TEST_F(TechKLineTest, TitleShowsTheAveragesAtTheNewestBarAndLeavesOutWhatDoesNotFit)
{
    CPublicData* data = GetPublicData();
    std::vector<KLineRecord> bars = MakeBars(60);
    CColorItem ma5 = *data->GetIndicatorLineColor(1);
    CColorItem ma10 = *data->GetIndicatorLineColor(2);
    // Draws the same figure at a given width and returns the x where the title ends and the plot's
    // left edge; the pixels go out through the pointer. The figure lives only inside the lambda,
    // so what the test needs later is taken out here. Both calls save to the same picture name, so
    // the narrow one remains.
    auto titleWidth = [&](int width, tt::PixelGrid* out) {
        RECT r{0, 0, width, 200};
        CDrawTechKLine figure(&r, "MA", 4);
        figure.AddAverageLine(5, ma5);
        figure.AddAverageLine(10, ma10);
        figure.SetBars(bars.data(), 60);
        // The periods of the added averages, 5 and 10, appear in the order in which they were
        // added.
        EXPECT_STREQ(figure.m_line.m_strParamText.GetString(), "(5,10)");
        tt::ScratchDC scratch(width, 200, data->ColorOf(4));
        figure.Draw(CDC::FromHandle(scratch.dc()), &r);
        tt::SavePng(scratch.dc(), testing_support::PicturePath("title.png"));
        *out = scratch.Pixels();
        return std::pair<int, int>(figure.m_nTitleWidth, figure.GetEngine()->PlotLeft());
    };
    // Counts pixels of one colour in the top 14 rows, where the title stands. x0 is included and
    // x1 is not.
    auto countIn = [](const tt::PixelGrid& px, COLORREF c, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = x0; x < x1; ++x)
                n += px.at(x, y) == c;
        return n;
    };
    tt::PixelGrid wide, narrow;
    const auto [wideEnd, left] = titleWidth(600, &wide);
    EXPECT_GT(countIn(wide, ma5.m_crColor, left, wideEnd), 10) << "MA5 in its colour";
    EXPECT_GT(countIn(wide, ma10.m_crColor, left, wideEnd), 10) << "MA10 in its colour";

    // A plot too narrow for the second line: it is left out whole.
    const int narrowWidth = left + (wideEnd - left) - 20;
    // The narrow width comes to wideEnd - 20, twenty pixels less than the full title needed. This
    // cuts into its last part, MA10, while MA5 still fits.
    const auto [narrowEnd, left2] = titleWidth(narrowWidth, &narrow);
    EXPECT_LT(narrowEnd, wideEnd);
    // Searched up to the full narrow width, not just to the title's end, so that a cut-off piece
    // of MA10 would be found as well.
    EXPECT_EQ(countIn(narrow, ma10.m_crColor, left2, narrowWidth), 0) << "no part of MA10 shows";
    EXPECT_GT(countIn(narrow, ma5.m_crColor, left2, narrowEnd), 10);
}

TEST_F(TechKLineTest, NothingIsDrawnWithoutAName)
{
    RECT r{0, 0, 300, 200};
    CDrawTechKLine figure(&r, "", 4);
    std::vector<KLineRecord> bars = MakeBars(20);
    figure.SetBars(bars.data(), 20);
    tt::ScratchDC scratch(300, 200, RGB(0, 0, 0));
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    // The bars are loaded, and only the name is empty. The bitmap starts black, so all 60000
    // pixels must still be black after Draw.
    EXPECT_EQ(scratch.Pixels().Count(RGB(0, 0, 0)), 300 * 200);
}

}  // namespace

namespace {

// Month starts every 20 bars: lines at those bars when they are 20 pixels apart.
TEST(PeriodSeparators, LinesAtThePeriodStartsOfTheShownBars)
{
    namespace tt = tidemark::testing;
    // This test does not use the fixture, so it restores the shared defaults itself.
    GetPublicData()->InitDefaults();
    RECT r{0, 0, 768, 300};
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(100);
    CDrawTechKLine figure(&r, "K", 10);  // pitch 10: bars 30..99 shown
    figure.SetBars(bars.data(), 100);
    ASSERT_EQ(figure.FirstBar(), 30);
    CPublicData* data = GetPublicData();
    const COLORREF background = data->ColorOf(4);

    tt::ScratchDC plain(768, 300, background);
    EXPECT_EQ(figure.DrawPeriodSeparators(CDC::FromHandle(plain.dc())), 0) << "no periods without the pane";

    std::vector<int> asked;
    // Returns the first multiple of 20 at or after the given bar, or -1 past the last one: 30
    // gives (30 + 19) / 20 * 20 = 40, 40 gives itself, and 81 gives 100, hence -1.
    figure.SetPeriodStartFinder([&](int bar) {
        asked.push_back(bar);
        const int next = (bar + 19) / 20 * 20;
        return next < 100 ? next : -1;
    });
    tt::ScratchDC scratch(768, 300, background);
    // The option is switched off and then on with the same finder in place, so the change from 0
    // to 3 lines comes from this flag alone.
    data->ClearStyleFlags(0x4, 0);
    EXPECT_EQ(figure.DrawPeriodSeparators(CDC::FromHandle(scratch.dc())), 0) << "the chart option is off";
    data->SetStyleFlags(0x4, 0);
    EXPECT_EQ(figure.DrawPeriodSeparators(CDC::FromHandle(scratch.dc())), 3) << "bars 40, 60 and 80";
    // Restores the shared style flags before the checks. The bitmap has been drawn already and is
    // not affected.
    data->InitDefaults();
    tt::SavePng(scratch.dc(), testing_support::PicturePath("period_separators.png"));
    const tt::PixelGrid px = scratch.Pixels();
    const COLORREF line = data->ColorOf(88);
    // Only the separators were drawn on this bitmap, no candles, so hits in a column belong to
    // them. More than 20 pixels are asked for, not an unbroken line over the plot's height.
    auto columnHits = [&](int x) {
        int n = 0;
        for (int y = figure.GetEngine()->PlotTop(); y < figure.GetEngine()->PlotBottom(); ++y)
            n += px.at(x, y) == line;
        return n;
    };
    for (int bar : {40, 60, 80})
        EXPECT_GT(columnHits(static_cast<int>(figure.GetBarCentreX(bar))), 20) << "bar " << bar;
    // Bar 50 lies midway between two period starts and shows that no line is drawn where none
    // begins.
    EXPECT_EQ(columnHits(static_cast<int>(figure.GetBarCentreX(50))), 0);
}

}  // namespace
