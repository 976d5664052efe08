#pragma once
// CToolBarEx2: a CToolBarEx painted in the flat office look: a light face,
// hot and checked buttons boxed in a tint of the highlight colour, images
// lifted above a soft shadow while hot. Controls embedded in the bar (a
// separator carrying the control's id stands for each) have no room while
// the bar is docked on the left or right: they are hidden there.

#include "controls/ToolBarEx.h"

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

    // Lays out with the embedded controls hidden for a vertical dock and
    // shown otherwise.
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    // 0 none, 1 the controls' places count as hidden, 2 as shown.
    BYTE ForcedControlState() const { return m_forcedControlState; }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // The controls' places and windows follow the forced state; shown ones
    // stand on their places.
    void ApplyControlState();
    void PaintButton(CDC* dc, int index, int hotItem, bool leftDown, CPoint pointer);

    BYTE m_forcedControlState = 0;
};
