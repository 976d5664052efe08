// The multi-chart page's grid from its option text, its paging over the
// stock list, the multi-day offsets and the ranking titles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/window/WinUser.h"
#include "views/MultiChartLayout.h"

// The tests cover the arithmetic of a page of several charts and the splitting of a ranking
// answer. An option text and a mode give the grid, the grid's cell count drives paging through a
// circular stock list, and each cell then finds its stock or day from its place. Ranking cells
// have a second numbering, the bits of a kinds mask, and the answer packet is cut into one part
// per cell by those bits.
TEST(MultiChartLayout, GridFromOptionText)
{
    struct Case {
        const char* text;
        MultiGridSize size;
    };
    // An empty text gives 2x2, blanks around the text do not count, and a lone 5 gives 2x3. Both
    // 1*1 and 0*4 come out as 1x2, so a multi-stock page has at least two cells in these cases.
    const Case cases[] = {
        {"", {2, 2}},  {"3*1", {3, 1}}, {"1*1", {1, 2}}, {"5", {2, 3}},
        {"2*3", {2, 3}}, {"0*4", {1, 2}}, {" 3*3 ", {3, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiStockGrid(c.text), c.size) << '"' << c.text << '"';
    // The ranking page ignores the option text: its nine titles need 3x3 even when the text asks
    // for 1*1.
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
    // Paging back wraps below zero by adding the length: from 0 with 4 cells on 10 stocks it is -4
    // + 10 = 6. No value means the start must stay, either because all stocks are already visible
    // or because the key is not a page key.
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
    // End puts the last stock in the last cell, 10 - 4 = 6, and stops at 0 when the list is
    // shorter than the page.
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
    // Start and cell are added before wrapping: (8 + 3) mod 10 = 1.
    EXPECT_EQ(MultiCellPosition(8, 3, 10), 1);
}

TEST(MultiChartLayout, MultiDayOffsetsEndToday)
{
    // Cells count row by row and the last one is today. In a 2x3 grid row 1, column 0 is cell 3,
    // so its offset is 3 - 5 = -2.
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
    // Zero minutes means no span was given, and the title falls back to 5. Cells 0 and 8 are daily
    // rankings and show no minutes.
    EXPECT_STREQ(RankingCellTitle(1, 0).GetString(), "5分钟涨幅排名");
    EXPECT_STREQ(RankingCellTitle(0, 3).GetString(), "今日涨幅排名");
    EXPECT_STREQ(RankingCellTitle(8, 0).GetString(), "今日总金额排名");
    EXPECT_TRUE(RankingCellTitle(9, 0).IsEmpty());
    // A cell's kind bit does not follow from its number: cell 3 has bit 0x0002, while cell 8 has
    // 0x0100.
    EXPECT_EQ(RankingCellKind(3), 0x0002);
    EXPECT_EQ(RankingCellKind(8), 0x0100);
    EXPECT_STREQ(MultiModeTitle(kMultiStock).GetString(), "多股票组合");
    EXPECT_STREQ(MultiModeTitle(0x40).GetString(), "多图组合");
}

namespace {

// A ranking answer with the kinds, n rows each, row bytes marked by kind.
std::vector<uint8_t> RankingAnswer(uint16_t kinds, int16_t rows, int16_t minutes)
{
    // The head is 24 bytes, with the kinds mask at 16, the row count at 18 and the minutes at 22.
    // The rows start right after it.
    std::vector<uint8_t> packet(24);
    std::memcpy(&packet[16], &kinds, 2);
    std::memcpy(&packet[18], &rows, 2);
    std::memcpy(&packet[22], &minutes, 2);
    // Each set bit adds its rows in ascending bit order, 16 bytes a row, filled with 0xA0 plus the
    // bit number. A part cut from the wrong offset therefore shows a wrong byte.
    for (int bit = 0; bit < 9; ++bit)
        if (kinds & (1u << bit))
            packet.insert(packet.end(), static_cast<size_t>(rows) * 16, static_cast<uint8_t>(0xA0 + bit));
    // An answer without kinds would be 24 bytes long; the padding makes it 40, the length the
    // no-kinds check passes.
    packet.resize(std::max<size_t>(packet.size(), 40));
    return packet;
}

}  // namespace

TEST(MultiChartLayout, RankingAnswerFillsOnlyItsCells)
{
    const std::vector<uint8_t> packet = RankingAnswer(0x0101, 2, 3);
    const std::vector<RankingPart> parts = SplitRankingAnswer(packet.data(), packet.size());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].cell, 0);
    EXPECT_EQ(parts[1].cell, 8);
    ASSERT_EQ(parts[1].answer.size(), 24u + 32u) << "the answer's head, then the rows";
    // The copied head must name the part's own kind, 0x0100, and not the packet's 0x0101.
    uint16_t kind = 0;
    std::memcpy(&kind, &parts[1].answer[16], 2);
    EXPECT_EQ(kind, 0x0100);
    EXPECT_EQ(parts[1].answer[24], 0xA8) << "the rows of kind 0x100 where the grid reads them";
    EXPECT_EQ(parts[0].answer.back(), 0xA0);
    EXPECT_EQ(RankingAnswerMinutes(packet.data(), packet.size()), 3);

    // Bit order, not cell order: 0x2 (cell 3) comes before 0x4 (cell 1).
    const std::vector<uint8_t> two = RankingAnswer(0x0006, 1, 0);
    const std::vector<RankingPart> ordered = SplitRankingAnswer(two.data(), two.size());
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].cell, 3);
    EXPECT_EQ(ordered[1].cell, 1);

    EXPECT_TRUE(SplitRankingAnswer(RankingAnswer(0, 2, 0).data(), 40).empty()) << "no kinds";
    std::vector<uint8_t> cut = RankingAnswer(0x0101, 2, 0);
    // Two kinds of two rows make 24 + 64 = 88 bytes. At 87 the whole answer is refused, although
    // the first kind's rows are complete.
    cut.resize(cut.size() - 1);
    EXPECT_TRUE(SplitRankingAnswer(cut.data(), cut.size()).empty()) << "rows beyond the packet";
}
