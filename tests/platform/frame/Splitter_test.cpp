/*
 * Checks how a splitter window divides its client area among its panes. A host popup made for each
 * test parents a static splitter, and CreateView fills its cells with CPaneView objects and hands
 * over ideal sizes that a later SetWindowPos lays out. CProportionalSplitter rewrites those ideal
 * sizes before the base layout runs, while the table-driven test calls the layout arithmetic
 * directly. The last test sends mouse and key messages to the splitter and reads the sizes back.
 */
#include <gtest/gtest.h>

#include "tests/platform/frame/FrameTestSupport.h"

using namespace frame_test;

namespace {

class CPaneView : public CView {
    DECLARE_DYNCREATE(CPaneView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPaneView, CView)

// Keeps the first column's share of the width when the splitter is
// resized, on the splitter's own row and column records (as the program's
// page splitters do).
class CProportionalSplitter : public CSplitterWnd {
public:
    CProportionalSplitter()
    {
        // With no border and a one-pixel gap, two columns share the client width less 1, which the
        // expected 299 and 599 rest on.
        m_cxSplitter = m_cySplitter = 1;
        m_cxSplitterGap = m_cySplitterGap = 1;
        m_cxBorderShare = m_cyBorderShare = 0;
        m_cxBorder = m_cyBorder = 0;
    }
    void RecalcLayout() override
    {
        CRect client;
        GetClientRect(&client);
        // The first pass has no earlier width to scale from, so the ideal sizes given to
        // CreateView stand. An empty client is recorded too, so the pass after it also skips the
        // scaling. The column check guards m_pColInfo[1].
        if (!m_previous.IsRectEmpty() && client.Width() > 0 && m_nCols > 1) {
            const int old = m_pColInfo[0].nIdealSize < 0 ? m_pColInfo[0].nCurSize : m_pColInfo[0].nIdealSize;
            float size = static_cast<float>(old) * (static_cast<float>(client.Width()) / m_previous.Width());
            // Keeps the first column inside the client: a result of zero or one as wide as the
            // client becomes half the width.
            if (size <= 0 || size >= client.Width())
                size = static_cast<float>(client.Width() / 2);
            // From 400 to 800 wide, 100 * (800 / 400) gives 200; adding 0.5 rounds to the nearest
            // pixel where the cast alone would truncate.
            m_pColInfo[0].nIdealSize = static_cast<int>(size + 0.5f);
            // The gap is not taken off here: 800 - 200 stores 600, and the base layout then gives
            // the last column the 599 that are left.
            m_pColInfo[1].nIdealSize = client.Width() - m_pColInfo[0].nIdealSize;
        }
        // The base class places the panes from the ideal sizes, so they must be set before this
        // call.
        CSplitterWnd::RecalcLayout();
        // Stored last because the scaling needs the width of the pass before; stored any earlier,
        // the ratio would be 1.
        m_previous = client;
    }

private:
    CRect m_previous;
};

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 900, 400, nullptr, nullptr));
    }
    void TearDown() override
    {
        host.DestroyWindow();
        PumpPending();
    }
    static int Width(CWnd* pane)
    {
        CRect rect;
        pane->GetWindowRect(&rect);
        return rect.Width();
    }
    CWnd host;
};

TEST_F(SplitterTest, StaticSplitterKeepsProportionsWhenResized)
{
    CProportionalSplitter splitter;
    ASSERT_TRUE(splitter.CreateStatic(&host, 1, 2));
    ASSERT_TRUE(splitter.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(100, 100), nullptr));
    // The ideal width of 300 does not decide the result, as the last column takes what remains:
    // 400 - 100 - 1 = 299.
    ASSERT_TRUE(splitter.CreateView(0, 1, RUNTIME_CLASS(CPaneView), CSize(300, 100), nullptr));
    EXPECT_EQ(splitter.GetPane(0, 0)->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(splitter.GetPane(0, 1)->GetDlgCtrlID(), AFX_IDW_PANE_FIRST + 1);

    splitter.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Width(splitter.GetPane(0, 0)), 100);
    EXPECT_EQ(Width(splitter.GetPane(0, 1)), 299) << "the rest less the one-pixel bar";

    // Twice as wide: the first column doubles, the second takes the rest.
    splitter.SetWindowPos(nullptr, 0, 0, 800, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    int cur = 0;
    int min = 0;
    splitter.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 200);
    EXPECT_EQ(Width(splitter.GetPane(0, 0)), 200);
    EXPECT_EQ(Width(splitter.GetPane(0, 1)), 599);
    // Rows follow the height.
    CRect pane;
    splitter.GetPane(0, 1)->GetWindowRect(&pane);
    EXPECT_EQ(pane.Height(), 300);
}

TEST_F(SplitterTest, LayoutGivesIdealSizesAndTheRestToTheLast)
{
    // Each info triple is minimum, ideal and current size. For "three columns", 200 - 50 - 1 - 60
    // - 1 leaves 88. For "no room for the last's minimum", 400 - 380 - 7 leaves 13, less than 30,
    // so the last gets 0 and the first grows to 400.
    struct Case {
        const char* name;
        std::vector<CSplitterWnd::CRowColInfo> info;
        int size;
        int gap;
        std::vector<int> expected;
    } cases[] = {
        {"ideal then rest", {{0, 100, 0}, {0, 0, 0}}, 400, 7, {100, 293}},
        {"below minimum hides", {{50, 20, 0}, {0, 0, 0}}, 400, 7, {0, 393}},
        {"too small for the first", {{0, 500, 0}, {0, 0, 0}}, 400, 7, {400, 0}},
        {"no room for the last's minimum", {{0, 380, 0}, {30, 0, 0}}, 400, 7, {400, 0}},
        {"three columns", {{0, 50, 0}, {0, 60, 0}, {0, 0, 0}}, 200, 1, {50, 60, 88}},
        {"negative room", {{0, 50, 0}, {0, 0, 0}}, -5, 1, {0, 0}},
    };
    struct Probe : CSplitterWnd {
        using CSplitterWnd::LayoutRowCol;
    };
    for (Case& c : cases) {
        // Writes nCurSize into the case's own records, which is why the loop takes the cases by
        // non-const reference.
        Probe::LayoutRowCol(c.info.data(), static_cast<int>(c.info.size()), c.size, c.gap);
        std::vector<int> got;
        for (const auto& i : c.info)
            got.push_back(i.nCurSize);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(SplitterTest, HitCodesAndDraggingABar)
{
    struct CProbe : CSplitterWnd {
        using CSplitterWnd::HitTest;
    } splitter;
    ASSERT_TRUE(splitter.CreateStatic(&host, 2, 2));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(splitter.CreateView(r, c, RUNTIME_CLASS(CPaneView), CSize(100, 80), nullptr));
    splitter.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    // Border 2, gap 7: the column bar spans x 102..108, the row bar y 82..88.
    EXPECT_EQ(splitter.HitTest(CPoint(50, 40)), CSplitterWnd::noHit);
    EXPECT_EQ(splitter.HitTest(CPoint(104, 40)), CSplitterWnd::hSplitterBar1);
    EXPECT_EQ(splitter.HitTest(CPoint(50, 84)), CSplitterWnd::vSplitterBar1);
    EXPECT_EQ(splitter.HitTest(CPoint(104, 84)), CSplitterWnd::splitterIntersection1);

    // Drag the column bar 100 pixels to the right.
    int before = 0;
    int min = 0;
    splitter.GetColumnInfo(0, before, min);
    // Sent messages are handled before SendMessage returns, so the sizes can be read straight
    // after the button is released.
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(104, 40));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(204, 40));
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(204, 40));
    int after = 0;
    splitter.GetColumnInfo(0, after, min);
    EXPECT_NEAR(after - before, 100, 6) << "the column follows the bar (less the pane's edge)";
    int second = 0;
    splitter.GetColumnInfo(1, second, min);
    CRect client;
    splitter.GetClientRect(&client);
    // For a client 400 wide, gap 7 and two borders of 2 leave 389 for the columns together,
    // wherever the bar stands.
    EXPECT_EQ(after + second + splitter.m_cxSplitterGap + 2 * splitter.m_cxBorder, client.Width())
        << "the two columns still fill the splitter";

    // Escape during a drag leaves everything as it was.
    splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 84));
    splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 150));
    // No button release follows, so Escape alone has to end the tracking and leave the row at its
    // 80 pixels.
    splitter.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    int rowCur = 0;
    splitter.GetRowInfo(0, rowCur, min);
    EXPECT_EQ(rowCur, 80);
    EXPECT_FALSE(splitter.m_bTracking);
}

}  // namespace
