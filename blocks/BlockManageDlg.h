#pragma once
// CBlockManageDlg: the block manager. Categories on the left ("自定义板块"
// and the categories of "block.def"), the blocks of the chosen category,
// and the stocks of the chosen block; the user's blocks are created,
// renamed, cleared, deleted and given stocks here, each change written to
// the block files at once. The mode sets the caption, the layout and what
// OK does: 2 adds to a block, 4 views the system blocks, 8 edits the
// user's blocks, 0x40 picks a block for a screening's result.

#include <vector>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

struct DragDataRecord;

class CBlockManageDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 1098;
    static constexpr int kStockList = 1037;
    static constexpr int kBlockList = 1038;
    static constexpr int kCategoryList = 10129;
    static constexpr int kCountText = 1309;
    static constexpr int kFieldGroup = 10178;

    CBlockManageDlg(int mode, CWnd* parent);

    CPymListCtrlBase& CategoryList() { return m_categories; }
    CPymListCtrlBase& BlockList() { return m_blocks; }
    CPymListCtrlBase& StockList() { return m_stocks; }
    const CString& GetCurrentCategory() const { return m_category; }
    CString SelectedBlock() const;

    void FillCategoryList();
    // The blocks of a category (empty: the selected one); the first is shown.
    void ShowCategory(const CString& name);
    // The stocks of a block (empty: the selected one).
    void ShowBlockStocks(const CString& name);
    void UpdateButtons();

    // The button commands; each works on the selected block or stock.
    void OnNewBlock();
    void OnRenameBlock();
    void OnClearBlock();
    void OnDeleteBlock();
    void OnRemoveStock();
    // 增加代码: stocks picked in the stock picker join the selected block.
    void OnAddStocks();
    // 板块向导: the block wizard on the selected category and block.
    void OnBlockWizard();
    void OnDeleteCategory();
    // A stock typed through the keyboard wizard joins the selected block.
    void AddStockToBlock(const StockCode& code);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDragData(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFieldGroupChange();
    afx_msg void OnBeginBlockLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnEndBlockLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnBeginCategoryLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool IsUserCategory() const;
    int ModeBits() const { return m_modeBits & 0xFF; }
    void SelectItem(CListCtrl& list, int item);
    void ShowCount(const CString& block, int count);
    void NotifyBlocksChanged();
    // "加入到板块": the stock the active page shows joins the block.
    void AddActivePageStock(const CString& block);
    // A block moved between categories by a drop on the category list.
    LRESULT DropBlockOnCategory(CPoint screen);
    LRESULT DragOverCategory(CPoint screen);
    void FillFieldGroups();
    // The field group a block's report shows, selected in the combo.
    void SelectFieldGroupOf(const CString& block);

    CPymListCtrlBase m_blocks;
    CString m_countText;
    CPymListCtrlBase m_stocks;
    CPymListCtrlBase m_categories;
    int m_mode;
    CString m_editedBlock;
    CWnd* m_parent;
    CComboBox m_fieldGroups;
    int m_modeBits;
    CString m_category;
    CStringArray m_systemCategories;
};

// The catalogue files of the block folder.
CString BlockCataloguePath();   // "block.def": the system categories
CString UserCataloguePath();    // "UsrDefblock.def": the user's categories
