// Whole-history scaling of the K-line figure: the axis fixed at the group's
// window range and dragged or stretched over all bars, in a pane whose view
// is in the pan state.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

// Answers what the figure asks about its view, the active style and the group, and ignores scroll
// and repaint requests, so a changed value range comes from the figure's own work.
class PanningPane : public IFigurePane {
public:
    void ScrollFigures(int, int) override {}
    void ScrollFigure(CDrawTechKLine*, int, int) override {}
    void ScrollGroup(CDrawTechKLine*, int) override {}
    void DragValueAxes(CDrawTechKLine*, int, int) override {}
    void Repaint() override {}
    bool TestActiveStyle(UINT mask) const override { return (activeStyle & mask) != 0; }
    std::vector<CDrawTechKLine*> GroupOf(CDrawTechKLine* figure) const override
    {
        // An empty group means the figure stands alone, so tests with a single chart need not fill
        // it in.
        return group.empty() ? std::vector<CDrawTechKLine*>{figure} : group;
    }
    UINT activeStyle = CDrawTechKLine::kActivePanStyle;
    // Borrowed pointers: the figures belong to the test, not to the pane.
    std::vector<CDrawTechKLine*> group;
};

class ValueAxisDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        bars = bar_fixtures::MakeBars(600);
        chart.SetBars(bars.data(), 600);
        chart.SetPane(&pane);
    }
    // Highest high and lowest low of the bars [from, to).
    std::pair<double, double> Extremes(int from, int to) const
    {
        // Both extremes start from the first bar, so from must be a valid index even when the
        // range is empty.
        double lo = bars[static_cast<size_t>(from)].m_nLow, hi = bars[static_cast<size_t>(from)].m_nHigh;
        for (int i = from; i < to; ++i) {
            lo = std::min<double>(lo, bars[static_cast<size_t>(i)].m_nLow);
            hi = std::max<double>(hi, bars[static_cast<size_t>(i)].m_nHigh);
        }
        return {lo, hi};
    }
    double Min() const { return chart.GetEngine()->GetValueMin(); }
    double Max() const { return chart.GetEngine()->GetValueMax(); }

    std::vector<KLineRecord> bars;
    RECT rect{0, 0, 700, 420};
    CDrawTechKLine chart{&rect, "KLINE", 4};
    PanningPane pane;
};

TEST_F(ValueAxisDragTest, ThePanStateFixesTheWindowRangeAndDragsItOverAllBars)
{
    chart.SetFirstBar(100);
    const auto [lo, hi] = Extremes(100, chart.GetEndIndex());
    EXPECT_DOUBLE_EQ(Min(), lo);
    EXPECT_DOUBLE_EQ(Max(), hi);
    ASSERT_TRUE(chart.IsValueAxisDragged()) << "the history reaches beyond the window";
    const int height = chart.GetEngine()->PlotHeight();
    EXPECT_FLOAT_EQ(chart.GetScaleHighPos() - chart.GetScaleLowPos(), static_cast<float>(height));
    // Value per pixel at the window's scale, the unit in which the drags and stretches below are
    // checked.
    const double step = (hi - lo) / height;

    // Dragging up by 20 pixels shows values 20 steps lower, the scale kept.
    chart.OnScrollAction(20, 8);
    EXPECT_NEAR(Min(), lo - 20 * step, step / 100);
    EXPECT_NEAR(Max(), hi - 20 * step, step / 100);
    EXPECT_EQ(chart.LastRepaint(), FigureRepaint::Whole);

    // A stretch moves the low end ("纵向从底部开始缩放" off) or the high end
    // (on), the other staying, and never past the other end.
    uint32_t& options = GetPublicData()->m_dwOptionLow;
    // The options word is shared through GetPublicData(), so the loop changes only bit 0x40 and
    // the saved word is put back afterwards.
    const uint32_t saved = options;
    for (const bool fromBottom : {false, true}) {
        options = fromBottom ? (saved | 0x40u) : (saved & ~0x40u);
        // Action 7 comes before each stretch because a shift of 30 * step is right only at the
        // window's scale, which the huge stretch ending the previous pass has changed.
        chart.OnScrollAction(0, 7);
        const double bottom = Min(), top = Max();
        // A distance of -30 raises whichever end moves by 30 steps: raising the low end narrows
        // the range, raising the high end widens it.
        chart.OnScrollAction(-30, 11);
        EXPECT_NEAR(Min(), fromBottom ? bottom : bottom + 30 * step, step / 100) << fromBottom;
        EXPECT_NEAR(Max(), fromBottom ? top + 30 * step : top, step / 100) << fromBottom;
        // The sign sends the moving end towards the fixed one: +100000 pulls the high end down,
        // -100000 pushes the low end up. The range must still not become empty or inverted.
        chart.OnScrollAction(fromBottom ? 100000 : -100000, 11);
        EXPECT_LT(Min(), Max());
    }
    options = saved;

    // Fit to all history, then back to the window.
    chart.OnScrollAction(0, 5);
    const auto [allLo, allHi] = Extremes(0, 600);
    EXPECT_DOUBLE_EQ(Min(), allLo);
    EXPECT_DOUBLE_EQ(Max(), allHi);
    chart.OnScrollAction(0, 6);
    EXPECT_DOUBLE_EQ(Min(), lo);
    EXPECT_FALSE(chart.IsValueAxisDragged());
    // The view is still in the pan state here, but action 6 has ended the dragged axis, so the 15
    // pixels change nothing.
    chart.OnScrollAction(15, 8);
    EXPECT_DOUBLE_EQ(Min(), lo) << "no drag without a dragged axis";
}

TEST_F(ValueAxisDragTest, TheGroupsWindowsMakeOneRangeAndLeavingThePanStateFitsTheWindowAgain)
{
    // A figure of the same rectangle showing other (higher) bars.
    std::vector<KLineRecord> higher = bar_fixtures::MakeBars(600, 777);
    // All four prices rise by the same 5000, which keeps every bar consistent. The expected
    // maximum then comes from the overlay and the minimum from the chart, so neither figure's
    // window alone would pass.
    for (KLineRecord& b : higher) {
        b.m_nHigh += 5000;
        b.m_nLow += 5000;
        b.m_nOpen += 5000;
        b.m_nClose += 5000;
    }
    CDrawTechKLine overlay{&rect, "KLINE", 4};
    overlay.SetBars(higher.data(), 600);
    overlay.SetPane(&pane);
    pane.group = {&chart, &overlay};
    // The overlay is moved first, so its window already starts at bar 200 when the chart works out
    // the range they share.
    overlay.SetFirstBar(200);
    chart.SetFirstBar(200);
    double overlayHi = higher[200].m_nHigh;
    for (int i = 200; i < overlay.GetEndIndex(); ++i)
        overlayHi = std::max<double>(overlayHi, higher[static_cast<size_t>(i)].m_nHigh);
    EXPECT_DOUBLE_EQ(Max(), overlayHi) << "the overlay's window widens the axis";
    EXPECT_DOUBLE_EQ(Min(), Extremes(200, chart.GetEndIndex()).first);

    pane.activeStyle = 0;
    // The first bar is the same as before; setting it again is what makes the chart fit its range
    // anew under the changed style.
    chart.SetFirstBar(200);
    EXPECT_FALSE(chart.IsValueAxisDragged());
    EXPECT_DOUBLE_EQ(Max(), Extremes(200, chart.GetEndIndex()).second) << "outside the pan state: its own window";
}

TEST_F(ValueAxisDragTest, AFlatHistoryHasNothingToDragOver)
{
    std::vector<KLineRecord> flat = bar_fixtures::MakeBars(50);
    // With every price equal, highest and lowest coincide, so the range has no height and a pixel
    // would stand for no value. SetValueRange refuses such a range too.
    for (KLineRecord& b : flat)
        b.m_nHigh = b.m_nLow = b.m_nOpen = b.m_nClose = 10000;
    chart.SetBars(flat.data(), 50);
    EXPECT_FALSE(chart.IsValueAxisDragged());
    EXPECT_FALSE(chart.SetValueRange(10000, 10000));
}

}  // namespace
