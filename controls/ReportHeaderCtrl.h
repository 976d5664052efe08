#pragma once
// CReportHeaderCtrl: the column header of the program's and the formula
// library's report lists. It leaves every key and button to the header's own
// handling; a right click also offers the owner's column menu for the column
// under it.

#include <functional>

#include "platform/controls/HeaderCtrl.h"
#include "platform/window/MessageMap.h"

class CReportHeaderCtrl : public CHeaderCtrl {
public:
    // Called on a right click with the column under the point (the number
    // of columns right of the last) and the point on the screen.
    using ColumnMenu = std::function<void(int column, CPoint screen)>;
    void SetColumnMenu(ColumnMenu menu) { m_columnMenu = std::move(menu); }
    // The column whose rectangle holds the screen point; the column count
    // when none does.
    int ColumnAt(CPoint screen) const;

protected:
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    ColumnMenu m_columnMenu;
};
