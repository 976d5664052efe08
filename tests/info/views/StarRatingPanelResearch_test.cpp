// The star panel's research summary dialog: made at the first click of the
// research button, never when the panel opens (every chart page has one,
// and the dialog's browser is slow and large to start).

#include <gtest/gtest.h>

#include <string>

#include "core/StockInfo.h"
#include "draw/base/MainContext.h"
#include "draw/base/QKView.h"
#include "info/views/StarRatingPanel.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Window.h"
#include "platform/controls/Dialog.h"
#include "tests/info/InfoTestApp.h"
#include "web/BrowserPane.h"

// The research dialog the panel makes by class name; this one counts.
class CDlgHtmlShow : public CDialog, public IHtmlShowDialog {
    DECLARE_DYNCREATE(CDlgHtmlShow)
public:
    static int made;
    static int shown;
    static std::string lastAddress;
    CDlgHtmlShow() { ++made; }
    BOOL CreateHidden(CWnd*) override { return TRUE; }
    void Navigate(const char* address) override { lastAddress = address; }
    void SetTitle(const char*) override {}
    void ShowAnimated() override { ++shown; }
};
IMPLEMENT_DYNCREATE(CDlgHtmlShow, CDialog)
int CDlgHtmlShow::made = 0;
int CDlgHtmlShow::shown = 0;
std::string CDlgHtmlShow::lastAddress;

namespace {

class ViewWithStock : public CQKView {
public:
    CStockInfo* GetCurStockInfo(int) override { return &stock; }
    CStockInfo stock;
};

class ContextWithView : public CMainContext {
public:
    CQKView* GetDefaultView() override { return view; }
    CQKView* view = nullptr;
};

TEST(StarRatingPanelResearchTest, TheDialogIsMadeAtTheFirstClickOnly)
{
    info_test::EnsureGui();
    ViewWithStock view;
    view.stock.m_code.Set(0x1101, "600000");
    ContextWithView context;
    context.view = &view;
    SetDefaultMainContext(&context);
    CDlgHtmlShow::made = CDlgHtmlShow::shown = 0;

    auto* host = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(host->Create(nullptr, "host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 200)));
    auto* panel = new CSpecialDialog(host);
    ASSERT_TRUE(panel->Create(IDD_STAR_PANEL, host));
    EXPECT_EQ(CDlgHtmlShow::made, 0) << "opening the panel starts no browser";
    EXPECT_EQ(panel->ResearchDialog(), nullptr);

    for (int click = 1; click <= 2; ++click) {
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(CDlgHtmlShow::made, 1) << "click " << click << ": one dialog, kept for the next click";
        EXPECT_EQ(CDlgHtmlShow::shown, click);
    }
    EXPECT_NE(panel->ResearchDialog(), nullptr);
    EXPECT_EQ(CDlgHtmlShow::lastAddress, "http://127.0.0.1/free/viewzy/index/stockCode/600000");

    SetDefaultMainContext(nullptr);
    panel->DestroyWindow();
    delete panel;
    host->DestroyWindow();
}

}  // namespace
