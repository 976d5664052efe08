/*
 * Keeps a text colour per row index and supplies it while the list paints. SetItemColor fills the
 * map, and OnChildNotify answers the list's own custom-draw notification from it, row by row.
 */
#include "formgate/tools/alarm/ListEx.h"

#include "platform/window/WinUser.h"

void CListEx::SetItemColor(int row, COLORREF colour)
{
    m_colours[row] = colour;
    if (m_hWnd) {
        RedrawItems(row, row);
        UpdateWindow();
    }
}

bool CListEx::GetItemColor(int row, COLORREF* colour) const
{
    const auto found = m_colours.find(row);
    if (found == m_colours.end())
        return false;
    if (colour)
        *colour = found->second;
    return true;
}

BOOL CListEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The header may be read only under WM_NOTIFY, so the message is tested first.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message != WM_NOTIFY || !header || header->code != NM_CUSTOMDRAW)
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    LRESULT answer = CDRF_DODEFAULT;
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Without this answer the control sends no per-item stage, and the branch below would
        // never run.
        answer = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        COLORREF colour = 0;
        if (GetItemColor(static_cast<int>(draw->nmcd.dwItemSpec), &colour))
            draw->clrText = colour;
    }
    if (pResult)
        *pResult = answer;
    return TRUE;
}
