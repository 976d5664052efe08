#pragma once
// TUKBlockWIZDlg: the block wizard. Page one chooses (or names) a block in
// a category, page two composes its stocks; 完成 writes the block file and,
// for a new block, its catalogue entry. The opener presets the category and
// the block name and reads the name back after OK.

#include <vector>

#include "blocks/TUKBlockPPageBlock.h"
#include "blocks/TUKBlockPPageT.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class TUKBlockWIZDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10263;
    static constexpr int kBack = 12323;
    static constexpr int kNext = 12324;

    explicit TUKBlockWIZDlg(CWnd* parent = nullptr);

    void AddPage(CWnd* page, const CString& title);
    void SetActivePage(int index);
    void UpdateWizardButtons();
    int GetActiveIndex() const { return m_current; }
    TUKBlockPPageBlock& BlockPage() { return m_blockPage; }
    TUKBlockPPageT& StockPage() { return m_stockPage; }

    void OnNext();
    void OnBack();

    CString m_strBlockName;
    CString m_strCategory;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    int m_margin = 10;
    int m_current = 0;
    int m_last = 0;
    TUKBlockPPageBlock m_blockPage;
    TUKBlockPPageT m_stockPage;
    std::vector<CWnd*> m_pages;
    CStringArray m_titles;
    // The block whose stocks the chosen list holds.
    CString m_loadedBlock;
    bool m_loaded = false;
};
