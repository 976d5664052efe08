#pragma once
// The docking kit's tool bar: a tool bar that docks at the frame's edges or
// floats, created the kit's way (a caption, the frame, an id, the style).

#include "platform/frame/ToolBar.h"

class CExtToolControlBar : public CToolBar {
    DECLARE_DYNCREATE(CExtToolControlBar)
public:
    CExtToolControlBar();
    ~CExtToolControlBar() override;

    virtual BOOL Create(LPCSTR lpszWindowName, CWnd* pParentWnd, UINT nID = AFX_IDW_TOOLBAR,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS |
                                        CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    using CToolBar::Create;
    // The size a floating bar takes (its wrap width follows).
    void SetInitDesiredSizeFloating(CSize size);
    void SetInitDesiredSizeHorizontal(CSize) {}
    void SetInitDesiredSizeVertical(CSize) {}
    void FloatControlBar(CPoint ptFloat, UINT nFlags = 0);
    BOOL DockControlBar(UINT nDockBarID, CFrameWnd* pDockSite = nullptr, bool bRecalcLayout = true);
};
