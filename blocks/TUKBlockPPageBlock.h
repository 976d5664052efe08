#pragma once
// TUKBlockPPageBlock: the block wizard's first page. A category list
// ("自定义板块", "全部板块" and the categories of "block.def") and the
// blocks of the chosen category; 新建板块 lets the user type a new name.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"

class TUKBlockPPageBlock : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10264;
    static constexpr int kNameEdit = 10370;
    static constexpr int kNewBlock = 10371;
    static constexpr int kCategoryList = 10129;
    static constexpr int kBlockList = 1038;

    explicit TUKBlockPPageBlock(CWnd* parent = nullptr);

    // The category list for the current category, then its blocks.
    void FillCategoryList();
    // The blocks of the category (empty: the selected one); the page's
    // block is selected when listed, else the first.
    void FillBlockList(const CString& category);
    // The name typed for a new block is taken; the page's values.
    void ReadControls();
    void OnNewBlock();

    CPymListCtrlBase& CategoryList() { return m_categories; }
    CPymListCtrlBase& BlockList() { return m_blocks; }

    CStringArray m_blockTitles;  // the ".blk" files of the block folder
    CString m_strBlockName;
    CString m_strCategory;
    BOOL m_bNewBlock = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void CollectBlockTitles();

    CPymListCtrlBase m_categories;
    CPymListCtrlBase m_blocks;
};
