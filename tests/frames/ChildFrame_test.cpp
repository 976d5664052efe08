// The ordinary page frame's client: a quote page gets its right chart bar and
// the simple level-2 bar with its main view; only the level-2 page shows the
// level-2 bar, on its fund-flow tab; a page puts its menu up on request.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "platform/frame/ControlBar.h"
#include "tests/frames/FramesTestSupport.h"
#include "controls/MenuXP.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ShellBars.h"

using namespace frames_test;

namespace {

// Page views under the class names the frame takes its page ids from.
class CViewQuote : public CView {
    DECLARE_DYNCREATE(CViewQuote)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CViewQuote, CView)

class CViewLevel2Quote : public CViewQuote {
    DECLARE_DYNCREATE(CViewLevel2Quote)
};
IMPLEMENT_DYNCREATE(CViewLevel2Quote, CViewQuote)

class CViewReport : public CView {
    DECLARE_DYNCREATE(CViewReport)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CViewReport, CView)

// The view a bar hosts, as far as the frame talks to it.
class CBarView : public CQKBaseView {
public:
    void ShowOnlyTab(UINT id, const CString& text, BOOL showStrip) override
    {
        tabs.push_back({id, text, showStrip});
    }
    struct Tab {
        UINT id;
        CString text;
        BOOL strip;
        bool operator==(const Tab&) const = default;
    };
    std::vector<Tab> tabs;
};

class CTestBar : public CControlBar {};

// The shell's bar factory: every bar made is a visible child of its frame
// with a view of its own.
class CFactoryBars : public IShellBars {
public:
    ~CFactoryBars() override
    {
        for (auto& [bar, view] : made)
            if (::IsWindow(bar->m_hWnd))
                bar->DestroyWindow();
    }
    CWnd* GetLeftTreeBar(BOOL) override { return nullptr; }
    CWnd* ShowLeftTreeBar(int) override { return nullptr; }
    CWnd* GetMainWndData(int) override { return nullptr; }
    CControlBar* CreateFrameBar(CMapWordToPtr* map, CFrameWnd* frame, CView*, UINT type) override
    {
        if (CControlBar* found = FindFrameBar(map, type))
            return found;
        auto bar = std::make_unique<CTestBar>();
        if (!bar->CreateEx(0, nullptr, "bar", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, frame->m_hWnd, nullptr))
            return nullptr;
        CTestBar* raw = bar.get();
        map->SetAt(static_cast<WORD>(type), raw);
        made.emplace_back(std::move(bar), std::make_unique<CBarView>());
        return raw;
    }
    CControlBar* FindFrameBar(CMapWordToPtr* map, UINT type) override
    {
        void* found = nullptr;
        return map->Lookup(static_cast<WORD>(type), found) ? static_cast<CControlBar*>(found) : nullptr;
    }
    void RemoveAllFrameBars(CMapWordToPtr* map, BOOL) override { map->RemoveAll(); }
    CWnd* GetBarView(CControlBar* which) override
    {
        for (auto& [bar, view] : made)
            if (bar.get() == which)
                return view.get();
        return nullptr;
    }
    void ShowPromptText(const CString&) override {}
    BOOL RebuildMainMenu(int menuResource) override
    {
        menus.push_back(menuResource);
        return TRUE;
    }

    std::vector<std::pair<std::unique_ptr<CTestBar>, std::unique_ptr<CBarView>>> made;
    std::vector<int> menus;
};

class ChildFrameClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        saved = GetShellBars();
        SetShellBars(&bars);
    }
    void TearDown() override
    {
        // A frame a test closed is freed: only its handle may be asked.
        for (auto [hwnd, frame] : frames)
            if (::IsWindow(hwnd))
                frame->DestroyWindow();
        SetShellBars(saved);
    }
    CChildFrame* Open(CRuntimeClass* viewClass)
    {
        ProcessTemplate(RUNTIME_CLASS(CChildFrame), viewClass)->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* frame = DYNAMIC_DOWNCAST(CChildFrame, GetActivePageFrame());
        if (frame)
            frames.emplace_back(frame->m_hWnd, frame);
        return frame;
    }
    CControlBar* Bar(CChildFrame* frame, UINT type) { return bars.FindFrameBar(&frame->BarMap(), type); }
    CBarView* ViewOf(CControlBar* bar) { return static_cast<CBarView*>(bars.GetBarView(bar)); }

    MainFrameScope main;
    CFactoryBars bars;
    IShellBars* saved = nullptr;
    std::vector<std::pair<HWND, CChildFrame*>> frames;
};

TEST_F(ChildFrameClient, OnlyTheLevel2PageShowsTheLevel2BarOnItsFundFlowTab)
{
    struct Case {
        CRuntimeClass* view;
        int templateId;
        bool level2Shown;
    };
    const Case cases[] = {
        {RUNTIME_CLASS(CViewQuote), -1, false},
        {RUNTIME_CLASS(CViewLevel2Quote), 30112, true},
    };
    for (const Case& c : cases) {
        CChildFrame* frame = Open(c.view);
        ASSERT_TRUE(frame) << c.view->m_lpszClassName;
        EXPECT_EQ(frame->GetTemplateId(), c.templateId) << c.view->m_lpszClassName;
        EXPECT_EQ(frame->GetMenuId(), 26018);
        CControlBar* chartBar = Bar(frame, 4096);
        CControlBar* level2 = Bar(frame, 4105);
        ASSERT_TRUE(chartBar && level2) << "both bars come with the main view";
        EXPECT_TRUE(chartBar->GetStyle() & WS_VISIBLE);
        EXPECT_EQ((level2->GetStyle() & WS_VISIBLE) != 0, c.level2Shown) << c.view->m_lpszClassName;
        const std::vector<CBarView::Tab> tabs = ViewOf(level2)->tabs;
        if (c.level2Shown) {
            EXPECT_EQ(tabs, (std::vector<CBarView::Tab>{{40045, "龙", TRUE}}));
            EXPECT_EQ(GetLevel2TabFlag(), 1);
        } else {
            EXPECT_TRUE(tabs.empty());
        }
    }
}

// The status bar's clock has the page put its menu up again when the stock's
// market class changes: the page's own menu id goes to the main frame.
TEST_F(ChildFrameClient, ReapplyingMenusPutsThePagesMenuOnTheMainFrame)
{
    CChildFrame* frame = Open(RUNTIME_CLASS(CViewQuote));
    ASSERT_TRUE(frame);
    bars.menus.clear();
    frame->ApplyFrameMenus(0);
    EXPECT_EQ(bars.menus, std::vector<int>{26018});
}

// Closing a page hands the main frame's menus to the page that comes to the
// front; closing the last page hands them to nobody.
TEST_F(ChildFrameClient, ClosingAPageHandsTheMenusToThePageBehindIt)
{
    CChildFrame* quote = Open(RUNTIME_CLASS(CViewQuote));
    CChildFrame* report = Open(RUNTIME_CLASS(CViewReport));
    ASSERT_TRUE(quote && report);
    EXPECT_EQ(report->GetMenuId(), 26019);
    EXPECT_TRUE(HasMenuXPProp(report)) << "the page's popups are drawn in the flat look";

    bars.menus.clear();
    report->DestroyWindow();
    EXPECT_EQ(bars.menus, std::vector<int>{26018}) << "the quote page behind puts its menu up";

    bars.menus.clear();
    quote->DestroyWindow();
    EXPECT_TRUE(bars.menus.empty());
}

}  // namespace
