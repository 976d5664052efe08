// The block hot-spot page in a page frame: its four linked block pages, and
// its load states as the first timer and the first answers come.

#include "views/FLHomeView.h"

#include <gtest/gtest.h>

#include "comm/Packet.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/Pictures.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKDocManager.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewBlockPage.h"

namespace {

namespace tt = tidemark::testing;

class FLHomeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 640)));
        AfxGetApp()->m_pMainWnd = main;
        CPageFrameBase::SetProgramClosing(FALSE);
        home = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CQKChildFrame),
                                       RUNTIME_CLASS(CFLHomeView));
        RegisterTemplateId(28791, home);
    }
    void TearDown() override
    {
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        tt::DrainMessages();
        ClearTemplateIds();
        delete home;
        // Not the application's main window any more before it goes: that
        // one's end posts the quit message, after which the tests that
        // follow in this process would get no paint.
        AfxGetApp()->m_pMainWnd = nullptr;
        if (::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        tt::DrainMessages();
    }
    // holdRequestTimer: the test fires the first request itself; on a slow
    // machine the page's one-second timer could otherwise fire while the
    // opening's messages are handled.
    CFLHomeView* Open(bool holdRequestTimer = false)
    {
        CPageFrameBase* frame = OpenPageByTemplateId(28791, TRUE);
        if (!frame)
            return nullptr;
        // The index list becomes the frame's active view: the page is the frame's pane.
        auto* view = dynamic_cast<CFLHomeView*>(CWnd::FromHandle(::GetDlgItem(frame->m_hWnd, 0xE900)));
        if (view && holdRequestTimer)
            view->KillTimer(CFLHomeView::kRequestTimer);
        frame->MDIMaximize();
        tt::DrainMessages();
        return view;
    }
    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* home = nullptr;
};

TEST_F(FLHomeViewTest, FourLinkedBlockPages)
{
    CFLHomeView* view = Open();
    ASSERT_NE(view, nullptr);
    struct Row {
        int row, col, kind, param;
    } rows[] = {{0, 0, 272, 320}, {1, 0, 272, 512}, {0, 1, 96, 48}, {1, 1, 96, 48}};
    // The trend pages show a stock only once the index list passes one on:
    // their block names no stock yet.
    for (const Row& r : rows) {
        CViewBlockPage* pane = view->GetPane(r.row, r.col);
        ASSERT_NE(pane, nullptr) << r.row << "," << r.col;
        EXPECT_TRUE(pane->IsKindOf(RUNTIME_CLASS(CViewBlockPage)));
        if (r.kind != 272)
            continue;
        EXPECT_EQ(pane->GetContextBlock()->m_nParam == r.param || pane->GetLastApplied().m_nParam == r.param, true)
            << r.row << "," << r.col << " context " << pane->GetContextBlock()->m_nPageKind << "/"
            << pane->GetContextBlock()->m_nParam << " applied " << pane->GetLastApplied().m_nPageKind << "/"
            << pane->GetLastApplied().m_nParam;
    }
    EXPECT_EQ(view->GetPane(0, 0)->GetLastApplied().m_code.m_wMarket, 0x110E) << "the block indices";
    ASSERT_EQ(view->GetPane(0, 0)->GetFollowers().size(), 1u);
    EXPECT_EQ(view->GetPane(0, 0)->GetFollowers()[0], view->GetPane(0, 1));
    EXPECT_EQ(view->GetPane(0, 0)->GetPartners(),
              (std::vector<CViewCutPage*>{view->GetPane(0, 1), view->GetPane(1, 0)}));
    ASSERT_EQ(view->GetPane(1, 0)->GetFollowers().size(), 1u);
    EXPECT_EQ(view->GetPane(1, 0)->GetFollowers()[0], view->GetPane(1, 1));
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("block-hot-spot-page.png"));
}

TEST_F(FLHomeViewTest, LoadStatesFollowTheTimerAndTheFirstCompleteAnswer)
{
    CFLHomeView* view = Open(true);
    ASSERT_NE(view, nullptr);
    uint8_t packet[32] = {};
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet;
    event.m_nTotal = sizeof packet;

    EXPECT_EQ(view->OnCommData(0, reinterpret_cast<LPARAM>(&event)), -2) << "an early answer reaches the panes";
    EXPECT_EQ(view->GetLoadState(), CFLHomeView::kLoadMade) << "and starts nothing";
    view->OnRequestTimer();
    EXPECT_EQ(view->GetLoadState(), CFLHomeView::kLoadRequested);
    event.m_nState = COMM_DATA_PARTIAL;
    EXPECT_EQ(view->OnCommData(0, reinterpret_cast<LPARAM>(&event)), 0) << "a partial answer is not taken";
    EXPECT_EQ(view->GetLoadState(), CFLHomeView::kLoadRequested);
    event.m_nState = COMM_DATA_COMPLETE;
    view->OnCommData(0, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(view->GetLoadState(), CFLHomeView::kLoadAnswered);
    view->OnCommData(0, reinterpret_cast<LPARAM>(&event));
    EXPECT_EQ(view->GetLoadState(), CFLHomeView::kLoadAnswered);
}

}  // namespace
