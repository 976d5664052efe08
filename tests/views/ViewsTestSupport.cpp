/*
 * Builds and takes down the surroundings in which page-view tests run. The application, its main
 * window pointer, the program-closing flag and the installed markets are process-wide, so whatever
 * one test leaves in them reaches the next. Host and PagesTest call EnsureGui themselves;
 * ShowMainWindow does not, so a test without that fixture has to call it first. A test that opened
 * pages ends with TakeDownPages, which closes them before it deletes their templates.
 */
#include "tests/views/ViewsTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "core/MarketData.h"
#include "core/startup/RegisteredMessages.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "pages/QKDoc.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/PrivateProfile.h"
#include "tests/support/TempDir.h"

namespace views_test {

void EnsureGui()
{
    // Being a function-local static, the application is built by the first call and lives until
    // the process ends; later calls reuse it.
    static testing_support::OwnProfileApp app("ViewsTest");
    AfxWinInit();
}

void Pump() { testing_support::PumpPending(); }

LRESULT CommDataMainWindow::OnCommData(WPARAM wParam, LPARAM lParam)
{
    // With no page open there is no active child, and the event is answered with 0.
    CMDIChildWnd* page = MDIGetActive();
    return page ? page->SendMessage(RWM_PYM_COMM_DATA, wParam, lParam) : 0;
}

BEGIN_MESSAGE_MAP(CommDataMainWindow, CMDIFrameWnd)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

tidemark::testing::PixelGrid GrabPageWindow(CWnd* main, CWnd* window, const char* name)
{
    // Queued messages may still change what the page shows, so they are handled before the repaint
    // is forced and the pixels are taken.
    tidemark::testing::DrainMessages();
    window->UpdateWindow();
    tidemark::testing::SaveWindowPng(main->m_hWnd, testing_support::PicturePath(name));
    return tidemark::testing::GrabWindow(window->m_hWnd, true);
}

bool ShowMainWindow(CMDIFrameWnd* main, int cx, int cy)
{
    if (!main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, cx, cy)))
        return false;
    AfxGetApp()->m_pMainWnd = main;
    CPageFrameBase::SetProgramClosing(FALSE);
    return true;
}

CQKMultiDocTemplate* PageTemplate(CRuntimeClass* view, CRuntimeClass* frame)
{
    return new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), frame, view);
}

void CloseAllPages()
{
    // The flag is raised only while the frames close; left up, it would still be set when the next
    // test opens pages.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    Pump();
}

void TakeDownPages(CMDIFrameWnd* main, std::initializer_list<CQKMultiDocTemplate*> templates)
{
    // Pages go first because an open document still refers to the template that made it.
    CloseAllPages();
    ClearTemplateIds();
    for (CQKMultiDocTemplate* t : templates)
        delete t;
    if (::IsWindow(main->m_hWnd))
        main->DestroyWindow();
    AfxGetApp()->m_pMainWnd = nullptr;
    Pump();
}

void InstallMarket()
{
    struct Entry {
        uint16_t type;
        const char* code;
        const char* name;
    };
    static const Entry entries[] = {
        {0x1100, "1A0001", "上证指数"}, {0x1100, "1B0007", "上证180"}, {0x1100, "1A0002", "Ａ股指数"},
        {0x1100, "1A0003", "Ｂ股指数"}, {0x1100, "1B0001", "上证工业"}, {0x1101, "600000", "浦发银行"},
        {0x1101, "600001", "邯郸钢铁"}, {0x1101, "600004", "白云机场"},
    };
    // Clearing first keeps repeated calls from piling up markets.
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_nTradeDate = 20240506;
    CPtrArray* array = market->AllocMarketStocks(static_cast<int>(std::size(entries)));
    int i = 0;
    for (const Entry& e : entries) {
        auto* stock = static_cast<CStockInfo*>(array->GetAt(i));
        stock->m_code.Set(e.type, e.code);
        stock->SetName(e.name);
        market->AddStockKeys(e.code, e.name, "", i);
        ++i;
    }
    market->m_nSubMarkets = 2;
    // The counts must match the order of the entries: the first five are 0x1100, the last three
    // 0x1101, eight in all. A new entry goes into its type's run and raises that count.
    market->m_subMarkets[0].m_wType = 0x1100;
    market->m_subMarkets[0].m_nStockCount = 5;
    market->m_subMarkets[1].m_wType = 0x1101;
    market->m_subMarkets[1].m_nStockCount = 3;
    AddMarket(market);
}

Host::Host(int cx, int cy)
{
    EnsureGui();
    m_frame = new CFrameWnd;
    if (!m_frame->Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, cx, cy))) {
        m_frame = nullptr;
        return;
    }
}

Host::~Host()
{
    // No delete follows, since an MFC frame window deletes itself once destroyed. Child pages go
    // down with it.
    if (m_frame && ::IsWindow(m_frame->m_hWnd))
        m_frame->DestroyWindow();
    Pump();
}

IMPLEMENT_DYNCREATE(RecordingPage, CViewCutPage)

int RecordingPage::ShowContextInPage(const PageStockRecord* block, int templateId, BOOL)
{
    // The block is copied, so it must not be null but need not outlive the call.
    openedTemplates.push_back(templateId);
    shownBlocks.push_back(*block);
    return 1;
}

CViewCutPage* RecordingPage::OpenTemplatePage(int templateId)
{
    openedTemplates.push_back(templateId);
    return nullptr;
}

int RecordingPage::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Recorded before the base class acts, so keys it ignores are listed too.
    keys.push_back(key);
    return CViewCutPage::HandleKeyDown(key, repeat, flags);
}

void PagesTest::SetUp()
{
    EnsureGui();
    GetPublicData()->InitDefaults();
    InstallMarket();
}

void PagesTest::TearDown()
{
    SetRequestPacketSender(nullptr);
    if (AfxGetApp())
        AfxGetApp()->m_pMainWnd = nullptr;
}

}  // namespace views_test
