/*
 * Works out which grid, stocks, days and rankings the cells of a multi-chart page show. Apart from
 * the constant ranking table it keeps no state: callers pass in the start index, cell count and
 * list length and get the new position back. The same table ties the ranking cells to their titles
 * and kind bits, and SplitRankingAnswer uses it to route each block of a combined answer to its
 * cell.
 */
#include "views/MultiChartLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/window/WinUser.h"

namespace {

struct RankingEntry {
    const char* title;
    int kind;
};

// The index is the cell number, and the nine entries fill the 3x3 grid of the ranking mode. The
// bits do not follow cell order: cell 1 has 0x0004 and cell 3 has 0x0002.
constexpr std::array<RankingEntry, 9> kRankings{{
    {"今日涨幅排名", 0x0001},
    {"%d分钟涨幅排名", 0x0004},
    {"今日委比前几名", 0x0010},
    {"今日跌幅排名", 0x0002},
    {"%d分钟跌幅排名", 0x0008},
    {"今日委比后几名", 0x0020},
    {"今日震幅排名", 0x0040},
    {"今日量比排名", 0x0080},
    {"今日总金额排名", 0x0100},
}};

}  // namespace

MultiGridSize MultiStockGrid(const CString& option)
{
    CString text = option;
    text.Trim();
    if (text.IsEmpty())
        return {2, 2};
    const int star = text.Find('*');
    if (star < 0)
        return {2, 3};
    const MultiGridSize size{std::atoi(text.Left(star).GetString()), std::atoi(text.Mid(star + 1).GetString())};
    // Text that is not a number reads as 0, so "x*3" ends here as well as "1*1".
    if (size.rows <= 0 || size.cols <= 0 || size.rows * size.cols <= 1)
        return {1, 2};
    return size;
}

MultiGridSize MultiModeGrid(int mode, const CString& option)
{
    switch (mode) {
    case kMultiRanking:
        return {3, 3};
    case kMultiPeriod:
        return {2, 4};
    default:
        return MultiStockGrid(option);
    }
}

CString MultiModeTitle(int mode)
{
    switch (mode) {
    case kMultiRanking:
        return "综合排名";
    case kMultiStock:
        return "多股票组合";
    case kMultiDayTrend:
        return "多分时组合";
    case kMultiPeriod:
        return "多周期组合";
    default:
        return "多图组合";
    }
}

std::optional<int> MultiPageStart(UINT key, int start, int cells, int length)
{
    if (length <= cells || cells <= 0)
        return std::nullopt;
    if (key == VK_PRIOR)
        return ((start - cells) % length + length) % length;
    if (key == VK_NEXT)
        return (start + cells) % length;
    return std::nullopt;
}

int MultiEdgeStart(UINT key, int cells, int length)
{
    return key == VK_END ? std::max(length - cells, 0) : 0;
}

int MultiCellPosition(int start, int cell, int length)
{
    // The wrap makes a list shorter than the grid repeat: with 3 stocks, cell 3 shows the first
    // again. The length check avoids a division by zero.
    return length > 0 ? (start + cell) % length : 0;
}

int MultiDayOffset(int row, int col, int rows, int cols)
{
    // In a 2x3 grid the last cell (1,2) gives -3 + 2 + 1 = 0 and the first gives -6 + 0 + 1 = -5.
    return (row - rows) * cols + col + 1;
}

CString RankingCellTitle(int cell, int minutes)
{
    if (cell < 0 || cell >= static_cast<int>(kRankings.size()))
        return {};
    CString title;
    title.Format(kRankings[cell].title, minutes == 0 ? 5 : minutes);
    return title;
}

int RankingCellKind(int cell)
{
    return cell >= 0 && cell < static_cast<int>(kRankings.size()) ? kRankings[cell].kind : 0;
}

namespace {
constexpr size_t kRankingKindsOffset = 16;
constexpr size_t kRankingRowsOffset = 18;
constexpr size_t kRankingMinutesOffset = 22;
constexpr size_t kRankingFirstRow = 24;
constexpr size_t kRankingRowSize = 16;
}  // namespace

std::vector<RankingPart> SplitRankingAnswer(const uint8_t* packet, size_t length)
{
    if (!packet || length < kRankingFirstRow)
        return {};
    uint16_t kinds = 0;
    int16_t rows = 0;
    std::memcpy(&kinds, packet + kRankingKindsOffset, sizeof(kinds));
    std::memcpy(&rows, packet + kRankingRowsOffset, sizeof(rows));
    // A negative row count has to be refused before the cast below, which would turn it into a
    // huge size.
    if (kinds == 0 || rows < 0)
        return {};
    const size_t block = static_cast<size_t>(rows) * kRankingRowSize;
    // Each kind present has a block with the same number of rows. Kinds 0x0005 with 10 rows need
    // 24 + 2 * 160 = 344 bytes; bits above the nine known kinds are not counted.
    const size_t present = static_cast<size_t>(std::popcount(static_cast<unsigned>(kinds & 0x1FF)));
    if (length < kRankingFirstRow + present * block)
        return {};
    std::vector<RankingPart> parts;
    size_t at = kRankingFirstRow;
    for (int bit = 0; bit < 9; ++bit) {
        const uint16_t kind = static_cast<uint16_t>(1u << bit);
        if (!(kinds & kind))
            continue;
        RankingPart part;
        for (int cell = 0; cell < static_cast<int>(kRankings.size()); ++cell)
            if (kRankings[cell].kind == kind)
                part.cell = cell;
        // The answer's own head, so the rows stand where a ranking's grid
        // reads them.
        part.answer.assign(packet, packet + kRankingFirstRow);
        std::memcpy(part.answer.data() + kRankingKindsOffset, &kind, sizeof(kind));
        part.answer.insert(part.answer.end(), packet + at, packet + at + block);
        // Blocks lie in bit order, not cell order, so the offset advances only for kinds that are
        // present. The length check above keeps every block inside the packet.
        at += block;
        parts.push_back(std::move(part));
    }
    return parts;
}

int RankingAnswerMinutes(const uint8_t* packet, size_t length)
{
    if (!packet || length < kRankingFirstRow)
        return 0;
    int16_t minutes = 0;
    std::memcpy(&minutes, packet + kRankingMinutesOffset, sizeof(minutes));
    return minutes;
}
