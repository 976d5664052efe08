#pragma once
// CControlBar: the base of every bar along a frame's edges (tool bars,
// dialog bars, the status bar, the menu bar, docking bars). A bar takes its
// room in the frame's layout when WM_SIZEPARENT reaches it, from the side
// its style names (CBRS_ALIGN_*), as large as CalcFixedLayout or
// CalcDynamicLayout says. Commands and notifications from its controls go
// to its owner (the frame) unless the bar's own message map takes them.
// Idle time updates the bar's items through OnUpdateCmdUI.

#include "platform/frame/FrameDefs.h"
#include "platform/window/Wnd.h"

class CDC;
class CDockBar;
class CFrameWnd;

namespace tidemark::frame {
// Sizes of a bar that a saved bar layout keeps: resizable docking bars keep
// their docked (horizontal, vertical) and floating sizes, dialog bars their own.
struct BarSizes {
    CSize dockedH;
    CSize dockedV;
    CSize floated;
    CSize own;
};
}  // namespace tidemark::frame

// CalcDynamicLayout modes.
#define LM_STRETCH 0x01u
#define LM_HORZ 0x02u
#define LM_MRUWIDTH 0x04u
#define LM_HORZDOCK 0x08u
#define LM_VERTDOCK 0x10u
#define LM_LENGTHY 0x20u
#define LM_COMMIT 0x40u

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;

    virtual int GetCount() const { return 0; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
    void SetBorders(LPCRECT lpRect) { SetBorders(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    CRect GetBorders() const { return {m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder}; }
    // The frame the bar docks in (the main frame for a floating bar).
    CFrameWnd* GetDockingFrame() const;
    BOOL IsFloating() const;
    virtual BOOL IsVisible() const;
    virtual BOOL IsDockBar() const { return FALSE; }
    // Which sides the bar may dock to (CBRS_ALIGN_*), and whether it floats.
    void EnableDocking(DWORD dwDockStyle);

    // The bar's size: bStretch fills the whole length of its side.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // The area inside the borders (and gripper).
    virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;

    // Painting: borders, gripper, then DoPaint.
    virtual void DoPaint(CDC* pDC);
    virtual void DrawBorders(CDC* pDC, CRect& rect);
    virtual void DrawGripper(CDC* pDC, const CRect& rect);

    // Command-state update of the bar's items; the default does nothing.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    virtual void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle);
    // Shows or hides the bar at the next layout.
    virtual void DelayShow(BOOL bShow);
    // A bar that takes the rest of its dock row (resizable docking bars).
    virtual BOOL FillsDockRow() const { return FALSE; }
    // Sizes a saved layout keeps for the bar; FALSE when it keeps none.
    virtual BOOL SaveBarSizes(tidemark::frame::BarSizes& sizes) const { return FALSE; }
    virtual void LoadBarSizes(const tidemark::frame::BarSizes& sizes) {}
    virtual DWORD RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;

    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 6;
    int m_cyTopBorder = 2;
    int m_cyBottomBorder = 2;
    int m_cxDefaultGap = 2;
    UINT m_nMRUWidth = 32767;
    BOOL m_bAutoDelete = FALSE;  // delete the object with its window
    DWORD m_dwStyle = 0;         // CBRS_ styles
    DWORD m_dwDockStyle = 0;     // sides it may dock to; 0: not dockable
    CFrameWnd* m_pDockSite = nullptr;  // the frame whose bar list holds it
    CDockBar* m_pDockBar = nullptr;    // the dock bar holding it, or null
    CPoint m_ptFloat{-1, -1};          // last floating position (screen)
    int m_nStateFlags = 0;

    enum StateFlags { delayHide = 1, delayShow = 2, tempHide = 4, statusSet = 8 };

protected:
    CControlBar();

    // Grip dragging: a press on the gripper (or the bar's free area) of a
    // dockable bar starts a drag; the release docks the bar at the frame
    // edge nearest the pointer or floats it there.
    BOOL BeginBarDrag(CPoint point);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpWndPos);
    afx_msg void OnCancelMode();
    DECLARE_MESSAGE_MAP()

    friend class CFrameWnd;
    friend class CDockBar;
};

// A frame-side layout batch: the rectangles the bars took, applied together
// when the layout ends.
namespace tidemark::frame {
void ApplyLayoutMoves(void* batch);
}
