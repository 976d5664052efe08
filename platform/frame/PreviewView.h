#pragma once
// Print preview: CPreviewView shows the pages a view would print, one or
// two at a time, scaled to the window, with the preview commands (next and
// previous page, one or two pages, zoom in and out, print, close). A
// program may put the preview into a frame of its own (create the preview
// view as that frame's first pane and give it the printing view with
// SetPrintView), or let CView::DoPrintPreview take the view's frame over.

#include "platform/frame/View.h"

class CDialogBar;

// What the frame that hosts a preview restores afterwards.
class CPrintPreviewState {
public:
    CPrintPreviewState() = default;
    virtual ~CPrintPreviewState() = default;

    UINT nIDMainPane = AFX_IDW_PANE_FIRST;
    HMENU hMenu = nullptr;
    DWORD dwStates = 0;
    HWND hWndFocus = nullptr;
    HACCEL hAccelTable = nullptr;
    // Called by the preview's close command (CPreviewView::OnPreviewClose).
    void (*lpfnCloseProc)(CFrameWnd* pFrameWnd) = nullptr;
};

// The preview tool bar template's id (resources/dialogs).
#define AFX_IDD_PREVIEW_TOOLBAR 0x7802

class CPreviewView : public CScrollView {
    DECLARE_DYNCREATE(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    // Starts the preview of the view: prepares printing (OnPreparePrinting,
    // OnBeginPrinting) on the default printer; FALSE when it cannot.
    BOOL SetPrintView(CView* pPrintView);
    void SetZoomState(UINT nNewState, UINT nPage, CPoint point);
    void SetCurrentPage(UINT nPage, BOOL bClearRatios);
    UINT GetCurrentPage() const { return m_nCurrentPage; }
    UINT GetPageCount() const;
    CView* GetPrintView() const { return m_pPrintView; }
    CPrintInfo* GetPrintInfo() const { return m_pPreviewInfo; }
    // A page rendered as the printer would print it, into an image of the
    // given width (tests look at it; OnDraw scales the same rendering).
    BOOL RenderPage(UINT nPage, CDC* pDC, const CRect& rectScreen);

    void OnDraw(CDC* pDC) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    enum ZoomState { ZOOM_OUT = 0, ZOOM_MIDDLE = 1, ZOOM_IN = 2 };

    CPrintPreviewState* m_pPreviewState = nullptr;
    CDialogBar* m_pToolBar = nullptr;
    CView* m_pOrigView = nullptr;
    CView* m_pPrintView = nullptr;
    CPrintInfo* m_pPreviewInfo = nullptr;
    UINT m_nPages = 1;        // pages shown at once (1 or 2)
    UINT m_nZoomState = ZOOM_OUT;
    UINT m_nCurrentPage = 1;
    UINT m_nMaxPages = 2;

protected:
    afx_msg void OnPreviewClose();
    afx_msg void OnNextPage();
    afx_msg void OnPrevPage();
    afx_msg void OnNumPageChange();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnPreviewPrint();
    afx_msg void OnUpdateNextPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePrevPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomIn(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNumPageChange(CCmdUI* pCmdUI);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    // Page size at the preview's zoom (pixels) and where page n goes.
    CSize PageSizeOnScreen() const;
    CRect PageRect(UINT nSlot) const;
    void EndPreview();

    HDC m_hPrinterDC = nullptr;  // metrics of the printer (owned)
};
