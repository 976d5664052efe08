// The trading rules of a back-test walk: the buy condition's operators, the
// close rules (judged against the position's entry price), the sizing of a
// buy, the profit of a close, and the statistics of a stock run and of a
// parameter run's total.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KLineRecord.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchRules.h"
#include "formgate/tools/backtest/ExchStatistics.h"
#include "formgate/tools/backtest/ExchTradeStore.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/Expression.h"
#include "tests/formgate/ExchRunCompare.h"

namespace {

constexpr double X = kInvalidValue;

// Bars at these closes (yuan, divisor 100), one day apart.
ExchStockData Data(const std::vector<double>& closes, std::vector<double> line = {}, std::vector<double> first = {},
                   std::vector<double> second = {})
{
    ExchStockData data;
    data.divisor = 100;
    auto bars = std::make_shared<std::vector<KLineRecord>>();
    for (size_t i = 0; i < closes.size(); ++i) {
        KLineRecord bar{};
        bar.m_nDate = 20240102 + static_cast<int32_t>(i);
        bar.m_nClose = static_cast<int32_t>(std::lround(closes[i] * 100));
        bar.m_nHigh = bar.m_nClose;
        bar.m_nLow = bar.m_nClose;
        bars->push_back(bar);
    }
    data.bars = bars;
    data.line = std::move(line);
    data.first = std::move(first);
    data.second = std::move(second);
    return data;
}

TEST(ExchRules, TheBuyConditionsOperators)
{
    struct Case {
        const char* name;
        uint8_t op;
        const char* first;
        const char* second;
        std::vector<double> line;
        std::vector<double> firstSeries;
        std::vector<int> signals;
    };
    const std::vector<Case> cases = {
        {"above a number", kExchAbove, "5", "5", {4, 6}, {}, {0, 1}},
        {"above another line", kExchAbove, "MA", "5", {4, 6, 6}, {3, 7}, {1, 0, 0}},  // past the series: invalid
        {"a minus sign names a line", kExchAbove, "-3", "5", {4, 6}, {}, {0, 0}},
        {"below", kExchBelow, "5", "5", {4, 6, X}, {}, {1, 0, 0}},
        {"equal compares the values", kExchEqual, "5", "5", {5, -5, 5.00005}, {}, {1, 0, 1}},
        {"between, strictly", kExchBetween, "3", "5", {3, 4, 5}, {}, {0, 1, 0}},
        {"a cross needs both sides strict", kExchCrossUp, "5", "5", {4, 5, 6}, {}, {0, 0, 0}},
        {"cross up", kExchCrossUp, "5", "5", {4, 6, 7}, {}, {0, 1, 0}},
        {"cross down", kExchCrossDown, "5", "5", {6, 4, 3}, {}, {0, 1, 0}},
        {"no cross over a missing value", kExchCrossUp, "5", "5", {4, X, 6, 4, 6}, {}, {0, 0, 0, 0, 1}},
        {"no cross down from a missing value", kExchCrossDown, "5", "5", {X, 4, 6, 4}, {}, {0, 0, 0, 1}},
        {"rises after staying below", kExchRiseAfter, "3", "10", {1, 9, 9, 10, 10}, {}, {0, 0, 0, 1, 0}},
        {"not after a bar at the level", kExchRiseAfter, "3", "10", {1, 10, 9, 10}, {}, {0, 0, 0, 0}},
        {"falls after staying above", kExchFallAfter, "3", "10", {20, 11, 11, 10}, {}, {0, 0, 0, 1}},
        {"a screening line is non-zero", kExchScreening, "", "", {0, 2.5, 0.5, X}, {}, {0, 1, 0, 0}},
    };
    ExchSettings settings;
    for (const Case& c : cases) {
        settings.buy.condition.op = c.op;
        settings.buy.condition.first = c.first;
        settings.buy.condition.second = c.second;
        ExchRules rules(settings, 0.0035, 100000, 1);
        std::vector<double> closes(c.line.size(), 10.0);
        const ExchStockData data = Data(closes, c.line, c.firstSeries);
        std::vector<int> got;
        for (size_t j = 0; j < c.line.size(); ++j)
            got.push_back(rules.IsBuy(data, static_cast<int>(j)));
        EXPECT_EQ(got, c.signals) << c.name;
        // The walk takes them all in one pass: the same answers.
        ExchSignals pass;
        rules.BuySignals(data, pass);
        std::vector<int> passed;
        for (size_t j = 0; j < pass.size(); ++j)
            passed.push_back(pass[j]);
        EXPECT_EQ(passed, c.signals) << c.name << ", in one pass";
    }
}

// The one-pass signals of a long line, read from the record's own copy and
// from a host's room in place (values a CalcValue apart), are the
// condition's bar by bar across the words of 64 bars they are kept in; and
// the next signal from any bar is the first one a scan finds.
TEST(ExchRules, BuySignalsOfALongLineInEitherPlaceAreTheConditionsBarByBar)
{
    std::vector<double> line;
    for (int j = 0; j < 203; ++j)
        line.push_back(j % 37 == 5 ? X : 5 + std::sin(j * 0.9) * ((j * 7) % 5));
    // Crossings at the words' edges: 62/63, 63/64, 127/128.
    for (const auto& [at, value] : {std::pair{62, 4.0}, {63, 6.0}, {64, 4.0}, {127, 4.0}, {128, 6.0}, {202, 6.0}})
        line[static_cast<size_t>(at)] = value;
    const std::vector<double> closes(line.size(), 10.0);
    std::vector<CalcValue> room(line.begin(), line.end());
    for (CalcValue& value : room)
        value.extra = reinterpret_cast<CalcExtra*>(&value);  // what is beside a value is never read
    for (const uint8_t op : {kExchAbove, kExchBelow, kExchCrossUp, kExchCrossDown}) {
        for (const bool inPlace : {false, true}) {
            ExchSettings settings;
            settings.buy.condition.op = op;
            settings.buy.condition.first = "5";
            ExchRules rules(settings, 0.0035, 100000, 1);
            ExchStockData data = Data(closes, inPlace ? std::vector<double>{} : line);
            if (inPlace) {
                data.host.bars = data.bars->data();
                data.host.series[0] = {reinterpret_cast<const std::byte*>(&room.front().value), room.size(), sizeof(CalcValue)};
            }
            const std::string at = "op " + std::to_string(op) + (inPlace ? " in place" : " copied");
            ExchSignals signals;
            rules.BuySignals(data, signals);
            ASSERT_EQ(signals.size(), line.size()) << at;
            int count = 0;
            for (size_t j = 0; j < line.size(); ++j) {
                ASSERT_EQ(signals[j], rules.IsBuy(data, static_cast<int>(j)) == 1) << at << " bar " << j;
                count += signals[j];
            }
            EXPECT_GT(count, 3) << at;
            for (size_t from = 0; from < line.size(); ++from) {
                for (const size_t end : {from, from + 1, from + 20, line.size()}) {
                    size_t next = from;
                    while (next < std::min(end, line.size()) && !signals[next])
                        ++next;
                    ASSERT_EQ(signals.Next(from, std::min(end, line.size())), std::min(next, end)) << at << " from " << from;
                }
            }
        }
    }
}

// One stock a position, bought where the line crosses above 5 and held three
// bars, over three stocks of 40 bars whose line crosses every fifth bar.
ExchSettings CrossingSettings()
{
    ExchSettings settings;
    settings.buy.condition.op = kExchCrossUp;
    settings.buy.condition.first = "5";
    settings.close.targetRule = 1;
    settings.close.targetPeriods = 3;
    settings.market.singleStock = 1;
    settings.market.funds = 100000;
    return settings;
}

std::vector<ExchStockData> CrossingStocks()
{
    std::vector<ExchStockData> stocks;
    for (int s = 0; s < 3; ++s) {
        std::vector<double> closes, line;
        for (int j = 0; j < 40; ++j) {
            closes.push_back(10 + (j + s) % 7);
            line.push_back((j + s) % 5 == 0 ? 6 : 4);
        }
        stocks.push_back(Data(closes, line));
    }
    return stocks;
}

// An optimisation keeps a run's trades and statistics in its walk thread's
// arena: the same figures as on the heap, and a copy of the run (the
// selection run keeps one) stays whole when the arena's runs are gone.
TEST(ExchRules, ARunKeptInAnArenaWalksAlikeAndItsCopyOutlivesIt)
{
    const ExchSettings settings = CrossingSettings();
    const std::vector<ExchStockData> stocks = CrossingStocks();
    ExchParamRun heap;
    ExchWalkSingle(settings, 0.0035, heap, stocks);
    CExchCalcMain::MakeStatistics(heap, true);
    auto kept = std::make_unique<ExchParamRun>();
    kept->arena = std::make_shared<ExchRunArena>();
    ExchWalkSingle(settings, 0.0035, *kept, stocks);
    CExchCalcMain::MakeStatistics(*kept, true);
    ASSERT_EQ(kept->stocks.size(), heap.stocks.size());
    for (size_t s = 0; s < heap.stocks.size(); ++s) {
        const auto& a = heap.stocks[s]->trades;
        const auto& b = kept->stocks[s]->trades;
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), 4U);
        for (size_t t = 0; t < a.size(); ++t)
            EXPECT_EQ(std::memcmp(&a[t], &b[t], sizeof a[t]), 0) << s << ":" << t;
    }
    EXPECT_EQ(kept->total.netProfit, heap.total.netProfit);
    ASSERT_EQ(kept->stockStatistics.size(), heap.stockStatistics.size());
    EXPECT_EQ(kept->stockStatistics[1].trades, heap.stockStatistics[1].trades);

    std::unique_ptr<ExchParamRun> copy = kept->Clone();
    kept.reset();  // with it the last owner of the arena
    ASSERT_EQ(copy->stocks.size(), heap.stocks.size());
    EXPECT_EQ(copy->stocks[2]->trades.size(), heap.stocks[2]->trades.size());
    EXPECT_EQ(int32_t{copy->stocks[2]->trades.back().date}, int32_t{heap.stocks[2]->trades.back().date});
    EXPECT_EQ(copy->stockStatistics[2].netProfit, heap.stockStatistics[2].netProfit);
}

// An optimisation's walk thread walks combination after combination with one
// cache and one arena: trades the same as a list it kept before are laid
// over that list, and every run still holds exactly the trades of a fresh
// walk of its own series, the earlier runs untouched.
TEST(ExchRules, RunsWalkedWithOneCacheHoldTheTradesOfAFreshWalk)
{
    const ExchSettings settings = CrossingSettings();
    const std::vector<ExchStockData> alike = CrossingStocks();
    // The same bars; the first stock signals on other bars, the second on
    // none, the third as before.
    std::vector<ExchStockData> other = alike;
    for (size_t j = 0; j < other[0].line.size(); ++j)
        other[0].line[j] = j % 4 == 1 ? 6 : 4;
    other[1].line.assign(other[1].line.size(), 4);
    const auto fresh = [&](const std::vector<ExchStockData>& stocks) {
        auto run = std::make_unique<ExchParamRun>();
        ExchWalkSingle(settings, 0.0035, *run, stocks);
        return run;
    };
    const auto sameTrades = [](const ExchTradeList& a, const ExchTradeList& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ExchTrade)) == 0);
    };

    ExchWalkCache cache;
    const auto arena = std::make_shared<ExchRunArena>();
    const std::vector<const std::vector<ExchStockData>*> order = {&alike, &other, &alike, &other};
    std::vector<std::unique_ptr<ExchParamRun>> runs;
    for (const auto* stocks : order) {
        runs.push_back(std::make_unique<ExchParamRun>());
        runs.back()->arena = arena;
        ExchWalkSingle(settings, 0.0035, *runs.back(), *stocks, &cache);
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        const auto expected = fresh(*order[r]);
        ASSERT_EQ(runs[r]->stocks.size(), 3U);
        for (size_t s = 0; s < 3; ++s)
            EXPECT_TRUE(sameTrades(runs[r]->stocks[s]->trades, expected->stocks[s]->trades)) << r << " stock " << s;
    }
    EXPECT_FALSE(sameTrades(runs[0]->stocks[0]->trades, runs[1]->stocks[0]->trades));
    EXPECT_TRUE(runs[1]->stocks[1]->trades.empty());
    EXPECT_GT(runs[0]->stocks[0]->trades.size(), 4U);
    // The repeated lists took no new room.
    for (size_t s = 0; s < 3; ++s)
        EXPECT_EQ(runs[2]->stocks[s]->trades.data(), runs[0]->stocks[s]->trades.data()) << s;
    EXPECT_EQ(runs[3]->stocks[0]->trades.data(), runs[1]->stocks[0]->trades.data());
    EXPECT_EQ(runs[1]->stocks[2]->trades.data(), runs[0]->stocks[2]->trades.data());
    // A copy of a run stands on its own.
    std::unique_ptr<ExchParamRun> copy = runs[2]->Clone();
    runs.clear();
    EXPECT_TRUE(sameTrades(copy->stocks[0]->trades, fresh(alike)->stocks[0]->trades));
}

// The walk threads of an optimisation share one store: a stock walked alike
// by any thread is held as the stock run kept first, one that differs in any
// field (here only its name) gets its own run over the same trades, and
// every run holds what a fresh walk of its series gives, also once the runs
// of the thread that kept them first are gone.
TEST(ExchRules, RunsOfTheWalkThreadsShareEqualStockRunsAndKeepTheirOwnFigures)
{
    const ExchSettings settings = CrossingSettings();
    const std::vector<ExchStockData> alike = CrossingStocks();
    std::vector<ExchStockData> other = alike;
    for (size_t j = 0; j < other[0].line.size(); ++j)
        other[0].line[j] = j % 4 == 1 ? 6 : 4;
    other[1].line.assign(other[1].line.size(), 4);
    std::vector<ExchStockData> renamed = alike;
    renamed[0].name = "改名";
    const auto fresh = [&](const std::vector<ExchStockData>& stocks, int32_t index) {
        auto run = std::make_unique<ExchParamRun>();
        run->index = index;
        ExchWalkSingle(settings, 0.0035, *run, stocks);
        CExchCalcMain::MakeStatistics(*run, true);
        return run;
    };

    auto store = std::make_shared<ExchTradeStore>();
    std::shared_ptr<ExchRunArena> arenas[2] = {ExchTradeStore::NewArena(store), ExchTradeStore::NewArena(store)};
    ExchWalkCache caches[2];
    for (ExchWalkCache& cache : caches)
        cache.ShareStore(store.get());
    // Combination, the thread that walks it.
    const std::vector<std::pair<const std::vector<ExchStockData>*, int>> order = {
        {&alike, 0}, {&other, 0}, {&alike, 1}, {&other, 1}, {&renamed, 1}};
    std::vector<std::unique_ptr<ExchParamRun>> runs;
    for (const auto& [stocks, thread] : order) {
        runs.push_back(std::make_unique<ExchParamRun>());
        runs.back()->index = static_cast<int32_t>(runs.size() - 1);
        runs.back()->arena = arenas[thread];
        ExchWalkSingle(settings, 0.0035, *runs.back(), *stocks, &caches[thread]);
        CExchCalcMain::MakeStatistics(*runs.back(), true);
    }
    for (size_t r = 0; r < runs.size(); ++r)
        ExpectSameRun(*runs[r], *fresh(*order[r].first, static_cast<int32_t>(r)), "run " + std::to_string(r));
    for (size_t s = 0; s < 3; ++s)
        EXPECT_EQ(runs[2]->stocks[s].get(), runs[0]->stocks[s].get()) << s;
    EXPECT_EQ(runs[3]->stocks[0].get(), runs[1]->stocks[0].get());
    EXPECT_EQ(runs[1]->stocks[2].get(), runs[0]->stocks[2].get());
    EXPECT_NE(runs[1]->stocks[0].get(), runs[0]->stocks[0].get());
    EXPECT_NE(runs[4]->stocks[0].get(), runs[0]->stocks[0].get());
    EXPECT_EQ(runs[4]->stocks[0]->name, CString("改名"));
    EXPECT_EQ(runs[4]->stocks[0]->trades.data(), runs[0]->stocks[0]->trades.data());
    EXPECT_EQ(runs[4]->stocks[1].get(), runs[0]->stocks[1].get());

    // The first thread's runs go, and with the test's handles nothing but
    // the later runs holds the store.
    runs.erase(runs.begin(), runs.begin() + 2);
    arenas[0].reset();
    arenas[1].reset();
    store->Forget();
    store.reset();
    for (size_t r = 0; r < runs.size(); ++r)
        ExpectSameRun(*runs[r], *fresh(*order[r + 2].first, static_cast<int32_t>(r + 2)),
                      "kept run " + std::to_string(r + 2));
}

// Bars that only hold a position (no signal, and only the target period
// can close it) are passed over at once: the same runs as walked bar by bar,
// which a stop-loss that never fires makes the walk do.
TEST(ExchRules, BarsThatOnlyHoldAPositionWalkAsBarByBar)
{
    struct Case {
        const char* name;
        int32_t targetRule;
        float targetPeriods;
        int32_t ignoreRepeats;
    };
    const std::vector<Case> cases = {
        {"three bars", 1, 3, 0},          {"a fraction of a bar more", 1, 2.5F, 0}, {"one bar", 1, 1, 0},
        {"none", 1, 0, 0},                {"past the last bar", 1, 500, 0},         {"no target rule", 0, 3, 0},
        {"repeats ignored", 1, 12, 1},    {"not a number", 1, std::nanf(""), 0},
    };
    std::vector<ExchStockData> stocks;
    for (int s = 0; s < 3; ++s) {
        std::vector<double> closes, line;
        for (int j = 0; j < 120; ++j) {
            closes.push_back(10 + ((j * 7 + s) % 13) * 0.37);
            line.push_back((j + s) % 9 == 0 || (j + s) % 13 == 0 ? 6 : 4);
        }
        stocks.push_back(Data(closes, line));
        // Highs and lows apart from the close, so the floating results
        // depend on which bar has the highest high.
        auto bars = std::make_shared<std::vector<KLineRecord>>(*stocks.back().bars);
        for (size_t j = 0; j < bars->size(); ++j) {
            (*bars)[j].m_nHigh += static_cast<int32_t>((j * 5 + static_cast<size_t>(s)) % 17);
            (*bars)[j].m_nLow -= static_cast<int32_t>((j * 3) % 11);
        }
        stocks.back().bars = bars;
    }
    for (const Case& c : cases) {
        ExchSettings settings = CrossingSettings();
        settings.close.targetRule = c.targetRule;
        settings.close.targetPeriods = c.targetPeriods;
        settings.buy.ignoreRepeats = c.ignoreRepeats;
        settings.buy.ignoreCount = 3;
        ExchSettings barByBar = settings;
        barByBar.close.stopLossRule = 1;
        barByBar.close.stopLossPercent = 1000;
        ExchParamRun passed;
        ExchParamRun walked;
        ExchWalkSingle(settings, 0.0035, passed, stocks);
        ExchWalkSingle(barByBar, 0.0035, walked, stocks);
        CExchCalcMain::MakeStatistics(passed, true);
        CExchCalcMain::MakeStatistics(walked, true);
        ExpectSameRun(passed, walked, c.name);
        EXPECT_GE(passed.stocks[0]->trades.size(), 2U) << c.name;
        if (c.targetPeriods >= 1)
            EXPECT_NE(passed.stocks[0]->bestFloating, 0.0) << c.name;
    }
}

// A position bought at 10.00 and held `held` bars, closed or not at `close`.
struct CloseCase {
    const char* name;
    double close;
    int held;
    int expected;
};

TEST(ExchRules, CloseRulesJudgeThePositionByItsEntryPrice)
{
    ExchSettings settings;
    settings.close.targetRule = 1;
    settings.close.targetPeriods = 20;
    settings.close.takeProfitRule = 1;
    settings.close.takeProfitPercent = 10;
    settings.close.stopLossRule = 1;
    settings.close.stopLossPercent = 4;
    const std::vector<CloseCase> cases = {
        // 10.5 % above the entry: against the close it would be 9.5 %.
        {"take profit", 11.05, 3, kExchTakeProfit},
        {"not yet", 10.95, 3, -1},
        // 4.5 % below the entry: against the close 4.7 %, at 9.6 3.9 % vs 4.2 %.
        {"stop loss", 9.55, 3, kExchStopLoss},
        {"stop loss against the entry only", 9.61, 3, -1},
        {"target periods", 10.0, 20, kExchTargetClose},
    };
    for (const CloseCase& c : cases) {
        ExchRules rules(settings, 0.0035, 100000, 1);
        ExchStockData data = Data({10.0, c.close});
        ExchStockRun run(100000);
        ASSERT_EQ(rules.Buy(run, data, 0, true), 1);
        run.trades.back().heldBars = c.held;
        EXPECT_EQ(rules.IsSell(data, run, 1), c.expected) << c.name;
    }
    // Once closed there is no position left to take profit on.
    ExchRules rules(settings, 0.0035, 100000, 1);
    ExchStockData data = Data({10.0, 9.0, 12.0});
    ExchStockRun run(100000);
    rules.Buy(run, data, 0, true);
    rules.Close(run, data, 1, kExchStopLoss);
    EXPECT_EQ(rules.IsSell(data, run, 2), -1);
}

TEST(ExchRules, PullBackAndSidewaysCloses)
{
    ExchSettings settings;
    settings.close.targetRule = 0;
    settings.close.pullBackRule = 1;
    settings.close.pullBackPercent = 4;
    settings.close.pullBackDays = 10;
    ExchRules pullBack(settings, 0.0035, 100000, 1);
    ExchStockData data = Data({10.0, 11.0, 10.6, 10.5});
    ExchStockRun run(100000);
    pullBack.Buy(run, data, 0, true);
    run.trades.back().heldBars = 2;
    EXPECT_EQ(pullBack.IsSell(data, run, 2), -1);  // 3.6 % under the highest close 11.0
    run.trades.back().heldBars = 3;                 // 4.5 % under it
    EXPECT_EQ(pullBack.IsSell(data, run, 3), kExchPullBack);

    settings.close.pullBackRule = 0;
    settings.close.sidewaysRule = 1;
    settings.close.sidewaysDays = 3;
    settings.close.sidewaysPercent = 4;
    ExchRules sideways(settings, 0.0035, 100000, 1);
    ExchStockData flat = Data({10.0, 10.1, 10.2, 10.3});
    ExchStockRun held(100000);
    sideways.Buy(held, flat, 0, true);
    held.trades.back().heldBars = 3;
    EXPECT_EQ(sideways.IsSell(flat, held, 3), kExchSideways);
    held.trades.back().heldBars = 2;  // only on the very day
    EXPECT_EQ(sideways.IsSell(flat, held, 3), -1);
}

TEST(ExchRules, TradingSystemsSellOnTheirExitLine)
{
    CExpression system;
    system.SetType(kFormulaTradingSystem);
    ExchSettings settings;
    settings.method.formula = &system;
    settings.close.targetPeriods = 1;
    ExchRules rules(settings, 0.0035, 100000, 1);
    ExchStockData data = Data({10, 10, 10}, {1, 0, 0}, {0, 0, 1});
    ExchStockRun run(100000);
    rules.Buy(run, data, 0, true);
    run.trades.back().heldBars = 1;
    EXPECT_EQ(rules.IsSell(data, run, 1), kExchTargetClose);
    EXPECT_EQ(rules.IsSell(data, run, 2), kExchSell);  // before any close rule
}

TEST(ExchRules, BuySizing)
{
    struct Case {
        const char* name;
        int16_t fundMode;
        float amount;
        int32_t shares;
    };
    const std::vector<Case> cases = {
        {"all funds", kExchAllFunds, 0, 8000},  // trunc(100000 x 0.9965 / 12.34) = 8075
        {"part of the funds", kExchPartFunds, 30, 2400},
        {"fixed money", kExchFixedMoney, 50000, 4000},
        {"fixed money beyond the funds", kExchFixedMoney, 150000, 0},
        {"fixed shares", kExchFixedShares, 1550, 1500},
        {"fixed shares costing more than the funds", kExchFixedShares, 9000, 0},
    };
    for (const Case& c : cases) {
        ExchSettings settings;
        settings.buy.fundMode = c.fundMode;
        settings.buy.amount = c.amount;
        ExchRules rules(settings, 0.0035, 100000, 1);
        ExchStockData data = Data({12.34});
        ExchStockRun run(100000);
        EXPECT_EQ(rules.Buy(run, data, 0, true), c.shares ? 1 : 0) << c.name;
        EXPECT_EQ(run.shares, c.shares) << c.name;
        if (c.shares)
            EXPECT_NEAR(run.cash, 100000 - c.shares * 12.34 * 1.0035, 1e-6) << c.name;
    }
}

TEST(ExchRules, RepeatedSignalsBuyByTheLastBuy)
{
    struct Case {
        int16_t mode;
        int32_t added;
    };
    // The last buy was 2000 shares at 12.50.
    for (const Case& c : {Case{kExchNoMoreBuying, 0}, Case{kExchSameAgain, 2000}, Case{kExchLessAgain, 1000},
                          Case{kExchMoreAgain, 3000}}) {
        ExchSettings settings;
        settings.buy.fundMode = kExchFixedShares;
        settings.buy.amount = 2000;
        settings.buy.repeatMode = c.mode;
        settings.buy.stepPercent = 50;
        ExchRules rules(settings, 0.0035, 100000, 1);
        ExchStockData data = Data({12.5, 12.5});
        ExchStockRun run(100000);
        ASSERT_EQ(rules.Buy(run, data, 0, true), 1);
        rules.Buy(run, data, 1, false);
        EXPECT_EQ(run.shares, 2000 + c.added) << c.mode;
    }
}

TEST(ExchRules, AWholeMarketTestSharesThePoolAmongItsSlots)
{
    ExchSettings settings;
    settings.market.singleStock = 0;
    settings.market.maxHoldings = 30;
    for (const auto& [stocks, shares] : {std::pair{50, 200}, std::pair{2, 4000}}) {
        ExchRules rules(settings, 0.0035, 100000, stocks);
        ExchStockData data = Data({12.34});
        ExchStockRun run(100000);
        run.stock.Set(0x1101, "600000");
        rules.Buy(run, data, 0, true);
        // trunc(99650 / 12.34) = 8075 shares over 30 or 2 slots, whole hundreds.
        EXPECT_EQ(run.shares, shares) << stocks;
        EXPECT_TRUE(rules.Holds(run.stock));
        EXPECT_NEAR(rules.WorkingFunds(), 100000 - shares * 12.34 * 1.0035, 1e-6);
    }
}

TEST(ExchRules, AClosesProfitCountsTheFeeBothWays)
{
    ExchSettings settings;
    ExchRules rules(settings, 0.0035, 100000, 1);
    ExchStockData data = Data({12.34, 13.00});
    ExchStockRun run(100000);
    rules.Buy(run, data, 0, true);
    ExchRules::UpdatePosition(run, data.Bars()[1], 100);
    ASSERT_EQ(rules.Close(run, data, 1, kExchTargetClose), 1);
    const ExchTrade& close = run.trades.back();
    EXPECT_NEAR(close.profit, 104000 * 0.9965 - 98720 * 1.0035, 1e-6);
    EXPECT_NEAR(close.profit, 4570.48, 0.005);
    EXPECT_EQ(int32_t{close.volume}, 8000);  // packed fields, by value
    EXPECT_EQ(int32_t{close.heldBars}, 1);
    EXPECT_EQ(run.shares, 0);
    EXPECT_NEAR(run.cash, 100000 - 98720 * 1.0035 + 104000 * 0.9965, 1e-6);
    EXPECT_EQ(rules.Close(run, data, 1, kExchTargetClose), 0);  // nothing held
}

// ---- statistics ----

ExchStockRun RunWithProfits(const std::vector<double>& profits)
{
    ExchStockRun run(100000);
    int32_t date = 20240102;
    for (double profit : profits) {
        run.trades.push_back({kExchBuy, date++, 10.0, 1000, 0, 2});
        run.trades.push_back({kExchTargetClose, date++, 10.0, 1000, profit, 2});
    }
    return run;
}

TEST(ExchStatistics, StreaksAndCounts)
{
    ExchStatisticsInputs in{100000, 0.0035, true, 20240101, 20241231};
    const ExchStatistics r = StockStatistics(RunWithProfits({5, 3, -1, 2}), in);
    EXPECT_EQ(r.mostWins, 2);
    EXPECT_EQ(r.mostLosses, 1);
    EXPECT_EQ(r.trades, 4);
    EXPECT_EQ(r.winningTrades, 3);
    EXPECT_DOUBLE_EQ(r.netProfit, 9);
    EXPECT_DOUBLE_EQ(r.winRate, 75);
    EXPECT_DOUBLE_EQ(r.largestLoss, -1);
    EXPECT_DOUBLE_EQ(r.turnover, 80000);
    EXPECT_DOUBLE_EQ(r.positionBase, 10000 * 1.0035);
}

TEST(ExchStatistics, YearsOfATest)
{
    struct Case {
        int32_t bars;
        double years;
    };
    ExchStatisticsInputs in{100000, 0.0035, true, 0, 0};
    for (const Case& c : {Case{250, 1}, Case{0, 1}, Case{125, 0.5}}) {
        ExchStockRun run = RunWithProfits({4, 4});
        run.bars = c.bars;
        const ExchStatistics r = StockStatistics(run, in);
        EXPECT_NEAR(r.tradesPerYear, 2 / c.years, 1e-6) << c.bars;
        EXPECT_NEAR(r.annualReturn, r.netProfitRate / c.years, 1e-6) << c.bars;
    }
}

TEST(ExchStatistics, PrimedQuantitiesAndUncountedForcedCloses)
{
    ExchStatisticsInputs in{100000, 0.0035, true, 0, 0};
    ExchStockRun empty(100000);
    empty.lastClose = 5;
    const ExchStatistics none = StockStatistics(empty, in);
    EXPECT_EQ(none.trades, 0);
    EXPECT_DOUBLE_EQ(none.winRate, 0);  // by value: the record is packed
    EXPECT_DOUBLE_EQ(none.positionBase, 0);
    EXPECT_DOUBLE_EQ(none.holdReturn, 400);  // a first close of 0 counts as 1

    ExchStockRun forced = RunWithProfits({5});
    forced.trades.push_back({kExchBuy, 20250101, 20.0, 1000, 0, 3});
    forced.trades.push_back({kExchForcedClose, 20250102, 10.0, 1000, -10000, 3});
    in.countForced = false;
    const ExchStatistics r = StockStatistics(forced, in);
    EXPECT_EQ(r.trades, 1);
    EXPECT_DOUBLE_EQ(r.netProfit, 5);
    EXPECT_DOUBLE_EQ(r.largestPosition, 10);  // the forced position is not the largest
    EXPECT_DOUBLE_EQ(r.turnover, 50000);      // but its amounts still trade
    EXPECT_DOUBLE_EQ(r.meanPosition, 10);     // and its buy leaves the mean
}

TEST(ExchStatistics, TheTotalWeighsTheWinRateByTrades)
{
    std::vector<ExchStatistics> records(3);
    const int trades[] = {10, 0, 30};
    const double rates[] = {50, 0, 20};
    for (int i = 0; i < 3; ++i) {
        records[i].trades = trades[i];
        records[i].winRate = rates[i];
        records[i].netProfitRate = 3 * (i + 1);
        records[i].bars = 100 + i;
        records[i].startDate = 20240101 + i;
        records[i].endDate = 20241201 - i;
    }
    const ExchStatistics total = TotalStatistics(records, true);
    EXPECT_DOUBLE_EQ(total.winRate, 27.5);
    EXPECT_EQ(total.trades, 40);
    EXPECT_EQ(total.RecordCount(), 3);
    EXPECT_DOUBLE_EQ(total.netProfitRate, 6);
    EXPECT_EQ(total.bars, 101);
    EXPECT_EQ(total.startDate, 20240101);
    EXPECT_EQ(total.endDate, 20241201);
}

TEST(ExchStatistics, RunLabels)
{
    ExchParamRun run;
    EXPECT_EQ(CExchCalcMain::RunValuesText(run), "无参数");
    run.values = {5.00, 10.50, 100.00};
    EXPECT_EQ(CExchCalcMain::RunValuesText(run), "(5,10.5,100)");
    EXPECT_EQ(CExchCalcMain::FormulaTypeName(kFormulaTradingSystem), "交易系统");
    EXPECT_EQ(CExchCalcMain::FormulaTypeName(3), "");
}

}  // namespace
