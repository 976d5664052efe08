#pragma once
// Indicator screening ("指标选股"): conditions on technical indicators,
// set in the condition editor and collected in the embedded combined-
// condition list (or one condition alone), run over the chosen ranges by
// the host, which shows its own progress; the dialog closes once the run
// is handed over. The host reads the run after the dialog has gone, so a
// run is handed over as a copy that stays alive until the host has taken
// a later run (and so stopped this one).

#include <memory>

#include "formgate/manager/FormulaTabCtrl.h"
#include "formgate/tools/ConditionEditor.h"
#include "formgate/tools/DlgUnionList.h"
#include "formgate/tools/ScreeningHost.h"
#include "controls/PymBaseDialog.h"

class CExpression;

// What a handed-over screening run reads: the request and everything it
// points to, owned together.
struct HandedScreeningRun {
    ScreeningRequest request;
    ConditionItem condition;
    ConditionUnionList unions;
    StockRangeList ranges;
    CString target;
};

// The runs handed to the host that it may still be reading.
size_t HandedScreeningRunCount();

class CDlgIndicatorSelStock : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7081;
    enum : int {
        IDC_TABS = 1080,
        IDC_LIST_PLACE = 7068,
        IDC_RUN_TEXT = 1364,
        IDC_EXACT_RIGHTS = 7106,
        IDC_FIND = 7003,
        IDC_RANGES = 1156,
        IDC_INTO_BLOCK = 1811,
    };

    CDlgIndicatorSelStock(CWnd* parent, ExpressRequest* request, HWND owner);
    ~CDlgIndicatorSelStock() override;

    BOOL OnInitDialog() override;

    CDlgUnionList& UnionList() { return m_unionList; }

protected:
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    afx_msg void OnOperatorChange();
    afx_msg void OnRanges();
    afx_msg void OnIntoBlock();
    afx_msg void OnFind();
    DECLARE_MESSAGE_MAP()

private:
    void SetupFormula(CExpression* formula);
    void CaptureInto(ConditionItem& condition) const;
    void ShowRunText();
    void Run();

    CFormulaTabCtrl m_tabs;
    CConditionEditor m_editor;
    CDlgUnionList m_unionList;
    StockRangeList m_ranges;
    CString m_target;
    ConditionItem m_condition;
    ScreeningRequest m_request;
    HWND m_owner;
};
