#pragma once
// Docking: a dock bar along each side of a frame (EnableDocking) holds the
// bars docked there in rows (columns on the left and right); a floating bar
// lives in a small frame of its own (CMiniDockFrameWnd) that holds a
// floating dock bar. CDockState records where every bar of a frame is, so a
// layout can be saved and restored (profile sections or an archive).
//
// This stands in for the docking kit as the program uses it: bars docked at
// the frame's edges or floating, resizable bars with docked and floating
// sizes, and the layout kept between runs.

#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/FrameWnd.h"

class CArchive;

class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL bFloating = FALSE);
    ~CDockBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    BOOL IsDockBar() const override { return TRUE; }
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    BOOL IsHorz() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }

    // Docks the bar: into the row that lpRect (screen coordinates) falls
    // in, before the first bar to the right of it; without a rectangle, in
    // a new last row.
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
    // Docks the bar at a row and position (rows counted from 0), as a
    // saved layout gives them; a row past the last makes a new one.
    void DockControlBarAt(CControlBar* pBar, int nRow, int nPos);
    BOOL RemoveControlBar(CControlBar* pBar);
    // Where the bar is: row and position in the row; FALSE when not here.
    BOOL FindBar(const CControlBar* pBar, int* pRow, int* pPos) const;
    const std::vector<std::vector<CControlBar*>>& Rows() const { return m_rows; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Places the docked bars inside the dock bar's client area.
    void LayoutBars(const CRect& rcClient);

    BOOL m_bFloating;

protected:
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    // Sizes of the bars of one row, and of the row across the dock bar.
    CSize RowSize(const std::vector<CControlBar*>& row, int nLength) const;
    CSize BarSize(CControlBar* pBar, int nLength) const;
    void DropEmptyRows();

    std::vector<std::vector<CControlBar*>> m_rows;
};

// The small frame of a floating bar.
class CMiniDockFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;

    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    // Sizes the frame around its bar.
    void RecalcLayout(BOOL bNotify = TRUE) override;

    CDockBar m_wndDockBar{TRUE};

protected:
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// The recorded state of one bar.
class CControlBarInfo {
public:
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    BOOL m_bDockBar = FALSE;
    UINT m_nDockBarID = 0;  // the side it is docked to (AFX_IDW_DOCKBAR_*)
    int m_nRow = 0;
    int m_nPos = 0;
    CPoint m_pointPos;  // floating: the frame's top-left (screen)
    UINT m_nMRUWidth = 32767;
    // Sizes of a resizable bar: docked horizontally, vertically, floating.
    CSize m_sizeDockedH;
    CSize m_sizeDockedV;
    CSize m_sizeFloated;
    // Own size of a bar that keeps one (dialog bars: their default size).
    CSize m_sizeBar;

    BOOL SaveState(LPCSTR lpszProfileName, int nIndex) const;
    BOOL LoadState(LPCSTR lpszProfileName, int nIndex);
    void Serialize(CArchive& ar);
};

class CDockState : public CObject {
    DECLARE_SERIAL(CDockState)
public:
    CDockState() = default;
    ~CDockState() override;

    void SaveState(LPCSTR lpszProfileName) const;
    void LoadState(LPCSTR lpszProfileName);
    void Clear();
    void Serialize(CArchive& ar) override;

    // CControlBarInfo*, owned.
    CPtrArray m_arrBarInfo;
};

