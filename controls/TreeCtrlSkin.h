#pragma once
// A tree with check boxes where checking an item checks (or unchecks) all
// of its descendants too.

#include "platform/controls/TreeCtrl.h"
#include "platform/window/MessageMap.h"

class CTreeCtrlSkin : public CTreeCtrl {
public:
    CTreeCtrlSkin() = default;
    void SetCheckRecursive(HTREEITEM item, BOOL checked);

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnClick(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeKeyDown(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void Toggle(HTREEITEM item);

    UINT m_pressFlags = 0;
};
