/*
 * Combines two stock blocks by union, difference or intersection and lets the user trim the result
 * and save it to a block. Blocks are chosen in the modal block manager, whose answer arrives in
 * OnCompileData; m_pending, set before each opening, tells whether the name is the first operand,
 * the second, or the target for saving. The operand names live in the dialog's controls and are
 * read back for the calculation. The result lives in the list rows, whose item data holds the
 * stock pointers that saving collects.
 */
#include "blocks/BlockCalDlg.h"

#include <algorithm>

#include "blocks/BlockManageDlg.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/FunctionCommands.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr WPARAM kBlockChosen = 2;
constexpr int kChooseBlockMode = 32;
constexpr int kSaveToBlockMode = 16;
constexpr UINT kCommand = 30020;

std::vector<CStockInfo*> BlockStocks(const CString& name)
{
    CPtrArray stocks;
    GetPublicData()->LoadUserBlockFile(&stocks, name, FALSE, nullptr, nullptr, nullptr);
    std::vector<CStockInfo*> list;
    for (INT_PTR i = 0; i < stocks.GetSize(); ++i)
        list.push_back(static_cast<CStockInfo*>(stocks[i]));
    return list;
}

// Asks for a membership check by code instead of a list: no output array is passed, and only a
// return of exactly 1 counts as held. The stock must not be null.
bool BlockHolds(const CString& block, const CStockInfo* stock)
{
    return GetPublicData()->LoadUserBlockFile(nullptr, block, TRUE, &stock->m_code, nullptr, nullptr) == 1;
}

}  // namespace

// With first = {A, B} and second = {B, C}, union gives A, B, C, difference gives A and
// intersection gives B. Union keeps the first block's order and appends the newcomers;
// intersection follows the second block's order.
std::vector<CStockInfo*> CombineBlocks(const CString& first, const CString& second, BlockOperation operation)
{
    std::vector<CStockInfo*> result = BlockStocks(first);
    // Names differing only in case count as the same block, so union and intersection are the
    // block itself and difference is empty, with no lookup per stock.
    if (first.CompareNoCase(second) == 0) {
        if (operation == BlockOperation::Difference)
            result.clear();
        return result;
    }
    switch (operation) {
    case BlockOperation::Union:
        for (CStockInfo* stock : BlockStocks(second))
            if (!BlockHolds(first, stock))
                result.push_back(stock);
        break;
    case BlockOperation::Difference:
        std::erase_if(result, [&second](const CStockInfo* stock) { return BlockHolds(second, stock); });
        break;
    case BlockOperation::Intersection:
        result.clear();
        for (CStockInfo* stock : BlockStocks(second))
            if (BlockHolds(first, stock))
                result.push_back(stock);
        break;
    }
    return result;
}

BEGIN_MESSAGE_MAP(CBlockCalDlg, CPymBaseDialog)
    ON_BN_CLICKED(CBlockCalDlg::kChooseFirst, OnChooseFirst)
    ON_BN_CLICKED(CBlockCalDlg::kChooseSecond, OnChooseSecond)
    ON_CBN_SELCHANGE(CBlockCalDlg::kOperation, OnOperationChange)
    ON_BN_CLICKED(CBlockCalDlg::kCalculate, OnCalculate)
    ON_BN_CLICKED(CBlockCalDlg::kDeleteStock, OnDeleteStock)
    ON_BN_CLICKED(CBlockCalDlg::kAddToBlock, OnAddToBlock)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
END_MESSAGE_MAP()

CBlockCalDlg::CBlockCalDlg(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CBlockCalDlg::Enable(int id, bool on)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on);
}

BOOL CBlockCalDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_result.SubclassDlgItem(kResult, this);
    m_result.ShowWindow(SW_SHOW);
    if (auto* operation = static_cast<CComboBox*>(GetDlgItem(kOperation)))
        operation->SetCurSel(0);
    m_result.InsertColumn(0, "股票代码", LVCFMT_CENTER, 80);
    m_result.InsertColumn(1, "股票名称", LVCFMT_CENTER, 80);
    m_result.SetExtendedStyle(m_result.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_result.DeleteAllItems();
    for (int id : {kCalculate, kDeleteStock, kAddToBlock})
        Enable(id, false);
    Enable(kChooseSecond, true);
    GetDlgItem(kChooseFirst)->SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog give it to its default control.
    return FALSE;
}

void CBlockCalDlg::OnOperationChange()
{
    Enable(kCalculate, true);
    // GetCurSel gives -1 with nothing selected, which the clamp turns into 0. The cast relies on
    // the combo's entries being in the order of the enum's values.
    if (auto* operation = static_cast<CComboBox*>(GetDlgItem(kOperation)))
        m_operation = static_cast<BlockOperation>(std::clamp(operation->GetCurSel(), 0, 2));
}

// Empties the result but keeps both chosen names and their flags, so a calculation can be run on
// them again.
void CBlockCalDlg::ResetResult()
{
    m_result.DeleteAllItems();
    Enable(kChooseFirst, true);
    Enable(kChooseSecond, true);
    Enable(kDeleteStock, false);
    Enable(kAddToBlock, false);
    SetDlgItemText(kResultLabel, "计算结果:");
}

void CBlockCalDlg::OnChooseFirst()
{
    m_pending = 1;
    if (CBlockManageDlg(kChooseBlockMode, this).DoModal() == IDOK)
        ResetResult();
    Enable(kCalculate, m_firstChosen && m_secondChosen);
}

void CBlockCalDlg::OnChooseSecond()
{
    m_pending = 2;
    if (CBlockManageDlg(kChooseBlockMode, this).DoModal() == IDOK)
        Enable(kChooseSecond, true);
    Enable(kCalculate, m_firstChosen && m_secondChosen);
}

LRESULT CBlockCalDlg::OnCompileData(WPARAM wParam, LPARAM lParam)
{
    const auto* name = reinterpret_cast<const CString*>(lParam);
    if (wParam != kBlockChosen || !name)
        return 0;
    switch (m_pending) {
    case 1:
        SetDlgItemText(kFirstName, *name);
        m_firstChosen = 1;
        return 0;
    case 2:
        SetDlgItemText(kSecondName, *name);
        m_secondChosen = 1;
        return 0;
    case 3: {
        CPtrArray stocks;
        for (int row = 0; row < m_result.GetItemCount(); ++row)
            if (auto* stock = reinterpret_cast<CStockInfo*>(m_result.GetItemData(row)))
                stocks.Add(stock);
        GetPublicData()->SaveBlockFile(*name, 1, &stocks);
        return 1;
    }
    default:
        return 0;
    }
}

void CBlockCalDlg::OnCalculate()
{
    // Stays disabled after this handler returns, until the operation changes or a block chooser
    // closes with both operands set. The check below is still needed, because OnOperationChange
    // enables the button without looking at the operands.
    Enable(kCalculate, false);
    if (!m_firstChosen || !m_secondChosen) {
        const char* text = !m_firstChosen && !m_secondChosen ? "请选择两个股票组合!"
                           : !m_firstChosen                  ? "请选择组合一!"
                                                             : "请选择组合二!";
        MessageBox(text, "提示：", MB_OK | MB_ICONINFORMATION);
        Enable(kChooseFirst, true);
        return;
    }
    CString first, second;
    GetDlgItemText(kFirstName, first);
    GetDlgItemText(kSecondName, second);
    ShowResult(CombineBlocks(first, second, m_operation));
    Enable(kChooseFirst, true);
    Enable(kChooseSecond, true);
}

void CBlockCalDlg::ShowResult(const std::vector<CStockInfo*>& stocks)
{
    CString label;
    label.Format("计算结果:共 %4d 只股票", static_cast<int>(stocks.size()));
    SetDlgItemText(kResultLabel, label);
    m_result.DeleteAllItems();
    Enable(kDeleteStock, !stocks.empty());
    Enable(kAddToBlock, !stocks.empty());
    for (CStockInfo* stock : stocks) {
        const int row = m_result.InsertItem(m_result.GetItemCount(), stock->GetCode());
        m_result.SetItemText(row, 1, TruncateUtf8ToGbkBytes(stock->GetName().GetString(), 8).c_str());
        m_result.SetItemData(row, reinterpret_cast<DWORD_PTR>(stock));
    }
}

void CBlockCalDlg::OnDeleteStock()
{
    const int row = m_result.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        if (MessageBox("确认要删除全部的结果？", "提示", MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
            ResetResult();
        return;
    }
    m_result.DeleteItem(row);
    const int left = m_result.GetItemCount();
    if (left > 0) {
        // The selection stays at the same index, which now holds the following stock, or moves to
        // the new last row: deleting row 4 of rows 0 to 4 leaves 4 rows and selects row 3.
        const int next = std::min(row, left - 1);
        m_result.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    CString label;
    label.Format("删除结果:还有 %4d 只股票", left);
    SetDlgItemText(kResultLabel, label);
    Enable(kDeleteStock, left > 0);
    Enable(kAddToBlock, left > 0);
}

void CBlockCalDlg::OnAddToBlock()
{
    if (m_result.GetItemCount() == 0) {
        MessageBox("没有要加入到板块的股票!", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_pending = 3;
    CBlockManageDlg(kSaveToBlockMode, this).DoModal();
}

void InstallBlockCalculator()
{
    // Each command builds a new dialog, so chosen blocks and results do not carry over from one
    // opening to the next.
    RegisterFunctionCommand(kCommand, [](CQKChildFrame&, UINT) { CBlockCalDlg().DoModal(); });
}
