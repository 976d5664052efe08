#pragma once
// What the page-view tests share: the application and GUI, a host window
// for pages, a small Shanghai market (浦发银行 600000 and its neighbours,
// the indices 1A0001 and 1B0007), and a page that records what it opens.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/frame/Frame.h"
#include "platform/testing/Pixels.h"
#include "platform/window/Window.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewCutPage.h"

namespace views_test {

void EnsureGui();
void Pump();

// Shanghai 0x1100: 600000 浦发银行 ... and the indices of the index pages.
void InstallMarket();

// A test of pages on the market: the GUI, the default colours and the
// market before each test; no main window and no request sender after it.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Creates main as the application's visible main window that pages open in.
bool ShowMainWindow(CMDIFrameWnd* main, int cx, int cy);

// A template that opens pages of the view class in frames of the frame class.
CQKMultiDocTemplate* PageTemplate(CRuntimeClass* view, CRuntimeClass* frame = RUNTIME_CLASS(CPageFrameBase));

// Closes every page frame the way the program does when it ends.
void CloseAllPages();

// Closes the pages, forgets and deletes the templates, and takes the main
// window down, so that the next test starts with none of them.
void TakeDownPages(CMDIFrameWnd* main, std::initializer_list<CQKMultiDocTemplate*> templates);

// A main window that passes data events to the active page, as the
// program's does.
class CommDataMainWindow : public CMDIFrameWnd {
public:
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The window's pixels once what is queued is handled and it has painted;
// the main window's picture is kept under the name.
tidemark::testing::PixelGrid GrabPageWindow(CWnd* main, CWnd* window, const char* name);

// A visible top-level frame that holds pages as children.
class Host {
public:
    Host(int cx = 640, int cy = 400);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    CFrameWnd* get() const { return m_frame; }

private:
    CFrameWnd* m_frame = nullptr;
};

// A page that keeps what it was asked to open instead of opening pages.
class RecordingPage : public CViewCutPage {
    DECLARE_DYNCREATE(RecordingPage)
public:
    int ShowContextInPage(const PageStockRecord* block, int templateId, BOOL redraw) override;
    CViewCutPage* OpenTemplatePage(int templateId) override;
    void OpenInfoLink(const CString& link) override { links.push_back(link.GetString()); }
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;

    std::vector<int> openedTemplates;
    std::vector<PageStockRecord> shownBlocks;
    std::vector<std::string> links;
    std::vector<UINT> keys;
};

// Creates a page of the class as a child filling the host.
template <typename Page>
Page* MakePage(CWnd* parent, UINT id = AFX_IDW_PANE_FIRST)
{
    auto* page = new Page;
    CRect area;
    parent->GetClientRect(&area);
    if (!page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, area, parent, id))
        return nullptr;
    page->OnInitialUpdate();
    return page;
}

}  // namespace views_test
