// The cost-panel variant of the K-line figure beside a chart, the chart's
// answers to formula changes, the indicator on its own scale, and the
// overlay of another stock on the minute price figure.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/ChartImages.h"
#include "draw/figures/CostDistribution.h"
#include "draw/figures/TStockTrendOverlay.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/formula/EngineTables.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A pane that shows the cost distribution in its panel.
class CostPane : public IFigurePane {
public:
    // Scrolling and dragging do nothing here. The tests steer the figures through shows and panel,
    // and repaints counts the InvalidateFigure calls.
    void ScrollFigures(int, int) override {}
    void ScrollFigure(CDrawTechKLine*, int, int) override {}
    void ScrollGroup(CDrawTechKLine*, int) override {}
    void DragValueAxes(CDrawTechKLine*, int, int) override {}
    void Repaint() override {}
    void InvalidateFigure(CDrawTechKLine*) override { ++repaints; }
    bool ShowsCostDistribution() const override { return shows; }
    CDrawTechKLine* CostPanel() const override { return panel; }
    bool shows = true;
    CDrawTechKLine* panel = nullptr;
    int repaints = 0;
};

// The right and bottom edges are left out, as usual for a RECT, so adjoining rectangles do not
// share pixels.
int CountColor(const tt::PixelGrid& px, const RECT& r, COLORREF c)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += px.at(x, y) == c;
    return n;
}

// Runs K-line figures on 200 bars with working formula tables. EngineTables supplies m_formulas,
// where AddFormula files a formula so that an indicator can bind to it by name and type; lns is
// kept for the test that edits it.
class KLineCostPanelTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InitCostLayerColors();
        // The tables have to exist and know the built-in functions before a formula is added, as
        // LNS uses MA.
        InstallEngineTables([](CSymbolMap*& table) { RegisterBuiltinFunctions(&table); });
        lns = AddFormula("LNS", "AVG:MA(CLOSE,5);");
        bars = bar_fixtures::MakeBars(200);
    }
    void TearDown() override
    {
        // The style flags belong to data shared by the whole process and would otherwise carry
        // over to the next test.
        GetPublicData()->ClearStyleFlags(0x600000, 0);
        RemoveEngineTables();
    }
    CExpression* AddFormula(const char* name, const char* source)
    {
        // Neither object is deleted here: the formula goes into the entry and the entry into
        // m_formulas. The returned pointer is meant for use while the tables are installed.
        auto* formula = new CExpression;
        formula->SetName(name);
        // BindFormula is later given this same number together with the name.
        formula->SetType(1);
        formula->SetSource(source);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas->AddFormula(formula->GetKey(), entry);
        return formula;
    }
    std::vector<KLineRecord> bars;
    CExpression* lns = nullptr;
};

TEST_F(KLineCostPanelTest, ThePanelShowsTheChartsDistributionOrSaysWhereItIs)
{
    CDrawTechKLine panel;
    EXPECT_TRUE(panel.IsCostPanel());
    EXPECT_EQ(panel.GetIndicator(), nullptr);
    // The maximum lies below the minimum, so the first value compared with them would replace
    // both.
    EXPECT_EQ(panel.m_valueMax.value, -2147483648.0) << "no range yet";
    EXPECT_EQ(panel.m_valueMin.value, 2147483647.0);
    RECT panelRect{0, 0, 240, 320};
    panel.SetRect(&panelRect, nullptr);
    EXPECT_EQ(panel.DrawingRect().top, 14) << "the title row above the plot";

    CPublicData* data = GetPublicData();
    const COLORREF background = data->ColorOf(4);
    CostPane pane;
    pane.shows = false;
    panel.SetPane(&pane);
    {
        tt::ScratchDC scratch(240, 320, background);
        panel.Draw(CDC::FromHandle(scratch.dc()), &panelRect);
        tt::SavePng(scratch.dc(), testing_support::PicturePath("cost_panel_note.png"));
        // The note is written in the inverse of the background colour, so counting that colour
        // finds it.
        const COLORREF inverse = data->GetColorItem(4)->GetInverseColor();
        // Two lines centred across the top: the vertical centring of the
        // flags holds for single lines only.
        const tt::PixelGrid px = scratch.Pixels();
        EXPECT_GT(CountColor(px, RECT{60, 0, 180, 40}, inverse), 40) << "the note";
        EXPECT_EQ(CountColor(px, RECT{0, 0, 20, 320}, inverse), 0) << "centred: nothing at the left edge";
        EXPECT_EQ(CountColor(px, RECT{0, 60, 240, 320}, inverse), 0) << "nothing else";
    }

    // The chart prepares the panel as it paints: the panel then shows the
    // layers of the chart's bars on the chart's price rows.
    RECT chartRect{0, 0, 700, 320};
    CDrawTechKLine chart(&chartRect, "KLINE", 4);
    chart.SetBars(bars.data(), 200);
    data->SetStyleFlags(0x400000 | COST_LIST_A, 0);
    pane.shows = true;
    pane.panel = &panel;
    chart.SetPane(&pane);
    tt::ScratchDC chartDC(700, 320, background);
    // The chart has to be painted before the panel, because this hands its bars and value scale to
    // the panel named by the pane. SetBars is not called on the panel, yet it has 200 bars
    // afterwards.
    chart.Draw(CDC::FromHandle(chartDC.dc()), &chartRect);
    EXPECT_EQ(panel.GetEngine()->GetValueMax(), chart.GetEngine()->GetValueMax()) << "the chart's scale";
    EXPECT_EQ(panel.BarCount(), 200);

    tt::ScratchDC scratch(240, 320, background);
    panel.Draw(CDC::FromHandle(scratch.dc()), &panelRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("cost_panel_layers.png"));
    const tt::PixelGrid px = scratch.Pixels();
    const auto layers = CostLayerColorItems();
    int layered = 0;
    for (const CColorItem& c : layers)
        layered += CountColor(px, RECT{0, 14, 240, 320}, c.m_crColor);
    EXPECT_GT(layered, 300) << "the layers fill part of the panel";
    // The rows of the newest close hold volume: a layer colour on its row.
    const int closeY = chart.ValueToY(bars[199].m_nClose);
    int onCloseRow = 0;
    // The row comes from the chart but is probed in the panel, which works because both have the
    // same height and scale. The rectangle covers closeY - 3 to closeY + 3, seven rows.
    for (const CColorItem& c : layers)
        onCloseRow += CountColor(px, RECT{panel.GetEngine()->PlotLeft(), closeY - 3, 240, closeY + 4}, c.m_crColor);
    EXPECT_GT(onCloseRow, 0);
}

TEST_F(KLineCostPanelTest, TheChartDrawsTheLayersOverItselfWhenAskedTo)
{
    CPublicData* data = GetPublicData();
    RECT chartRect{0, 0, 700, 320};
    CDrawTechKLine chart(&chartRect, "KLINE", 4);
    chart.SetBars(bars.data(), 200);
    CostPane pane;
    chart.SetPane(&pane);
    tt::ScratchDC plain(700, 320, data->ColorOf(4));
    chart.Draw(CDC::FromHandle(plain.dc()), &chartRect);
    // 0x600000 holds the 0x400000 of the panel test and 0x200000 besides. This pane names no
    // panel, and the layers appear on the chart itself.
    data->SetStyleFlags(0x600000 | COST_LIST_A, 0);
    tt::ScratchDC over(700, 320, data->ColorOf(4));
    chart.Draw(CDC::FromHandle(over.dc()), &chartRect);
    tt::SavePng(over.dc(), testing_support::PicturePath("cost_over_chart.png"));
    // The layers grow leftwards from the plot's right edge over a third of it.
    const int right = chart.GetEngine()->PlotRight();
    const RECT band{right - chart.GetEngine()->PlotWidth() / 3, 14, right, 320};
    // Ends five pixels short of the band so that pixels at the band's edge do not count as strays.
    const RECT left{chart.GetEngine()->PlotLeft(), 14, right - chart.GetEngine()->PlotWidth() / 3 - 5, 320};
    int layered = 0, leftLayered = 0;
    for (const CColorItem& c : CostLayerColorItems()) {
        // Subtracting the plain painting removes chart pixels that happen to have a layer's
        // colour.
        layered += CountColor(over.Pixels(), band, c.m_crColor) - CountColor(plain.Pixels(), band, c.m_crColor);
        leftLayered += CountColor(over.Pixels(), left, c.m_crColor) - CountColor(plain.Pixels(), left, c.m_crColor);
    }
    EXPECT_GT(layered, 300);
    EXPECT_LT(leftLayered, layered / 10) << "little beyond the right third";
}

TEST_F(KLineCostPanelTest, FormulaChangesRecomputeOrRebindTheIndicator)
{
    RECT r{0, 0, 700, 200};
    CDrawTechKLine figure(&r, "LNS", 4);
    figure.SetShowBars(false);
    auto obj = std::make_unique<CTechAnalysisObj>();
    ASSERT_TRUE(obj->BindFormula("LNS", 1));
    // The figure takes the object over and leaves obj empty, so the test reaches it through
    // GetIndicator from here on.
    figure.AttachIndicator(std::move(obj));
    figure.SetBars(bars.data(), 200);
    CostPane pane;
    figure.SetPane(&pane);
    CTechAnalysisObj& indicator = *figure.GetIndicator();
    const double before = indicator.m_lines[0]->series[100].value;

    // The formula is edited to a ten-day average: recompiled, the same name.
    lns->SetSource("AVG:MA(CLOSE,10);");
    // Drops the compiled form, so that the new source takes effect at the next calculation.
    lns->ResetCompiled();
    CExpression* edited = lns;
    // Registering the same string gives the same number, which lets the sender and the figure
    // agree on the message code.
    const UINT compiled = ::RegisterWindowMessageA("Compile Update Data");
    figure.OnViewUpdate(compiled, edited);
    double sum = 0;
    // A ten-bar average at bar 100 takes bars 91 to 100. The records hold prices in thousandths,
    // hence the later division by 1000.
    for (int i = 91; i <= 100; ++i)
        sum += bars[static_cast<size_t>(i)].m_nClose;
    EXPECT_NE(indicator.m_lines[0]->series[100].value, before);
    EXPECT_NEAR(indicator.m_lines[0]->series[100].value, sum / 10 / 1000.0, 1e-9)
        << "the new formula over the bars' prices";
    EXPECT_EQ(pane.repaints, 1);

    // A definition of another name under another code is refused: the
    // object stays bound to its own formula.
    CExpression* other = AddFormula("OTHER", "LO:CLOSE;");
    figure.OnViewUpdate(compiled + 5, other);
    EXPECT_EQ(std::string(indicator.m_title.m_strName.GetString()), "LNS");
    EXPECT_EQ(pane.repaints, 1) << "nothing recomputed";

    // An arbitrary colour, to show that the next call replaces it with the inverse of the
    // background.
    indicator.m_title.m_crColor = RGB(1, 2, 3);
    figure.OnViewUpdate(0, nullptr);
    EXPECT_EQ(indicator.m_title.m_crColor, GetPublicData()->GetColorItem(4)->GetInverseColor());
}

TEST_F(KLineCostPanelTest, AnIndicatorOnItsOwnScaleIsRoundedToTheRowsAndRaisedToTheFloors)
{
    RECT r{0, 0, 700, 240};
    CDrawTechKLine figure(&r, "LNS", 4);
    figure.SetShowBars(false);
    auto obj = std::make_unique<CTechAnalysisObj>();
    ASSERT_TRUE(obj->BindFormula("LNS", 1));
    figure.AttachIndicator(std::move(obj));
    figure.SetBars(bars.data(), 200);
    figure.SetFirstBar(0);
    const int n = std::min(figure.VisibleBars(), 200);
    CTechAnalysisObj& indicator = *figure.GetIndicator();
    // Works out the line's range over the shown bars, the same range the painting is expected to
    // start from.
    indicator.CalcValueRange(0, n, TRUE);
    double lo = 0, hi = 0;
    indicator.GetValueRange(&lo, &hi);

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(700, 240, data->ColorOf(4));
    // With -1 as the maximum asked for, the axis keeps the line's own range; the second call below
    // passes twice the line's maximum instead.
    figure.DrawIndicatorScaled(CDC::FromHandle(scratch.dc()), FALSE, 200, -1.0f, -1.0f, 0.0f, 1000, 2);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("indicator_scaled.png"));
    // The span is cut to whole thousandths: lo 10.1234 and hi 10.9876 give 864.2, cut to 864, and
    // so a top of 10.9874 instead of 10.9876.
    const int span = static_cast<int>(1000 * hi - 1000 * lo);
    EXPECT_DOUBLE_EQ(figure.GetEngine()->GetValueMin(), lo);
    EXPECT_DOUBLE_EQ(figure.GetEngine()->GetValueMax(), lo + span / 1000.0);
    // The line stands at its value on that scale.
    const tt::PixelGrid px = scratch.Pixels();
    const COLORREF colour = indicator.m_lines[0]->color;
    int hits = 0, probes = 0;
    // Bar 20 is well past the first four bars, where a five-bar average lacks a full set of
    // values. The step spreads about five probes over the window.
    for (int bar = 20; bar < n; bar += n / 5) {
        const int x = static_cast<int>(figure.GetBarCentreX(bar));
        const int y = figure.ValueToY(indicator.m_lines[0]->series[static_cast<size_t>(bar)].value);
        bool on = false;
        for (int dy = -1; dy <= 1; ++dy)
            on = on || px.at(x, y + dy) == colour;
        hits += on;
        ++probes;
    }
    EXPECT_EQ(hits, probes);
    EXPECT_GT(CountColor(px, RECT{0, 0, 700, 14}, colour), 5) << "the title row names the line in its colour";

    // A maximum the pane asks for above the line's raises the axis.
    figure.DrawIndicatorScaled(CDC::FromHandle(scratch.dc()), TRUE, 200, static_cast<float>(hi * 1000 * 2), -1.0f,
                               0.0f, 1000, 2);
    // The maximum asked for is in thousandths like the prices: lo 10 and hi 11 ask for 22000, the
    // span becomes 12000 and the top 22.
    EXPECT_NEAR(figure.GetEngine()->GetValueMax(), lo + static_cast<int>(hi * 2000 - lo * 1000) / 1000.0, 1e-9);
}

TEST(TStockTrendOverlay, DrawsItsOwnStockOnItsRoundedScaleAndIsSelectedByItsLegend)
{
    GetPublicData()->InitDefaults();
    RECT rect{0, 0, 700, 300};
    CDrawTStockTrendOverlay overlay(&rect, 241, 20);
    overlay.SetPriceScale(1, 0, FALSE);
    std::vector<int32_t> prices(241);
    // A wave around the reference 2000 that stays within 1940 to 2060, inside the axis range
    // expected below.
    for (int i = 0; i < 241; ++i)
        prices[static_cast<size_t>(i)] = 2000 + static_cast<int>(60 * std::sin(i / 25.0));
    MinuteSeriesInput in;
    in.count = 241;
    in.reference = 2000;
    in.prices = prices.data();
    overlay.OnUpdateData(in, nullptr);
    PercentScale shared{0.0613, 1};
    overlay.SetShared(&shared);
    CColorItem colour;
    colour.m_crColor = RGB(255, 0, 255);
    overlay.SetLineColor(&colour);
    overlay.SetOverlayIndex(1);
    EXPECT_FALSE(overlay.OnLButtonDown(1, 100, 100, nullptr)) << "overlays take no clicks";

    tt::ScratchDC scratch(700, 300, RGB(0, 0, 0));
    overlay.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("trend_overlay.png"));
    // 10 rows of 2000 x 0.0613 / 10 = 12.26 on each side, ends rounded.
    EXPECT_EQ(overlay.m_valueMax.value, 2123);
    EXPECT_EQ(overlay.m_valueMin.value, 1877);
    const tt::PixelGrid px = scratch.Pixels();
    // PointToPixel counts x from the left edge of the plot, so PlotLeft is taken off the bar's
    // position first; dy then moves the probe off the line by whole rows.
    const auto lineAt = [&](const tt::PixelGrid& grid, int minute, int dy) {
        const int x = static_cast<int>(overlay.GetBarX(minute));
        POINT at{};
        overlay.GetEngine()->PointToPixel(&at, x - overlay.GetEngine()->PlotLeft(),
                                          overlay.GetEngine()->ValueToPixel(prices[static_cast<size_t>(minute)]));
        return grid.at(at.x, at.y + dy);
    };
    EXPECT_EQ(lineAt(px, 40, 0), RGB(255, 0, 255)) << "the line at its minute and price";
    EXPECT_EQ(px.at(5, 150), RGB(0, 0, 0)) << "no frame or background of its own";

    // MAKELONG packs 300 into the low word and 60 into the high word; x 200 misses the legend and
    // x 320 hits it.
    EXPECT_FALSE(overlay.HitOverlayLegend(MAKELONG(300, 60), 200, 5)) << "left of the legend";
    EXPECT_TRUE(overlay.HitOverlayLegend(MAKELONG(300, 60), 320, 5));
    // The hit has side effects: it selects this overlay by the index set above and marks it for
    // removal, and the selection makes the next drawing bold.
    EXPECT_EQ(CDrawTStockTrendOverlay::SelectedOverlay(), 1);
    EXPECT_TRUE(overlay.IsMarkedForRemoval());
    int thick = 0, thin = 0;
    // A new bitmap keeps the first, thin line out of the bold count.
    tt::ScratchDC bold(700, 300, RGB(0, 0, 0));
    overlay.Draw(CDC::FromHandle(bold.dc()), &rect);
    const RECT plot{overlay.GetEngine()->PlotLeft(), 0, 700, 300};
    thick = CountColor(bold.Pixels(), plot, RGB(255, 0, 255));
    thin = CountColor(px, plot, RGB(255, 0, 255));
    EXPECT_GT(thick, thin * 3 / 2) << "the selected overlay is drawn bold";
    // The mark is kept for the class, not for this object, so it would outlast the test; -1 clears
    // it.
    CDrawTStockTrendOverlay::MarkForRemoval(-1);
    EXPECT_FALSE(overlay.IsMarkedForRemoval());
}

}  // namespace
