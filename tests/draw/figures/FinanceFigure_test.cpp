/*
 * Feeds short lists of finance values to the finance figure and checks the unit it picks, its
 * value and date texts, the bar found under a point and the painted bars. Feed sets the item and
 * its column before handing over the records, and the later calls work from that state. Hit tests
 * and tips also need SetRect first, because the bars are laid out inside that rectangle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/FinanceFigure.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

FinanceItemInfo Item(int32_t code, const char* name)
{
    FinanceItemInfo info;
    info.unitCode = code;
    // Copying one byte less than the field keeps a long name from overwriting its last byte.
    std::strncpy(info.unitName, name, sizeof info.unitName - 1);
    return info;
}

class FinanceFigureTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    // Records without a date get year ends counting back from 20231231, so record 1 gets 20221231.
    void Feed(const FinanceItemInfo& info, std::vector<float> values, std::vector<int32_t> dates = {})
    {
        figure.SetItemInfo(info);
        // Column 1 is where the records built below carry the test value; column 0 holds 0.
        figure.m_nItemColumn = 1;
        std::vector<FinanceRecord> records;
        for (size_t i = 0; i < values.size(); ++i)
            records.push_back(FinanceRecord{i < dates.size() ? dates[i] : 20231231 - static_cast<int32_t>(i) * 10000,
                                            {0.0f, values[i]}});
        figure.SetData(records);
    }
    CString Value(int i)
    {
        CString date, value;
        figure.MakeBarTexts(i, &date, &value, true);
        return value;
    }
    CQKGraphicFinanceFigure figure;
};

TEST_F(FinanceFigureTest, UnitsFollowTheSmallestValue)
{
    // In the first case 250000 thousand yuan is 2.5 times 100 million, hence the divisor 100000
    // and 亿元. The second has the same largest value, but its smallest, 5000, brings the unit down
    // to 百万元. Values that are all zero keep the item's own unit.
    const struct {
        int32_t code;
        const char* name;
        std::vector<float> values;
        int divisor;
        const char* unit;
    } cases[] = {
        {1000, "千元", {250000, 300000}, 100000, "亿元"},
        {1000, "千元", {5000, 300000}, 1000, "百万元"},
        {1000, "千元", {500, 300000}, 1000, "千元"},
        {10000, "万股", {50, 80}, 10000, "万股"},
        {10000, "万股", {500, 80000}, 100, "百万股"},
        {10000, "万股", {50000, 80000}, 10000, "亿股"},
        {1, "％", {12.5f, 8}, 1, "％"},
        {1000, "千元", {0, 0}, 1000, "千元"},
    };
    for (const auto& c : cases) {
        Feed(Item(c.code, c.name), c.values);
        // UnitDivisor changes the text in place, so it starts as the item's unit, which several
        // cases expect to find unchanged.
        CString unit = c.name;
        EXPECT_EQ(figure.UnitDivisor(&unit), c.divisor) << c.code << " " << c.values[0];
        EXPECT_STREQ(unit.GetString(), c.unit) << c.code << " " << c.values[0];
    }
}

TEST_F(FinanceFigureTest, ValueAndDateTexts)
{
    Feed(Item(1000, "千元"), {250000, 0, -150000}, {20231231, 20230630, 20221231});
    // The zero does not pull the unit down: 250000 / 100000 = 2.50 and -150000 / 100000 = -1.50.
    EXPECT_STREQ(Value(0).GetString(), "2.50");
    EXPECT_STREQ(Value(1).GetString(), "__");
    EXPECT_STREQ(Value(2).GetString(), "-1.50");
    CString date, value;
    figure.MakeBarTexts(0, &date, &value, true);
    EXPECT_STREQ(date.GetString(), "2023") << "a year-end report shows its year";
    figure.MakeBarTexts(1, &date, &value, true);
    EXPECT_STREQ(date.GetString(), "20230630");

    // 50 / 10000 = 0.005, which two decimals would show as nothing, so small values get five.
    Feed(Item(10000, "万股"), {50, 80});
    EXPECT_STREQ(Value(0).GetString(), "0.00500") << "below 1 after the divisor";
}

TEST_F(FinanceFigureTest, TitleCarriesTheUnitAndTheTipTheBar)
{
    Feed(Item(1000, "千元"), {250000, 300000, 400000});
    figure.SetTitle("主营收入");
    EXPECT_STREQ(figure.Title().GetString(), "主营收入(亿元)");
    RECT r{0, 0, 300, 200};
    figure.SetRect(&r, nullptr);
    // Three bars share 300 pixels, so x 150 falls in the middle one, and x 400 lies outside the
    // rectangle.
    EXPECT_EQ(figure.HitTestBar(POINT{150, 100}), 1);
    EXPECT_EQ(figure.HitTestBar(POINT{400, 100}), -2);
    CString tip;
    ASSERT_TRUE(figure.GetBarTip(&tip, POINT{150, 100}));
    // Left counts bytes, as strlen does, so the Chinese text is compared whole. What follows the
    // date in the tip is left open.
    EXPECT_EQ(tip.Left(static_cast<int>(std::strlen("主营收入  日期：20221231"))), "主营收入  日期：20221231") << tip.GetString();
}

TEST_F(FinanceFigureTest, PaintedBars)
{
    Feed(Item(1000, "千元"), {250000, 300000, -100000, 400000});
    figure.SetTitle("净利润");
    RECT r{0, 0, 400, 240};
    figure.SetRect(&r, nullptr);
    tt::ScratchDC scratch(400, 240, RGB(0, 0, 0));
    figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("finance_figure.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The tallest bar (the fourth) is shaded from the front colour at its top.
    int green = 0;
    // Four bars share 400 pixels, which puts the fourth at x 300 to 399. The shading has many
    // tones, so the test counts greenish pixels instead of expecting one colour.
    for (int y = 0; y < 240; ++y)
        for (int x = 300; x < 400; ++x)
            green += GetGValue(px.at(x, y)) > 100 && GetRValue(px.at(x, y)) < 60;
    EXPECT_GT(green, 200);
    int grey = 0;
    // The third, negative bar takes x 200 to 299.
    for (int y = 0; y < 240; ++y)
        for (int x = 200; x < 300; ++x)
            grey += px.at(x, y) == RGB(255, 255, 255) || (GetRValue(px.at(x, y)) > 200 && GetGValue(px.at(x, y)) > 200);
    EXPECT_GT(grey, 100) << "the negative bar is white-grey";
}

}  // namespace
