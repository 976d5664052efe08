#pragma once
// CDlgSelectStock: the stock picker. Tabs of categories (sub-markets), system
// blocks (a tree by category) and user blocks on the left, the stocks of the
// chosen entry on the right; the opener's mode flags decide what a pick
// does: overlay the stock on the page, switch the page to it, return its
// code, deliver several stocks (the block manager's 增加代码), or choose a
// range (a category or a block) into the opener's link record.

#include <vector>

#include "draw/base/PageStockRecord.h"
#include "platform/base/Array.h"
#include "platform/controls/TabCtrl.h"
#include "platform/controls/TreeCtrl.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class CStockInfo;

class CDlgSelectStock : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 1099;
    static constexpr int kStockList = 1037;
    static constexpr int kCategoryList = 1038;
    static constexpr int kTabs = 1100;
    static constexpr int kBlockTree = 10306;

    // Mode flags, in the high byte of the mode word.
    static constexpr uint16_t kOverlay = 0x0100;
    static constexpr uint16_t kSwitch = 0x0200;
    static constexpr uint16_t kReturnCode = 0x0800;
    static constexpr uint16_t kRange = 0x1000;
    static constexpr uint16_t kMulti = 0x2000;

    explicit CDlgSelectStock(CWnd* parent = nullptr);

    uint16_t m_wMode = 0;
    // The opener's record (return-code and range modes).
    PageStockRecord* m_pLink = nullptr;
    // 0: every market; otherwise only markets of its class.
    uint16_t m_wMarketFilter = 0;
    // The opener's list of picked stocks (multi mode).
    std::vector<CStockInfo*>* m_pMulti = nullptr;

    // Delivers one stock by the first mode flag set of overlay, switch,
    // multi (every selected stock then) and return code; 1 when delivered.
    int PickStock(CStockInfo* stock);

    CPymListCtrlBase& StockList() { return m_stocks; }
    CPymListCtrlBase& CategoryList() { return m_categories; }
    CTabCtrl& Tabs() { return m_tabs; }
    CTreeCtrl& BlockTree() { return m_tree; }
    // Shows the tab's list (what a click on the tab does).
    void ShowTab(int tab);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDragData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool InMode(uint16_t flag) const { return (m_wMode & flag) != 0; }
    bool FilterTakesBlocks() const { return m_wMarketFilter == 0 || (m_wMarketFilter & 0xF000) == 0x1000; }
    void FillCategoryList(const std::vector<uint16_t>& excluded);
    void FillBlockTree();
    void FillUserBlocks();
    void LoadBlock(const CString& name);
    void LoadSubMarket(uint16_t type);
    void AddStockItem(CStockInfo* stock);
    void SelectFirst(CListCtrl& list);
    void EnableOk();
    void Layout();

    CPymListCtrlBase m_stocks;
    CPymListCtrlBase m_categories;
    CTabCtrl m_tabs;
    CStringArray m_categoryNames;
    CTreeCtrl m_tree;
    bool m_overlayTab = false;
};
