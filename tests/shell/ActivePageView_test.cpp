// The active page's view as the shell reaches it: a key focuses it when it
// is not the frame's active view, and a new page takes over the stock the
// previous page showed, keeping its own page kind.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/QKView.h"
#include "platform/frame/View.h"
#include "tests/shell/ShellTestSupport.h"
#include "pages/PageFrameBase.h"
#include "shell/ActivePageView.h"

namespace {

// Checks how a key press and a stock reach the view inside the active MDI page. The fixture makes
// a real main frame and page, then installs a resolver that finds the fake view by its pane ID, so
// the shell functions reach it even while the page has no active view. The fake view records the
// keys and stock records it is given, and the tests compare those records with what was sent.
class CFakePageView : public CView, public CQKView {
public:
    CStockInfo* shown = nullptr;
    std::vector<PageStockRecord> changes;
    std::vector<std::pair<UINT, LPARAM>> keys;

    CWnd* GetWnd() override { return this; }
    HWND GetSafeHwnd() override { return m_hWnd; }
    CStockInfo* GetCurStock() override { return shown; }
    int ChangeStock(const PageStockRecord* record, int, int, int, int) override
    {
        // Keeps a copy, because the pointer is only lent for the length of the call.
        changes.push_back(*record);
        // Any distinctive non-zero value would do: ShowStockInPage is expected to hand this result
        // back unchanged.
        return 7;
    }

protected:
    void OnDraw(CDC*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN)
            keys.emplace_back(static_cast<UINT>(wParam), lParam);
        return CView::WindowProc(message, wParam, lParam);
    }
};

class ActivePageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        // The page and the view are made with new and not deleted here, since MFC frame and view
        // objects delete themselves when their windows are destroyed.
        m_page = new CPageFrameBase;
        ASSERT_TRUE(m_page->Create(nullptr, "页", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                   m_frame));
        m_frame->MDIActivate(m_page);
        m_view = new CFakePageView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), m_page,
                                   AFX_IDW_PANE_FIRST, nullptr));
        // The page frames' rule picks this view whether or not it is active.
        SetActivePageViewResolver([](CWnd* frame) -> CQKView* {
            // Once the view's window is destroyed there is no child with this ID, and a
            // dynamic_cast of null stays null, so the resolver then answers that there is no view.
            CWnd* child = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
            return dynamic_cast<CFakePageView*>(child);
        });
    }
    void TearDown() override
    {
        // The resolver outlives the fixture, so it is removed before a later test can meet it.
        SetActivePageViewResolver(nullptr);
        shell_test::DestroyMainFrame(m_frame);
    }

    CMainFrame* m_frame = nullptr;
    CPageFrameBase* m_page = nullptr;
    CFakePageView* m_view = nullptr;
};

TEST_F(ActivePageViewTest, AKeyFocusesThePageViewOnlyWhenItIsNotTheActiveView)
{
    // Takes away the active view while the pane itself stays in the page, which is the state the
    // key has to repair.
    m_page->SetActiveView(nullptr);
    EXPECT_EQ(FocusActiveView(WM_KEYDOWN, VK_F5), 1);
    EXPECT_EQ(m_page->GetActiveView(), m_view);
    ASSERT_EQ(m_view->keys.size(), 1u);
    EXPECT_EQ(m_view->keys[0].first, static_cast<UINT>(VK_F5));
    // LPARAM can be wider than 32 bits, so the cast compares the low 32 bits alone and holds
    // whether or not the value was sign-extended.
    EXPECT_EQ(static_cast<uint32_t>(m_view->keys[0].second), 0xFFFF0000u);

    // Already active: nothing to do, and the key is not handed on twice.
    EXPECT_EQ(FocusActiveView(WM_KEYDOWN, VK_F5), 0);
    EXPECT_EQ(m_view->keys.size(), 1u);
}

TEST_F(ActivePageViewTest, NoPageOrNoLiveViewLeavesTheKeyAlone)
{
    // Destroying the window also deletes the view object, so m_view must not be used after this
    // line; the same goes for m_page below.
    m_view->DestroyWindow();
    EXPECT_EQ(FocusActiveView(WM_KEYDOWN, VK_F5), 0);
    m_page->DestroyWindow();
    EXPECT_EQ(FocusActiveView(WM_KEYDOWN, VK_F5), 0);
}

TEST_F(ActivePageViewTest, ANewPageShowsThePreviousPagesStockInItsOwnPageKind)
{
    CStockInfo stock;
    stock.m_code.m_wMarket = 0x1101;
    std::memcpy(stock.m_code.m_szCode, "600036", 6);
    m_view->shown = &stock;
    // The kind and the parameter are set on the view and not on the stock, so finding 36 and 5 in
    // the record shows that they came from the view's context.
    m_view->GetContextBlock()->m_nPageKind = 36;
    m_view->GetContextBlock()->m_nParam = 5;

    EXPECT_EQ(CurrentStockOfPage(m_page), &stock);
    EXPECT_EQ(ShowStockInPage(m_page, &stock), 7);
    ASSERT_EQ(m_view->changes.size(), 1u);
    const PageStockRecord& record = m_view->changes[0];
    EXPECT_EQ(record.m_nPageKind, 36);
    EXPECT_EQ(record.m_nParam, 5);
    EXPECT_EQ(record.m_code.m_wMarket, 0x1101);
    // The code was copied as six bytes without a terminator, so exactly six are compared.
    EXPECT_EQ(std::string(record.m_code.m_szCode, 6), "600036");

    EXPECT_EQ(ShowStockInPage(m_page, nullptr), 0);
    EXPECT_EQ(CurrentStockOfPage(nullptr), nullptr);
}

}  // namespace
