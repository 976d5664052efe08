// The trading test as the formula library's back-test asks for it: "Compile
// Data" 66 to the page frame with one stock, a formula and a date window;
// the formula's lines over the window come back in the caller's buffers.

#include "formula/engine/CalcValue.h"
#include "reports/calc/TradingTest.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

// Room of each buffer in values. The longest window here has 12 bars, so a buffer is too small
// only where a test lowers its room.
constexpr int kRoom = 64;

// The fixture keeps everything a request points to: Request fills in the question, Run attaches
// the buffers, and the tests compare the buffers with values worked out from the closes.
class TradingTestTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        std::vector<double> closes;
        for (int i = 0; i < 12; ++i)
            closes.push_back(10 + i);
        // Eight more stocks for a screening beside the test: the odd ones end above 10.
        std::vector<StockBars> stocks{{"600001", closes}, {"600002", {}}};
        for (int s = 0; s < 8; ++s) {
            char name[8];
            // The codes run from 600010 to 600017, apart from the two stocks above.
            std::snprintf(name, sizeof name, "6%05d", s + 10);
            stocks.push_back({name, {10, 10, s % 2 ? 12.0 : 8.0}});
        }
        AddStocks(stocks);
        // For bar 3, which closes at 13, TWICE is 26, PLUS is 14 and AVG2 is (12 + 13) / 2 = 12.5.
        AddFormula("TT", 1, "TWICE:CLOSE*2;PLUS:CLOSE+1;AVG2:MA(CLOSE,2);");
        // Only name and type are set, matching the formula added above; a name that is not in the
        // table is answered with 103.
        formula.SetName("TT");
        formula.SetType(1);
        code.Set(kMarketType, "600001");
        dates = BarDates(12);
    }

    // Sends the request as the back-test does; the frame's answer.
    LRESULT Run(TradingTestRequest& request)
    {
        // The three counts work both ways: they go in as the room of each buffer and come back as
        // the number of values written. They must be set again before each run, or the last result
        // would be taken as the room.
        mainRecord[2] = room[0];
        value1Count = room[1];
        value2Count = room[2];
        results = TradingTestResults{};
        results.mainRecord = mainRecord;
        results.main = main;
        results.value1Count = &value1Count;
        results.value1 = value1;
        results.value2Count = &value2Count;
        results.value2 = value2;
        request.results = &results;
        // The answer is complete when the call returns, so the tests read the buffers at once
        // without pumping messages.
        return frame.OnCompileData(66, reinterpret_cast<LPARAM>(&request));
    }

    // The lines go to fixed places: lineName to main, value1 and value2 to the buffers of the same
    // names. An empty v2 asks for no third line.
    TradingTestRequest Request(int32_t start, int32_t end, const char* v2 = "AVG2")
    {
        TradingTestRequest request;
        request.stock = &code;
        request.formula = &formula;
        request.lineName = "TWICE";
        request.value1 = "PLUS";
        request.value2 = v2;
        request.startDate = start;
        request.endDate = end;
        request.period = 6;  // day bars
        return request;
    }

    static std::vector<double> Values(const CalcValue* buffer, int32_t count)
    {
        std::vector<double> values;
        for (int32_t i = 0; i < count; ++i)
            values.push_back(buffer[i].value);
        return values;
    }

    // The closes of bars first..last (10 + bar), each through f.
    template <class F>
    static std::vector<double> Expected(int first, int last, F f)
    {
        // Both ends are included, so bars 3 to 8 give six values.
        std::vector<double> values;
        for (int bar = first; bar <= last; ++bar)
            values.push_back(f(bar));
        return values;
    }

    CExpression formula;
    StockCode code{};
    std::vector<int32_t> dates;
    // Room for main, value1 and value2 in that order, copied into the counts by Run.
    int32_t room[3] = {kRoom, kRoom, kRoom};
    int32_t mainRecord[3] = {};
    int32_t value1Count = 0;
    int32_t value2Count = 0;
    CalcValue main[kRoom], value1[kRoom], value2[kRoom];
    TradingTestResults results;
};

double Close(int bar) { return 10 + bar; }

TEST_F(TradingTestTest, TheLinesOfTheWindowComeBackInTheBuffers)
{
    struct Case {
        const char* what;
        int start, end;  // bar indices; -1 a date before the first bar, 99 one after the last
        int first, last; // the bars expected
    };
    const Case cases[] = {
        {"a window inside the bars", 3, 8, 3, 8},
        {"a start after the end computes from bar 0", 9, 5, 0, 5},
        {"an end after the last bar takes every bar", 4, 99, 4, 11},
        {"a start before the first bar starts at bar 0", -1, 6, 0, 6},
    };
    // The two fixed dates lie well outside the bars on either side, so they match no bar's own
    // date.
    auto date = [this](int bar) { return bar < 0 ? 20000101 : bar >= 12 ? 20991231 : dates[static_cast<size_t>(bar)]; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TradingTestRequest request = Request(date(c.start), date(c.end));
        ASSERT_EQ(Run(request), 0);
        ASSERT_NE(request.firstBar, nullptr);
        // The answer sets firstBar in the request itself, which is why Run takes the request by
        // reference.
        EXPECT_EQ(request.firstBar->m_nDate, dates[static_cast<size_t>(c.first)]) << "the window's first bar";
        EXPECT_EQ(Values(main, mainRecord[2]), Expected(c.first, c.last, [](int b) { return Close(b) * 2; }));
        EXPECT_EQ(Values(value1, value1Count), Expected(c.first, c.last, [](int b) { return Close(b) + 1; }));
        // The average of closes 10 + b and 9 + b is Close(b) - 0.5. Bar 0 has no bar before it and
        // gives the invalid value, while a window from bar 3 starts with 12.5, so the bar before
        // the window must take part.
        EXPECT_EQ(Values(value2, value2Count),
                  Expected(c.first, c.last, [](int b) { return b == 0 ? kInvalidValue : Close(b) - 0.5; }));
    }
}

TEST_F(TradingTestTest, WithoutAValueTwoOutputOnlyTwoBuffersAreFilled)
{
    TradingTestRequest request = Request(dates[2], dates[4], "");
    // The lines asked for here are positive at every bar, so -7 can remain only if nothing was
    // written.
    value2[0].value = -7;
    ASSERT_EQ(Run(request), 0);
    EXPECT_EQ(mainRecord[2], 3);
    EXPECT_EQ(value1Count, 3);
    EXPECT_EQ(value2Count, kRoom) << "untouched";
    EXPECT_EQ(value2[0].value, -7);
}

TEST_F(TradingTestTest, FailuresAnswerTheirCodes)
{
    // Each case spoils one thing in a request that is otherwise valid, and only the case without
    // buffers needs to name the last field.
    struct Case {
        const char* what;
        std::function<void(TradingTestRequest&)> change;
        int32_t mainRoom;
        LRESULT expected;
        bool withBuffers = true;
    };
    StockCode noBars{};
    noBars.Set(kMarketType, "600002");
    CExpression unknown;
    unknown.SetName("NOSUCH");
    unknown.SetType(1);
    const Case cases[] = {
        {"a period the program does not know", [](TradingTestRequest& r) { r.period = 999; }, kRoom, 101},
        {"a stock without bars", [&](TradingTestRequest& r) { r.stock = &noBars; }, kRoom, 100},
        {"an end before the first bar", [](TradingTestRequest& r) { r.endDate = 20000101; }, kRoom, 100},
        {"an end on the first bar leaves one bar", [this](TradingTestRequest& r) { r.endDate = dates[0]; }, kRoom, 100},
        {"a formula the table does not have", [&](TradingTestRequest& r) { r.formula = &unknown; }, kRoom, 103},
        {"an output the formula does not have", [](TradingTestRequest& r) { r.lineName = "Z"; }, kRoom, 103},
        {"a buffer too small for the window", [](TradingTestRequest&) {}, 3, 1},
        {"no buffers", [](TradingTestRequest&) {}, kRoom, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh request for bars 2 to 8 is made for each case, so one change does not carry over
        // into the next. Its seven values do not fit the room of 3.
        TradingTestRequest request = Request(dates[2], dates[8]);
        c.change(request);
        room[0] = c.mainRoom;
        // With a room of 3 the allowed indices are 0 to 2, so index 3 is the first value past the
        // end.
        main[3].value = -7;
        // Run would attach the results, so the case without buffers sends the request directly.
        const LRESULT answer = c.withBuffers ? Run(request) : frame.OnCompileData(66, reinterpret_cast<LPARAM>(&request));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(main[3].value, -7) << "nothing written past the buffer's room, nor on failure";
    }
    EXPECT_EQ(frame.OnCompileData(66, 0), 101) << "no request";
}

// A trading test while a screening runs (the back-test asked between two
// stocks of the scan): each has its own reader, data source, groups and
// formulas, so the screening selects what it selects alone.
TEST_F(TradingTestTest, ATestBesideARunningScreeningLeavesItsGroupsAlone)
{
    AddFormula("PX", 1, "PX:CLOSE;");
    ConditionItem above = Condition("PX", 1, "PX", 0, "10");
    const std::vector<std::string> alone = ScreenOne(above);
    ASSERT_EQ(alone.size(), 5u) << "600001 and the four odd ones";

    std::vector<LRESULT> answers;
    // The callback sends the test from inside the scan, on the window's notice about a stock, so
    // the two calculations really are nested.
    window.onStock = [&] {
        TradingTestRequest request = Request(dates[2], dates[4]);
        answers.push_back(Run(request));
    };
    EXPECT_EQ(ScreenOne(above), alone);
    // The callback refers to the local answers, so it is removed once the screening is over.
    window.onStock = nullptr;
    // One answer for each stock scanned: 600001, 600002 without bars, and the eight others.
    ASSERT_EQ(answers.size(), 10u);
    for (LRESULT answer : answers)
        EXPECT_EQ(answer, 0);
    // Bars 2 to 4 close at 12, 13 and 14, and TWICE doubles them; the buffers hold the last of the
    // ten runs.
    EXPECT_EQ(Values(main, mainRecord[2]), (std::vector<double>{24, 26, 28})) << "the test's own bars";
}

}  // namespace
