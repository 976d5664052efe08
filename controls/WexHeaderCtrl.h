#pragma once
// A flat header that paints its own face, images, bitmaps and captions and
// can be locked against column sizing (every header of the program is).

#include "platform/controls/HeaderCtrl.h"
#include "platform/window/MessageMap.h"

class CWexHeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNCREATE(CWexHeaderCtrl)
public:
    CWexHeaderCtrl();
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    int Spacing() const { return m_spacing; }

    virtual void DrawItem(HDC dc, CRect rect, const HDITEMA& item);
    using CHeaderCtrl::DrawItem;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSysColorChange();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnLayout(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetImageList(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnBeginTrack(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ReadColours();
    void Paint(HDC dc, const CRect& clip);

    bool m_locked = true;
    bool m_doubleBuffer = false;
    int m_spacing = 2;
    SIZE m_imageSize{0, 0};
    bool m_staticBorder = false;
    COLORREF m_highlight = 0, m_shadow = 0, m_face = 0, m_text = 0;
};
