// A report table inside a window that moves the focus between its children
// offers each key to that parent first.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "GridTestSupport.h"
#include "grid/table/QKGridTable.h"
#include "tests/support/MessageLoop.h"
#include "controls/PymTabCtrl.h"

namespace {

// A tab strip answering "PYM_PARENT_MSG": a key it takes, or one it turns
// into another key for the grid.
class KeyTakingTabs : public CPymTabCtrl {
public:
    std::map<WPARAM, WPARAM> replace;
    std::vector<WPARAM> taken;
    std::vector<std::pair<WPARAM, WPARAM>> offered;  // (sender, key)

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        static const UINT parentMessage = ::RegisterWindowMessageA("PYM_PARENT_MSG");
        if (message != parentMessage)
            return CPymTabCtrl::WindowProc(message, wParam, lParam);
        auto* record = reinterpret_cast<MSG*>(lParam);
        offered.emplace_back(wParam, record->wParam);
        if (std::find(taken.begin(), taken.end(), record->wParam) != taken.end())
            return 1;
        if (auto it = replace.find(record->wParam); it != replace.end())
            record->wParam = it->second;
        return 0;
    }
};

class GridParentKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(6);
        ASSERT_TRUE(m_host.CreateHost(400, 300));
        ASSERT_TRUE(m_tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &m_host, 5));
        m_table.m_deleteOnDestroy = 0;
        ASSERT_NE(m_table.Create(CRect(0, 30, 400, 300), &m_tabs, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table.SetColumnIDs({10058, 10047, 10049}, 2);
        m_table.SetRecords(grid_test::Pointers(m_stocks));
        m_table.SetFocusCell(2, 2);
    }
    void TearDown() override
    {
        m_table.DestroyWindow();
        m_tabs.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    KeyTakingTabs m_tabs;
    CQKGridTable m_table;
};

TEST_F(GridParentKeysTest, ParentTakesOrChangesTheKey)
{
    m_tabs.taken = {VK_UP};
    m_tabs.replace = {{VK_END, VK_DOWN}};
    struct Case {
        UINT key;
        int focusRow;
    } const cases[] = {
        {VK_UP, 2},    // taken by the parent: the grid does nothing
        {VK_END, 3},   // turned into Down: one row, not the last
        {VK_DOWN, 4},  // left alone: the grid's own move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_table.SendMessage(WM_KEYDOWN, c.key, 0);
        ASSERT_FALSE(m_tabs.offered.empty());
        EXPECT_EQ(m_tabs.offered.back(), std::make_pair(reinterpret_cast<WPARAM>(&m_table), WPARAM{c.key}));
        EXPECT_EQ(m_table.GetFocusCell().row, c.focusRow);
    }
}

TEST_F(GridParentKeysTest, OtherParentsAreNotAsked)
{
    m_table.SetParent(&m_host);
    m_table.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(m_tabs.offered.empty());
    EXPECT_EQ(m_table.GetFocusCell().row, 3);
}

}  // namespace
