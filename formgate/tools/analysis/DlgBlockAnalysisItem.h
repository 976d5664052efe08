#pragma once
// CDlgBlockAnalysisItem ("增加项目"): one column of the block analysis, its
// name, formula, display format and statistics method.

#include "formgate/tools/analysis/BlockColumns.h"
#include "controls/PymBaseDialog.h"

class CDlgBlockAnalysisItem : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7011;
    enum : int {
        IDC_FORMAT = 7042,
        IDC_METHOD = 7043,
        IDC_NAME = 1089,
        IDC_FORMULA = 7051,
        IDC_PICK = 7053,
        IDC_NEW = 7054,
        IDC_ABORT = 7047,
    };

    // An empty caption keeps the template's.
    CDlgBlockAnalysisItem(CWnd* parent, const BlockColumnDef& column, const CString& caption);
    const BlockColumnDef& Result() const { return m_column; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void UpdateOk();
    void PickFormula();
    void NewFormula();

    BlockColumnDef m_column;
    CString m_caption;
};
