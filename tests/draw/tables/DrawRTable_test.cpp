/*
 * These tests drive a table object through layout, cell text, stock updates, requests, painting
 * and mouse input. Most tests build a column or group layout, pass it to CalcLayout, then set row
 * counts and cell texts, because cell rectangles and text slots come from the layout. Results are
 * read back as row counts, rectangles, packet bytes or pixels. The mouse tests also need a view:
 * one sends input through a real window, the other calls the double-click handler directly and
 * records what reaches the page context. Font and colours come from shared public data, which is
 * put in its default state before it is read.
 */
#include <gtest/gtest.h>

#include "draw/base/MainContext.h"

#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/DrawRTable.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using tables_test::TableHostView;

// The defaults are set on each call before the font is looked up, so a layout built by any test
// gets its font without relying on a test that ran earlier.
CFontItem* TableFont()
{
    GetPublicData()->InitDefaults();
    return GetPublicData()->FontMember(2003);
}

// A scrolling list: one row item, no fixed rows, the given columns.
RTableLayout ListLayout(std::vector<RTableItem> columns)
{
    RTableLayout layout;
    layout.colCount = static_cast<int>(columns.size());
    layout.font = TableFont();
    layout.columns = std::move(columns);
    // The row item goes in with no size of its own. CalcLayout fills in the height, which the
    // first test reads back from RowItem(0) and uses as its unit.
    layout.rows.push_back(MakeItem("", 0, 0, nullptr, nullptr));
    return layout;
}

// Three groups of three named rows, one value column.
RTableLayout GroupLayout()
{
    RTableLayout layout;
    layout.colCount = 1;
    layout.groupCount = 3;
    layout.font = TableFont();
    layout.columns.push_back(MakeItem("", RTI_STRETCH | RTI_VALUES, DT_RIGHT, nullptr, nullptr));
    // Nine rows over three groups make three rows per group: 0 to 2, 3 to 5 and 6 to 8. The
    // navigation test depends on this split.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
        layout.rows.push_back(MakeItem(name, RTI_EQUAL | RTI_VALUES, DT_RIGHT, nullptr, nullptr));
    return layout;
}

// Writes the row count and the cursor straight into the members, so a test can start from a chosen
// position without feeding in data or sending keys to get there.
class Table : public CDrawRTable {
public:
    using CDrawRTable::CDrawRTable;
    void SetRowCount(int n) { m_nRowCount = n; }
    void SetCur(int col, int row) { m_nCurCol = col; m_nCurRow = row; }
};

TEST(RTableLayoutTest, AListShowsTheRowsThatFitWithinTenMorePixelsAndGrowsWhenTaller)
{
    RECT rect{0, 0, 200, 100};
    Table table(&rect);
    table.CalcLayout(ListLayout({MakeItem("时间", RTI_VALUES, 0, nullptr, nullptr, 60)}));
    int h = table.RowItem(0)->size;
    ASSERT_GT(h, 0);
    // Five pixels short of five full rows, which is inside the ten-pixel allowance. The table then
    // counts five rows and stretches its own rectangle to 5 * h, so m_rect can end up taller than
    // the rectangle passed in.
    RECT r{0, 0, 200, 5 * h - 5};
    table.SetRect(&r, nullptr);
    EXPECT_EQ(table.GetRowsPerGroup(), 5) << "a row that lacks at most 10 pixels still shows";
    EXPECT_EQ(table.m_rect.bottom - table.m_rect.top, 5 * h);
    // Growing from five to nine rows after the layout is done checks that SetRect also enlarges
    // the text storage. With too few slots, the added rows would have nowhere to keep their text.
    RECT taller{0, 0, 200, 9 * h};
    table.SetRect(&taller, nullptr);
    EXPECT_EQ(table.GetRowsPerGroup(), 9);
    EXPECT_GE(table.GetCellCount(), 9) << "the cell texts grew with the rows";
}

TEST(RTableLayoutTest, GroupsShowRowsSideBySideAndRightWrapsToTheFirstGroup)
{
    RECT rect{0, 0, 300, 90};
    Table table(&rect);
    // The style is added before CalcLayout, so the layout is computed with the row names switched
    // on.
    table.AddStyle(RT_ROW_NAMES);
    table.CalcLayout(GroupLayout());
    table.SetRowCount(9);
    ASSERT_EQ(table.GetRowsPerGroup(), 3);
    // Rows 0, 3 and 6 are the first rows of the three groups, so they differ in left edge only,
    // while row 1 lies one line below row 0.
    RECT r0{}, r3{}, r6{}, r1{};
    ASSERT_TRUE(table.GetCellRect(0, 0, &r0));
    ASSERT_TRUE(table.GetCellRect(0, 3, &r3));
    ASSERT_TRUE(table.GetCellRect(0, 6, &r6));
    ASSERT_TRUE(table.GetCellRect(0, 1, &r1));
    EXPECT_EQ(r0.top, r3.top) << "rows 0, 3 and 6 share a line";
    EXPECT_EQ(r3.top, r6.top);
    EXPECT_LT(r0.left, r3.left);
    EXPECT_LT(r3.left, r6.left);
    EXPECT_GT(r1.top, r0.top);

    // Row 7 is the second row of the last group (7 = 2 * 3 + 1). There is no group to its right,
    // so the key goes to the same line of the first group, which is row 1.
    table.SetCur(0, 7);
    EXPECT_EQ(table.OnNavigateKey(VK_RIGHT, 1, 0, nullptr), 1);
    EXPECT_EQ(table.GetCurRow(), 1);
    EXPECT_EQ(table.GetFirstRow(), 1) << "the new row becomes the first visible one";
    // From row 0 neither up nor left has a target. The handler returns 0 there and 1 when it moved
    // the cursor.
    table.SetCur(0, 0);
    EXPECT_EQ(table.OnNavigateKey(VK_UP, 1, 0, nullptr), 0) << "nothing above the first row";
    EXPECT_EQ(table.OnNavigateKey(VK_LEFT, 1, 0, nullptr), 0);
}

TEST(RTableCellTest, OutOfRangeCellsAreIgnoredAndIndexesMapBack)
{
    RECT rect{0, 0, 300, 90};
    Table table(&rect);
    table.CalcLayout(GroupLayout());
    // The layout has one column, so -1 and 1 miss on either side and row 99 lies far past the last
    // row. The loop then reads every cell, which would also catch a bad index that was clamped
    // onto a real cell.
    table.SetCellText(-1, 0, "+1", nullptr);
    table.SetCellText(1, 0, "+1", nullptr);
    table.SetCellText(0, 99, "+1", nullptr);
    for (int i = 0; i < table.GetCellCount(); ++i)
        EXPECT_TRUE(table.CellText(0, i).IsEmpty());
    // An index outside 0 to GetCellCount() - 1 gives -1 coordinates. With a single column the
    // index equals the row, so 4 maps to row 4.
    EXPECT_EQ(table.IndexToCell(-1).x, -1);
    EXPECT_EQ(table.IndexToCell(table.GetCellCount()).y, -1);
    EXPECT_EQ(table.IndexToCell(4).y, 4);
}

TEST(RTableCellTest, SameStockCountReusesTheBufferAndANewCountReplacesIt)
{
    RECT rect{0, 0, 300, 90};
    Table table(&rect);
    table.CalcLayout(GroupLayout());
    CStockInfo stocks[2];
    stocks[0].m_code.Set(0x1101, "600000");
    stocks[1].m_code.Set(0x1101, "600036");
    table.UpdateCells(stocks, 1, nullptr);
    const CStockInfo* first = table.StockBuffer();
    // The count stays at one, so the buffer address must not change although its content does: the
    // table stock becomes 600036.
    table.UpdateCells(&stocks[1], 1, nullptr);
    EXPECT_EQ(table.StockBuffer(), first);
    EXPECT_STREQ(table.TableStock()->GetCode().GetString(), "600036");
    // With two stocks the first one is the table stock. IsCurStock matches that one alone, so the
    // second code is refused even though it was passed in the same call.
    table.UpdateCells(stocks, 2, nullptr);
    EXPECT_STREQ(table.TableStock()->GetCode().GetString(), "600000");
    EXPECT_TRUE(table.IsCurStock(&stocks[0].m_code));
    EXPECT_FALSE(table.IsCurStock(&stocks[1].m_code));
}

TEST(RTableRequestTest, TheDefaultRequestAsksForTheQuoteOfTheTableStock)
{
    RECT rect{0, 0, 300, 90};
    Table table(&rect);
    // Starting at -1 shows that MakeRequest itself writes 0 when there is no stock, instead of
    // leaving the caller's value untouched.
    short length = -1;
    EXPECT_EQ(table.MakeRequest(nullptr, 7, &length, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(length, 0);
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    table.UpdateCells(&stock, 1, nullptr);
    auto* p = static_cast<uint8_t*>(table.MakeRequest(nullptr, 7, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    // The length is 20 bytes in front of the code list plus 8 bytes for one code.
    ASSERT_EQ(length, 28);
    uint16_t type = 0;
    uint32_t owner = 0;
    int16_t count = 0;
    // The fields are copied out of the byte buffer at fixed offsets: type at 0, serial at 2, owner
    // key at 4, the table's code at 8, count at 16, and the list of codes from 20.
    std::memcpy(&type, p, 2);
    std::memcpy(&owner, p + 4, 4);
    std::memcpy(&count, p + 16, 2);
    EXPECT_EQ(type, 0x0201);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(owner, table.GetOwnerKey());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::memcmp(p + 8, &stock.m_code, 8), 0);
    EXPECT_EQ(std::memcmp(p + 20, &stock.m_code, 8), 0);
    // The caller owns the returned packet and gives it back through FreeRequestPacket. The earlier
    // null result needs no release.
    FreeRequestPacket(p);
}

// Drawing: the marker picks the colour; flag 0x80 keeps a minus sign; a
// column's own colour wins over the marker; a column without 0x02 stays blank.
TEST(RTablePaintTest, MarkersColourTheValuesAndFlagsDecideWhatShows)
{
    GetPublicData()->InitDefaults();
    // The expected colours are read from the same table the drawing uses, so the test holds for
    // whatever the defaults are.
    const COLORREF up = *TableColor(9);
    const COLORREF down = *TableColor(10);
    const COLORREF own = *TableColor(13);
    RECT rect{0, 0, 400, 60};
    Table table(&rect);
    table.CalcLayout(ListLayout({MakeItem("a", RTI_VALUES | RTI_KEEP_MINUS, DT_RIGHT, nullptr, nullptr, 90),
                                 MakeItem("b", RTI_VALUES, DT_RIGHT, nullptr, nullptr, 90),
                                 MakeItem("c", RTI_VALUES, DT_RIGHT, TableColor(5), TableColor(13), 90),
                                 MakeItem("d", 0, DT_RIGHT, nullptr, nullptr, 90)}));
    table.SetRowCount(1);
    // Column d gets a text as well, so its missing pixels come from the missing values flag and
    // not from an empty cell.
    for (int col = 0; col < 4; ++col)
        table.SetCellText(col, 0, col == 2 ? "+8.88" : "-1.23", nullptr);

    RECT a{}, b{};
    table.GetCellRect(0, 0, &a);
    table.GetCellRect(1, 0, &b);
    // GetCellTextRect shrinks the rectangle it is given to the text. Both cells start 90 wide and
    // hold the same string, so the difference left over is the minus sign.
    table.GetCellTextRect(&a, 0, nullptr);
    table.GetCellTextRect(&b, 1, nullptr);
    EXPECT_GT(a.right - a.left, b.right - b.left) << "the kept minus sign widens the text";

    tt::ScratchDC scratch(400, 60, RGB(0, 0, 0));
    table.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("rtable-markers.png"));
    tt::PixelGrid px = scratch.Pixels();
    // Counts exact colour matches inside one cell, with the right and bottom edges excluded. The
    // checks ask for more than ten pixels where text must show and for none where a colour must be
    // absent.
    auto countIn = [&](int col, COLORREF color) {
        RECT cell{};
        table.GetCellRect(col, 0, &cell);
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                n += px.at(x, y) == color;
        return n;
    };
    EXPECT_GT(countIn(0, down), 10) << "'-' draws in 下跌";
    EXPECT_GT(countIn(1, down), 10);
    EXPECT_GT(countIn(2, own), 10) << "the column's colour";
    EXPECT_EQ(countIn(2, up), 0) << "not the marker's";
    EXPECT_EQ(countIn(3, down), 0) << "a column without values shows none";
}

// The hit test finds cells, and the mouse reaches the table through a
// window: hover marks the cell, a double click takes its value.
TEST(RTableMouseTest, InjectedMouseInputFindsTheCellUnderThePointer)
{
    GetPublicData()->InitDefaults();
    TableHostView view(300, 120);
    RECT rect{0, 0, 300, 120};
    Table table(&rect);
    table.SetView(&view);
    RTableLayout layout = ListLayout({MakeItem("price", RTI_VALUES, DT_RIGHT, nullptr, nullptr, 100),
                                      MakeItem("vol", RTI_VALUES, DT_RIGHT, nullptr, nullptr, 100)});
    layout.view = &view;
    table.CalcLayout(layout);
    table.SetRowCount(3);
    const char* texts[] = {"+10.50", " 300", "-10.40", " 500", "+10.60", " 700"};
    // Texts go in row by row, two per row: i = 2 is column 0 of row 1, "-10.40". That cell's index
    // is 1 * 2 + 0 = 2, the number the hit test and the hot cell report below.
    for (int i = 0; i < 6; ++i)
        table.SetCellText(i % 2, i / 2, texts[i], nullptr);
    view.Host(&table);

    RECT cell{};
    ASSERT_TRUE(table.GetCellRect(0, 1, &cell));
    // The text is right-aligned, so a point five pixels inside the right edge and halfway down
    // falls on the value.
    POINT inside{cell.right - 5, (cell.top + cell.bottom) / 2};
    CString text;
    int index = -1;
    EXPECT_EQ(table.HitTestCell(inside.x, inside.y, &view, &text, &index), 3);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(text.GetString(), "-10.40");
    EXPECT_EQ(table.HitTestCell(250, 110, &view, nullptr, nullptr), -1) << "below the last row";

    tt::MouseMove(view.GetSafeHwnd(), inside);
    // The move takes effect once its message has been handled, so the queue is drained before the
    // hot cell is read.
    tt::DrainMessages();
    EXPECT_EQ(table.GetHotCell(), 2);
    tt::PixelGrid px = tt::GrabWindow(view.GetSafeHwnd(), true);
    tt::SaveWindowPng(view.GetSafeHwnd(), testing_support::PicturePath("rtable-hover.png"), true);
    EXPECT_EQ(px.at(cell.right, cell.top + 3), RGB(0, 0, 255)) << "the hot cell's blue box";
    RECT other{};
    table.GetCellRect(0, 0, &other);
    EXPECT_EQ(px.at(other.right, other.top + 3), RGB(0, 0, 0)) << "only the hot cell";
    int openedCode = 0;
    double openedValue = 0;
    // The opener is installed globally and captures locals by reference. It is cleared right after
    // the click and before the next ASSERT, so an early return cannot leave it pointing at dead
    // variables.
    SetCellFormulaOpener([&](int code, const CellActivation& cell, const CStockInfo*) {
        openedCode = code;
        openedValue = cell.value;
    });
    tt::MouseDoubleClick(view.GetSafeHwnd(), inside);
    tt::DrainMessages();
    SetCellFormulaOpener(nullptr);
    ASSERT_TRUE(table.LastActivation().valid);
    EXPECT_DOUBLE_EQ(table.LastActivation().value, 10.40);
    EXPECT_EQ(openedCode, 3344) << "the double click asks the page to open the cell's formula";
    EXPECT_DOUBLE_EQ(openedValue, 10.40) << "with the absolute value of the cell";
    tt::MouseMove(view.GetSafeHwnd(), POINT{250, 110});
    tt::DrainMessages();
    EXPECT_EQ(table.GetHotCell(), -1);
    // The view is declared first and so outlives the table; hosting nothing here drops its
    // reference before the table is destroyed.
    view.Host(nullptr);
}

// Without an installed opener a double click goes to the page's context
// with code 3344 and the request record; a table outside any page ignores it.
TEST(RTableMouseTest, ADoubleClickAsksThePageContextToOpenTheCellsFormula)
{
    GetPublicData()->InitDefaults();
    struct RecordingContext : CMainContext {
        CQKView* GetDefaultView() override { return nullptr; }
        // Copies the fields out during the call, so the checks afterwards do not depend on how
        // long the request record lives. The cast relies on data being a CellFormulaRequest.
        int OpenFormulaExpress(int code, void* data) override
        {
            codes.push_back(code);
            const auto* r = static_cast<const CellFormulaRequest*>(data);
            kind = r->kindCode;
            value = r->value;
            stockCode = r->stock.m_code.GetCode().GetString();
            return 0;
        }
        std::vector<int> codes;
        int kind = -1;
        double value = 0;
        std::string stockCode;
    } context;
    TableHostView view(300, 120);
    RECT rect{0, 0, 300, 120};
    Table table(&rect);
    table.SetView(&view);
    RTableLayout layout = ListLayout({MakeItem("price", RTI_VALUES, DT_RIGHT, nullptr, nullptr, 100),
                                      MakeItem("vol", RTI_VALUES, DT_RIGHT, nullptr, nullptr, 100)});
    layout.view = &view;
    table.CalcLayout(layout);
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    table.UpdateCells(&stock, 1, &view);
    table.SetRowCount(1);
    table.SetCellText(0, 0, "-10.40", nullptr);
    RECT cell{};
    ASSERT_TRUE(table.GetCellRect(0, 0, &cell));
    const POINT inside{cell.right - 5, (cell.top + cell.bottom) / 2};

    // The same click is sent with and without a context. The refused one must leave no trace,
    // which is why codes is later compared with exactly one 3344.
    EXPECT_FALSE(table.OnLButtonDblClk(1, inside.x, inside.y, &view)) << "no page context";
    view.SetContextObject(&context);
    EXPECT_TRUE(table.OnLButtonDblClk(1, inside.x, inside.y, &view));
    view.SetContextObject(nullptr);
    ASSERT_EQ(context.codes, std::vector<int>{3344});
    EXPECT_EQ(context.kind, 5);
    EXPECT_DOUBLE_EQ(context.value, 10.40);
    EXPECT_EQ(context.stockCode, "600000");
}

}  // namespace
