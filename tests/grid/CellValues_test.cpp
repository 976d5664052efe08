// Cell texts of report rows: number formatting and the stock row fill.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "GridTestSupport.h"
#include "core/FinanceTable.h"
#include "grid/columns/ReportColumn.h"

namespace {

using grid_test::QuoteItem;

// One call of FormatNumberText. The mark comes from comparing value with reference while both are
// still undivided, and the digits come from value over divisor: 10500 against 10000 with divisor
// 1000 gives + and 10.50.
struct FormatCase {
    const char* name;
    int32_t value;
    int32_t reference;
    // Zero is taken as 1, while a negative divisor gives the no-value text.
    int32_t divisor;
    // A negative count asks for whole digits padded with zeros, so -3 turns 7 into 007.
    int16_t decimals;
    // Bits: 1 drops the rise mark and 2 the fall mark, each leaving a space in its place; 4
    // appends a percent sign; 8 turns the no-value text for zero into a single space.
    int flags;
    const char* expected;
};

class FormatNumberTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTextTest, GivesMarkAndQuotient)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(std::string(FormatNumberText(c.value, c.reference, c.divisor, c.decimals, c.flags).GetString()),
              c.expected);
}

// A value equal to its reference gets a space where the mark would stand. With no decimals, zero
// is judged after the division: 40 over 100 has the whole quotient 0 and gives the no-value text,
// while 250 over 100 gives +2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberTextTest,
    ::testing::Values(FormatCase{"rise", 10500, 10000, 1000, 2, 0, "+10.50"},
                      FormatCase{"fall", 9500, 10000, 1000, 2, 0, "-9.50"},
                      FormatCase{"level", 10000, 10000, 1000, 2, 0, " 10.00"},
                      FormatCase{"negativeValueShowsMagnitude", -500, 0, 1000, 2, 0, "-0.50"},
                      FormatCase{"zeroIsNoValue", 0, 10000, 1000, 2, 0, " －"},
                      FormatCase{"zeroBlankWithFlag8", 0, 0, 1, 2, 8, " "},
                      FormatCase{"divisorZeroCountsAsOne", 42, 0, 0, 0, 0, "+42"},
                      FormatCase{"negativeDivisorIsNoValue", 42, 0, -1, 0, 0, " －"},
                      FormatCase{"zeroPadded", 7, 0, 1, -3, 0, "+007"},
                      FormatCase{"integerQuotientZeroAtNoDecimals", 40, 0, 100, 0, 0, " －"},
                      FormatCase{"roundedAtNoDecimals", 250, 0, 100, 0, 0, "+2"},
                      FormatCase{"noRiseMark", 5, 0, 1, 0, 1, " 5"},
                      FormatCase{"noFallMark", -5, 0, 1, 0, 2, " 5"},
                      FormatCase{"percent", 125, 0, 100, 2, 4, "+1.25%"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reference passed is 0 throughout, so the mark follows the sign of the value. With no
// decimals 2.6 rounds to 3, yet 0.9 counts as no value because its whole part is 0 before
// rounding. The no-value text takes no percent sign.
TEST(FormatDoubleTextTest, RoundsWholeNumbersAndNeverMarksTheNoValueText)
{
    struct Case {
        const char* name;
        double value;
        int32_t divisor;
        int16_t decimals;
        int flags;
        const char* expected;
    };
    const Case cases[] = {
        {"rounded whole number", 2.6, 1, 0, 0, "+3"},
        {"whole part zero", 0.9, 1, 0, kPercentSign, " －"},
        {"amount in ten thousands", 16500000.0, 10000, 2, 0, "+1650.00"},
        {"fall without its mark", -1.5, 1, 1, kNoFallMark, " 1.5"},
        {"percent after a value", 12.5, 1, 1, kPercentSign, "+12.5%"},
        {"not a number", std::nan(""), 1, 2, 0, " －"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(FormatDoubleText(c.value, 0, c.divisor, c.decimals, c.flags).GetString()), c.expected)
            << c.name;
}

// The table side of a fill: a column per listed id, and the texts set.
class FakeTable : public RowCellSink {
public:
    // The position of an id in the list is the column index the fill works with.
    explicit FakeTable(std::vector<int> ids) : m_ids(std::move(ids)) {}
    // The stored text is reported even for an id that is not shown; an empty string means none is
    // stored. With a repeated id the first position wins, and -1 means not shown.
    int FindColumn(int columnId, CString* storedText) override
    {
        if (storedText)
            *storedText = m_stored.count(columnId) ? m_stored[columnId] : CString();
        for (size_t k = 0; k < m_ids.size(); ++k)
            if (m_ids[k] == columnId)
                return static_cast<int>(k);
        return -1;
    }
    // Translates the index from FindColumn back to its id; passing -1 here would read outside
    // m_ids. The row and the last argument are ignored.
    void SetCellText(int, int column, const CString& text, int) override
    {
        m_texts[m_ids[static_cast<size_t>(column)]] = text;
    }
    // What the cell shows: the text as the column's style draws it.
    std::string Shown(int id)
    {
        if (!m_texts.count(id))
            return "<unset>";
        return VisibleCellText(m_texts[id], DefaultColumnStyle(id)).GetString();
    }
    std::string Raw(int id) { return m_texts.count(id) ? m_texts[id].GetString() : "<unset>"; }

    std::map<int, CString> m_stored;

private:
    std::vector<int> m_ids;
    std::map<int, CString> m_texts;
};

// The twelve order counts of the common part fill only the columns shown,
// rounded, and leave a count that rounds to 0 alone.
TEST(StockRowFill, OrderCountsFillTheColumnsShown)
{
    auto stocks = grid_test::MakeStocks(1, 10000);
    QuoteItem item;
    // The counts are 4-byte floats from byte 144, and slot n belongs to column 10216 + n: slot 4
    // at byte 160 goes to 10220 and slot 5 at byte 164 to 10221.
    item.Put(144, 1234.4f);
    item.Put(144 + 4 * 4, 0.2f);
    item.Put(144 + 4 * 5, 77.0f);
    FakeTable table({10216, 10220});
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.quote = item.quote();
    params.common = item.common();
    FillStockRow(table, params);
    EXPECT_EQ(table.Raw(10216), "1234");
    EXPECT_EQ(table.Raw(10220), "<unset>") << "0.2 reads as 0";
    EXPECT_EQ(table.Raw(10221), "<unset>") << "not shown";
}

// Previous close 10.00 in a price unit of 1000, two decimals.
struct FillCase {
    const char* name;
    // Runs after the default price of 10500 is written and before params is filled, so it can
    // override the price or change the stock.
    std::function<void(QuoteItem&, CStockInfo&)> setUp;
    int column;
    const char* shown;
};

class StockRowFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(StockRowFillTest, ShowsTheFigure)
{
    const FillCase& c = GetParam();
    auto stocks = grid_test::MakeStocks(1, 10000);
    CStockInfo& stock = *stocks[0];
    QuoteItem item;
    item.Quote(grid_test::kPrice, 10500);
    c.setUp(item, stock);
    FakeTable table({10049, 10050, 10057, 10070, 10051, 10060, 10071, 10072, 10069});
    RowFillParams params;
    params.stock = &stock;
    params.priceUnit = 1000;
    params.decimals = 2;
    // Read after setUp, so a case that zeroes m_nRefPrice removes the previous close from both the
    // stock and the parameters.
    params.previousClose = stock.m_nRefPrice;
    params.quote = item.quote();
    params.common = item.common();
    params.minutesPerDay = 240;
    FillStockRow(table, params);
    EXPECT_EQ(table.Shown(c.column), c.shown) << "raw text \"" << table.Raw(c.column) << "\"";
}

// The change column drops its mark (0.50) while the percent column keeps it, 500 / 10000 = +5.00.
// A missing price or divisor gives the no-value text, except that the volume ratio without an
// average leaves its cell unwritten.
INSTANTIATE_TEST_SUITE_P(
    Figures, StockRowFillTest,
    ::testing::Values(
        FillCase{"changeAt1050", [](QuoteItem&, CStockInfo&) {}, 10050, "0.50"},
        FillCase{"percentAt1050", [](QuoteItem&, CStockInfo&) {}, 10057, "+5.00"},
        FillCase{"priceAt1050", [](QuoteItem&, CStockInfo&) {}, 10049, "10.50"},
        FillCase{"changeWithoutTrade", [](QuoteItem& q, CStockInfo&) { q.Quote(grid_test::kPrice, 0); }, 10050,
                 " －"},
        FillCase{"percentWithoutTrade", [](QuoteItem& q, CStockInfo&) { q.Quote(grid_test::kPrice, 0); }, 10057,
                 " －"},
        FillCase{"percentWithoutPreviousClose", [](QuoteItem&, CStockInfo& s) { s.m_nRefPrice = 0; }, 10057, " －"},
        FillCase{"amplitudeWithoutPreviousClose",
                 [](QuoteItem& q, CStockInfo& s) {
                     s.m_nRefPrice = 0;
                     q.Quote(grid_test::kHigh, 10800);
                     q.Quote(grid_test::kLow, 10200);
                 },
                 10070, " －"},
        FillCase{"amplitude",
                 [](QuoteItem& q, CStockInfo&) {
                     // (10800 - 10200) / 10000 is 6.00 percent of the previous close.
                     q.Quote(grid_test::kHigh, 10800);
                     q.Quote(grid_test::kLow, 10200);
                 },
                 10070, "6.00"},
        FillCase{"lotSizeZeroDividesBy100",
                 [](QuoteItem& q, CStockInfo&) { q.Quote(grid_test::kVolume, 1000000); }, 10051, "10000"},
        FillCase{"lotSizeTen",
                 [](QuoteItem& q, CStockInfo&) {
                     q.Quote(grid_test::kVolume, 1000000);
                     q.Quote(grid_test::kLotSize, 10);
                 },
                 10051, "100000"},
        FillCase{"volumeRatio",
                 [](QuoteItem& q, CStockInfo& s) {
                     // With no lot size set, the volume is 10000 lots. Minute index 119 counts
                     // from 0, so 120 of 240 minutes have passed, and 10000 / 5000 * 240 / 120 =
                     // 4.00.
                     q.Quote(grid_test::kVolume, 1000000);
                     q.MinuteIndex(119);
                     s.m_nAvgVolume5 = 5000;
                 },
                 10060, "4.00"},
        FillCase{"volumeRatioWithoutAverageLeftAlone",
                 [](QuoteItem& q, CStockInfo& s) {
                     q.Quote(grid_test::kVolume, 1000000);
                     s.m_nAvgVolume5 = 0;
                 },
                 10060, "<unset>"},
        FillCase{"orderDifference",
                 [](QuoteItem& q, CStockInfo&) {
                     q.Quote(grid_test::kBid1Volume, 30000);
                     q.Quote(grid_test::kAsk1Volume, 10000);
                     q.Quote(grid_test::kLotSize, 100);
                 },
                 10072, "200"},
        FillCase{"orderRatio",
                 [](QuoteItem& q, CStockInfo&) {
                     // Difference over sum: (300 - 100) / (300 + 100) = 50.00 percent. With no
                     // orders the sum is 0, hence the no-value text in the next case.
                     q.Quote(grid_test::kBid1Volume, 30000);
                     q.Quote(grid_test::kAsk1Volume, 10000);
                     q.Quote(grid_test::kLotSize, 100);
                 },
                 10071, "50.00"},
        FillCase{"orderRatioWithoutOrders", [](QuoteItem&, CStockInfo&) {}, 10071, " －"},
        FillCase{"averagePriceWithoutVolume", [](QuoteItem&, CStockInfo&) {}, 10069, " －"},
        FillCase{"averagePrice",
                 [](QuoteItem& q, CStockInfo&) {
                     // 10250 / 1000 = 10.25, with no further division by the price unit.
                     q.Quote(grid_test::kVolume, 1000);
                     q.QuoteFloat(grid_test::kAmount, 10250.0f);
                 },
                 10069, "10.25"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StockRowFill, ChangeCarriesItsRiseMarkForTheTriangle)
{
    auto stocks = grid_test::MakeStocks(1, 10000);
    QuoteItem item;
    FakeTable table({10050, 10057});
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.previousClose = 10000;
    // Taken before any price is written, so the loop relies on it reading the item's current
    // bytes.
    params.quote = item.quote();
    params.common = item.common();
    // 9800 lies 200 below the close of 10000, giving -0.20 and -2.00. Both rounds fill the same
    // table, so the second must overwrite the texts of the first.
    for (auto [price, change, percent] : {std::tuple{10500, "+0.50", "+5.00"}, std::tuple{9800, "-0.20", "-2.00"}}) {
        item.Quote(grid_test::kPrice, price);
        FillStockRow(table, params);
        EXPECT_EQ(table.Raw(10050), change);
        EXPECT_EQ(table.Raw(10057), percent);
    }
}

TEST(StockRowFill, StoredTextReplacesOnlyItsColumn)
{
    auto stocks = grid_test::MakeStocks(1, 10000);
    QuoteItem item;
    item.Quote(grid_test::kPrice, 10500);
    FakeTable table({10049, 10050});
    // A stored text wins over the computed price of 10.50; the change beside it is still computed
    // from the same quote.
    table.m_stored[10049] = "停牌";
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.previousClose = 10000;
    params.quote = item.quote();
    params.common = item.common();
    FillStockRow(table, params);
    EXPECT_EQ(table.Raw(10049), "停牌");
    EXPECT_EQ(table.Raw(10050), "+0.50");
}

TEST(StockRowFill, SkipsColumnsTheTableDoesNotShow)
{
    auto stocks = grid_test::MakeStocks(1, 10000);
    QuoteItem item;
    item.Quote(grid_test::kPrice, 10500);
    FakeTable table({10057});
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.previousClose = 10000;
    params.quote = item.quote();
    params.common = item.common();
    // The return value counts the cells written, one for the single column shown.
    EXPECT_EQ(FillStockRow(table, params), 1);
}

// The style decides whether a leading + or - is dropped, while the text itself decides two cases:
// a leading ! reduces the cell to one space, and the no-value text passes unchanged.
TEST(VisibleCellText, FollowsTheColumnStyle)
{
    EXPECT_EQ(std::string(VisibleCellText("+1.25", 0x400).GetString()), "1.25") << "price column";
    EXPECT_EQ(std::string(VisibleCellText("+1.25", 0xC00).GetString()), "+1.25") << "change-percent column";
    EXPECT_EQ(std::string(VisibleCellText("-0.12", 0x600).GetString()), "0.12") << "change column";
    EXPECT_EQ(std::string(VisibleCellText("!abc", 0x400).GetString()), " ") << "a leading ! blanks the cell";
    EXPECT_EQ(std::string(VisibleCellText(" －", 0x100).GetString()), " －") << "the no-value text stays";
}

}  // namespace

namespace {

// A fill of a market class with the given market type, quote fields and shown columns.
struct ClassFill {
    uint16_t market;
    std::vector<int> columns;
    std::function<void(QuoteItem&)> setUp;
};

// Builds one stock of the given market and fills its row through FillRowByMarket. The market goes
// only into the stock's code, so the fill has to choose its class from there.
FakeTable RunFill(const ClassFill& fill, int32_t previousClose = 10000)
{
    auto stocks = grid_test::MakeStocks(1, previousClose);
    stocks[0]->m_code.m_wMarket = fill.market;
    QuoteItem item;
    fill.setUp(item);
    FakeTable table(fill.columns);
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.decimals = 2;
    params.previousClose = previousClose;
    params.quote = item.quote();
    params.common = item.common();
    FillRowByMarket(table, params);
    return table;
}

// Column 10049 is not in the list, so the price 10250 has only 10170 to go to; 250 over 10000
// gives +2.50.
TEST(MarketFills, IndexFillsTheFuturesTwinWhenOnlyItIsShown)
{
    FakeTable table = RunFill({0x1110, {10170, 10057}, [](QuoteItem& q) { q.Quote(grid_test::kPrice, 10250); }});
    EXPECT_EQ(table.Raw(10170), "+10.25");
    EXPECT_EQ(table.Raw(10057), "+2.50");
}

// These cells are written with the no-value text, not left unset.
TEST(MarketFills, IndexLeavesStockOnlyColumnsWithoutValue)
{
    FakeTable table = RunFill({0x1110, {10055, 10071}, [](QuoteItem& q) { q.Quote(grid_test::kPrice, 10250); }});
    EXPECT_EQ(table.Raw(10055), " －");
    EXPECT_EQ(table.Raw(10071), " －");
}

TEST(MarketFills, FuturesDivideTheirVolumesByTheVolumeUnit)
{
    FakeTable table = RunFill({0x4101, {10171, 10051, 10178}, [](QuoteItem& q) {
                                   q.Quote(grid_test::kPrice, 10100);
                                   q.Quote(grid_test::kVolume, 5000);
                                   // Volume unit at quote byte 68: 5000 / 10 = 500 in column
                                   // 10171.
                                   q.Quote(68, 10);
                               }});
    EXPECT_EQ(table.Raw(10171), "+500");
    EXPECT_EQ(table.Raw(10051), "+5000") << "the stock column keeps divisor 1";
    EXPECT_EQ(table.Raw(10178), "+1.00") << "two decimals";
}

TEST(MarketFills, ForexHasNoVolumes)
{
    FakeTable table = RunFill({0x8101, {10051, 10055, 10070}, [](QuoteItem& q) {
                                   q.Quote(grid_test::kPrice, 10100);
                                   q.Quote(grid_test::kVolume, 5000);
                                   q.Quote(16, 10090);
                               }});
    EXPECT_EQ(table.Raw(10051), " －");
    EXPECT_EQ(table.Raw(10070), " －");
    EXPECT_EQ(table.Raw(10055), "+10.09") << "bid from quote byte 16";
}

TEST(MarketFills, HongKongDeeperLevelsStepFromTheFirstPrice)
{
    FakeTable table = RunFill({0x2101, {10102, 10104, 10106, 10108, 10110, 10114}, [](QuoteItem& q) {
                                   q.Quote(grid_test::kPrice, 1500);
                                   // Only the first price of each side is put in the quote. Lower
                                   // bids step down by 10 raw units, 0.01 each, to 1.46 at the
                                   // fifth column; the second ask is 1510 + 10, shown as 1.52.
                                   q.Quote(24, 1500);  // bid
                                   q.Quote(28, 1510);  // ask
                               }},
                              1500);
    EXPECT_EQ(table.Shown(10102), "1.50");
    EXPECT_EQ(table.Shown(10104), "1.49");
    EXPECT_EQ(table.Shown(10106), "1.48");
    EXPECT_EQ(table.Shown(10108), "1.47");
    EXPECT_EQ(table.Shown(10110), "1.46");
    EXPECT_EQ(table.Shown(10114), "1.52") << "ask side steps up";
}

TEST(StatisticsFill, CountsGoToTheColumnOfTheirSign)
{
    uint8_t data[24] = {};
    // Five 16-bit counts, placed from byte 8. The two columns of a count need not be neighbours:
    // count 0 is -3 and goes to 10130 while its positive column 10128 stays unset. Count 3 lands
    // in 10133 and count 4 in 10137.
    const int16_t counts[5] = {-3, 4, 0, 2, -1};
    std::memcpy(data + 8, counts, sizeof(counts));
    FakeTable table({10128, 10129, 10130, 10131, 10132, 10133, 10134, 10135, 10136, 10137});
    FillRowByKind(table, 1, 101, data, 0x18);
    EXPECT_EQ(table.Raw(10130), "-3");
    EXPECT_EQ(table.Raw(10128), "<unset>") << "a count of the other sign leaves the cell";
    EXPECT_EQ(table.Raw(10129), "4");
    EXPECT_EQ(table.Raw(10132), "<unset>");
    EXPECT_EQ(table.Raw(10133), "2");
    EXPECT_EQ(table.Raw(10137), "-1");
    EXPECT_EQ(FillRowByKind(table, 1, 99, data, 0x18), 0) << "other kinds fill nothing";
}

TEST(StatisticsFill, ZeroValuesLeaveTheirCells)
{
    uint8_t data[8 + 12 * 4] = {};
    // Floats from byte 8, the first for column 10204 and the second for 10205. The 0 writes
    // nothing, not even the no-value text.
    const float values[2] = {1.25f, 0.0f};
    std::memcpy(data + 8, values, sizeof(values));
    FakeTable table({10204, 10205});
    FillRowByKind(table, 1, 106, data, 0x18);
    EXPECT_EQ(table.Raw(10204), "1.250");
    EXPECT_EQ(table.Raw(10205), "<unset>");
}

TEST(MoneyFlowFill, NetInflowAndOutflowsInTheFallColour)
{
    uint8_t item[kMoneyFlowItemSize] = {};
    // Inflow and outflow at bytes 48 and 52, shown in units of 10000: 3 in, 1 out as -1, net +2.
    // The rest of the item is zero, and column 10250 comes to the same net.
    const float large[2] = {30000.0f, 10000.0f};
    std::memcpy(item + 48, large, sizeof(large));
    FakeTable table({10244, 10245, 10246, 10250});
    FillMoneyFlowRow(table, 1, item, 0x18);
    EXPECT_EQ(table.Raw(10244), "+3");
    EXPECT_EQ(table.Raw(10245), "-1");
    EXPECT_EQ(table.Raw(10246), "+2");
    EXPECT_EQ(table.Raw(10250), "+2");
}

}  // namespace

// 换手率 and 市盈率 from the finance table: 1,000,000 shares traded of
// 100,000,000 circulating (10,000 in the record's unit of ten thousand) is
// 1.00; 10.50 over earnings of 0.50 a share is 21.00.
struct FinanceCase {
    const char* name;
    // When false, the finance table stays empty and the two figures below are not used.
    bool withRecord;
    float circulating;
    float earnings;
    int32_t price;
    const char* turnover;
    const char* priceEarnings;
};

class FinanceFillTest : public ::testing::TestWithParam<FinanceCase> {
protected:
    // Runs even when an ASSERT ends the body early, so a record cannot stay in the shared table
    // for later tests.
    void TearDown() override { FreeFinanceMap(FALSE); }
};

TEST_P(FinanceFillTest, ShowsTurnoverAndPriceEarnings)
{
    const FinanceCase& c = GetParam();
    auto stocks = grid_test::MakeStocks(1, 10000);
    ResetFinanceTable();
    if (c.withRecord) {
        FinanceRecord record{};
        record.m_nValid = 1;
        // Every value starts as the no-value marker, so only the two set below can feed the
        // figures.
        for (float& value : record.m_fValues)
            value = static_cast<float>(FINANCE_NO_VALUE);
        // Indexes are column ids minus a base, and the base differs between these two fields.
        record.m_fValues[FINANCE_COL_FLOATING_A_SHARES - 11149] = c.circulating;
        record.m_fValues[FINANCE_COL_EARNINGS_PER_SHARE - 11161] = c.earnings;
        ASSERT_TRUE(AddFinanceRecord("600000", record));
    }
    QuoteItem item;
    item.Quote(grid_test::kPrice, c.price);
    item.Quote(grid_test::kVolume, 1000000);
    FakeTable table({10122, 10124});
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.previousClose = 10000;
    params.quote = item.quote();
    params.common = item.common();
    FillStockRow(table, params);
    EXPECT_EQ(table.Shown(10122), c.turnover) << "raw \"" << table.Raw(10122) << "\"";
    EXPECT_EQ(table.Shown(10124), c.priceEarnings) << "raw \"" << table.Raw(10124) << "\"";
}

// Each figure fails alone: without circulating shares the price/earnings figure is still 21.00,
// and without earnings or a price the turnover is still 1.00. Only a missing record takes away
// both.
INSTANTIATE_TEST_SUITE_P(
    Figures, FinanceFillTest,
    ::testing::Values(FinanceCase{"both", true, 10000.0f, 0.5f, 10500, "1.00", "21.00"},
                      FinanceCase{"noFinanceRecord", false, 0, 0, 10500, " －", " －"},
                      FinanceCase{"noCirculatingShares", true, 0.0f, 0.5f, 10500, " －", "21.00"},
                      FinanceCase{"noEarnings", true, 10000.0f, 0.0f, 10500, "1.00", " －"},
                      FinanceCase{"noPrice", true, 10000.0f, 0.5f, 0, "1.00", " －"}),
    [](const auto& info) { return std::string(info.param.name); });
