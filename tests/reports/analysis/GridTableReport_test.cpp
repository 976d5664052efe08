// The quotation report's ranking keys: a ranking board (kind 0x110) cycles
// its six ranking columns; other boards, and a ranking column outside the
// six, cycle the ranking menu's entries, which the profile keeps in its
// letter-encoded form.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "reports/analysis/GridTableReport.h"
#include "pages/ReportTabMenus.h"

namespace {

TEST(GridTableReportTest, RankingKeysCycleTheBoardsColumns)
{
    const std::vector<int> menu{10057, 10122, 10049};
    struct Case {
        int32_t kind;
        int current;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {0x110, 10057, true, 10070},  {0x110, 10057, false, 10071}, {0x110, 10071, true, 10057},
        {0x110, 10060, false, 10051}, {0x110, 10122, true, 10049},  {0x82, 10057, true, 10122},
        {0x82, 10057, false, 10049},  {0x82, 10049, true, 10057},   {0x82, 10070, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGridTableReport::NextRankingColumn(c.kind, c.current, c.forward, menu), c.expected)
            << "kind " << c.kind << " from " << c.current << (c.forward ? " '/'" : " '*'");
    EXPECT_EQ(CGridTableReport::NextRankingColumn(0x82, 10057, true, {}), -1) << "no entries, no move";
}

// The entries the ranking menu shows are the ones the keys cycle through:
// 76-byte records in the profile's letter encoding.
TEST(GridTableReportTest, TheKeysCycleTheRankingMenusStoredEntries)
{
    const char* profile = GetProgramProfilePath();
    ::WritePrivateProfileStringA("排名菜单项目", nullptr, nullptr, profile);
    for (const auto& [key, id] : {std::pair{"r1", 10057}, std::pair{"r2", 10060}}) {
        RankMenuItem item{};
        item.id = id;
        item.commandA = 27221;
        item.commandB = 27222;
        ASSERT_TRUE(WriteIniHex("排名菜单项目", key, &item, sizeof(item), profile));
    }
    const std::vector<int> columns = CGridTableReport::RankingMenuColumns();
    ::WritePrivateProfileStringA("排名菜单项目", nullptr, nullptr, profile);
    EXPECT_EQ(columns, (std::vector<int>{10057, 10060}));
    EXPECT_EQ(CGridTableReport::NextRankingColumn(0x82, 10057, true, columns), 10060);
}

TEST(GridTableReportTest, TitlesNameTheMarket)
{
    struct Case {
        uint16_t market;
        const char* title;
    };
    const Case cases[] = {{0x1101, "上海Ａ股报价表"}, {0x1203, "深圳国债报价表"}, {0x2101, "报价表"}};
    for (const Case& c : cases) {
        CGridTableReport report;
        ReportRequestParam request;
        request.stock.m_wMarket = c.market;
        report.SetRequestParam(request);
        EXPECT_EQ(report.GetTitle(), c.title) << std::hex << c.market;
    }
}

}  // namespace
