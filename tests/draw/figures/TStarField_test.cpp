/*
 * Checks a figure that plots stars by two values, covering its ranges, hit test, tip text and
 * painting. Each test fills points, hands their address to SetPoints and then asks the field.
 * Pixel positions are taken from the field's own ValueToPixel, so the expectations follow the
 * layout instead of fixed coordinates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TStarField.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

class StarFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        field.SetPriceScale(1000, 2, FALSE);
    }
    StarPoint Star(double x, double y, const char* code = "600000", const char* name = "浦发银行")
    {
        StarPoint p;
        p.x = x;
        p.y = y;
        p.code = code;
        p.name = name;
        return p;
    }
    RECT rect{0, 0, 640, 400};
    // Takes the address of rect, so rect is declared first: members are initialised in the order
    // of declaration.
    CDrawTStarField field{&rect};
    std::vector<StarPoint> points;
};

TEST_F(StarFieldTest, StarsOnOneXGetARangeOfOne)
{
    points = {Star(5, 1), Star(5, 3), Star(5, 2)};
    field.SetPoints(&points, 10010, 10020, "X", "Y");
    // With x at 5 for all three stars the range would have no width, so the maximum becomes 5 + 1
    // = 6. The y values differ and keep 1 to 3.
    EXPECT_EQ(field.XMin(), 5);
    EXPECT_EQ(field.XMax(), 6);
    EXPECT_EQ(field.YMin(), 1);
    EXPECT_EQ(field.YMax(), 3);
}

TEST_F(StarFieldTest, ChangesAreCutAtElevenPointOneAndStillFound)
{
    points = {Star(-3, 10), Star(2, 20), Star(15, 30, "000001", "平安银行")};
    field.SetPoints(&points, STAR_CHANGE_COLUMN, 10020, "涨幅%", "Y");
    EXPECT_EQ(field.XMax(), 11.1);
    const POINT edge = field.ValueToPixel(11.1, 30);
    const RECT area = field.StarArea();
    // The third star has x 15 but is placed at the cut value 11.1, the top of the range and so the
    // right edge.
    EXPECT_EQ(edge.x, area.right) << "the star sits on the right edge";
    // The click goes 3 pixels left of the edge, because a point outside the plot finds no star.
    EXPECT_EQ(field.NearestPointAt(POINT{edge.x - 3, edge.y + 2}), 2);
}

TEST_F(StarFieldTest, DoubleClickPicksTheNearerStarInValueUnits)
{
    // The stars at 0 and 30 stretch both ranges, which brings 10.0 and 10.2 within a few pixels of
    // each other.
    points = {Star(10.0, 10.0, "A"), Star(10.2, 10.0, "B"), Star(30, 30), Star(0, 0)};
    field.SetPoints(&points, 10010, 10020, "X", "Y");
    const POINT a = field.ValueToPixel(10.0, 10.0);
    const POINT b = field.ValueToPixel(10.2, 10.0);
    ASSERT_LT(b.x - a.x, 8) << "both within reach of one click";
    EXPECT_EQ(field.NearestPointAt(POINT{a.x, a.y}), 0);
    EXPECT_EQ(field.NearestPointAt(POINT{b.x + 1, b.y}), 1);
    EXPECT_EQ(field.NearestPointAt(POINT{5, 5}), -1) << "outside the plot";
}

TEST_F(StarFieldTest, TipListsTheStarsUnderTheCursor)
{
    points = {Star(0, 0), Star(12.345, 6.789), Star(30, 30)};
    field.SetPoints(&points, 10010, 10020, "X", "Y");
    ChartTipText tip;
    const POINT at = field.ValueToPixel(12.345, 6.789);
    ASSERT_TRUE(field.GetStarTip(&tip, at));
    // Values are rounded to two decimals: 12.345 shows as 12.35 and 6.789 as 6.79.
    EXPECT_STREQ(tip.text.GetString(), "代码:600000\r\n名称:浦发银行\r\n X    :12.35\r\n Y    :6.79\r\n");
}

TEST_F(StarFieldTest, PaintedField)
{
    CPublicData* data = GetPublicData();
    // x runs from -10 to 9.5 and y from -11 to 11, so no star reaches the cut at 11.1.
    for (int i = 0; i < 40; ++i)
        points.push_back(Star(i * 0.5 - 10, (i * 37 % 23) - 11.0));
    points[20].flags = 0x100;
    field.SetPoints(&points, STAR_CHANGE_COLUMN, STAR_CHANGE_COLUMN, "涨幅%", "涨幅%");
    tt::ScratchDC scratch(640, 400, data->ColorOf(4));
    field.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("star_field.png"));
    const tt::PixelGrid px = scratch.Pixels();
    const POINT star = field.ValueToPixel(points[20].x, points[20].y);
    EXPECT_EQ(px.at(star.x, star.y), data->ColorOf(32)) << "the selected star";

    std::vector<StarPoint> none;
    field.SetPoints(&none, 10010, 10020, "X", "Y");
    tt::ScratchDC empty(640, 400, data->ColorOf(4));
    field.Draw(CDC::FromHandle(empty.dc()), &rect);
    tt::SavePng(empty.dc(), testing_support::PicturePath("star_field_empty.png"));
    EXPECT_GT(empty.Pixels().Count(data->ColorOf(5)), 0) << "the title counts 0 stars";
}

}  // namespace
