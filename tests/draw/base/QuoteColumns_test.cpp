/*
 * Writes quote, trade and finance data by hand and checks the number that GetQuoteColumnValue
 * works out for a column id, then the field masks that GetColumnFieldMasks builds for a list of
 * ids. Prices are integers divided by the price unit, so 1100 with unit 100 reads as 11.0. Input
 * that is missing or would be a zero divisor gives 0. Finance records sit in a shared table, which
 * the fixture frees after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "draw/base/QuoteColumns.h"

namespace {

// A quote record and trade extension written field by field.
struct Quote {
    // Starts as zeros, so a field that a test does not write counts as having no value.
    uint8_t q[QUOTE_RECORD_SIZE] = {};
    uint8_t x[TRADE_EXTENSION_SIZE] = {};

    void Put(int at, int32_t v) { std::memcpy(q + at, &v, 4); }
    void PutF(int at, float v) { std::memcpy(q + at, &v, 4); }
    void PutX(int at, uint32_t v) { std::memcpy(x + at, &v, 4); }
    // Levels run from 1 to 5, each with 4 bytes of price and 4 of volume. Level 2 has its price at
    // 32 and its volume at 36; level 5 ends at byte 63, just before the asks.
    void Bid(int level, int32_t price, uint32_t volume)
    {
        Put(24 + 8 * (level - 1), price);
        Put(28 + 8 * (level - 1), static_cast<int32_t>(volume));
    }
    void Ask(int level, int32_t price, uint32_t volume)
    {
        Put(64 + 8 * (level - 1), price);
        Put(68 + 8 * (level - 1), static_cast<int32_t>(volume));
    }
};

class QuoteColumnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stock.m_code.Set(0x1101, "600000");
        stock.m_nRefPrice = 1000;
        stock.m_nAvgVolume5 = 0;
        quote.Put(0, 990);    // open
        quote.Put(4, 1150);   // high
        quote.Put(8, 950);    // low
        quote.Put(12, 1100);  // latest
        quote.Put(16, 5000);  // total volume
        quote.PutF(20, 550000.0f);
        quote.PutX(4, 7);
        quote.PutX(8, 3000);
        quote.PutX(12, 2000);
    }
    void TearDown() override { FreeFinanceMap(TRUE); }

    // Gives the stock a finance record with the circulating A shares
    // (the table keeps hundreds) and earnings per share.
    void SetFinance(float sharesInHundreds, float earnings)
    {
        // Drops the record of an earlier call, so a loop can store new values for the same code.
        ResetFinanceTable();
        FinanceRecord record{};
        record.m_nValid = 1;
        // Slots not set below hold the no-value marker, which the columns report as 0.
        for (float& v : record.m_fValues)
            v = static_cast<float>(FINANCE_NO_VALUE);
        // The slot follows from the column id: 11157 lands in slot 8, and 11195 below in slot 34.
        record.m_fValues[11157 - 11151 + 2] = sharesInHundreds;
        record.m_fValues[11195 - 11172 + 11] = earnings;
        ASSERT_TRUE(AddFinanceRecord("600000", record));
    }

    double Value(int id, int unit = 100) { return GetQuoteColumnValue(quote.q, quote.x, &stock, unit, 0, id); }

    CStockInfo stock;
    Quote quote;
};

TEST_F(QuoteColumnsTest, PriceAndVolumeColumns)
{
    quote.Bid(1, 1099, 100);
    quote.Bid(2, 1098, 50);
    quote.Ask(1, 1101, 40);
    quote.Ask(5, 1105, 60);
    // Some of the sums: change 1100 - 1000 = 100, shown as 1.0 or 10 percent; amplitude (1150 -
    // 950) / 1000 = 0.2, a fraction and not a percentage; average price 550000 / 5000 = 110;
    // amount 550000 / 10000 = 55.
    struct Case {
        const char* label;
        int id;
        double expected;
    } cases[] = {
        {"开盘", 10048, 9.9},     {"现价", 10049, 11.0},  {"涨跌", 10050, 1.0},   {"最高", 10053, 11.5},
        {"最低", 10054, 9.5},     {"买入", 10055, 10.99}, {"卖一价", 10112, 11.01}, {"涨幅%", 10057, 10.0},
        {"昨收", 10059, 10.0},    {"金额", 10067, 55.0},  {"均价", 10069, 110.0}, {"振幅", 10070, 0.2},
        {"买二价", 10104, 10.98}, {"卖五价", 10120, 11.05}, {"涨速", 10068, 0.0},   {"代码", 10058, 0.0},
        {"5日均量", 10123, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Value(c.id), c.expected, 1e-9) << c.label;
    EXPECT_EQ(Value(10049, 0), 0.0) << "price unit 0";
    EXPECT_EQ(GetQuoteColumnValue(nullptr, quote.x, &stock, 100, 0, 10049), 0.0);
    // Without this rule a latest price of 0 would read as a fall of 100 percent.
    quote.Put(12, 0);
    EXPECT_EQ(Value(10057), 0.0) << "no latest price";
    EXPECT_EQ(Value(10050), 0.0);
}

TEST_F(QuoteColumnsTest, OrderBookRatio)
{
    quote.Bid(1, 0, 100);
    quote.Bid(3, 0, 200);
    quote.Ask(2, 0, 100);
    // Bids add up to 300 and asks to 100 over the levels: (300 - 100) / (300 + 100) is 50 percent.
    EXPECT_DOUBLE_EQ(Value(10071), 50.0);
    quote.Ask(4, 0, 200);
    EXPECT_DOUBLE_EQ(Value(10071), 0.0) << "equal sums";
}

// Amplitude and volume ratio have no value where their divisor is 0.
TEST_F(QuoteColumnsTest, ZeroDivisorsGiveNoValue)
{
    stock.m_nRefPrice = 0;
    EXPECT_EQ(Value(10070), 0.0);
    EXPECT_EQ(Value(10057), 0.0);
    stock.m_nAvgVolume5 = 0;
    EXPECT_EQ(Value(10060), 0.0);
}

// The turnover is one rule for every share count: no jump at 10,000 shares.
TEST_F(QuoteColumnsTest, TurnoverIsContinuous)
{
    // Volume 5000 over the share count, as a fraction: 200 hundreds are 20000 shares, which gives
    // 0.25. The middle cases lie just above, at and just below 10,000 shares.
    struct Case {
        float hundreds;  // as the finance table keeps them
        double expected;
    } cases[] = {{200.0f, 0.25}, {100.01f, 5000.0 / 10001.0}, {100.0f, 0.5}, {99.99f, 5000.0 / 9999.0}, {50.0f, 1.0}};
    for (const auto& c : cases) {
        SetFinance(c.hundreds, 0.5f);
        EXPECT_NEAR(Value(10122), c.expected, 1e-6) << c.hundreds * 100 << " shares";
    }
    SetFinance(static_cast<float>(FINANCE_NO_VALUE), 0.5f);
    EXPECT_EQ(Value(10122), 0.0) << "unknown share count";
}

TEST_F(QuoteColumnsTest, FinanceColumnsAndPriceEarnings)
{
    EXPECT_EQ(Value(10124), 0.0) << "no finance record";
    SetFinance(200.0f, 0.5f);
    // Latest price over earnings in the same unit: 1100 / (100 * 0.5) = 22.
    EXPECT_DOUBLE_EQ(Value(10124), 1100.0 / (100 * 0.5));
    EXPECT_DOUBLE_EQ(Value(11157), 200.0) << "circulating shares x 0.01";
    EXPECT_EQ(Value(11152), 0.0) << "the no-value marker";
    EXPECT_NEAR(Value(11195), 0.5, 1e-7);
}

TEST(QuoteColumnMasksTest, FieldsOfColumns)
{
    // In the quote mask, bit n matches the 4 bytes at offset 4n: the latest price at 12 is bit 3,
    // or 0x8. The volumes of ask levels 2 and 5 at 76 and 100 are bits 19 and 25; with bit 26,
    // which the volume cases here share, they make 0x6080000.
    struct Case {
        const char* label;
        std::vector<uint16_t> ids;
        uint32_t quote;
        uint32_t extension;
        BOOL any;
    } cases[] = {
        {"code only", {10058}, 0, 0, FALSE},
        {"latest and change", {10049, 10057}, 0x8, 0, TRUE},
        {"last volume", {10052}, 0x4000000, 2, TRUE},
        {"inner and outer", {10065, 10066}, 0x4000000, 12, TRUE},
        {"order difference", {10072}, 0x6AAAA80, 0, TRUE},
        {"ask volumes", {10115, 10121}, 0x6080000, 0, TRUE},
    };
    // Taken by value because the terminator is appended to the list.
    for (auto c : cases) {
        c.ids.push_back(0);
        // Filled with junk, so the function has to set both masks itself and not merely add bits
        // to them.
        uint32_t q = 0xFFFF, x = 0xFFFF;
        EXPECT_EQ(GetColumnFieldMasks(&q, &x, c.ids.data()), c.any) << c.label;
        EXPECT_EQ(q, c.quote) << c.label;
        EXPECT_EQ(x, c.extension) << c.label;
    }
}

}  // namespace
