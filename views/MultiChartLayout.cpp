#include "views/MultiChartLayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/window/WinUser.h"

namespace {

struct RankingEntry {
    const char* title;
    int kind;
};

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
    return length > 0 ? (start + cell) % length : 0;
}

int MultiDayOffset(int row, int col, int rows, int cols)
{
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
