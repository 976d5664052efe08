// Technical sort started through the page frame: each stock's report
// columns (built-in functions with a constant length) and formula outputs
// at the end of the report's window, one row per stock; a begin date in the
// window field is read as a date.

#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "reports/calc/ConditionEvaluation.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

// The report grid as the sort sees it: per stock the numbers and texts of
// every column record, by column id.
class SortReceiver : public ScreeningWindowRecorder {
public:
    // A column without a value for the stock has no entry in the map, so tests read a cell with
    // at(), which throws if it is missing, or check for absence with empty() or count().
    struct Row {
        std::map<int32_t, double> numbers;
        std::map<int32_t, CString> texts;
    };
    // Rows stay in the order in which the stocks' messages arrive, which lets a test compare them
    // with the stock list by index.
    std::vector<Row> rows;
    // Sort does not clear this list, so it grows over all sorts of one test and back() is the
    // latest notice.
    std::vector<std::vector<ResultColumns::Definition>> notices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Code 4 brings one stock with its column records, and one row is pushed even if those
        // records hold no value at all.
        if (message == RWM_COMPILE_DATA && wParam == 4) {
            const auto* progress = reinterpret_cast<const ScreeningProgress*>(lParam);
            Row row;
            // The values are spread over several records, so they are merged into one row by id;
            // if two records carried the same id, the later one would win.
            for (void* p : *progress->hit->columns) {
                const auto* columns = static_cast<const ResultColumns*>(p);
                for (const auto& [id, value] : columns->numbers)
                    if (value.value != kInvalidValue)
                        row.numbers[id] = value.value;
                for (const auto& [id, text] : columns->texts)
                    if (!text.IsEmpty())
                        row.texts[id] = text;
            }
            rows.push_back(row);
        } else if (message == RWM_COMPILE_DATA && wParam == 30) {
            // The definitions are copied, so the test can look at them after the message has
            // returned.
            notices.push_back(reinterpret_cast<const ColumnNotice*>(lParam)->columns->definitions);
        }
        // Both codes still go on to the base recorder, whose ended and selected the tests rely on;
        // without this call Sort would wait in vain for the end.
        return ScreeningWindowRecorder::WindowProc(message, wParam, lParam);
    }
};

// The fixture puts a receiver in place of the usual screening window and prepares two built-in
// columns and one formula output, which Sort then requests with different windows.
class TechnicalSortTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        ASSERT_TRUE(receiver.CreateEx(0, nullptr, "report", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        ScreeningWindow() = &receiver;
        std::vector<double> closes;
        // Bar i closes at 10 + i, so an expected number tells its bar: 18 is bar 8 and 19 is bar
        // 9, the last.
        for (int i = 0; i < 10; ++i)
            closes.push_back(10 + i);
        AddStocks({{"600001", closes}});
        AddFormula("PX", 1, "PX:CLOSE;");
        length.type = kNodeNumber;
        length.number = 1;
        // The argument nodes are passed by address, which is why they are fixture members that
        // live as long as the lists and columns using them.
        args.Add(&length);
        dateArgs.Add(&dateLength);
        dateLength.type = kNodeNumber;
        // Both ids start at 0 and are filled in by the sort: the two columns get kScanColumnId and
        // the id after it, and the formula output follows at kScanColumnId + 2.
        columns = {{0, "最高", &args, Routine("BETWEENHIGH")}, {0, "起始日", &dateArgs, Routine("BETWEENBEGINDATE")}};
        formula = Condition("PX", 1, "PX", 0);
        formulas = {&formula};
        parameters.columns = &columns;
        parameters.formulas = &formulas;
    }
    void TearDown() override
    {
        // The fixture's own window goes back first, so the shared pointer does not refer to the
        // receiver once it is destroyed.
        ScreeningWindow() = &window;
        receiver.DestroyWindow();
        ScreeningFixture::TearDown();
    }
    BuiltinRoutine Routine(const char* name)
    {
        CValue* value = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so an unknown name is only
        // recorded as a failure here.
        EXPECT_TRUE(m_builtins->Lookup(name, value)) << name;
        CFunExpresion* function = CFunExpresion::FromValue(value);
        return function ? function->GetRoutine() : nullptr;
    }
    // The days argument takes either a number of days before the end date or a begin date written
    // as a number such as 20991231. A failed ASSERT in here leaves only this helper, and the
    // calling test goes on.
    void Sort(uint16_t flags, int32_t date, int32_t days)
    {
        receiver.rows.clear();
        receiver.ended = 0;
        ScreeningRequest request;
        request.flags = static_cast<uint16_t>(kScreenTechSort | flags);
        request.date = date;
        request.days = days;
        request.parameters = &parameters;
        request.ranges = &ranges;
        ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(&request)), 1);
        // The call above only starts the sort. The rows arrive as messages while this loop pumps
        // them, and the second wait lets the calculation become idle before another sort starts or
        // the local request goes away.
        ASSERT_TRUE(testing_support::PumpUntil([this] { return receiver.ended > 0; }));
        ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    }

    SortReceiver receiver;
    ExprNode length, dateLength;
    CalcArgList args, dateArgs;
    std::vector<ReportColumnDef> columns;
    ConditionItem formula;
    std::vector<ConditionItem*> formulas;
    ScanParameters parameters;
};

TEST_F(TechnicalSortTest, ABeginDateCutsTheWindowTheColumnsAndFormulasSee)
{
    const std::vector<int32_t> dates = BarDates(10);
    Sort(0, dates[8], dates[5]);
    EXPECT_EQ(columns[0].id, kScanColumnId) << "the report's columns get their ids";
    EXPECT_EQ(columns[1].id, kScanColumnId + 1);
    ASSERT_EQ(receiver.rows.size(), 1u);
    // The window is bars 5 to 8 with closes 15, 16, 17 and 18. As the closes rise, the high falls
    // on the end bar, and it is the begin date column that shows where the window starts.
    const SortReceiver::Row& row = receiver.rows[0];
    EXPECT_EQ(row.numbers.at(kScanColumnId), 18) << "the highest close of bars 5 to 8";
    CString begin;
    begin.Format("%d", dates[5]);
    EXPECT_EQ(row.texts.at(kScanColumnId + 1), begin) << "a date column is a text";
    EXPECT_EQ(row.numbers.at(kScanColumnId + 2), 18) << "PX at the end bar";
    ASSERT_GE(receiver.notices.size(), 2u);
    // The formula's column comes after the report's own columns, so it is the last definition of
    // the last notice.
    EXPECT_EQ(receiver.notices.back().back().title, "PX.PX");
    EXPECT_EQ(length.number, 1) << "the report's own argument stays";

    // A number of days: the start date that many days before the end.
    Sort(0, dates[8], 3);
    ASSERT_EQ(receiver.rows.size(), 1u);
    // The days are calendar days of 86400 seconds, so the start may fall on a date without a bar;
    // the loop below then takes the first bar on or after it.
    const int32_t start = TimeToDate(DateToTime(dates[8]) - 3 * 86400);
    size_t first = 0;
    while (dates[first] < start)
        ++first;
    begin.Format("%d", dates[first]);
    EXPECT_EQ(receiver.rows[0].texts.at(kScanColumnId + 1), begin);
}

TEST_F(TechnicalSortTest, AnEndDateAfterTheLastBarNeedsFlag0080)
{
    Sort(0, 20991231, 0);
    ASSERT_EQ(receiver.rows.size(), 1u) << "the stock is reported all the same";
    EXPECT_TRUE(receiver.rows[0].numbers.empty());
    Sort(kScreenEndOnOrAfter, 20991231, 0);
    ASSERT_EQ(receiver.rows.size(), 1u);
    EXPECT_EQ(receiver.rows[0].numbers.at(kScanColumnId + 2), 19) << "the last bar ends the window";
}

TEST_F(TechnicalSortTest, EveryStockIsReportedInListOrderWithItsOwnValues)
{
    // More stocks than cores: the rows come from different lanes.
    constexpr int kStocks = 40;
    std::vector<StockBars> stocks;
    for (int s = 0; s < kStocks; ++s) {
        std::vector<double> closes;
        // Neighbouring stocks differ by 1 at the same bar, so a row that got another stock's
        // values would show: stock 3 ends at 17.5 and stock 4 at 18.5.
        for (int i = 0; i < 10; ++i)
            closes.push_back(10 + s + 0.5 * i);
        stocks.push_back({std::to_string(600100 + s), closes});
    }
    AddStocks(stocks);
    Sort(kScreenEndOnOrAfter, 20991231, 0);
    // The count is exactly the 40 new stocks, without the fixture's 600001. Both sizes are
    // asserted because the loop indexes by them.
    ASSERT_EQ(receiver.rows.size(), static_cast<size_t>(kStocks));
    ASSERT_EQ(receiver.selected.size(), static_cast<size_t>(kStocks));
    for (int s = 0; s < kStocks; ++s) {
        SCOPED_TRACE(stocks[static_cast<size_t>(s)].code);
        EXPECT_EQ(receiver.selected[static_cast<size_t>(s)], stocks[static_cast<size_t>(s)].code);
        const double last = 10 + s + 4.5;
        const SortReceiver::Row& row = receiver.rows[static_cast<size_t>(s)];
        // Asserting presence first turns a missing column into a test failure with the stock's
        // code, where at() would throw.
        ASSERT_TRUE(row.numbers.count(kScanColumnId) && row.numbers.count(kScanColumnId + 2));
        EXPECT_DOUBLE_EQ(row.numbers.at(kScanColumnId), last) << "the last bar's high";
        EXPECT_DOUBLE_EQ(row.numbers.at(kScanColumnId + 2), last) << "PX at the last bar";
    }
}

// The request is built by hand because Sort always attaches the parameters.
TEST_F(TechnicalSortTest, WithoutParametersEveryStockIsReportedEmpty)
{
    receiver.rows.clear();
    ScreeningRequest request;
    request.flags = kScreenTechSort;
    request.ranges = &ranges;
    ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([this] { return receiver.ended > 0; }));
    ASSERT_EQ(receiver.rows.size(), 1u);
    EXPECT_TRUE(receiver.rows[0].numbers.empty());
}

}  // namespace
