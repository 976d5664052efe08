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

protected:
    virtual int OnCreateBar(LPCREATESTRUCT lpCreateStruct);
    virtual void OnSizeBar(UINT nType, int cx, int cy);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { return OnCreateBar(lpCreateStruct); }
    afx_msg void OnSize(UINT nType, int cx, int cy) { OnSizeBar(nType, cx, cy); }
    DECLARE_MESSAGE_MAP()
};
