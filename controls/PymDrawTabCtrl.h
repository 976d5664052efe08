#pragma once
// CPymDrawTabCtrl: the tab control with a virtual operation for its own
// selection change and the drawing hooks of an owner-drawn strip. Created
// (not attached to a template control) it makes its strip owner-drawn; the
// base hooks give no colours, so an owner-drawn strip needs a subclass
// that supplies them. Attached to a template control it keeps its style
// and is painted by the system.

#include "controls/PymTabCtrl.h"

class CPen;
class CFont;
class CImageList;

class CPymDrawTabCtrl : public CPymTabCtrl {
    DECLARE_DYNCREATE(CPymDrawTabCtrl)
public:
    CPymDrawTabCtrl() = default;
    ~CPymDrawTabCtrl() override = default;

    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // The reflected TCN_SELCHANGE; the base sets the result to 0.
    virtual void OnSelChange(NMHDR* header, LRESULT* result);
    // Draws one tab of an owner-drawn strip with the hooks below.
    virtual void DrawTab(CDC* dc, TCITEM* item, const RECT* rect);
    virtual COLORREF* GetTextColor() { return nullptr; }
    virtual COLORREF* GetBackColor() { return nullptr; }
    virtual COLORREF* GetBarColor() { return nullptr; }
    virtual COLORREF* GetSelTextColor() { return nullptr; }
    virtual COLORREF* GetSelBackColor() { return nullptr; }
    virtual COLORREF* GetSelBarColor() { return nullptr; }
    virtual void GetPen(CPen*) {}
    virtual CFont* GetFont() { return nullptr; }
    virtual CImageList* GetImageList() { return nullptr; }

protected:
    afx_msg void OnReflectSelChange(NMHDR* header, LRESULT* result) { OnSelChange(header, result); }
    DECLARE_MESSAGE_MAP()

private:
    // Whether DrawTab is drawing the selected tab.
    bool m_drawingSelected = false;
};
