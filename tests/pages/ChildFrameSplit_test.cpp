/*
 * Covers two ways in which the panes of a split page change: a child frame that scales its cells
 * with its own size, and a drag tracker that reports how far the gap between two windows was
 * pulled. The scaling is tested first as plain arithmetic and then in a real MDI frame, where each
 * layout needs the client rectangle of the one before as its base. The tracker leaves the panes
 * where they are and only sends its owner a message; moving them takes separate AdjustPane calls.
 */
#include <gtest/gtest.h>

#include "draw/base/PublicData.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/ChildFrameSplit.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKPropertyPageBase.h"
#include "pages/SplitDragTracker.h"

using namespace pages_test;

namespace {

TEST(ChildFrameSplit, CellsKeepTheirProportions)
{
    struct Case {
        CRect cell, last, now, window, record;
    } cases[] = {
        // The right half of 400 stays the right half of 800.
        {{200, 0, 400, 300}, {0, 0, 400, 300}, {0, 0, 800, 300}, {400, 0, 800, 300}, {400, 0, 800, 300}},
        // A third of the width, from 300 to 200 wide: 33.33 and 66.67 round apart by rule.
        {{100, 50, 200, 150}, {0, 0, 300, 200}, {0, 0, 200, 100}, {67, 25, 133, 75}, {67, 25, 133, 75}},
        // The windows' right edge rounds the distance, the records the edge.
        {{0, 0, 1, 1}, {0, 0, 3, 3}, {0, 0, 4, 4}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {{0, 0, 2, 2}, {0, 0, 3, 3}, {0, 0, 4, 4}, {0, 0, 3, 3}, {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        // In the second row the left edge is 100 * 200 / 300 = 66.67, so 67. The window's right
        // edge stood 100 from the frame's right side, which also scales to 67 and gives 200 - 67 =
        // 133. The record scales the edge itself: 200 * 200 / 300 = 133.33, so 133 as well.
        EXPECT_EQ(CChildFrameSplit::ScaleWindowRect(c.cell, c.last, c.now), c.window)
            << c.cell.left << "," << c.cell.right << " of " << c.last.Width() << " to " << c.now.Width();
        EXPECT_EQ(CChildFrameSplit::ScaleCellRect(c.cell, c.last, c.now), c.record);
    }
}

TEST(ChildFrameSplit, OnlyMaximizingMovesTheCells)
{
    MainFrameScope main(800, 600);
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    auto* tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrameSplit),
                                         RUNTIME_CLASS(CViewNewSplit));
    tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = DYNAMIC_DOWNCAST(CChildFrameSplit, GetActivePageFrame());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsMultiViewFrame());
    EXPECT_FALSE(frame->GetActiveView()->IsWindowVisible()) << "the split page's view stays hidden";
    frame->MoveWindow(0, 0, 400, 300);
    // Measured after the move, because the 400 by 300 of the frame includes its border.
    CRect client;
    frame->GetClientRect(&client);
    CWnd cell;
    ASSERT_TRUE(cell.Create(nullptr, "cell", WS_CHILD | WS_VISIBLE,
                            CRect(client.Width() / 2, 0, client.Width(), client.Height()), frame, 1));
    // The window and its rectangle are registered separately; both are checked again after
    // maximizing, since they are scaled by different functions.
    frame->AddCellWindow(&cell);
    frame->CellRects().push_back(CRect(client.Width() / 2, 0, client.Width(), client.Height()));

    // The first call has nothing to scale from, so it only stores the client rectangle that the
    // maximizing below uses as its base.
    frame->LayoutCells();
    CRect rect;
    cell.GetWindowRect(&rect);
    frame->ScreenToClient(&rect);
    EXPECT_EQ(rect.left, client.Width() / 2) << "without a last layout nothing moves";
    EXPECT_EQ(frame->GetLastLayoutRect(), client);

    main->MDIMaximize(frame);
    CRect maximized;
    frame->GetClientRect(&maximized);
    ASSERT_GT(maximized.Width(), client.Width());
    cell.GetWindowRect(&rect);
    frame->ScreenToClient(&rect);
    EXPECT_EQ(rect.right, maximized.right);
    // Half of an odd width is cut to a whole pixel and the scaled edge is rounded again, so one
    // pixel of difference is allowed.
    EXPECT_NEAR(rect.left, maximized.Width() / 2, 1) << "the right half stays the right half";
    EXPECT_NEAR(frame->CellRects()[0].left, maximized.Width() / 2, 1);

    main->MDIRestore(frame);
    frame->MoveWindow(0, 0, 300, 200);
    CRect after;
    cell.GetWindowRect(&after);
    frame->ScreenToClient(&after);
    EXPECT_EQ(after, rect) << "restoring to a smaller size moves nothing";

    cell.DestroyWindow();
    // The flag is static, so it is set back after the frames are closed. The template is deleted
    // last, once no frame made from it is left.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    delete tmpl;
}

// A dialog-like owner that records the gap moves it hears of.
class CGapOwner : public CFrameWnd {
public:
    // In the tests wParam is 1 for side-by-side panes and 0 for stacked ones, and lParam is the
    // signed distance.
    std::vector<std::pair<WPARAM, LPARAM>> moves;
    afx_msg LRESULT OnGapMoved(WPARAM wParam, LPARAM lParam)
    {
        moves.emplace_back(wParam, lParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CGapOwner, CFrameWnd)
    ON_MESSAGE(kGapMovedMessage, OnGapMoved)
END_MESSAGE_MAP()

class DragTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        owner = new CGapOwner;
        ASSERT_TRUE(owner->Create(nullptr, "owner", WS_POPUP, CRect(0, 0, 300, 200)));
        owner->ShowWindow(SW_SHOW);
        ASSERT_TRUE(first.Create(nullptr, "1", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 200), owner, 1));
        // Leaves a gap from x = 100 to 110, which is why the drags below start at 105.
        ASSERT_TRUE(second.Create(nullptr, "2", WS_CHILD | WS_VISIBLE, CRect(110, 0, 300, 200), owner, 2));
        tracker.SetOwner(owner);
        tracker.SetFirstWindow(&first);
        tracker.SetSecondWindow(&second);
        tracker.SetOrientation(1);
    }
    void TearDown() override
    {
        first.DestroyWindow();
        second.DestroyWindow();
        owner->DestroyWindow();
        PumpPending();
    }
    void Drag(CPoint from, CPoint to)
    {
        tracker.OnButtonDown(from);
        tracker.OnMouseMove(to);
        tracker.OnButtonUp(to);
    }
    CGapOwner* owner = nullptr;
    CWnd first;
    CWnd second;
    CSplitDragTracker tracker;
};

TEST_F(DragTrackerTest, TheOwnerHearsHowFarTheGapMoved)
{
    Drag({105, 50}, {150, 50});
    ASSERT_EQ(owner->moves.size(), 1u);
    EXPECT_EQ(owner->moves[0], (std::pair<WPARAM, LPARAM>{1, 45}));

    Drag({105, 50}, {105, 50});
    EXPECT_EQ(owner->moves.size(), 1u) << "released where it started: no message";

    Drag({105, 50}, {299, 50});
    ASSERT_EQ(owner->moves.size(), 2u);
    // The gap is 10 wide and the owner 300, so the pointer counts only up to 300 - 2 * 10 = 280,
    // and the reported distance is 175.
    EXPECT_EQ(owner->moves[1].second, 280 - 105) << "stopped twice the gap from the edge";

    Drag({50, 50}, {80, 50});
    EXPECT_EQ(owner->moves.size(), 2u) << "a press outside the gap starts nothing";
}

TEST_F(DragTrackerTest, StackedPanesThatTouchHaveNoGap)
{
    tracker.SetOrientation(2);
    first.MoveWindow(0, 0, 300, 100);
    second.MoveWindow(0, 100, 300, 100);
    CRect gap;
    EXPECT_FALSE(tracker.GetGapRect(gap));
    // With no gap there is nothing to grab, so even a press exactly on the shared edge starts no
    // drag.
    tracker.OnButtonDown({150, 100});
    EXPECT_FALSE(tracker.IsDragging());

    second.MoveWindow(0, 110, 300, 90);
    ASSERT_TRUE(tracker.GetGapRect(gap));
    Drag({150, 105}, {150, 60});
    ASSERT_EQ(owner->moves.size(), 1u);
    EXPECT_EQ(owner->moves[0], (std::pair<WPARAM, LPARAM>{0, -45}));
}

TEST_F(DragTrackerTest, PanesFollowTheMove)
{
    // The third argument selects what moves: 1 shifts the right edge from 100 to 120, 0 shifts the
    // left edge from 110 to 130, and 2, used below, shifts the whole pane by -10.
    tracker.AdjustPane(&first, 20, 1, TRUE);
    tracker.AdjustPane(&second, 20, 0, TRUE);
    CRect a;
    CRect b;
    first.GetWindowRect(&a);
    second.GetWindowRect(&b);
    owner->ScreenToClient(&a);
    owner->ScreenToClient(&b);
    EXPECT_EQ(a, CRect(0, 0, 120, 200));
    EXPECT_EQ(b, CRect(130, 0, 300, 200));
    tracker.AdjustPane(&first, -10, 2, TRUE);
    first.GetWindowRect(&a);
    owner->ScreenToClient(&a);
    EXPECT_EQ(a, CRect(-10, 0, 110, 200));
}

}  // namespace
