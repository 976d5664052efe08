/*
 * Checks the Gann square from its numbering to its painted colours. Most tests shape a square, lay
 * it out over a small area and query its cells; the last one paints it and reads pixels back.
 * Shape and price are set before the layout, and cell rectangles are asked for after it or after a
 * Draw. The top 20 pixels of an area are the title bar, and the grid fills the rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/DrawGannSquare.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

class GannSquareTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    // Lays the square out over a 200 x 220 area (a 200 x 200 grid).
    void LayOut(CDrawGannSquare& square)
    {
        square.SetAreas(&area);
        square.Layout();
    }
    // The outer index is the row y and the inner one x, so the expected tables read like the
    // picture, although NumberAt takes x first.
    std::vector<std::vector<int>> Rows(const CDrawGannSquare& square, int n)
    {
        std::vector<std::vector<int>> rows(static_cast<size_t>(n));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                rows[static_cast<size_t>(y)].push_back(square.NumberAt(x, y));
        return rows;
    }
    RECT area{0, 0, 200, 220};
};

TEST_F(GannSquareTest, NumberingTables)
{
    // Arrangement 0 spirals out from the centre, first right and then up, and a completed ring
    // ends at the bottom right on an odd square (9, 25). Arrangement 1 fills columns upwards from
    // the bottom left, so the number is x * n + n - y: cell (1, 0) with n = 3 holds 3 + 3 - 0 = 6.
    const struct {
        int n;
        uint8_t arrangement;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {3, 0, {{5, 4, 3}, {6, 1, 2}, {7, 8, 9}}},
        {3, 1, {{3, 6, 9}, {2, 5, 8}, {1, 4, 7}}},
        {5,
         0,
         {{17, 16, 15, 14, 13}, {18, 5, 4, 3, 12}, {19, 6, 1, 2, 11}, {20, 7, 8, 9, 10}, {21, 22, 23, 24, 25}}},
    };
    for (const auto& c : cases) {
        CDrawGannSquare square;
        square.SetShape(c.n, 0, c.arrangement);
        LayOut(square);
        EXPECT_EQ(Rows(square, c.n), c.rows) << c.n << "/" << int(c.arrangement);
        EXPECT_EQ(square.Cells().size(), static_cast<size_t>(c.n * c.n));
    }
}

TEST_F(GannSquareTest, NineByNineCorners)
{
    CDrawGannSquare spiral;
    LayOut(spiral);
    EXPECT_EQ(spiral.NumberAt(4, 4), 1);
    EXPECT_EQ(spiral.NumberAt(5, 4), 2);
    EXPECT_EQ(spiral.NumberAt(5, 3), 3);
    EXPECT_EQ(spiral.NumberAt(8, 8), 81);
    CDrawGannSquare columns;
    columns.SetShape(9, 0, 1);
    LayOut(columns);
    EXPECT_EQ(columns.NumberAt(0, 8), 1);
    EXPECT_EQ(columns.NumberAt(0, 0), 9);
    EXPECT_EQ(columns.NumberAt(8, 0), 81);
}

TEST_F(GannSquareTest, PricesDegreesAndPercents)
{
    // A number lies 0.1 further from the start price than the one before, downwards for direction
    // 1. Number 11 from 12.34 is 12.34 + 10 x 0.1 = 13.34, a gain of 1 / 12.34 = 8.1037 %. A start
    // of 0 cannot be a divisor, so there the percentage is the price times 100: 0.5 gives 50.
    const struct {
        float start;
        uint8_t direction;
        int number;
        const char* text;
        float percent;
    } cases[] = {{12.34f, 0, 11, "13.340", 8.1037f}, {0.5f, 1, 11, "-0.500", -200.0f}, {0.0f, 0, 6, "0.500", 50.0f}};
    for (const auto& c : cases) {
        CDrawGannSquare square;
        square.SetShape(9, c.direction, 0);
        square.SetStartPrice(c.start, 2);
        LayOut(square);
        // Cells are stored in number order, so number 11 sits at index 10.
        const GannCell& cell = square.Cells()[static_cast<size_t>(c.number - 1)];
        EXPECT_STREQ(cell.text, c.text) << c.start;
        EXPECT_NEAR(cell.percent, c.percent, 1e-3) << c.start;
        EXPECT_NEAR(cell.degrees, (c.number - 1) * 0.36f, 1e-5);
    }
}

TEST_F(GannSquareTest, HitTestGivesGapsToTheNextCellAndClampsAtTheEdge)
{
    CDrawGannSquare square;
    square.SetShape(5, 0, 0);
    LayOut(square);
    // 40-pixel cells from (0, 20): cell (1, 2) spans x 42..80, y 102..140.
    RECT cell{};
    ASSERT_TRUE(square.CellRect(1, 2, &cell));
    EXPECT_EQ(cell.left, 42);
    EXPECT_EQ(cell.top, 102);
    // The 2-pixel gap lies at the left and top of a cell's 40-pixel step and counts as part of it:
    // x = 40 gives column 40 / 40 = 1, while x = 39 still gives column 0.
    const struct {
        POINT p;
        int number;
    } cases[] = {{{60, 120}, square.NumberAt(1, 2)}, {{40, 120}, square.NumberAt(1, 2)},
                 {{39, 120}, square.NumberAt(0, 2)}, {{199, 219}, square.NumberAt(4, 4)}};
    for (const auto& c : cases) {
        const GannCell* hit = square.CellAt(c.p);
        ASSERT_NE(hit, nullptr) << c.p.x << "," << c.p.y;
        EXPECT_EQ(hit->number, c.number) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(square.CellAt(POINT{100, 10}), nullptr) << "the title bar holds no cell";
    // The scroll offset moves the cells with the picture.
    const POINT delta{40, 0};
    square.MoveOrigin(&delta, FALSE, FALSE);
    // With the offset, (100 - 40) / 40 gives column 1 and (120 - 20) / 40 gives row 2; without it
    // the same point would fall in column 2.
    EXPECT_EQ(square.CellAt(POINT{100, 120})->number, square.NumberAt(1, 2));
}

TEST_F(GannSquareTest, TitleAndTip)
{
    CDrawGannSquare square;
    square.SetStartPrice(12.34f, 2);
    LayOut(square);
    CDrawGannSquare::SetShowNumbers(false);
    // Only the start of the title is compared, cut to the byte length of the expected text, so
    // anything after it goes unchecked.
    EXPECT_STREQ(square.GetTitle().Left(static_cast<int>(std::string("江恩正方   起始价格:12.34   变换系数:0.100   格数:9   阻力位   逆时针螺旋排列   ").size()))
                     .GetString(),
                 "江恩正方   起始价格:12.34   变换系数:0.100   格数:9   阻力位   逆时针螺旋排列   ");
    ChartTipText tip;
    RECT centre{};
    square.CellRect(4, 4, &centre);
    int point[2] = {static_cast<int>(centre.left + 5), static_cast<int>(centre.top + 5)};
    ASSERT_TRUE(square.GetTipText(&tip, 0, point));
    EXPECT_STREQ(tip.title.GetString(), "江恩工具");
    EXPECT_STREQ(tip.text.GetString(), "编号：1\r\n数据：12.340\r\n度数：0.00\r\n百分比：0.00%");
    int outside[2] = {5, 5};
    // The tip still holds the centre cell's text from the call above, so the empty text afterwards
    // shows that a miss clears it.
    EXPECT_FALSE(square.GetTipText(&tip, 0, outside));
    EXPECT_TRUE(tip.text.IsEmpty());
}

TEST_F(GannSquareTest, ZoomStaysBetweenFiveAndTwenty)
{
    CDrawGannSquare square;
    for (int k = 0; k < 15; ++k)
        square.ZoomCells(TRUE);
    EXPECT_EQ(square.Zoom(), 20);
    for (int k = 0; k < 30; ++k)
        square.ZoomCells(FALSE);
    EXPECT_EQ(square.Zoom(), 5);
    // Passing TRUE last puts the zoom back to 10, here from the lower limit and without an offset.
    square.MoveOrigin(nullptr, FALSE, TRUE);
    EXPECT_EQ(square.Zoom(), 10);
}

TEST_F(GannSquareTest, PaintedSquare)
{
    CDrawGannSquare square;
    square.SetStartPrice(12.34f, 2);
    tt::ScratchDC scratch(600, 620, RGB(0, 0, 0));
    RECT whole{0, 0, 600, 620};
    square.SelectAt(1, 0, 0);
    square.Draw(CDC::FromHandle(scratch.dc()), &whole);
    // Select cell 10 (right of the diagonal below-left) and paint again.
    RECT target{};
    square.CellRect(6, 2, &target);
    // Cell (6, 2) is two right and two up from the centre, so it holds 13 in the spiral and lies
    // on a diagonal. The selection colour has to win over the diagonal's.
    ASSERT_TRUE(square.SelectAt(1, target.left + 3, target.top + 3));
    square.Draw(CDC::FromHandle(scratch.dc()), &whole);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("gann_square.png"));
    const tt::PixelGrid px = scratch.Pixels();
    auto corner = [&](int x, int y) {
        RECT r{};
        square.CellRect(x, y, &r);
        return px.at(r.left + 2, r.top + 2);
    };
    // COLORREF is laid out as 0x00BBGGRR, so this is a red of 200. The centre cell lies on both
    // centre lines and both diagonals, and its own colour takes precedence over theirs.
    EXPECT_EQ(corner(4, 4), COLORREF(0x0000C8)) << "the centre cell";
    EXPECT_EQ(corner(4, 0), COLORREF(0xC8C800)) << "the centre column";
    EXPECT_EQ(corner(0, 4), COLORREF(0xC8C800)) << "the centre row";
    EXPECT_EQ(corner(1, 1), COLORREF(0xC80000)) << "a diagonal";
    EXPECT_EQ(corner(6, 2), COLORREF(0xFF64C8)) << "the selected cell";
    EXPECT_EQ(corner(6, 1), GetPublicData()->ColorOf(4)) << "a plain cell";
}

}  // namespace
