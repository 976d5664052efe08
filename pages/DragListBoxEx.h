#pragma once
// An owner-drawn list box whose items the user reorders by dragging, and
// which tells its owner dialog of double clicks (modes 1 and 3) and of a
// click on another item (mode 2, with the previously selected index).

#include <cstdint>

#include "platform/controls/ListBox.h"

class CDragListBoxEx;

// The record an item's data points to; its text is what the line shows.
struct DragListRecord {
    int32_t key = 0;
    CString text;
};

// What the owner dialog of the list implements.
class IDragListOwner {
public:
    virtual ~IDragListOwner() = default;
    virtual void OnDragListDoubleClick(CDragListBoxEx* list) = 0;
    virtual void OnDragListSelChange(CDragListBoxEx* list, int previous) = 0;
};

class CDragListBoxEx : public CDragListBox {
    DECLARE_DYNAMIC(CDragListBoxEx)
public:
    void Dropped(int nSrcIndex, CPoint pt) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

    // 1 text, double click to the owner; 2 text, clicks on another item to
    // the owner; 3 an icon before the text, double click to the owner.
    BYTE m_byMode = 1;

protected:
    IDragListOwner* Owner() const;

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
