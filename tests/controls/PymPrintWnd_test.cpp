// The print preview frame and view: margins and title typed on the tool
// bar, the editable flag, closing by command and Escape, the notice to the
// opening view and the focus given back, printing from the preview.

#include "controls/PymPrintWnd.h"

#include <gtest/gtest.h>

#include "core/startup/RegisteredMessages.h"
#include "platform/frame/CreateContext.h"
#include "platform/frame/DialogBar.h"
#include "platform/frame/FrameDefs.h"
#include "platform/frame/View.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/controls/UiTestSupport.h"
#include "controls/PrintOptions.h"
#include "controls/PymNewsPreView.h"

namespace {

using namespace controls_test;

// The view that opens the preview; counts the frame's closing notice.
class COpeningView : public CView {
    // The page frame creates this view from its runtime class, given in the CCreateContext, so the
    // class must be dynamically creatable.
    DECLARE_DYNCREATE(COpeningView)
public:
    int notices = 0;
    void OnDraw(CDC*) override {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_PYM_PRINT_ONPRINT)
            ++notices;
        return CView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(COpeningView, CView)

class PrintWndTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        TestApp();
        main.onMessage = [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            // The opener's pointer is null once the preview is closed, so the stored flag tells
            // whether the print command came while the preview was still open.
            if (message == WM_COMMAND && LOWORD(wParam) == CPymNewsPreView::kFramePrintCommand)
                printsSeenWhileOpen.push_back(slot != nullptr);
            return std::nullopt;
        };
        ASSERT_TRUE(main.CreateFrame(200, 100));
        TestApp().m_pMainWnd = &main;
        // A CFrameWnd deletes itself after its window is destroyed, so TearDown calls
        // DestroyWindow and never delete.
        pageFrame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(COpeningView);
        ASSERT_TRUE(pageFrame->Create(nullptr, "页面", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0,
                                      &context));
        pageFrame->InitialUpdateFrame(nullptr, FALSE);
        openingView = DYNAMIC_DOWNCAST(COpeningView, pageFrame->GetActiveView());
        ASSERT_NE(openingView, nullptr);
    }
    void TearDown() override
    {
        // The preview goes first, because it was given pointers to the page frame and to the view
        // inside it.
        if (slot)
            slot->DestroyWindow();
        if (::IsWindow(pageFrame->m_hWnd))
            pageFrame->DestroyWindow();
        // The application object outlasts this fixture and must not keep a pointer to main, which
        // is a member of it.
        TestApp().m_pMainWnd = nullptr;
        main.DestroyWindow();
        ControlsTest::TearDown();
    }
    // Opens the preview as the opener does.
    CPymNewsPreView* Open(BOOL editable)
    {
        // The frame receives the address of slot as well as the frame and view to go back to. It
        // sets slot to null when it closes, so slot must outlive it, and tests read it to see
        // whether the preview is open.
        slot = new CPymPrintWnd(pageFrame, &slot, openingView);
        EXPECT_TRUE(slot->LoadFrame(CPymPrintWnd::kFrameResource, 0x10CF8000u, pageFrame));
        auto* preview = new CPymNewsPreView;
        preview->SetEditable(editable);
        CCreateContext context;
        context.m_pCurrentFrame = slot;
        EXPECT_TRUE(preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), slot,
                                    AFX_IDW_PANE_FIRST, &context));
        // The view was created with an empty rectangle. Its id, AFX_IDW_PANE_FIRST, marks it as
        // the frame's main pane, and RecalcLayout then gives it its size.
        slot->SetActiveView(preview);
        slot->RecalcLayout();
        EXPECT_TRUE(tidemark::testing::DrainMessages());
        return preview;
    }
    CWnd* Edit(CPymNewsPreView* preview, UINT id)
    {
        return preview->m_pToolBar->GetDlgItem(static_cast<int>(id));
    }
    void Type(CPymNewsPreView* preview, UINT id, const std::string& text)
    {
        CWnd* edit = Edit(preview, id);
        edit->SetFocus();
        // Selects the whole content so that typing replaces it: "abc" typed over "12" leaves "abc"
        // and not "12abc".
        edit->SendMessage(EM_SETSEL, 0, -1);
        tidemark::testing::TypeText(edit->m_hWnd, text);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }

    CRecorderWnd main;
    CFrameWnd* pageFrame = nullptr;
    COpeningView* openingView = nullptr;
    CPymPrintWnd* slot = nullptr;
    std::vector<bool> printsSeenWhileOpen;
};

TEST_F(PrintWndTest, TypedMarginsAndTitleGoToThePrintOptions)
{
    *GetPrintOptions() = PrintOptions{};
    // The options are shared and outlive a test, so they are reset first; the title is then filled
    // to show that opening a preview empties it.
    GetPrintOptions()->title = "旧标题";
    CPymNewsPreView* preview = Open(TRUE);
    ASSERT_NE(preview->m_pToolBar, nullptr);
    EXPECT_TRUE(GetPrintOptions()->title.IsEmpty()) << "a new preview empties the title";
    EXPECT_FALSE(Edit(preview, CPymNewsPreView::kRightEdit)->IsWindowVisible());

    Type(preview, CPymNewsPreView::kLeftEdit, "12");
    EXPECT_EQ(GetPrintOptions()->leftMargin, 12);
    Type(preview, CPymNewsPreView::kTopEdit, "7");
    EXPECT_EQ(GetPrintOptions()->topMargin, 7);
    Type(preview, CPymNewsPreView::kTitleEdit, "my report");
    EXPECT_STREQ(GetPrintOptions()->title.GetString(), "my report");
    SavePicture(slot->m_hWnd, "preview.png");
    Type(preview, CPymNewsPreView::kLeftEdit, "abc");
    EXPECT_EQ(GetPrintOptions()->leftMargin, 0) << "no digits";
    // The letters have just set the margin to 0, so 12 is typed again for the second preview to
    // show.
    Type(preview, CPymNewsPreView::kLeftEdit, "12");

    // Closing and opening again: margins kept, title emptied, edits disabled
    // for a view that may not edit them.
    slot->DestroyWindow();
    ASSERT_EQ(slot, nullptr) << "the frame cleared the opener's pointer";
    // The first preview and its tool bar are gone, so the 12 and 7 shown by this one can come only
    // from the shared options.
    CPymNewsPreView* second = Open(FALSE);
    CString text;
    second->m_pToolBar->GetDlgItemText(CPymNewsPreView::kLeftEdit, text);
    EXPECT_STREQ(text.GetString(), "12");
    second->m_pToolBar->GetDlgItemText(CPymNewsPreView::kTopEdit, text);
    EXPECT_STREQ(text.GetString(), "7");
    EXPECT_TRUE(GetPrintOptions()->title.IsEmpty());
    for (UINT id : {CPymNewsPreView::kLeftEdit, CPymNewsPreView::kTopEdit, CPymNewsPreView::kTitleEdit})
        EXPECT_FALSE(Edit(second, id)->IsWindowEnabled()) << id;
}

TEST_F(PrintWndTest, CloseCommandNotifiesTheOpenerOnceAndGivesTheFocusBack)
{
    CPymNewsPreView* preview = Open(TRUE);
    // The queue is drained before slot is read, so a close that finishes through posted messages
    // is complete by then.
    preview->SendMessage(WM_COMMAND, CPymNewsPreView::kCloseCommand);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(openingView->notices, 1);
    const HWND focus = ::GetFocus();
    // Focus on a child of the page frame counts as well, since a frame usually passes it on to its
    // active view.
    EXPECT_TRUE(focus == pageFrame->m_hWnd || ::IsChild(pageFrame->m_hWnd, focus)) << "the page frame (its view)";
}

TEST_F(PrintWndTest, EscapeClosesFromTheViewAndFromTheFrame)
{
    CPymNewsPreView* preview = Open(TRUE);
    preview->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(slot, nullptr);

    // A fresh preview, this time with the key sent to the frame and not to the view.
    Open(TRUE);
    slot->SendMessage(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(slot, nullptr);
    // The opening view lives through both previews, so its counter adds up: one notice for each
    // close.
    EXPECT_EQ(openingView->notices, 2);
}

TEST_F(PrintWndTest, PrintSendsThePrintCommandBeforeClosing)
{
    CPymNewsPreView* preview = Open(TRUE);
    preview->SendMessage(WM_COMMAND, CPymNewsPreView::kPrintCommand);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    // A single true means that the main window got the frame's print command exactly once, and
    // while slot still pointed at the preview. The preview itself was sent a command under another
    // name, kPrintCommand.
    EXPECT_EQ(printsSeenWhileOpen, (std::vector<bool>{true}));
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
