/*
 * Runs the one modeless window of Hong Kong options: it gathers the index and stock option entries
 * of the market tables into two lists, offers one of them in a combo by mode, and builds a
 * 15-column table mirrored around the exercise price. OnInitDialog collects the lists before it
 * fills the combo, because FillUnderlyings reads them. Later additions come from the stock picker
 * or from a stock record message, and both end in AddUnderlying. The lists hold plain pointers
 * into the market tables, so nothing here deletes a stock. Layout measures the finished columns,
 * so it runs after they are built.
 */
#include "settings/tools/WexQZReportDlg.h"

#include <algorithm>

#include "blocks/DlgSelectStock.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PageStockRecord.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr uint16_t kStockOptionMarket = 0x2200;
constexpr uint16_t kIndexOptionMarket = 0x2300;
constexpr uint16_t kHongKongClass = 0x2000;
constexpr int kColumnWidth = 50;

CWexQZReportDlg* g_options = nullptr;

// The columns of set 0; the other sets replace 0-2 and, mirrored, 14-12.
const char* const kStandard[15] = {"成交",   "最新",   "(张数)", "买入价", "(张数)", "卖出价", "(张数)", "行使价",
                                   "买入价", "(张数)", "卖出价", "(张数)", "最新",   "(张数)", "成交"};
// A null caption keeps the one from kStandard. An entry names one side, and BuildOptionColumns
// applies it to the mirror column as well.
struct ColumnSet {
    const char* name;
    const char* outer[3];  // columns 0/14, 1/13, 2/12
    int widenedColumn;     // -1 none; else that column and its mirror
    int width;
};
// The order matters: OnInitDialog adds the names to the combo in this order, and OnOK passes the
// combo's selection as an index into this array.
const ColumnSet kSets[] = {
    {"标准", {nullptr, nullptr, nullptr}, -1, 0},
    {"开/高/低", {"开盘价", "最高价", "最低价"}, -1, 0},
    {"前收盘价/最新 1", {"前收盘价", "最新 1", "最新"}, 0, 70},
    {"前未平仓合约/前成交", {"前未平仓合约", "前成交", "成交"}, 0, 100},
    {"分析 1", {"Gamma", "对冲值", "引伸波幅"}, 2, 60},
    {"分析 2", {"%时间值", "时间值", "Theta"}, 0, 60},
};

CString EntryText(const CStockInfo* stock)
{
    CString name = stock->GetName();
    name.TrimRight();
    return CString(stock->GetCode()).TrimRight() + " " + name;
}

void CollectMarketStocks(uint16_t type, size_t limit, std::vector<CStockInfo*>& out)
{
    const CMarketData* market = GetMarketInfoByType(type);
    // The low four bits are ignored, so 0x2200 accepts a table of type 0x2200 to 0x220F. A table
    // of another type adds nothing.
    if (!market || (market->m_wMarketType & 0xFFF0) != type)
        return;
    // The limit is tested against the collected size and not against i, so null entries do not use
    // it up.
    for (int i = 0; i < market->GetMarketStockCount() && out.size() < limit; ++i)
        if (CStockInfo* stock = market->GetMarketStock(i))
            out.push_back(stock);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWexQZReportDlg, CPymBaseDialog)
    ON_BN_CLICKED(kMode, OnModeButton)
    ON_BN_CLICKED(kShow, OnOK)
    ON_BN_CLICKED(kPick, OnPick)
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CWexQZReportDlg::CWexQZReportDlg(CWnd* parent, CWexQZReportDlg** instance) : CPymBaseDialog(IDD, parent)
{
    // The window is created inside the constructor, so OnInitDialog has already run when new
    // returns. A caller learns of a failure by testing m_hWnd.
    SetOwnerLink(instance);
    Create(IDD, parent);
}

void CWexQZReportDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTable, m_table);
}

BOOL CWexQZReportDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    auto* sets = static_cast<CComboBox*>(GetDlgItem(kColumnSet));
    for (const ColumnSet& set : kSets)
        sets->AddString(set.name);
    sets->SetCurSel(0);
    // Stock options stop at 20 entries, the same cap AddUnderlying keeps; index options have no
    // cap.
    CollectMarketStocks(kStockOptionMarket, kMaxStockOptions, m_stockOptions);
    CollectMarketStocks(kIndexOptionMarket, SIZE_MAX, m_indexOptions);
    FillUnderlyings();
    BuildOptionColumns(0);
    Layout();
    return TRUE;
}

void CWexQZReportDlg::FillUnderlyings()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kUnderlying));
    combo->ResetContent();
    // The stock is attached at the index AddString returned, which stays right even if the combo
    // sorts its entries. AddUnderlying finds an entry again by this pointer.
    for (CStockInfo* stock : m_mode == 0 ? m_indexOptions : m_stockOptions)
        combo->SetItemDataPtr(combo->AddString(EntryText(stock)), stock);
    combo->SetCurSel(0);
}

void CWexQZReportDlg::BuildOptionColumns(int set)
{
    // Also catches the -1 a combo gives without a selection, which then builds the standard set.
    if (set < 0 || set >= static_cast<int>(std::size(kSets)))
        set = 0;
    m_table.DeleteAllItems();
    // Deleting column 0 moves the others down, so repeating it until it fails empties the header.
    while (m_table.DeleteColumn(0)) {
    }
    const ColumnSet& chosen = kSets[set];
    for (int c = 0; c < 15; ++c) {
        const char* caption = kStandard[c];
        int width = kColumnWidth;
        // Maps both edges to the same caption slot: columns 0, 1, 2 give 0, 1, 2 and columns 14,
        // 13, 12 give 0, 1, 2 again. Columns 3 to 11 give -1 and keep their standard caption and
        // width.
        const int outer = c < 3 ? c : c > 11 ? 14 - c : -1;
        if (outer >= 0 && chosen.outer[outer])
            caption = chosen.outer[outer];
        // With set 2, slot 0 is widened, so columns 0 and 14 become 70 wide and the other 13 stay
        // at 50. A widenedColumn of -1 matches nothing, because outer is at least 0 here.
        if (outer >= 0 && outer == chosen.widenedColumn)
            width = chosen.width;
        m_table.InsertColumn(c, caption, LVCFMT_RIGHT, width);
    }
    // No source fills the contract months: nothing more to read.
    auto* months = static_cast<CComboBox*>(GetDlgItem(kMonth));
    if (!months || months->GetCurSel() < 0)
        return;
}

void CWexQZReportDlg::AddUnderlying(CStockInfo* stock, uint16_t marketType)
{
    if (!stock)
        return;
    // Types outside 0x2300 to 0x230F go to the stock option list, whatever their market.
    const bool index = marketType >= 0x2300 && marketType <= 0x230F;
    std::vector<CStockInfo*>& list = index ? m_indexOptions : m_stockOptions;
    // Mode 0 shows the index options and mode 1 the stock options, so this is true when the
    // stock's list is the one in the combo.
    const bool shown = (m_mode == 0) == index;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kUnderlying));
    const bool known = std::find(list.begin(), list.end(), stock) != list.end();
    if (known && shown) {
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItemDataPtr(i) == stock)
                combo->SetCurSel(i);
    } else {
        combo->SetCurSel(combo->SetItemDataPtr(combo->AddString(EntryText(stock)), stock));
        if (!known)
            list.push_back(stock);
    }
    // A call adds at most one stock, so dropping one entry is enough to return to the cap: the
    // 21st pushes out the oldest.
    if (m_stockOptions.size() > static_cast<size_t>(kMaxStockOptions))
        m_stockOptions.erase(m_stockOptions.begin());
}

void CWexQZReportDlg::OnModeButton()
{
    CString text;
    GetDlgItemText(kMode, text);
    // The button's own caption serves as the switch: it names the current mode, and m_mode is set
    // from it. Changing the caption in the resource therefore changes what the first press does.
    if (text != "指数期权") {
        m_mode = 0;
        SetDlgItemText(kMode, "指数期权");
        SetDlgItemText(kShow, "指数期权报价");
    } else {
        m_mode = 1;
        SetDlgItemText(kMode, "股票期权");
        SetDlgItemText(kShow, "股票期权报价");
    }
    FillUnderlyings();
}

// Bound to the show button and also reached by Enter. It rebuilds the columns and does not call
// the base, whose EndDialog would hide this modeless window.
void CWexQZReportDlg::OnOK()
{
    auto* sets = static_cast<CComboBox*>(GetDlgItem(kColumnSet));
    BuildOptionColumns(sets ? sets->GetCurSel() : 0);
}

// A modeless dialog must be destroyed; EndDialog would leave the window hidden but alive.
void CWexQZReportDlg::OnCancel() { DestroyWindow(); }

void CWexQZReportDlg::OnPick()
{
    PageStockRecord link{};
    CDlgSelectStock picker(this);
    picker.m_wMode = CDlgSelectStock::kReturnCode;
    picker.m_wMarketFilter = kHongKongClass;
    picker.m_pLink = &link;
    if (picker.DoModal() != IDOK || !GetActivePageFrame())
        return;
    // The picker writes its choice into link, and the code is looked up there to get the market
    // table's own stock object.
    if (CStockInfo* stock = FindStockByCode(&link.m_code, TRUE))
        AddUnderlying(stock, stock->m_code.m_wMarket);
}

LRESULT CWexQZReportDlg::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    const DragDataRecord* record = lParam ? drag::StockRecordOf(wParam, lParam) : nullptr;
    if (!record)
        return 0;
    // Compares the top four bits, so 0x2200 and 0x2300 both pass as class 0x2000.
    if ((record->stock.m_wMarket & 0xF000) != kHongKongClass) {
        MessageBox("请选择港股市场");
        return 0;
    }
    m_lastUnderlying = record->stock;
    if (CStockInfo* stock = FindStockByCode(&record->stock, TRUE))
        AddUnderlying(stock, stock->m_code.m_wMarket);
    if (CWnd* combo = GetDlgItem(kUnderlying))
        combo->SetFocus();
    return 1;
}

BOOL CWexQZReportDlg::PreTranslateMessage(MSG* pMsg)
{
    // Keys typed in the underlying's box pick the stock in the keyboard wizard.
    CWnd* combo = GetDlgItem(kUnderlying);
    // The focus may be in the edit control inside the combo, so its child windows count too. The
    // wizard is asked last, and a key it declines goes on to the normal dialog handling.
    if (pMsg->message == WM_KEYDOWN && combo &&
        (pMsg->hwnd == combo->m_hWnd || ::IsChild(combo->m_hWnd, pMsg->hwnd)) &&
        CQKChildFrame::OnKeyToWizard(this, pMsg))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CWexQZReportDlg::Layout()
{
    // WM_SIZE can arrive while the dialog is still being created, before DDX_Control has attached
    // the table.
    if (!::IsWindow(m_table.m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    if (CWnd* line = GetDlgItem(kLine))
        line->MoveWindow(0, 35, client.Width(), 2);
    // 买入 over the columns left of the exercise price, 卖出 over those right of it.
    int left = 0, middle = 0, total = 0;
    // Columns 0 to 6 are the buy side, 7 is the exercise price and 8 to 14 the sell side. At 50
    // each, left is 350, middle 50 and total 750, so the side centres lie at 175 and 575.
    for (int c = 0; c < 15; ++c) {
        const int width = m_table.GetColumnWidth(c);
        if (c < 7)
            left += width;
        if (c == 7)
            middle = width;
        total += width;
    }
    // The scroll offset is subtracted from both labels so that they stand over their columns when
    // the table is scrolled sideways.
    const int scroll = m_table.GetScrollPos(SB_HORZ);
    CRect label;
    int labelHeight = 12;
    if (CWnd* buy = GetDlgItem(kBuyLabel)) {
        buy->GetWindowRect(&label);
        labelHeight = label.Height();
        buy->MoveWindow(left / 2 - label.Width() / 2 - scroll, 40, label.Width(), labelHeight);
    }
    if (CWnd* sell = GetDlgItem(kSellLabel)) {
        sell->GetWindowRect(&label);
        const int right = left + middle;
        sell->MoveWindow(right + (total - right) / 2 - label.Width() / 2 - scroll, 40, label.Width(), label.Height());
    }
    const int top = 44 + labelHeight;
    // The table takes what is left below the labels; the lower bound of 0 avoids a negative height
    // in a very small window.
    m_table.MoveWindow(0, top, client.Width(), std::max(0, static_cast<int>(client.bottom) - top));
}

void CWexQZReportDlg::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    Layout();
}

CWexQZReportDlg* GetHongKongOptionsWindow() { return g_options; }

void ShowHongKongOptions(CWnd* parent)
{
    if (g_options) {
        g_options->SetFocus();
        return;
    }
    g_options = new CWexQZReportDlg(parent, &g_options);
    // The constructor cannot report a failed Create, so the handle is tested. Clearing the pointer
    // lets the next command try again.
    if (!::IsWindow(g_options->m_hWnd)) {
        delete g_options;
        g_options = nullptr;
        return;
    }
    g_options->CenterWindow();
    g_options->ShowWindow(SW_SHOW);
}
