/*
 * Hosts one chart pane in a running page: an application object, a main MDI window and a page view
 * opened through a document template. OpenConnectedPanePage sets the kind of pane in the view's
 * statics, opens the page, whose OnInitialUpdate builds the pane from them, and then connects the
 * local data server and the request sender. Requests go out through RequestData, and data events
 * come back to the main window, which passes them to the active page. A MainWindow has to exist
 * before a page is opened.
 */
#include "tests/draw/panes/PageFrameSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "apps/datagen/DataGenerator.h"
#include "comm/Packet.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/ChildFrame.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PrivateProfile.h"
#include "tests/support/TempDir.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "tests/support/GeneratedRoot.h"

namespace pane_page {

namespace {

// Made at the first call and kept to the end of the process, so every MainWindow shares one
// application object.
CWinApp& App()
{
    static testing_support::OwnProfileApp app("PanesTest");
    return app;
}

}  // namespace

void EnsureDataRoot() { testing_support::EnsureGeneratedRoot(6, 1); }

BEGIN_MESSAGE_MAP(CPaneMainFrame, CMDIFrameWnd)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

LRESULT CPaneMainFrame::OnCommData(WPARAM wParam, LPARAM lParam)
{
    // Without an active page the event is dropped and answered with 0.
    CMDIChildWnd* page = MDIGetActive();
    return page ? page->SendMessage(RWM_PYM_COMM_DATA, wParam, lParam) : 0;
}

MainWindow::MainWindow()
{
    // The application object must exist before AfxWinInit and the first window.
    App();
    AfxWinInit();
    m_frame = new CPaneMainFrame;
    if (!m_frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700))) {
        delete m_frame;
        m_frame = nullptr;
        return;
    }
    App().m_pMainWnd = m_frame;
    m_frame->ShowWindow(SW_SHOW);
}

MainWindow::~MainWindow()
{
    if (m_frame && ::IsWindow(m_frame->m_hWnd))
        m_frame->DestroyWindow();
    // Cleared before the pending messages run, so that none of them reaches the destroyed window
    // through the application.
    App().m_pMainWnd = nullptr;
    testing_support::PumpPending();
}

// The template creates the view from its runtime class, without constructor arguments, so the
// choice of pane has to travel in statics.
PaneClass CPanePageView::s_paneClass = PaneClass::TechAnalysis;
int CPanePageView::s_param = 6;

IMPLEMENT_DYNCREATE(CPanePageView, CQKBaseView)

BEGIN_MESSAGE_MAP(CPanePageView, CQKBaseView)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CPanePageView::~CPanePageView()
{
    // The base view holds a plain pointer to the pane. It is taken out before m_pane frees the
    // object, since the base destructor runs later.
    if (m_pane)
        RemoveObject(m_pane.get());
}

void CPanePageView::OnInitialUpdate()
{
    CQKBaseView::OnInitialUpdate();
    m_stock.m_code.Set(0x1101, "600000");
    // When the market tables don't know the code, the stock keeps the code alone.
    if (const CStockInfo* known = FindStockByCode(&m_stock.m_code, FALSE))
        m_stock.CopyFrom(known);
    // The pane classes have to be registered before CreatePane can look one up.
    RegisterChartPanes();
    PaneCreateArgs args;
    args.view = this;
    args.stock = &m_stock;
    args.param = s_param;
    m_pane.reset(CreatePane(s_paneClass, args));
    // The view's object list only refers to the pane; m_pane stays the owner.
    if (m_pane)
        AddObject(m_pane.get());
}

void CPanePageView::OnSize(UINT type, int cx, int cy)
{
    CQKBaseView::OnSize(type, cx, cy);
    // The pane works in the view's logical units.
    if (m_pane) {
        RECT r;
        GetDrawRect(&r);
        m_pane->SetRect(&r, this);
    }
}

void CPanePageView::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    // The pane's rectangle is in logical units, so the point is converted before the pane sees it.
    // The view repaints only when the pane reports that it handled the event; the other mouse
    // handlers work alike.
    DeviceToLogicalPoint(&point);
    if (m_pane && m_pane->OnLButtonDown(flags, point.x, point.y, nullptr))
        Invalidate(FALSE);
}

void CPanePageView::OnMouseMove(UINT flags, CPoint point)
{
    DeviceToLogicalPoint(&point);
    if (m_pane && m_pane->OnMouseMove(flags, point.x, point.y, nullptr))
        Invalidate(FALSE);
}

void CPanePageView::OnLButtonUp(UINT flags, CPoint point)
{
    // The base view ends its line-drawing state at the release, as a page view does.
    m_nDrawingTool = 0;
    DeviceToLogicalPoint(&point);
    if (m_pane && m_pane->OnLButtonUp(flags, point.x, point.y, nullptr))
        Invalidate(FALSE);
}

void CPanePageView::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A chart page hands its double clicks to the pane, as the program's does.
    DeviceToLogicalPoint(&point);
    if (m_pane && m_pane->OnLButtonDblClk(flags, point.x, point.y, nullptr))
        Invalidate(FALSE);
}

void CPanePageView::OnRButtonDown(UINT flags, CPoint point)
{
    DeviceToLogicalPoint(&point);
    if (m_pane && m_pane->OnRButtonDown(flags, point.x, point.y, static_cast<CQKView*>(this), nullptr))
        Invalidate(FALSE);
}

void CPanePageView::OnRButtonUp(UINT flags, CPoint point)
{
    DeviceToLogicalPoint(&point);
    if (m_pane && m_pane->OnRButtonUp(flags, point.x, point.y, static_cast<CQKView*>(this), nullptr))
        Invalidate(FALSE);
}

// MakeRequest can append packets to the lists itself besides the one it returns. The returned one
// is added with its length at the same index, and the count is that of the whole list: two
// appended and one returned give 3.
int CPanePageView::GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray* extra,
                                  CPtrArray* requests, CWordArray* lengths)
{
    if (m_pane) {
        short length = 0;
        CStockInfo* stock = nullptr;
        if (void* packet = m_pane->MakeRequest(&stock, serial, &length, 0, extra, requests, lengths)) {
            requests->Add(packet);
            lengths->Add(static_cast<WORD>(length));
        }
    }
    *count = static_cast<short>(requests->GetSize());
    return 1;
}

void CPanePageView::RequestData()
{
    CPtrArray requests;
    CWordArray lengths;
    CPtrArray extra;
    short count = 0;
    // A new serial is drawn first, because the packets carry its low byte and SendDataRequests
    // gets the same number.
    const int serial = NextRequestSerial(1);
    GatherRequests(nullptr, static_cast<BYTE>(serial), &count, 0, &extra, &requests, &lengths);
    SendDataRequests(serial, &requests, &lengths, &extra, REQUEST_NOW | REQUEST_NO_REGISTER);
}

CQKChildFrame* OpenPanePage()
{
    // One template serves every page the process opens, as the program's
    // registered templates do; it lives to the end of the process.
    static auto* tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                RUNTIME_CLASS(CPanePageView));
    tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    // The page just opened is the active one; nullptr when there is none or it is of another
    // class.
    return DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
}

CPanePageView* OpenConnectedPanePage(HWND mainWindow, PaneClass cls, int param, CQKChildFrame** frame)
{
    CPanePageView::s_paneClass = cls;
    CPanePageView::s_param = param;
    CQKChildFrame* page = OpenPanePage();
    // The page has read the statics by now, inside the opening. They go back to the defaults
    // before the check for failure, so a failed opening does not change the next page.
    CPanePageView::s_paneClass = PaneClass::TechAnalysis;
    CPanePageView::s_param = 6;
    // Set before the early return and apart from the view, so the caller can destroy the frame
    // even if the view turns out to be nullptr.
    if (frame)
        *frame = page;
    if (page == nullptr)
        return nullptr;
    // Without loaded program data the page still opens, but no local server is started for it.
    if (IsProgramDataInitialised())
        OpenLocalDataServer(mainWindow);
    if (CRequestSender* sender = GetProgramRequestSender())
        sender->Install();
    return DYNAMIC_DOWNCAST(CPanePageView, page->GetActiveView());
}

}  // namespace pane_page
