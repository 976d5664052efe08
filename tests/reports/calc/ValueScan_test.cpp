// The formula value scan started the way the library starts a screening:
// every stock's last formula values and tradable capital arrive as one row
// each, then the end row.

#include <random>

#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

// The finance block item the value scan reads the stock's tradable capital
// from (in hundreds, as the finance files keep it).
constexpr int kTradableCapitalField = 9;

class ValueReceiver : public ScreeningWindowRecorder {
public:
    struct Row {
        int32_t index;
        std::vector<double> values;
    };
    std::vector<Row> rows;
    std::function<void()> onRow;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA && wParam == 15) {
            const auto* row = reinterpret_cast<const ValueRow*>(lParam);
            Row copy{row->index, {}};
            for (int i = 0; i < row->values.GetSize(); ++i)
                copy.values.push_back(row->values[i]);
            rows.push_back(std::move(copy));
            if (onRow)
                onRow();
        }
        return ScreeningWindowRecorder::WindowProc(message, wParam, lParam);
    }
};

class ValueScanTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        ASSERT_TRUE(receiver.CreateEx(0, nullptr, "values", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        ScreeningWindow() = &receiver;
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        previousHost = GetDataRequestTarget();
        SetDataRequestTarget(host.m_hWnd);
    }
    void TearDown() override
    {
        SetDataRequestTarget(previousHost);
        host.DestroyWindow();
        ScreeningWindow() = &window;
        receiver.DestroyWindow();
        ScreeningFixture::TearDown();
    }

    // Two unions: the 3- and 5-bar averages, then the close.
    void Scan()
    {
        list.Clear();
        auto averages = std::make_unique<ConditionUnion>();
        averages->items.push_back(std::make_unique<ConditionItem>(Condition("AVG", 1, "M3", 0)));
        averages->items.push_back(std::make_unique<ConditionItem>(Condition("AVG", 1, "M5", 0)));
        list.unions.push_back(std::move(averages));
        auto close = std::make_unique<ConditionUnion>();
        close->items.push_back(std::make_unique<ConditionItem>(Condition("PX", 1, "PX", 0)));
        list.unions.push_back(std::move(close));
        ScreeningRequest request;
        request.flags = kScreenValueScan | kScreenUnions;
        request.unions = &list;
        request.ranges = &ranges;
        receiver.rows.clear();
        ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(&request)), 1);
        ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; },
                                               std::chrono::seconds(60)));
    }

    ValueReceiver receiver;
    FinanceBlockHost host{kTradableCapitalField};
    HWND previousHost = nullptr;
    ConditionUnionList list;
};

double Average(const std::vector<double>& closes, size_t n)
{
    double sum = 0;
    for (size_t i = closes.size() - n; i < closes.size(); ++i)
        sum += closes[i];
    return sum / static_cast<double>(n);
}

// A generated market: each row holds the averages and close the test works
// out from the stock's closes, then the capital; a stock without bars
// still gets its row with zeros, one too short for the 5-bar average a 0
// there.
TEST_F(ValueScanTest, EachStockGetsItsLastValuesAndCapitalThenTheEndRow)
{
    std::mt19937 random(106);
    std::uniform_real_distribution<double> price(5.0, 50.0);
    std::vector<StockBars> stocks;
    for (int s = 0; s < 24; ++s) {
        char code[8];
        std::snprintf(code, sizeof code, "6%05d", s + 1);
        StockBars bars(code, {});
        for (int i = 0; i < 40; ++i)
            bars.closes.push_back(std::round(price(random) * 100) / 100);
        stocks.push_back(std::move(bars));
        host.values[code] = static_cast<float>(1000 + s);
    }
    stocks.push_back({"600901", {}});             // no bars
    stocks.push_back({"600902", {11, 12, 13}});   // too short for the 5-bar average
    host.values.erase("600001");                  // no finance block
    AddStocks(stocks);
    AddFormula("AVG", 1, "M3:MA(CLOSE,3);M5:MA(CLOSE,5);");
    AddFormula("PX", 1, "PX:CLOSE;");

    Scan();
    ASSERT_EQ(receiver.rows.size(), stocks.size() + 1);
    for (size_t i = 0; i < stocks.size(); ++i) {
        const StockBars& s = stocks[i];
        SCOPED_TRACE(s.code);
        const ValueReceiver::Row& row = receiver.rows[i];
        EXPECT_EQ(row.index, static_cast<int32_t>(i));
        ASSERT_EQ(row.values.size(), 4u) << "three conditions and the capital";
        const bool full = s.closes.size() >= 5;
        const bool any = !s.closes.empty();
        EXPECT_NEAR(row.values[0], any ? Average(s.closes, 3) : 0.0, 1e-6);
        EXPECT_NEAR(row.values[1], full ? Average(s.closes, 5) : 0.0, 1e-6);
        EXPECT_NEAR(row.values[2], any ? s.closes.back() : 0.0, 1e-6);
        auto capital = host.values.find(s.code);
        EXPECT_EQ(row.values[3], capital == host.values.end() ? 0.0 : capital->second * 100.0);
    }
    EXPECT_EQ(receiver.rows.back().index, static_cast<int32_t>(stocks.size()) + 2) << "the end row";
    EXPECT_EQ(receiver.ended, 0) << "the value scan sends no end message";
}

TEST_F(ValueScanTest, AStopEndsTheScanWithoutTheEndRow)
{
    std::vector<StockBars> stocks;
    for (int s = 0; s < 10; ++s) {
        char code[8];
        std::snprintf(code, sizeof code, "6%05d", s + 1);
        stocks.push_back({code, {10, 11, 12, 13, 14}});
    }
    AddStocks(stocks);
    AddFormula("AVG", 1, "M3:MA(CLOSE,3);M5:MA(CLOSE,5);");
    AddFormula("PX", 1, "PX:CLOSE;");
    receiver.onRow = [this] {
        if (receiver.rows.size() == 3)
            frame.OnCompileData(9, 0);
    };
    Scan();
    receiver.onRow = nullptr;
    ASSERT_EQ(receiver.rows.size(), 3u);
    EXPECT_EQ(receiver.rows.back().index, 2);

    // Without conditions nothing is scanned and no end row comes.
    ScreeningRequest empty;
    empty.flags = kScreenValueScan;
    empty.ranges = &ranges;
    receiver.rows.clear();
    ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(&empty)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    EXPECT_TRUE(receiver.rows.empty());
}

}  // namespace
