#pragma once
// CDialogBarBase: the base of the program's dialog bars (tool bars made from
// dialog templates, the child frame's top bar, the title and address bars).
// The bar paints no border or gripper in its non-client area; sizing, keys
// and the left button's release get plain default processing.

#include "platform/frame/DialogBar.h"

class CDialogBarBase : public CDialogBar {
    DECLARE_DYNAMIC(CDialogBarBase)
public:
    CDialogBarBase();
    ~CDialogBarBase() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    // The height the bar's content window asks for; TRUE when the bar had
    // another (a bar without a fixed height keeps it: FALSE).
    virtual BOOL SetContentHeight(int height);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnNcPaint() {}
    afx_msg void OnSize(UINT nType, int cx, int cy) { Default(); }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point) { Default(); }
    DECLARE_MESSAGE_MAP()
};
