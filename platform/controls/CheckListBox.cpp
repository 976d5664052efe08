/*
 * Keeps each item's check as 1 or 0 in its item data and draws the box from that value. The mouse
 * and key handlers go through Toggle, which flips the value with SetCheck and then notifies the
 * parent. SetCheck itself only stores and repaints, so a check set by the program sends no
 * CLBN_CHKCHANGE.
 */
#include "platform/controls/CheckListBox.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

BEGIN_MESSAGE_MAP(CCheckListBox, CListBox)
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CCheckListBox::~CCheckListBox() = default;

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // LBS_HASSTRINGS must go with the owner drawing: DrawItem fetches its label with GetText, and
    // an owner-drawn list without that style keeps no strings.
    return CListBox::Create(dwStyle | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, rect, pParentWnd, nID);
}

int CCheckListBox::GetCheck(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return BST_UNCHECKED;
    return GetItemData(nIndex) != 0 ? BST_CHECKED : BST_UNCHECKED;
}

void CCheckListBox::SetCheck(int nIndex, int nCheck)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    // Anything but BST_UNCHECKED is stored as 1, so a value of 2 reads back as BST_CHECKED.
    SetItemData(nIndex, nCheck != BST_UNCHECKED ? 1 : 0);
    CRect item;
    if (GetItemRect(nIndex, &item) != LB_ERR)
        InvalidateRect(&item);
}

void CCheckListBox::Toggle(int nIndex)
{
    // The new check is stored before the parent is told, so a handler that calls GetCheck already
    // sees it.
    SetCheck(nIndex, GetCheck(nIndex) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

void CCheckListBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    BOOL outside = TRUE;
    const UINT index = ItemFromPoint(point, outside);
    CRect item;
    // Only a press on the box turns the check; elsewhere the item is selected.
    if (!outside && GetItemRect(static_cast<int>(index), &item) != LB_ERR && point.x < item.left + kBoxWidth)
        Toggle(static_cast<int>(index));
    // Runs for presses on the box too, so the base class handles the press after the toggle.
    CListBox::OnLButtonDown(nFlags, point);
}

void CCheckListBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SPACE && GetCurSel() >= 0) {
        Toggle(GetCurSel());
        return;
    }
    CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct)
        lpMeasureItemStruct->itemHeight = kBoxWidth;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (!lpDrawItemStruct || static_cast<int>(lpDrawItemStruct->itemID) < 0)
        return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const int index = static_cast<int>(lpDrawItemStruct->itemID);
    const CRect whole(lpDrawItemStruct->rcItem);
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    CRect text(whole.left + kBoxWidth + 2, whole.top, whole.right, whole.bottom);
    // The whole row is filled first and the highlight laid over the text part, which leaves the
    // box column in the window colour even when selected.
    dc->FillSolidRect(&whole, ::GetSysColor(COLOR_WINDOW));
    dc->FillSolidRect(&text, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // A row 20 high gives a side of 12 and a top offset of 4, which centres the box.
    const int side = std::min(kBoxWidth, whole.Height()) - 4;
    CRect box(whole.left + 2, whole.top + (whole.Height() - side) / 2, 0, 0);
    box.right = box.left + side;
    box.bottom = box.top + side;
    dc->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (GetCheck(index) == BST_CHECKED ? DFCS_CHECKED : 0));
    CString label;
    GetText(index, label);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    text.left += 2;
    dc->DrawText(label, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
