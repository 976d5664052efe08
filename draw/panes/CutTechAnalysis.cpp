#include "draw/panes/CutTechAnalysis.h"

#include "draw/base/IndicatorRegistry.h"
#include "draw/figures/ChartDC.h"
#include "draw/panes/CutGannAnalysis.h"
#include "draw/panes/CutMajorIndexADLBBI.h"
#include "draw/panes/CutMajorIndexTrend.h"
#include "draw/panes/CutMulIndex.h"
#include "draw/panes/CutRIndexStocks.h"
#include "draw/panes/CutRIndexTrend.h"
#include "draw/panes/CutSHSZIndex.h"
#include "draw/panes/CutStarField.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "comm/Packet.h"
#include "core/ExRightsTable.h"
#include "core/FolderTable.h"
#include "platform/base/Archive.h"
#include "core/QuoteUtilities.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PageCommandRecord.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutRMainManager.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/FundFlowFile.h"
#include "draw/panes/GroupLayout.h"
#include "draw/panes/KLineExport.h"
#include "draw/panes/TechPaneFigure.h"
#include "draw/panes/TechPaneTexts.h"
#include "platform/controls/WinDialogs.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"
#include "draw/base/PacketFields.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/TechAnalysisObj.h"

namespace {

// The key event the frame sends its page for a stock the keyboard wizard chose.
constexpr UINT kWizardChoiceKey = 0x1000;

// The engine flag of value axes that show values, never percentages.
constexpr UINT kAbsoluteScale = 0x2000000;

// A stock drawn over the main chart (its figure's style).
constexpr UINT kOverlayStyle = 0x40000;

constexpr int kTimeAxisHeight = 16;
constexpr int kInfoPanelHeight = 18;

using Bars = std::span<const KLineRecord>;

// The volume's moving average from bar `from` on; the running sum starts
// from the period's volumes before it, whole numbers, so it equals a full pass.
void VolumeAverage(Bars bars, int from, int period, std::vector<CalcValue>& out)
{
    const auto p = static_cast<size_t>(period);
    const auto start = static_cast<size_t>(from);
    double sum = 0;
    for (size_t i = start >= p ? start - p : 0; i < start; ++i)
        sum += bars[i].m_nVolume;
    for (size_t i = start; i < bars.size(); ++i) {
        sum += bars[i].m_nVolume;
        if (i >= p)
            sum -= bars[i - p].m_nVolume;
        out[i] = i + 1 >= p ? CalcValue(sum / period) : CalcValue();
    }
}

// Lines that share one pass over the bars (MACD's, KDJ's): the first line
// asked computes the tail for all of them, keeping the running states of
// every bar so the next tail resumes from the bar before it.
template <size_t Lines, size_t States>
struct SharedPass {
    std::array<std::vector<CalcValue>, Lines> lines;
    std::array<std::vector<double>, States> states;

    void Resize(size_t n)
    {
        for (auto& l : lines)
            l.resize(n);
        for (auto& s : states)
            s.resize(n);
    }
};

// MACD(12, 26, 9): DIF the difference of the two averages of the close,
// DEA its average, MACD twice their difference.
void MacdTail(Bars bars, size_t from, SharedPass<3, 3>& m)
{
    m.Resize(bars.size());
    double e12 = 0, e26 = 0, dea = 0;
    if (from > 0) {
        e12 = m.states[0][from - 1];
        e26 = m.states[1][from - 1];
        dea = m.states[2][from - 1];
    }
    for (size_t i = from; i < bars.size(); ++i) {
        const double c = bars[i].m_nClose;
        e12 = i == 0 ? c : (2 * c + 11 * e12) / 13;
        e26 = i == 0 ? c : (2 * c + 25 * e26) / 27;
        const double dif = e12 - e26;
        dea = i == 0 ? dif : (2 * dif + 8 * dea) / 10;
        m.states[0][i] = e12;
        m.states[1][i] = e26;
        m.states[2][i] = dea;
        m.lines[0][i] = CalcValue(dif);
        m.lines[1][i] = CalcValue(dea);
        m.lines[2][i] = CalcValue(2 * (dif - dea));
    }
}

// KDJ(9, 3, 3): RSV over nine bars, K and D its smoothed averages, J = 3K - 2D.
void KdjTail(Bars bars, size_t from, SharedPass<3, 2>& out)
{
    out.Resize(bars.size());
    double k = from > 0 ? out.states[0][from - 1] : 50;
    double d = from > 0 ? out.states[1][from - 1] : 50;
    for (size_t i = from; i < bars.size(); ++i) {
        const size_t first = i >= 8 ? i - 8 : 0;
        int32_t hi = bars[first].m_nHigh, lo = bars[first].m_nLow;
        for (size_t t = first; t <= i; ++t) {
            hi = std::max(hi, bars[t].m_nHigh);
            lo = std::min(lo, bars[t].m_nLow);
        }
        const double rsv = hi > lo ? (bars[i].m_nClose - lo) * 100.0 / (hi - lo) : 50.0;
        k = (2 * k + rsv) / 3;
        d = (2 * d + k) / 3;
        out.states[0][i] = k;
        out.states[1][i] = d;
        out.lines[0][i] = CalcValue(k);
        out.lines[1][i] = CalcValue(d);
        out.lines[2][i] = CalcValue(3 * k - 2 * d);
    }
}

// The figure's sources for the lines of one shared pass: line 0 runs the
// pass, every line copies its tail.
template <size_t Lines, size_t States>
CDrawTechKLine::LineSource SharedLine(std::shared_ptr<SharedPass<Lines, States>> pass, size_t index,
                                      void (*run)(Bars, size_t, SharedPass<Lines, States>&))
{
    return [pass, index, run](Bars bars, int from, std::vector<CalcValue>& values) {
        const auto start = static_cast<size_t>(from);
        if (index == 0)
            run(bars, start, *pass);
        const std::vector<CalcValue>& line = pass->lines[index];
        for (size_t i = start; i < values.size() && i < line.size(); ++i)
            values[i] = line[i];
    };
}

CColorItem LineColor(int index, int width = 1)
{
    // Before the public data is loaded there are no line colours: white lines.
    const CColorItem* known = GetPublicData()->GetIndicatorLineColor(index);
    CColorItem item;
    if (known != nullptr)
        item = *known;
    else
        item.m_crColor = RGB(255, 255, 255);
    item.m_nPenWidth = width;
    return item;
}

// The period name, with the multi-day count of the public option 26170
// ("多日线天数") when it is there.
CString NameOfPeriod(int period)
{
    CString days;
    if (period == bar_time::kMultiDay && ReadPublicOptionValue(26170, &days))
        return tech_pane::PeriodName(period, days);
    return tech_pane::PeriodName(period, nullptr);
}

// Names drawn over the K-line of the main figure: they take no figure of their own.
bool IsDrawnOnMain(const std::string& name) { return name == "MA" || name == "净值"; }

// The index a stock's chart follows: Shanghai's for a Shanghai stock, else
// Shenzhen's; none for the index itself.
const CStockInfo* MarketIndexFor(const CStockInfo* stock)
{
    if (stock == nullptr)
        return nullptr;
    const CStockInfo* index = FindStockByKey((stock->m_code.m_wMarket & 0xFFF0) == 0x1100 ? 17 : 26);
    return index != nullptr && !(index->m_code == stock->m_code) ? index : nullptr;
}

}  // namespace

CCutTechAnalysis::CCutTechAnalysis(const RECT* rect, CQKView* view, const CStockInfo* stock, int figureCount,
                                   int period, uint8_t chartKind, uint8_t simpleMode)
    : CCutBase(rect, view), m_byChartKind(chartKind), m_bySimpleMode(simpleMode)
{
    SetName("[技术分析]");
    AddStyle(0x1);
    m_nPriceDecimals = 2;
    m_nPeriod = period >= 1 && period <= 10 ? period : bar_time::kDay;
    m_strPeriodName = NameOfPeriod(m_nPeriod);
    m_holders.push_back(std::make_unique<KLineDataHolder>(0, stock ? &stock->m_code : nullptr));
    BuildDefaultSet(figureCount);
    if (stock != nullptr)
        OnStockChanged(stock);
    else
        RebuildFigures();
}

CCutTechAnalysis::CCutTechAnalysis(const RECT* rect, CQKView* view, const CStockInfo* stock, int period,
                                   const CStockInfo* indexStock)
    : CCutBase(rect, view)
{
    SetName("[技术分析]");
    AddStyle(0x1);
    m_bAutoIndexOverlay = true;
    m_nPriceDecimals = 2;
    m_nPeriod = period >= 1 && period <= 9 ? period : bar_time::kDay;
    m_strPeriodName = NameOfPeriod(m_nPeriod);
    m_holders.push_back(std::make_unique<KLineDataHolder>(0, stock ? &stock->m_code : nullptr));
    BuildDefaultSet(1);
    // The stock brings its market's index along.
    if (stock != nullptr)
        OnStockChanged(stock);
    // A given index takes its place.
    if (indexStock != nullptr && !(stock != nullptr && indexStock->m_code == stock->m_code)) {
        if (m_holders.size() < 2) {
            auto holder = std::make_unique<KLineDataHolder>(1, &indexStock->m_code);
            holder->m_nFigureId = kFigureIndexOverlay;
            m_holders.push_back(std::move(holder));
        }
        m_holders[1]->m_stock = indexStock->m_code;
    }
    RebuildFigures();
}

void CCutTechAnalysis::FollowMarketIndex(const CStockInfo* stock)
{
    std::unique_ptr<KLineDataHolder> index;
    if (m_holders.size() > 1 && m_holders[1]->m_nFigureId == kFigureIndexOverlay)
        index = std::move(m_holders[1]);
    m_holders.resize(1);
    const CStockInfo* wanted = MarketIndexFor(stock);
    if (wanted == nullptr)
        return;
    if (!index) {
        index = std::make_unique<KLineDataHolder>(1, &wanted->m_code);
        index->m_nFigureId = kFigureIndexOverlay;
    }
    index->m_stock = wanted->m_code;
    m_holders.push_back(std::move(index));
}

CCutTechAnalysis::~CCutTechAnalysis()
{
    // The figures point into the holders' bars and the series: they go first.
    m_figures.clear();
    m_holders.clear();
}

void CCutTechAnalysis::BuildDefaultSet(int n)
{
    if (n < 1 || n > 3)
        n = 3;
    m_groups.clear();
    const uint16_t market = MainData() ? MainData()->m_stock.m_wMarket : 0;
    const uint16_t marketClass = market & 0xF000;
    Group main;
    main.members = {{"KLINE", kFigureMain}, {"MA", 0}, {"净值", kFigureNetValue, IsNetValueStock()}};
    // A page's own chart is the K-line alone, the market's index over it.
    if (m_bAutoIndexOverlay)
        main.members.resize(1);
    m_groups.push_back(main);
    if (m_bySimpleMode == 1 || m_bAutoIndexOverlay)
        return;
    if (marketClass != 0x8000 && n >= 2)
        m_groups.push_back(Group{{{"VOL", kFigureVolume}}, {}});
    if (n >= 3) {
        m_groups.push_back(Group{{{marketClass == 0x4000 ? "OPI" : "MACD", kFigureBottom}}, {}});
        if (marketClass == 0x8000)
            m_groups.push_back(Group{{{"KDJ", 0}}, {}});
    }
}

CDrawTechKLine* CCutTechAnalysis::FindFigure(UINT id) const
{
    for (const auto& f : m_figures)
        if (f->GetObjectId() == id)
            return f.get();
    return nullptr;
}

void CCutTechAnalysis::FeedFigure(CDrawTechKLine* figure, const FigureEntry& entry)
{
    const KLineDataHolder* data = MainData();
    const std::span<const KLineRecord> bars = data ? data->Bars() : std::span<const KLineRecord>{};
    figure->SetBars(bars.data(), static_cast<int>(bars.size()));
    if (entry.name == "KLINE") {
        figure->SetPriceScale(m_nPriceDivisor, m_nPriceDecimals, FALSE);
        // The price chart is the main chart's indicator; its mines read the pane's bars.
        if (entry.id == kFigureMain) {
            figure->AttachIndicator(CreateTechAnalysisObj("KLINE", TRUE));
            figure->SetBarInfoSource(this);
        }
        if (!AddFormulaAverages(figure) && !CTechAnalysisObj::FormulaInTable("MA", TECH_INDICATOR)) {
            static constexpr int kAverages[] = {5, 10, 20, 60};
            for (int i = 0; i < 4; ++i)
                figure->AddAverageLine(kAverages[i], LineColor(i));
        }
        return;
    }
    figure->SetShowBars(false);
    // The indicator of the formula table: its lines and title come from the
    // formula, recomputed with the bars. Unbound (no such formula) it still
    // names the figure and takes its title's commands.
    auto indicator = CreateTechAnalysisObj(entry.name.c_str(), FALSE);
    const bool bound =
        indicator && indicator->BindFormula(entry.name.c_str(), TECH_INDICATOR) && indicator->IsBound();
    figure->SetPriceScale(m_nPriceDivisor, m_nPriceDecimals, FALSE);
    if (bound && entry.name == "VOL")
        figure->SetPriceScale(m_nVolumeDivisor, 0, FALSE);
    // Without the formula the default set's indicators are drawn from their
    // standard definitions, as lines the figure recomputes with its bars. A
    // formula that is there but does not compile draws nothing rather than
    // passing the standard lines off as its own (the run log names its error).
    if (!bound && !CTechAnalysisObj::FormulaInTable(entry.name.c_str(), TECH_INDICATOR))
        AddStandardLines(figure, entry.name);
    if (indicator)
        figure->AttachIndicator(std::move(indicator));
}

bool CCutTechAnalysis::AddFormulaAverages(CDrawTechKLine* figure) const
{
    // The moving averages of the formula table's "MA", drawn on the K-line's scale.
    std::shared_ptr<CTechAnalysisObj> averages = CreateTechAnalysisObj("MA", FALSE);
    if (!averages || !averages->BindFormula("MA", TECH_INDICATOR) || !averages->IsBound())
        return false;
    std::vector<int> drawn;
    for (size_t i = 0; i < averages->LineCount(); ++i)
        if (const TechOutputLine* line = averages->GetLine(static_cast<int>(i)); line && line->IsDrawn())
            drawn.push_back(static_cast<int>(i));
    if (drawn.empty())
        return false;
    const CString params = CTechAnalysisObj::GetParamText(CTechAnalysisObj::FormulaParamValues("MA", TECH_INDICATOR));
    if (!params.IsEmpty())
        figure->SetParamText("(" + params + ")");
    const int first = drawn.front();
    for (size_t k = 0; k < drawn.size(); ++k) {
        const int index = drawn[k];
        // The figure asks its lines in order: the first computes the formula
        // over the bars once, the others take their series from it.
        auto source = [averages, index, first](Bars bars, int from, std::vector<CalcValue>& values) {
            const int count = static_cast<int>(bars.size());
            if (index == first) {
                averages->SetDataCount(count);
                if (from < count)
                    averages->Calculate(bars.data(), from, count, nullptr);
            }
            const TechOutputLine* line = averages->GetLine(index);
            // A resumed moving sum may rewrite a few bars before the changed one.
            const auto start = static_cast<size_t>(std::min(averages->EarliestChangeableBar(from), averages->LastChangedBar()));
            for (size_t i = start; line != nullptr && i < values.size() && i < line->series.size(); ++i)
                values[i] = line->series[i];
        };
        const CString name = averages->TitleNameOf(averages->GetLine(index)->name);
        figure->AddComputedLine(name, std::move(source), 0, LineColor(static_cast<int>(k)));
    }
    return true;
}

bool CCutTechAnalysis::AddStandardLines(CDrawTechKLine* figure, const std::string& name) const
{
    if (name == "VOL") {
        figure->SetPriceScale(m_nVolumeDivisor, 0, FALSE);
        figure->SetParamText("(5,10)");
        figure->AddComputedLine("VOLUME",
            [](Bars bars, int from, std::vector<CalcValue>& values) {
                for (size_t i = static_cast<size_t>(from); i < bars.size(); ++i)
                    values[i] = CalcValue(static_cast<double>(bars[i].m_nVolume));
            },
            LINE_VOLSTICK, LineColor(2));
        figure->AddComputedLine("MA1", [](Bars bars, int from, std::vector<CalcValue>& v) { VolumeAverage(bars, from, 5, v); },
                                0, LineColor(0));
        figure->AddComputedLine("MA2", [](Bars bars, int from, std::vector<CalcValue>& v) { VolumeAverage(bars, from, 10, v); },
                                0, LineColor(1));
        return true;
    }
    if (name == "MACD") {
        figure->SetPriceScale(m_nPriceDivisor, m_nPriceDecimals, FALSE);
        figure->SetParamText("(12,26,9)");
        auto pass = std::make_shared<SharedPass<3, 3>>();
        figure->AddComputedLine("DIF", SharedLine(pass, 0, MacdTail), 0, LineColor(0));
        figure->AddComputedLine("DEA", SharedLine(pass, 1, MacdTail), 0, LineColor(1));
        figure->AddComputedLine("MACD", SharedLine(pass, 2, MacdTail), LINE_COLORSTICK | LINE_ZERO, LineColor(2));
        return true;
    }
    if (name == "KDJ") {
        figure->SetPriceScale(1, 2, FALSE);
        figure->SetParamText("(9,3,3)");
        auto pass = std::make_shared<SharedPass<3, 2>>();
        figure->AddComputedLine("K", SharedLine(pass, 0, KdjTail), 0, LineColor(0));
        figure->AddComputedLine("D", SharedLine(pass, 1, KdjTail), 0, LineColor(1));
        figure->AddComputedLine("J", SharedLine(pass, 2, KdjTail), 0, LineColor(2));
        return true;
    }
    return false;
}

std::vector<CString> CCutTechAnalysis::IndicatorNames() const
{
    std::vector<CString> names;
    for (const Group& g : m_groups)
        for (const FigureEntry& entry : g.members)
            names.emplace_back(entry.name.c_str());
    return names;
}

namespace {

// The factor an overlay's prices take to be drawn on the main stock's: both
// start from the first bar from `first` on where each has a price.
double OverlayScale(std::span<const KLineRecord> bars, std::span<const KLineRecord> mainBars, int first,
                    size_t* reference)
{
    size_t ref = static_cast<size_t>(std::max(first, 0));
    while (ref < bars.size() &&
           (bars[ref].m_nDate == kMissingBarDate || bars[ref].m_nClose <= 0 || mainBars[ref].m_nClose <= 0))
        ++ref;
    *reference = ref;
    return ref < bars.size() ? static_cast<double>(mainBars[ref].m_nClose) / bars[ref].m_nClose : 1.0;
}

void ScaleOverlayBar(KLineRecord& b, double scale)
{
    if (b.m_nDate == kMissingBarDate)
        return;
    b.m_nOpen = static_cast<int32_t>(b.m_nOpen * scale + 0.5);
    b.m_nHigh = static_cast<int32_t>(b.m_nHigh * scale + 0.5);
    b.m_nLow = static_cast<int32_t>(b.m_nLow * scale + 0.5);
    b.m_nClose = static_cast<int32_t>(b.m_nClose * scale + 0.5);
}

}  // namespace

void CCutTechAnalysis::FeedOverlayFigure(KLineDataHolder& overlay)
{
    auto* figure = dynamic_cast<CDrawTechKLine*>(overlay.m_pFigure);
    const KLineDataHolder* data = MainData();
    if (figure == nullptr || data == nullptr)
        return;
    const std::span<const KLineRecord> mainBars = data->Bars();
    const std::span<const KLineRecord> bars = overlay.Bars();
    overlay.m_shownBars.assign(bars.begin(), bars.end());
    const int first = MainFigure() != nullptr ? MainFigure()->FirstBar() : 0;
    overlay.m_nAnchorBar = first;
    if (bars.size() == mainBars.size()) {
        // Both start from the first date of the window they share: the
        // overlay's change from there is drawn on the main stock's price.
        size_t ref = 0;
        const double scale = OverlayScale(bars, mainBars, first, &ref);
        for (KLineRecord& b : overlay.m_shownBars)
            ScaleOverlayBar(b, scale);
    } else {
        // Not aligned yet: nothing of it is drawn.
        overlay.m_shownBars.assign(mainBars.size(), KLineRecord{});
        for (KLineRecord& b : overlay.m_shownBars)
            b.m_nDate = kMissingBarDate;
    }
    figure->SetBars(overlay.m_shownBars.data(), static_cast<int>(overlay.m_shownBars.size()));
    figure->SetFirstBar(first);
}

void CCutTechAnalysis::FeedOverlayTail(KLineDataHolder& overlay, int from)
{
    auto* figure = dynamic_cast<CDrawTechKLine*>(overlay.m_pFigure);
    const KLineDataHolder* data = MainData();
    const int first = MainFigure() != nullptr ? MainFigure()->FirstBar() : 0;
    const std::span<const KLineRecord> bars = overlay.Bars();
    const std::span<const KLineRecord> mainBars = data != nullptr ? data->Bars() : std::span<const KLineRecord>{};
    size_t ref = 0;
    const double scale = OverlayScale(bars, mainBars, first, &ref);
    // The window moved, the bars were not aligned, or the bar the prices
    // start from changed: all of them again.
    if (figure == nullptr || from <= 0 || overlay.m_nAnchorBar != first || bars.size() != mainBars.size() ||
        static_cast<size_t>(from) > overlay.m_shownBars.size() || ref >= static_cast<size_t>(from)) {
        FeedOverlayFigure(overlay);
        return;
    }
    overlay.m_shownBars.resize(bars.size());
    for (size_t k = static_cast<size_t>(from); k < bars.size(); ++k) {
        overlay.m_shownBars[k] = bars[k];
        ScaleOverlayBar(overlay.m_shownBars[k], scale);
    }
    KLineDataBlock block;
    block.type = KLINE_LIVE_ANSWER;
    block.count = static_cast<int32_t>(overlay.m_shownBars.size());
    block.start = from;
    block.bars = overlay.m_shownBars.data();
    figure->OnKLineData(block, true);
}

void CCutTechAnalysis::AnchorOverlaysToWindow()
{
    CDrawTechKLine* main = MainFigure();
    if (main == nullptr || m_holders.size() < 2)
        return;
    bool moved = false;
    for (size_t h = 1; h < m_holders.size(); ++h)
        if (m_holders[h]->m_nAnchorBar != main->FirstBar()) {
            FeedOverlayFigure(*m_holders[h]);
            moved = true;
        }
    // The main chart's range takes the overlays' new prices.
    if (moved)
        main->SetFirstBar(main->FirstBar());
}

void CCutTechAnalysis::CreateOverlayFigures()
{
    const Group* main = m_groups.empty() ? nullptr : &m_groups.front();
    if (main == nullptr)
        return;
    for (size_t h = 1; h < m_holders.size(); ++h) {
        KLineDataHolder& overlay = *m_holders[h];
        const CStockInfo* known = FindStockByCode(&overlay.m_stock, FALSE);
        const CString name = known != nullptr ? known->GetName() : overlay.m_stock.GetCode();
        RECT r = main->rect;
        auto figure = std::make_unique<CTechPaneFigure>(&r, name.GetString(), std::max(m_nZoomLevel, 0));
        if (overlay.m_nFigureId != 0)
            figure->m_nId = overlay.m_nFigureId;
        else
            overlay.m_nFigureId = figure->GetObjectId();
        figure->AddStyle(kOverlayStyle);
        figure->SetView(m_pView);
        figure->SetParent(this);
        figure->SetZoomSink([this](int key, ZoomRecord& record) { OnZoomRecord(key, record); });
        figure->SetPane(this);
        figure->SetPeriod(m_nPeriod);
        figure->SetStock(overlay.m_stock);
        figure->SetPriceScale(m_nPriceDivisor, m_nPriceDecimals, FALSE);
        // The followed index keeps the colours of rises and falls.
        if (overlay.m_nFigureId != kFigureIndexOverlay)
            figure->SetOverlayColor(GetPublicData()->GetIndicatorLineColor(overlay.m_wNumber));
        overlay.m_pFigure = figure.get();
        FeedOverlayFigure(overlay);
        AddChild(figure.get());
        m_figures.push_back(std::move(figure));
    }
}

KLineDataHolder* CCutTechAnalysis::OverlayHolderOf(UINT figureId) const
{
    for (size_t h = 1; h < m_holders.size(); ++h)
        if (m_holders[h]->m_nFigureId == figureId && figureId != 0)
            return m_holders[h].get();
    return nullptr;
}

bool CCutTechAnalysis::DeleteOverlay(UINT figureId)
{
    const KLineDataHolder* holder = OverlayHolderOf(figureId);
    if (holder == nullptr)
        return false;
    std::erase_if(m_holders, [holder](const auto& h) { return h.get() == holder; });
    RebuildFigures();
    return true;
}

int CCutTechAnalysis::AddOverlayStock(const CStockInfo* stock, bool request)
{
    KLineDataHolder* main = MainData();
    if (stock == nullptr || main == nullptr || main->BarCount() == 0)
        return -1;
    for (const auto& h : m_holders)
        if (h->m_stock == stock->m_code)
            return -1;
    const bool pinned = m_pPendingStock && m_pPendingStock->m_code == stock->m_code;
    const size_t limit = m_pPendingStock ? 3 : 4;
    if (!pinned && m_holders.size() >= limit) {
        ::MessageBoxA(nullptr, "超出最大叠加支数，不能再叠加！", "叠加提示", MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    std::vector<const KLineDataHolder*> holders;
    for (const auto& h : m_holders)
        holders.push_back(h.get());
    m_holders.push_back(std::make_unique<KLineDataHolder>(NextOverlayNumber(holders), &stock->m_code));
    // Its figure stands in the main group at once; its bars come with the
    // next answer for its stock.
    RebuildFigures();
    if (!request)
        return 0;
    if (!SendHistoryRequest(stock->m_code))
        return -1;
    m_holders.back()->m_nRequested = 1;
    return 0;
}

int CCutTechAnalysis::GroupOf(UINT id) const
{
    int found = -1;
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (const FigureEntry& entry : m_groups[g].members)
            if (entry.id == id)
                found = static_cast<int>(g);
    return found;
}

int CCutTechAnalysis::DeleteFigure(UINT id, UINT flags)
{
    // -2: the first figure with a selected indicator line.
    if (static_cast<int>(id) == -2) {
        const auto selected = std::find_if(m_figures.begin(), m_figures.end(), [](const auto& f) {
            return f->GetEngine() != nullptr && f->GetEngine()->m_nSelectedLine >= 0;
        });
        if (selected == m_figures.end())
            return 0;
        id = (*selected)->GetObjectId();
    }
    if (OverlayHolderOf(id) != nullptr) {
        if ((flags & 1) != 0 &&
            ::MessageBoxA(ViewWindow(), "您真的确定删除？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        return DeleteOverlay(id) ? 2 : 0;
    }
    const int g = GroupOf(id);
    if (g < 0 || (id == kFigureMain && (flags & 2) == 0))
        return 0;
    if ((flags & 1) != 0 &&
        ::MessageBoxA(ViewWindow(), "您真的确定删除？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    std::vector<FigureEntry>& members = m_groups[static_cast<size_t>(g)].members;
    std::erase_if(members, [id](const FigureEntry& entry) { return entry.id == id; });
    if (members.empty())
        m_groups.erase(m_groups.begin() + g);
    RebuildFigures();
    return 2;
}

int CCutTechAnalysis::MoveFigureToGroup(UINT sourceId, int targetId, bool asOwnGroup)
{
    if (static_cast<int>(sourceId) == targetId || m_groups.empty())
        return 0;
    const int source = GroupOf(sourceId);
    if (source < 0)
        return 0;
    int target;
    if (targetId == -100) {
        target = 0;
        asOwnGroup = true;
    } else if (targetId == -200) {
        target = static_cast<int>(m_groups.size()) - 1;
        asOwnGroup = true;
    } else {
        target = GroupOf(static_cast<UINT>(targetId));
    }
    if (target < 0)
        return 1;
    const auto take = [&](int group) {
        std::vector<FigureEntry>& members = m_groups[static_cast<size_t>(group)].members;
        auto it = std::find_if(members.begin(), members.end(), [&](const FigureEntry& s) { return s.id == sourceId; });
        FigureEntry entry = *it;
        members.erase(it);
        return entry;
    };
    if (asOwnGroup) {
        if (m_groups[static_cast<size_t>(source)].members.size() > 1 && sourceId != kFigureMain) {
            // Split off as a new group in the target's place.
            const int place = targetId == -200 ? target + 1 : target;
            Group group{{take(source)}, {}};
            m_groups.insert(m_groups.begin() + place, std::move(group));
        } else if (source != target) {
            std::swap(m_groups[static_cast<size_t>(source)].members, m_groups[static_cast<size_t>(target)].members);
        }
    } else {
        if (source == target)
            return 1;
        FigureEntry entry = take(source);
        const bool emptied = m_groups[static_cast<size_t>(source)].members.empty();
        m_groups[static_cast<size_t>(target)].members.push_back(std::move(entry));
        if (emptied)
            m_groups.erase(m_groups.begin() + source);
    }
    RebuildFigures();
    return 1;
}

void CCutTechAnalysis::RemoveOverlays()
{
    if (m_holders.size() <= 1)
        return;
    m_holders.resize(1);
    RebuildFigures();
}

void CCutTechAnalysis::MarkPendingStock(const CStockInfo* stock)
{
    if (stock == nullptr || m_bAutoIndexOverlay)
        return;
    for (size_t h = 1; h < m_holders.size(); ++h) {
        const KLineDataHolder& overlay = *m_holders[h];
        if (overlay.m_pFigure == nullptr || !(overlay.m_stock == stock->m_code))
            continue;
        const CStockInfo* known = FindStockByCode(&stock->m_code, FALSE);
        m_pPendingStock = std::make_unique<CStockInfo>();
        m_pPendingStock->CopyFrom(known != nullptr ? known : stock);
        DeleteOverlay(overlay.m_nFigureId);
        return;
    }
}

void CCutTechAnalysis::CommitPendingStock()
{
    if (!m_pPendingStock)
        return;
    // The main chart still shows the pinned stock: its code stands aside
    // so the stock is not taken for one already shown.
    KLineDataHolder* main = MainData();
    const StockCode kept = main != nullptr ? main->m_stock : StockCode{};
    if (main != nullptr)
        main->m_stock = StockCode{};
    AddOverlayStock(m_pPendingStock.get(), false);
    if (main != nullptr)
        main->m_stock = kept;
    m_pPendingStock.reset();
}

std::vector<CCutTechAnalysis::ExportLine> CCutTechAnalysis::CollectExportLines() const
{
    std::vector<ExportLine> out;
    const auto add = [&out](const std::string& indicator, const CString& line, const std::vector<CalcValue>& values) {
        ExportLine e{indicator + "." + line.GetString(), {}};
        e.values.reserve(values.size());
        for (const CalcValue& v : values)
            e.values.push_back(v.value);
        out.push_back(std::move(e));
    };
    for (const Group& g : m_groups) {
        for (const FigureEntry& entry : g.members) {
            const CDrawTechKLine* figure = FindFigure(entry.id);
            if (figure == nullptr || entry.name == "KLINE")
                continue;
            for (const CDrawTechKLine::NamedLine& line : figure->NamedLines())
                add(entry.name, line.name, *line.values);
            if (CTechAnalysisObj* indicator = figure->GetIndicator(); indicator != nullptr && indicator->IsBound())
                for (int i = 0; i < static_cast<int>(indicator->LineCount()); ++i)
                    if (const TechOutputLine* line = indicator->GetLine(i); line != nullptr && line->HasSeries())
                        add(entry.name, line->name, line->series);
        }
    }
    return out;
}

void CCutTechAnalysis::FeedLiveBars(int firstChanged)
{
    const KLineDataHolder* data = MainData();
    if (data == nullptr || data->BarCount() == 0)
        return;
    // The figures keep their window: a user who scrolled back stays there,
    // a window at the newest bars follows a new bar.
    const std::span<const KLineRecord> bars = data->Bars();
    // The bars the figures had before: an overlay aligned to them keeps its
    // places before the changed bar.
    const int oldCount = MainFigure() != nullptr ? MainFigure()->BarCount() : -1;
    KLineDataBlock block;
    block.type = KLINE_LIVE_ANSWER;
    block.count = static_cast<int32_t>(bars.size());
    block.start = firstChanged;
    block.bars = bars.data();
    for (const auto& f : m_figures)
        if (OverlayHolderOf(f->GetObjectId()) == nullptr)
            f->OnKLineData(block, true);
    // An overlay keeps one bar per main bar.
    for (size_t h = 1; h < m_holders.size(); ++h) {
        KLineDataHolder& overlay = *m_holders[h];
        if (overlay.BarCount() == oldCount && oldCount > 0) {
            overlay.AlignTailToMain(*data, static_cast<size_t>(firstChanged));
            FeedOverlayTail(overlay, firstChanged);
        } else {
            overlay.AlignToMain(*data);
            FeedOverlayFigure(overlay);
        }
    }
    Repaint();
}

int CCutTechAnalysis::FirstBarToKeep() const
{
    const CDrawTechKLine* main = MainFigure();
    if (main == nullptr || main->BarCount() == 0 || m_shownDates.empty())
        return -1;
    // A window at the newest bars stays there.
    if (main->FirstBar() + main->VisibleBars() >= main->BarCount())
        return -1;
    const size_t first = static_cast<size_t>(main->FirstBar());
    const KLineDataHolder* data = MainData();
    if (data == nullptr || first >= m_shownDates.size())
        return -1;
    // The bars may have grown at either end: the same date keeps its place.
    const std::span<const KLineRecord> bars = data->Bars();
    const int32_t date = m_shownDates[first];
    const auto found = std::find_if(bars.begin(), bars.end(), [date](const KLineRecord& b) { return b.m_nDate == date; });
    return found != bars.end() ? static_cast<int>(found - bars.begin()) : -1;
}

UINT CCutTechAnalysis::SubChartTitleButtons()
{
    // A sub-chart's corner offers the frequent indicators to put in its
    // place, and its close box where the options let sub-charts be deleted.
    constexpr UINT kIndicatorTools = 0x20;
    constexpr UINT kCloseBox = 0x40;
    constexpr uint32_t kOptionDeletableSubCharts = 0x4000;
    return kIndicatorTools | (GetPublicData()->TestOption(kOptionDeletableSubCharts) ? kCloseBox : 0);
}

void CCutTechAnalysis::RebuildFigures()
{
    const int keepFirst = m_bDropStudies ? -1 : FirstBarToKeep();
    // The user's studies go over to the new figures, unless the stock changed.
    const std::vector<CarriedStudies> studies = m_bDropStudies ? std::vector<CarriedStudies>{} : TakeLineStudies();
    m_bDropStudies = false;
    m_figures.clear();
    m_children.RemoveAll();
    for (Group& g : m_groups) {
        for (FigureEntry& entry : g.members) {
            if (IsDrawnOnMain(entry.name))
                continue;
            const bool subChartHead = &g != &m_groups.front() && &entry == &g.members.front();
            RECT r = g.rect;
            auto figure = std::make_unique<CTechPaneFigure>(&r, entry.name.c_str(), std::max(m_nZoomLevel, 0));
            if (entry.id != 0)
                figure->m_nId = entry.id;
            else
                entry.id = figure->GetObjectId();
            figure->SetView(m_pView);
            figure->SetParent(this);
            figure->SetZoomSink([this](int key, ZoomRecord& record) { OnZoomRecord(key, record); });
            figure->SetPane(this);
            figure->SetPeriodStartFinder([this](int bar) { return FindPeriodStart(bar, nullptr); });
            figure->SetPeriod(m_nPeriod);
            // A new figure shows values, as the main chart does until the
            // user asks for percentages (then the stored scales apply below).
            if (CStdChartDrawer* engine = figure->GetEngine())
                engine->AddStyle(kAbsoluteScale);
            if (const KLineDataHolder* data = MainData())
                figure->SetStock(data->m_stock);
            FeedFigure(figure.get(), entry);
            if (!entry.visible)
                figure->ShowObject(FALSE, nullptr);
            if (subChartHead)
                figure->SetTitleButtons(SubChartTitleButtons());
            AddChild(figure.get());
            m_figures.push_back(std::move(figure));
        }
    }
    CreateOverlayFigures();
    LayoutChildren(m_rect, m_pView, FALSE);
    RestoreLineStudies(studies);
    if (m_nMainAxisMode != 0 || !m_absoluteScale.empty())
        ApplyAxisScales();
    if (keepFirst >= 0)
        ScrollFigures(keepFirst, 0);
    m_shownDates.clear();
    if (const KLineDataHolder* data = MainData())
        for (const KLineRecord& b : data->Bars())
            m_shownDates.push_back(b.m_nDate);
}

RECT CCutTechAnalysis::InfoPanelRect() const
{
    return RECT{m_rect.left, m_rect.bottom - kInfoPanelHeight, m_rect.right, m_rect.bottom};
}

RECT CCutTechAnalysis::TimeAxisRect() const
{
    const RECT info = InfoPanelRect();
    return RECT{m_rect.left, info.top - kTimeAxisHeight, m_rect.right, info.top};
}

int CCutTechAnalysis::LayoutChildren(const RECT& rect, CQKView*, int proportional)
{
    if (m_groups.empty())
        return 1;
    RECT area = rect;
    area.bottom = std::max(area.top, TimeAxisRect().top);
    std::vector<RECT> old;
    for (const Group& g : m_groups)
        old.push_back(g.rect);
    const group_layout::Result res =
        group_layout::Compute(area, static_cast<int>(m_groups.size()), proportional != 0, old);
    m_splitters = res.splitters;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i].rect = res.groups[i];
        // The splitter under a group takes its bottom 5 pixels.
        RECT fr = res.groups[i];
        if (i + 1 < m_groups.size())
            fr.bottom = std::max(fr.top, fr.bottom);
        for (const FigureEntry& entry : m_groups[i].members)
            if (CDrawTechKLine* f = FindFigure(entry.id))
                f->SetRect(&fr, m_pView);
        // The overlays stand over the main chart.
        if (i == 0)
            for (size_t h = 1; h < m_holders.size(); ++h)
                if (CDrawTechKLine* f = FindFigure(m_holders[h]->m_nFigureId))
                    f->SetRect(&fr, m_pView);
    }
    Repaint();
    return 1;
}

BOOL CCutTechAnalysis::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view); }

int CCutTechAnalysis::ZoomBy(int step)
{
    if (step < 0 && PopZoomRecord())
        return m_nZoomLevel;
    m_nZoomLevel = tech_pane::ZoomStep(m_nZoomLevel, step);
    for (const auto& f : m_figures)
        f->SetZoomLevel(m_nZoomLevel);
    LayoutChildren(m_rect, m_pView, FALSE);
    return m_nZoomLevel;
}

int CCutTechAnalysis::OnStockChanged(const CStockInfo* stock, bool keepZoom)
{
    if (stock == nullptr)
        return 0;
    if (m_pStock && m_pStock->m_code == stock->m_code && std::strncmp(m_pStock->m_szName, stock->m_szName, 16) == 0 &&
        MainData() && MainData()->BarCount() > 0) {
        TellViewTheStock(stock);
        return 0;
    }
    // The stock pinned when the chart went to it is overlaid again once the
    // chart goes to another; an overlaid stock the chart goes to is pinned.
    if (m_pPendingStock && !(m_pPendingStock->m_code == stock->m_code))
        CommitPendingStock();
    if (HasOverlays())
        MarkPendingStock(stock);
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(stock);
    // The page and its right bar follow the chart to the stock.
    TellViewTheStock(stock);
    ClearZoomHistory();
    // The overlaid stocks stay; their bars come again with the new stock's.
    for (auto& h : m_holders)
        h->Reset();
    if (m_bAutoIndexOverlay)
        FollowMarketIndex(stock);
    MainData()->m_stock = stock->m_code;
    // Without the market tables the unit reads 1: prices are then in thousandths.
    const int32_t unit = GetStockPriceUnit(&stock->m_code);
    m_nPriceDivisor = unit > 1 ? unit : 1000;
    m_nPriceDecimals = unit > 1 ? std::clamp<int>(GetPriceDecimals(&stock->m_code), 0, MAX_PRICE_DECIMALS) : 2;
    m_nCursorBar = -1;
    m_nJumpDate = -1;
    m_nPassedBar = -1;
    m_nPeriodSubMode = 0;
    m_nCrossY = -1;
    m_nCursorMode = 0;
    m_nReceived = 0;
    // The bars to come are adjusted as the chart options say now.
    m_nExRights = ExRightsModeOfOptions();
    m_extraData.clear();  // the old stock's
    m_infoRows.clear();
    m_bInfoMineListed = false;
    m_hoverTip.Hide();
    m_lineTip.Hide();
    // The studies shown were the old stock's; the new one's come with its bars.
    m_bDropStudies = true;
    m_bStudiesLoaded = false;
    m_studyDrag.reset();
    if (!keepZoom)
        m_nZoomLevel = -1;
    BuildDefaultSet(static_cast<int>(m_groups.size()));
    m_nZoomLevel = tech_pane::ZoomLevelAfterStockChange(m_nZoomLevel, keepZoom);
    RebuildFigures();
    return m_nZoomLevel;
}

int CCutTechAnalysis::SetPeriod(int period, const CStockInfo* stock)
{
    m_nJumpDate = -1;
    m_nPassedBar = -1;
    if (period != -1) {
        m_nPeriod = period;
        m_strPeriodName = NameOfPeriod(period);
        m_nVolumeDivisor = 1;
        if (m_pView != nullptr)
            m_pView->SetPeriod(period);
    }
    CStockInfo copy;
    if (stock == nullptr && m_pStock) {
        copy.CopyFrom(m_pStock.get());
        stock = &copy;
    }
    m_pStock.reset();  // a new period reloads the same stock
    return OnStockChanged(stock, true);
}

int CCutTechAnalysis::BarX(int bar) const
{
    const CDrawTechKLine* main = MainFigure();
    if (main == nullptr)
        return -1;
    const int slot = bar - main->FirstBar();
    if (slot < 0 || slot >= main->VisibleBars())
        return -1;
    return static_cast<int>(main->GetBarX(slot));
}

CString CCutTechAnalysis::FormatBarDateText(int bar) const
{
    const KLineDataHolder* data = MainData();
    CString text;
    if (data == nullptr || bar < 0 || bar >= data->BarCount())
        return text;
    const int32_t date = data->Bars()[static_cast<size_t>(bar)].m_nDate;
    if (bar_time::IsMinuteDated(m_nPeriod, m_nPeriodSubMode)) {
        // The year comes from the date itself, whatever decade it is.
        const bar_time::CivilTime t = bar_time::UnpackMinute(static_cast<uint32_t>(date));
        text.Format("%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    } else {
        text.Format("%04d/%02d/%02d", date / 10000, date / 100 % 100, date % 100);
    }
    return text;
}

std::vector<CString> CCutTechAnalysis::InfoPanelTexts(int bar) const
{
    std::vector<CString> texts;
    const KLineDataHolder* data = MainData();
    if (data == nullptr || bar < 0 || bar >= data->BarCount())
        return texts;
    const KLineRecord& b = data->Bars()[static_cast<size_t>(bar)];
    const int32_t previous = bar > 0 ? data->Bars()[static_cast<size_t>(bar) - 1].m_nClose : 0;
    auto price = [this](int32_t p) {
        CString s;
        s.Format("%.*f", m_nPriceDecimals, static_cast<double>(p) / m_nPriceDivisor);
        return s;
    };
    texts.push_back(FormatBarDateText(bar));
    texts.push_back("开 " + price(b.m_nOpen));
    texts.push_back("高 " + price(b.m_nHigh));
    texts.push_back("低 " + price(b.m_nLow));
    texts.push_back("收 " + price(b.m_nClose));
    if ((data->m_stock.m_wMarket & 0xF000) != 0x8000)
        texts.push_back("量 " + tech_pane::VolumeText(static_cast<uint32_t>(b.m_nVolume) /
                                                     static_cast<uint32_t>(std::max(m_nVolumeDivisor, 1))));
    if (previous > 0) {
        CString change;
        change.Format("涨幅 %.2f%%", (b.m_nClose - previous) * 100.0 / previous);
        texts.push_back(change);
    }
    texts.push_back("额 " + tech_pane::AmountText(b.m_nAmount, m_nPriceDecimals));
    return texts;
}

void CCutTechAnalysis::OnCrossCursorMove(int bar, int y, CQKView*)
{
    m_nCursorBar = bar;
    m_nCrossY = y;
    PassCursorDay(bar);
    if (bar < 0) {
        m_hoverTip.Hide();
        m_lineTip.Hide();
        Repaint();
        return;
    }
    // The figures' titles and the cost distribution follow the cursor bar.
    for (const auto& f : m_figures)
        f->ScrollToBar(bar);
    if (m_pView != nullptr && ShowsCostDistribution())
        if (CDrawTechKLine* panel = CostPanel())
            m_pView->InvalidateObject(panel);
    const RECT axis = TimeAxisRect();
    const int x = BarX(bar);
    const CString date = FormatBarDateText(bar);
    const int half = 60;
    RECT label{std::max<int>(m_rect.left, x - half), axis.top, 0, axis.bottom};
    label.right = std::min<int>(m_rect.right, label.left + 2 * half);
    m_lineTip.ShowNow(date, label);
    Repaint();
}

void CCutTechAnalysis::PassCursorDay(int bar)
{
    const KLineDataHolder* main = MainData();
    if (bar < 0 || m_nPeriod != bar_time::kDay || main == nullptr || bar >= main->BarCount()) {
        m_nPassedBar = -1;
        return;
    }
    if (bar == m_nPassedBar || m_pView == nullptr)
        return;
    m_nPassedBar = bar;
    FramePassRecord pass;
    pass.stock = main->m_stock;
    pass.date = main->Bars()[static_cast<size_t>(bar)].m_nDate;
    m_pView->PassToFrameViews(0, &pass);
}

BOOL CCutTechAnalysis::OnLButtonUp(UINT, int, int y, void*)
{
    if (m_studyDrag) {
        m_studyDrag.reset();
        // The new study is placed: the view's line-drawing state ends with the press.
        if (m_pView != nullptr && (m_pView->m_nDrawingTool >> 16) == 0x7667)
            m_pView->m_nDrawingTool = 0;
        return TRUE;
    }
    if (m_nDragSplitter < 0)
        return FALSE;
    const auto i = static_cast<size_t>(m_nDragSplitter);
    m_nDragSplitter = -1;
    if (i + 1 >= m_groups.size())
        return TRUE;
    // The bar may not leave either neighbour without height.
    Group& above = m_groups[i];
    Group& below = m_groups[i + 1];
    const int top = std::clamp(y - m_nDragOffset, static_cast<int>(above.rect.top) + 10,
                               static_cast<int>(below.rect.bottom) - 10);
    above.rect.bottom = top;
    below.rect.top = top;
    LayoutChildren(m_rect, m_pView, TRUE);
    return TRUE;
}

BOOL CCutTechAnalysis::OnMouseMove(UINT, int x, int y, void*)
{
    if (DragLineStudy(x, y))
        return TRUE;
    if (m_nDragSplitter >= 0)
        return TRUE;
    if (!::PtInRect(&m_rect, POINT{x, y}))
        return FALSE;
    if (m_nCursorMode == 0) {
        ShowValueTip(x, y);
        return FALSE;
    }
    const CDrawTechKLine* main = MainFigure();
    if (main == nullptr || MainData() == nullptr || MainData()->BarCount() == 0)
        return FALSE;
    // The slot nearest to x along the K-line figure's pitch (the figure
    // base's own lookup spreads slots over the whole width, as minute charts do).
    const double pitch = main->LayoutPitch();
    const float x0 = main->GetBarX(0);
    int slot = pitch > 0 && x0 >= 0 ? static_cast<int>((x - x0) / pitch + 0.5) : 0;
    slot = std::clamp(slot, 0, std::max(0, main->VisibleBars() - 1));
    const int bar = std::min(main->FirstBar() + slot, MainData()->BarCount() - 1);
    const RECT axis = TimeAxisRect();
    OnCrossCursorMove(bar, std::min(y, static_cast<int>(axis.top) - 1), m_pView);
    return TRUE;
}

void CCutTechAnalysis::ShowValueTip(int x, int y)
{
    // The price under the pointer on the main chart, shown after the
    // hover delay by the tip's own timer.
    const CDrawTechKLine* main = MainFigure();
    if (main == nullptr || MainData() == nullptr || MainData()->BarCount() == 0 || !main->GetEngine()) {
        m_hoverTip.Hide();
        return;
    }
    const RECT& plot = main->DrawingRect();
    if (y < plot.top || y >= plot.bottom) {
        m_hoverTip.Hide();
        return;
    }
    // An information mine under the pointer says what it marks instead.
    ChartTipText mine;
    if (GetInfoMineTip(x, y, &mine)) {
        m_hoverTip.Request(ViewWindow(), mine.title + "\r\n" + mine.text, RECT{x + 12, y - 8, x + 420, y + 30});
        return;
    }
    const DataPoint point = main->PixelToData(x, y);
    CString text;
    text.Format("%.*f", m_nPriceDecimals, point.value / m_nPriceDivisor);
    m_hoverTip.Request(ViewWindow(), text, RECT{x + 12, y - 8, x + 80, y + 10});
}

BOOL CCutTechAnalysis::OnLButtonDown(UINT flags, int x, int y, void* extra)
{
    if (!::PtInRect(&m_rect, POINT{x, y}))
        return FALSE;
    // A press on a splitter bar drags it; the groups follow on release.
    for (size_t i = 0; i < m_splitters.size(); ++i) {
        RECT grip = m_splitters[i];
        grip.top -= 1;
        if (::PtInRect(&grip, POINT{x, y})) {
            m_nDragSplitter = static_cast<int>(i);
            m_nDragOffset = y - m_splitters[i].top;
            return TRUE;
        }
    }
    // Drawing, selecting and dragging the user's studies come before the cursor.
    if (PressLineStudy(x, y))
        return TRUE;
    if (PressFigures(flags, x, y))
        return TRUE;
    m_nCursorMode = 1;
    return OnMouseMove(flags, x, y, extra);
}

int CCutTechAnalysis::OnKeyDown(UINT key, UINT low, UINT high)
{
    // A selected study takes its keys first.
    if (OnLineStudyKey(key))
        return 1;
    switch (key) {
    case VK_DELETE:
        // The followed market index stays.
        if (m_bAutoIndexOverlay && m_holders.size() > 1)
            return 1;
        // The overlaid stocks go, the pinned one too, then the figure whose
        // indicator line is selected.
        m_pPendingStock.reset();
        RemoveOverlays();
        DeleteFigure(static_cast<UINT>(-2), 0);
        return 1;
    case VK_F8: {
        const int period = (high != 0 && low == high) ? static_cast<int>(high) : tech_pane::NextPeriodOnF8(m_nPeriod);
        SetPeriod(period, nullptr);
        RequestData();
        return 1;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // The previous or next stock of the page's list, asked for at once.
        if (m_pView == nullptr)
            return 0;
        const CStockInfo* next = m_pView->StepStockList(m_pView->GetContextBlock(), key == VK_NEXT);
        if (next == nullptr)
            return 0;
        OnStockChanged(next);
        RequestData();
        return 1;
    }
    case VK_UP:
        ZoomBy(1);
        return 0;
    case VK_DOWN: {
        // Wider bars show more of the past: older bars are asked for once
        // until they come.
        CString days;
        const int more = m_bMoreRequested ? 0
                                          : tech_pane::MoreBarsCount(m_nPeriod, m_nReceived,
                                                                     ReadPublicOptionValue(26170, &days) ? days.GetString()
                                                                                                         : nullptr);
        ZoomBy(-1);
        if (more > 0 && m_nReceived > 0 && m_pStock) {
            m_bMoreRequested = true;
            m_wBarsWanted = static_cast<uint16_t>(more);
            SendHistoryRequest(m_pStock->m_code);
        }
        return 0;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const int count = MainData() ? MainData()->BarCount() : 0;
        if (count == 0)
            return 0;
        if (m_nCursorMode == 0) {
            m_nCursorMode = 1;
            m_nCursorBar = count - 1;
        } else {
            m_nCursorBar = std::clamp(m_nCursorBar + (key == VK_LEFT ? -1 : 1), 0, count - 1);
        }
        OnCrossCursorMove(m_nCursorBar, m_nCrossY, m_pView);
        return 1;
    }
    case VK_MULTIPLY:
    case VK_OEM_PERIOD:
        return StepFirstSubIndicator(true);
    case VK_DIVIDE:
    case VK_OEM_2:
        return StepFirstSubIndicator(false);
    case VK_HOME:
    case VK_END: {
        // Without the cross cursor End and Home step the first sub-chart
        // through the bottom indicator list as * and / do.
        if (m_nCursorMode == 0)
            return StepFirstSubIndicator(key == VK_END);
        // With it: the first or last bar in sight, with Ctrl the first or
        // last bar of all.
        const int count = MainData() ? MainData()->BarCount() : 0;
        if (count == 0 || MainFigure() == nullptr)
            return 0;
        const bool whole = ::GetKeyState(VK_CONTROL) < 0;
        const int first = MainFigure()->FirstBar();
        const int bar = key == VK_HOME ? (whole ? 0 : first)
                                       : (whole ? count - 1 : first + MainFigure()->VisibleBars() - 1);
        m_nCursorBar = std::clamp(bar, 0, count - 1);
        OnCrossCursorMove(m_nCursorBar, m_nCrossY, m_pView);
        return 1;
    }
    case VK_ESCAPE:
        return EndTracking() != 0 ? 1 : 0;
    case VK_RETURN:
        // The frame's Enter for a stock the keyboard wizard chose is no
        // announcement of the cursor's day.
        return low == kWizardChoiceKey && high == 0 ? 0 : AnnounceCursorDay();
    default:
        return 0;
    }
}

int CCutTechAnalysis::StepFirstSubIndicator(bool forward)
{
    // The first sub-chart shown, and the indicator it draws.
    std::string current;
    for (const auto& f : m_figures) {
        if (f->GetObjectId() == kFigureMain || !f->IsVisible())
            continue;
        for (const Group& group : m_groups)
            for (const FigureEntry& entry : group.members)
                if (entry.id == f->GetObjectId())
                    current = entry.name;
        if (!current.empty())
            break;
    }
    if (current.empty())
        return 0;
    const CString next = GetNeighbourIndicatorName(current.c_str(), forward);
    if (next.IsEmpty() || next.CompareNoCase(current.c_str()) == 0)
        return 0;
    PutFormula(next.GetString(), false);
    if (m_pView)
        m_pView->InvalidateObject(this);
    return 1;
}

int CCutTechAnalysis::AnnounceCursorDay()
{
    const KLineDataHolder* main = MainData();
    if (m_nPeriod < bar_time::kDay || m_nPeriod > 9 || main == nullptr || main->BarCount() < 1)
        return 0;
    // The shown cursor, short of the last bar (the current day is no past day).
    const int bar = CrossCursorBar();
    if (bar < 0 || bar >= main->BarCount() - 1 || !m_pStock || m_pView == nullptr)
        return PAGE_COMMAND_HISTORY_DAY;
    const CMarketData* market = GetMarketInfoByType(m_pStock->m_code.m_wMarket);
    if (market == nullptr)
        return PAGE_COMMAND_HISTORY_DAY;
    const int32_t date = main->Bars()[static_cast<size_t>(bar)].m_nDate;
    if (market->GetInfo()->m_nTradeDate == date)
        return PAGE_COMMAND_HISTORY_DAY;
    if (HWND window = ViewWindow())
        ::SendMessageA(window, WM_COMMAND, PAGE_COMMAND_HISTORY_DAY, 0);
    m_nJumpDate = date;
    PageCommandRecord record;
    record.command = PAGE_COMMAND_HISTORY_DAY;
    record.date = m_nJumpDate;
    record.cursor = &m_nCursorBar;
    record.stock = m_pStock.get();
    PostViewCommand(PAGE_COMMAND_HISTORY_DAY, reinterpret_cast<intptr_t>(&record));
    return PAGE_COMMAND_HISTORY_DAY;
}

void CCutTechAnalysis::ExportStyle(TechStyleRecord* record, int skip) const
{
    if (skip != 0 || record == nullptr)
        return;
    std::vector<StyleGroup> groups;
    for (const Group& g : m_groups) {
        StyleGroup sg;
        for (const FigureEntry& entry : g.members)
            sg.push_back(StyleMember{entry.name, 0});
        groups.push_back(std::move(sg));
    }
    tech_style::Export(record, m_byChartKind, m_nPeriod, m_strPeriodName.GetString(), m_nZoomLevel, groups);
}

std::string CCutTechAnalysis::ArrangementText() const
{
    std::string text;
    for (const Group& g : m_groups) {
        for (size_t i = 0; i < g.members.size(); ++i)
            text += (i ? "," : "") + g.members[i].name;
        text += ";";
    }
    return text;
}

bool CCutTechAnalysis::IsNetValueStock() const
{
    if (!m_pStock)
        return false;
    const uint16_t t = m_pStock->m_code.m_wMarket;
    return (t & 0xF000) == 0x1000 && ((t & 0xF) == 4 || (t & 0xF) == 8);
}

int CCutTechAnalysis::LoadIndicatorSet(const std::vector<std::vector<std::string>>& groups)
{
    if (groups.empty())
        return 0;
    std::vector<Group> loaded;
    const auto isKLine = [](const std::string& name) { return CString(name.c_str()).CompareNoCase("KLINE") == 0; };
    if (groups.front().empty() || !isKLine(groups.front().front()))
        loaded.push_back(Group{{{"KLINE", kFigureMain}, {"MA", 0}, {"净值", kFigureNetValue, IsNetValueStock()}}, {}});
    bool first = loaded.empty();
    for (const std::vector<std::string>& names : groups) {
        Group g;
        for (const std::string& name : names) {
            if (name.empty())
                continue;
            UINT id = first ? kFigureMain : 0;
            first = false;
            bool visible = true;
            if (name == "净值") {
                id = kFigureNetValue;
                visible = IsNetValueStock();
            }
            g.members.push_back(FigureEntry{name, id, visible});
        }
        if (!g.members.empty())
            loaded.push_back(std::move(g));
    }
    m_groups = std::move(loaded);
    m_savedSubCharts.clear();  // a new set replaces what a double click kept
    m_nCursorMode = 0;
    RebuildFigures();
    return 1;
}

void CCutTechAnalysis::Serialize(CArchive& ar)
{
    CCutBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(m_byChartKind);
        ar << static_cast<int32_t>(m_nPeriod);
        ar << m_strPeriodName;
        ar << static_cast<int32_t>(m_nZoomLevel);
        ar << static_cast<int32_t>(m_groups.size());
        for (const Group& g : m_groups) {
            ar << static_cast<int32_t>(g.members.size());
            for (const FigureEntry& entry : g.members) {
                ar << static_cast<int32_t>(1);
                ar << CString(entry.name.c_str());
                ar << static_cast<int32_t>(0);
                ar << static_cast<int32_t>(entry.id);
            }
        }
        const std::string text = ArrangementText();
        if (!text.empty())
            CPublicData::WriteSetting("日线初始指标组合", "日线初始指标组合", text.c_str(), GetAdvanceFilePath());
        return;
    }
    BYTE kind = 0;
    int32_t period = 0, zoom = 0, groupCount = 0;
    CString name;
    ar >> kind;
    ar >> period;
    ar >> name;
    ar >> zoom;
    ar >> groupCount;
    std::vector<Group> groups;
    for (int32_t g = 0; g < groupCount; ++g) {
        int32_t members = 0;
        ar >> members;
        Group group;
        for (int32_t k = 0; k < members; ++k) {
            int32_t present = 0;
            ar >> present;
            if (present == 0)
                continue;
            CString member;
            int32_t flag = 0, id = 0;
            ar >> member;
            ar >> flag;
            ar >> id;
            const std::string text = member.GetString();
            // The figures keep their stored ids; the net-value line shows only for its stocks.
            group.members.push_back(
                FigureEntry{text, static_cast<UINT>(id), text != "净值" || IsNetValueStock()});
        }
        if (!group.members.empty())
            groups.push_back(std::move(group));
    }
    m_byChartKind = kind;
    m_nPeriod = period >= 1 && period <= 10 ? period : bar_time::kDay;
    m_strPeriodName = name;
    m_nZoomLevel = zoom;
    if (groups.empty())
        return;
    m_groups = std::move(groups);
    m_nCursorMode = 0;
    RebuildFigures();
}

int CCutTechAnalysis::SaveAs(CString path, int format, CWnd* window)
{
    if (format == 2)
        return CQKDrawObj::SaveAs(path, format, window);
    const KLineDataHolder* data = MainData();
    const CDrawTechKLine* main = MainFigure();
    const HWND owner = window != nullptr ? window->GetSafeHwnd() : ViewWindow();
    if (!m_pStock || data == nullptr || main == nullptr) {
        ::MessageBoxA(owner, "保存失败", nullptr, MB_OK);
        return -1;
    }
    const int first = main->FirstBar();
    const int end = std::min(data->BarCount(), first + main->VisibleBars());
    kline_export::StockBars bars{m_pStock->GetName().GetString(), m_pStock->GetCode().GetString(),
                                 static_cast<double>(m_nPriceDivisor), data->Bars()};
    // The columns view the lines' values: the lines live until the text is built.
    const std::vector<ExportLine> lines = CollectExportLines();
    std::vector<kline_export::Column> columns;
    for (const ExportLine& line : lines)
        columns.push_back(kline_export::Column{line.caption, line.values});
    // Overlays in the same range, named from the stock tables when known.
    std::vector<std::string> names;
    std::vector<kline_export::StockBars> overlays;
    for (size_t h = 1; h < m_holders.size(); ++h) {
        const KLineDataHolder& o = *m_holders[h];
        const CStockInfo* known = FindStockByCode(&o.m_stock, FALSE);
        if (known == nullptr)
            continue;  // a stock missing from the tables is left out
        const int16_t unit = GetStockPriceUnit(&o.m_stock);
        overlays.push_back(kline_export::StockBars{known->GetName().GetString(), o.m_stock.GetCode().GetString(),
                                                   unit > 1 ? static_cast<double>(unit) : 1000.0, o.Bars()});
    }
    const std::string text = kline_export::BuildText(bars, columns, overlays, first, end);
    if (!kline_export::WriteText(path, text)) {
        ::MessageBoxA(owner, "保存失败", nullptr, MB_OK);
        return -1;
    }
    return 1;
}

// --- factory ------------------------------------------------------------------

void RegisterChartPanes()
{
    // The user's line studies of the chart figures, by command id.
    if (!GetLineStudyFactory())
        SetLineStudyFactory(CreateBuiltinLineStudy);
    RegisterTrendPane();
    RegisterRightManagerPane();
    RegisterStarFieldPane();
    RegisterIndexTrendPane();
    RegisterIndexAdlPane();
    RegisterSHSZIndexPane();
    RegisterMulIndexPane();
    RegisterIndexRightTrendPane();
    RegisterIndexRightStocksPanes();
    RegisterGannPane();
    RegisterPaneCreator(PaneClass::TechAnalysis, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        return new CCutTechAnalysis(&r, args.view, args.stock, 3, args.param);
    });
}
