#pragma once
// The docking kit's bars, as the program uses them, on the frame layer's
// docking: a resizable control bar (CExtControlBar) keeps three sizes —
// docked horizontally, docked vertically and floating — fills the row of
// its dock bar, and is resized by dragging its inner edge. The layout of
// all bars of a frame is saved to and restored from an archive (the
// program keeps it in the file "Lumo.UIstate").

#include "platform/base/CString.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/FrameWnd.h"

class CArchive;

// FloatControlBar flag of the kit: float without docking into a frame first.
#define TM_KIT_FLOAT_NOW 0x2000u

// Docks a kit bar into the dock bar of the id of its site (its docking
// frame when none is given), then lays the frame out when asked; FALSE when
// there is no such dock bar.
BOOL DockKitBar(CControlBar* bar, UINT dockBarId, CFrameWnd* site, bool recalcLayout);

class CExtControlBar : public CControlBar {
    DECLARE_DYNCREATE(CExtControlBar)
public:
    CExtControlBar();
    ~CExtControlBar() override;

    // A bar with a caption (lpszWindowName) as a child of the frame; the
    // style is the control-bar style with window bits (WS_VISIBLE ...).
    virtual BOOL Create(LPCSTR lpszWindowName, CWnd* pParentWnd, UINT nID = AFX_IDW_DIALOGBAR,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS |
                                        CBRS_FLYBY | CBRS_SIZE_DYNAMIC | CBRS_HIDE_INPLACE);

    // The three sizes (each as the bar's whole window).
    void SetInitDesiredSizeHorizontal(CSize size) { m_sizeDockedH = size; }
    void SetInitDesiredSizeVertical(CSize size) { m_sizeDockedV = size; }
    void SetInitDesiredSizeFloating(CSize size) { m_sizeFloated = size; }
    CSize m_sizeDockedH{200, 100};
    CSize m_sizeDockedV{100, 200};
    CSize m_sizeFloated{200, 200};

    // Docks into the frame's dock bar of that side (AFX_IDW_DOCKBAR_*), in
    // a new row; FALSE when the frame has no such dock bar.
    BOOL DockControlBar(UINT nDockBarID, CFrameWnd* pDockSite = nullptr, bool bRecalcLayout = true);
    // Floats at the screen point with the floating size.
    void FloatControlBar(CPoint ptFloat, UINT nFlags = 0);
    bool IsBarVisible() const { return IsVisible() != FALSE; }

    // Docking for all four sides with dock bars that hold resizable bars.
    static BOOL FrameEnableDocking(CFrameWnd* pFrame, DWORD dwDockStyle = CBRS_ALIGN_ANY);
    // The frame's bar layout (every bar of its bar list with an id of its
    // own: side, row, place, floating position, visibility, sizes) stored
    // into or loaded from the archive, as the archive's direction says.
    // Loading a layout from elsewhere that does not parse leaves the bars
    // as they are and answers false.
    static bool ProfileBarStateSerialize(CArchive& ar, CFrameWnd* pFrame);
    // The same through a file; false when the file cannot be read or written.
    static bool ProfileBarStateSaveToFile(CFrameWnd* pFrame, LPCSTR lpszPath);
    static bool ProfileBarStateLoadFromFile(CFrameWnd* pFrame, LPCSTR lpszPath);

    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    BOOL FillsDockRow() const override { return TRUE; }
    BOOL SaveBarSizes(tidemark::frame::BarSizes& sizes) const override;
    void LoadBarSizes(const tidemark::frame::BarSizes& sizes) override;
    void DoPaint(CDC* pDC) override;
    void DrawGripper(CDC* pDC, const CRect& rect) override;
    void CalcInsideRect(CRect& rect, BOOL bHorz) const override;

    // Places the hosted child (the bar's first child window) in the inside area.
    virtual void LayoutContent();

protected:
    // The edge a docked bar is resized by, in client coordinates (empty when floating).
    CRect ResizeEdge() const;
    // Drags the edge; the docked size follows.
    void TrackResize(CPoint point);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};
