// The browser tab's address filter: each address to what the tab does
// instead of loading it, or to loading.

#include "web/QKIEView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = IEAddressRule::Kind;

TEST(IEAddressFilterTest, EachAddressReachesItsRule)
{
    // The inputs are the address, the value it has in the block list, and whether the tab sits in
    // a manager; the outputs are the rule and, for a stock, its market and code.
    struct Row {
        const char* address;
        int blocked;
        bool inManager;
        Kind kind;
        uint16_t market = 0;
        const char* code = "";
    } rows[] = {
        {"http://ads.example/banner.htm", 1, true, Kind::Blocked},
        {"http://ads.example/banner.htm", 0, true, Kind::Navigate},  // listed with 0: loaded
        {"stock:sz.000001", 0, true, Kind::Stock, 0x1200, "000001"},
        {"http://h/STOCK:SH.600000", 0, false, Kind::Stock, 0x1100, "600000"},
        {"stock:600036", 0, true, Kind::Stock, 0, "600036"},          // neither SH. nor SZ.: market 0
        {"local:popool", 0, true, Kind::StockPool},
        {"http://h/closewindow.htm", 0, true, Kind::CloseTab},
        {"http://h/closewindow.htm", 0, false, Kind::Navigate},       // no manager: loads like any other
        {"http://127.0.0.1:8080/news.htm", 0, true, Kind::Navigate},
    };
    for (const Row& row : rows) {
        const IEAddressRule rule = ClassifyIEAddress(row.address, row.blocked, row.inManager);
        EXPECT_EQ(rule.kind, row.kind) << row.address;
        // The code has a meaning for a stock rule alone, so rows of other kinds do not state it.
        if (row.kind == Kind::Stock) {
            EXPECT_EQ(rule.code.m_wMarket, row.market) << row.address;
            EXPECT_EQ(std::string(rule.code.GetCode()), row.code) << row.address;
        }
    }
}

}  // namespace

namespace {

TEST(IEAddressFilterTest, InformationServiceWordsAreCommands)
{
    // The word that names a text is kept apart from the other service words, which share one
    // command kind. Case does not matter, and the command words work with or without a manager.
    EXPECT_EQ(ClassifyIEAddress("http://h/x?QUENLORQKURL&a", 0, true).kind, Kind::InfoText);
    EXPECT_EQ(ClassifyIEAddress("http://h/x?quenlorattatch&2", 0, true).kind, Kind::InfoCommand);
    EXPECT_EQ(ClassifyIEAddress("http://h/QUENLORRESERVATION&1", 0, false).kind, Kind::InfoCommand);
    EXPECT_EQ(ClassifyIEAddress("http://h/QUENLORQUICKUPDATE", 0, false).kind, Kind::InfoCommand);
}

TEST(IEAddressFilterTest, TabTextIsTheTitleCutToTwentyBytes)
{
    EXPECT_EQ(TabTextOfTitle("短标题"), "短标题");
    EXPECT_EQ(TabTextOfTitle("12345678901234567890"), "12345678901234567890");
    // 21 bytes are one too many: the first 20 stay and three dots follow, so the result may be
    // longer than the limit.
    EXPECT_EQ(TabTextOfTitle("123456789012345678901"), "12345678901234567890...");
    // Ten two-byte characters fill the 20 bytes; the cut never splits one.
    EXPECT_EQ(TabTextOfTitle("一二三四五六七八九十"), "一二三四五六七八九十");
    // The letter and nine characters take 1 + 18 = 19 bytes. The tenth character would end at byte
    // 21, so the cut falls back to 19.
    EXPECT_EQ(TabTextOfTitle("a一二三四五六七八九十"), "a一二三四五六七八九...");
}

TEST(IEAddressFilterTest, UnreachableStatusesAreTheInetRange)
{
    // Both ends belong to the range: 0x800C0002 and 0x800C0300 count, their outer neighbours do
    // not. An HTTP status such as 404 lies outside, as a server did answer.
    EXPECT_FALSE(IsUnreachableStatus(0x800C0001));
    EXPECT_TRUE(IsUnreachableStatus(0x800C0002));
    EXPECT_TRUE(IsUnreachableStatus(0x800C0004));  // cannot connect
    EXPECT_TRUE(IsUnreachableStatus(0x800C0300));
    EXPECT_FALSE(IsUnreachableStatus(0x800C0301));
    EXPECT_FALSE(IsUnreachableStatus(404));
}

}  // namespace
