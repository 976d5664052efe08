#pragma once
// CDlgStockList ("测试股票"): the test stocks of a trading-system selection
// run. One fixed stock that cannot be removed, and further stocks added
// through the host's keyboard wizard or by dropping a stock on the dialog,
// removed with "删除". The caller hands in the fixed stock and the list and
// takes the list back after "确定" (never with the fixed stock in it).

#include <vector>

#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class CStockInfo;

class CDlgStockList : public CPymBaseDialog {
    DECLARE_DYNAMIC(CDlgStockList)
public:
    static constexpr UINT IDD = 7125;
    enum : int { IDC_ADD = 2, IDC_REMOVE = 3, IDC_CANCEL_BUTTON = 6, IDC_LIST = 7040 };

    explicit CDlgStockList(CWnd* parent);

    void SetStocks(CStockInfo* fixed, const std::vector<CStockInfo*>& stocks);
    void GetStocks(std::vector<CStockInfo*>& out) const { out = m_stocks; }
    // Appends the stock and its row: 0 with "重复加入" when its six code
    // characters are already listed (or are the fixed stock's).
    int AddStock(CStockInfo* stock);
    // "删除" on a row: the fixed stock's row stays ("固定股票，不能删除!").
    void RemoveRow(int row);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillList();
    // A key for the host's keyboard wizard; non-zero when the host took it.
    LRESULT SendKeyToHost(MSG* message);

    std::vector<CStockInfo*> m_stocks;  // the host's records, not owned
    CStockInfo* m_fixed = nullptr;
    CPymListCtrlBase m_list;
};
