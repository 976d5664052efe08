/*
 * Checks a list that places its items in a grid of cells and keeps a current item. A style flag
 * decides whether indices run along the rows or down the columns, and the keys, the pointer and
 * the drawing all work on that layout. With multi-selection, marks take the place of the current
 * index. The fixture keeps font and colours as members, so the addresses handed to a list stay
 * valid through the test.
 */
#include <gtest/gtest.h>

#include "draw/base/DrawList.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override { font.SetFont(CPublicData::MakeFont("Arial", 12, 0)); }

    // Zero rows leaves the number of rows to the list, which gets it from the items. The count may
    // be at most 7, the number of names below.
    std::unique_ptr<CDrawList> MakeList(int columns, int rows, UINT style, int count = 5)
    {
        RECT r{0, 0, 200, 100};
        auto list = std::make_unique<CDrawList>(&r, columns, rows, &font, &white, &yellow, &blue, &black, style);
        CStringArray items;
        const char* names[] = {"AA", "BB", "CC", "DD", "EE", "FF", "GG"};
        for (int i = 0; i < count; ++i)
            items.Add(names[i]);
        list->SetItems(items, nullptr);
        return list;
    }

    CFontItem font;
    COLORREF white = RGB(255, 255, 255);
    COLORREF yellow = RGB(255, 255, 0);
    COLORREF blue = RGB(0, 0, 255);
    COLORREF black = RGB(0, 0, 0);
};

TEST_F(DrawListTest, CellsFollowTheOrderOfTheStyle)
{
    auto rowsFirst = MakeList(2, 0, 0);
    EXPECT_EQ(rowsFirst->GetRows(), 3) << "5 items in 2 columns";
    auto columnsFirst = MakeList(2, 0, LIST_BY_COLUMNS);
    // x is the column and y the row. Index 3 by rows is 3 % 2 = 1 and 3 / 2 = 1; by columns, with
    // three rows, it is 3 / 3 = 1 and 3 % 3 = 0. Indices outside the five items have no cell and
    // give -1 twice.
    struct Case {
        int index;
        POINT byRows;
        POINT byColumns;
    } cases[] = {{0, {0, 0}, {0, 0}}, {1, {1, 0}, {0, 1}}, {3, {1, 1}, {1, 0}}, {4, {0, 2}, {1, 1}},
                 {5, {-1, -1}, {-1, -1}}, {-1, {-1, -1}, {-1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        POINT a = rowsFirst->IndexToCell(c.index);
        POINT b = columnsFirst->IndexToCell(c.index);
        EXPECT_EQ(a.x, c.byRows.x);
        EXPECT_EQ(a.y, c.byRows.y);
        EXPECT_EQ(b.x, c.byColumns.x);
        EXPECT_EQ(b.y, c.byColumns.y);
        if (c.byRows.x >= 0) {
            EXPECT_EQ(rowsFirst->CellToIndex(a.x, a.y), c.index);
            EXPECT_EQ(columnsFirst->CellToIndex(b.x, b.y), c.index);
        }
    }
    EXPECT_EQ(rowsFirst->CellToIndex(-1, 0), -1);
}

TEST_F(DrawListTest, ArrowKeysWrap)
{
    auto list = MakeList(2, 0, 0);
    list->SelectIndex(4, nullptr);
    // Each step starts where the one before ended, so their order counts. Item 4 is alone in the
    // last row, so Right and Left wrap back onto it. From there Up goes to 2, and in column 0 Down
    // from 4 wraps to 0 and Up from 0 wraps to 4.
    struct Step {
        UINT key;
        int index;
    } steps[] = {{VK_RIGHT, 4}, {VK_UP, 2}, {VK_RIGHT, 3}, {VK_RIGHT, 2}, {VK_DOWN, 4}, {VK_DOWN, 0}, {VK_UP, 4},
                 {VK_LEFT, 4}};
    for (const auto& s : steps) {
        EXPECT_TRUE(list->OnObjectKey(s.key, 1, 0, nullptr));
        EXPECT_EQ(list->GetCurrentIndex(), s.index) << "after key " << s.key;
    }
    EXPECT_FALSE(list->OnObjectKey(VK_RETURN, 1, 0, nullptr)) << "Return is not the list's without multi-selection";
    EXPECT_FALSE(list->OnObjectKey('X', 1, 0, nullptr));
}

TEST_F(DrawListTest, MultiSelectionTogglesMarks)
{
    auto list = MakeList(2, 0, LIST_MULTI_SELECT);
    // With multi-selection, selecting marks the item and leaves no current index. Return still
    // acts on item 1, so the list remembers the item apart from that index.
    list->SelectIndex(1, nullptr);
    EXPECT_TRUE(list->IsItemMarked(1));
    EXPECT_EQ(list->GetCurrentIndex(), -1);
    EXPECT_TRUE(list->OnObjectKey(VK_RETURN, 1, 0, nullptr));
    EXPECT_FALSE(list->IsItemMarked(1)) << "marked by the click, unmarked by Return";
    EXPECT_TRUE(list->OnObjectKey(VK_RETURN, 1, 0, nullptr));
    EXPECT_TRUE(list->OnObjectKey(VK_RETURN, 1, 0, nullptr));
    EXPECT_FALSE(list->IsItemMarked(1)) << "Return twice leaves it unmarked";
    EXPECT_EQ(list->SelectIndex(7, nullptr), -1);
}

TEST_F(DrawListTest, ClickSelectsTheItemUnderThePointer)
{
    auto list = MakeList(2, 0, 0);
    RECT text{};
    list->GetTextRect(&text, 3, nullptr);
    // One pixel inside the corner of item 3's text is enough to hit it.
    EXPECT_EQ(list->HitTestHandle(text.left + 1, text.top + 1, nullptr, 1), 3);
    EXPECT_EQ(list->GetCurrentIndex(), 3);
    // A miss returns 0, which is also the index of the first item; the unchanged current index
    // shows that nothing was selected.
    EXPECT_EQ(list->HitTestHandle(-50, -50, nullptr, 1), 0);
    EXPECT_EQ(list->GetCurrentIndex(), 3);
}

TEST_F(DrawListTest, DrawsItemsAndRedMarkAroundTheCurrentOne)
{
    auto list = MakeList(2, 0, LIST_CHEQUER);
    list->SelectIndex(3, nullptr);
    // Larger than the list's 200 by 100, with a margin at the right and bottom.
    tt::ScratchDC scratch(220, 120, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    RECT clip{0, 0, 220, 120};
    list->Draw(dc, &clip);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("list.png"));
    tt::PixelGrid px = scratch.Pixels();

    RECT mark{};
    list->GetTextRect(&mark, 3, dc);
    // The mark runs one pixel outside the text rectangle. Right and bottom are exclusive edges, so
    // they already name the first pixel beyond it.
    EXPECT_EQ(px.at(mark.left - 1, mark.top - 1), RGB(255, 0, 0)) << "top-left of the mark";
    EXPECT_EQ(px.at(mark.right, mark.bottom), RGB(255, 0, 0)) << "bottom-right of the mark";
    RECT first{};
    list->GetTextRect(&first, 0, dc);
    RECT second{};
    list->GetTextRect(&second, 1, dc);
    auto count = [&](const RECT& r, COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += px.at(x, y) == c;
        return n;
    };
    // The list was given white as its first colour and yellow as its second. Item 0 in cell (0, 0)
    // takes yellow, and item 1 in cell (1, 0) takes white.
    EXPECT_GT(count(first, RGB(255, 255, 0)), 0) << "column 0, row 0: equal parity, the second colour";
    EXPECT_EQ(count(second, RGB(255, 255, 0)), 0);
    EXPECT_GT(count(second, RGB(255, 255, 255)), 0) << "column 1, row 0: the first colour";
}

}  // namespace
