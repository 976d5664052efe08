/*
 * Draws the tabs of an owner-drawn strip: DrawItem reads the tab, notes whether it is selected and
 * passes it to DrawTab, which asks the virtual hooks for colours and font. A reflected selection
 * change goes to OnSelChange, which a subclass can override.
 */
#include "controls/PymDrawTabCtrl.h"

#include "platform/gdi/DC.h"
#include "controls/ControlScheme.h"

IMPLEMENT_DYNCREATE(CPymDrawTabCtrl, CPymTabCtrl)

BEGIN_MESSAGE_MAP(CPymDrawTabCtrl, CPymTabCtrl)
    ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnReflectSelChange)
END_MESSAGE_MAP()

int CPymDrawTabCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CPymTabCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Needs the window, so it follows the base class's successful creation.
    ModifyStyle(0, TCS_OWNERDRAWFIXED);
    return 0;
}

void CPymDrawTabCtrl::OnPaint() { CPymTabCtrl::OnPaint(); }

void CPymDrawTabCtrl::OnSize(UINT nType, int cx, int cy) { CPymTabCtrl::OnSize(nType, cx, cy); }

void CPymDrawTabCtrl::OnSelChange(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
}

void CPymDrawTabCtrl::DrawItem(LPDRAWITEMSTRUCT item)
{
    char text[128] = {};
    TCITEM tab{};
    tab.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    tab.pszText = text;
    // The size includes the ending zero, so at most 127 characters are drawn.
    tab.cchTextMax = sizeof text;
    if (!GetItem(static_cast<int>(item->itemID), &tab))
        return;
    // DrawTab gets no selection argument, so this flag has to be set before each call.
    m_drawingSelected = static_cast<int>(item->itemID) == GetCurSel();
    DrawTab(CDC::FromHandle(item->hDC), &tab, &item->rcItem);
}

void CPymDrawTabCtrl::DrawTab(CDC* dc, TCITEM* item, const RECT* rect)
{
    // Without colours from a subclass the tab is drawn in the scheme's face
    // and text colours, so an owner-drawn strip never shows garbage.
    if (!dc || !item || !rect)
        return;
    const bool selected = m_drawingSelected;
    const ControlScheme& scheme = GetControlScheme();
    const COLORREF* back = selected ? GetSelBackColor() : GetBackColor();
    const COLORREF* text = selected ? GetSelTextColor() : GetTextColor();
    dc->FillSolidRect(rect, back ? *back : scheme.buttonFace);
    // A null font keeps the one already in the device context, which belongs to the caller and
    // gets its old font back.
    CFont* font = GetFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(text ? *text : scheme.buttonText);
    RECT textRect = *rect;
    dc->DrawText(item->pszText ? item->pszText : "", -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (oldFont)
        dc->SelectObject(oldFont);
}
