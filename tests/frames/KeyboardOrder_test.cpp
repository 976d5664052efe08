// The keyboard wizard's order of sub-markets, kept per page style in
// "KeyboardOrder.ini".

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "frames/KeyboardOrder.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include <fstream>
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"

using namespace frames_test;

namespace {

// Runs BuildKeyboardOrder on three small markets and a file of its own. Market table and filter
// list are global, so they are emptied again after each test; the ini file is deleted on both
// sides because a build writes to it.
class KeyboardOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001"}}, {0x1102, {"900901"}}});
        AddTestMarket(0x1200, {{0x1201, {"000001"}}, {0x1202, {"200002"}}});
        AddTestMarket(0x2100, {{0x210B, {"HK0001"}}});
        // The markets must exist before they are named. Slot 2 of 0x1100 belongs to type 0x1102,
        // and 0x210B gets no name here.
        Name(0x1100, 1, "上证A股");
        Name(0x1100, 2, "上证B股");
        Name(0x1200, 1, "深证A股");
        // This name takes 29 bytes in GBK, fourteen characters of two bytes and one letter,
        // against a field of 20.
        Name(0x1200, 2, "深证B股很长很长的名字超过二十");
        file = GetFolderPath(FOLDER_SETTING) + "KeyboardOrderTest.ini";
        DeleteFileA(file);
    }
    void TearDown() override
    {
        DeleteFileA(file);
        ClearFilteredMarketNumbers();
        FreeAllMarkets();
    }
    static void Name(uint16_t market, int slot, const char* name)
    {
        CopyToGbkField(GetMarketInfo(market)->m_subMarkets[slot].m_szName, 20, name);
    }
    // Not a plain read: the build adds the sub-markets it had to append to the file, so a second
    // call starts from a longer list.
    std::vector<uint16_t> Order()
    {
        std::vector<uint16_t> types;
        for (const KeyboardItem& item : BuildKeyboardOrder(file, "经典"))
            types.push_back(item.marketType);
        return types;
    }
    CString file;
};

TEST_F(KeyboardOrderTest, TheFileOrdersTheSubMarketsAndLearnsTheRest)
{
    // Keys are the type's hexadecimal digits, so 1201 is type 0x1201.
    WriteIniString("经典", "1201", "深证A股", file);
    WriteIniString("经典", "1101", "上证A股", file);
    // The filter takes the same digits as a decimal number: 1202 here shuts out type 0x1202.
    AddFilteredMarketNumber(1202);
    const std::vector<uint16_t> first = Order();
    EXPECT_EQ(first, (std::vector<uint16_t>{0x1201, 0x1101, 0x1102}))
        << "the file's two first, then the table's others; filtered and never-listed types left out";
    EXPECT_EQ(ReadIniStringOr("经典", "1102", "", file), "上证B股") << "written for the next run";
    EXPECT_EQ(ReadIniStringOr("经典", "1202", "", file), "") << "a filtered one is not learnt";

    // The items cover their sub-market's stocks in the market's array.
    const std::vector<KeyboardItem> items = BuildKeyboardOrder(file, "经典");
    ASSERT_EQ(items.size(), 3u);
    // The stocks of 0x1100 lie in one array, so 0x1101 covers places 0 and 1, and 0x1102 starts at
    // 2 with one stock. The items point into that array without owning it and must not be used
    // once the markets are freed.
    EXPECT_EQ(items[1].first, 0);
    EXPECT_EQ(items[1].count, 2);
    EXPECT_EQ(items[2].first, 2);
    EXPECT_EQ(items[2].count, 1);
    ASSERT_TRUE(items[2].stocks);
    EXPECT_EQ(items[2].stocks, GetMarketInfo(0x1100)->GetStockArray());

    // Another style starts from the table's order; long names are cut.
    ClearFilteredMarketNumbers();
    // The style is the ini section, so what 经典 learnt has no effect here, and 0x1202 returns
    // because the filter is empty.
    std::vector<uint16_t> other;
    for (const KeyboardItem& item : BuildKeyboardOrder(file, "简约"))
        other.push_back(item.marketType);
    EXPECT_EQ(other, (std::vector<uint16_t>{0x1101, 0x1102, 0x1201, 0x1202}));
    EXPECT_LE(GbkByteLength(ReadIniStringOr("简约", "1202", "", file).GetString()), 20u);
}

TEST_F(KeyboardOrderTest, AKeyListedTwiceKeepsItsFirstPlace)
{
    // Keys without a value have no place; the table's sub-markets that have
    // none follow the placed ones.
    {
        // Written by hand because WriteIniString would change the first 1102 and not add a second.
        // The block closes the stream, so the text is on disk before the order is read.
        std::ofstream out(ToNativePath(file.GetString()), std::ios::binary | std::ios::trunc);
        out << "[经典]\r\n1102=上证B股\r\n1201=深证A股\r\n1102=again\r\n1101=\r\n";
    }
    // The file places 1102 and 1201; its second 1102 is ignored and 1101 has no value. The table
    // then supplies 0x1101 and 0x1202.
    EXPECT_EQ(Order(), (std::vector<uint16_t>{0x1102, 0x1201, 0x1101, 0x1202}));
}

}  // namespace
