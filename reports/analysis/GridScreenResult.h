#pragma once
// CGridScreenResult: the stocks a screening of the formula library selects,
// shown inside the library's screening window. The rows are ordinary quote
// rows; the result store adds the screening's computed columns.

#include "reports/analysis/GridReportAnalysisBase.h"

class CGridScreenResult : public CGridReportAnalysisBase {
    DECLARE_DYNCREATE(CGridScreenResult)
public:
    CGridScreenResult();
    ~CGridScreenResult() override;

    // 30074 to 30078 (the library's request, 0 for none): the rows and
    // results cleared, the request copied; the grid's own request record
    // is the answer, which the page frame runs. Without a request the
    // screening the grid took last runs again; 0 when it has taken none.
    LRESULT OnReportCommand(WPARAM code, LPARAM data) override;
    // The quotes of the rows asked for; the result block saved when named.
    void EndCalculation() override;
    // Emptied, and the page frame asked to run the screening again.
    void RebuildGrid() override;
    // "条件选股,共选中 12 个，选中率 3%。 " and the like, by the command.
    void ShowExtraText() override;
    // In the screening window no page's bar shows the texts: the grid
    // keeps them.
    void ShowBarText(UINT id, const CString& text) override;
    bool CanSwitchTabGroup() override { return true; }
    void OnHeaderClick(GridCellID cell, int direction) override;

    const CString& GetResultBlockName() const { return m_blockName; }

protected:
    // The column set of the tab from "TableColGroup.cfg", or the 19 default
    // columns; then the screening's result columns.
    void ResetColumns() override;

    // The grid lives in the library's window, not in a page view that would
    // hand it the answers: it takes every packet as a data window while it
    // exists, and keeps those that carry its key (its rows' quotes) and the
    // pushed ones.
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy() override;
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CString m_blockName;
    bool m_screened = false;  // a screening's request was taken
    ConditionItem m_condition;
    ConditionUnionList m_unions;
};
