// The market list switches, and the quote time that "SHOWTIME" puts in the
// 涨跌幅2 column of a futures row.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

#include "GridTestSupport.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/MarketListFlag.h"
#include "tests/support/TempDir.h"

namespace {

// The market list of the test's own, restored to the program's at the end.
class MarketListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = m_dir.write("NegativeIndex.ini",
                                             "[SHOWTIME]\r\n4101=1\r\n4102=0\r\nA10E=3\r\n8101=1\r\n"
                                             "[OTHER]\r\n4103=1\r\n");
        SetMarketListPath(path.c_str());
    }
    void TearDown() override { SetMarketListPath(CString()); }
    testing_support::TempDir m_dir;
};

TEST_F(MarketListTest, FlagsAreKeyedByTheTypesLastFourHexDigits)
{
    struct Case {
        int market;
        const char* section;
        int flag;
    };
    const Case cases[] = {
        {0x4101, "SHOWTIME", 1},
        {0x4102, "SHOWTIME", 0},               // zero is off
        {0xA10E, "SHOWTIME", 1},               // upper-case key, any positive value
        {static_cast<int16_t>(0x8101), "SHOWTIME", 1},  // a negative type keeps its last four digits
        {0x4103, "SHOWTIME", 0},               // not listed
        {0x4103, "OTHER", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadMarketListFlag(c.market, c.section), c.flag) << std::hex << c.market << " " << c.section;
    SetMarketListPath((m_dir / "missing.ini").string().c_str());
    EXPECT_EQ(ReadMarketListFlag(0x4101, "SHOWTIME"), 0) << "no file";
}

TEST_F(MarketListTest, EachMarketsFlagIsReadOnce)
{
    EXPECT_EQ(ReadMarketListFlag(0x4101, "SHOWTIME"), 1);
    // The file changes under the running program: the answers kept stand,
    // a market not asked before reads the file as it is now.
    m_dir.write("NegativeIndex.ini", "[SHOWTIME]\r\n4101=0\r\n4102=1\r\n");
    EXPECT_EQ(ReadMarketListFlag(0x4101, "SHOWTIME"), 1) << "kept";
    EXPECT_EQ(ReadMarketListFlag(0x4102, "SHOWTIME"), 1) << "first asked now";
    SetMarketListPath((m_dir / "NegativeIndex.ini").string().c_str());
    EXPECT_EQ(ReadMarketListFlag(0x4101, "SHOWTIME"), 0) << "setting the path reads afresh";
}

// Texts the fill writes, by column id.
class Cells : public RowCellSink {
public:
    int FindColumn(int columnId, CString* storedText) override
    {
        if (storedText)
            storedText->Empty();
        return columnId == 10191 ? 0 : -1;
    }
    void SetCellText(int, int, const CString& text, int) override { shown = text.GetString(); }
    std::string shown = "<unset>";
};

std::string FillChangePercent2(uint16_t market, uint32_t quoteTime)
{
    auto stocks = grid_test::MakeStocks(1);
    stocks[0]->m_code.m_wMarket = market;
    grid_test::QuoteItem item;
    item.Quote(40, 10000);  // settlement
    item.Quote(44, 10500);  // compared price
    item.Put(kQuoteCommonSize + 76, quoteTime);
    RowFillParams params;
    params.stock = stocks[0].get();
    params.priceUnit = 1000;
    params.quote = item.quote();
    params.common = item.common();
    Cells cells;
    FillRowByMarket(cells, params);
    return cells.shown;
}

TEST_F(MarketListTest, ShowTimeMarketsShowTheQuoteTime)
{
    const uint32_t seconds = 1700000000;
    const std::time_t t = seconds;
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    const std::string expected = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                                 std::to_string(local.tm_mday) + " " + std::to_string(local.tm_hour) + ":" +
                                 std::to_string(local.tm_min) + ":" + std::to_string(local.tm_sec);
    EXPECT_EQ(FillChangePercent2(0x4101, seconds), expected);
    EXPECT_EQ(FillChangePercent2(0x4101, 0), NoValueText()) << "no time";
    EXPECT_EQ(FillChangePercent2(0x4102, seconds), "+5.00") << "other markets keep the change";
}

}  // namespace
