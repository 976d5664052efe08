// The multi-chart page's grid from its option text, its paging over the
// stock list, the multi-day offsets and the ranking titles.

#include <gtest/gtest.h>

#include <optional>

#include "platform/window/WinUser.h"
#include "views/MultiChartLayout.h"

TEST(MultiChartLayout, GridFromOptionText)
{
    struct Case {
        const char* text;
        MultiGridSize size;
    };
    const Case cases[] = {
        {"", {2, 2}},  {"3*1", {3, 1}}, {"1*1", {1, 2}}, {"5", {2, 3}},
        {"2*3", {2, 3}}, {"0*4", {1, 2}}, {" 3*3 ", {3, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiStockGrid(c.text), c.size) << '"' << c.text << '"';
    EXPECT_EQ(MultiModeGrid(kMultiRanking, "1*1"), (MultiGridSize{3, 3}));
    EXPECT_EQ(MultiModeGrid(kMultiPeriod, ""), (MultiGridSize{2, 4}));
}

TEST(MultiChartLayout, PagingOverTheStockList)
{
    struct Case {
        UINT key;
        int start, cells, length;
        std::optional<int> next;
    };
    const Case cases[] = {
        {VK_NEXT, 8, 4, 10, 2},          // 12 mod 10
        {VK_PRIOR, 2, 4, 10, 8},         // back again
        {VK_NEXT, 0, 4, 10, 4},
        {VK_PRIOR, 0, 4, 10, 6},
        {VK_NEXT, 0, 4, 3, std::nullopt},  // the list fits the cells
        {VK_NEXT, 0, 4, 4, std::nullopt},
        {VK_HOME, 4, 4, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiPageStart(c.key, c.start, c.cells, c.length), c.next)
            << "key " << c.key << " from " << c.start;
    EXPECT_EQ(MultiEdgeStart(VK_END, 4, 10), 6);
    EXPECT_EQ(MultiEdgeStart(VK_END, 4, 3), 0);
    EXPECT_EQ(MultiEdgeStart(VK_HOME, 4, 10), 0);
}

TEST(MultiChartLayout, CellsTakeTheListCircularly)
{
    // A 2x2 page on three stocks shows 0, 1, 2 and 0 again.
    const int shown[] = {MultiCellPosition(0, 0, 3), MultiCellPosition(0, 1, 3), MultiCellPosition(0, 2, 3),
                         MultiCellPosition(0, 3, 3)};
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[1], 1);
    EXPECT_EQ(shown[2], 2);
    EXPECT_EQ(shown[3], 0);
    EXPECT_EQ(MultiCellPosition(8, 3, 10), 1);
}

TEST(MultiChartLayout, MultiDayOffsetsEndToday)
{
    int offsets[6];
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            offsets[row * 3 + col] = MultiDayOffset(row, col, 2, 3);
    const int expected[] = {-5, -4, -3, -2, -1, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(offsets[k], expected[k]) << "cell " << k;
}

TEST(MultiChartLayout, RankingTitlesCarryTheMinutes)
{
    EXPECT_STREQ(RankingCellTitle(1, 3).GetString(), "3分钟涨幅排名");
    EXPECT_STREQ(RankingCellTitle(4, 3).GetString(), "3分钟跌幅排名");
    EXPECT_STREQ(RankingCellTitle(1, 0).GetString(), "5分钟涨幅排名");
    EXPECT_STREQ(RankingCellTitle(0, 3).GetString(), "今日涨幅排名");
    EXPECT_STREQ(RankingCellTitle(8, 0).GetString(), "今日总金额排名");
    EXPECT_TRUE(RankingCellTitle(9, 0).IsEmpty());
    EXPECT_EQ(RankingCellKind(3), 0x0002);
    EXPECT_EQ(RankingCellKind(8), 0x0100);
    EXPECT_STREQ(MultiModeTitle(kMultiStock).GetString(), "多股票组合");
    EXPECT_STREQ(MultiModeTitle(0x40).GetString(), "多图组合");
}
