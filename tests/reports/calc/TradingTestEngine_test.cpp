// The formula library's back-test engine against the program's page frame:
// each stock's formula lines come from "Compile Data" 66 as the frame answers
// it from the day files, with the parameter values of the combination under
// test; the buys follow the line's crossings worked out here from the closes.
// An optimisation evaluates through the frame's lanes (code 73) on every
// core, and trades as the frame's own thread makes it trade.

#include <algorithm>
#include <memory>
#include <thread>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "tests/formgate/ExchRunCompare.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

// The program's host window: "Compile Data" goes to the page frame.
class FrameHost : public CWnd {
public:
    explicit FrameHost(CQKChildFrame& frame) : m_frame(frame) {}
    std::vector<std::string> notices;
    bool lanes = true;        // the frame's answer to 73, or none
    int evaluationsHere = 0;  // the 66s this window's thread answered

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_COMPILE_DATA)
            return CWnd::WindowProc(message, wParam, lParam);
        if (wParam >= 7770 && wParam <= 7779)
            return Notice(wParam, lParam);
        if (wParam == COMPILE_DATA_EXCH_CALC_LANES && !lanes)
            return 0;
        evaluationsHere += wParam == COMPILE_DATA_EXCH_CALC;
        return m_frame.OnCompileData(wParam, lParam);
    }

private:
    LRESULT Notice(WPARAM code, LPARAM value)
    {
        if (code != COMPILE_DATA_EXCH_PROGRESS)
            notices.push_back(std::to_string(code) + ":" + std::to_string(value));
        return 0;
    }
    CQKChildFrame& m_frame;
};

// The program's answers about a stock (its finance block, its ex-rights
// list), counted.
class CountedAnswers : public FinanceBlockHost {
public:
    CountedAnswers() : FinanceBlockHost(7) {}
    int asked = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA && (wParam == COMPILE_DATA_FINANCE || wParam == COMPILE_DATA_INT_LIST))
            ++asked;
        return FinanceBlockHost::WindowProc(message, wParam, lParam);
    }
};

class TradingTestEngineTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        for (int i = 0; i < 60; ++i)
            closes.push_back(10 + 3 * std::sin(i / 4.0) + (i % 3) * 0.2);
        // Five more of other shapes for the optimisation on every core.
        std::vector<StockBars> stocks = {{"600001", closes}};
        for (int k = 2; k <= 6; ++k) {
            std::vector<double> other;
            for (int i = 0; i < 60; ++i)
                other.push_back(20 + k * std::sin(i / (2.0 + k)) + (i * k % 7) * 0.1);
            stocks.push_back({"60000" + std::to_string(k), other});
        }
        AddStocks(stocks);
        AddFormula("DEV", 1, "GAP:CLOSE-MA(CLOSE,N);SLOW:CLOSE-MA(CLOSE,2*N);");
        CValue* entry = nullptr;
        ASSERT_TRUE(LookupFormula(m_formulas, "DEV", 1, entry));
        formula = entry->GetFormula();
        auto* n = new CNumericValue;
        n->SetValue(3);
        n->SetMinimum(2);
        n->SetMaximum(4);
        n->SetStep(1);
        formula->AddParameter("N", n);
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        SetFormgateHostWindow(host.m_hWnd);
    }
    void TearDown() override
    {
        engine.reset();
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
        ScreeningFixture::TearDown();
    }

    // Crossings of CLOSE - MA(CLOSE, n) above 0 from bar n on, in the window.
    int Crossings(int n, int first) const
    {
        std::vector<double> line;
        for (size_t i = 0; i < closes.size(); ++i) {
            double sum = 0;
            for (int k = 0; k < n && static_cast<int>(i) - k >= 0; ++k)
                sum += closes[i - static_cast<size_t>(k)];
            line.push_back(static_cast<int>(i) + 1 >= n ? closes[i] - sum / n : kInvalidValue);
        }
        int count = 0;
        for (size_t j = static_cast<size_t>(first) + 1; j < line.size(); ++j)
            count += line[j - 1] != kInvalidValue && line[j] > 1e-9 && line[j - 1] < -1e-9;
        return count;
    }

    // An optimisation of the formula over N 2..4 from the tenth bar, the
    // line crossing above the operand (0, or a line) a buy, on the given stocks.
    void Configure(const std::vector<const char*>& codes, const char* operand = "0")
    {
        engine = std::make_unique<CExchCalcMain>();
        engine->SetNotifyTarget(host.m_hWnd, RWM_COMPILE_DATA);
        engine->SetFormula(formula);
        const std::vector<int32_t> dates = BarDates(closes.size());
        ExchShared().startDate = dates[10];
        ExchShared().endDate = dates.back();
        ExchBuySet buy;
        buy.testDays = 100;
        buy.line = "GAP";
        buy.condition.op = kExchCrossUp;
        buy.condition.first = operand;
        engine->ApplySettings(buy);
        ExchMarketSet market;
        for (const char* text : codes) {
            StockCode code;
            code.Set(kMarketType, text);
            market.stocks.push_back(FindStockByCode(&code, FALSE));
            ASSERT_NE(market.stocks.back(), nullptr) << text;
        }
        engine->ApplySettings(market);
        engine->InitOptimizeFromFormula(true);
    }
    bool RunToEnd()
    {
        host.notices.clear();
        if (StartExchTest(engine.get()) != 0)
            return false;
        return testing_support::PumpUntil([&] { return engine->State() == kExchIdle && !host.notices.empty() &&
                                                     host.notices.back() != "7771:0"; },
                                          std::chrono::seconds(120));
    }

    std::vector<double> closes;
    CExpression* formula = nullptr;
    FrameHost host{frame};
    std::unique_ptr<CExchCalcMain> engine;
};

TEST_F(TradingTestEngineTest, EachCombinationIsEvaluatedByThePageFrameWithItsOwnValues)
{
    Configure({"600001"});  // N over 2..4
    ASSERT_EQ(engine->Settings().optimize.CombinationCount(), 3);

    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(host.notices, (std::vector<std::string>{"7771:0", "7774:0"}));
    ASSERT_EQ(engine->RunCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const ExchParamRun* run = engine->RunAt(i);
        const int n = static_cast<int>(run->values[0]);
        EXPECT_EQ(n, 2 + i);
        ASSERT_EQ(run->stocks.size(), 1U);
        const ExchStockRun& stock = *run->stocks[0];
        EXPECT_EQ(stock.bars, 50) << "the bars from the start date on";
        EXPECT_EQ(stock.buySignals, Crossings(n, 10)) << "N=" << n;
        EXPECT_DOUBLE_EQ(stock.firstClose, std::round(closes[10] * 1000) / 1000);
    }
    // The formula's own value is the test's to give back.
    EXPECT_EQ(CNumericValue::FromValue(formula->GetParams()->GetOrderAt(0))->GetValue(nullptr), 4);
}

// The frame's lanes evaluate on the engine's threads side by side, each
// with the combination's own values: every run, stock run and trade is the
// one the frame's own thread gives, evaluating one stock after the other;
// with a number as the operand (no operand line) and with a line. Each lane
// asks the program about a stock once, not at every evaluation.
TEST_F(TradingTestEngineTest, AnOptimisationOnTheFramesLanesTradesAsOnTheFramesOwnThread)
{
    const std::vector<const char*> codes = {"600001", "600002", "600003", "600004", "600005", "600006"};
    CountedAnswers answers;
    answers.values = {{"600001", 5.0f}, {"600003", 7.0f}};
    ASSERT_TRUE(answers.CreateEx(0, nullptr, "answers", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const HWND previous = GetDataRequestTarget();
    SetDataRequestTarget(answers.m_hWnd);
    const auto lanesAtMost = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    for (const auto& [single, operand] : {std::pair{1, "0"}, std::pair{0, "0"}, std::pair{1, "SLOW"}}) {
        std::vector<std::unique_ptr<ExchParamRun>> ended[2];
        std::vector<std::string> notices[2];
        for (const bool lanes : {false, true}) {
            host.lanes = lanes;
            host.evaluationsHere = 0;
            answers.asked = 0;
            Configure(codes, operand);
            ExchMarketSet market = engine->Settings().market;
            market.singleStock = single;
            engine->ApplySettings(market);
            // More combinations than the threads take at once.
            ExchOptimizeSet optimize = engine->Settings().optimize;
            optimize.entries[0].minimum = 2;
            optimize.entries[0].maximum = 41;
            engine->ApplySettings(optimize);
            ASSERT_EQ(engine->Settings().optimize.CombinationCount(), 40);
            ASSERT_TRUE(RunToEnd());
            notices[lanes] = host.notices;
            for (int i = 0; i < engine->RunCount(); ++i)
                ended[lanes].push_back(engine->RunAt(i)->Clone());
            // The lanes leave the frame's thread only the test's own questions.
            if (lanes) {
                EXPECT_EQ(host.evaluationsHere, 0) << single << operand;
                EXPECT_LE(answers.asked, 2 * 6 * lanesAtMost) << single << operand;
            } else {
                EXPECT_EQ(host.evaluationsHere, 40 * 6) << single << operand;
                EXPECT_GE(answers.asked, 40 * 6) << single << operand;
            }
        }
        const std::string at = "single " + std::to_string(single) + " " + operand;
        EXPECT_EQ(notices[1], notices[0]) << at;
        ASSERT_EQ(ended[0].size(), 40U) << at;
        ASSERT_EQ(ended[1].size(), ended[0].size()) << at;
        int trades = 0;
        for (size_t i = 0; i < ended[0].size(); ++i) {
            ExpectSameRun(*ended[1][i], *ended[0][i], at + " run " + std::to_string(i));
            for (const auto& stock : ended[0][i]->stocks)
                trades += static_cast<int>(stock->trades.size());
        }
        EXPECT_GT(trades, 40) << at;
    }
    // The formula's own value is the test's to give back.
    EXPECT_EQ(CNumericValue::FromValue(formula->GetParams()->GetOrderAt(0))->GetValue(nullptr), 41);
    SetDataRequestTarget(previous);
    answers.DestroyWindow();
}

}  // namespace
