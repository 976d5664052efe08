#pragma once
// CExtControlBarPym: the program's thin docking-kit bar. WM_CREATE and
// WM_SIZE reach overridable operations; after sizing the bar lays out its
// content.

#include "platform/frame/ExtControlBar.h"

class CExtControlBarPym : public CExtControlBar {
    DECLARE_DYNCREATE(CExtControlBarPym)
public:
    CExtControlBarPym();
    ~CExtControlBarPym() override;

    // The program's list of windows that receive every distributed answer
    // (the page frames keep it). The information and order-entry bars enter
    // themselves when made and leave when they go.
    using DataWindowRegister = void (*)(CWnd* window);
    using DataWindowUnregister = int (*)(CWnd* window);
    static void SetDataWindowList(DataWindowRegister enter, DataWindowUnregister leave);
    static void EnterDataWindows(CWnd* window);
    static void LeaveDataWindows(CWnd* window);

protected:
    virtual int OnCreateBar(LPCREATESTRUCT lpCreateStruct);
    virtual void OnSizeBar(UINT nType, int cx, int cy);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { return OnCreateBar(lpCreateStruct); }
    afx_msg void OnSize(UINT nType, int cx, int cy) { OnSizeBar(nType, cx, cy); }
    DECLARE_MESSAGE_MAP()
};
