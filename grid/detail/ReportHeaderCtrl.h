#pragma once
// CReportHeaderCtrl: the column header of the program's report lists (the
// linked analysis window's). It keeps its owning list and leaves every key
// and button to the header's own handling.

#include "platform/controls/HeaderCtrl.h"
#include "platform/window/MessageMap.h"

class CReportHeaderCtrl : public CHeaderCtrl {
public:
    explicit CReportHeaderCtrl(CWnd* owner) : m_pOwner(owner) {}

    CWnd* GetOwnerList() const { return m_pOwner; }

protected:
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pOwner;  // not owned
};
