// The financial chart view's model: items and their units, the charts'
// order, one report per year, and the grid's scrolling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/WinUser.h"
#include "views/FinanceChartModel.h"

namespace {

// Checks the pure functions behind the financial charts: item lookup, display order, yearly
// reduction and key scrolling. The reports built here carry a mark in their first value, so a test
// can tell which report survived the reduction.
FinanceAnswerRecord Report(int32_t date, uint8_t mark)
{
    FinanceAnswerRecord r;
    r.date = date;
    r.values[0] = mark;
    return r;
}

}  // namespace

TEST(FinanceChartModel, ItemsAndOrder)
{
    EXPECT_STREQ(FinanceItemOf(1).name, "应收款");
    EXPECT_STREQ(FinanceItemOf(9).unit, "万股");
    EXPECT_EQ(FinanceItemOf(20).divisor, 1);
    EXPECT_STREQ(FinanceItemOf(39).name, "资产收益率");
    EXPECT_STREQ(FinanceItemOf(39).unit, "％");
    // An id past the last item gives an empty name, not a null one.
    EXPECT_STREQ(FinanceItemOf(40).name, "");
    // The bottom three charts with three rows.
    const int first = FinanceFirstAfterKey(VK_END, 0, 3, 1, 3);
    EXPECT_EQ(first, 16);
    const char* bottom[] = {"长期投资", "流动负债", "长期负债"};
    // The scroll position indexes the display order, which in turn holds the item ids.
    for (int k = 0; k < 3; ++k)
        EXPECT_STREQ(FinanceItemOf(FinanceDisplayOrder()[first + k]).name, bottom[k]);
    // The colours repeat after eleven, so index 11 is index 0 again.
    EXPECT_EQ(FinanceChartColour(11), FinanceChartColour(0));
    EXPECT_EQ(FinanceChartColour(10), COLORREF(0xFFFF00));
}

TEST(FinanceChartModel, OneReportPerYear)
{
    const std::vector<FinanceAnswerRecord> reports{Report(20030630, 1), Report(20031231, 2), Report(20040630, 3)};
    const std::vector<FinanceAnswerRecord> yearly = ReduceFinanceRecordsByYear(reports);
    ASSERT_EQ(yearly.size(), 2u);
    EXPECT_EQ(yearly[0].date, 20031231) << "the December report stands for 2003";
    EXPECT_EQ(yearly[0].values[0], 2);
    // 2004 has no December report, so its latest one, from June, stands for the year.
    EXPECT_EQ(yearly[1].date, 20040630);
    EXPECT_TRUE(ReduceFinanceRecordsByYear({}).empty());
}

TEST(FinanceChartModel, Scrolling)
{
    struct Case {
        UINT key;
        int first, expected;
    };
    // PgDn moves by three and stops at the last chart, so 17 gives 18 and not 20. End stops at 16,
    // which still fills three rows. A key that does not scroll leaves the position alone.
    const Case cases[] = {
        {VK_NEXT, 0, 3},  {VK_NEXT, 17, 18}, {VK_PRIOR, 2, 0}, {VK_HOME, 9, 0},
        {VK_DOWN, 4, 5},  {VK_UP, 0, 0},     {VK_END, 0, 16},  {VK_F1, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinanceFirstAfterKey(c.key, c.first, 3, 1, 3), c.expected) << "key " << c.key << " from " << c.first;
}
