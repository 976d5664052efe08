/*
 * Implements the view windows that show a document inside a frame, plain and scrolling. A view
 * joins its document in OnCreate, leaves the frame in OnDestroy and the document in its
 * destructor, which PostNcDestroy triggers. Painting runs through OnPrepareDC, which sets up the
 * coordinates, and then OnDraw. The scrolling view keeps its sizes and position in device units;
 * scroll bar, wheel and program requests meet in OnScrollBy, which limits the move and shifts the
 * window, and OnPrepareDC turns the position into the drawing origin. SetScrollSizes or
 * SetScaleToFitSize chooses between scrolling and stretching.
 */
#include "platform/frame/View.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/frame/CreateContext.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/SplitterWnd.h"


// ---------------------------------------------------------------------------
// CView

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView()
{
    // The document keeps a list of its views, so a view has to leave it before its memory goes.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    // A view shows its border as a sunken client edge.
    if (cs.style & WS_BORDER) {
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
        cs.style &= ~static_cast<LONG>(WS_BORDER);
    }
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // Whoever creates a view must pass either null or a CCreateContext as the creation parameter;
    // the cast has no means of checking. With null the view starts without a document.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must not keep a pointer to a view that is about to be deleted. This comes before
    // the base call, while the window still has its parent.
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr);
    CWnd::OnDestroy();
}

// The window owns the object, so create views with new and do not touch them once the window is
// destroyed.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint()
{
    CPaintDC dc(this);
    // Must precede OnDraw, which draws in logical coordinates and leaves scrolling to the origin
    // set here. OnPrint uses the same OnDraw, so one drawing routine serves screen and paper.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // The base class decides first: when it refuses activation, the active view of the frame stays
    // as it is.
    const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this)
        frame->SetActiveView(this);
    return result;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

BOOL CView::IsSelected(const CObject*) const { return FALSE; }
// No sender and no hint means that everything may have changed; the default OnUpdate then repaints
// the whole view.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    // The newly active view takes the focus while its top-level window is active.
    if (!bActivate || pActivateView != this || !m_hWnd)
        return;
    // A view can become active in a frame that lies in the background. Without this test it would
    // pull the focus away from the window the user is working in.
    CWnd* top = GetTopLevelParent();
    if (top && ::GetActiveWindow() == top->m_hWnd)
        ::SetFocus(m_hWnd);
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}
BOOL CView::OnScroll(UINT, UINT, BOOL) { return FALSE; }
BOOL CView::OnScrollBy(CSize, BOOL) { return FALSE; }

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view has the first say; a command it does not handle goes on to the document. A view
    // without a document ends the route here.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CSplitterWnd* CView::GetParentSplitter(const CWnd* pWnd, BOOL bAnyState)
{
    if (!pWnd || !pWnd->m_hWnd)
        return nullptr;
    // Looks at the direct parent only. FromHandlePermanent finds windows that have a lasting C++
    // object, and the downcast gives null for a parent of another class.
    auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, CWnd::FromHandlePermanent(::GetParent(pWnd->m_hWnd)));
    if (!splitter || bAnyState)
        return splitter;
    // Only an active split (more than one pane) counts.
    return (splitter->GetRowCount() > 1 || splitter->GetColumnCount() > 1) ? splitter : nullptr;
}

// ---------------------------------------------------------------------------
// CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

namespace {

// A logical size in device units for the map mode (positive both ways).
CSize ToDevice(int nMapMode, SIZE size)
{
    // Both modes take the numbers as device units already, so no conversion is needed.
    if (nMapMode == MM_TEXT || nMapMode == MM_SCALETOFIT)
        return CSize(size.cx, size.cy);
    // A memory DC matching the screen serves just to convert, so this also works before the view
    // has a window.
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetMapMode(dc, nMapMode);
    POINT pt{size.cx, size.cy};
    ::LPtoDP(dc, &pt, 1);
    POINT origin{0, 0};
    ::LPtoDP(dc, &origin, 1);
    ::DeleteDC(dc);
    // Subtracting the converted origin leaves a size instead of a position. In the metric modes y
    // points up, so a height may come out as -192; abs makes it 192.
    return CSize(std::abs(pt.x - origin.x), std::abs(pt.y - origin.y));
}

}  // namespace

// May be called before the window exists; the bars are then laid out when OnSize arrives. Only the
// total is also kept in logical units.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = ToDevice(nMapMode, sizeTotal);
    m_pageDev = ToDevice(nMapMode, sizePage);
    m_lineDev = ToDevice(nMapMode, sizeLine);
    // A zero size, as in sizeDefault, asks for a default: a page is a tenth of the total and a
    // line a tenth of a page. A total height of 2000 gives 200 and 20. The page has to be settled
    // first because the line is derived from it.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd) {
        UpdateBars();
        Invalidate(TRUE);
    }
}

void CScrollView::SetScaleToFitSize(SIZE sizeTotal)
{
    m_nMapMode = MM_SCALETOFIT;
    m_totalLog = sizeTotal;
    m_totalDev = CSize(sizeTotal.cx, sizeTotal.cy);
    // The whole document is visible in this mode, so an old scroll position would only shift the
    // drawing.
    m_scrollPos = CPoint(0, 0);
    if (m_hWnd) {
        // Has to happen here, because UpdateBars returns at once in this mode.
        ShowScrollBar(SB_BOTH, FALSE);
        Invalidate(TRUE);
    }
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const { return m_scrollPos; }

CPoint CScrollView::GetScrollPosition() const
{
    if (m_nMapMode == MM_TEXT || m_nMapMode == MM_SCALETOFIT || !m_hWnd)
        return m_scrollPos;
    // The position is kept in device units, so it is converted back for the caller. In metric
    // modes the result has a negative y, which ScrollToPosition accepts in turn.
    CClientDC dc(const_cast<CScrollView*>(this));
    dc.SetMapMode(m_nMapMode);
    POINT pt = m_scrollPos;
    dc.DPtoLP(&pt, 1);
    return pt;
}

int CScrollView::GetScrollLimit(int nBar) const
{
    if (!m_hWnd)
        return 0;
    CRect client;
    GetClientRect(&client);
    // The furthest position still shows a full view: a total of 1000 in a client width of 300
    // gives 700. A document smaller than the view gives 0, which means no scrolling.
    const int limit = nBar == SB_HORZ ? m_totalDev.cx - client.Width() : m_totalDev.cy - client.Height();
    return std::max(0, limit);
}

// Takes logical units, the counterpart of GetScrollPosition. The move itself goes through
// OnScrollBy, so an override of that sees it too.
void CScrollView::ScrollToPosition(POINT pt)
{
    CPoint device = pt;
    if (m_nMapMode != MM_TEXT && m_nMapMode != MM_SCALETOFIT && m_hWnd) {
        CClientDC dc(this);
        dc.SetMapMode(m_nMapMode);
        dc.LPtoDP(&device, 1);
        // Metric modes count y downwards as negative, while the stored position counts from the
        // top as positive.
        device.y = std::abs(device.y);
    }
    device.x = std::clamp<LONG>(device.x, 0, GetScrollLimit(SB_HORZ));
    device.y = std::clamp<LONG>(device.y, 0, GetScrollLimit(SB_VERT));
    OnScrollBy(CSize(device.x - m_scrollPos.x, device.y - m_scrollPos.y), TRUE);
}

void CScrollView::GetScrollBarSizes(CSize& sizeSb)
{
    // The measures cross over: a vertical bar takes away width, a horizontal one height.
    sizeSb.cx = ::GetSystemMetrics(SM_CXVSCROLL);
    sizeSb.cy = ::GetSystemMetrics(SM_CYHSCROLL);
}

void CScrollView::UpdateBars()
{
    // Setting the bars can change the client area and so bring OnSize, which calls this method
    // again; the flag stops that inner call.
    if (m_bInsideUpdate || !m_hWnd || m_nMapMode == MM_SCALETOFIT)
        return;
    m_bInsideUpdate = TRUE;
    // Showing one bar takes room from the other's page: lay out again once
    // when the client area changed.
    for (int round = 0; round < 2; ++round) {
        CRect client;
        GetClientRect(&client);
        // Keep the position inside the new limits.
        CPoint pos = m_scrollPos;
        pos.x = std::clamp<LONG>(pos.x, 0, GetScrollLimit(SB_HORZ));
        pos.y = std::clamp<LONG>(pos.y, 0, GetScrollLimit(SB_VERT));
        // After the view grew or the document shrank, the old position may lie past the end.
        // Scrolling back comes before the bars are set, so that they get the corrected position.
        if (pos != m_scrollPos)
            OnScrollBy(CSize(pos.x - m_scrollPos.x, pos.y - m_scrollPos.y), TRUE);
        // A bar shows while the document is larger than the view (setting
        // its range shows or hides it).
        SCROLLINFO horz{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max<int>(m_totalDev.cx - 1, 0),
                        static_cast<UINT>(std::max<LONG>(client.Width(), 0)), static_cast<int>(m_scrollPos.x), 0};
        // The range includes both ends, hence total - 1. The bar's last position is range - page +
        // 1: for a total of 1000 and a page of 300 that is 999 - 300 + 1 = 700, the same as
        // GetScrollLimit.
        SetScrollInfo(SB_HORZ, &horz, TRUE);
        SCROLLINFO vert{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max<int>(m_totalDev.cy - 1, 0),
                        static_cast<UINT>(std::max<LONG>(client.Height(), 0)), static_cast<int>(m_scrollPos.y), 0};
        SetScrollInfo(SB_VERT, &vert, TRUE);
        CRect after;
        GetClientRect(&after);
        // No bar came or went, so the page sizes just set are right and a second round would
        // change nothing.
        if (after == client)
            break;
    }
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (m_nMapMode == MM_SCALETOFIT) {
        // Extents count only in a mode that allows them, so the mode is set first. The total is
        // then stretched over the client area on each axis separately: 200 by 100 in 400 by 400
        // doubles x and quadruples y.
        pDC->SetMapMode(MM_ANISOTROPIC);
        pDC->SetWindowExt(m_totalLog);
        CRect client;
        GetClientRect(&client);
        pDC->SetViewportExt(client.Size());
    } else if (m_nMapMode != 0) {
        pDC->SetMapMode(m_nMapMode);
    }
    // Scrolling and centring concern the window; on a printed page they would push the drawing off
    // its place.
    if (!pDC->IsPrinting()) {
        CPoint origin(-m_scrollPos.x, -m_scrollPos.y);
        // Each axis is judged by itself: a width of 200 in a client width of 500 starts at 150,
        // while a height that does not fit keeps its scroll offset.
        if (m_bCenter) {
            CRect client;
            GetClientRect(&client);
            if (m_totalDev.cx < client.Width())
                origin.x = (client.Width() - m_totalDev.cx) / 2;
            if (m_totalDev.cy < client.Height())
                origin.y = (client.Height() - m_totalDev.cy) / 2;
        }
        pDC->SetViewportOrg(origin);
    }
    CView::OnPrepareDC(pDC, pInfo);
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    // The low byte is the horizontal code, the high byte the vertical one.
    int x = m_scrollPos.x;
    int y = m_scrollPos.y;
    const int xOrig = x;
    const int yOrig = y;
    CRect client;
    GetClientRect(&client);
    // A code that matches no case leaves its axis alone. The new values may run past either end
    // here, since OnScrollBy limits them.
    switch (LOBYTE(nScrollCode)) {
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = GetScrollLimit(SB_HORZ); break;
    case SB_LINEUP: x -= m_lineDev.cx; break;
    case SB_LINEDOWN: x += m_lineDev.cx; break;
    case SB_PAGEUP: x -= m_pageDev.cx; break;
    case SB_PAGEDOWN: x += m_pageDev.cx; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = static_cast<int>(nPos); break;
    default: break;
    }
    switch (HIBYTE(nScrollCode)) {
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = GetScrollLimit(SB_VERT); break;
    case SB_LINEUP: y -= m_lineDev.cy; break;
    case SB_LINEDOWN: y += m_lineDev.cy; break;
    case SB_PAGEUP: y -= m_pageDev.cy; break;
    case SB_PAGEDOWN: y += m_pageDev.cy; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: y = static_cast<int>(nPos); break;
    default: break;
    }
    return OnScrollBy(CSize(x - xOrig, y - yOrig), bDoScroll);
}

// Returns whether there is anything to move. With bDoScroll FALSE it answers that question and
// changes nothing.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    if (!m_hWnd)
        return FALSE;
    // Only within the scrollable range.
    const int xNew = std::clamp<int>(m_scrollPos.x + sizeScroll.cx, 0, GetScrollLimit(SB_HORZ));
    // Limits the move instead of refusing it: at 690 with a limit of 700, a step of 50 still moves
    // 10.
    const int yNew = std::clamp<int>(m_scrollPos.y + sizeScroll.cy, 0, GetScrollLimit(SB_VERT));
    const int dx = xNew - m_scrollPos.x;
    const int dy = yNew - m_scrollPos.y;
    if (dx == 0 && dy == 0)
        return FALSE;
    if (bDoScroll) {
        // Stored before the window shifts, so that painting the uncovered strip already uses the
        // new origin. The contents move against the scroll direction, hence the minus signs in the
        // next call.
        m_scrollPos = CPoint(xNew, yNew);
        ::ScrollWindow(m_hWnd, -dx, -dy, nullptr, nullptr);
        SetScrollPos(SB_HORZ, m_scrollPos.x);
        SetScrollPos(SB_VERT, m_scrollPos.y);
    }
    return TRUE;
}

void CScrollView::FillOutsideRect(CDC* pDC, CBrush* pBrush)
{
    CRect client;
    GetClientRect(&client);
    CRect rect = client;
    // The strip to the right of the document: with a total of 300, no scrolling and a client width
    // of 500 it runs from 300 to 500. These are client coordinates in device units, so pDC must
    // not carry the view's mapping or origin.
    rect.left = std::max<LONG>(rect.left, m_totalDev.cx - m_scrollPos.x);
    if (!rect.IsRectEmpty())
        pDC->FillRect(&rect, pBrush);
    rect = client;
    rect.top = std::max<LONG>(rect.top, m_totalDev.cy - m_scrollPos.y);
    if (!rect.IsRectEmpty())
        pDC->FillRect(&rect, pBrush);
}

void CScrollView::ResizeParentToFit(BOOL bShrinkOnly)
{
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return;
    CRect client;
    GetClientRect(&client);
    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    // Adding just the difference keeps whatever the frame needs around the view: a frame of 640
    // with a client width of 600 and a total of 400 becomes 440.
    int cx = frameRect.Width() + (m_totalDev.cx - client.Width());
    int cy = frameRect.Height() + (m_totalDev.cy - client.Height());
    // Each direction is capped on its own, so the frame may get narrower while its height stays.
    if (bShrinkOnly) {
        cx = std::min<int>(cx, frameRect.Width());
        cy = std::min<int>(cy, frameRect.Height());
    }
    ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The scale depends on the client size, so each new size makes the old picture wrong as a
    // whole.
    if (m_nMapMode == MM_SCALETOFIT)
        Invalidate(TRUE);
    else
        UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    // OnScroll expects both codes in one word. 0xFF in the vertical half is no scroll code, so y
    // stays put; OnVScroll does the same for x.
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos, TRUE);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos, TRUE);
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // FALSE reports the wheel as unused when the document fits the height.
    if (m_totalDev.cy <= 0 || GetScrollLimit(SB_VERT) == 0)
        return FALSE;
    // Turning the wheel away from the user gives a positive zDelta and must move up: 120 becomes
    // -3 lines, which at 16 units a line is -48.
    const int lines = -zDelta / WHEEL_DELTA * 3;
    // A very small document can have a line height that was rounded down to 0; a line then counts
    // as one unit.
    return OnScrollBy(CSize(0, lines * std::max<LONG>(1, m_lineDev.cy)), TRUE);
}
