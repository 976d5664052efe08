// The formula library's back-test engine against the program's page frame:
// each stock's formula lines come from "Compile Data" 66 as the frame answers
// it from the day files, with the parameter values of the combination under
// test; the buys follow the line's crossings worked out here from the closes.

#include <memory>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

// The program's host window: "Compile Data" goes to the page frame.
class FrameHost : public CWnd {
public:
    explicit FrameHost(CQKChildFrame& frame) : m_frame(frame) {}
    std::vector<std::string> notices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA)
            return wParam >= 7770 && wParam <= 7779 ? Notice(wParam, lParam) : m_frame.OnCompileData(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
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

class TradingTestEngineTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        for (int i = 0; i < 60; ++i)
            closes.push_back(10 + 3 * std::sin(i / 4.0) + (i % 3) * 0.2);
        AddStocks({{"600001", closes}});
        AddFormula("DEV", 1, "GAP:CLOSE-MA(CLOSE,N);");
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

    std::vector<double> closes;
    CExpression* formula = nullptr;
    FrameHost host{frame};
    std::unique_ptr<CExchCalcMain> engine;
};

TEST_F(TradingTestEngineTest, EachCombinationIsEvaluatedByThePageFrameWithItsOwnValues)
{
    const std::vector<int32_t> dates = BarDates(closes.size());
    engine = std::make_unique<CExchCalcMain>();
    engine->SetNotifyTarget(host.m_hWnd, RWM_COMPILE_DATA);
    engine->SetFormula(formula);
    ExchShared().startDate = dates[10];
    ExchShared().endDate = dates.back();
    ExchBuySet buy;
    buy.testDays = 100;
    buy.line = "GAP";
    buy.condition.op = kExchCrossUp;
    buy.condition.first = "0";
    engine->ApplySettings(buy);
    ExchMarketSet market;
    StockCode code;
    code.Set(kMarketType, "600001");
    market.stocks = {FindStockByCode(&code, FALSE)};
    ASSERT_NE(market.stocks[0], nullptr);
    engine->ApplySettings(market);
    engine->InitOptimizeFromFormula(true);  // N over 2..4
    ASSERT_EQ(engine->Settings().optimize.CombinationCount(), 3);

    ASSERT_EQ(StartExchTest(engine.get()), 0);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return engine->State() == kExchIdle && !host.notices.empty() &&
                                                       host.notices.back() != "7771:0"; },
                                           std::chrono::seconds(60)));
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

}  // namespace
