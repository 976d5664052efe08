#pragma once
// CPymTabCtrl: the program's tab control. Its message handling goes
// through virtual operations, so a subclass changes one step without
// rewriting the handler; the background is the scheme's button face.

#include "platform/controls/TabCtrl.h"
#include "platform/window/MessageMap.h"

class CPymTabCtrl : public CTabCtrl {
    DECLARE_DYNCREATE(CPymTabCtrl)
public:
    CPymTabCtrl() = default;
    ~CPymTabCtrl() override = default;

    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnRButtonUp(UINT nFlags, CPoint point);
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    virtual void GetTabOffset(SIZE* out);
    virtual BOOL GetItemRect(int item, RECT* out);
    virtual int HitTest(TCHITTESTINFO* info);
    virtual BOOL HighlightItem(int item, BOOL highlight);

protected:
    // The tab arrows scroll the strip: everything moves, so all is repainted.
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};
