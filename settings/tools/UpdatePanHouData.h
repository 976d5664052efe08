#pragma once
// The server data correction dialog ("修改服务器数据"): the operator picks a
// stock (typed into the code edit, through the keyboard wizard) and types
// one bar of it; "修改到服务器" hands the bar to the download dialog that
// opened it, which confirms and replaces the bar on the server.

#include "core/KLineRecord.h"
#include "core/StockInfo.h"
#include "platform/controls/Controls.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymEdit.h"

class CDataDownload;

class CUpdatePanHouData : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30862;
    static constexpr int kCode = 10036;
    static constexpr int kDate = 10132;
    static constexpr int kFirstValue = 1158;  // open, high, low, close, volume, amount
    static constexpr int kClear = 1016;
    static constexpr int kSend = 1017;

    CUpdatePanHouData(CDataDownload* creator, int operation);

    BOOL CreateModeless() override;
    // The bar the edits describe, prices in the stock's unit.
    KLineRecord BuildBar() const;
    const CStockInfo& ChosenStock() const { return m_stock; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnClear();
    afx_msg void OnSend();
    afx_msg LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CPymEdit m_code;
    CDataDownload* m_creator;
    int m_operation;
    CStockInfo m_stock;
    CPymEdit m_date;
    CPymEdit m_values[6];
};
