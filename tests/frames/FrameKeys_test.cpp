/*
 * Sends key messages straight to a page frame and checks where they end up. A view that records
 * its WM_KEYDOWN messages shows that the frame passes a key on and makes that view active again.
 * The same frame then gets two Enters, judged by the last selection, which is state kept outside
 * the frame.
 */
#include "frames/FrameKeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

class CKeyView : public CQKBaseView {
    DECLARE_DYNCREATE(CKeyView)
public:
    std::vector<WPARAM> keys;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Noted before the base class handles the message, so the key counts whatever the base
        // does with it.
        if (message == WM_KEYDOWN)
            keys.push_back(wParam);
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CKeyView, CQKBaseView)

TEST(FrameKeys, AKeyOfTheFrameMakesItsPageActiveAndReachesIt)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CKeyView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    auto* view = dynamic_cast<CKeyView*>(frame->GetActiveBaseView());
    ASSERT_TRUE(view);

    // The frame's active view lost: the key brings the page back.
    frame->SetActiveView(nullptr, FALSE);
    ASSERT_EQ(frame->GetActiveBaseView(), view) << "the page is remembered";
    frame->SendMessage(WM_KEYDOWN, 'A', 0);
    // The key must arrive exactly once, neither lost nor doubled.
    EXPECT_EQ(view->keys, std::vector<WPARAM>{'A'});
    EXPECT_EQ(frame->GetActiveView(), view);

    // Enter clears the last selection, all but its kind.
    DragDataRecord selection{};
    selection.Reset();
    selection.SetText("600000");
    StoreLastSelection(&selection);
    const int32_t kind = GetLastSelection().code;
    ASSERT_NE(GetLastSelection().text[0], '\0');
    // The two Enters differ only in lParam. The one that keeps the text has to go first, as the
    // other clears it.
    frame->SendMessage(WM_KEYDOWN, VK_RETURN, 0x1000);
    EXPECT_NE(GetLastSelection().text[0], '\0') << "a generated Enter keeps the selection";
    frame->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(GetLastSelection().code, kind);
    EXPECT_EQ(GetLastSelection().text[0], '\0');
    frame->DestroyWindow();
}

}  // namespace
