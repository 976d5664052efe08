// Stored cell texts of a market group: read once from the group's file, and
// put by the row fill in place of the computed value of their cell only.

#include <gtest/gtest.h>

#include <fstream>

#include "GridTestSupport.h"
#include "grid/columns/MarketCellTexts.h"
#include "tests/support/TempDir.h"

namespace {

using grid_test::QuoteItem;

// Each test gets its own temporary folder. When the tests share a process they rely on the folder
// change dropping loaded groups, because more than one of them loads group 1100 and expects its
// own file's texts.
class MarketCellTextsTest : public ::testing::Test {
protected:
    void SetUp() override { SetMarketCellTextFolder(m_folder.str().c_str()); }
    void TearDown() override { SetMarketCellTextFolder(""); }

    void WriteGroup(const std::string& name, const std::string& text)
    {
        // The name is joined to the folder with no separator, so m_folder.str() has to end in one.
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // any load.
        std::ofstream(m_folder.str() + name + ".ini", std::ios::binary) << text;
    }
    static std::string Stored(const char* key, uint16_t type)
    {
        // Starts from a non-empty text, so a lookup that left the output alone on a miss would
        // return "stale" and fail the tests that expect "".
        CString text = "stale";
        GetMarketCellText(key, type, &text);
        return text.GetString();
    }

    testing_support::TempDir m_folder;
};

TEST_F(MarketCellTextsTest, AGroupIsNamedByItsTypeWithoutTheLowDigitAndReadFromItsSection)
{
    // The last hex digit is zeroed: 0x110A gives 0x1100, written "1100".
    EXPECT_EQ(std::string(MarketCellTextGroupName(0x110A).GetString()), "1100");
    EXPECT_EQ(std::string(MarketCellTextPath(0x1101).GetString()), m_folder.str() + "1100.ini");
    // The same key stands first under a foreign section, so a reader that ignored sections would
    // return the wrong text. Two keyed lines still load as 1, so the result is not a count of
    // entries.
    WriteGroup("1100", "[1200]\n600000-10049=wrong section\n[1100]\n600000-10049=停牌\n600001-10057=--\n=no key\n");
    EXPECT_EQ(Stored("600000-10049", 0x1101), "") << "nothing before the group is loaded";
    EXPECT_EQ(LoadMarketCellTexts(0x1101, 1), 1);
    EXPECT_EQ(Stored("600000-10049", 0x1101), "停牌");
    EXPECT_EQ(Stored("600000-10049", 0x110A), "停牌") << "every type of the group";
    EXPECT_EQ(Stored("600001-10057", 0x1100), "--");
    EXPECT_EQ(Stored("600000-10050", 0x1101), "");
    EXPECT_EQ(Stored("600000-10049", 0x1201), "") << "another group";
}

TEST_F(MarketCellTextsTest, LoadsOnceAndAMissingFileIsAnEmptyTable)
{
    EXPECT_EQ(LoadMarketCellTexts(0x1201, 1), 0);
    WriteGroup("1200", "[1200]\n000001-10049=later\n");
    EXPECT_EQ(LoadMarketCellTexts(0x1201, 1), 0) << "kept, not read again";
    EXPECT_EQ(Stored("000001-10049", 0x1201), "");
    WriteGroup("1100", "[1100]\n600000-10049=A\n");
    EXPECT_EQ(LoadMarketCellTexts(0x1101, 1), 1);
    WriteGroup("1100", "[1100]\n600000-10049=B\n");
    LoadMarketCellTexts(0x1101, 1);
    EXPECT_EQ(Stored("600000-10049", 0x1101), "A");
}

TEST_F(MarketCellTextsTest, TheRowFillShowsAStoredTextInPlaceOfItsValue)
{
    // The test makes no load call of its own; the row fill has to find the text without one.
    WriteGroup("1100", "[1100]\n600000-10049=停牌\n");
    auto stocks = grid_test::MakeStocks(2, 10000);
    QuoteItem item;
    item.Quote(grid_test::kPrice, 10500);
    struct Table : RowCellSink {
        int FindColumn(int id, CString* stored) override
        {
            // Clears the sink's stored text, so the text seen in the cell can only come from the
            // group's file.
            stored->Empty();
            return id == 10049 ? 0 : id == 10050 ? 1 : -1;
        }
        void SetCellText(int row, int column, const CString& text, int) override
        {
            texts[row][column] = text.GetString();
        }
        std::string texts[2][2];
    } table;
    for (int row = 0; row < 2; ++row) {
        RowFillParams params;
        params.row = row;
        params.stock = stocks[static_cast<size_t>(row)].get();
        // With unit 1000 the change is (10500 - 10000) / 1000, shown as "+0.50".
        params.priceUnit = 1000;
        params.previousClose = 10000;
        params.quote = item.quote();
        params.common = item.common();
        FillRowByMarket(table, params);
    }
    EXPECT_EQ(table.texts[0][0], "停牌");
    EXPECT_EQ(table.texts[0][1], "+0.50") << "the other columns keep their values";
    EXPECT_EQ(table.texts[1][0], "+10.50") << "another stock keeps its value";
}

}  // namespace
