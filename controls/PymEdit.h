#pragma once
// CPymEdit: the program's edit control. Its reflected colour message
// answers no brush, so the parent colours the control unless a subclass
// handles the reflection.

#include "platform/controls/Edit.h"
#include "platform/gdi/DC.h"

class CPymEdit : public CEdit {
    DECLARE_DYNAMIC(CPymEdit)
public:
    CPymEdit();
    ~CPymEdit() override;

protected:
    void PreSubclassWindow() override {}
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { return static_cast<int>(Default()); }
    afx_msg LRESULT OnReflectedCtlColor(WPARAM, LPARAM) { return 0; }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) { return CEdit::OnCtlColor(pDC, pWnd, nCtlColor); }
    DECLARE_MESSAGE_MAP()
};
