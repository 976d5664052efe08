// Condition screenings as the formula library starts them through the page
// frame, run on the calculation's worker and answered stock by stock: the
// comparisons, one-bar stocks, groups of conditions, history windows, a
// generated market, a stop in the middle and a worker that cannot start.

#include <cmath>
#include <random>
#include <tuple>

#include "core/RunLog.h"
#include "frames/ProgramRelease.h"
#include "formula/engine/HostLink.h"
#include "tests/reports/calc/ScreeningTestSupport.h"
#include "controls/DlgWaitProgress.h"

using namespace screening_test;

namespace {

class CalcTestApp : public CWinApp {
public:
    CalcTestApp() : CWinApp("CalcTest") {}
};
CalcTestApp g_app;

// A union of one condition for each item, in order: groups chained by dates.
void AddOneConditionUnions(ConditionUnionList& list, std::initializer_list<ConditionItem> items)
{
    for (const ConditionItem& item : items) {
        auto group = std::make_unique<ConditionUnion>();
        group->items.push_back(std::make_unique<ConditionItem>(item));
        list.unions.push_back(std::move(group));
    }
}

// Stocks whose last closes tell the comparisons apart; "one" has one bar.
std::vector<StockBars> ComparisonStocks()
{
    return {
        {"600001", {8, 9, 11}},     // crosses 10 upward at the last bar
        {"600002", {12, 11, 9}},    // crosses 10 downward
        {"600003", {10, 10, 10}},   // equal to 10
        {"600004", {3, 4, 4}},      // between 3 and 5
        {"600005", {4, 4, 5}},      // a bound of 3..5
        {"600006", {5, 4, 3}},      // the other bound
        {"600007", {11}},           // one bar
    };
}

struct ComparisonCase {
    const char* name;
    int kind;
    const char* value1;
    const char* value2;
    std::vector<std::string> expected;
};

class ComparisonTest : public ScreeningFixture, public ::testing::WithParamInterface<ComparisonCase> {};

TEST_P(ComparisonTest, SelectsTheStocksWhoseLastBarHolds)
{
    AddStocks(ComparisonStocks());
    AddFormula("PX", 1, "PX:CLOSE;");
    const ComparisonCase& c = GetParam();
    ConditionItem item = Condition("PX", 1, "PX", c.kind, c.value1, c.value2);
    EXPECT_EQ(ScreenOne(item), c.expected);
    EXPECT_EQ(window.reported.size(), 7u) << "every stock is reported, selected or not";
    EXPECT_EQ(window.endFlags, kScreenSingle);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ComparisonTest,
    ::testing::Values(ComparisonCase{"Above", 0, "10", "", {"600001"}},
                      ComparisonCase{"Below", 1, "4", "", {"600006"}},
                      ComparisonCase{"Equal", 2, "10", "", {"600003"}},
                      // 介于 5 and 3: 4 is inside, 3 and 5 are not.
                      ComparisonCase{"BetweenEitherOrder", 3, "5", "3", {"600004"}},
                      ComparisonCase{"CrossUp", 4, "10", "", {"600001"}},
                      ComparisonCase{"CrossDown", 5, "10", "", {"600002"}},
                      ComparisonCase{"KindSixNeverHolds", 6, "0", "", {}},
                      ComparisonCase{"KindOutsideTheTable", 11, "0", "", {}}),
    [](const ::testing::TestParamInfo<ComparisonCase>& info) { return info.param.name; });

using ScreeningTest = ScreeningFixture;

CDlgWaitProgress* FindProgressWindow()
{
    CDlgWaitProgress* found = nullptr;
    ::EnumWindows(
        [](HWND hwnd, LPARAM out) -> BOOL {
            if (auto* dialog = dynamic_cast<CDlgWaitProgress*>(CWnd::FromHandlePermanent(hwnd))) {
                *reinterpret_cast<CDlgWaitProgress**>(out) = dialog;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Outputs compared with outputs, a screening formula's truth, a trading
// system's enter line, and a value that is not yet valid at the last bar.
TEST_F(ScreeningTest, OtherOutputsFormulaTruthAndInvalidValues)
{
    AddStocks({{"600001", {10, 12, 10, 13}},      // close crosses its 2-bar average upward
               {"600002", {12, 12, 12, 10}},      // downward
               {"600003", {9, 9, 9, 9}},          // flat
               {"600004", {11}}});                // one bar
    AddFormula("AVG", 1, "PX:CLOSE;M2:MA(CLOSE,2);M9:MA(CLOSE,9);");
    AddFormula("RISE", 2, "CLOSE>REF(CLOSE,1);");
    AddFormula("TS", 4, "ENTERLONG:CLOSE>11;EXITLONG:CLOSE<11;");

    ConditionItem crossesAverage = Condition("AVG", 1, "PX", 4, "M2");
    EXPECT_EQ(ScreenOne(crossesAverage), std::vector<std::string>{"600001"});
    ConditionItem belowAverage = Condition("AVG", 1, "PX", 1, "M2");
    EXPECT_EQ(ScreenOne(belowAverage), std::vector<std::string>{"600002"});
    ConditionItem longAverage = Condition("AVG", 1, "M9", 0, "0");
    EXPECT_TRUE(ScreenOne(longAverage).empty()) << "a 9-bar average has no valid value yet";

    ConditionItem rise = Condition("RISE", 2, "", 8);
    EXPECT_EQ(ScreenOne(rise), std::vector<std::string>{"600001"});
    ConditionItem trading = Condition("TS", 4, "", 9);
    EXPECT_EQ(ScreenOne(trading), (std::vector<std::string>{"600001", "600002", "600003"}))
        << "enter or exit true at the last bar; the one-bar stock never";
    ConditionItem unknown = Condition("NOSUCH", 1, "X", 0, "0");
    EXPECT_TRUE(ScreenOne(unknown).empty());
}

// Indicator screening's conditions carry no period (64): they are read on
// day bars, as a condition of the day period is.
TEST_F(ScreeningTest, AConditionWithoutAPeriodReadsDayBars)
{
    AddStocks({{"600001", {10, 12}}, {"600002", {12, 9}}});
    AddFormula("PX", 1, "PX:CLOSE;");
    ConditionItem above = Condition("PX", 1, "PX", 0, "10");
    const std::vector<std::string> daily = ScreenOne(above);
    ASSERT_EQ(daily, std::vector<std::string>{"600001"});
    above.period = 64;
    EXPECT_EQ(ScreenOne(above), daily);
}

TEST_F(ScreeningTest, AStockWithOneBarIsNeverSelected)
{
    AddStocks({{"600001", {11}}, {"600002", {9, 11}}});
    AddFormula("PX", 1, "PX:CLOSE;");
    AddFormula("ALWAYS", 2, "1;");
    for (int kind : {0, 1, 2, 3, 8, 10}) {
        ConditionItem item = kind == 8 || kind == 10 ? Condition("ALWAYS", 2, "", kind)
                                                     : Condition("PX", 1, "PX", kind, kind == 1 ? "100" : "0", "100");
        if (kind == 2)
            item.op.value1 = "11";
        EXPECT_EQ(ScreenOne(item), std::vector<std::string>{"600002"}) << "kind " << kind;
    }
}

// History mode tests every bar; the window keeps the signals from the end
// date back so many days.
TEST_F(ScreeningTest, HistoryModeFindsEarlierBarsInsideTheWindowOnly)
{
    const std::vector<int32_t> dates = BarDates(10);
    // 600001 is above 10 only at bar 7, 600002 only at bar 2.
    AddStocks({{"600001", {9, 9, 9, 9, 9, 9, 9, 11, 9, 9}}, {"600002", {9, 9, 11, 9, 9, 9, 9, 9, 9, 9}}});
    AddFormula("PX", 1, "PX:CLOSE;");
    ConditionItem item = Condition("PX", 1, "PX", 0, "10");
    EXPECT_TRUE(ScreenOne(item).empty()) << "without history mode only the last bar counts";
    const int32_t end = dates[9];
    EXPECT_EQ(ScreenOne(item, kScreenHistory, end, 5), std::vector<std::string>{"600001"});
    EXPECT_EQ(ScreenOne(item, kScreenHistory, end, 30), (std::vector<std::string>{"600001", "600002"}));
    EXPECT_TRUE(ScreenOne(item, kScreenHistory, dates[6], 3).empty()) << "the window ends before bar 7";
}

// Two conditions in one group: all at once, or any one of them; and the
// signals of a one-group screening kept for the charts with flag 0x40.
TEST_F(ScreeningTest, GroupsNeedAllOrAnyOfTheirConditions)
{
    AddStocks({{"600001", {10, 12}, {10, 11}},   // above 10 and rising from its open
               {"600002", {10, 12}, {10, 13}},   // above 10, fell from its open
               {"600003", {10, 9}, {10, 8}},     // below 10, rose from its open
               {"600004", {10, 9}, {10, 10}}});  // neither
    AddFormula("PX", 1, "PX:CLOSE;");
    AddFormula("UP", 2, "CLOSE>OPEN;");
    ConditionUnionList list;
    auto group = std::make_unique<ConditionUnion>();
    group->items.push_back(std::make_unique<ConditionItem>(Condition("PX", 1, "PX", 0, "10")));
    group->items.push_back(std::make_unique<ConditionItem>(Condition("UP", 2, "", 8)));
    ConditionUnion* both = group.get();
    list.unions.push_back(std::move(group));

    ScreeningRequest request;
    request.flags = kScreenUnions;
    request.unions = &list;
    both->mode = 1;
    ASSERT_EQ(Screen(request), 1);
    EXPECT_EQ(window.selected, std::vector<std::string>{"600001"});
    EXPECT_NE(CalcContext().conditionText.Find("1.下列条件同时成立\r\n1.1"), -1) << CalcContext().conditionText;

    both->mode = 0;
    ASSERT_EQ(Screen(request), 1);
    EXPECT_EQ(window.selected, (std::vector<std::string>{"600001", "600002", "600003"}));

    ConditionItem single = Condition("PX", 1, "PX", 0, "10");
    EXPECT_EQ(ScreenOne(single, kScreenKeepSignals), (std::vector<std::string>{"600001", "600002"}));
    StockCode code{};
    code.Set(kMarketType, "600002");
    const std::optional<SignalArray> kept = FindStockSignals(&code);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().date, BarDates(2)[1]);
    EXPECT_EQ(kept->front().bar, 1);
    code.Set(kMarketType, "600003");
    EXPECT_FALSE(FindStockSignals(&code).has_value());
}

// Two groups chained by dates: a stock is selected when a signal of the
// second group lies from that group's end date up to the first group's
// signal (less the group's days).
TEST_F(ScreeningTest, TwoGroupsAreChainedByTheirDates)
{
    AddStocks({{"600001", {10, 12}, {10, 11}},   // above 10 and rising from its open
               {"600002", {10, 12}, {10, 13}},   // above 10 only
               {"600003", {10, 9}, {10, 8}}});   // rising only
    AddFormula("PX", 1, "PX:CLOSE;");
    AddFormula("UP", 2, "CLOSE>OPEN;");
    ConditionUnionList list;
    AddOneConditionUnions(list, {Condition("PX", 1, "PX", 0, "10"), Condition("UP", 2, "", 8)});
    const int32_t lastDay = BarDates(2)[1];
    ScreeningRequest request;
    request.flags = kScreenUnions;
    request.unions = &list;
    request.date = lastDay;
    ASSERT_EQ(Screen(request), 1);
    EXPECT_EQ(window.selected, std::vector<std::string>{"600001"});
    StockCode code{};
    code.Set(kMarketType, "600001");
    ASSERT_TRUE(FindStockSignals(&code).has_value()) << "two groups keep the signals of every match";
    EXPECT_EQ(FindStockSignals(&code)->front().date, lastDay);

    // The second group ends after the signals: no match.
    request.date = TimeToDate(DateToTime(lastDay) + 86400);
    ASSERT_EQ(Screen(request), 1);
    EXPECT_TRUE(window.selected.empty());
}

// A union's day window is days back from the first union's signal, as the
// union editor collects them ("向前1-3天之间"), not a pair of dates.
TEST_F(ScreeningTest, AUnionsDayWindowCountsDaysBeforeTheFirstUnionsSignal)
{
    const std::vector<int32_t> dates = BarDates(5);
    // Every stock closes above 10 at the last bar only; it rose from its
    // open 2 days before (600001), the same day (600002) or 4 days before (600003).
    AddStocks({{"600001", {9, 9, 9, 9, 11}, {9, 9, 8, 9, 11}},
               {"600002", {9, 9, 9, 9, 11}, {9, 9, 9, 9, 10}},
               {"600003", {9, 9, 9, 9, 11}, {8, 9, 9, 9, 11}}});
    AddFormula("PX", 1, "PX:CLOSE;");
    AddFormula("UP", 2, "CLOSE>OPEN;");
    ConditionUnionList list;
    AddOneConditionUnions(list, {Condition("PX", 1, "PX", 0, "10"), Condition("UP", 2, "", 8)});
    ConditionUnion& later = *list.unions[1];
    ScreeningRequest request;
    request.flags = kScreenUnions | kScreenHistory;
    request.unions = &list;
    request.date = dates[4];
    request.days = 10;

    struct Case {
        int32_t from, to;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {1, 3, {"600001"}},
        {0, 2, {"600001", "600002"}},
        {3, 4, {"600003"}},
        {2, 2, {"600001"}},
        {0, 4, {"600001", "600002", "600003"}},
    };
    for (const Case& c : cases) {
        later.values[0] = c.from;
        later.values[1] = c.to;
        ASSERT_EQ(Screen(request), 1);
        EXPECT_EQ(window.selected, c.selected) << "window " << c.from << "-" << c.to;
    }
    EXPECT_NE(CalcContext().conditionText.Find("2.向前0-4天之间,下列条件之一成立\r\n"), -1) << CalcContext().conditionText;
}

// A finance field condition (type 18): the value the host gives for the
// stock, compared as text; an absent field never selects.
constexpr int kShareCapitalField = 7;  // finance item 11155
TEST_F(ScreeningTest, AFinanceFieldConditionComparesTheHostsValue)
{
    AddStocks({{"600001", {10}}, {"600002", {10}}, {"600003", {10}}});
    FinanceBlockHost host(kShareCapitalField);
    host.values = {{"600001", 50.0f}, {"600002", 10.0f}};
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const HWND previous = GetDataRequestTarget();
    SetDataRequestTarget(host.m_hWnd);
    ConditionItem above = Condition("总股本", 18, "11155", 0, "20");
    EXPECT_EQ(ScreenOne(above), std::vector<std::string>{"600001"});
    ConditionItem below = Condition("总股本", 18, "11155", 1, "1000");
    EXPECT_EQ(ScreenOne(below), (std::vector<std::string>{"600001", "600002"})) << "600003 has no value";
    EXPECT_EQ(ScreenOne(below, kScreenHistory, BarDates(1)[0], 3), (std::vector<std::string>{"600001", "600002"}))
        << "a field's signal passes every window";
    SetDataRequestTarget(previous);
    host.DestroyWindow();
}

// The golden cross of MACD over a generated market: the hits the test works
// out from the closes with its own averages.
TEST_F(ScreeningTest, AGeneratedMarketGivesTheGoldenCrossesWorkedOutFromItsData)
{
    std::mt19937 random(47);
    std::normal_distribution<double> step(0.0, 0.02);
    std::vector<StockBars> stocks;
    std::vector<std::string> expected;
    for (int s = 0; s < 60; ++s) {
        char code[8];
        std::snprintf(code, sizeof code, "6%05d", s + 1);
        StockBars bars(code, {});
        double price = 10.0;
        for (int i = 0; i < 120; ++i) {
            price = std::max(1.0, price * (1.0 + step(random)));
            bars.closes.push_back(std::round(price * 100) / 100);
        }
        // EMA as the formula computes it: the first value is the close.
        auto ema = [](const std::vector<double>& x, int n) {
            std::vector<double> out(x.size());
            for (size_t i = 0; i < x.size(); ++i)
                out[i] = i == 0 ? x[0] : (2.0 * x[i] + (n - 1) * out[i - 1]) / (n + 1);
            return out;
        };
        const std::vector<double> fast = ema(bars.closes, 12), slow = ema(bars.closes, 26);
        std::vector<double> dif(fast.size());
        for (size_t i = 0; i < dif.size(); ++i)
            dif[i] = fast[i] - slow[i];
        const std::vector<double> dea = ema(dif, 9);
        const size_t last = dif.size() - 1;
        if (dif[last - 1] < dea[last - 1] && dif[last] > dea[last])
            expected.push_back(code);
        stocks.push_back(std::move(bars));
    }
    // Some stocks of the market cross: make sure by turning a few upward.
    ASSERT_FALSE(expected.empty()) << "the seed gives crosses";
    AddStocks(stocks);
    AddFormula("MACDJC", 2, "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);");
    ConditionItem item = Condition("MACDJC", 2, "", 8);
    EXPECT_EQ(ScreenOne(item), expected);
    EXPECT_EQ(window.totals.back(), 60);
}

// Stocks whose price has not moved for two years: their DIF and DEA have
// long met within rounding, and the screening must not take that for a
// golden cross; a stock that does cross at its last bar beside them is found.
TEST_F(ScreeningTest, AGoldenCrossScreeningPassesOverStocksWhosePriceStoodStill)
{
    std::vector<StockBars> stocks;
    for (const auto& [code, price, flatBars] :
         {std::tuple{"600101", 12.34, 500}, {"600102", 15.67, 500}, {"600103", 8.88, 500}, {"600104", 14.57, 501}}) {
        StockBars bars(code, {});
        for (int i = 0; i < 30; ++i)
            bars.closes.push_back(std::round((10 + 0.07 * i) * 100) / 100);
        bars.closes.insert(bars.closes.end(), static_cast<size_t>(flatBars), price);
        stocks.push_back(std::move(bars));
    }
    StockBars turning("600105", {});
    for (int i = 0; i < 60; ++i)
        turning.closes.push_back(std::round((20 - 0.05 * i) * 100) / 100);
    turning.closes.push_back(19.0);
    stocks.push_back(std::move(turning));
    AddStocks(stocks);
    AddFormula("MACDJC", 2, "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);");
    ConditionItem item = Condition("MACDJC", 2, "", 8);
    EXPECT_EQ(ScreenOne(item), std::vector<std::string>{"600105"});
}

// A stop asked for while a stock is being reported ends the run after
// that stock: its end message, then an idle status word.
TEST_F(ScreeningTest, AStopInTheMiddleEndsAfterTheCurrentStock)
{
    std::vector<StockBars> stocks;
    for (int s = 0; s < 8; ++s)
        stocks.push_back({"60000" + std::to_string(s + 1), {9, 11}});
    AddStocks(stocks);
    AddFormula("PX", 1, "PX:CLOSE;");
    window.onStock = [this] {
        if (window.reported.size() == 3)
            frame.OnCompileData(9, 0);
    };
    ConditionItem item = Condition("PX", 1, "PX", 0, "10");
    EXPECT_EQ(ScreenOne(item).size(), 3u);
    EXPECT_EQ(window.reported, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(CalcContext().status.load(), kCalcIdle);
    window.onStock = nullptr;
    EXPECT_EQ(ScreenOne(item).size(), 8u) << "the next run starts";
}

// The dialog's record and condition freed while the run goes on (the dialog
// went away): the run works on its own copies and screens every stock.
TEST_F(ScreeningTest, TheRequestersRecordFreedDuringTheRunIsNotReadAgain)
{
    std::vector<StockBars> stocks;
    for (int s = 0; s < 5; ++s)
        stocks.push_back({"60000" + std::to_string(s + 1), {9, 11}});
    AddStocks(stocks);
    AddFormula("PX", 1, "PX:CLOSE;");
    auto item = std::make_unique<ConditionItem>(Condition("PX", 1, "PX", 0, "10"));
    auto request = std::make_unique<ScreeningRequest>();
    request->flags = kScreenSingle;
    request->condition = item.get();
    window.onStock = [&] {
        if (window.reported.size() == 2) {
            item->formulaName = "GONE";
            item.reset();
            request.reset();
        }
    };
    EXPECT_EQ(Screen(*request), 1);
    EXPECT_EQ(window.selected.size(), 5u);
}

// A worker that cannot be made: the frame answers 0, the failure is in the
// run log, and the next start is not refused.
TEST_F(ScreeningTest, AWorkerThatCannotStartIsReportedAndTheNextRunStarts)
{
    AddStocks({{"600001", {9, 11}}});
    AddFormula("PX", 1, "PX:CLOSE;");
    ConditionItem item = Condition("PX", 1, "PX", 0, "10");
    ScreeningRequest request;
    request.flags = kScreenSingle;
    request.condition = &item;
    auto make = CalcContext().createThread;
    CalcContext().createThread = [](LPTHREAD_START_ROUTINE, LPVOID) -> HANDLE { return nullptr; };
    EXPECT_EQ(Screen(request), 0);
    CalcContext().createThread = make;
    EXPECT_EQ(CalcContext().status.load(), kCalcIdle);
    EXPECT_EQ(window.reported.size(), 0u);
    std::ifstream log(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("创建计算线程失败"), std::string::npos);
    EXPECT_NE(text.find("FormulaCalcl"), std::string::npos);
    EXPECT_EQ(ScreenOne(item), std::vector<std::string>{"600001"});
}

// The program's end while a scan runs: the scan stops before the market and
// formula tables go, and sends nothing more.
TEST_F(ScreeningTest, TheProgramsEndStopsARunningScanFirst)
{
    std::vector<StockBars> stocks;
    for (int s = 0; s < 6; ++s)
        stocks.push_back({"60000" + std::to_string(s + 1), {9, 11}});
    AddStocks(stocks);
    AddFormula("PX", 1, "PX:CLOSE;");
    ConditionItem item = Condition("PX", 1, "PX", 0, "10");
    ScreeningRequest request;
    request.flags = kScreenSingle;
    request.condition = &item;
    request.ranges = &ranges;
    ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_TRUE(GetProgramReleaseHooks().batchCalculation);
    GetProgramReleaseHooks().batchCalculation();
    EXPECT_EQ(CalcContext().status.load(), kCalcIdle);
    EXPECT_LE(window.reported.size(), 1u) << "at most the stock whose report was on its way";
    EXPECT_EQ(window.ended, 0);
    EXPECT_FALSE(CalcContext().source) << "the scan's data source went with it";
    CalcContext().closing = false;
}

// Without a range, or without a condition, nothing is screened.
TEST_F(ScreeningTest, ARequestWithoutConditionsScansNoStock)
{
    AddStocks({{"600001", {9, 11}}});
    ScreeningRequest request;
    request.flags = 0;
    EXPECT_EQ(Screen(request), 1);
    EXPECT_TRUE(window.reported.empty());
    EXPECT_EQ(window.ended, 1);
}

// A screening of the host's progress window (30075, whose window the
// indicator screening's 30076 shares) shows the stop button; the button
// stops the scan and the window goes.
TEST_F(ScreeningTest, TheProgressWindowsStopButtonStopsTheScan)
{
    std::vector<StockBars> stocks;
    for (int s = 0; s < 6; ++s)
        stocks.push_back({"60000" + std::to_string(s + 1), {9, 11}});
    AddStocks(stocks);
    AddFormula("PX", 1, "PX:CLOSE;");
    CDlgWaitProgress* shown = nullptr;
    window.onStock = [&] {
        if (window.reported.size() != 2)
            return;
        shown = FindProgressWindow();
        if (!shown)
            return;
        EXPECT_TRUE(shown->GetDlgItem(IDCANCEL)->IsWindowVisible()) << "the stop button shows";
        EXPECT_EQ(shown->m_nKind, CDlgWaitProgress::kIncomplete);
        shown->m_bNoStopConfirm = 1;
        shown->SendMessage(WM_COMMAND, IDCANCEL, 0);
    };
    ConditionItem item = Condition("PX", 1, "PX", 0, "10");
    ScreeningRequest request;
    request.flags = kScreenSingle;
    request.condition = &item;
    EXPECT_EQ(Screen(request, 30075), 1);
    ASSERT_NE(shown, nullptr) << "the progress window was open during the scan";
    EXPECT_EQ(window.reported.size(), 2u);
    EXPECT_EQ(FindProgressWindow(), nullptr) << "the stop closed the window";
}

// The stop button closes the window before the scan ends; the page that
// asked goes after. The next screening's window must not take that page
// as its owner (it is freed).
TEST_F(ScreeningTest, APageClosedAfterItsScanWasStoppedOwnsNoLaterProgressWindow)
{
    std::vector<StockBars> stocks;
    for (int s = 0; s < 6; ++s)
        stocks.push_back({"60000" + std::to_string(s + 1), {9, 11}});
    AddStocks(stocks);
    AddFormula("PX", 1, "PX:CLOSE;");
    ConditionItem item = Condition("PX", 1, "PX", 0, "10");
    ScreeningRequest request;
    request.flags = kScreenSingle;
    request.condition = &item;
    request.ranges = &ranges;
    window.onStock = [&] {
        if (window.reported.size() != 2)
            return;
        if (CDlgWaitProgress* shown = FindProgressWindow()) {
            shown->m_bNoStopConfirm = 1;
            shown->SendMessage(WM_COMMAND, IDCANCEL, 0);
        }
    };
    auto closed = std::make_unique<CQKChildFrame>();
    const CQKChildFrame* closedPage = closed.get();
    ASSERT_EQ(closed->OnCompileData(30075, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([this] { return window.ended > 0; }));
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    closed.reset();
    EXPECT_NE(GetScreeningProgress().owner, closedPage) << "the closed page still owns the progress";

    window.onStock = [&] {
        if (window.reported.size() == 1) {
            EXPECT_NE(FindProgressWindow(), nullptr) << "the next scan's window opened";
        }
    };
    EXPECT_EQ(Screen(request, 30075), 1);
    EXPECT_EQ(window.reported.size(), stocks.size());
}

}  // namespace
