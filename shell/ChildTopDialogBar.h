#pragma once
// CChildTopDialogBar: a narrow grip strip across the top of a page frame.
// Pressing it drags the page frame as its caption would; double-clicking
// it makes the page frame cover the whole MDI client area, and a second
// double-click puts it back where it was.

#include <map>

#include "controls/DialogBarBase.h"

constexpr UINT IDD_CHILD_TOP_BAR = 30877;
constexpr UINT CHILD_TOP_BAR_STYLE = 0x2830;

class CChildTopDialogBar : public CDialogBarBase {
public:
    // Makes the strip in the page frame; the object is deleted with its window.
    BOOL CreateIn(CFrameWnd* pageFrame);

    // The fill toggle of a page frame: the first call remembers its
    // rectangle (MDI client coordinates) and covers the client area, the
    // next puts it back. TRUE when the frame now covers the area.
    static BOOL ToggleFillClientArea(CWnd* pageFrame);

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnNothing() {}
    DECLARE_MESSAGE_MAP()
};
