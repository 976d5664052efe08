/*
 * Checks a splitter window by its results: column widths, pane rectangles, pixels and what sent
 * mouse messages do to it. A small host builds the splitter out of page views, on a popup frame of
 * its own or inside a window it is handed. Sizes given to the splitter are measured after
 * RecalcLayout, so the tests set, lay out and then look. The drag tests put the splitter inside
 * the active view of an open page frame, because the page's own settings decide whether a bar may
 * move.
 */
#include <gtest/gtest.h>

#include <string>

#include "draw/base/PublicData.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKSplitterWnd.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

// A splitter of rows x cols empty page views on a frame of its own.
class SplitterHost {
public:
    SplitterHost(int rows, int cols, int cx, int cy, CWnd* parent = nullptr)
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        // With a parent passed in, frame stays null, so the destructor leaves that window alone
        // and host.frame must not be used.
        if (!parent) {
            frame = new CFrameWnd;
            frame->Create(nullptr, "host", WS_POPUP, CRect(0, 0, cx, cy));
            parent = frame;
        }
        splitter.CreateStatic(parent, rows, cols);
        CCreateContext context;
        // Every cell needs a view before the first layout. The sizes are whole-number shares, 300
        // / 2 = 150 for two columns, and the move below gives the splitter its real size.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                splitter.CreateView(r, c, RUNTIME_CLASS(CPageViewBase), CSize(cx / cols, cy / rows), &context);
        splitter.MoveWindow(0, 0, cx, cy);
    }
    ~SplitterHost()
    {
        // The splitter is a member object, so its window goes first, while the parent still
        // exists. Destroying the parent first would take the splitter's window with it.
        if (::IsWindow(splitter.m_hWnd))
            splitter.DestroyWindow();
        // No delete follows: an MFC frame made with new deletes itself once its window is
        // destroyed.
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        PumpPending();
    }
    int Column(int col)
    {
        int cur = 0;
        int min = 0;
        splitter.GetColumnInfo(col, cur, min);
        return cur;
    }

    CFrameWnd* frame = nullptr;
    CQKSplitterWnd splitter;
};

TEST(QKSplitterWnd, ProportionalModeKeepsTheShareOfTheFirstColumn)
{
    // In mode 5 the first column keeps its share: 100 of 400 becomes 200 of 800, and 300 of 400
    // becomes 150 of 200. A column as wide as the whole splitter would leave no room for the
    // second, and there half the new width is expected, 200 / 2 = 100.
    struct Case {
        const char* name;
        int mode;
        int firstColumn;
        int fromWidth;
        int toWidth;
        int expectFirst;
    } cases[] = {
        {"doubled", 5, 100, 400, 800, 200},
        {"halved", 5, 300, 400, 200, 150},
        {"first column would fill the width", 5, 400, 400, 200, 100},
        {"standard mode keeps the size", 4, 100, 400, 800, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitterHost host(1, 2, c.fromWidth, 300);
        host.splitter.SetColumnInfo(0, c.firstColumn, 0);
        host.splitter.SetSplitMode(c.mode);
        // This layout at the old width comes first, so that the later one has a share to start
        // from.
        host.splitter.RecalcLayout();
        const int before = host.Column(0);
        host.splitter.MoveWindow(0, 0, c.toWidth, 300);
        if (c.mode == 5) {
            EXPECT_EQ(host.Column(0), before) << "resizing alone lays nothing out";
        }
        host.splitter.RecalcLayout();
        EXPECT_EQ(host.Column(0), c.expectFirst);
        // For the doubled case this is 800 - 200 - 1 = 599; the 1 is the bar's pixel, which is
        // also why the second pane starts at expectFirst + 1.
        EXPECT_EQ(host.Column(1), c.toWidth - c.expectFirst - 1) << "the second column takes the rest less the bar";
        CRect pane;
        host.splitter.GetPaneWnd(0, 1)->GetWindowRect(&pane);
        host.splitter.ScreenToClient(&pane);
        EXPECT_EQ(pane.left, c.expectFirst + 1);
        EXPECT_EQ(pane.right, c.toWidth);
    }
}

TEST(QKSplitterWnd, NeighbourPanesFollowTheVisitingOrder)
{
    SplitterHost host(2, 3, 300, 200);
    // R walks row by row and B column by column, both wrapping from the last pane to the first; L
    // and T walk the same paths backwards. So B from (1, 0), the foot of its column, goes on to
    // (0, 1), and T from there comes back.
    struct Case {
        int row, col;
        char direction;
        int toRow, toCol;
    } cases[] = {
        {0, 0, 'R', 0, 1}, {0, 2, 'R', 1, 0}, {1, 2, 'R', 0, 0}, {0, 0, 'B', 1, 0}, {1, 0, 'B', 0, 1},
        {1, 2, 'B', 0, 0}, {0, 0, 'L', 1, 2}, {1, 0, 'L', 0, 2}, {0, 0, 'T', 1, 2}, {0, 1, 'T', 1, 0},
    };
    for (const Case& c : cases) {
        CWnd* from = host.splitter.GetPaneWnd(c.row, c.col);
        ASSERT_TRUE(from);
        EXPECT_EQ(host.splitter.FindNeighbourPane(from, c.direction), host.splitter.GetPaneWnd(c.toRow, c.toCol))
            << c.row << "," << c.col << " " << c.direction;
    }
    // An unknown direction letter and a null pane both give null, not the pane that was passed in.
    EXPECT_EQ(host.splitter.FindNeighbourPane(host.splitter.GetPaneWnd(0, 0), 'X'), nullptr);
    EXPECT_EQ(host.splitter.FindNeighbourPane(nullptr, 'R'), nullptr);
}

TEST(QKSplitterWnd, ReplacedPaneTakesTheOldPlaceAndId)
{
    SplitterHost host(1, 2, 300, 200);
    CWnd* old = host.splitter.GetPaneWnd(0, 1);
    auto* fresh = new CPageViewBase;
    ASSERT_TRUE(fresh->Create(nullptr, "fresh", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), host.frame, 7));
    // The frame is no pane of this splitter, so the call returns 0. The next line can still use
    // the same fresh window.
    EXPECT_EQ(host.splitter.ReplacePaneWindow(host.frame, fresh), 0);
    EXPECT_EQ(host.splitter.ReplacePaneWindow(old, fresh), 1);
    EXPECT_EQ(fresh->GetParent(), &host.splitter);
    EXPECT_EQ(fresh->GetDlgCtrlID(), host.splitter.IdFromRowCol(0, 1));
    EXPECT_TRUE(::IsWindow(old->m_hWnd)) << "the old pane is left as it is";
    // The caller has to destroy the replaced window. The lookup by position follows once the old
    // one is gone.
    old->DestroyWindow();
    EXPECT_EQ(host.splitter.GetPaneWnd(0, 1), fresh);
}

TEST(QKSplitterWnd, BarsAreOnePixelLinesInTheProgramsColours)
{
    SplitterHost host(2, 2, 200, 160);
    // The first column covers x 0 to 99 and the first row y 0 to 79, which puts the bars on x =
    // 100 and y = 80, the pixels probed below.
    host.splitter.SetColumnInfo(0, 100, 0);
    host.splitter.SetRowInfo(0, 80, 0);
    host.splitter.RecalcLayout();
    host.frame->ShowWindow(SW_SHOW);
    host.splitter.UpdateWindow();
    tt::PixelGrid picture = tt::GrabWindow(host.splitter.m_hWnd, true);
    tt::SaveWindowPng(host.splitter.m_hWnd, testing_support::PicturePath("splitter_mode2.png"), true);
    const COLORREF split = GetPublicData()->GetColorItem(135)->m_crColor;
    EXPECT_EQ(picture.at(100, 40), split) << "the vertical bar";
    EXPECT_EQ(picture.at(40, 80), split) << "the horizontal bar";
    EXPECT_EQ(picture.at(100, 80), split) << "their intersection";
    EXPECT_NE(picture.at(101, 40), split) << "bars are one pixel wide";

    COLORREF own = RGB(0, 200, 0);
    host.splitter.SetSplitMode(4, &own);
    host.splitter.UpdateWindow();
    picture = tt::GrabWindow(host.splitter.m_hWnd, true);
    EXPECT_EQ(picture.at(100, 40), own) << "mode 4 paints with the colour it was given";
}

// The mouse messages of a drag along y = 50, as the splitter receives them.
void Drag(CWnd& splitter, int fromX, int toX)
{
    // Each SendMessage returns after the splitter has handled it, so the four steps arrive in
    // order; PumpPending then delivers whatever they posted. The middle move makes the drag travel
    // instead of jumping.
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, 50));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((fromX + toX) / 2, 50));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, 50));
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(toX, 50));
    PumpPending();
}

// A drag of a bar in a page frame.
class SplitterInPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                       RUNTIME_CLASS(CPageViewBase));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = GetActivePageFrame();
        ASSERT_TRUE(frame);
    }
    void TearDown() override
    {
        // The host's splitter is a child of the active view, so it must go before CloseAllFrames
        // destroys that view.
        host.reset();
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        // The closing flag is static and would carry over into later tests if it stayed set.
        CPageFrameBase::SetProgramClosing(FALSE);
        delete tmpl;
    }
    int DragBar()
    {
        host = std::make_unique<SplitterHost>(1, 2, 300, 200, frame->GetActiveView());
        host->splitter.SetColumnInfo(0, 100, 0);
        host->splitter.RecalcLayout();
        // Column 0 is 100 wide, so x = 100 hits the bar itself. An ideal drag ends at 160; the
        // test accepts 141 to 161.
        Drag(host->splitter, 100, 160);
        return host->Column(0);
    }
    MainFrameScope main;
    CQKMultiDocTemplate* tmpl = nullptr;
    CPageFrameBase* frame = nullptr;
    std::unique_ptr<SplitterHost> host;
};

TEST_F(SplitterInPageTest, DraggingABarMovesIt)
{
    int first = DragBar();
    EXPECT_GT(first, 140);
    EXPECT_LE(first, 161);
}

TEST_F(SplitterInPageTest, APageThatForbidsResizingIgnoresTheDrag)
{
    // Set before DragBar builds the splitter and sends the mouse messages, so the whole drag runs
    // under the ban and the width stays 100.
    frame->GetPageInfo().m_nNoResize = 1;
    EXPECT_EQ(DragBar(), 100);
}

TEST_F(SplitterInPageTest, ModeFourPublishesWhetherTheSecondColumnShows)
{
    // A local object, so its window is gone before TearDown closes the page frame that holds its
    // parent view.
    SplitterHost single(1, 1, 300, 200, frame->GetActiveView());
    single.splitter.SetSplitMode(4);
    host = std::make_unique<SplitterHost>(1, 2, 300, 200, frame->GetActiveView());
    host->splitter.SetSplitMode(4);
    host->splitter.SetColumnInfo(0, 100, 0);
    host->splitter.RecalcLayout();
    PumpPending();

    // Cleared after the layouts and the pump, so a set bit can come only from the drags that
    // follow. The first drag starts and ends at x = 100 in a splitter without a bar.
    GetPublicData()->ClearStyleFlags(0x80, 0);
    Drag(single.splitter, 100, 100);
    EXPECT_EQ(GetPublicData()->m_dwOptionLow & 0x80, 0u) << "one column publishes nothing";

    // At 150 of 300 pixels the second column still has about half the width, so it counts as
    // showing.
    Drag(host->splitter, 100, 150);
    EXPECT_NE(GetPublicData()->m_dwOptionLow & 0x80, 0u) << "the display-style word tells the second column shows";
}

}  // namespace
