// The back-test engine on its worker, driven the way the test sheet drives
// it: the host window answers "Compile Data" 66 (the formula's lines for a
// stock) and 19, the sheet's window hears 7771, 7770, then 7773 or 7774.
// A whole test over a generated series against trades worked out here, the
// walks of an optimisation, and stops inside and between walks.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <functional>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchSelectCalc.h"
#include "platform/controls/ListCtrl.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/PathMap.h"
#include "tests/formgate/ExchRunCompare.h"
#include "platform/window/WinThread.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

using formgate_test::CTestHostWnd;

constexpr int32_t kDivisor = 100;

CNumericValue* Param(double value, double min, double max)
{
    auto* param = new CNumericValue;
    param->SetValue(value);
    param->SetMinimum(min);
    param->SetMaximum(max);
    param->SetStep(1);
    return param;
}

double ParamValue(const CExpression* formula, int i)
{
    return CNumericValue::FromValue(formula->GetSymbols()->GetOrderAt(i))->GetValue(nullptr);
}

// One generated stock: integer closes, a date per bar.
struct Series {
    std::unique_ptr<CStockInfo> info = std::make_unique<CStockInfo>();
    CStockInfo& stock = *info;
    std::vector<KLineRecord> bars;
    Series() = default;
    Series(Series&& other) noexcept : info(std::move(other.info)), stock(*info), bars(std::move(other.bars)) {}
};

Series MakeSeries(const char* code, int count, int phase)
{
    Series s;
    s.stock.m_code.Set(0x1101, code);
    s.stock.SetName(code);
    for (int i = 0; i < count; ++i) {
        KLineRecord bar{};
        bar.m_nDate = 20240101 + (i / 28) * 100 + i % 28 + 1;
        const int close = 1000 + static_cast<int>(std::lround(300 * std::sin((i + phase) / 6.0)));
        bar.m_nClose = close;
        bar.m_nOpen = close;
        bar.m_nHigh = close + 20;
        bar.m_nLow = close - 20;
        s.bars.push_back(bar);
    }
    return s;
}

// The line the formula gives for a bar: the close in yuan shifted by the
// parameters, so each combination trades differently.
double LineAt(const KLineRecord& bar, double n, double m) { return bar.m_nClose / 100.0 + (n - 2) * 0.5 - m * 0.05; }

// Evaluates without a host window: the line from the stock and the
// combination's values alone, on any thread when `anyThread` says so.
class ComputingEngine : public CExchCalcMain {
public:
    ComputingEngine(const std::vector<Series>& stocks, bool anyThread) : m_anyThread(anyThread)
    {
        for (const Series& s : stocks) {
            m_codes.push_back(s.stock.m_code);
            m_bars.push_back(std::make_shared<const std::vector<KLineRecord>>(s.bars));
        }
    }

protected:
    int Evaluate(const StockCode& code, ExchStockData& data) override
    {
        for (size_t s = 0; s < m_codes.size(); ++s) {
            if (!(m_codes[s] == code))
                continue;
            if (m_bars[s]->empty()) {
                data.bars.reset();
                return 0;
            }
            data.divisor = kDivisor;
            data.bars = m_bars[s];
            data.line.resize(data.bars->size());
            for (size_t j = 0; j < data.line.size(); ++j)
                data.line[j] = LineAt((*data.bars)[j], data.params[0], data.params[1]);
            return 0;
        }
        return 100;
    }
    bool EvaluatesOnAnyThread() const override { return m_anyThread; }

private:
    bool m_anyThread;
    std::vector<StockCode> m_codes;
    std::vector<std::shared_ptr<const std::vector<KLineRecord>>> m_bars;
};

class ExchEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        formgate_test::EnsureGui();
        std::remove(ToNativePath(exch_settings_file::DefaultPath().GetString()).c_str());
        ExchShared() = ExchSharedValues{};
        ExchShared().startDate = 20240101;
        ExchShared().endDate = 20241231;
        ASSERT_TRUE(host.CreateHost());
        ASSERT_TRUE(sheet.CreateHost());
        SetFormgateHostWindow(host.m_hWnd);
        formula.SetName("CROSS");
        formula.SetType(kFormulaTechnical);
        formula.AddParameter("N", Param(2, 1, 3));
        formula.AddParameter("M", Param(0, 0, 9));
        host.onCompileData = [this](WPARAM code, LPARAM data) -> LRESULT { return Host(code, data); };
        sheet.onCompileData = [this](WPARAM code, LPARAM value) -> LRESULT {
            notices.push_back({code, value});
            if (onNotice)
                onNotice(code, value);
            return 0;
        };
        engine = std::make_unique<CExchCalcMain>();
        Configure(*engine);
    }

    void Configure(CExchCalcMain& e)
    {
        e.SetNotifyTarget(sheet.m_hWnd, GetFormulaMessages().compileData);
        e.SetFormula(&formula);
        ExchBuySet buy = e.Settings().buy;
        buy.testDays = 365;
        buy.line = "L";
        buy.condition.op = kExchCrossUp;
        buy.condition.first = "10";
        e.ApplySettings(buy);
        ExchCloseSet close;
        close.targetPeriods = 5;
        e.ApplySettings(close);
    }

    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            MSG msg;
            if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                AfxPumpMessage();
            else
                ::Sleep(1);
        }
        return done();
    }

    void TearDown() override
    {
        engine.reset();
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
        sheet.DestroyWindow();
        std::remove(ToNativePath(exch_settings_file::DefaultPath().GetString()).c_str());
    }

    // The host's answer to 66: the line is the close in yuan shifted by the
    // formula's parameters, so each combination trades differently.
    LRESULT Host(WPARAM code, LPARAM data)
    {
        if (code == COMPILE_DATA_FIND_STOCK) {
            // The host takes the code's characters.
            const std::string asked = reinterpret_cast<const char*>(data);
            for (Series& s : stocks)
                if (s.stock.m_code.GetCode().GetString() == asked)
                    return reinterpret_cast<LRESULT>(&s.stock);
            return 0;
        }
        if (code == COMPILE_DATA_MARKET_PRICE_UNIT)
            return reinterpret_cast<const StockCode*>(data)->m_wMarket == 0x1101 ? kDivisor : 0;
        if (code != COMPILE_DATA_EXCH_CALC)
            return 0;
        auto* request = reinterpret_cast<TradingTestRequest*>(data);
        const CExpression* asked = request->formula;
        evaluations.push_back({ParamValue(asked, 0), ParamValue(asked, 1)});
        if (onEvaluate)
            onEvaluate();
        for (Series& s : stocks) {
            if (!(s.stock.m_code == *request->stock))
                continue;
            TradingTestResults* results = request->results;
            const int n = static_cast<int>(s.bars.size());
            if (results->mainRecord[2] < n)
                return 1;
            for (int i = 0; i < n; ++i)
                results->main[i].value = LineAt(s.bars[i], ParamValue(asked, 0), ParamValue(asked, 1));
            results->mainRecord[2] = n;
            request->firstBar = s.bars.data();
            return 0;
        }
        return 100;
    }


    bool RunToEnd()
    {
        notices.clear();
        if (StartExchTest(engine.get()) != 0)
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            for (const auto& [code, value] : notices)
                if (code == COMPILE_DATA_EXCH_FAILED || code == COMPILE_DATA_EXCH_FINISHED)
                    return true;
            MSG msg;
            if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                AfxPumpMessage();
            else
                ::Sleep(1);
        }
        return false;
    }

    std::vector<std::pair<WPARAM, LPARAM>> Ends() const
    {
        std::vector<std::pair<WPARAM, LPARAM>> ends;
        for (const auto& notice : notices)
            if (notice.first == COMPILE_DATA_EXCH_FAILED || notice.first == COMPILE_DATA_EXCH_FINISHED ||
                notice.first == COMPILE_DATA_EXCH_STARTED)
                ends.push_back(notice);
        return ends;
    }

    void Optimise()
    {
        ExchOptimizeSet optimize;
        optimize.FillFromFormula(&formula, true);
        optimize.entries[0].minimum = 1;
        optimize.entries[0].maximum = 3;  // 3 values
        optimize.entries[1].minimum = 0;
        optimize.entries[1].maximum = 9;
        optimize.entries[1].step = 3;     // 4 values
        engine->ApplySettings(optimize);
    }

    template <class... S>
    void TestStocks(S&&... list)
    {
        stocks.clear();
        (stocks.push_back(std::move(list)), ...);
        ExchMarketSet market = engine->Settings().market;
        market.stocks.clear();
        for (Series& s : stocks)
            market.stocks.push_back(&s.stock);
        engine->ApplySettings(market);
    }

    CTestHostWnd host;
    CTestHostWnd sheet;
    CExpression formula;
    std::vector<Series> stocks;
    std::unique_ptr<CExchCalcMain> engine;
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    std::vector<std::pair<double, double>> evaluations;
    std::function<void()> onEvaluate;
    std::function<void(WPARAM, LPARAM)> onNotice;
};

// The trades of one stock by the rules the engine was given: buy all funds
// when the line crosses above 10, close 5 bars later, forced close at the end.
struct Expected {
    std::vector<ExchTrade> trades;
    double cash = 100000;
};

Expected WorkOut(const Series& s, double n, double m)
{
    Expected e;
    const double fee = 0.0035;
    int held = -1;
    int shares = 0;
    double bought = 0;
    std::vector<int> buyHeld;
    const auto close = [&](int j, int16_t kind) {
        const double price = s.bars[j].m_nClose / 100.0;
        const double amount = shares * price;
        int sum = 0;
        for (int h : buyHeld)
            sum += h;
        e.trades.push_back({kind, s.bars[j].m_nDate, price, shares, amount * (1 - fee) - bought * (1 + fee),
                            sum / static_cast<int>(buyHeld.size())});
        e.cash += amount * (1 - fee);
        shares = 0;
        bought = 0;
        held = -1;
    };
    for (size_t j = 0; j < s.bars.size(); ++j) {
        if (held >= 0) {
            ++held;
            ++buyHeld.back();
            e.trades.back().heldBars = held;  // the open buy counts its bars
        }
        const double line = s.bars[j].m_nClose / 100.0 + (n - 2) * 0.5 - m * 0.05;
        const double before = j ? s.bars[j - 1].m_nClose / 100.0 + (n - 2) * 0.5 - m * 0.05 : 0;
        if (j >= 1 && line > 10 && before < 10 && held < 0) {
            const double price = s.bars[j].m_nClose / 100.0;
            const int q = static_cast<int>(static_cast<int64_t>(e.cash * (1 - fee) / price) / 100 * 100);
            if (q > 0) {
                e.trades.push_back({kExchBuy, s.bars[j].m_nDate, price, q, 0, 0});
                buyHeld.push_back(0);
                e.cash -= q * price * (1 + fee);
                shares = q;
                bought = q * price;
                held = 0;
            }
        }
        if (held >= 5)
            close(static_cast<int>(j), kExchTargetClose);
    }
    if (held >= 0)
        close(static_cast<int>(s.bars.size()) - 1, kExchForcedClose);
    return e;
}

TEST_F(ExchEngineTest, ASingleStockTestTradesAsTheRulesSay)
{
    TestStocks(MakeSeries("600000", 200, 0), MakeSeries("600004", 150, 17));
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(Ends(), (std::vector<std::pair<WPARAM, LPARAM>>{{COMPILE_DATA_EXCH_STARTED, 0},
                                                              {COMPILE_DATA_EXCH_FINISHED, 0}}));
    ASSERT_EQ(engine->RunCount(), 1);
    const ExchParamRun* run = engine->CurrentRun();
    EXPECT_EQ(run->index, 0);
    ASSERT_EQ(run->stocks.size(), 2U);
    int closes = 0;
    for (size_t s = 0; s < stocks.size(); ++s) {
        const Expected expected = WorkOut(stocks[s], 2, 0);
        const ExchStockRun& got = *run->stocks[s];
        ASSERT_EQ(got.trades.size(), expected.trades.size()) << s;
        ASSERT_GT(expected.trades.size(), 4U);
        for (size_t t = 0; t < expected.trades.size(); ++t) {
            // Packed fields, compared by value: a reference would be misaligned.
            const ExchTrade& g = got.trades[t];
            const ExchTrade& e = expected.trades[t];
            EXPECT_EQ(int{g.kind}, int{e.kind}) << s << ":" << t;
            EXPECT_EQ(int32_t{g.date}, int32_t{e.date}) << s << ":" << t;
            EXPECT_DOUBLE_EQ(g.price, e.price);
            EXPECT_EQ(int32_t{g.volume}, int32_t{e.volume});
            EXPECT_NEAR(g.profit, e.profit, 1e-6);
            closes += g.kind != kExchBuy;
        }
        EXPECT_NEAR(got.cash, expected.cash, 1e-6);
        EXPECT_EQ(got.name, stocks[s].stock.m_code.GetCode());
        EXPECT_EQ(got.bars, static_cast<int>(stocks[s].bars.size()));
    }
    // The total counts every closing trade of both stocks.
    EXPECT_EQ(run->total.trades, closes);
    EXPECT_EQ(run->total.RecordCount(), 2);
    // Progress ran up to 100 in whole steps.
    int last = -1;
    for (const auto& [code, value] : notices)
        if (code == COMPILE_DATA_EXCH_PROGRESS) {
            EXPECT_NE(value, last);
            last = static_cast<int>(value);
        }
    EXPECT_EQ(last, 100);
}

TEST_F(ExchEngineTest, AnOptimisationWalksEveryCombinationWithItsValues)
{
    TestStocks(MakeSeries("600000", 120, 3));
    Optimise();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(engine->RunCount(), 12);
    // The last parameter varies fastest; combination 5 = 1 x 4 + 1.
    const ExchParamRun* fifth = engine->RunAt(5);
    EXPECT_EQ(fifth->index, 5);
    EXPECT_EQ(fifth->values, (std::vector<double>{2, 3}));
    EXPECT_EQ(engine->RunAt(11)->values, (std::vector<double>{3, 9}));
    // The host evaluated with each combination's values in the formula.
    ASSERT_EQ(evaluations.size(), 12U);
    EXPECT_EQ(evaluations[5], (std::pair<double, double>{2, 3}));
    for (int i = 0; i < 12; ++i) {
        const ExchParamRun* run = engine->RunAt(i);
        const Expected expected = WorkOut(stocks[0], run->values[0], run->values[1]);
        EXPECT_EQ(run->stocks[0]->trades.size(), expected.trades.size()) << i;
    }
    EXPECT_EQ(CExchCalcMain::RunValuesText(*fifth), "(2,3)");
}

// An optimisation walks on every core, fills the same stock records again
// combination after combination and works out each stock's bars once: each
// of its runs is still exactly the test of that combination alone.
TEST_F(ExchEngineTest, EachOptimisationRunIsTheTestOfItsCombinationAlone)
{
    // Of different lengths, one without bars; prices that reach both the
    // take-profit and the stop-loss.
    TestStocks(MakeSeries("600000", 160, 3), MakeSeries("600004", 0, 0), MakeSeries("600006", 90, 11),
               MakeSeries("600008", 130, 29));
    ExchCloseSet close = engine->Settings().close;
    close.takeProfitRule = 1;
    close.takeProfitPercent = 6;
    close.stopLossRule = 1;
    close.stopLossPercent = 5;
    engine->ApplySettings(close);
    for (const int single : {1, 0}) {
        ExchMarketSet market = engine->Settings().market;
        market.singleStock = single;
        engine->ApplySettings(market);
        Optimise();
        ASSERT_TRUE(RunToEnd());
        ASSERT_EQ(engine->RunCount(), 12) << single;
        std::vector<std::unique_ptr<ExchParamRun>> optimised;
        for (int i = 0; i < engine->RunCount(); ++i)
            optimised.push_back(engine->RunAt(i)->Clone());
        ExchOptimizeSet none;
        none.FillFromFormula(&formula, false);
        engine->ApplySettings(none);
        int trades = 0;
        for (const auto& run : optimised) {
            ASSERT_EQ(engine->ApplyParamRun(run.get()), 1);
            ASSERT_TRUE(RunToEnd());
            ASSERT_EQ(engine->RunCount(), 1);
            const ExchParamRun& alone = *engine->CurrentRun();
            const std::string at = std::to_string(single) + " " + CExchCalcMain::RunValuesText(*run).GetString();
            // The one test's index is 0, whatever its combination's.
            run->index = alone.index;
            ExpectSameRun(alone, *run, at);
            ASSERT_EQ(alone.stocks.size(), 4U) << at;
            for (const auto& stock : alone.stocks)
                trades += static_cast<int>(stock->trades.size());
            EXPECT_TRUE(run->stocks[1]->trades.empty());
        }
        EXPECT_GT(trades, 12 * 3 * 4) << "every combination trades on every stock with bars";
    }
}

TEST_F(ExchEngineTest, AStopInsideAWalkKeepsNothingAndBetweenWalksKeepsTheWalksDone)
{
    TestStocks(MakeSeries("600000", 5, 3));
    Optimise();
    // Inside the fifth walk: its evaluation is under way.
    onEvaluate = [this] {
        if (evaluations.size() == 5)
            StopExchTest();
    };
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Ends().back(), (std::pair<WPARAM, LPARAM>{COMPILE_DATA_EXCH_FAILED, kExchStopped}));
    EXPECT_EQ(engine->RunCount(), 0);

    // After the fifth walk's last progress, before the sixth begins.
    onEvaluate = nullptr;
    evaluations.clear();
    const int endOfFifth = static_cast<int>(5 * 100.0 / 12);
    bool stopped = false;
    onNotice = [&](WPARAM code, LPARAM value) {
        if (code == COMPILE_DATA_EXCH_PROGRESS && value == endOfFifth && !stopped) {
            stopped = true;
            StopExchTest();
        }
    };
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Ends().back(), (std::pair<WPARAM, LPARAM>{COMPILE_DATA_EXCH_FINISHED, 0}));
    EXPECT_EQ(engine->RunCount(), 5);
    EXPECT_EQ(evaluations.size(), 5U);
}

// An evaluation that may run on any thread has whole combinations evaluated
// and walked ahead on every core. The window still hears the same notices in
// the same order, a stop lands where it would, and the runs and the
// formula's values end as with one stock evaluated after the other.
TEST_F(ExchEngineTest, CombinationsEvaluatedAheadEndAsOneStockAfterTheOther)
{
    TestStocks(MakeSeries("600000", 160, 3), MakeSeries("600004", 0, 0), MakeSeries("600006", 90, 11),
               MakeSeries("600008", 130, 29));
    struct Stop {
        const char* name;
        int progressNotice;  // stop as the window hears this progress notice (0: never)
    };
    // 300 combinations, more than the threads take ahead. With four stocks
    // the fifth progress notice comes inside the fourth combination; the
    // 20th is the last of the 15th.
    const std::vector<Stop> stops = {{"no stop", 0}, {"inside a walk", 5}, {"between two walks", 20}};
    for (const int single : {1, 0}) {
        for (const Stop& stop : stops) {
            struct Ended {
                std::vector<std::pair<WPARAM, LPARAM>> notices;
                std::vector<std::unique_ptr<ExchParamRun>> runs;
                std::pair<double, double> values;
            };
            Ended ended[2];
            for (const bool anyThread : {false, true}) {
                engine.reset();
                engine = std::make_unique<ComputingEngine>(stocks, anyThread);
                Configure(*engine);
                ExchMarketSet market = engine->Settings().market;
                market.stocks.clear();
                for (Series& s : stocks)
                    market.stocks.push_back(&s.stock);
                market.singleStock = single;
                engine->ApplySettings(market);
                ExchOptimizeSet optimize;
                optimize.FillFromFormula(&formula, true);
                optimize.entries[0] = {{'N'}, 1, 3, 1};
                optimize.entries[1] = {{'M'}, 0, 99, 1};
                engine->ApplySettings(optimize);
                int progress = 0;
                onNotice = [&](WPARAM code, LPARAM) {
                    if (code == COMPILE_DATA_EXCH_PROGRESS && ++progress == stop.progressNotice)
                        StopExchTest();
                };
                ASSERT_TRUE(RunToEnd());
                Ended& e = ended[anyThread];
                e.notices = notices;
                for (int i = 0; i < engine->RunCount(); ++i)
                    e.runs.push_back(engine->RunAt(i)->Clone());
                e.values = {ParamValue(&formula, 0), ParamValue(&formula, 1)};
            }
            onNotice = nullptr;
            const std::string at = std::to_string(single) + " " + stop.name;
            EXPECT_EQ(ended[1].notices, ended[0].notices) << at;
            EXPECT_EQ(ended[1].values, ended[0].values) << at;
            ASSERT_EQ(ended[1].runs.size(), ended[0].runs.size()) << at;
            for (size_t i = 0; i < ended[0].runs.size(); ++i)
                ExpectSameRun(*ended[1].runs[i], *ended[0].runs[i], at + " run " + std::to_string(i));
            const size_t expected = stop.progressNotice == 0 ? 300 : stop.progressNotice == 5 ? 0 : 15;
            EXPECT_EQ(ended[1].runs.size(), expected) << at;
        }
    }
}

TEST_F(ExchEngineTest, FailuresEndWithTheirCode)
{
    // No formula: nothing to test.
    TestStocks(MakeSeries("600000", 50, 0));
    engine->SetFormula(nullptr);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Ends().back(), (std::pair<WPARAM, LPARAM>{COMPILE_DATA_EXCH_FAILED, kExchNoData}));

    // A whole-market test whose stocks all fail to evaluate has no data; a
    // single-stock test lists them with no trades.
    engine->SetFormula(&formula);
    stocks[0].stock.m_code.Set(0x1101, "600001");
    host.onCompileData = [](WPARAM code, LPARAM) -> LRESULT { return code == COMPILE_DATA_EXCH_CALC ? 103 : 0; };
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(engine->RunCount(), 1);
    ASSERT_EQ(engine->CurrentRun()->stocks.size(), 1U);
    EXPECT_TRUE(engine->CurrentRun()->stocks[0]->trades.empty());
    ExchMarketSet market = engine->Settings().market;
    market.singleStock = 0;
    engine->ApplySettings(market);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Ends().back(), (std::pair<WPARAM, LPARAM>{COMPILE_DATA_EXCH_FAILED, kExchNoData}));
}

TEST_F(ExchEngineTest, StartingWhileATestRunsStopsTheFirstAndTheUserInterfaceNeverWaits)
{
    TestStocks(MakeSeries("600000", 400, 3));
    Optimise();
    // The first test is held inside its first evaluation, which this thread
    // answers: a start that waited for the worker could not return.
    int started = 0;
    onEvaluate = [&] {
        if (evaluations.size() == 1 && started == 0) {
            started = 1;
            EXPECT_EQ(StartExchTest(engine.get()), 0);
        }
    };
    notices.clear();
    ASSERT_EQ(StartExchTest(engine.get()), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int ends = 0;
    while (std::chrono::steady_clock::now() < until && ends < 2) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            AfxPumpMessage();
        else
            ::Sleep(1);
        ends = 0;
        for (const auto& notice : notices)
            ends += notice.first == COMPILE_DATA_EXCH_FAILED || notice.first == COMPILE_DATA_EXCH_FINISHED;
    }
    ASSERT_EQ(ends, 2);
    const auto e = Ends();
    // The first ended stopped inside its walk; the second walked everything.
    EXPECT_EQ(e[1], (std::pair<WPARAM, LPARAM>{COMPILE_DATA_EXCH_FAILED, kExchStopped}));
    EXPECT_EQ(e.back(), (std::pair<WPARAM, LPARAM>{COMPILE_DATA_EXCH_FINISHED, 0}));
    EXPECT_EQ(engine->RunCount(), 12);
}

// The selection run ("交易优选") picks each system's best run by the target
// the dialog chose, over the period and dates it gave, and a new run shows
// its own results only.
TEST_F(ExchEngineTest, TheSelectionRunPicksTheBestByTheChosenTargetAndShowsOnlyItsOwnResults)
{
    TestStocks(MakeSeries("600000", 120, 3), MakeSeries("600004", 90, 11));
    // The plain engine's runs over the same combinations, for the best ones.
    engine->InitOptimizeFromFormula(true);
    ASSERT_EQ(engine->Settings().optimize.CombinationCount(), 18);  // N 1..3, M 0..5
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(engine->RunCount(), 18);
    const std::vector<double> bestByProfit = engine->BestParamRun(kExchFigureProfitRate)->values;
    const std::vector<double> bestByTrades = engine->BestParamRun(kExchFigureTrades)->values;
    ASSERT_NE(bestByProfit, engine->RunAt(17)->values) << "the fixture must tell the best from the last";
    ASSERT_NE(bestByProfit, bestByTrades) << "and one target from the other";
    const ExchStatistics best = engine->BestParamRun(kExchFigureProfitRate)->total;
    const std::vector<CStockInfo*> stocksTested = engine->Settings().market.stocks;
    engine.reset();
    CNumericValue::FromValue(formula.GetParams()->GetOrderAt(0))->SetValue(2);
    CNumericValue::FromValue(formula.GetParams()->GetOrderAt(1))->SetValue(0);

    auto select = std::make_unique<CExchSelectCalc>();
    Configure(*select);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 500, 200), &sheet, 1104));
    select->SetupList(&list);
    select->SetFormulas({&formula});
    select->FillList();
    ASSERT_EQ(list.GetItemCount(), 1);
    select->ChosenStocks() = {stocksTested[0]};
    select->SetDefaultStock(stocksTested[1]);
    select->SetRunPeriod(kExchPeriodWeek, 20240301, 20240401);
    sheet.onCompileData = [&](WPARAM code, LPARAM value) -> LRESULT {
        notices.push_back({code, value});
        return select->HandleNotify(code, value);
    };
    const auto done = [&] {
        return std::any_of(notices.begin(), notices.end(),
                           [](const auto& n) { return n.first == COMPILE_DATA_EXCH_BATCH_DONE; });
    };

    // Nothing ticked: done at once.
    select->CollectChosen();
    select->Start();
    EXPECT_TRUE(done());

    select->CheckAll(&list, true);
    select->CollectChosen();
    notices.clear();
    select->SetRunPeriod(kExchPeriodDay, 20240101, 20241231);
    select->Start();
    ASSERT_TRUE(PumpUntil(done));
    ASSERT_NE(select->StoredResult(&formula), nullptr);
    EXPECT_EQ(select->StoredResult(&formula)->values, bestByProfit);
    EXPECT_EQ(list.GetItemText(0, 1), CExchCalcMain::RunValuesText(*select->StoredResult(&formula)));
    CString rate;
    rate.Format("%.02f", best.netProfitRate);
    EXPECT_EQ(list.GetItemText(0, 2), rate);
    // The dialog's period and dates were the test's.
    EXPECT_EQ(select->Settings().method.period, kExchPeriodDay);
    EXPECT_EQ(ExchShared().startDate, 20240101);
    EXPECT_EQ(select->Settings().buy.testDays, 365);
    EXPECT_EQ(select->Settings().market.stocks, stocksTested);

    // Another target, another best: not the first run's result again.
    notices.clear();
    select->SetTargetFigure(kExchFigureTrades);
    select->Start();
    ASSERT_TRUE(PumpUntil(done));
    EXPECT_EQ(select->StoredResult(&formula)->values, bestByTrades);
    EXPECT_EQ(select->RunCount(), 0) << "a system's runs go once its result is kept";
    // The formula keeps the user's values, not those of its last combination.
    EXPECT_EQ(ParamValue(&formula, 0), 2);
    EXPECT_EQ(ParamValue(&formula, 1), 0);
}

}  // namespace
