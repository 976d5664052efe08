/*
 * Runs a tab-hosting view in a real popup frame and checks it through its strip, its window
 * messages and its page file. The fixture builds the frame and the view for each test; Add hosts a
 * CNumberView in a new tab and Texts reads back what the strip shows. Most checks compare three
 * things that have to agree: the strip's items, its selection and the view's own active window.
 * Two tests also need a main frame with an active page, because what the view allows depends on
 * the page in front and not on its tabs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PymCoolTab.h"
#include "pages/QKTabManagerView.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

// A hosted page whose own part is one int.
class CNumberView : public CPageViewBase {
    DECLARE_DYNCREATE(CNumberView)
public:
    // Each hosted page gets a different number in the round-trip test, which shows whose data
    // ended up in which tab.
    int number = 0;
    // Reads and writes exactly one int. The base class is not called, so none of its state enters
    // the record; both branches must stay in step or the pages stored after this one would be read
    // from the wrong offset.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << number;
        else
            ar >> number;
    }
};
IMPLEMENT_DYNCREATE(CNumberView, CPageViewBase)

// Views that count the messages 1044 they get.
class CCountingManager : public CQKTabManagerView {
public:
    int refills = 0;
    // WM_USER is 1024, so WM_USER + 20 is the message 1044. It is counted first and then passed
    // on, which leaves the view's normal handling unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 20)
            ++refills;
        return CQKTabManagerView::WindowProc(message, wParam, lParam);
    }
};

class TabManagerViewTest : public ::testing::Test {
protected:
    // The host must have its window before the view is created as its child. Both objects are made
    // with new and not deleted here: as usual in MFC, frames and views end with their windows.
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 400, 300)));
        view = new CCountingManager;
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), host, 1));
        // The host is created without WS_VISIBLE, and IsWindowVisible is true only when the
        // parents are visible too. Without this call every check for a visible strip or page would
        // fail.
        host->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // Destroying the host takes the child view and its hosted pages along. Neither pointer is
        // cleared, so SetUp has to run before they are used again.
        if (::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        PumpPending();
    }
    // Returns the shown texts in tab order, including any ":1" suffix, so the numbering can be
    // compared along with the names.
    std::vector<std::string> Texts(CQKTabManagerView& v)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < v.GetStrip()->GetItemCount(); ++i)
            texts.emplace_back(v.GetStrip()->GetItemText(i).GetString());
        return texts;
    }
    // The new tab becomes the active one, which the tests below rely on when they close or switch
    // tabs straight after adding.
    CView* Add(LPCSTR name) { return view->CreateNamedView(RUNTIME_CLASS(CNumberView), name, TRUE, -1); }

    CFrameWnd* host = nullptr;
    CCountingManager* view = nullptr;
};

// Names are compared whole: "日线图分析" begins with "日线图", yet neither gets a number. The first of two
// equal names is renumbered when the second arrives, even with another tab between them, as the
// last case shows.
TEST_F(TabManagerViewTest, OnlyExactDuplicatesAreNumbered)
{
    struct Case {
        std::vector<const char*> added;
        std::vector<std::string> texts;
    } cases[] = {
        {{"日线图", "日线图"}, {"日线图:1", "日线图:2"}},
        {{"日线图分析", "日线图"}, {"日线图分析", "日线图"}},
        {{"日线图", "日线图", "日线图"}, {"日线图:1", "日线图:2", "日线图:3"}},
        {{"日线图", "走势图", "日线图"}, {"日线图:1", "走势图", "日线图:2"}},
    };
    for (const Case& c : cases) {
        // The fixture has already run SetUp once, so each case first takes that view down and
        // builds an empty one. The last view is left for the regular TearDown.
        TearDown();
        SetUp();
        for (const char* name : c.added)
            ASSERT_TRUE(Add(name)) << name;
        EXPECT_EQ(Texts(*view), c.texts);
    }
}

TEST_F(TabManagerViewTest, StripShowsWithTwoTabsAndKeypadKeysSwitch)
{
    Add("走势图");
    EXPECT_FALSE(view->GetStrip()->IsWindowVisible()) << "one tab: no strip";
    CView* second = Add("日线图");
    EXPECT_TRUE(view->GetStrip()->IsWindowVisible());
    EXPECT_EQ(view->GetActiveWnd(), second);
    // The second tab, index 1 of 2, is active, so the plus key wraps round to 0. The minus key
    // then wraps the other way, from 0 back to 1.
    view->SendMessage(WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(view->GetStrip()->GetCurSel(), 0) << "+ after the last tab goes to the first";
    EXPECT_EQ(view->GetActiveIndex(), 0);
    view->SendMessage(WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(view->GetStrip()->GetCurSel(), 1);
    EXPECT_EQ(view->GetActiveWnd(), second);
    EXPECT_TRUE(second->IsWindowVisible());
}

TEST_F(TabManagerViewTest, ClosingTabs)
{
    // The window handle is kept instead of the view pointer, because it can still be tested with
    // IsWindow after the view is gone.
    const HWND first = Add("走势图")->m_hWnd;
    Add("日线图");
    Add("大盘分析");
    // The last added tab, index 2, is active and gets closed. The result is 1 while a tab remains
    // to be shown and 0 once the last one has been closed.
    EXPECT_EQ(view->CloseActiveTab(), 1);
    EXPECT_EQ(Texts(*view), (std::vector<std::string>{"走势图", "日线图"}));
    EXPECT_EQ(view->GetStrip()->GetCurSel(), 1) << "the tab before the closed one";
    // Index 0 has no tab before it, so this covers the other end: the tab that followed moves into
    // its place.
    view->ActivateTab(0);
    EXPECT_EQ(view->CloseActiveTab(), 1);
    EXPECT_FALSE(::IsWindow(first)) << "a closed tab's view is destroyed";
    EXPECT_EQ(Texts(*view), (std::vector<std::string>{"日线图"}));
    EXPECT_EQ(view->CloseActiveTab(), 0);
    EXPECT_TRUE(Texts(*view).empty());
    // A total of 1 also shows that the two earlier closings, which left tabs behind, sent no such
    // message.
    EXPECT_EQ(view->refills, 1) << "closing the only tab asks the view for a new one";
    EXPECT_FALSE(view->GetStrip()->IsWindowVisible());
}

// A double click on a tab asks to close it: refused on the protected
// pages (technical analysis, multi-chart, a split page of groups 1 to 20).
TEST_F(TabManagerViewTest, CloseRequestsOnProtectedPagesAreRefused)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    // Template 26043 appears with group 3 and with group 0 and only the second closes, so for that
    // template the group decides and not the id.
    struct Case {
        int templateId;
        int group;
        bool closes;
    } cases[] = {{-1, 0, false}, {30066, 0, false}, {26043, 3, false}, {26043, 0, true}, {26201, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.templateId << " group " << c.group);
        auto* frame = new CPageFrameBase;
        ASSERT_TRUE(frame->Create(nullptr, "page", WS_CHILD | WS_OVERLAPPEDWINDOW | WS_VISIBLE, CFrameWnd::rectDefault,
                                  main.get()));
        main->MDIActivate(frame);
        PageInfo page;
        page.m_strName = "页";
        page.m_nTemplateId = c.templateId;
        page.m_nGroup = c.group;
        frame->SetPageInfo(&page);
        // The view under test lives in a separate popup host, so it can learn about the page only
        // through the active page frame. Each case is meaningful only if its own frame is that
        // one.
        ASSERT_EQ(GetActivePageFrame(), frame);
        TearDown();
        SetUp();
        Add("走势图");
        Add("日线图");
        // The handler is called directly with the index of the active second tab. It returns 1
        // when the tab was closed and 0 when the request was refused.
        EXPECT_EQ(view->OnTabSelChange(1, kCoolTabDoubleClick), c.closes ? 1 : 0);
        EXPECT_EQ(view->GetStrip()->GetItemCount(), c.closes ? 1 : 2);
        frame->DestroyWindow();
        PumpPending();
    }
}

// A click on another tab switches to it: the strip follows its select notice
// with a second one, which must not close the tab the click chose; a double
// click is the close request.
TEST_F(TabManagerViewTest, AClickOnATabSwitchesToItAndADoubleClickClosesIt)
{
    CView* first = Add("走势图");
    Add("日线图");
    // Pending messages are handled before the tab's rectangle is read, and the check below makes
    // sure there is a real area to click on.
    tt::DrainMessages();
    const CPoint onFirst = view->GetStrip()->GetItemRecord(0)->rect.CenterPoint();
    ASSERT_FALSE(view->GetStrip()->GetItemRecord(0)->rect.IsRectEmpty());

    tt::Click(view->GetStrip()->m_hWnd, POINT{onFirst.x, onFirst.y});
    tt::DrainMessages();
    EXPECT_EQ(Texts(*view), (std::vector<std::string>{"走势图", "日线图"}));
    EXPECT_EQ(view->GetActiveWnd(), first);

    // The rectangle is read again because switching tabs may lay the strip out anew.
    const CPoint stillOnFirst = view->GetStrip()->GetItemRecord(0)->rect.CenterPoint();
    tt::MouseDoubleClick(view->GetStrip()->m_hWnd, POINT{stillOnFirst.x, stillOnFirst.y});
    tt::DrainMessages();
    EXPECT_EQ(Texts(*view), (std::vector<std::string>{"日线图"}));
}

TEST_F(TabManagerViewTest, HostedPagesMoveAndRoundTripThroughThePageFile)
{
    auto* a = static_cast<CNumberView*>(Add("走势图"));
    auto* b = static_cast<CNumberView*>(Add("日线图"));
    auto* c = static_cast<CNumberView*>(Add("成交明细表"));
    a->number = 11;
    b->number = 22;
    c->number = 33;
    // This decides what is saved: with "日线图" current, only the pages holding 11 and 33 go into the
    // file.
    view->ActivateTab(1);

    CMemFile file;
    {
        // The archive buffers its output and writes the rest when it is destroyed, so the inner
        // block must end before the file is rewound and read.
        CArchive ar(&file, CArchive::store);
        view->Serialize(ar);
    }
    // Every tab but the current one is kept with its page.
    auto* other = new CQKTabManagerView;
    ASSERT_TRUE(other->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), host, 2));
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        other->Serialize(ar);
    }
    ASSERT_EQ(Texts(*other), (std::vector<std::string>{"走势图", "成交明细表"}));
    EXPECT_EQ(static_cast<CNumberView*>(other->HostedWindows()[0])->number, 11);
    EXPECT_EQ(static_cast<CNumberView*>(other->HostedWindows()[1])->number, 33);
    EXPECT_EQ(other->m_dwViewStyle & kViewStyleTabsShown, kViewStyleTabsShown);

    // The three tabs are appended behind the two loaded ones. "走势图" and "成交明细表" now occur twice
    // and are numbered from left to right, while "日线图" stays single and has no number.
    view->MoveHostedWindowsTo(other);
    EXPECT_TRUE(Texts(*view).empty());
    EXPECT_EQ(Texts(*other), (std::vector<std::string>{"走势图:1", "成交明细表:1", "走势图:2", "日线图", "成交明细表:2"}))
        << "moved tabs keep their names, numbered beside equal ones";
    // The page window itself changes its parent and is not rebuilt, so the pointer b still refers
    // to the same page.
    EXPECT_EQ(b->GetParent(), other);
}

TEST_F(TabManagerViewTest, SplitPagesOfferTheStripMenu)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    BuildAnalysisUnitTable();
    auto* tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                         RUNTIME_CLASS(CPageViewBase));
    PageInfo page;
    page.m_strName = "拆分页面";
    page.m_nTemplateId = 30066;
    tmpl->OpenDocumentFile(nullptr, TRUE, &page);
    ASSERT_TRUE(GetActivePageFrame());
    Add("走势图");
    Add("日线图");
    // The message carries the address of this local. SendMessage returns only after handling, so
    // the object outlives its use.
    CoolTabNotify notify{kCoolTabEmptyArea, view->GetStrip()};
    auto rightUp = [&] {
        return view->SendMessage(CoolTabRightUpMessage(), static_cast<WPARAM>(kCoolTabEmptyArea),
                                 reinterpret_cast<LPARAM>(&notify));
    };
    EXPECT_EQ(rightUp(), 0) << "only split pages have the menu";

    // GetPageInfo gives access to the frame's own record, so this turns the open page into a split
    // page without opening another.
    GetActivePageFrame()->GetPageInfo().m_nTemplateId = 26043;
    // The choice has to be set up before the message is sent, since the menu opens and closes
    // inside that call.
    tidemark::testing::PickNextPopupMenuItem(40520);
    EXPECT_EQ(rightUp(), 1);
    EXPECT_EQ(view->m_dwViewStyle & kViewStyleTabsTop, kViewStyleTabsTop) << "标签顶部显示 moves the tabs up";
    // The mask 0xF0000 picks out the four style bits for the tab position: 0x20000 with the tabs
    // on top, 0x80000 after the same command has switched them back.
    EXPECT_EQ(view->GetStrip()->GetStripStyle() & 0xF0000u, 0x20000u);
    tidemark::testing::PickNextPopupMenuItem(40520);
    rightUp();
    EXPECT_EQ(view->m_dwViewStyle & kViewStyleTabsTop, 0u);
    EXPECT_EQ(view->GetStrip()->GetStripStyle() & 0xF0000u, 0x80000u);

    // The closing flag is shared by all frames, so it is set only around this step and cleared for
    // later tests. The frames must be gone before the template that made them is deleted.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    delete tmpl;
    FreeAnalysisUnitTable();
}

}  // namespace
