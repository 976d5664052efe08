/*
 * Draws the Gann hexagon figure on an off-screen bitmap, then asks it for rings, sides, positions
 * and flags and compares them with worked-out values. The fixture sets price, factor and date
 * before a test starts; Paint then hands the figure its area, so rectangles and positions are read
 * after it. Find turns a number back into its item, which tells the colour and mark tests where to
 * probe or click.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "draw/base/PublicData.h"
#include "draw/figures/DrawGannHexagon.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

class GannHexagonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        hexagon.SetStartPrice(12.34f, 2);
        hexagon.SetConversionFactor(10.0f);
        hexagon.SetStartDate(20240321);
    }
    void Paint(const char* picture)
    {
        hexagon.Draw(CDC::FromHandle(scratch.dc()), &area);
        tt::SavePng(scratch.dc(), testing_support::PicturePath(picture));
    }
    // The item of the number, searched over all rings.
    const GannNumber* Find(int number) const
    {
        // The pointer leads into the figure's own items, so the mark test looks the number up
        // again after a click or a new layout. Null means that no ring holds it.
        for (int i = 0; i < GANN_RINGS; ++i)
            for (int k = 0; k < 6; ++k)
                for (const GannNumber& item : hexagon.Side(i, k).items)
                    if (item.number == number)
                        return &item;
        return nullptr;
    }
    RECT area{0, 0, 700, 720};
    tt::ScratchDC scratch{700, 720, RGB(0, 0, 0)};
    CDrawGannHexagon hexagon;
};

TEST_F(GannHexagonTest, RingsHoldSixTimesTheirIndexPlusOneNumbers)
{
    Paint("gann_hexagon.png");
    // The rings inside ring i hold 3i(i + 1) numbers, so ring 14 starts at 630 + 1 and ring 15 at
    // 720 + 1. A side adds i + 1 numbers: ring 1, side 5, item 1 is 7 + 5 x 2 + 1 = 18.
    const struct {
        int ring, side, item, number;
    } cases[] = {{0, 0, 0, 1}, {0, 5, 0, 6}, {1, 0, 0, 7}, {1, 5, 1, 18}, {14, 0, 0, 631}, {15, 0, 0, 721}, {15, 5, 15, 816}};
    for (const auto& c : cases)
        EXPECT_EQ(hexagon.Side(c.ring, c.side).items[static_cast<size_t>(c.item)].number, c.number)
            << c.ring << "/" << c.side << "/" << c.item;
}

TEST_F(GannHexagonTest, NumbersStandOnTheRingsVertices)
{
    Paint("gann_hexagon.png");
    const GannSide& first = hexagon.Side(0, 0);
    // ItemPosition counts the items of a side from 1, while the items list is indexed from 0:
    // number 1 is items[0] but position 1.
    const POINT one = hexagon.ItemPosition(0, 0, 1);
    EXPECT_EQ(one.x, first.to.x) << "1 on the vertex at 60 degrees";
    EXPECT_EQ(one.y, first.to.y);
    EXPECT_LT(one.y, hexagon.GetOrigin().y);
    const POINT six = hexagon.ItemPosition(0, 5, 1);
    EXPECT_EQ(six.y, hexagon.GetOrigin().y) << "6 east of the centre";
    EXPECT_GT(six.x, hexagon.GetOrigin().x);
    const POINT seven = hexagon.ItemPosition(1, 0, 1);
    const GannSide& second = hexagon.Side(1, 0);
    EXPECT_NEAR(seven.x, (second.from.x + second.to.x) / 2.0, 1.0) << "7 midway along its side";
    EXPECT_NEAR(seven.y, (second.from.y + second.to.y) / 2.0, 1.0);
    const POINT eighteen = hexagon.ItemPosition(1, 5, 2);
    EXPECT_EQ(eighteen.y, hexagon.GetOrigin().y);
}

TEST_F(GannHexagonTest, StartPriceNumberInRedAndTheOuterRingWithoutNumbers)
{
    Paint("gann_hexagon.png");
    // 12.34 x 10 = 123.4, and the number to mark is its whole part.
    EXPECT_EQ(hexagon.PriceNumber(), 123);
    const GannNumber* price = Find(123);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->flags & GANN_PRICE_BIT, GANN_PRICE_BIT);
    const tt::PixelGrid px = scratch.Pixels();
    int red = 0;
    for (int y = price->rect.top; y < price->rect.bottom; ++y)
        for (int x = price->rect.left; x < price->rect.right; ++x)
            red += px.at(x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 5) << "123 is written in red";
    EXPECT_EQ(Find(122)->flags & GANN_PRICE_BIT, 0);
    const GannNumber* outer = Find(800);
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(IsRectEmpty(&outer->rect)) << "numbers above 720 are not written";
}

TEST_F(GannHexagonTest, DayOffsetsFromTheTwentyFirstOfMarch)
{
    EXPECT_EQ(CDrawGannHexagon::DayOffset(20240321), 0);
    // 2024 is a leap year, so the 1st of January lies 31 + 29 + 20 = 80 days before the 21st of
    // March.
    EXPECT_EQ(CDrawGannHexagon::DayOffset(20240101), -80);
    EXPECT_EQ(CDrawGannHexagon::DayOffset(20241231), 280);
    EXPECT_EQ(CDrawGannHexagon::DayOffset(-1), 0);
}

TEST_F(GannHexagonTest, MarksCycleAndSurviveAZoom)
{
    Paint("gann_hexagon.png");
    const GannNumber* item = Find(40);
    ASSERT_NE(item, nullptr);
    const POINT inside{(item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2};
    // Clicks step the low two bits through 1, 2 and back to 0, so the fourth one leaves mark 1 for
    // the check after the zoom.
    for (int expected : {1, 2, 0, 1}) {
        ASSERT_TRUE(hexagon.SelectAt(1, inside.x, inside.y));
        EXPECT_EQ(Find(40)->flags & 0x3, expected);
    }
    hexagon.ZoomCells(TRUE);
    Paint("gann_hexagon_zoomed.png");
    EXPECT_EQ(Find(40)->flags & 0x3, 1) << "the mark stays through a new layout";
    EXPECT_FALSE(hexagon.SelectAt(1, 2, 2));
}

}  // namespace
