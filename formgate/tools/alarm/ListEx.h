#pragma once
// CListEx: a report list whose rows may carry a text colour of their own.
// Colours belong to row indexes and stay until changed, across refills too.

#include <map>

#include "platform/controls/ListCtrl.h"

class CListEx : public CListCtrl {
public:
    // Stores the row's colour and redraws the row at once.
    void SetItemColor(int row, COLORREF colour);
    bool GetItemColor(int row, COLORREF* colour) const;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    std::map<int, COLORREF> m_colours;
};
