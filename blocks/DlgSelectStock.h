#pragma once
// CDlgSelectStock: the modal stock picker. Tabs fill a category list (or the
// block tree in its place); a choice there fills the stock list; a picked
// stock is delivered as the opener's mode flags say: overlaid on the active
// page, switched to in the page, written into the link record, or collected
// with the other selected stocks.

#include <cstdint>

#include "platform/base/Array.h"
#include "platform/controls/TabCtrl.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/gdi/ImageList.h"
#include "ui/controls/PymBaseDialog.h"
#include "ui/controls/PymListCtrlBase.h"

class CStockInfo;
class CQKChildFrame;
struct ViewLinkInfo;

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

    explicit CDlgSelectStock(CWnd* parent);
    ~CDlgSelectStock() override;

    uint16_t m_wMode = 0;
    ViewLinkInfo* m_pLink = nullptr;
    // Market filter: 0 for all markets, else only its class is compared.
    uint16_t m_wMarket = 0;
    CPtrArray* m_pMulti = nullptr;

    // Delivers a stock by the first of the overlay, switch, multi and
    // return-code flags set; 1 when delivered.
    int PickStock(CStockInfo* stock);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeChange(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool Has(uint16_t flag) const { return (m_wMode & flag) != 0; }
    bool AllMarkets() const { return m_wMarket == 0 || (m_wMarket & 0xF000) == 0x1000; }
    CQKChildFrame* ActiveFrame() const;
    void FillCategoryList(const uint16_t* excluded, int excludedCount);
    void FillBlockTree();
    void FillUserBlocks();
    void FillRangeTab();
    void ShowBlock(const CString& name);
    void ShowCategory(uint16_t type);
    void ShowOverlayIndexes();
    void AddStock(CStockInfo* stock);
    void SelectFirst(CListCtrl& list);
    void UpdateOk();
    void Layout();

    CPymListCtrlBase m_stocks;
    CPymListCtrlBase m_categories;
    CTabCtrl m_tabs;
    CStringArray m_categoryNames;
    CTreeCtrl m_tree;
    CImageList m_treeImages;
    bool m_fillingTree = false;
};
