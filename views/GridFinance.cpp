#include "views/GridFinance.h"

#include "platform/window/WinUser.h"

IMPLEMENT_DYNAMIC(CGridRightBase, CQKGridTable)
IMPLEMENT_DYNCREATE(CGridFinance, CGridRightBase)
IMPLEMENT_DYNCREATE(CGridRightPlacing, CGridRightBase)

void CGridRightBase::ResetRows(const std::vector<int>& columnIds)
{
    SetColumnIDs(columnIds, 0);
    SetRowCount(GetFixedRowCount());
}

void CGridRightBase::SetRowTexts(int row, const CString& caption, const CString& value)
{
    const int at = GetFixedRowCount() + row;
    while (GetRowCount() <= at)
        SetRowCount(GetRowCount() + 1);
    SetItemText(at, 0, caption);
    if (GetColumnCount() > 1)
        SetItemText(at, 1, value);
}

void CGridRightBase::TrimRows(int rows) { SetRowCount(GetFixedRowCount() + std::max(rows, 0)); }

void CGridRightBase::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (CWnd* parent = GetParent()) {
        CPoint inParent = point;
        ClientToScreen(&inParent);
        parent->ScreenToClient(&inParent);
        parent->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(inParent.x, inParent.y));
    }
}

void CGridRightBase::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ADD || key == VK_SUBTRACT) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_KEYDOWN, key, 0);
        return;
    }
    CQKGridTable::OnKeyDown(key, repeat, flags);
}

