/*
 * Pins down the arithmetic of CPoint, CSize and CRect and of the Win32 functions on plain RECTs.
 * Rectangles are half-open: left and top belong to them, right and bottom do not, and the hit
 * tests, the emptiness rules and the touching edges all follow from that. The set operations
 * return a BOOL and write a rectangle, so the tables check both for each row, and the & and |
 * operators against the same expected values.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/base/Geometry.h"

// Readable failure messages for rectangles (found by argument lookup).
static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

TEST(Geometry, MeasuresAndPoints)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    // The midpoint of each axis: (10 + 110) / 2 = 60 and (20 + 70) / 2 = 45.
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    r.TopLeft() = CPoint(0, 0);  // the corners are views of the rectangle's fields
    // Moves the corner in place from (110, 70) to (111, 71), which works only because no copy is
    // returned.
    r.BottomRight().Offset(1, 1);
    EXPECT_EQ(r, CRect(0, 0, 111, 71));
    // A point and a size give right = 1 + 3 and bottom = 2 + 4.
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    // Each half of the packed value is 16 bits and must be read as signed, or -3 would come back
    // as 65533.
    EXPECT_EQ(CPoint(MAKELPARAM(-3, 9)), CPoint(-3, 9));
}

TEST(Geometry, EmptyNullAndHitTest)
{
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_TRUE(CRect().IsRectEmpty());
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect(9, 0, 5, 9).IsRectEmpty());  // inverted counts as empty
    // Null needs all four fields to be zero, while empty needs only a width or height that is not
    // positive.
    EXPECT_FALSE(CRect(5, 5, 5, 9).IsRectNull());
    const CRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
    EXPECT_TRUE(r.PtInRect(CPoint(9, 9)));
    EXPECT_FALSE(r.PtInRect(CPoint(10, 5)));  // right and bottom are outside
    EXPECT_FALSE(r.PtInRect(CPoint(5, 10)));
    EXPECT_FALSE(r.PtInRect(CPoint(-1, 5)));
}

TEST(Geometry, SizeAndPositionChanges)
{
    CRect r(10, 10, 20, 20);
    // Each side moves outwards: left 10 - 2 = 8, top 10 - 3 = 7, right 22, bottom 23.
    r.InflateRect(2, 3);
    EXPECT_EQ(r, CRect(8, 7, 22, 23));
    r.DeflateRect(2, 3);
    EXPECT_EQ(r, CRect(10, 10, 20, 20));
    // The four-value form moves each side by its own amount, in the order left, top, right,
    // bottom.
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(9, 8, 23, 24));
    const RECT sides{1, 2, 3, 4};
    r.DeflateRect(&sides);
    EXPECT_EQ(r, CRect(10, 10, 20, 20));
    r.InflateRect(CSize(1, 1));
    r.DeflateRect(CSize(1, 1));
    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(15, 5, 25, 15));
    // Moves the top left corner and keeps the 10 by 10 size.
    r.MoveToXY(0, 0);
    EXPECT_EQ(r, CRect(0, 0, 10, 10));
    EXPECT_EQ(r + CPoint(1, 2), CRect(1, 2, 11, 12));
    EXPECT_EQ(r - CSize(1, 2), CRect(-1, -2, 9, 8));
    // The + and - above returned new rectangles, so r still starts at (0, 0) here: 3 - 1 = 2 on
    // both axes.
    r += CPoint(3, 3);
    r -= CPoint(1, 1);
    EXPECT_EQ(r, CRect(2, 2, 12, 12));
    CRect inverted(10, 20, 0, 5);
    // Swaps left with right and top with bottom where they are reversed.
    inverted.NormalizeRect();
    EXPECT_EQ(inverted, CRect(0, 5, 10, 20));
}

TEST(Geometry, SetOperationsTable)
{
    // The union is the smallest rectangle around both operands, so the disjoint row also covers
    // space in neither. An empty operand is ignored: its 50 and 60 do not stretch the result.
    struct Case {
        const char* name;
        RECT a, b;
        BOOL intersects;
        RECT intersection;
        RECT unionRect;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {"contained", {0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}},
        {"disjoint", {0, 0, 10, 10}, {20, 20, 30, 30}, FALSE, {0, 0, 0, 0}, {0, 0, 30, 30}},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
        {"empty operand", {0, 0, 10, 10}, {50, 50, 50, 60}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        // Starts non-zero, so a failed intersection must actively clear it to pass.
        CRect out(1, 1, 1, 1);
        EXPECT_EQ(out.IntersectRect(&c.a, &c.b), c.intersects) << c.name;
        EXPECT_EQ(out, CRect(c.intersection)) << c.name;
        EXPECT_EQ(CRect(c.a) & c.b, CRect(c.intersection)) << c.name;
        EXPECT_TRUE(out.UnionRect(&c.a, &c.b)) << c.name;
        EXPECT_EQ(out, CRect(c.unionRect)) << c.name;
        EXPECT_EQ(CRect(c.a) | c.b, CRect(c.unionRect)) << c.name;
    }
    CRect both;
    const RECT empty{3, 3, 3, 3};
    // With both operands empty there is nothing to surround: the call returns FALSE and zeroes the
    // result.
    EXPECT_FALSE(both.UnionRect(&empty, &empty));
    EXPECT_TRUE(both.IsRectNull());
    CRect self(0, 0, 10, 10);
    self &= CRect(5, 5, 20, 20);  // an operand may be the result itself
    EXPECT_EQ(self, CRect(5, 5, 10, 10));
}

TEST(Geometry, SubtractRemovesOnlyAFullBand)
{
    // The result must be a single rectangle, so a cut takes effect only if it spans one full
    // dimension and reaches an edge. In the top band row the cut covers the whole width down to 3,
    // so top moves from 0 to 3. FALSE means nothing is left.
    struct Case {
        const char* name;
        RECT from, cut;
        BOOL result;
        RECT expected;
    };
    const Case cases[] = {
        {"top band", {0, 0, 10, 10}, {-5, -5, 15, 3}, TRUE, {0, 3, 10, 10}},
        {"bottom band", {0, 0, 10, 10}, {0, 6, 10, 20}, TRUE, {0, 0, 10, 6}},
        {"left band", {0, 0, 10, 10}, {-1, -1, 4, 11}, TRUE, {4, 0, 10, 10}},
        {"right band", {0, 0, 10, 10}, {7, 0, 10, 10}, TRUE, {0, 0, 7, 10}},
        {"corner leaves it", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {0, 0, 10, 10}},
        {"middle band leaves it", {0, 0, 10, 10}, {0, 4, 10, 6}, TRUE, {0, 0, 10, 10}},
        {"disjoint", {0, 0, 10, 10}, {20, 20, 30, 30}, TRUE, {0, 0, 10, 10}},
        {"all covered", {0, 0, 10, 10}, {-1, -1, 11, 11}, FALSE, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CRect out;
        EXPECT_EQ(out.SubtractRect(&c.from, &c.cut), c.result) << c.name;
        EXPECT_EQ(out, CRect(c.expected)) << c.name;
    }
}

TEST(Geometry, Win32FunctionsOnPlainRects)
{
    RECT r;
    EXPECT_TRUE(SetRect(&r, 0, 0, 4, 4));
    EXPECT_TRUE(InflateRect(&r, 1, 1));
    EXPECT_TRUE(OffsetRect(&r, 1, 1));
    // (0, 0, 4, 4) grows to (-1, -1, 5, 5), then shifts to (0, 0, 6, 6).
    EXPECT_TRUE(EqualRect(&r, CRect(0, 0, 6, 6)));
    RECT copy;
    EXPECT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(PtInRect(&copy, POINT{5, 5}));
    EXPECT_FALSE(PtInRect(&copy, POINT{6, 5}));
    RECT inter;
    // inter is uninitialised, so the next check holds only if the failed call writes an empty
    // rectangle.
    EXPECT_FALSE(IntersectRect(&inter, &r, CRect(10, 10, 12, 12)));
    EXPECT_TRUE(IsRectEmpty(&inter));
    EXPECT_TRUE(SetRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(&r));
    // A null rectangle counts as empty, whereas the setter and the comparison below report failure
    // for null.
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(EqualRect(nullptr, &r));
}

}  // namespace
