#pragma once
// CSplitterWnd: a window divided into rows and columns of panes with split
// bars between them. A static splitter has a fixed grid (CreateStatic,
// then CreateView for every pane); a dynamic one (Create) starts with one
// pane and splits or joins as bars are dragged or its ids are asked.
//
// Pane windows are children with the ids AFX_IDW_PANE_FIRST + row * 16 +
// column; the grid is m_nRows x m_nCols with per-row and per-column sizes
// (minimum, ideal, current). Layout gives every row and column its ideal
// size, the last one the rest, with split bars (m_cxSplitterGap wide)
// between them and m_cxBorder around the panes. Subclasses redraw the bars
// (OnDrawSplitter), track the mouse (HitTest, StartTracking, StopTracking,
// TrackRowSize, TrackColumnSize, OnInvertTracker) and lay out on their own
// terms (RecalcLayout) with the members below.

#include "platform/frame/CreateContext.h"
#include "platform/frame/FrameDefs.h"
#include "platform/window/Wnd.h"

class CDC;
class CView;

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    // A dynamic splitter of at most nMaxRows x nMaxCols (each 1 or 2) whose
    // first pane is a view of the context's class; sizeMin is the smallest
    // pane a split may leave.
    virtual BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                        UINT nID = AFX_IDW_PANE_FIRST);
    // A static splitter of nRows x nCols (up to 16 each); its panes are made
    // with CreateView (or any window given the pane's id).
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // A view of the class as the pane; its initial size becomes the ideal
    // size of its column and row.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    DWORD GetScrollStyle() const;
    void SetScrollStyle(DWORD dwStyle);

    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }

    virtual void RecalcLayout();
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    virtual BOOL CanActivateNext(BOOL bPrev = FALSE);
    virtual void ActivateNext(BOOL bPrev = FALSE);
    virtual void DeleteView(int row, int col);
    virtual BOOL SplitRow(int cyBefore);
    virtual BOOL SplitColumn(int cxBefore);
    virtual void DeleteRow(int rowDelete);
    virtual void DeleteColumn(int colDelete);
    virtual BOOL DoKeyboardSplit();
    virtual BOOL DoScroll(CView* pViewFrom, UINT nScrollCode, BOOL bDoScroll = TRUE);
    virtual BOOL DoScrollBy(CView* pViewFrom, CSize sizeScroll, BOOL bDoScroll = TRUE);

    enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
    virtual void OnInvertTracker(const CRect& rect);

    struct CRowColInfo {
        int nMinSize;
        int nIdealSize;
        int nCurSize;
    };

    // Hit codes of HitTest and the tracking operations.
    enum HitTestValue {
        noHit = 0,
        vSplitterBox = 1,
        hSplitterBox = 2,
        bothSplitterBox = 3,
        vSplitterBar1 = 101,
        vSplitterBar15 = 115,
        hSplitterBar1 = 201,
        hSplitterBar15 = 215,
        splitterIntersection1 = 301,
        splitterIntersection225 = 525,
    };

protected:
    virtual BOOL CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID);
    virtual BOOL CreateScrollBarCtrl(DWORD dwStyle, UINT nID);
    // The panes' area: the client rectangle less the borders and scroll bars.
    virtual void GetInsideRect(CRect& rect) const;
    // The rectangle within which the tracker of a hit code may move.
    virtual void GetHitRect(int ht, CRect& rect);
    virtual int HitTest(CPoint pt) const;
    virtual void TrackRowSize(int y, int row);
    virtual void TrackColumnSize(int x, int col);
    virtual void DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside);
    virtual void SetSplitCursor(int ht);
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL bAccept);
    // Lays out rows or columns: each its ideal size (0 when below its
    // minimum), the last one the rest; nSizeSplitter between them.
    static void LayoutRowCol(CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter);
    friend void AfxLayoutRowCol(CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter);
    // Moves the panes, scroll bars and size box to the current sizes.
    void PlacePanes();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint pt);
    afx_msg void OnCancelMode();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

public:
    // Grid and geometry, as subclasses read and change them.
    CRuntimeClass* m_pDynamicViewClass = nullptr;
    int m_nMaxRows = 0;
    int m_nMaxCols = 0;
    int m_cxSplitter;      // width of a split bar as drawn
    int m_cySplitter;
    int m_cxBorderShare;   // room a bar shares with the panes' borders
    int m_cyBorderShare;
    int m_cxSplitterGap;   // room between two panes
    int m_cySplitterGap;
    int m_cxBorder;        // border around the panes
    int m_cyBorder;
    int m_nRows = 0;
    int m_nCols = 0;
    BOOL m_bHasHScroll = FALSE;
    BOOL m_bHasVScroll = FALSE;
    CRowColInfo* m_pColInfo = nullptr;  // m_nMaxCols entries
    CRowColInfo* m_pRowInfo = nullptr;  // m_nMaxRows entries

    // Tracking.
    BOOL m_bTracking = FALSE;
    BOOL m_bTracking2 = FALSE;
    CPoint m_ptTrackOffset;
    CRect m_rectLimit;
    CRect m_rectTracker;
    CRect m_rectTracker2;
    int m_htTrack = noHit;
    HWND m_hWndFocusBeforeTrack = nullptr;
};

// The class library's row and column layout, public for splitters that lay
// out their own way: each row or column gets its ideal size (none below its
// minimum), the last one the rest, nSizeSplitter between them.
void AfxLayoutRowCol(CSplitterWnd::CRowColInfo* pInfoArray, int nMax, int nSize, int nSizeSplitter);
