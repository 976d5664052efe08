#pragma once
// "请选择组合条件": picks one of the saved combined conditions by name (the
// first is selected); "删除(&R)" deletes the chosen one from the saved lists.

#include "formgate/tools/UnionFile.h"
#include "controls/PymBaseDialog.h"

class CSelUnionDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7123;
    enum : int { IDC_LIST = 1001, IDC_REMOVE = 1002 };

    CSelUnionDlg(CWnd* parent, UnionLists& saved);

    // The chosen list after IDOK, else null.
    const ConditionUnionList* Chosen() const { return m_chosen; }
    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    afx_msg void OnRemove();
    afx_msg void OnDoubleClick();
    DECLARE_MESSAGE_MAP()

private:
    void Fill(int select);
    int Current() const;

    UnionLists& m_saved;
    const ConditionUnionList* m_chosen = nullptr;
};
