/*
 * Lets the user choose the stocks of a test, the money, the fee rate and the limits for trading
 * many stocks from one pool. The list on screen mirrors m_stocks, while m_market holds the
 * settings that are handed on; SaveControls joins the two and adds the stocks of the ranges in
 * m_ranges. Stock lookups, typed keys and range requests go to the host window through messages,
 * and its range picks and dropped stocks come back through WindowProc. The fee rate lives outside
 * m_market, in the record returned by ExchShared.
 */
#include "formgate/tools/backtest/ExchPageMarket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/wizard/PageSheetDialog.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"

namespace {

// Request codes sent as wParam of the compileData message. Find takes the address of a StockCode
// and answers with a CStockInfo pointer, the key request takes a KeyToWizard, and the range
// request takes the range pointers and answers with an array of stocks.
constexpr WPARAM kHostFindStock = 19;
constexpr WPARAM kHostKeyToWizard = 23;
constexpr WPARAM kHostRangeStocks = 67;
// The controls that matter only when all stocks share one pool; ShowManyGroup switches them
// together.
constexpr int kManyControls[] = {CExchPageMarket::IDC_MAX_HOLD,  CExchPageMarket::IDC_HOLD_LABEL,
                                 CExchPageMarket::IDC_HOLD_UNIT, CExchPageMarket::IDC_MANY_GROUP,
                                 CExchPageMarket::IDC_BUY_ALL,   CExchPageMarket::IDC_BUY_SOME,
                                 CExchPageMarket::IDC_BUYS_UNIT, CExchPageMarket::IDC_MAX_BUYS};

// The key record of "Compile Data" 23: the message and the window the wizard belongs to.
struct KeyToWizard {
    // Both pointers are borrowed. The callers build the record on the stack, so it is valid only
    // until SendHost returns.
    MSG* message;
    CWnd* window;
};


}  // namespace

CExchPageMarket::CExchPageMarket(CWnd* parent) : CExchPageBase(IDD, parent) { m_part = &m_market; }

// Replaces m_market but not m_stocks. The visible list is filled in OnInitDialog, and SaveControls
// later overwrites m_market.stocks with it.
int CExchPageMarket::AttachSettings(const ExchSettingPart& part)
{
    const auto* market = dynamic_cast<const ExchMarketSet*>(&part);
    if (!market)
        return 0;
    m_market = *market;
    return 1;
}

// Returns 0 when there is no live host window, so callers treat 0 as "no answer". The send waits
// for the host to finish, which is why callers may pass addresses of local variables.
LRESULT CExchPageMarket::SendHost(WPARAM code, LPARAM data) const
{
    HWND host = GetFormgateHostWindow();
    return host && ::IsWindow(host) ? ::SendMessageA(host, GetFormulaMessages().compileData, code, data) : 0;
}

// The list control needs its window and columns before Load, because Load ends by filling the
// rows. The starting stocks come from the current test engine if there is one.
BOOL CExchPageMarket::OnInitDialog()
{
    CExchPageBase::OnInitDialog();
    if (const CExchCalcMain* engine = CurrentTestEngine())
        m_stocks = engine->Settings().market.stocks;
    if (m_stocks.empty()) {
        // With no stocks from the engine the list starts with code 000001, provided the host finds
        // it; otherwise it stays empty.
        StockCode code;
        code.Set(0x1201, "000001");
        if (auto* stock = reinterpret_cast<CStockInfo*>(SendHost(kHostFindStock, reinterpret_cast<LPARAM>(&code))))
            m_stocks.push_back(stock);
    }
    m_list.SubclassDlgItem(IDC_STOCKS, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "股票代码", LVCFMT_LEFT, 70);
    m_list.InsertColumn(1, "股票名称", LVCFMT_LEFT, 70);
    // These controls are hidden but still in use: Load sets the random and sort-order buttons and
    // SaveControls reads them back, so their settings survive a visit to the page.
    for (int id : {IDC_RANK_LABEL, IDC_RANDOM, IDC_BY_VALUE, IDC_DESCENDING, IDC_ASCENDING, IDC_RANK_TEXT, IDC_GROUP,
                   IDC_GROUP_NAMES})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(SW_HIDE);
    Load();
    ShowManyGroup(!m_market.singleStock);
    if (CWnd* add = GetDlgItem(IDC_ADD))
        add->EnableWindow(TRUE);
    if (CWnd* remove = GetDlgItem(IDC_DELETE))
        remove->EnableWindow(FALSE);
    return TRUE;
}

void CExchPageMarket::Load()
{
    CheckRadioButton(IDC_SINGLE, IDC_MARKET, m_market.singleStock ? IDC_SINGLE : IDC_MARKET);
    // Each pair of opposite buttons is set explicitly on both sides, so exactly one of the two is
    // checked.
    CheckDlgButton(IDC_BUY_ALL, m_market.buyAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BUY_SOME, m_market.buyAll ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_RANDOM, m_market.random ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BY_VALUE, m_market.random ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_DESCENDING, m_market.descending ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ASCENDING, m_market.descending ? BST_UNCHECKED : BST_CHECKED);
    CString text;
    text.Format("%d", m_market.maxHoldings);
    SetDlgItemText(IDC_MAX_HOLD, text);
    text.Format("%d", m_market.maxBuysPerBar);
    SetDlgItemText(IDC_MAX_BUYS, text);
    // Prints the funds without decimals, which matches SaveControls, where the fraction is cut
    // off.
    text.Format("%.f", m_market.funds);
    SetDlgItemText(IDC_FUNDS, text);
    // The rate comes from the shared record, not from m_market, and is shown with four decimals,
    // for example 0.0015.
    text.Format("%.4f", ExchShared().feeRate);
    SetDlgItemText(IDC_FEE, text);
    SetDlgItemText(IDC_FUNDS_LABEL, m_market.singleStock ? "每只股票投入资金:" : "全部股票共投入资金:");
    ShowRangeNames();
    FillList();
}

// Puts a comma after each name, the last one included: ranges A and B give "A,B,".
void CExchPageMarket::ShowRangeNames()
{
    CString names;
    for (size_t i = 0; i < m_ranges.Size(); ++i)
        names += m_ranges.At(i).name + ",";
    SetDlgItemText(IDC_GROUP_NAMES, names);
}

void CExchPageMarket::AddRangeStocks()
{
    // No ranges, no stocks: the host's list of the last request stays.
    HWND host = GetFormgateHostWindow();
    if (m_ranges.Empty() || !host || !::IsWindow(host))
        return;
    // The answer is an array of CStockInfo pointers. It is only read here and not freed.
    const auto* answer = reinterpret_cast<const CPtrArray*>(
        ::SendMessageA(host, GetFormulaMessages().compileData, kHostRangeStocks,
                       reinterpret_cast<LPARAM>(m_ranges.Pointers())));
    if (!answer)
        return;
    // Checked against the stocks listed before this, in the host's order.
    const std::vector<CStockInfo*> before = m_market.stocks;
    // The search runs on the snapshot, not on the growing list. With A and B listed and B and C in
    // the answer, C is appended and the result is A, B, C.
    for (INT_PTR i = 0; i < answer->GetSize(); ++i) {
        auto* stock = static_cast<CStockInfo*>(answer->GetAt(i));
        if (stock && std::find(before.begin(), before.end(), stock) == before.end())
            m_market.stocks.push_back(stock);
    }
}

// Row i always shows m_stocks[i]; a null entry still gets a blank row. IDC_DELETE uses the clicked
// row as an index into m_stocks, so sorting or filtering the rows alone would remove the wrong
// stock.
void CExchPageMarket::FillList()
{
    m_list.DeleteAllItems();
    for (size_t i = 0; i < m_stocks.size(); ++i) {
        const CStockInfo* stock = m_stocks[i];
        const int row = m_list.InsertItem(static_cast<int>(i), stock ? stock->m_code.GetCode() : CString());
        m_list.SetItemText(row, 1,
                           stock ? CString(ReadGbkField(stock->m_szName, sizeof stock->m_szName).c_str()) : CString());
    }
}

void CExchPageMarket::ShowManyGroup(bool show)
{
    for (int id : kManyControls)
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Returns 0 for null and for a stock whose code is already listed, the latter with a message. The
// list keeps the pointer and makes no copy, so the record must outlive its use here.
int CExchPageMarket::AddStock(CStockInfo* stock)
{
    if (!stock)
        return 0;
    for (const CStockInfo* listed : m_stocks)
        if (listed && std::memcmp(&listed->m_code, &stock->m_code, sizeof stock->m_code) == 0) {
            CString text = "已包含股票" + CString(ReadGbkField(stock->m_szName, sizeof stock->m_szName).c_str()) + ".";
            ::MessageBoxA(m_hWnd, text, "提示...", MB_OK | MB_ICONWARNING);
            return 0;
        }
    m_stocks.push_back(stock);
    FillList();
    const int row = static_cast<int>(m_stocks.size()) - 1;
    // FillList deleted all rows and with them the selection, so the new last row is selected
    // afterwards.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(row);
    // Selecting a row from code sends no click notification, so the row is recorded by hand;
    // Delete can then act on the new stock at once.
    m_clickedRow = row;
    if (CWnd* remove = GetDlgItem(IDC_DELETE))
        remove->EnableWindow(TRUE);
    return 1;
}

// Starts again from m_stocks each time, so range stocks added by an earlier save do not pile up.
// Those stocks go into m_market.stocks only and do not appear in the visible list.
int CExchPageMarket::SaveControls()
{
    m_market.stocks = m_stocks;
    const auto number = [this](int id) {
        CString text;
        GetDlgItemText(id, text);
        return std::atof(text.GetString());
    };
    m_market.singleStock = IsDlgButtonChecked(IDC_SINGLE) == BST_CHECKED ? 1 : 0;
    m_market.buyAll = IsDlgButtonChecked(IDC_BUY_ALL) == BST_CHECKED ? 1 : 0;
    m_market.random = IsDlgButtonChecked(IDC_RANDOM) == BST_CHECKED ? 1 : 0;
    m_market.descending = IsDlgButtonChecked(IDC_DESCENDING) == BST_CHECKED ? 1 : 0;
    m_market.maxHoldings = static_cast<int16_t>(number(IDC_MAX_HOLD));
    m_market.maxBuysPerBar = static_cast<int16_t>(number(IDC_MAX_BUYS));
    // Passing through a whole number cuts the fraction: 10000.75 becomes 10000.
    m_market.funds = static_cast<double>(static_cast<long long>(number(IDC_FUNDS)));
    // Written straight to the shared record, before the test for an empty stock list below, so a
    // refused save still changes the rate.
    if (GetDlgItem(IDC_FEE))
        ExchShared().feeRate = number(IDC_FEE);
    AddRangeStocks();
    // Tested after the ranges are added, so a page with an empty list but a range that yields
    // stocks passes.
    if (m_market.stocks.empty()) {
        ExchMessage(this, "股票不能为空");
        return 0;
    }
    return ApplySettings();
}

BOOL CExchPageMarket::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    switch (id) {
    // Changes only what is shown; m_market.singleStock follows when SaveControls reads the button.
    case IDC_SINGLE:
    case IDC_MARKET: {
        const bool single = id == IDC_SINGLE;
        CheckRadioButton(IDC_SINGLE, IDC_MARKET, id);
        ShowManyGroup(!single);
        SetDlgItemText(IDC_FUNDS_LABEL, single ? "每只股票投入资金:" : "全部股票共投入资金:");
        return TRUE;
    }
    // Names the sheet, or this page if it has none, as the window for the host's range picker. The
    // ranges themselves are read and replaced in WindowProc.
    case IDC_GROUP: {
        CWnd* sheet = GetSheet() ? static_cast<CWnd*>(GetSheet()) : this;
        SendHost(COMPILE_DATA_PICK_RANGE, reinterpret_cast<LPARAM>(sheet));
        return TRUE;
    }
    case IDC_ADD: {
        if (CWnd* remove = GetDlgItem(IDC_DELETE))
            remove->EnableWindow(FALSE);
        // Hands the host a WM_CHAR without a character, in the same record that
        // PreTranslateMessage uses for real keys.
        MSG message{};
        message.hwnd = m_hWnd;
        message.message = WM_CHAR;
        KeyToWizard record{&message, GetSheet() ? static_cast<CWnd*>(GetSheet()) : this};
        SendHost(kHostKeyToWizard, reinterpret_cast<LPARAM>(&record));
        return TRUE;
    }
    case IDC_DELETE: {
        // The row may be -1, so it is checked before it is used as an index.
        if (m_clickedRow >= 0 && static_cast<size_t>(m_clickedRow) < m_stocks.size()) {
            m_stocks.erase(m_stocks.begin() + m_clickedRow);
            FillList();
            m_list.SetFocus();
            // Selects the row that moved up, or the new last one. Deleting row 2 of three leaves
            // two stocks and selects min(2, 1) = 1; deleting the only stock gives -1 and selects
            // nothing.
            const int row = std::min(m_clickedRow, static_cast<int>(m_stocks.size()) - 1);
            if (row >= 0)
                m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        }
        // Comes after SetFocus on purpose of order: the focus notification can enable Delete in
        // OnNotify, and this turns it off again until a row is chosen.
        m_clickedRow = -1;
        if (CWnd* remove = GetDlgItem(IDC_DELETE))
            remove->EnableWindow(FALSE);
        return TRUE;
    }
    default: return CExchPageBase::OnCommand(wParam, lParam);
    }
}

BOOL CExchPageMarket::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_STOCKS && (header->code == NM_CLICK || header->code == NM_SETFOCUS)) {
        // A click on the empty area of the list reports item -1, which IDC_DELETE then ignores.
        if (header->code == NM_CLICK)
            m_clickedRow = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
        CWnd* add = GetDlgItem(IDC_ADD);
        if (m_list.GetItemCount() > 0 && add && add->IsWindowEnabled())
            if (CWnd* remove = GetDlgItem(IDC_DELETE))
                remove->EnableWindow(TRUE);
        return TRUE;
    }
    return CExchPageBase::OnNotify(wParam, lParam, pResult);
}

// Offers key presses to the host first, so typing outside the number edits can start a stock
// search there. The four number edits keep their keys, and Enter stays with the normal dialog
// handling. A nonzero answer means the host used the key, and it goes no further.
BOOL CExchPageMarket::PreTranslateMessage(MSG* msg)
{
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam != VK_RETURN) {
        const int focus = ::GetDlgCtrlID(msg->hwnd);
        if (focus != IDC_FUNDS && focus != IDC_MAX_BUYS && focus != IDC_MAX_HOLD && focus != IDC_FEE) {
            KeyToWizard record{msg, GetSheet() ? static_cast<CWnd*>(GetSheet()) : this};
            if (SendHost(kHostKeyToWizard, reinterpret_cast<LPARAM>(&record)))
                return TRUE;
        }
    }
    return CExchPageBase::PreTranslateMessage(msg);
}

LRESULT CExchPageMarket::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The host's range picker, through the sheet.
    if (message == GetFormulaMessages().compileData) {
        // Hands out the page's own range pointers, so the picker can start from the current
        // choice.
        if (wParam == SCREEN_NOTIFY_GET_RANGES)
            return reinterpret_cast<LRESULT>(m_ranges.Pointers());
        if (wParam == SCREEN_NOTIFY_SET_RANGES) {
            m_ranges.ReplaceWith(reinterpret_cast<const CPtrArray*>(lParam));
            ShowRangeNames();
        }
        return 0;
    }
    // A dropped stock. The answer is -1 if the data holds no stock or the host does not know it,
    // and 0 otherwise, even when AddStock finds it already listed.
    if (message == GetFormulaMessages().compileDragData) {
        if (!lParam)
            return -1;
        const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
        if (!record)
            return -1;
        // The record is const, so the lookup gets the address of a local copy.
        StockCode code = record->stock;
        auto* stock = reinterpret_cast<CStockInfo*>(SendHost(kHostFindStock, reinterpret_cast<LPARAM>(&code)));
        if (!stock)
            return -1;
        AddStock(stock);
        return 0;
    }
    return CExchPageBase::WindowProc(message, wParam, lParam);
}
