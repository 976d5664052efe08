#pragma once
// CReportHeaderCtrl: the column header of the program's report lists (the
// linked analysis window's). It keeps its owning list and leaves every key
// and button to the header's own handling; a right click also offers the
// owner's column menu for the column under it.

#include <functional>

#include "platform/controls/HeaderCtrl.h"
#include "platform/window/MessageMap.h"

class CReportHeaderCtrl : public CHeaderCtrl {
public:
    explicit CReportHeaderCtrl(CWnd* owner) : m_pOwner(owner) {}

    CWnd* GetOwnerList() const { return m_pOwner; }

    // Called on a right click with the column under the point (the number
    // of columns right of the last) and the point on the screen.
    using ColumnMenu = std::function<void(int column, CPoint screen)>;
    void SetColumnMenu(ColumnMenu menu) { m_columnMenu = std::move(menu); }
    // The column whose rectangle holds the screen point; the column count
    // when none does.
    int ColumnAt(CPoint screen) const;

protected:
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pOwner;  // not owned
    ColumnMenu m_columnMenu;
};
