#pragma once
// CWexQZReportDlg: 港股期权, the report frame of the Hong Kong index and stock
// options: the underlying (index options of market 0x2300 or stock options
// of 0x2200), the column set, the contract month and the option table with
// the buy side left and the sell side right of the exercise price. No
// source of option quotes fills the table, which shows its columns only.
// One modeless window for the program.

#include <vector>

#include "core/StockCode.h"
#include "controls/OwnerDrawListCtrl.h"
#include "controls/PymBaseDialog.h"

class CStockInfo;

class CWexQZReportDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30859;
    static constexpr int kTable = 1001, kUnderlying = 1006, kColumnSet = 1007, kMonth = 1008, kShow = 1009,
                         kMode = 10351, kPick = 10003, kBuyLabel = 1003, kSellLabel = 1002, kLine = 1004;
    static constexpr int kMaxStockOptions = 20;

    CWexQZReportDlg(CWnd* parent, CWexQZReportDlg** instance);

    void BuildOptionColumns(int set);
    void AddUnderlying(CStockInfo* stock, uint16_t marketType);

    int Mode() const { return m_mode; }
    const std::vector<CStockInfo*>& StockOptions() const { return m_stockOptions; }
    const std::vector<CStockInfo*>& IndexOptions() const { return m_indexOptions; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnModeButton();
    afx_msg void OnPick();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnCompileDragData(WPARAM code, LPARAM record);
    DECLARE_MESSAGE_MAP()

private:
    void FillUnderlyings();
    void Layout();

    uint8_t m_mode = 0;
    StockCode m_lastUnderlying{};
    std::vector<CStockInfo*> m_stockOptions;  // not owned: the market tables'
    std::vector<CStockInfo*> m_indexOptions;
    COwnerDrawListCtrl m_table;
};

// Command 30270: the one window, made centred and shown, or focused.
void ShowHongKongOptions(CWnd* parent);
CWexQZReportDlg* GetHongKongOptionsWindow();
