#pragma once
// CExchPageOptimize ("参数优化"): one row per parameter combination of an
// optimisation, sortable by its figures; a row opens its result.

#include "formgate/tools/backtest/ExchPageBase.h"
#include "platform/controls/ListCtrl.h"

class CExchPageOptimize : public CExchPageBase {
public:
    static constexpr UINT IDD = 7121;
    enum : int { IDC_LIST = 7040, IDC_REOPTIMIZE = 7092, IDC_SAVE = 7093 };

    explicit CExchPageOptimize(CWnd* parent);
    BOOL OnInitPage() override;
    BOOL OnKillActive(int direction) override;
    void OnShowPage() override;
    CString Title() const override { return "参数优化"; }
    // The rows from the current test engine.
    void Refill();
    // The marked row's result in the sheet's result window.
    void ShowSelected();
    CListCtrl& List() { return m_list; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void Reoptimize();
    CListCtrl m_list;
};
