/*
 * Keeps the vector of added stocks and the rows of the list control in step, with the fixed stock,
 * if there is one, in row 0 and outside the vector. SetStocks belongs before the dialog opens,
 * since only OnInitDialog fills the rows from it. Keys and the add button are passed to the host
 * window; a stock arrives as a drag message in WindowProc, which hands it to AddStock.
 */
#include "formgate/tools/backtest/DlgStockList.h"

#include <algorithm>
#include <cstring>

#include "core/StockInfo.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/ExchSettings.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/window/WinUser.h"

IMPLEMENT_DYNAMIC(CDlgStockList, CPymBaseDialog)

namespace {

constexpr WPARAM kHostKeyToWizard = 23;

// The host's keyboard request: the key's message and the window to place at.
struct KeyRecord {
    MSG* message;
    CWnd* window;
};

// Compares the code characters, not the pointers; null matches nothing, so a missing fixed stock
// never counts as a duplicate.
bool SameCode(const CStockInfo* a, const CStockInfo* b)
{
    return a && b && std::memcmp(a->m_code.m_szCode, b->m_code.m_szCode, sizeof a->m_code.m_szCode) == 0;
}

}  // namespace

CDlgStockList::CDlgStockList(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CDlgStockList::SetStocks(CStockInfo* fixed, const std::vector<CStockInfo*>& stocks)
{
    m_stocks = stocks;
    m_fixed = fixed;
}

BOOL CDlgStockList::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetStyleKind(2);
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 180);
    FillList();
    return TRUE;
}

void CDlgStockList::FillList()
{
    if (!m_list.m_hWnd)
        return;
    m_list.DeleteAllItems();
    if (m_fixed)
        m_list.InsertItem(m_list.GetItemCount(), m_fixed->GetName());
    // A null entry still gets an empty row, because RemoveRow works out the vector index from the
    // row number.
    for (CStockInfo* stock : m_stocks)
        m_list.InsertItem(m_list.GetItemCount(), stock ? stock->GetName() : CString());
}

int CDlgStockList::AddStock(CStockInfo* stock)
{
    if (!stock)
        return 0;
    const bool listed = SameCode(stock, m_fixed) ||
                        std::any_of(m_stocks.begin(), m_stocks.end(), [&](CStockInfo* s) { return SameCode(stock, s); });
    if (listed) {
        ::MessageBoxA(m_hWnd, "重复加入", "提示", MB_OK);
        return 0;
    }
    m_stocks.push_back(stock);
    // Without a window only the vector grows; FillList makes the row later.
    if (m_list.m_hWnd)
        m_list.InsertItem(m_list.GetItemCount(), stock->GetName());
    return 1;
}

void CDlgStockList::RemoveRow(int row)
{
    if (row < 0)
        return;
    if (row == 0 && m_fixed) {
        ::MessageBoxA(m_hWnd, "固定股票，不能删除!", "提示", MB_OK);
        return;
    }
    // With a fixed stock row 3 is index 2, without one it is index 3.
    const int index = m_fixed ? row - 1 : row;
    if (index >= static_cast<int>(m_stocks.size()))
        return;
    m_stocks.erase(m_stocks.begin() + index);
    if (m_list.m_hWnd)
        m_list.DeleteItem(row);
}

LRESULT CDlgStockList::SendKeyToHost(MSG* message)
{
    HWND host = ScreeningHostWindow();
    // The record lives on this stack frame, so its address is valid only during the call.
    KeyRecord record{message, GetParent()};
    return SendCompileData(host, kHostKeyToWizard, reinterpret_cast<LPARAM>(&record));
}

BOOL CDlgStockList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_ADD: {
            // The button has no key of its own, so it sends a WM_CHAR with character 0.
            MSG message{};
            message.hwnd = m_hWnd;
            message.message = WM_CHAR;
            SendKeyToHost(&message);
            return TRUE;
        }
        case IDC_REMOVE:
            RemoveRow(m_list.m_hWnd ? m_list.GetSelectionMark() : -1);
            return TRUE;
        // Additions and removals stay in m_stocks after a cancel, so the caller must check the
        // dialog's result before using GetStocks.
        case IDC_CANCEL_BUTTON:
            OnCancel();
            return TRUE;
        default: break;
        }
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

BOOL CDlgStockList::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) {
        // The host gets each key before the dialog does; a non-zero answer ends the key here,
        // without the dialog's own handling.
        if (SendKeyToHost(pMsg) != 0)
            return TRUE;
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

LRESULT CDlgStockList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetFormulaMessages().compileDragData) {
        const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
        if (!record)
            return -1;
        // The message carries a code; the list needs the host's own record for it. An unknown code
        // answers -1, while a refused duplicate still answers 0.
        CStockInfo* stock = HostFindStock(record->stock);
        if (!stock)
            return -1;
        AddStock(stock);
        return 0;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}
