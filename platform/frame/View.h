#pragma once
// CView: a child window of a frame that shows a document; CScrollView adds
// a logical size and scrolling. A view deletes itself when its window is
// destroyed. Commands reach the active view first, then its document.
//
// Printing: OnFilePrint runs the print loop over the view's printing
// operations; OnFilePrintPreview shows the pages in a preview frame of
// their own (CPreviewView).

#include "platform/frame/FrameDefs.h"
#include "platform/frame/PrintInfo.h"
#include "platform/window/Wnd.h"

class CBrush;
class CDC;
class CDocument;
class CFrameWnd;
class CPrintPreviewState;
class CPreviewView;
class CSplitterWnd;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual BOOL IsSelected(const CObject* pDocItem) const;

    // Drawing and updates.
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

    // Printing.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CPreviewView* pView);
    // Chooses the printer (the printer dialog, or the default printer when
    // printing directly or previewing) and makes its DC; FALSE when none.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    // The print loop on the printer that OnPreparePrinting chose (the
    // record may name the device and an output file beforehand); FALSE when
    // nothing was printed.
    BOOL PrintDocument(CPrintInfo& printInfo);
    // Opens the preview frame; FALSE when it cannot start.
    BOOL DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                        CPrintPreviewState* pState);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

    // The splitter holding the view, when it is a pane of one.
    static CSplitterWnd* GetParentSplitter(const CWnd* pWnd, BOOL bAnyState);

    CDocument* m_pDocument = nullptr;

    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintPreview();

protected:
    CView();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    friend class CDocument;
    friend class CFrameWnd;
};

// Map mode value of CScrollView for a view that scales to fit.
#define MM_SCALETOFIT (-1)

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault;

    ~CScrollView() override;

    // The logical size of the document in the map mode, a page and a line
    // for the scroll bars (sizeDefault: a tenth and a hundredth of it).
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    void SetScaleToFitSize(SIZE sizeTotal);
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    CSize GetTotalSize() const { return m_totalLog; }
    CPoint GetScrollPosition() const;  // logical units
    CPoint GetDeviceScrollPosition() const;
    void ScrollToPosition(POINT pt);  // logical units
    void FillOutsideRect(CDC* pDC, CBrush* pBrush);
    void ResizeParentToFit(BOOL bShrinkOnly = TRUE);

    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE) override;
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bCenter = FALSE;
    BOOL m_bInsideUpdate = FALSE;

protected:
    CScrollView();

    void UpdateBars();
    // The view's client size without its scroll bars; the bars needed.
    void GetScrollBarSizes(CSize& sizeSb);
    int GetScrollLimit(int nBar) const;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    CPoint m_scrollPos;  // device units; the position the view shows
};
