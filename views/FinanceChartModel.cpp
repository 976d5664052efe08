/*
 * Keeps the fixed tables behind a grid of financial charts and answers lookups on them. An entry
 * of the display order is an item number for FinanceItemOf, while the place of the chart in that
 * order picks its colour. The other two functions thin a record list to one per year and move the
 * first visible chart after a key. Nothing here changes state, so the calls need no order.
 */
#include "views/FinanceChartModel.h"

#include <algorithm>

#include "platform/window/WinUser.h"

namespace {

constexpr std::array<FinanceItem, kFinanceItemCount> kItems{{
    {"应收款", 1000, "千元"},      {"备用", 1000000, "百万"},     {"总股本", 10000, "万股"},
    {"国家股", 10000, "万股"},     {"发起人法人股", 10000, "万股"}, {"法人股", 10000, "万股"},
    {"B股", 10000, "万股"},        {"H股", 10000, "万股"},        {"流通A股", 10000, "万股"},
    {"职工股", 10000, "万股"},     {"A2转配股", 10000, "万股"},   {"总资产", 1000, "千元"},
    {"流动资产", 1000, "千元"},    {"固定资产", 1000, "千元"},    {"无形资产", 1000, "千元"},
    {"长期投资", 1000, "千元"},    {"流动负债", 1000, "千元"},    {"长期负债", 1000, "千元"},
    {"资本公积金", 1000, "千元"},  {"每股公积金", 1, "元"},       {"股东权益", 1000, "千元"},
    {"主营收入", 1000, "千元"},    {"主营利润", 1000, "千元"},    {"其他利润", 1000, "千元"},
    {"营业利润", 1000, "千元"},    {"投资收益", 1000, "千元"},    {"补贴收入", 1000, "千元"},
    {"营业外收支", 1000, "千元"},  {"上年损益调整", 1000, "千元"}, {"利润总额", 1000, "千元"},
    {"税后利润", 1000, "千元"},    {"净利润", 1000, "千元"},      {"未分配利润", 1000, "千元"},
    {"每股未分配", 1, "元"},       {"每股收益", 1, "元"},         {"每股净资产", 1, "元"},
    {"调整每股收益", 1, "元"},     {"股东权益比", 1, "％"},       {"资产收益率", 1, "％"},
}};

// Item numbers count from 1, so 22 means kItems[21], 主营收入.
constexpr std::array<int, kFinanceChartCount> kOrder{1, 22, 30, 23, 31, 32, 12, 19, 20, 35,
                                                     36, 37, 21, 26, 38, 39, 16, 17, 18};

constexpr std::array<COLORREF, 11> kColours{0x008000, 0xD46E3A, 0x00C0C0, 0xC00080, 0x808000, 0xFF00FF,
                                            0x008080, 0x808000, 0x4080FF, 0x090980, 0xFFFF00};

}  // namespace

FinanceItem FinanceItemOf(int number)
{
    // The blank item has divisor 1, so dividing by it stays defined.
    if (number < 1 || number > kFinanceItemCount)
        return {"", 1, ""};
    return kItems[static_cast<size_t>(number - 1)];
}

const std::array<int, kFinanceChartCount>& FinanceDisplayOrder() { return kOrder; }

COLORREF FinanceChartColour(int position)
{
    // The double remainder keeps the index in 0..10 for negatives too: -1 gives 10, and position
    // 11 starts over at 0.
    return kColours[static_cast<size_t>(((position % 11) + 11) % 11)];
}

std::vector<FinanceAnswerRecord> ReduceFinanceRecordsByYear(const std::vector<FinanceAnswerRecord>& records)
{
    std::vector<FinanceAnswerRecord> yearly;
    for (const FinanceAnswerRecord& record : records) {
        // Only neighbours are compared, so records must come grouped by year: 20220630, 20221231,
        // 20230331 leave 20221231 and 20230331.
        if (!yearly.empty() && yearly.back().date / 10000 == record.date / 10000)
            yearly.back() = record;  // the run's last report stands for the year
        else
            yearly.push_back(record);
    }
    return yearly;
}

int FinanceFirstAfterKey(UINT key, int first, int rows, int cols, int perPage, int count)
{
    int next = first;
    switch (key) {
    case VK_PRIOR:
        next = first - perPage;
        break;
    case VK_NEXT:
        next = first + perPage;
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        // With 19 charts in 2 x 3 cells End starts at 13, filling the grid.
        next = count - rows * cols;
        break;
    case VK_UP:
        next = first - cols;
        break;
    case VK_DOWN:
        next = first + cols;
        break;
    default:
        return first;
    }
    // A grid larger than count would start below 0; an empty list gives 0.
    return std::clamp(next, 0, std::max(count - 1, 0));
}
