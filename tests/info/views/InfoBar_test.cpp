/*
 * Runs the information bar inside a real frame window and checks which tabs it builds from its
 * fixed pages and the profile, how clicks change the active page, where its corner square falls,
 * and what it answers once its view is released. Profile entries have to be written before
 * MakeBar, because the tabs are expected as soon as the bar exists. The item data of a tab is the
 * pointer to its page window, which is how the tests get from a tab to its page.
 */
#include "info/views/DialogBarBaseEx.h"

#include <gtest/gtest.h>

#include "core/startup/RegisteredMessages.h"
#include "info/views/PymSplitViewInfo.h"
#include "info/views/ViewInfo.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/Pictures.h"
#include "pages/PymCoolTab.h"

namespace {

class InfoBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        frame = new CFrameWnd;  // deletes itself when its window goes
        ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    }
    void TearDown() override
    {
        // A null entry name removes the whole section, so the next bar starts without the pages
        // written here.
        info_test::App().WriteProfileString("InfoTabPage", nullptr, nullptr);
        if (bar) {
            // The bar is deleted by hand, unlike the frame, and goes first while its parent window
            // still exists.
            bar->DestroyWindow();
            delete bar;
        }
        frame->DestroyWindow();
    }
    CDialogBarBaseEx* MakeBar()
    {
        // The result is kept in the fixture so that TearDown can destroy it even when a test stops
        // early.
        bar = dynamic_cast<CDialogBarBaseEx*>(CDialogBarBaseEx::Make(frame, nullptr));
        return bar;
    }
    std::vector<CString> TabNames()
    {
        std::vector<CString> names;
        CPymCoolTab* strip = bar->GetHostedView()->GetStrip();
        for (int i = 0; strip && i < strip->GetItemCount(); ++i)
            names.push_back(strip->GetItemText(i));
        return names;
    }
    CFrameWnd* frame = nullptr;
    CDialogBarBaseEx* bar = nullptr;
};

TEST_F(InfoBarTest, FixedTabsAndTheProfilesPages)
{
    CWinApp& app = info_test::App();
    // Of the four entries only the first becomes a tab: the second, with 2 and x behind its title,
    // the third without separators and the empty fourth are all left out.
    app.WriteProfileString("InfoTabPage", "1", "公告;3;http://example.invalid/%s");
    app.WriteProfileString("InfoTabPage", "2", "研报;2;x");
    app.WriteProfileString("InfoTabPage", "3", "没有分隔");
    app.WriteProfileString("InfoTabPage", "4", "");
    ASSERT_NE(MakeBar(), nullptr);
    ASSERT_NE(bar->GetHostedView(), nullptr);
    EXPECT_EQ(TabNames(), (std::vector<CString>{"信息地雷", "分类资料", "公告"}));
    CPymCoolTab* strip = bar->GetHostedView()->GetStrip();
    // Index 2 is the first profile page, after the two fixed tabs. The item data is cast back to
    // CWnd first, as dynamic_cast needs a real class pointer to start from.
    auto* page = dynamic_cast<CViewInfo*>(reinterpret_cast<CWnd*>(strip->GetItemData(2)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetInfoPath(), "http://example.invalid/%s");
    EXPECT_EQ(page->PageKind(), 28490);
    auto* mines = dynamic_cast<CViewInfo*>(reinterpret_cast<CWnd*>(strip->GetItemData(0)));
    ASSERT_NE(mines, nullptr);
    EXPECT_EQ(mines->PageKind(), 101);
    EXPECT_EQ(bar->GetHostedView()->GetActiveWnd(), mines) << "信息地雷 is the active tab";
    EXPECT_EQ(bar->GetDefaultSize(), CSize(200, 200));
    EXPECT_TRUE(strip->HasFixedItem(CPymSplitViewInfo::kTabListItem));
    EXPECT_TRUE(strip->HasFixedItem(CPymSplitViewInfo::kBarMenuItem));
    // A right click on a tab acts as a click: no strip menu.
    CoolTabNotify notify{0, strip};
    // The 2 is the tab's index, so the page of the third tab has to become active.
    bar->GetHostedView()->SendMessage(CoolTabRightUpMessage(), 2, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ(bar->GetHostedView()->GetActiveWnd(), page);

    bar->MoveWindow(0, 0, 500, 200);
    // 信息地雷 shows its items as a list filling the page; 分类资料 its text window.
    EXPECT_EQ(bar->GetHostedView()->OnTabNotify(1, kCoolTabSelect), 1);
    EXPECT_EQ(bar->GetHostedView()->GetActiveWnd(), reinterpret_cast<CWnd*>(strip->GetItemData(1)));
    // Pending paint messages are handled first, or the grabbed picture could show the page before
    // it was drawn.
    tidemark::testing::DrainMessages();
    const auto grid = tidemark::testing::GrabWindow(bar->m_hWnd, true);
    tidemark::testing::SaveWindowPng(bar->m_hWnd, testing_support::PicturePath("info-bar.png"), true);
    EXPECT_EQ(grid.at(250, 150), RGB(0, 0, 0)) << "the active page's black text window fills the bar below the tabs";
}

TEST_F(InfoBarTest, EdgeRectangles)
{
    ASSERT_NE(MakeBar(), nullptr);
    RECT corner{0, 0, 100, 80};
    EXPECT_EQ(bar->GetEdgeRect(&corner, 12, 0), nullptr);
    // The rectangle passed in is changed in place: the left edge becomes 100 - 12 = 88 and the
    // bottom 12.
    EXPECT_EQ(CRect(corner), CRect(88, 0, 100, 12)) << "the square of the top-right corner";
}

TEST_F(InfoBarTest, AnswersGoNowhereOnceTheViewIsGone)
{
    ASSERT_NE(MakeBar(), nullptr);
    bar->ReleaseContent();
    EXPECT_EQ(bar->GetHostedView(), nullptr);
    EXPECT_EQ(bar->SendMessage(RWM_PYM_COMM_DATA, 0, 0), 0);
    // The count starts at 5 to prove that the call writes the zero itself.
    short count = 5;
    EXPECT_EQ(bar->GatherViewRequest(nullptr, 1, &count, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
