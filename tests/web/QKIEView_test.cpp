// The browser tab's address filter: each address to what the tab does
// instead of loading it, or to loading.

#include "web/QKIEView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = IEAddressRule::Kind;

TEST(IEAddressFilterTest, EachAddressReachesItsRule)
{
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
        if (row.kind == Kind::Stock) {
            EXPECT_EQ(rule.code.m_wMarket, row.market) << row.address;
            EXPECT_EQ(std::string(rule.code.GetCode()), row.code) << row.address;
        }
    }
}

}  // namespace
