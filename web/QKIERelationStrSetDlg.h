#pragma once
// CQKIERelationStrSetDlg: the browser page's association: a name and an
// address template ("%s" stands for the current stock code). Named
// associations are kept in the program profile, section "浏览器关联打开",
// one key per name.

#include "platform/controls/ComboBox.h"
#include "platform/controls/Edit.h"
#include "controls/PymBaseDialog.h"

inline constexpr const char* kAssociationSection = "浏览器关联打开";

class CQKIERelationStrSetDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10117;
    explicit CQKIERelationStrSetDlg(CWnd* parent = nullptr) : CPymBaseDialog(IDD, parent) {}

    // The caller's {name, string}: shown at opening, filled on OK.
    CString* m_pResult = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNameChosen();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

    void Store(const CString& name, const CString& value);

    CComboBox m_cbName;
    CEdit m_editString;
};
