#pragma once
// CToolBarEx2: a CToolBarEx painted in the flat office look: a light face,
// hot and checked buttons boxed in a tint of the highlight colour, images
// lifted above a soft shadow while hot.

#include "ui/shell/ToolBarEx.h"

class CToolBarEx2 : public CToolBarEx {
    DECLARE_DYNCREATE(CToolBarEx2)
public:
    CToolBarEx2() = default;

    // Loads the resource (it becomes the state id and fills the button
    // table), no borders, drop-down arrows drawn.
    BOOL CreateEx2(CWnd* parent, UINT resourceId, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);

    // The colours of a button's box: fill and frame, for the states.
    static COLORREF HotFill(bool pressed, bool hot, bool checked);
    // The face the bar is painted on.
    static COLORREF FaceColor();

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void PaintButton(CDC* dc, int index, int hotItem, bool leftDown, CPoint pointer);
};
