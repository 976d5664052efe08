/*
 * Checks two relays with real windows: one hands the leading bytes of a stock record to a caption
 * window, the other turns a split pane's command into a zoom of its cell. The first test looks at
 * the window's block and update region after a call. The second builds a frame, a splitter and a
 * view for each case; the frame's command handler notes the shared send flag and the pane's style
 * while the relay is still running, and the test compares them with the state afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "draw/base/PageStockRecord.h"
#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/QKSplitterWnd.h"
#include "pages/ViewRelays.h"

using namespace pages_test;

namespace {

// The window that shows a view's stock.
class CCaptionWnd : public CWnd, public CViewParamHolder {};

TEST(ViewParamBlock, TheRecordsFirst52BytesReachTheWindowWhichRepaints)
{
    EnsureGui();
    CCaptionWnd caption;
    ASSERT_TRUE(caption.CreateEx(0, AfxRegisterWndClass(0), "caption", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 30),
                                 nullptr, 0));
    // Creation leaves the visible window with an area to paint; clearing it means that the update
    // rectangle seen later comes from SetViewParamBlock alone.
    caption.ValidateRect(nullptr);

    std::array<uint8_t, 72> record{};
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<uint8_t>(i + 1);
    SetViewParamBlock(&caption, record.data());
    const auto& block = caption.GetParamBlock();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), record.begin()));
    CRect dirty;
    ASSERT_TRUE(caption.GetUpdateRect(&dirty));
    EXPECT_EQ(dirty, CRect(0, 0, 120, 30)) << "the whole window repaints";

    // No record: the block stays and nothing repaints.
    caption.ValidateRect(nullptr);
    SetViewParamBlock(&caption, nullptr);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), record.begin()));
    EXPECT_FALSE(caption.GetUpdateRect(nullptr));

    // A window without a block and no window at all are left alone.
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), "plain", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Neither call has a result to check; this part passes if both return.
    SetViewParamBlock(&plain, record.data());
    SetViewParamBlock(nullptr, record.data());
    plain.DestroyWindow();
    caption.DestroyWindow();
}

// A page's splitter that may or may not have a current cell.
class CCellSplitter : public CQKSplitterWnd {
public:
    // -1 stands for no current cell; 0 is already a valid one.
    int current = -1;
    int IsCurrentCell() const override { return current; }
};

// A frame that records the zoom command and what held while it ran.
class CZoomFrame : public CFrameWnd {
public:
    int zooms = 0;
    // This and the style below start with values the test does not expect, so a zoom command that
    // never arrives cannot pass for a correct one.
    BOOL sendingDuringZoom = TRUE;
    UINT paneStyleDuringZoom = 0xFFFF;
    CQKDrawObj* pane = nullptr;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == 30197) {
            ++zooms;
            sendingDuringZoom = CPageFrameBase::IsSendEnabled();
            paneStyleDuringZoom = pane ? pane->GetStyle() : 0;
            return TRUE;
        }
        return CFrameWnd::OnCommand(wParam, lParam);
    }
};

class CPaneView : public CWnd, public CQKView {};

struct RelayCase {
    int currentCell;
    bool inSplitter;
    int expected;
};

TEST(SplitPaneRelay, TheCellZoomsOnlyInASplitterWithACurrentCell)
{
    EnsureGui();
    const RelayCase cases[] = {{2, true, 1}, {0, true, 1}, {-1, true, 0}, {2, false, 0}};
    for (const RelayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.currentCell << " in splitter " << c.inSplitter);
        CZoomFrame* frame = new CZoomFrame;
        ASSERT_TRUE(frame->Create(nullptr, "frame", WS_POPUP, CRect(0, 0, 300, 200)));
        CCellSplitter splitter;
        splitter.current = c.currentCell;
        ASSERT_TRUE(splitter.CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), frame, 1));
        // In the case {2, false, 0} the splitter exists and has a current cell too, but the view
        // is a child of the frame, so the parent alone makes the difference.
        CWnd* parent = c.inSplitter ? static_cast<CWnd*>(&splitter) : frame;
        CPaneView view;
        ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), parent, 2));
        CQKDrawObj pane;
        pane.AddStyle(0x10 | 0x20 | 0x4);
        view.SetCurrentPane(&pane);
        frame->pane = &pane;

        EXPECT_EQ(SplitPaneRelayCommand(&view), c.expected);
        EXPECT_EQ(frame->zooms, c.expected);
        EXPECT_TRUE(CPageFrameBase::IsSendEnabled()) << "sending is on again afterwards";
        if (c.expected) {
            EXPECT_FALSE(frame->sendingDuringZoom) << "no request leaves while the cell changes size";
            // The pane starts with 0x34. During the zoom 0x10 and 0x20 are both off, leaving 0x4;
            // afterwards 0x10 is back and 0x20 stays off, giving 0x14.
            EXPECT_EQ(frame->paneStyleDuringZoom, 0x4u);
            EXPECT_EQ(pane.GetStyle(), 0x10u | 0x4u);
        } else {
            EXPECT_EQ(pane.GetStyle(), 0x10u | 0x20u | 0x4u);
        }
        // pane is declared after view and so is destroyed first; the view must let go of it before
        // that.
        view.SetCurrentPane(nullptr);
        view.DestroyWindow();
        frame->DestroyWindow();
        PumpPending();
    }
}

}  // namespace
