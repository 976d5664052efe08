#pragma once
// CBlockIncludeDlg: the small modeless window that lists every block holding
// a stock, with each block's count of known stocks; "刷新" takes the stock
// of the active page and a double click shows a block's quotes. One lives
// for the whole program and is only hidden when closed.

#include "platform/controls/ListCtrl.h"
#include "controls/PymBaseDialog.h"

class CStockInfo;

class CBlockIncludeDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10069;
    static constexpr int kList = 7062;
    static constexpr int kRefresh = 3;

    // Makes the window over the parent and shows it.
    CBlockIncludeDlg(CStockInfo* stock, CWnd* parent);

    // 0 for a null stock (the kept one stays), else 1.
    int SetStock(CStockInfo* stock);
    // 0 without a stock, else 1 after the list was filled again.
    int RefreshBlockList();
    CListCtrl& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnRefresh();
    afx_msg void OnItemActivate(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl m_list;
    CStockInfo* m_stock = nullptr;
};

// The membership window of the page frames' 所属板块 (Ctrl+R).
void InstallBlockIncludeWindow();
