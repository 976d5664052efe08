/*
 * Gives feedback while something is dragged over a formula tree, without accepting it. OnDragOver
 * does the work on each move: it opens and marks the item under the cursor and scrolls near the
 * edges. Leaving and dropping both end by clearing the mark.
 */
#include "formgate/trees/FormulaDropTarget.h"

#include "platform/controls/TreeCtrl.h"

namespace {

CTreeCtrl* TreeOf(CWnd* wnd)
{
    // Null stands for a window that is no tree or whose handle is gone.
    auto* tree = dynamic_cast<CTreeCtrl*>(wnd);
    return tree && ::IsWindow(tree->m_hWnd) ? tree : nullptr;
}

}  // namespace

DROPEFFECT CFormulaDropTarget::EffectOf(DWORD keyState)
{
    return (keyState & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

DROPEFFECT CFormulaDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD keyState, CPoint)
{
    return EffectOf(keyState);
}

DROPEFFECT CFormulaDropTarget::OnDragOver(CWnd* wnd, COleDataObject*, DWORD keyState, CPoint point)
{
    CTreeCtrl* tree = TreeOf(wnd);
    if (!tree)
        return DROPEFFECT_NONE;
    if (HTREEITEM item = tree->HitTest(point)) {
        tree->Expand(item, TVE_EXPAND);
        tree->SelectDropTarget(item);
    }
    CRect client;
    tree->GetClientRect(&client);
    // Both axes are tested apart, so a corner scrolls two ways. In a client area 200 high, y from
    // 190 scrolls down and y up to 10 scrolls up.
    if (point.y >= client.bottom - kScrollMargin)
        tree->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    else if (point.y <= client.top + kScrollMargin)
        tree->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    if (point.x >= client.right - kScrollMargin)
        tree->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    else if (point.x <= client.left + kScrollMargin)
        tree->SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    return EffectOf(keyState);
}

void CFormulaDropTarget::OnDragLeave(CWnd* wnd)
{
    if (CTreeCtrl* tree = TreeOf(wnd))
        tree->SelectDropTarget(nullptr);
}

// Nothing is taken, but the mark of the drop place must not outlive the drag.
BOOL CFormulaDropTarget::OnDrop(CWnd* wnd, COleDataObject*, DROPEFFECT, CPoint)
{
    OnDragLeave(wnd);
    return FALSE;
}
