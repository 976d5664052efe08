/*
 * Shows a document's printed pages on screen by letting the print view print into small images
 * instead of onto paper. DoPrintPreview switches the frame into preview mode, builds the tool bar
 * and the preview view, and has SetPrintView run the print view's preparation and keep the printer
 * DC. From then on OnDraw places page slots and RenderPage fills them through the print view's
 * OnPrepareDC and OnPrint, with paging and zoom changing the state that the next paint reads.
 * Closing runs EndPreview, which hands over to the original view's OnEndPrintPreview to end
 * printing, restore the frame and destroy the preview.
 */
#include "platform/frame/PreviewView.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/controls/DialogTemplate.h"
#include "platform/frame/DialogBar.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/frame/detail/Printer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/detail/Surface.h"
#include "platform/window/WinApp.h"

namespace {

constexpr int kPageGap = 16;  // around and between the pages shown

// An image that answers for the printer at a smaller resolution, so a page
// rendered on it is the printed page in miniature.
class PreviewSurface : public tidemark::gdi::detail::ImageSurface {
public:
    PreviewSurface(QImage image, tidemark::gdi::detail::DeviceInfo info)
        : ImageSurface(std::move(image)), m_info(info)
    {
    }
    tidemark::gdi::detail::DeviceInfo Info() const override { return m_info; }

private:
    tidemark::gdi::detail::DeviceInfo m_info;
};

// The preview's tool bar when the program brings no template of its own.
void EnsurePreviewToolBarTemplate()
{
    // A template already registered under this id wins, which also keeps a second preview from
    // registering the bar again.
    if (tidemark::controls::FindDialogTemplate(AFX_IDD_PREVIEW_TOOLBAR))
        return;
    tidemark::controls::DialogTemplate bar;
    bar.resourceId = AFX_IDD_PREVIEW_TOOLBAR;
    bar.style = WS_CHILD | DS_SETFONT;
    bar.cx = 330;
    bar.cy = 16;
    const struct {
        int id;
        const char* text;
    } buttons[] = {
        {AFX_ID_PREVIEW_PRINT, "打印"},    {AFX_ID_PREVIEW_NEXT, "下一页"},    {AFX_ID_PREVIEW_PREV, "前一页"},
        {AFX_ID_PREVIEW_NUMPAGE, "两页"},  {AFX_ID_PREVIEW_ZOOMIN, "放大"}, {AFX_ID_PREVIEW_ZOOMOUT, "缩小"},
        {AFX_ID_PREVIEW_CLOSE, "关闭"},
    };
    // Each button is 44 units wide with a step of 46, so they start at 2, 48, 94 and so on; the
    // seventh starts at 278 and ends at 322, inside the bar's 330. One more button would need a
    // wider bar.
    short x = 2;
    for (const auto& b : buttons) {
        tidemark::controls::DialogItemTemplate item;
        item.className = "Button";
        item.id = b.id;
        item.text = b.text;
        item.x = x;
        item.y = 2;
        item.cx = 44;
        item.cy = 12;
        item.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        bar.items.push_back(item);
        x = static_cast<short>(x + 46);
    }
    tidemark::controls::RegisterDialogTemplate(bar);
}

}  // namespace

// ---------------------------------------------------------------------------
// CView's side of the preview

BOOL CView::DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                           CPrintPreviewState* pState)
{
    CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
    if (!frame)
        frame = GetParentFrame();
    if (!frame || !pPreviewViewClass || !pState)
        return FALSE;
    CObject* object = pPreviewViewClass->CreateObject();
    auto* preview = DYNAMIC_DOWNCAST(CPreviewView, object);
    if (!preview) {
        delete object;
        return FALSE;
    }
    // pState must have been made with new, because OnEndPrintPreview deletes it when the preview
    // ends.
    preview->m_pPreviewState = pState;
    preview->m_pOrigView = this;
    frame->OnSetPreviewMode(TRUE, pState);

    // The preview's tool bar from its template; a preview without one still works.
    if (nIDResource == AFX_IDD_PREVIEW_TOOLBAR)
        EnsurePreviewToolBarTemplate();
    // The unique_ptr frees the bar if Create fails, leaving m_pToolBar null. Once the window
    // exists, m_bAutoDelete makes the bar delete itself with its window, so ownership has to be
    // released here.
    auto bar = std::make_unique<CDialogBar>();
    if (bar->Create(frame, nIDResource, CBRS_TOP, AFX_IDW_PREVIEW_BAR)) {
        bar->m_bAutoDelete = TRUE;
        preview->m_pToolBar = bar.release();
    }

    CCreateContext context;
    context.m_pCurrentFrame = frame;
    context.m_pCurrentDoc = GetDocument();
    context.m_pLastView = this;
    if (!preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame,
                         AFX_IDW_PANE_FIRST, &context)) {
        frame->OnSetPreviewMode(FALSE, pState);
        if (preview->m_pToolBar)
            preview->m_pToolBar->DestroyWindow();
        return FALSE;  // the view deleted itself
    }
    // Remembered before activation moves to the preview, so that OnEndPrintPreview can give the
    // focus back.
    pState->hWndFocus = ::GetFocus();
    if (CView* active = frame->GetActiveFrame()->GetActiveView())
        active->OnActivateView(FALSE, active, active);
    if (!preview->SetPrintView(pPrintView)) {
        preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
        return TRUE;  // the preview has ended already
    }
    frame->SetActiveView(preview);
    // Sets the button states at once instead of at the next idle. It comes after SetPrintView
    // because the update handlers read the page range from m_pPreviewInfo.
    if (preview->m_pToolBar)
        preview->m_pToolBar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    frame->RecalcLayout();
    frame->UpdateWindow();
    return TRUE;
}

void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CPreviewView* pView)
{
    // OnEndPrinting has to run first: pDC wraps the printer DC and pInfo is the view's own print
    // info, and both are freed with the view, which DestroyWindow below brings down.
    if (pView->m_pPrintView)
        OnEndPrinting(pDC, pInfo);
    CFrameWnd* frame = pView->GetParentFrame();
    CPrintPreviewState* state = pView->m_pPreviewState;
    if (frame) {
        frame->OnSetPreviewMode(FALSE, state);
        // The frame must let go of the preview before that view is destroyed; the view found in
        // the first pane, if there is one, becomes active instead.
        frame->SetActiveView(nullptr);
        CView* previous = DYNAMIC_DOWNCAST(CView, frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        if (previous)
            frame->SetActiveView(previous);
    }
    // The window that had the focus may have been destroyed while the preview was up, hence the
    // IsWindow test.
    if (state && state->hWndFocus && ::IsWindow(state->hWndFocus))
        ::SetFocus(state->hWndFocus);
    // Cleared before the delete so that nothing running during the view's destruction can reach
    // the freed state through it.
    pView->m_pPreviewState = nullptr;
    delete state;
    // pView must not be used after this call, which is why the frame and the state were read into
    // locals above.
    pView->DestroyWindow();
    if (frame) {
        frame->RecalcLayout();
        frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
        frame->UpdateWindow();
    }
}

// ---------------------------------------------------------------------------
// CPreviewView

IMPLEMENT_DYNCREATE(CPreviewView, CScrollView)

BEGIN_MESSAGE_MAP(CPreviewView, CScrollView)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
    ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPageChange)
    ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
    ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
END_MESSAGE_MAP()

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView()
{
    delete m_pPreviewInfo;
    if (m_hPrinterDC)
        ::DeleteDC(m_hPrinterDC);
}

BOOL CPreviewView::SetPrintView(CView* pPrintView)
{
    if (!pPrintView)
        return FALSE;
    m_pPrintView = pPrintView;
    if (!m_pOrigView)
        m_pOrigView = pPrintView;
    delete m_pPreviewInfo;
    m_pPreviewInfo = new CPrintInfo;
    m_pPreviewInfo->m_bPreview = TRUE;
    // OnPreparePrinting must both agree and leave a printer DC in the info; page metrics and
    // resolution are all read from that DC later.
    if (!m_pPrintView->OnPreparePrinting(m_pPreviewInfo) || !m_pPreviewInfo->m_hDC)
        return FALSE;
    if (m_hPrinterDC)
        ::DeleteDC(m_hPrinterDC);
    // Moves the DC from the info to this view, which frees it in the destructor or when
    // SetPrintView runs again.
    m_hPrinterDC = std::exchange(m_pPreviewInfo->m_hDC, nullptr);
    CDC* printer = CDC::FromHandle(m_hPrinterDC);
    printer->m_bPrinting = TRUE;
    m_pPrintView->OnBeginPrinting(printer, m_pPreviewInfo);
    // Read after OnBeginPrinting, so the print view can still set the page range and the number of
    // preview pages there. At least one page is shown, and at most m_nMaxPages.
    m_nPages = std::clamp<UINT>(m_pPreviewInfo->m_nNumPreviewPages, 1, m_nMaxPages);
    m_nCurrentPage = std::max<UINT>(m_pPreviewInfo->GetMinPage(), 1);
    m_nZoomState = ZOOM_OUT;
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

UINT CPreviewView::GetPageCount() const
{
    if (!m_pPreviewInfo)
        return 0;
    const UINT max = m_pPreviewInfo->GetMaxPage();
    // A maximum of 0xFFFF means the print view gave no last page, and is counted as one page.
    // Otherwise both ends count: pages 2 to 5 give 4.
    return max == 0xFFFF ? 1 : max - m_pPreviewInfo->GetMinPage() + 1;
}

CSize CPreviewView::PageSizeOnScreen() const
{
    CRect client;
    GetClientRect(&client);
    const int pageW = std::max(1, ::GetDeviceCaps(m_hPrinterDC, HORZRES));
    const int pageH = std::max(1, ::GetDeviceCaps(m_hPrinterDC, VERTRES));
    // Zoomed out: the pages fit the window; in: half and full printer scale.
    const int slotCount = m_nZoomState == ZOOM_OUT ? static_cast<int>(m_nPages) : 1;
    // One gap goes before each slot and one after the last. A client area of 1000 by 800 with two
    // slots leaves (1000 - 48) / 2 = 476 by 768 for a page; a printer page of 1904 by 2400 then
    // gets the smaller scale, 0.25, and is shown as 476 by 600.
    const int availW = std::max(1, (static_cast<int>(client.Width()) - kPageGap * (slotCount + 1)) / slotCount);
    const int availH = std::max(1, static_cast<int>(client.Height()) - 2 * kPageGap);
    double scale = std::min(static_cast<double>(availW) / pageW, static_cast<double>(availH) / pageH);
    // Zooming in enlarges the fitted page; the view then scrolls.
    if (m_nZoomState == ZOOM_MIDDLE)
        scale *= 1.5;
    else if (m_nZoomState == ZOOM_IN)
        scale *= 2.5;
    return CSize(std::max(1, static_cast<int>(pageW * scale)), std::max(1, static_cast<int>(pageH * scale)));
}

CRect CPreviewView::PageRect(UINT nSlot) const
{
    const CSize size = PageSizeOnScreen();
    // With pages 476 wide, slot 0 starts at x 16 and slot 1 at 16 + 492 = 508, ending at 984.
    return CRect(CPoint(kPageGap + static_cast<int>(nSlot) * (size.cx + kPageGap), kPageGap), size);
}

BOOL CPreviewView::RenderPage(UINT nPage, CDC* pDC, const CRect& rectScreen)
{
    if (!m_pPrintView || !m_hPrinterDC || rectScreen.IsRectEmpty())
        return FALSE;
    const int pageW = std::max(1, ::GetDeviceCaps(m_hPrinterDC, HORZRES));
    const int pageH = std::max(1, ::GetDeviceCaps(m_hPrinterDC, VERTRES));
    // Resolution shrinks with the page so that physical sizes hold: a page 4800 dots wide at 600
    // dpi, drawn 600 pixels wide, has scale 0.125 and reports 75 dpi, still 8 inches across.
    // Layout code that asks the DC for its metrics therefore breaks lines much as on paper.
    const double scale = static_cast<double>(rectScreen.Width()) / pageW;
    tidemark::gdi::detail::DeviceInfo info;
    info.technology = DT_RASPRINTER;
    info.dpiX = std::max(1, static_cast<int>(::GetDeviceCaps(m_hPrinterDC, LOGPIXELSX) * scale));
    info.dpiY = std::max(1, static_cast<int>(::GetDeviceCaps(m_hPrinterDC, LOGPIXELSY) * scale));
    info.resolution = SIZE{rectScreen.Width(), std::max(1, static_cast<int>(pageH * scale))};
    info.physical = info.resolution;
    QImage image(rectScreen.Width(), rectScreen.Height(), tidemark::gdi::detail::kSurfaceFormat);
    image.fill(Qt::white);
    auto surface = std::make_shared<PreviewSurface>(image, info);
    tidemark::gdi::detail::SurfaceDcOptions options;
    options.printer = true;
    HDC hdc = tidemark::gdi::detail::CreateSurfaceDC(surface, options);
    if (!hdc)
        return FALSE;
    {
        CDC page;
        page.Attach(hdc);
        page.m_bPrinting = TRUE;
        m_pPreviewInfo->m_nCurPage = nPage;
        // Set afresh for each page because one info object serves them all. It is not tested
        // afterwards: the page is drawn whatever OnPrepareDC does to it.
        m_pPreviewInfo->m_bContinuePrinting = TRUE;
        m_pPrintView->OnPrepareDC(&page, m_pPreviewInfo);
        // Must follow OnPrepareDC, since DPtoLP converts with the mapping mode and origins chosen
        // there.
        m_pPreviewInfo->m_rectDraw.SetRect(0, 0, info.resolution.cx, info.resolution.cy);
        page.DPtoLP(&m_pPreviewInfo->m_rectDraw);
        m_pPrintView->OnPrint(&page, m_pPreviewInfo);
        // Takes the handle back before the wrapper goes out of scope, leaving the DeleteDC below
        // to free it.
        page.Detach();
    }
    ::DeleteDC(hdc);
    surface->EndPainting();

    // The page image onto the target through a DIB section.
    const QImage& pixels = surface->image();
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = pixels.width();
    // A negative height makes the bitmap top-down, so its rows run in the same order as the
    // image's scan lines.
    bmi.bmiHeader.biHeight = -pixels.height();
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(pDC->GetSafeHdc(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            ::DeleteObject(dib);
        return FALSE;
    }
    // Copied row by row because a QImage row may have its own stride, while 32-bit DIB rows are
    // exactly width * 4 bytes. This relies on kSurfaceFormat holding four bytes a pixel.
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pixels.width() * 4, pixels.constScanLine(y),
                    static_cast<size_t>(pixels.width()) * 4);
    HDC memory = ::CreateCompatibleDC(pDC->GetSafeHdc());
    HGDIOBJ old = ::SelectObject(memory, dib);
    ::BitBlt(pDC->GetSafeHdc(), rectScreen.left, rectScreen.top, rectScreen.Width(), rectScreen.Height(), memory, 0,
             0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(dib);
    return TRUE;
}

void CPreviewView::OnPrepareDC(CDC* pDC, CPrintInfo*)
{
    // The preview draws in device units; pages scroll when zoomed in.
    pDC->SetMapMode(MM_TEXT);
    // The origin moves against the scroll: scrolled down by 200, a page placed at y 16 lands at
    // -184.
    pDC->SetViewportOrg(-GetDeviceScrollPosition().x, -GetDeviceScrollPosition().y);
}

void CPreviewView::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_APPWORKSPACE));
    if (!m_pPrintView || !m_pPreviewInfo)
        return;
    const UINT last = m_pPreviewInfo->GetMaxPage();
    const UINT shown = m_nZoomState == ZOOM_OUT ? m_nPages : 1;
    for (UINT slot = 0; slot < shown; ++slot) {
        const UINT page = m_nCurrentPage + slot;
        // Stops after the last page, so page 5 of 5 leaves the second slot empty. When the last
        // page is unknown, just the current page is drawn.
        if (last != 0xFFFF ? page > last : page > m_nCurrentPage)
            break;
        const CRect rect = PageRect(slot);
        pDC->FillSolidRect(rect.left + 3, rect.top + 3, rect.Width(), rect.Height(), RGB(0, 0, 0));
        RenderPage(page, pDC, rect);
        pDC->Draw3dRect(&rect, RGB(0, 0, 0), RGB(0, 0, 0));
    }
    // The page description of the status bar.
    CString text;
    // With pages 2 and 3 shown of 5 this gives "第 2-3 页"; the single-page format takes the first
    // number and ignores the second.
    text.Format(shown > 1 ? "第 %u-%u 页" : "第 %u 页", m_nCurrentPage,
                std::min<UINT>(m_nCurrentPage + shown - 1, last == 0xFFFF ? m_nCurrentPage : last));
    m_pPreviewInfo->m_strPageDesc = text;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetMessageText(text.GetString());
}

void CPreviewView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CPreviewView::SetZoomState(UINT nNewState, UINT nPage, CPoint)
{
    // The state is stored first because PageRect below sizes the page from it. An nPage of 0 keeps
    // the current page.
    m_nZoomState = std::min<UINT>(nNewState, ZOOM_IN);
    if (nPage)
        m_nCurrentPage = nPage;
    if (m_nZoomState == ZOOM_OUT) {
        // A fitted page needs no scrolling. Zoomed in, the scroll area is the page plus a gap on
        // every side: a page of 700 by 900 gives 732 by 932.
        SetScrollSizes(MM_TEXT, CSize(0, 0));
    } else {
        const CRect page = PageRect(0);
        SetScrollSizes(MM_TEXT, CSize(page.right + kPageGap, page.bottom + kPageGap));
    }
    Invalidate();
}

void CPreviewView::SetCurrentPage(UINT nPage, BOOL)
{
    if (!m_pPreviewInfo)
        return;
    const UINT first = m_pPreviewInfo->GetMinPage();
    // Without a known last page the range shrinks to the first page, so paging forward stays
    // there.
    const UINT last = m_pPreviewInfo->GetMaxPage() == 0xFFFF ? first : m_pPreviewInfo->GetMaxPage();
    m_nCurrentPage = std::clamp(nPage, first, last);
    Invalidate();
}

void CPreviewView::EndPreview()
{
    if (m_pToolBar) {
        m_pToolBar->DestroyWindow();
        m_pToolBar = nullptr;
    }
    // Leaves the page last looked at in the info that OnEndPrintPreview passes on to the print
    // view.
    if (m_pPreviewInfo)
        m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
    CView* origin = m_pOrigView ? m_pOrigView : m_pPrintView;
    CDC* printer = m_hPrinterDC ? CDC::FromHandle(m_hPrinterDC) : nullptr;
    // OnEndPrintPreview destroys this view, so no member may be touched after the call.
    if (origin && printer)
        origin->OnEndPrintPreview(printer, m_pPreviewInfo, CPoint(0, 0), this);
    else
        DestroyWindow();
}

void CPreviewView::OnPreviewClose()
{
    // A close procedure takes over the whole closing; EndPreview is then not called from here.
    if (m_pPreviewState && m_pPreviewState->lpfnCloseProc) {
        m_pPreviewState->lpfnCloseProc(GetParentFrame());
        return;
    }
    EndPreview();
}

void CPreviewView::OnNextPage() { SetCurrentPage(m_nCurrentPage + 1, TRUE); }

void CPreviewView::OnPrevPage()
{
    if (m_nCurrentPage > 1)
        SetCurrentPage(m_nCurrentPage - 1, TRUE);
}

void CPreviewView::OnNumPageChange()
{
    // Toggles between one page and m_nMaxPages.
    m_nPages = m_nPages == 1 ? m_nMaxPages : 1;
    Invalidate();
}

void CPreviewView::OnZoomIn() { SetZoomState(std::min<UINT>(m_nZoomState + 1, ZOOM_IN), 0, CPoint()); }

void CPreviewView::OnZoomOut()
{
    if (m_nZoomState > ZOOM_OUT)
        SetZoomState(m_nZoomState - 1, 0, CPoint());
}

void CPreviewView::OnPreviewPrint()
{
    // Copied to a local because EndPreview destroys this object; the print command goes to the
    // print view afterwards, if its window still exists.
    CView* view = m_pPrintView;
    EndPreview();  // this view is gone now
    if (view && ::IsWindow(view->m_hWnd))
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
}

void CPreviewView::OnUpdateNextPage(CCmdUI* pCmdUI)
{
    const UINT last = m_pPreviewInfo ? m_pPreviewInfo->GetMaxPage() : 0;
    const UINT shown = m_nZoomState == ZOOM_OUT ? m_nPages : 1;
    // Compares the last page shown, not the first: with two pages up at page 4 of 5, 4 + 2 - 1 is
    // not below 5, so the button is disabled.
    pCmdUI->Enable(last != 0xFFFF && m_nCurrentPage + shown - 1 < last);
}

void CPreviewView::OnUpdatePrevPage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage());
}

void CPreviewView::OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState < ZOOM_IN); }
void CPreviewView::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState > ZOOM_OUT); }

void CPreviewView::OnUpdateNumPageChange(CCmdUI* pCmdUI)
{
    // The label names what a click will do, not the present state: "两页" while one page is set.
    CString text = m_nPages == 1 ? "两页" : "单页";
    pCmdUI->SetText(text.GetString());
    pCmdUI->Enable(m_nZoomState == ZOOM_OUT && m_nMaxPages > 1 && GetPageCount() > 1);
}

void CPreviewView::OnSize(UINT nType, int cx, int cy)
{
    CScrollView::OnSize(nType, cx, cy);
    // The fitted page size comes from the client area, so a resize changes the whole picture and
    // not just the uncovered strip.
    Invalidate();
}

void CPreviewView::OnLButtonDown(UINT, CPoint point)
{
    // A click on a page zooms in on it; once fully in, a click zooms out.
    SetZoomState(m_nZoomState == ZOOM_IN ? static_cast<UINT>(ZOOM_OUT) : m_nZoomState + 1, 0, point);
}

// Reports the background as erased, so it does not flash before OnDraw paints its own.
BOOL CPreviewView::OnEraseBkgnd(CDC*) { return TRUE; }
