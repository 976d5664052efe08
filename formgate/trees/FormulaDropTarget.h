#pragma once
// CFormulaDropTarget: what a formula tree shows while something from another
// window is dragged over it. The item under the cursor opens and is marked
// as the place of the drop, and the tree scrolls when the cursor nears an
// edge, so any item can be reached in one drag. The tree takes no drop.

#include "platform/frame/OleDataTransfer.h"

class CTreeCtrl;

class CFormulaDropTarget : public COleDropTarget {
public:
    // Within this many pixels of an edge the tree scrolls one step.
    static constexpr int kScrollMargin = 10;

    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

private:
    static DROPEFFECT EffectOf(DWORD keyState);
};
