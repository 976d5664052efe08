#pragma once
// Intelligent screening ("智能选股"): the screening formulas of
// IntelligentGroup.ini, in groups, run by the host over the market as one
// batch; the dialog stays hidden until the host says the batch has ended
// (code 4), then lists each group's formulas and shows a formula's
// selected stocks (from IntelligentSelect.ini) in the host's result grid.

#include <vector>

#include "formgate/tools/ScreeningHost.h"
#include "formula/engine/ConditionRecords.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"

class CDlgIntelligentSelStock : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7082;
    enum : int {
        IDC_GROUPS = 1080,
        IDC_FORMULAS = 7040,
        IDC_STATUS = 7074,
        IDC_NOTES = 1200,
        IDC_RESULTS = 10078,
        IDC_TO_BLOCK = 10079,
        IDC_TOGGLE_NOTES = 10080,
    };
    static constexpr WPARAM kStartBatch = 8;

    CDlgIntelligentSelStock(CWnd* parent, ExpressRequest* request, HWND owner);
    ~CDlgIntelligentSelStock() override;

    BOOL OnInitDialog() override;

    static CString GroupPath();

protected:
    void OnCancel() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    afx_msg void OnToBlock();
    afx_msg void OnToggleNotes();
    afx_msg void OnGroupChange(NMHDR* header, LRESULT* result);
    afx_msg void OnFormulaChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void StartBatch();
    void FillFormulas();
    void ShowFormula(int row);
    void FreeRows();

    CTabCtrl m_groups;
    CListCtrl m_formulas;
    std::vector<CString> m_groupNames;
    ConditionUnionList m_batch;
    StockRangeList m_ranges;
    ScreeningRequest m_request;
    HWND m_owner;
    bool m_started = false;
};
