#pragma once
// CDlgSameNameHint: asks how an import treats the formulas whose names the
// system has already: overwrite them, import them under new names, or go
// back to the choice.

#include "controls/PymBaseDialog.h"

class CDlgSameNameHint : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7002;
    static constexpr int IDC_OVERWRITE = 7008;
    static constexpr int IDC_RENAME = 7009;
    static constexpr int IDC_GO_BACK = 7010;

    explicit CDlgSameNameHint(CWnd* parent = nullptr);

    // The radio button chosen; 7009 at first.
    int m_nChoice = IDC_RENAME;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
