#pragma once
// CDlgSingleExchCalcResult ("评测结果"): the result of one trading-system
// test, or of one row of an optimisation, on five tabs: summary, detail,
// trades, settings and notice; with more than one stock a list picks the
// stock (row 0 all of them).

#include "formgate/tools/backtest/RichEditCtrlEx.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"

class CExchCalcMain;

class CDlgSingleExchCalcResult : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7120;
    enum : int {
        IDC_REPORT = 50004,
        IDC_TABS = 7038,
        IDC_TRADES = 7088,
        IDC_STOCKS = 7089,
        IDC_SAVE = 7056,
        IDC_CLOSE = 7087,
    };

    explicit CDlgSingleExchCalcResult(CWnd* parent);
    // Binds the engine (none: the program-wide one); -1 without any.
    int Bind(CExchCalcMain* engine, int item);
    // Shows the item's result from tab "摘要" with all stocks.
    void ShowItem(int item);

    CRichEditCtrlEx& Report() { return m_report; }
    CTabCtrl& Tabs() { return m_tabs; }
    CListCtrl& Trades() { return m_trades; }
    CListCtrl& Stocks() { return m_stocks; }
    CString TabText() const;
    int SelectedStock() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

private:
    void ShowContent();
    void Layout();

    CRichEditCtrlEx m_report;
    CTabCtrl m_tabs;
    CListCtrl m_trades;
    CListCtrl m_stocks;
    CExchCalcMain* m_engine = nullptr;
    int m_item = 0;
    bool m_tabsMade = false;
};
