#pragma once
// The splitter of the program's pages: one-pixel bars in the program's
// colours, a split mode that decides how keys, clicks and resizing behave,
// proportional resizing (mode 5), focus moves from pane to pane and a split
// ratio kept for its owner.

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class CQKSplitterWnd : public CSplitterWnd {
    DECLARE_DYNCREATE(CQKSplitterWnd)
public:
    CQKSplitterWnd();

    BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                UINT nID = AFX_IDW_PANE_FIRST) override;
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST) override;
    // Every pane gets a one-pixel border.
    BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) override;
    void RecalcLayout() override;
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;

    // Lays out unless the mode is proportional (which lays out only when its
    // owner asks); 1 when it laid out.
    virtual int RelayoutUnlessProportional();
    virtual void OnSplitterSize(UINT nType, int cx, int cy) {}
    // After a mouse drag of a bar; for subclasses.
    virtual void OnTrackEnd(CRect /*rect*/) {}
    // Mode 4 tells whether its second column is visible after a drag.
    virtual void PublishSecondColumnShown(BOOL shown);
    // The cell a split page's splitter calls current, -1 for none; plain
    // splitters have no cells of their own.
    virtual int IsCurrentCell() const { return -1; }
    // A cell reports that its width (or height) is locked (non-zero) or
    // free again; plain splitters let every bar move.
    virtual void NotifyCellLock(CWnd* /*cell*/, int /*lock*/, BOOL /*width*/) {}
    // A cell asks for its column's (row's) least size: flag 0x2000 (0x4000)
    // holds it at `*size`, or at its current size when that is 0 or less;
    // without the flag it may shrink freely. FALSE when nothing took it.
    virtual BOOL OnPaneSizeRequest(CWnd* /*pane*/, int* /*size*/, UINT /*flags*/, BOOL /*column*/) { return FALSE; }
    // Gives the pane `keep` the whole splitter, or brings the parked pane
    // back; a plain splitter parks nothing.
    virtual void ToggleMaximize(CWnd* /*keep*/) {}
    virtual BOOL HasParkedPane() const { return FALSE; }
    // 放大/缩小单元 for a window in split cells: every splitter above it, up
    // to its frame, toggles the pane the window lies in. How many did.
    static int ToggleMaximizeAbove(CWnd* window);
    // Some splitter above the window has a pane parked.
    static BOOL IsMaximizedAbove(CWnd* window);
    // The nearest splitter above the window (short of its frame), with the
    // pane of it that holds the window; NULL when there is none.
    static CQKSplitterWnd* NearestAbove(CWnd* window, CWnd** pane);

    // 2, 3, 4 or 5; a colour pointer replaces the bar colour of mode 4.
    void SetSplitMode(int mode, COLORREF* color = nullptr);
    int GetSplitMode() const { return m_nSplitMode; }
    void Redraw();
    CWnd* GetPaneWnd(int row, int col);
    float* GetSplitRatio() { return &m_fSplitRatio; }
    void SetSplitRatio(float ratio) { m_fSplitRatio = ratio; }
    // The pane after the given one in the direction's visiting order ('R',
    // 'B', 'L' or 'T'), wrapping around; NULL for other letters.
    CWnd* FindNeighbourPane(CWnd* pane, char direction);
    // The new window takes the old pane's place and id; 1 when it was a pane.
    int ReplacePaneWindow(CWnd* oldPane, CWnd* newWnd);

    const CRect& GetPreviousClientRect() const { return m_rectPrevClient; }

protected:
    // The pane (row, column) of a window, or false.
    bool PaneOf(CWnd* pane, int& row, int& col);
    bool ResizeLocked();
    CWnd* ActivePageView();

    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnParentMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CRect m_rectSpare;
    BYTE m_bKeyboardSplit = 0;
    COLORREF* m_pBarColor = nullptr;
    int m_nSplitMode = 2;
    CRect m_rectPrevClient;
    float m_fSplitRatio = 0.5f;
};

// "PYM_PARENT_MSG": a view hands a key message (lParam, an MSG) to its
// splitter to move the focus between panes.
UINT PymParentMessage();
