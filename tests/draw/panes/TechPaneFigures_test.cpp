// The technical-analysis pane for its figures: formulas of the formula
// table as sub-charts (bound, put in by a drop or a common indicator), the
// bars a first request asks for so the indicators' periods fit, the period
// starts of the time axis, and the drags the figures hand back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/ExRightsTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "apps/datagen/SystemFormulas.h"
#include "draw/panes/CutTechAnalysis.h"
#include "formula/builtins/FormulaTail.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SharedRecords.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/panes/PaneFixtures.h"
#include "tests/formula/EngineTables.h"

namespace {

using namespace pane_fixtures;

constexpr RECT kPaneRect{0, 0, 900, 600};

class TechPaneFiguresTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallEngineTables([](CSymbolMap*& table) { RegisterBuiltinFunctions(&table); });
        AddFormula("PRSI", "RS:MA(CLOSE,N);", {{"N", 120}});
        AddFormula("PWR", "WR:HIGH-CLOSE;", {});
        stock.m_code = Code600000();
        stock.SetName("浦发银行");
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override
    {
        SetCommonIndicatorSource(nullptr);
        SetRequestPacketSender(nullptr);
        RemoveEngineTables();
    }

    CExpression* AddFormula(const std::string& name, const std::string& source,
                            const std::vector<std::pair<const char*, double>>& params)
    {
        auto* formula = new CExpression;
        for (const auto& [paramName, value] : params) {
            auto n = std::make_unique<CNumericValue>();
            n->SetValue(value);
            formula->AddParameter(paramName, n.release());
        }
        formula->SetName(CString(name));
        formula->SetType(1);
        formula->SetSource(CString(source));
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas->AddFormula(formula->GetKey(), entry);
        return formula;
    }
    std::unique_ptr<CCutTechAnalysis> MakePane(int period = bar_time::kDay)
    {
        return std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, &stock, 3, period);
    }
    void Answer(CCutTechAnalysis& pane, const std::vector<KLineRecord>& bars)
    {
        std::vector<uint8_t> answer = HistoryAnswer(stock.m_code, NextRequestSerial(1), pane.GetOwnerKey(), bars);
        pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    }
    // The bars the pane's history request asks for.
    static int BarsAsked(CCutTechAnalysis& pane)
    {
        short length = 0;
        CStockInfo* none = nullptr;
        auto* request = static_cast<uint8_t*>(pane.MakeRequest(&none, 1, &length, 0, nullptr, nullptr, nullptr));
        if (request == nullptr)
            return -1;
        uint16_t wanted = 0;
        std::memcpy(&wanted, request + 28, 2);
        FreeRequestPacket(request);
        return wanted;
    }

    // The middle of a group's rectangle.
    static POINT Centre(const CCutTechAnalysis& pane, int group)
    {
        const RECT r = pane.GroupRect(group);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Pushes a quote that changes the last bar, one that opens a new bar and
    // one that changes that bar into a pane showing the groups, and checks
    // every value against a pane given the same bars at once.
    static void ExpectSameLines(const std::vector<std::vector<CalcValue>>& lines,
                                const std::vector<std::vector<CalcValue>>& expected, size_t bars);
    void ExpectPushesLeaveAWholeComputation(const std::vector<std::vector<std::string>>& set,
                                            const std::vector<KLineRecord>& bars, int exRights, size_t leastLines);

    CStockInfo stock;
};

TEST_F(TechPaneFiguresTest, AFormulaSubChartDrawsItsLinesAndTheFirstRequestCoversItsPeriod)
{
    auto pane = MakePane();
    ASSERT_EQ(pane->LoadIndicatorSet({{"KLINE", "MA"}, {"VOL"}, {"PRSI"}}), 1);
    const int visible = pane->MainFigure()->VisibleBars();
    ASSERT_GT(visible, 0);
    EXPECT_EQ(BarsAsked(*pane), visible + 120) << "the window and the formula's longest period";

    Answer(*pane, DayBars(300));
    // The figure of the last group carries the bound formula.
    const RECT last = pane->GroupRect(2);
    CDrawTechKLine* rsi = pane->FindFigureAt((last.left + last.right) / 2, (last.top + last.bottom) / 2);
    ASSERT_NE(rsi, nullptr);
    ASSERT_NE(rsi->GetIndicator(), nullptr);
    EXPECT_TRUE(rsi->GetIndicator()->IsBound());
    const TechOutputLine* line = rsi->GetIndicator()->GetLine(0);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->series.size(), 300u);
    EXPECT_FALSE(line->series[118].IsValid()) << "no average before 120 bars";
    EXPECT_TRUE(line->series[299].IsValid());
}

TEST_F(TechPaneFiguresTest, FormulasPutIntoThePaneReplaceTheFirstSubChartOrOpenANewOne)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(120));
    ASSERT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;MACD;");

    // Dropped: the first sub-chart shown takes it, keeping its place.
    EXPECT_EQ(pane->PutFormula("PWR", false), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;PWR;MACD;");
    ASSERT_NE(pane->FindFigure(kFigureVolume), nullptr);
    EXPECT_TRUE(pane->FindFigure(kFigureVolume)->GetIndicator()->IsBound());
    EXPECT_EQ(pane->PutFormula("PWR", false), 0) << "already shown there";

    // With Ctrl a new sub-chart below the others.
    EXPECT_EQ(pane->PutFormula("PRSI", true), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;PWR;MACD;PRSI;");
    EXPECT_EQ(pane->GroupCount(), 4);
    EXPECT_EQ(pane->PutFormula("", true), 0);

    // The common indicators: 29037 is the list's first entry, 29036 none.
    SetCommonIndicatorSource([](int index) { return index == 1 ? CString("PRSI") : CString(); });
    EXPECT_EQ(pane->OnMenuCommand(29036, 0), 0);
    EXPECT_EQ(pane->OnMenuCommand(29037, 0), 0);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;PWR;MACD;PRSI;") << "entry 0 is empty";
    pane->OnMenuCommand(29038, 0);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;PRSI;MACD;PRSI;");
}

TEST_F(TechPaneFiguresTest, PeriodStartsOfTheTimeAxis)
{
    struct Case {
        const char* name;
        int period;
        std::vector<int32_t> dates;
        int from;
        int start;
        const char* label;
    };
    const uint32_t m0930 = bar_time::PackMinute({2024, 5, 10, 9, 30});
    const uint32_t m0935 = bar_time::PackMinute({2024, 5, 10, 9, 35});
    const std::vector<Case> cases = {
        {"the first day bar starts its month", bar_time::kDay, {20240315, 20240318, 20240401}, 0, 0, "2024/03"},
        {"a January first bar does not", bar_time::kDay, {20240102, 20240103, 20240201}, 0, 2, "2024/02"},
        {"mid-March: April first", bar_time::kDay, {20240315, 20240318, 20240401, 20240402}, 1, 2, "2024/04"},
        {"the year is not compared", bar_time::kDay, {20231215, 20241216}, 1, -1, ""},
        {"weeks start a new year", bar_time::kWeek, {20231222, 20231229, 20240105}, 1, 2, "2024"},
        {"minutes: the first bar always", bar_time::kMinute5,
         {static_cast<int32_t>(m0930), static_cast<int32_t>(m0935)}, 0, 0, "09:30"},
        {"past the data", bar_time::kDay, {20240315}, 1, -1, ""},
    };
    for (const Case& c : cases) {
        auto pane = MakePane(c.period);
        std::vector<KLineRecord> bars(c.dates.size(), KLineRecord{});
        for (size_t i = 0; i < bars.size(); ++i) {
            bars[i].m_nDate = c.dates[i];
            bars[i].m_nOpen = bars[i].m_nClose = bars[i].m_nHigh = bars[i].m_nLow = 10000;
        }
        Answer(*pane, bars);
        ASSERT_EQ(pane->MainData()->BarCount(), static_cast<int>(bars.size())) << c.name;
        CString label;
        EXPECT_EQ(pane->FindPeriodStart(c.from, &label), c.start) << c.name;
        EXPECT_STREQ(label.GetString(), c.label) << c.name;
    }
}

TEST_F(TechPaneFiguresTest, ABarDragOnOneFigureScrollsThemAll)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(300));
    CDrawTechKLine* main = pane->MainFigure();
    CDrawTechKLine* volume = pane->FindFigure(kFigureVolume);
    ASSERT_NE(volume, nullptr);
    const int first = main->FirstBar();
    ASSERT_GT(first, 10);
    // Dragged three bars to the right: the window starts three bars earlier.
    const int x = static_cast<int>(main->GetBarCentreX(first + 5));
    const int pitch = static_cast<int>(main->LayoutPitch());
    TrackStep step;
    step.from = POINT{x, 100};
    step.to = POINT{x + 3 * pitch, 100};
    EXPECT_TRUE(main->OnTrackStep(step));
    EXPECT_EQ(main->FirstBar(), first - 3);
    EXPECT_EQ(volume->FirstBar(), first - 3) << "the sub-charts follow";
}

// Without a MACD formula the sub-chart draws the standard lines under their
// names; once the formula table has one, "Compile Update Data" binds the
// figure to it and the standard lines go, so the indicator is drawn once.
TEST_F(TechPaneFiguresTest, MacdComesFromItsFormulaOnceTheTableHasIt)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(300));
    CDrawTechKLine* macd = pane->FindFigure(kFigureBottom);
    ASSERT_NE(macd, nullptr);
    std::vector<std::string> names;
    for (const CDrawTechKLine::NamedLine& line : macd->NamedLines())
        names.emplace_back(line.name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"DIF", "DEA", "MACD"}));
    EXPECT_FALSE(macd->GetIndicator() != nullptr && macd->GetIndicator()->IsBound());

    AddFormula("MACD", "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);", {{"SHORT", 12}, {"LONG", 26}, {"MID", 9}});
    pane->OnViewUpdate(nullptr, ::RegisterWindowMessageA("Compile Update Data"), 0);
    macd = pane->FindFigure(kFigureBottom);
    ASSERT_NE(macd, nullptr);
    ASSERT_NE(macd->GetIndicator(), nullptr);
    EXPECT_TRUE(macd->GetIndicator()->IsBound());
    EXPECT_TRUE(macd->NamedLines().empty()) << "the formula's lines, not the standard ones beside them";
    const TechOutputLine* dif = macd->GetIndicator()->GetLine(0);
    ASSERT_NE(dif, nullptr);
    ASSERT_EQ(dif->series.size(), 300u);
    EXPECT_TRUE(dif->series[299].IsValid());

    // Any other notification leaves the figures as they are.
    pane->OnViewUpdate(nullptr, 0, 0);
    EXPECT_EQ(pane->FindFigure(kFigureBottom), macd);
}

// A pushed quote goes into the last bar through the figures' data window:
// a window scrolled back stays where it is, and the indicator lines follow
// the new bar at their tail.
TEST_F(TechPaneFiguresTest, APushedQuoteKeepsTheWindowAndMovesTheTails)
{
    auto pane = MakePane();
    const std::vector<KLineRecord> bars = DayBars(600);
    Answer(*pane, bars);
    CDrawTechKLine* main = pane->MainFigure();
    CDrawTechKLine* macd = pane->FindFigure(kFigureBottom);
    ASSERT_NE(macd, nullptr);
    pane->ScrollFigures(100, 0);
    const std::vector<CalcValue> before = *macd->NamedLines().front().values;

    // A quote of the next trading day opens a new bar.
    const KLineRecord& last = bars.back();
    bar_time::LiveQuote quote;
    quote.open = last.m_nClose;
    quote.high = last.m_nClose + 500;
    quote.low = last.m_nClose - 100;
    quote.price = last.m_nClose + 400;
    quote.volume = 1000000;
    quote.lotSize = 100;
    const int32_t nextDate = DayBars(601).back().m_nDate;
    ASSERT_EQ(pane->ApplyQuote(quote, nextDate, 10 * 60), bar_time::MergeResult::NewBar);

    EXPECT_EQ(pane->MainFigure(), main) << "the figures stay; only their data moved";
    EXPECT_EQ(main->BarCount(), 601);
    EXPECT_EQ(main->FirstBar(), 100) << "the user's window";
    EXPECT_EQ(macd->FirstBar(), 100);
    const std::vector<CalcValue>& after = *macd->NamedLines().front().values;
    ASSERT_EQ(after.size(), 601u);
    EXPECT_DOUBLE_EQ(after[500].value, before[500].value) << "older values stay";
    EXPECT_TRUE(after[600].IsValid());
    EXPECT_GT(after[600].value, after[599].value) << "DIF rises with a close far above the last";
}

// The values of each group's bound formula lines, in group order.
std::vector<std::vector<CalcValue>> FormulaLines(CCutTechAnalysis& pane, int groups)
{
    std::vector<std::vector<CalcValue>> lines;
    for (int g = 0; g < groups; ++g) {
        const RECT r = pane.GroupRect(g);
        CDrawTechKLine* figure = pane.FindFigureAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        CTechAnalysisObj* indicator = figure != nullptr ? figure->GetIndicator() : nullptr;
        if (indicator == nullptr || !indicator->IsBound())
            continue;
        for (int i = 0; i < static_cast<int>(indicator->LineCount()); ++i)
            if (indicator->GetLine(i)->HasSeries())
                lines.push_back(indicator->GetLine(i)->series);
    }
    return lines;
}

// Every value the figures of the pane's groups hold: their own lines and
// their formula's, in group order.
std::vector<std::vector<CalcValue>> AllLines(CCutTechAnalysis& pane, int groups)
{
    std::vector<std::vector<CalcValue>> lines;
    for (int g = 0; g < groups; ++g) {
        const RECT r = pane.GroupRect(g);
        CDrawTechKLine* figure = pane.FindFigureAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        if (figure == nullptr)
            continue;
        for (const CDrawTechKLine::NamedLine& line : figure->NamedLines())
            lines.push_back(*line.values);
        if (CTechAnalysisObj* indicator = figure->GetIndicator(); indicator != nullptr && indicator->IsBound())
            for (int i = 0; i < static_cast<int>(indicator->LineCount()); ++i)
                lines.push_back(indicator->GetLine(i)->series);
    }
    return lines;
}

// The lines of each group's bound formula as the engine evaluates them
// over the pane's bars at once, in the prices the figure's lines were
// computed in, with the indexes of the figures' lines they stand for.
std::vector<std::vector<CalcValue>> EngineLines(CCutTechAnalysis& pane, int groups)
{
    std::vector<std::vector<CalcValue>> lines;
    const std::span<const KLineRecord> bars = pane.MainData()->Bars();
    for (int g = 0; g < groups; ++g) {
        const RECT r = pane.GroupRect(g);
        CDrawTechKLine* figure = pane.FindFigureAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        CTechAnalysisObj* indicator = figure != nullptr ? figure->GetIndicator() : nullptr;
        if (indicator == nullptr || !indicator->IsBound())
            continue;
        CExpression* formula = indicator->GetFormula();
        CSymbolMap* locals = formula->GetLocals();
        CQKDataSource source;
        source.LoadBars(bars.data(), static_cast<int32_t>(bars.size()), 1, 1, 0,
                        indicator->HasRealPriceValues() ? figure->m_nPriceDivisor : 1, 0, kFieldAll, 0);
        // The formula and its lines read this source while they run.
        CQKDataSource* slot = &source;
        CQKDataSource* previous = GetDefaultDataSource();
        SetDefaultDataSource(&source);
        std::vector<std::pair<CExpression*, CQKDataSource**>> saved;
        auto point = [&](CExpression* f) {
            saved.emplace_back(f, f->GetSourceSlot());
            f->SetSourceSlot(&slot);
        };
        point(formula);
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i)
            point(CExpValue::FromValue(locals->GetOrderAt(i))->GetFormula());
        // Later lines read the earlier ones' results: all are kept until the end.
        std::vector<std::unique_ptr<IndicatorLine>> results;
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
            results.push_back(std::make_unique<IndicatorLine>());
            locals->GetOrderAt(i)->CalculateLine(results.back().get(), 0, 0, nullptr, nullptr);
            const TechOutputLine* line = indicator->GetLine(i);
            if (line == nullptr || !line->HasSeries())
                continue;
            const IndicatorLine& result = *results.back();
            std::vector<CalcValue> values(bars.size());
            for (size_t k = 0; k < values.size() && result.series != nullptr && static_cast<int>(k) < result.count; ++k)
                values[k].value = result.series[k].value;
            lines.push_back(std::move(values));
        }
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i)
            CExpValue::FromValue(locals->GetOrderAt(i))->GetRange() = LineRange{};
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            it->first->SetSourceSlot(it->second);
        SetDefaultDataSource(previous);
    }
    return lines;
}

// Pushed quotes compute each line again only from the first bar they
// changed, from the state of the bar before: a quote that changes the last
// bar, one that opens a new bar and one that changes that bar leave every
// value as a pane given the same bars at once computes it, with the bars
// adjusted for ex-rights or not, also a formula's that looks ahead.
TEST_F(TechPaneFiguresTest, PushedQuotesLeaveTheLinesAsAFullComputation)
{
    const std::vector<KLineRecord> bars = DayBars(400);
    ResetExRightsTable();
    CPtrArray events;
    events.Add(new ExRightsEvent(MakeExRightsEvent(bars[200].m_nDate, 0.3f, 0, 0, 0.12f)));
    ASSERT_TRUE(AddExRightsList("600000", events));
    // A formula that marks bars before its signal: a change of the last
    // bar changes its values of the bars before.
    AddFormula("PBK", "BK:BACKSET(CLOSE>REF(CLOSE,1),3);", {});
    // Lines a push computes again from their state: averages that step on
    // from their running value over a series with gaps (a close equal to the
    // one two bars before leaves a bar without a value), moving sums of real
    // prices that start again at a block of theirs, and a line with a style.
    AddFormula("PTAIL",
               "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,M);G:EMA(CLOSE/(CLOSE-REF(CLOSE,2)),5);"
               "S:SMA(CLOSE-REF(CLOSE,1),6,1)*2,COLORSTICK;A:MA(VOL/CLOSE,7)+MA(CLOSE,300)-REF(G,3);",
               {{"M", 9}});
    // Extremes whose window starts before the first valid member (HHV takes
    // the invalid ones), and deviations of a series with a gap.
    AddFormula("PEXT",
               "E:HHV(REF(HIGH,3),5)-LLV(REF(LOW,2),N);W:MIN(HHV(CLOSE,300),MAX(LLV(HIGH,1),CLOSE-1));"
               "S:STD(CLOSE/(CLOSE-REF(CLOSE,2)),N)+STD(VOL,300);",
               {{"N", 9}});
    // Sums of a selection over all bars so far, over a whole and a broken
    // length, and mean deviations of a short and a long window, of a series
    // with gaps too, and of windows longer than a run of their bars and
    // than the bars before the push.
    const CExpression* sums = AddFormula("PSUM",
               "T:SUM(IF(CLOSE>REF(CLOSE,1),VOL,IF(CLOSE<REF(CLOSE,1),-VOL,0)),0);"
               "W:SUM(IF(CLOSE>OPEN,1,CLOSE/(CLOSE-REF(CLOSE,2))),N)+SUM(CLOSE,2.5)-SUM(HIGH,1)+SUM(LOW,-3);"
               "D:AVEDEV(CLOSE/(CLOSE-REF(CLOSE,2)),N)+AVEDEV(CLOSE,30)+IF(2,CLOSE,OPEN);"
               "DL:AVEDEV(CLOSE/(CLOSE-REF(CLOSE,2)),40)+AVEDEV(VOL,300)-AVEDEV(HIGH,399);",
               {{"N", 9}});
    const std::vector<std::vector<std::string>> set{{"KLINE", "MA"}, {"VOL"},  {"MACD"}, {"KDJ"},  {"PRSI"},
                                                    {"PBK"},         {"PTAIL"}, {"PEXT"}, {"PSUM"}};
    // The main chart's averages from the formula table, computed by the engine.
    AddFormula("MA", "MA1:MA(CLOSE,5);MA2:MA(CLOSE,P2);", {{"P2", 10}});
    for (const int exRights : {0, EXRIGHTS_MODE_FORWARD}) {
        SCOPED_TRACE(exRights);
        ExpectPushesLeaveAWholeComputation(set, bars, exRights, 24);
    }
    EXPECT_TRUE(builtin::FormulaTail::CanResume(sums)) << "the sums resume from their tails";
    ResetExRightsTable();
}

// The indicators of the default charts and the common ones are computed
// again from their tails on a push, each giving the values of a whole
// computation, over bars where the blocks of the moving sums matter.
TEST_F(TechPaneFiguresTest, PushedQuotesResumeEveryDefaultIndicatorAsAFullComputation)
{
    const char* const resumed[] = {"MA", "VOL", "MACD", "KDJ", "RSI", "BOLL", "WR", "BIAS", "OBV", "CCI"};
    std::vector<std::vector<std::string>> set{{"KLINE", "MA"}};
    std::vector<std::pair<std::string, const CExpression*>> compiled;
    for (FormulaPackageRecord& record : SystemFormulaRecords()) {
        if (!record.owned)
            continue;
        const CString key = record.owned->GetKey();
        const CExpression* formula = record.owned->GetFormula();
        const std::string name = formula != nullptr ? std::string(formula->GetName().GetString()) : std::string();
        if (std::find(std::begin(resumed), std::end(resumed), name) == std::end(resumed))
            continue;
        compiled.emplace_back(name, formula);
        if (name != "MA")
            set.push_back({name});
        m_formulas->AddFormula(key, record.owned.release());
    }
    ASSERT_EQ(set.size(), std::size(resumed));
    ExpectPushesLeaveAWholeComputation(set, DayBars(1200), 0, 26);
    // Compiled by the panes: every one of them resumes from its tail.
    for (const auto& [name, formula] : compiled)
        EXPECT_TRUE(builtin::FormulaTail::CanResume(formula)) << name;
}

void TechPaneFiguresTest::ExpectPushesLeaveAWholeComputation(const std::vector<std::vector<std::string>>& set,
                                                             const std::vector<KLineRecord>& bars, int exRights,
                                                             size_t leastLines)
{
    auto pane = MakePane();
    ASSERT_EQ(pane->LoadIndicatorSet(set), 1);
    pane->SetExRightsMode(exRights);
    Answer(*pane, bars);
    const KLineRecord& last = bars.back();
    bar_time::LiveQuote quote;
    quote.open = last.m_nOpen;
    quote.high = last.m_nHigh + 300;
    quote.low = last.m_nLow;
    quote.price = last.m_nHigh + 300;
    quote.volume = 1000000;
    quote.lotSize = 100;
    EXPECT_EQ(pane->ApplyQuote(quote, last.m_nDate, 14 * 60), bar_time::MergeResult::Updated);
    const int32_t nextDate = DayBars(static_cast<int>(bars.size()) + 1).back().m_nDate;
    quote.open = quote.high = quote.low = quote.price = last.m_nClose - 700;
    quote.volume = 2000000;
    EXPECT_EQ(pane->ApplyQuote(quote, nextDate, 10 * 60), bar_time::MergeResult::NewBar);
    quote.price = quote.low = last.m_nClose - 900;
    quote.volume = 2500000;
    EXPECT_EQ(pane->ApplyQuote(quote, nextDate, 10 * 60 + 5), bar_time::MergeResult::Updated);

    const std::span<const KLineRecord> raw = pane->MainData()->RawBars();
    ASSERT_EQ(raw.size(), bars.size() + 1);
    auto whole = MakePane();
    ASSERT_EQ(whole->LoadIndicatorSet(set), 1);
    whole->SetExRightsMode(exRights);
    Answer(*whole, std::vector<KLineRecord>(raw.begin(), raw.end()));

    const std::span<const KLineRecord> pushedBars = pane->MainData()->Bars();
    const std::span<const KLineRecord> wholeBars = whole->MainData()->Bars();
    ASSERT_EQ(pushedBars.size(), wholeBars.size());
    for (size_t i = 0; i < wholeBars.size(); ++i)
        ASSERT_EQ(pushedBars[i].m_nClose, wholeBars[i].m_nClose) << "bar " << i;
    const auto pushed = AllLines(*pane, static_cast<int>(set.size()));
    const auto expected = AllLines(*whole, static_cast<int>(set.size()));
    ASSERT_EQ(pushed.size(), expected.size());
    ASSERT_GE(expected.size(), leastLines) << "every group's lines";
    {
        SCOPED_TRACE("pushed against opened with all the bars");
        ExpectSameLines(pushed, expected, bars.size() + 1);
    }
    // The pane that opened with all the bars computed them as the engine
    // does at once.
    const auto formulaLines = FormulaLines(*whole, static_cast<int>(set.size()));
    const auto engine = EngineLines(*whole, static_cast<int>(set.size()));
    ASSERT_EQ(formulaLines.size(), engine.size());
    SCOPED_TRACE("opened against the engine");
    ExpectSameLines(formulaLines, engine, bars.size() + 1);
}

void TechPaneFiguresTest::ExpectSameLines(const std::vector<std::vector<CalcValue>>& lines,
                                          const std::vector<std::vector<CalcValue>>& expected, size_t bars)
{
    for (size_t l = 0; l < expected.size(); ++l) {
        ASSERT_EQ(lines[l].size(), bars) << "line " << l;
        for (size_t i = 0; i < expected[l].size(); ++i) {
            ASSERT_EQ(lines[l][i].IsValid(), expected[l][i].IsValid()) << "line " << l << " bar " << i;
            if (expected[l][i].IsValid()) {
                ASSERT_EQ(lines[l][i].value, expected[l][i].value) << "line " << l << " bar " << i;
            }
        }
    }
}

TEST_F(TechPaneFiguresTest, AnExRightsEventIsAMineOfItsBarWithItsTip)
{
    const std::vector<KLineRecord> bars = DayBars(120);
    // One event on a bar's date, one on a day without a bar: the next bar takes it.
    auto dayAfter = [](int32_t date) {
        bar_time::CivilTime t{date / 10000, date / 100 % 100, date % 100};
        bar_time::AddDays(&t, 1);
        return t.year * 10000 + t.month * 100 + t.day;
    };
    int gapBar = 100;
    while (dayAfter(bars[static_cast<size_t>(gapBar) - 1].m_nDate) == bars[static_cast<size_t>(gapBar)].m_nDate)
        ++gapBar;
    ASSERT_LT(gapBar, 115);
    const int32_t between = dayAfter(bars[static_cast<size_t>(gapBar) - 1].m_nDate);
    ResetExRightsTable();
    CPtrArray events;
    events.Add(new ExRightsEvent(MakeExRightsEvent(bars[90].m_nDate, 0.3f, 0, 0, 0.12f)));
    events.Add(new ExRightsEvent(
        MakeExRightsEvent(between, 0, 0, 0, 0.1f)));
    ASSERT_TRUE(AddExRightsList("600000", events));

    auto pane = MakePane();
    Answer(*pane, bars);
    for (int bar : {89, 90, 91, gapBar - 1, gapBar, gapBar + 1}) {
        const bool expected = bar == 90 || bar == gapBar;
        EXPECT_EQ(pane->ExRights(bar) != nullptr, expected) << "bar " << bar;
        EXPECT_EQ((pane->MainData()->Bars()[static_cast<size_t>(bar)].m_wFlags & 0x80) != 0, expected) << "bar " << bar;
    }
    ASSERT_NE(pane->ExRights(gapBar), nullptr);
    EXPECT_EQ(+pane->ExRights(gapBar)->m_fDividend, 0.1f);

    // The tip over the marked bar's foot on the main chart.
    CDrawTechKLine* main = pane->MainFigure();
    main->ScrollToBar(gapBar);
    const int x = static_cast<int>(main->GetBarCentreX(gapBar));
    ASSERT_GE(x, 0);
    ChartTipText tip;
    ASSERT_TRUE(pane->GetInfoMineTip(x, main->GetEngine()->PlotBottom() - 5, &tip));
    EXPECT_STREQ(tip.title.GetString(), "除权日提示");
    EXPECT_STREQ(tip.text.GetString(), CDrawTechKLine::ExRightsTipText(*pane->ExRights(gapBar)).GetString());
    EXPECT_FALSE(pane->GetInfoMineTip(x, main->GetEngine()->PlotTop() + 60, &tip)) << "away from the foot";

    // Minute charts have no ex-rights mines.
    auto minutes = MakePane(bar_time::kMinute5);
    Answer(*minutes, FiveMinuteBars(60));
    EXPECT_EQ(minutes->ExRights(10), nullptr);
    FreeExRightsMap(FALSE);
}

TEST_F(TechPaneFiguresTest, ADoubleClickShowsOneSubChartAloneAndTheNextBringsTheOthersBack)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(120));
    POINT p = Centre(*pane, 0);
    EXPECT_FALSE(pane->OnLButtonDblClk(1, p.x, p.y, nullptr)) << "not on the main chart";

    p = Centre(*pane, 2);
    ASSERT_TRUE(pane->OnLButtonDblClk(1, p.x, p.y, nullptr));
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;MACD;");
    EXPECT_EQ(pane->GroupCount(), 2);
    EXPECT_EQ(pane->FindFigure(kFigureVolume), nullptr);

    p = Centre(*pane, 1);
    ASSERT_TRUE(pane->OnLButtonDblClk(1, p.x, p.y, nullptr));
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;MACD;");
    EXPECT_NE(pane->FindFigure(kFigureVolume), nullptr) << "the volume chart is back under its id";
    EXPECT_NE(pane->FindFigure(kFigureBottom), nullptr);
}

TEST_F(TechPaneFiguresTest, DeleteTakesTheRightClickedSubChartAndTheDeleteKeyTheOverlays)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(120));
    // "删除" after a right press: the figure pressed, never the main chart.
    POINT p = Centre(*pane, 0);
    EXPECT_FALSE(pane->OnRButtonDown(2, p.x, p.y, nullptr, nullptr)) << "the page's menu follows";
    EXPECT_EQ(pane->OnMenuCommand(28722, 0), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;MACD;");
    p = Centre(*pane, 2);
    pane->OnRButtonDown(2, p.x, p.y, nullptr, nullptr);
    EXPECT_EQ(pane->OnMenuCommand(28722, 0), 1);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;");
    EXPECT_EQ(pane->OnMenuCommand(28722, 0), 1) << "without a right press: the figure with a selected line";
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;") << "none is selected";

    // Delete: the overlaid stocks go.
    CStockInfo other;
    other.m_code.Set(0x1101, "600519");
    ASSERT_EQ(pane->AddOverlayStock(&other), 0);
    ASSERT_EQ(pane->OverlayCount(), 1);
    EXPECT_EQ(pane->OnKeyDown(VK_DELETE, 1, 0), 1);
    EXPECT_EQ(pane->OverlayCount(), 0);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA,净值;VOL;");
}

TEST_F(TechPaneFiguresTest, APressOnAFiguresTitleRowHighlightsItInsteadOfTheCrossCursor)
{
    auto pane = MakePane();
    Answer(*pane, DayBars(120));
    // A paint lays the title rows out.
    tidemark::testing::ScratchDC scratch(kPaneRect.right, kPaneRect.bottom, GetPublicData()->ColorOf(4));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kPaneRect);
    CDrawTechKLine* volume = pane->FindFigure(kFigureVolume);
    ASSERT_NE(volume, nullptr);
    RECT row{};
    volume->GetTitleRect(&row);
    ASSERT_GT(row.right, row.left);

    ASSERT_TRUE(pane->OnLButtonDown(MK_LBUTTON, (row.left + row.right) / 2, (row.top + row.bottom) / 2, nullptr));
    const RECT highlight = volume->GetEngine()->HighlightArea();
    EXPECT_GT(highlight.right, highlight.left) << "the volume chart's title row is highlighted";
    EXPECT_EQ(pane->CrossCursorBar(), -1) << "the cross cursor stays off";

    const POINT plot = Centre(*pane, 1);
    pane->OnLButtonDown(MK_LBUTTON, plot.x, plot.y + 20, nullptr);
    EXPECT_GE(pane->CrossCursorBar(), 0) << "a press on the plot switches it on";
}

}  // namespace
