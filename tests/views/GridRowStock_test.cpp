// A report row's stock in the pages: a row chosen on a block page, or Enter
// on it, shows the stock in the page's linked cells; a row of any other report opens the
// technical-analysis page on the stock, with the report's rows to page through.

#include <gtest/gtest.h>

#include <vector>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "grid/table/GridStockOpening.h"
#include "grid/table/QKGridTable.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TableBaseWnd.h"
#include "views/GridRowStock.h"
#include "views/ViewBlockPage.h"
#include "views/ViewZRMSmall.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

class GridRowStockTest : public PagesTest {};

TEST_F(GridRowStockTest, EnterOnABlockPagesRowShowsTheStockInItsLinkedCells)
{
    Host host(600, 300);
    // The quote cell follows stocks only inside the main window.
    AfxGetApp()->m_pMainWnd = host.get();
    auto* cell = MakePage<CViewBlockPage>(host.get());
    ASSERT_NE(cell, nullptr);
    cell->AddViewStyle(2, TRUE);
    PageStockRecord block;
    block.m_nPageKind = 272;
    block.m_nParam = 320;
    block.m_code.m_wMarket = 0x1101;
    cell->ChangeStock(&block, 1, 1, 0, 0);
    auto* report = dynamic_cast<CTableBaseWnd*>(cell->GetHostedReportWindow());
    ASSERT_NE(report, nullptr);
    CQKGridTable* grid = report->GetGrid();
    ASSERT_NE(grid, nullptr);
    std::vector<const CStockInfo*> rows;
    for (const char* code : {"600000", "600001", "600004"})
        rows.push_back(FindStock(code, 0x1101, FIND_BY_CODE, FALSE));
    grid->SetRecords(rows);
    auto* follower = MakePage<CViewZRMSmall>(host.get(), AFX_IDW_PANE_FIRST + 1);
    ASSERT_NE(follower, nullptr);
    cell->AddFollower(follower);
    EXPECT_EQ(grid->GetOwnerPageView(), cell);

    for (int row : {2, 1}) {
        const CStockInfo* chosen = grid->GetRowRecord(row);
        ASSERT_NE(chosen, nullptr);
        grid->SetFocusCell(row, grid->GetFixedColumnCount());
        grid->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(follower->m_context.m_code.GetCode(), chosen->GetCode()) << "row " << row;
    }
    EXPECT_EQ(cell->m_context.m_nPageKind, 272) << "the block page keeps its list";
    // A row chosen by the keys reaches the linked cell at once.
    grid->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(follower->m_context.m_code.GetCode(), "600001");
}

TEST_F(GridRowStockTest, ARowOpensTheChartPageWithTheReportsRowsToPageThrough)
{
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(ShowMainWindow(main, 800, 600));
    auto* chart = PageTemplate(RUNTIME_CLASS(RecordingPage));
    RegisterTemplateId(-1, chart);
    views::InstallGridPageHooks();

    Host host(400, 300);
    CQKGridTable grid;
    grid.m_deleteOnDestroy = 0;
    ASSERT_NE(grid.Create(CRect(0, 0, 400, 300), host.get(), 0, WS_CHILD | WS_VISIBLE), 0u);
    grid.SetColumnIDs({10058, 10047, 10049}, 2);
    std::vector<const CStockInfo*> rows;
    for (const char* code : {"600004", "600000", "600001"})
        rows.push_back(FindStock(code, 0x1101, FIND_BY_CODE, FALSE));
    ASSERT_TRUE(std::ranges::none_of(rows, [](const CStockInfo* s) { return s == nullptr; }));
    grid.SetRecords(rows);

    EXPECT_EQ(OpenStockFromGrid(nullptr, &grid, nullptr, 13), nullptr) << "no stock, no page";
    CFrameWnd* opened = OpenStockFromGrid(rows[1], &grid, nullptr, 13);
    ASSERT_NE(opened, nullptr);
    auto* page = dynamic_cast<RecordingPage*>(opened->GetActiveView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_context.m_code.GetCode(), "600000");
    EXPECT_EQ(page->m_context.m_nPageKind, GetStockKind(&rows[1]->m_code));
    // PgDn and PgUp walk the report's rows in their order.
    CStockInfo* next = page->StepStock(true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetCode(), "600001");
    page->StepStock(false);
    CStockInfo* before = page->StepStock(false);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetCode(), "600004");

    grid.DestroyWindow();
    TakeDownPages(main, {chart});
}

}  // namespace
