/*
 * Lets the user tick stocks taken from a report page and append the ticked ones to a block.
 * VisiblePageStocks picks the stocks from the page's rows, and the dialog lists them, keeping each
 * stock's pointer in its row's item data. The add button opens the block manager modally; the
 * chosen block's name comes back in a registered message, on which the ticked rows are collected
 * and saved.
 */
#include "blocks/BlockBatch.h"

#include <algorithm>

#include "blocks/BlockManageDlg.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/DataExchange.h"

namespace {

constexpr WPARAM kBlockChosen = 2;
constexpr int kAddToBlockMode = 2;
constexpr BYTE kCheckList = 18;
constexpr int kShortList = 3;
constexpr int kShortListRows = 30;

}  // namespace

// Positions are clamped, so an empty page or a top row past the end yields no stocks, and null
// rows are skipped. With 12 rows, topRow 5 and visibleRows 20, rows 5 to 11 are returned; topRow 0
// with visibleRows 3 asks for 30 rows and gets all 12.
std::vector<CStockInfo*> VisiblePageStocks(const std::vector<const CStockInfo*>& rows, int topRow, int visibleRows)
{
    const int size = static_cast<int>(rows.size());
    const int first = std::clamp(topRow, 0, size);
    const int count = first == 0 && visibleRows <= kShortList ? kShortListRows : std::max(visibleRows, 0);
    std::vector<CStockInfo*> stocks;
    for (int row = first; row < std::min(size, first + count); ++row)
        if (rows[row])
            stocks.push_back(const_cast<CStockInfo*>(rows[row]));
    return stocks;
}

IMPLEMENT_DYNAMIC(CBlockBatch, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CBlockBatch, CPymBaseDialog)
    ON_BN_CLICKED(CBlockBatch::kAdd, OnAdd)
    ON_BN_CLICKED(CBlockBatch::kCheckAll, OnCheckAll)
    ON_BN_CLICKED(CBlockBatch::kCheckNone, OnCheckNone)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCheckChange)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

CBlockBatch::CBlockBatch(CWnd* parent, std::vector<CStockInfo*> stocks)
    : CPymBaseDialog(IDD, parent), m_stocks(std::move(stocks))
{
}

void CBlockBatch::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
}

BOOL CBlockBatch::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    GetDlgItem(kAdd)->EnableWindow(FALSE);
    m_list.ShowWindow(SW_SHOW);
    m_list.SetStyleKind(kCheckList);
    m_list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SINGLESEL);
    m_list.InsertColumn(0, "股票代码", LVCFMT_CENTER, 80);
    m_list.InsertColumn(1, "股票名称", LVCFMT_CENTER, 80);
    LoadGridStocks();
    return TRUE;
}

void CBlockBatch::LoadGridStocks()
{
    for (CStockInfo* stock : m_stocks) {
        const int item = m_list.InsertItem(m_list.GetItemCount(), stock->GetCode(), 0);
        // OnCompileData casts this back to a CStockInfo pointer, so the stocks must stay alive
        // while the dialog is open.
        m_list.SetItemData(item, reinterpret_cast<DWORD_PTR>(stock));
        m_list.SetItemText(item, 1, TruncateUtf8ToGbkBytes(stock->GetName().GetString(), 8).c_str());
    }
}

// Rescans the list and stops at the first ticked row; an empty list leaves the button disabled.
void CBlockBatch::UpdateAddButton()
{
    bool any = false;
    for (int item = 0; item < m_list.GetItemCount() && !any; ++item)
        any = m_list.IsChecked(item);
    GetDlgItem(kAdd)->EnableWindow(any);
}

void CBlockBatch::CheckAll(bool checked)
{
    for (int item = 0; item < m_list.GetItemCount(); ++item)
        m_list.SetChecked(item, checked);
    UpdateAddButton();
}

void CBlockBatch::OnCheckAll() { CheckAll(true); }

void CBlockBatch::OnCheckNone() { CheckAll(false); }

LRESULT CBlockBatch::OnCheckChange(WPARAM, LPARAM)
{
    UpdateAddButton();
    return 0;
}

void CBlockBatch::OnAdd() { CBlockManageDlg(kAddToBlockMode, this).DoModal(); }

LRESULT CBlockBatch::OnCompileData(WPARAM wParam, LPARAM lParam)
{
    const auto* block = reinterpret_cast<const CString*>(lParam);
    // Other uses of this message and a null name are turned away before the name is read.
    if (wParam != kBlockChosen || !block)
        return 0;
    CPtrArray ticked;
    for (int item = 0; item < m_list.GetItemCount(); ++item)
        if (m_list.IsChecked(item))
            ticked.Add(reinterpret_cast<CStockInfo*>(m_list.GetItemData(item)));
    GetPublicData()->SaveBlockFile(*block, 1, &ticked);
    // The block manager leaves the page's own stock alone.
    return 1;
}
