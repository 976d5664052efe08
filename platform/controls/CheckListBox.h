#pragma once
// CCheckListBox: the class library's owner-drawn list box with a check box
// before each item. A click on the box, or the space bar on the selected
// item, turns the check; the list's parent hears of it as CLBN_CHKCHANGE.
// The check lives in the item's data, so the items carry no data of their own.

#include "platform/controls/ListBox.h"

inline constexpr UINT CLBN_CHKCHANGE = 40;

class CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    CCheckListBox() = default;
    ~CCheckListBox() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    // BST_UNCHECKED or BST_CHECKED; 0 out of range.
    int GetCheck(int nIndex) const;
    void SetCheck(int nIndex, int nCheck);
    // The width of the box column at the items' left.
    static constexpr int kBoxWidth = 16;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void Toggle(int nIndex);
};
