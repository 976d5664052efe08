#pragma once
// CBlockBatch ("批量操作"): the stocks shown on the report page, each with a
// check mark; 加入到板块 chooses a block in the block manager and the ticked
// stocks are appended to it.

#include <vector>

#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class CStockInfo;

class CBlockBatch : public CPymBaseDialog {
    DECLARE_DYNAMIC(CBlockBatch)
public:
    static constexpr UINT IDD = 10081;
    static constexpr int kList = 10192;
    static constexpr int kAdd = 10191;
    static constexpr int kCheckAll = 5;
    static constexpr int kCheckNone = 4;

    // The stocks of the report page's visible rows, in row order.
    CBlockBatch(CWnd* parent, std::vector<CStockInfo*> stocks);

    CPymListCtrlBase& List() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    afx_msg void OnAdd();
    afx_msg void OnCheckAll();
    afx_msg void OnCheckNone();
    afx_msg LRESULT OnCheckChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCompileData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateAddButton();
    void LoadGridStocks();
    void CheckAll(bool checked);

    CPymListCtrlBase m_list;
    std::vector<CStockInfo*> m_stocks;
};

// The rows a report grid shows from its first visible one (the first rows
// up to 30 when the grid stands at its top with at most 3 rows in view).
std::vector<CStockInfo*> VisiblePageStocks(const std::vector<const CStockInfo*>& rows, int topRow, int visibleRows);
