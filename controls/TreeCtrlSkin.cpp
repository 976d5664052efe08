/*
 * Toggles a check box on a mouse press or the space key and copies the new state to the whole
 * subtree; the hit flags of the press stay in m_pressFlags for the click notice that follows.
 */
#include "controls/TreeCtrlSkin.h"

BEGIN_MESSAGE_MAP(CTreeCtrlSkin, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnTreeKeyDown)
END_MESSAGE_MAP()

void CTreeCtrlSkin::SetCheckRecursive(HTREEITEM item, BOOL checked)
{
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        SetCheck(child, checked);
        SetCheckRecursive(child, checked);
    }
}

void CTreeCtrlSkin::Toggle(HTREEITEM item)
{
    // Null when space is pressed with nothing selected.
    if (!item)
        return;
    const BOOL checked = !GetCheck(item);
    SetCheck(item, checked);
    SetCheckRecursive(item, checked);
}

void CTreeCtrlSkin::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_pressFlags = 0;
    HTREEITEM item = HitTest(point, &m_pressFlags);
    if (item && (m_pressFlags & TVHT_ONITEMSTATEICON)) {
        SelectItem(item);
        Toggle(item);
    }
    CTreeCtrl::OnLButtonDown(nFlags, point);
}

// The check was toggled on the press: the tree must not toggle it again.
void CTreeCtrlSkin::OnClick(NMHDR*, LRESULT* result) { *result = (m_pressFlags & TVHT_ONITEMSTATEICON) ? 1 : 0; }

void CTreeCtrlSkin::OnTreeKeyDown(NMHDR*, LRESULT* result) { *result = 0; }

void CTreeCtrlSkin::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The base class is not called: its own handling of space would toggle the item a second time.
    if (nChar == VK_SPACE) {
        Toggle(GetSelectedItem());
        return;
    }
    CTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}
