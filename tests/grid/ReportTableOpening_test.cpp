// A report row's stock handed on: a double click, Enter or the ranking
// grid's F5 opens it through the pages' opener, unless a linked table or a
// block page's linked views take it first; the price under a point.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "core/FolderTable.h"
#include "grid/table/GridStockOpening.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/Profile.h"
#include "tests/support/MessageLoop.h"

namespace {

// One call of the opener; key tells a mouse double click (MK_LBUTTON) from the keyboard (13).
struct Opened {
    const CStockInfo* stock;
    CQKGridTable* grid;
    UINT key;
};

class LinkTarget : public IReportLinkTarget {
public:
    // Returns null until a first request has been shown, as kind is 0 until then, so a checked
    // link finds nothing to compare with and goes through.
    const ReportRequestParam* GetShownRequest() override { return shown.kind ? &shown : nullptr; }
    void ShowLinkedRequest(const ReportRequestParam& request, int record, int flag) override
    {
        shown = request;
        calls.push_back({record, flag});
    }
    ReportRequestParam shown;
    std::vector<std::pair<int, int>> calls;
};

class ReportTableOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(5);
        ASSERT_TRUE(m_host.CreateHost(600, 400));
        m_table = std::make_unique<CQKGridTable>();
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 600, 400), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table->SetColumnIDs({10058, 10047, 10049, 10057}, 2);
        m_table->SetRecords(grid_test::Pointers(m_stocks));
        // The opener is set globally and captures this fixture, so TearDown has to clear it before
        // the fixture goes. Returning null reports that no page was opened; the tests need just
        // the record of the call.
        SetGridStockOpener([this](const CStockInfo* stock, CQKGridTable* grid, CWnd*, UINT key) -> CFrameWnd* {
            m_opened.push_back({stock, grid, key});
            return nullptr;
        });
    }
    void TearDown() override
    {
        SetGridStockOpener(nullptr);
        SetLinkedViewsNotifier(nullptr);
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    CPoint CellCentre(int row, int column)
    {
        CRect rect;
        EXPECT_TRUE(m_table->GetCellRect(row, column, &rect));
        return rect.CenterPoint();
    }
    // Sends press, release and double click, the order in which Windows reports them, so the press
    // has already chosen the row when the double click arrives. Column 2 is the price, the first
    // column that is not fixed.
    void DoubleClick(int row)
    {
        const CPoint point = CellCentre(row, 2);
        m_table->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        m_table->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        m_table->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    }
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
    std::vector<Opened> m_opened;
};

TEST_F(ReportTableOpeningTest, ADoubleClickEnterAndF5OpenTheRowsStock)
{
    // Row 3 shows m_stocks[2], as row 0 is the header.
    DoubleClick(3);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].stock, m_stocks[2].get());
    EXPECT_EQ(m_opened[0].grid, m_table.get());
    EXPECT_EQ(m_opened[0].key, UINT{MK_LBUTTON});

    m_table->SetFocusCell(4, 2);
    m_table->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    m_table->SendMessage(WM_KEYDOWN, VK_F5, 0);
    ASSERT_EQ(m_opened.size(), 3u);
    // Entry 0 is the double click from above; entries 1 and 2 are Enter and F5 on row 4.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(m_opened[i].stock, m_stocks[3].get());
        EXPECT_EQ(m_opened[i].key, 13u) << "Enter and F5 both come as the Enter key";
    }
}

TEST_F(ReportTableOpeningTest, TheHeaderAndAnEmptyTableOpenNothing)
{
    const CPoint header = CellCentre(0, 2);
    // The header's double click presses the cell, whose drag ends at the release.
    m_table->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(header.x, header.y));
    // This call returns only when the drag has ended, so the release has to be waiting in the
    // queue beforehand.
    m_table->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(header.x, header.y));
    // Without records there is no focus stock for Enter to hand on.
    m_table->SetRecords({});
    m_table->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ReportTableOpeningTest, TheTechnicalAnalysisOptionTakesThePlaceOfOpening)
{
    const CString settings = GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg";
    ASSERT_TRUE(::WritePrivateProfileStringA("选项", "是否优先打开技术分析图", "1", settings.GetString()));
    // The option is on for this click alone; the line after it deletes the entry by writing a null
    // value.
    DoubleClick(2);
    ::WritePrivateProfileStringA("选项", "是否优先打开技术分析图", nullptr, settings.GetString());
    EXPECT_TRUE(m_opened.empty()) << "the command 30222 goes to the active page instead";
    // The same row opens normally as soon as the entry is gone, so the option is read at the time
    // of the click and not kept from the first one.
    DoubleClick(2);
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(ReportTableOpeningTest, ABlockPagesLinkedViewsTakeTheStockFirst)
{
    std::vector<const CStockInfo*> told;
    // Returning true means that the linked views took the stock, and the opener is then left out.
    SetLinkedViewsNotifier([&](CWnd*, const CStockInfo* stock, bool) {
        told.push_back(stock);
        return true;
    });
    DoubleClick(1);
    // How often one double click tells the stock is left open; it must be told at least once and
    // must be the stock of row 1.
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::ranges::all_of(told, [&](const CStockInfo* s) { return s == m_stocks[0].get(); }));
    EXPECT_TRUE(m_opened.empty());

    // Choosing another row by the keys tells each new stock once.
    told.clear();
    m_table->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    m_table->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(told, (std::vector<const CStockInfo*>{m_stocks[1].get(), m_stocks[2].get()}));
    told.clear();
    // Left moves within the row, so the focus stock stays the same and nobody is told.
    m_table->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_TRUE(told.empty()) << "the same row";
}

TEST_F(ReportTableOpeningTest, ALinkedTableGetsTheCodeListRequestOfTheFocusStock)
{
    LinkTarget target;
    m_table->SetLinkedObject(&target);
    m_table->SetFocusCell(2, 2);
    // TRUE asks for the check against what the target already shows. Nothing is shown yet, so the
    // request is passed on.
    EXPECT_EQ(m_table->LinkFocusRecord(TRUE), 1);
    EXPECT_EQ(target.shown.kind, 0x110);
    EXPECT_EQ(target.shown.flags, 0x200u);
    // The request carries the stock's code in blockName: row 2 gives the code of m_stocks[1].
    EXPECT_STREQ(target.shown.blockName, m_stocks[1]->GetCode().GetString());
    EXPECT_EQ(target.calls, (std::vector<std::pair<int, int>>{{0, 1}}));
    // Checked: a table already showing the code is left alone.
    EXPECT_EQ(m_table->LinkFocusRecord(TRUE), 0);
    // FALSE leaves out the comparison, so the same code is sent a second time and the target has
    // two calls.
    EXPECT_EQ(m_table->LinkFocusRecord(FALSE), 1);
    EXPECT_EQ(target.calls.size(), 2u);
    // A double click goes to the linked table, not to a page.
    DoubleClick(3);
    EXPECT_STREQ(target.shown.blockName, m_stocks[2]->GetCode().GetString());
    EXPECT_TRUE(m_opened.empty());
    m_table->SetRecords({});
    EXPECT_EQ(m_table->LinkFocusRecord(FALSE), 0) << "no focus stock";
}

TEST_F(ReportTableOpeningTest, ThePriceUnderAPointIsThePriceCellsOrTheRowsCurrentPrice)
{
    const int price = m_table->FindColumnIndex(10049);
    const int name = m_table->FindColumnIndex(10047);
    const int change = m_table->FindColumnIndex(10057);
    // Only row 2 gets a price and a change. The change of 0.50 differs from the price, so a lookup
    // that took the pointed cell's own number in that column would show.
    m_table->SetItemText(2, price, "10.50");
    m_table->SetItemText(2, change, "0.50");
    struct Case {
        int row;
        int column;
        int result;
        float price;
    } cases[] = {
        {2, price, 1, 10.5f},   // a price column: its own cell
        {2, name, 1, 10.5f},    // not a price: the row's 现价
        {2, change, 1, 10.5f},  // 涨跌 is no price either
        {3, price, 0, 0.f},     // no text
        {0, price, 0, 0.f},     // the header
    };
    for (const Case& c : cases) {
        const CPoint point = CellCentre(c.row, c.column);
        GridPointPrice out;
        EXPECT_EQ(m_table->GetPriceAtPoint(&out, point.x, point.y), c.result) << c.row << "," << c.column;
        EXPECT_FLOAT_EQ(out.price, c.price);
        // With result 0 the output keeps a price of 0 and no stock, also over row 3, which has a
        // stock but no price text.
        EXPECT_EQ(out.stock, c.result ? m_stocks[static_cast<size_t>(c.row - 1)].get() : nullptr);
    }
    EXPECT_TRUE(IsPriceColumnId(10102));
    EXPECT_FALSE(IsPriceColumnId(10103));
}

TEST_F(ReportTableOpeningTest, TheBrowseListFollowsTheRowsAsShown)
{
    // Putting row 5 before row 1 gives the stocks in the order 4, 0, 1, 2, 3. The list is
    // collected from the rows, so it differs from the order in which the records were set.
    m_table->MoveRecordRow(5, 1, 0);
    std::vector<const CStockInfo*> rows;
    EXPECT_EQ(m_table->CollectRecords(&rows), 5);
    EXPECT_EQ(rows.front(), m_stocks[4].get());
    EXPECT_EQ(rows[1], m_stocks[0].get());
}

}  // namespace
