// The caption text of the active page: its name and the title given, or its
// view's title when none is given and none is kept.

#include <gtest/gtest.h>

#include <string>

#include "draw/base/QKView.h"
#include "platform/frame/View.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/pages/PageFrameBase.h"
#include "ui/shell/FrameOptions.h"

namespace {

// A page view: a window view that is also a drawing view with a title.
class CTitledView : public CView, public CQKView {
public:
    // Set by a test after the view exists; GetPageTitleText hands it out as it is at the moment of
    // the call.
    CString title;
    void OnDraw(CDC*) override {}
    CString GetPageTitleText() override { return title; }
};

class MainTitleTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but not TearDown, which therefore may see a null
    // m_frame; DestroyMainFrame accepts that.
    void SetUp() override
    {
        shell_test::App();
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override
    {
        shell_test::DestroyMainFrame(m_frame);
        // Set back after the frame is gone, so the next test's main frame starts with the same
        // closing state as the first one's.
        SetMainFrameClosing(0);
    }

    // Builds a page with its view and makes it the active one. The checks inside are EXPECT and
    // not ASSERT because a fatal assertion needs a function returning void, and this one returns
    // the page.
    CPageFrameBase* OpenPage(const char* name, CTitledView** viewOut)
    {
        auto* page = new CPageFrameBase;
        EXPECT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                 m_frame));
        page->GetPageInfo().m_strName = name;
        auto* view = new CTitledView;
        EXPECT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), page,
                                 AFX_IDW_PANE_FIRST, nullptr));
        // Creating the view as a child does not make it the page's active view; this does. FALSE
        // leaves out the frame's notification.
        page->SetActiveView(view, FALSE);
        m_frame->MDIActivate(page);
        *viewOut = view;
        return page;
    }

    CMainFrame* m_frame = nullptr;
};

TEST_F(MainTitleTest, CaptionJoinsThePageNameAndTheTitle)
{
    struct Case {
        const char* pageName;
        const char* title;
        BOOL keep;
        const char* viewTitle;
        const char* caption;
    };
    // In the rows with keep TRUE and no title, the view's title is not used and the caption
    // becomes empty. An empty page name drops the dash as well, and with neither a title nor a
    // view title the page name alone is not shown.
    const Case cases[] = {
        {"自选股", "日线", FALSE, "分时", "自选股-日线"},
        {"自选股", "", FALSE, "分时", "自选股-分时"},
        {"自选股", nullptr, FALSE, "分时", "自选股-分时"},
        {"自选股", "", TRUE, "分时", ""},
        {"自选股", "", FALSE, "", ""},
        {"", "日线", FALSE, "分时", "日线"},
        {"", "", FALSE, "分时", "分时"},
        {"", "", TRUE, "分时", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pageName) + "|" + (c.title ? c.title : "null") + "|" + std::to_string(c.keep));
        CTitledView* view = nullptr;
        CPageFrameBase* page = OpenPage(c.pageName, &view);
        view->title = c.viewTitle;
        // A caption is put in place first, so the rows expecting "" prove that UpdateMainTitle
        // wrote an empty text and did not merely leave the caption untouched.
        m_frame->SetPageCaption(page->m_hWnd, "旧标题");
        UpdateMainTitle(c.title, c.keep);
        EXPECT_STREQ(m_frame->GetPageCaption(page->m_hWnd).GetString(), c.caption);
        // The page goes before the next row opens its own, so pages do not pile up in the frame.
        page->DestroyWindow();
    }
}

TEST_F(MainTitleTest, OnlyTheActivePageChangesAndNothingWithoutOne)
{
    UpdateMainTitle("日线", FALSE);  // no page: nothing to change, no failure
    CTitledView* firstView = nullptr;
    CTitledView* secondView = nullptr;
    CPageFrameBase* first = OpenPage("自选股", &firstView);
    CPageFrameBase* second = OpenPage("大盘", &secondView);
    // The page opened last is the active one, since OpenPage ends with MDIActivate. The test stops
    // here if that does not hold, as the captions below would then say nothing.
    ASSERT_EQ(GetActivePageFrame(), second);
    UpdateMainTitle("分时", FALSE);
    EXPECT_STREQ(m_frame->GetPageCaption(second->m_hWnd).GetString(), "大盘-分时");
    // No caption was given to the first page, so an empty text shows the update passed it by.
    EXPECT_STREQ(m_frame->GetPageCaption(first->m_hWnd).GetString(), "");
}

}  // namespace
