/*
 * Leads the user through two pages, first the block and then its stocks, and saves the result.
 * OnNext takes the name from the block page and loads that block into the stock page; OnBack
 * returns without touching the chosen list. OnOK gathers both pages, enters a new block in a
 * catalogue and writes its codes. The pages are child dialogs kept in step with their titles by
 * index, and m_current and m_last decide which buttons work.
 */
#include "blocks/TUKBlockWIZDlg.h"

#include "blocks/BlockManageDlg.h"
#include "core/BlockFiles.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "platform/controls/MessageBox.h"

namespace {

// OnOK compares the block page's category text with these, so the spelling must match that page's
// own constants.
constexpr const char* kUserCategory = "自定义板块";
constexpr const char* kAllBlocks = "全部板块";

}  // namespace

BEGIN_MESSAGE_MAP(TUKBlockWIZDlg, CPymBaseDialog)
    ON_BN_CLICKED(TUKBlockWIZDlg::kNext, OnNext)
    ON_BN_CLICKED(TUKBlockWIZDlg::kBack, OnBack)
END_MESSAGE_MAP()

TUKBlockWIZDlg::TUKBlockWIZDlg(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

BOOL TUKBlockWIZDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_last = 0;
    // The presets go in before the page is created and filled, as both steps use them to show the
    // name and select the rows.
    m_blockPage.m_strCategory = m_strCategory;
    m_blockPage.m_strBlockName = m_strBlockName;
    m_blockPage.Create(TUKBlockPPageBlock::IDD, this);
    m_blockPage.FillCategoryList();
    AddPage(&m_blockPage, "选择板块");
    m_last = 1;
    m_stockPage.Create(TUKBlockPPageT::IDD, this);
    AddPage(&m_stockPage, "选择股票");
    SetWindowText(m_titles[0]);
    UpdateWizardButtons();
    return TRUE;
}

void TUKBlockWIZDlg::AddPage(CWnd* page, const CString& title)
{
    m_pages.push_back(page);
    m_titles.Add(title);
    CRect client;
    GetClientRect(&client);
    // With the margin of 10, a client area of 400 by 300 gives a page of 380 by 250, leaving 40
    // pixels free below it.
    page->MoveWindow(m_margin, m_margin, client.Width() - 2 * m_margin, client.Height() - 5 * m_margin);
    // The page is already counted here, so only the first one added is shown.
    page->ShowWindow(m_pages.size() == 1 ? SW_SHOW : SW_HIDE);
}

void TUKBlockWIZDlg::SetActivePage(int index)
{
    if (index == m_current || index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    m_pages[static_cast<size_t>(m_current)]->ShowWindow(SW_HIDE);
    m_current = index;
    m_pages[static_cast<size_t>(index)]->ShowWindow(SW_SHOW);
    SetWindowText(m_titles[index]);
}

void TUKBlockWIZDlg::UpdateWizardButtons()
{
    GetDlgItem(kBack)->EnableWindow(m_current != 0);
    GetDlgItem(kNext)->EnableWindow(m_current != m_last);
    GetDlgItem(IDOK)->EnableWindow(m_current == m_last);
}

void TUKBlockWIZDlg::OnNext()
{
    m_blockPage.ReadControls();
    const CString name = m_blockPage.m_strBlockName;
    if (name.IsEmpty()) {
        AfxMessageBox("请输入或选择维护的板块");
        return;
    }
    // Going back and forward with the same name keeps the edited list; only another name loads
    // again and replaces it.
    if (!m_loaded || name != m_loadedBlock) {
        m_stockPage.LoadBlock(name);
        m_loadedBlock = name;
        m_loaded = true;
    }
    m_strBlockName = name;
    // The title must be set before SetActivePage, which copies it to the window.
    m_titles.SetAt(m_current + 1, name + "维护");
    SetActivePage(m_current + 1);
    UpdateWizardButtons();
}

void TUKBlockWIZDlg::OnBack()
{
    SetActivePage(m_current - 1);
    UpdateWizardButtons();
}

void TUKBlockWIZDlg::OnOK()
{
    m_blockPage.ReadControls();
    m_strBlockName = m_blockPage.m_strBlockName;
    m_strCategory = m_blockPage.m_strCategory;
    const std::vector<CStockInfo*> stocks = m_stockPage.ChosenStocks();
    // Without a stock or a name nothing is written, and the wizard still closes with IDOK.
    if (!stocks.empty() && !m_strBlockName.IsEmpty()) {
        // A name the block folder cannot hold (one with a separator) is
        // neither catalogued nor closes the wizard, which keeps the chosen
        // stocks for another name.
        if (GetBlockFilePath(m_strBlockName).IsEmpty()) {
            AfxMessageBox("板块文件无法建立，请换一个板块名!", MB_OK | MB_ICONWARNING);
            return;
        }
        // A new block is entered in its category: "block.def" for a system
        // category, the user's catalogue otherwise.
        const bool system = m_strCategory != kUserCategory && m_strCategory != kAllBlocks;
        CPublicData* data = GetPublicData();
        // An existing block keeps its catalogue entry as it is; only its codes are written below.
        if (m_blockPage.m_bNewBlock) {
            if (system)
                ::WritePrivateProfileStringA(m_strCategory, m_strBlockName, "", BlockCataloguePath());
            else
                data->ModifyBlockEntry(BLOCK_ADD, m_strBlockName, m_strCategory);
        }
        std::vector<StockCode> codes;
        for (const CStockInfo* stock : stocks)
            codes.push_back(stock->m_code);
        // Codes the stock tables do not know were never shown here, so the
        // user cannot have dropped them: they stay, after the chosen ones.
        std::vector<StockCode> held;
        // Must be read before SaveBlockFile writes the block. If the file holds A, X, B, with X
        // unknown, and the user kept A and B, the result is A, B, X.
        ReadBlockRecords(m_strBlockName, held);
        for (const StockCode& code : held)
            if (!FindStockByCode(&code, FALSE))
                codes.push_back(code);
        // A failed write leaves the wizard open with the chosen stocks still in place.
        if (!data->SaveBlockFile(m_strBlockName, codes)) {
            AfxMessageBox("板块文件无法写入，所选股票未保存!", MB_OK | MB_ICONWARNING);
            return;
        }
    }
    EndDialog(IDOK);
}
