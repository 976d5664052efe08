/*
 * Keeps a book of trades and works out average prices, realised and floating profit and the
 * capital left. A trade passes from the dialog's controls through validation into one
 * recalculation, which updates the holding, its list row and the capital, and asks the server for
 * a quote; the floating profit follows later, when the answer comes in. List rows and holdings
 * share one index, and so do the combo's items and the two vectors beside it, so each group has to
 * change together. The history file is a plain sequence of fields, which the writer and the reader
 * must walk in the same order.
 */
#include "settings/tools/DlgFloatProfitCalc.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "comm/Packet.h"
#include "core/FileReplace.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/DataWindowList.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Time.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/Edit.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"

namespace {

// Stored rates are looked up under this exact text, so it has to stay even if the caption is
// reworded.
constexpr const char* kSection = "浮动盈亏计算器";
constexpr const char* kRateKey = "税率";
constexpr const char* kCaption = "浮动盈亏计算器";
constexpr const char* kFilter = "计算历史文件 (*.ykh)|*.ykh||";
constexpr uint16_t kQuoteType = 0x0201;
// More entries than any file of a person's own trades holds: a count past
// it marks a damaged file, not a long one.
constexpr int32_t kMostEntries = 1 << 20;

// Quantity goes out before price, the reverse of their order in TradeLot; ReadLots depends on it.
void WriteLots(CArchive& ar, const std::vector<TradeLot>& lots)
{
    ar << static_cast<int32_t>(lots.size());
    for (const TradeLot& lot : lots)
        ar << lot.quantity << lot.price;
}

// Mirror of WriteLots. The count is checked before the old entries are dropped, and the vector
// grows only as entries are really read, so a wrong count under the limit ends in the archive's
// exception at the end of the file and not in one huge allocation.
void ReadLots(CArchive& ar, std::vector<TradeLot>& lots)
{
    int32_t count = 0;
    ar >> count;
    if (count < 0 || count > kMostEntries)
        AfxThrowArchiveException(CArchiveException::badIndex);
    lots.clear();
    for (int32_t i = 0; i < count; ++i) {
        TradeLot lot;
        ar >> lot.quantity >> lot.price;
        lots.push_back(lot);
    }
}

// The name is a fixed GBK field that may fill its whole width without a terminator, hence the
// bounded length. Gives an empty text for a null stock.
CString StockName(const CStockInfo* stock)
{
    if (!stock)
        return {};
    CString name(GbkToUtf8(std::string_view(stock->m_szName, strnlen(stock->m_szName, sizeof(stock->m_szName)))).c_str());
    name.TrimRight();
    return name;
}

CString ItemText(const CStockInfo* stock, const StockCode& code) { return code.GetCode() + " " + StockName(stock); }

// Rounds to whole cents before formatting: -0.004 becomes -0.0, which equals 0.0 and prints as
// 0.00, while -0.006 becomes -1 cent and prints as -0.01.
CString Money(double value)
{
    // An amount that rounds to no cent shows as 0.00, never as -0.00.
    const double cents = std::round(value * 100.0);
    CString text;
    text.Format("%.2f", cents == 0.0 ? 0.0 : cents / 100.0);
    return text;
}

// Sum of quantities and of quantity x price over the entries.
std::pair<int64_t, double> Totals(const std::vector<TradeLot>& lots)
{
    // The quantities are 32-bit; summing them in 64 bits keeps many large entries from
    // overflowing.
    std::pair<int64_t, double> sum{0, 0.0};
    for (const TradeLot& lot : lots) {
        sum.first += lot.quantity;
        sum.second += static_cast<double>(lot.quantity) * lot.price;
    }
    return sum;
}

// Take-backs are subtracted by amount as well as by quantity, so they shift the average. Buys of
// 100 at 10 and 100 at 12 less 100 at 10 leave 100 shares and 2200 - 1000 = 1200, an average of
// 12. A net of zero or less gives the average 0, which also avoids dividing by zero.
void NetSide(const std::vector<TradeLot>& entered, const std::vector<TradeLot>& reduced, int32_t& net, float& average)
{
    const auto in = Totals(entered), out = Totals(reduced);
    net = static_cast<int32_t>(in.first - out.first);
    const double amount = in.second - out.second;
    average = net > 0 ? static_cast<float>(amount / net) : 0.0f;
}

}  // namespace

// The order and width of these fields are the file format. No version number is written, so a
// field added or moved here makes existing files unreadable.
void WriteProfitHistory(CArchive& ar, const ProfitBook& book)
{
    ar << book.totalCapital << book.remainingCapital << book.taxRate << static_cast<int32_t>(book.holdings.size());
    for (const HoldingRecord& h : book.holdings) {
        for (char c : h.code.m_szCode)
            ar << static_cast<uint8_t>(c);
        ar << h.code.m_wMarket << h.codeText << h.name << h.averageBuy << h.netBuy << h.averageSell << h.netSell
           << h.date << h.realized << h.floating;
        WriteLots(ar, h.buys);
        WriteLots(ar, h.buyReductions);
        WriteLots(ar, h.sells);
        WriteLots(ar, h.sellReductions);
    }
}

// Appends to the holdings without clearing them, so the caller hands in an empty book. Averages
// and profits are taken as stored and not worked out again from the entries.
void ReadProfitHistory(CArchive& ar, ProfitBook& book)
{
    int32_t count = 0;
    ar >> book.totalCapital >> book.remainingCapital >> book.taxRate >> count;
    if (count < 0 || count > kMostEntries)
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (int32_t i = 0; i < count; ++i) {
        HoldingRecord h;
        for (char& c : h.code.m_szCode) {
            uint8_t byte = 0;
            ar >> byte;
            c = static_cast<char>(byte);
        }
        ar >> h.code.m_wMarket >> h.codeText >> h.name >> h.averageBuy >> h.netBuy >> h.averageSell >> h.netSell >>
            h.date >> h.realized >> h.floating;
        ReadLots(ar, h.buys);
        ReadLots(ar, h.buyReductions);
        ReadLots(ar, h.sells);
        ReadLots(ar, h.sellReductions);
        // Added only once all four entry lists are read, so a cut file leaves whole holdings in
        // the book and no partial one.
        book.holdings.push_back(std::move(h));
    }
}

void CTaxDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kRate, m_rate);
}

BEGIN_MESSAGE_MAP(CDlgFloatProfitCalc, CPymBaseDialog)
    ON_BN_CLICKED(kChoose, OnChoose)
    ON_CBN_SELCHANGE(kStock, OnStockChange)
    ON_BN_CLICKED(kAdd, OnAdd)
    ON_BN_CLICKED(kReduce, OnReduce)
    ON_BN_CLICKED(kCalc, OnCalc)
    ON_BN_CLICKED(kClear, OnClear)
    ON_BN_CLICKED(kAppend, OnAppend)
    ON_BN_CLICKED(kTax, OnTax)
    ON_BN_CLICKED(kLoad, OnLoad)
    ON_BN_CLICKED(kSave, OnSave)
    ON_BN_CLICKED(kSaveAs, OnSaveAs)
    ON_BN_CLICKED(kQuit, OnQuit)
    ON_WM_DESTROY()
    ON_NOTIFY(NM_CLICK, kList, OnListClick)
    ON_NOTIFY(LVN_KEYDOWN, kList, OnListKey)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CDlgFloatProfitCalc::CDlgFloatProfitCalc() : CPymBaseDialog(IDD, nullptr)
{
    if (CWinApp* app = AfxGetApp())
        m_icon = app->LoadIcon(10111);
    // The registration lasts as long as the object; the destructor takes it back.
    RegisterDataWindow(this);
}

CDlgFloatProfitCalc::~CDlgFloatProfitCalc() { UnregisterDataWindow(this); }

// Attaches the two controls and moves the input fields both ways. The radio group starts at the
// buy button, so m_side is 0 for buy.
void CDlgFloatProfitCalc::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kStock, m_stock);
    DDX_Control(pDX, kList, m_list);
    DDX_Text(pDX, kCapitalText, m_capitalText);
    DDX_Text(pDX, kPrice, m_price);
    DDX_Text(pDX, kQuantity, m_quantity);
    DDX_Radio(pDX, kBuy, m_side);
}

BOOL CDlgFloatProfitCalc::OnInitDialog()
{
    // Has to come first: the exchange it starts attaches m_list and m_stock, which are used below.
    CPymBaseDialog::OnInitDialog();
    if (m_icon) {
        SetIcon(m_icon, TRUE);
        SetIcon(m_icon, FALSE);
    }
    ::SendMessageA(::GetDlgItem(m_hWnd, kCapitalText), EM_LIMITTEXT, 9, 0);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The order matches the column numbers 0 to 8 that SetRow fills.
    static const std::pair<const char*, int> columns[] = {{"代码", 60},   {"名称", 60},   {"买入价", 60},
                                                          {"数量", 60},   {"卖出价", 60}, {"数量", 60},
                                                          {"时间", 80},   {"盈亏", 60},   {"浮动盈亏", 60}};
    for (int c = 0; c < 9; ++c)
        m_list.InsertColumn(c, columns[c].first, LVCFMT_LEFT, columns[c].second);
    RebuildList();
    CWinApp* app = AfxGetApp();
    CString rate = app ? app->GetProfileString(kSection, kRateKey, "") : CString();
    // On first use 10 per mille is taken and stored at once, so later runs find a value.
    if (rate.IsEmpty()) {
        rate = "10";
        if (app)
            app->WriteProfileString(kSection, kRateKey, rate);
    }
    m_book.taxRate = static_cast<float>(std::atof(rate));
    CString tax;
    tax.Format("千分之%.1f", m_book.taxRate);
    SetDlgItemText(kTaxText, tax);
    ShowCapital();
    UpdateData(FALSE);
    return TRUE;
}

void CDlgFloatProfitCalc::ShowCapital()
{
    SetDlgItemText(kTotal, Money(m_book.totalCapital));
    SetDlgItemText(kRemaining, Money(m_book.remainingCapital));
}

// Shows both sums in one field, realised before floating, such as 1.50/-0.20. The floating part is
// as old as the last quote taken for each holding.
void CDlgFloatProfitCalc::ShowTotals()
{
    double realized = 0, floating = 0;
    for (const HoldingRecord& h : m_book.holdings) {
        realized += h.realized;
        floating += h.floating;
    }
    SetDlgItemText(kTotals, Money(realized) + "/" + Money(floating));
}

// A negative row appends a new one; any other value overwrites that row. Callers pass the
// holding's index in the book, so rows must stay in book order.
void CDlgFloatProfitCalc::SetRow(const HoldingRecord& h, int row)
{
    if (row < 0)
        row = m_list.InsertItem(m_list.GetItemCount(), h.codeText);
    else
        m_list.SetItemText(row, 0, h.codeText);
    CString number;
    m_list.SetItemText(row, 1, h.name);
    m_list.SetItemText(row, 2, Money(h.averageBuy));
    number.Format("%d", h.netBuy);
    m_list.SetItemText(row, 3, number);
    m_list.SetItemText(row, 4, Money(h.averageSell));
    number.Format("%d", h.netSell);
    m_list.SetItemText(row, 5, number);
    m_list.SetItemText(row, 6, h.date);
    m_list.SetItemText(row, 7, Money(h.realized));
    m_list.SetItemText(row, 8, Money(h.floating));
}

void CDlgFloatProfitCalc::RebuildList()
{
    // The book can be rebuilt into the list only while the list window exists.
    if (!::IsWindow(m_list.m_hWnd))
        return;
    m_list.DeleteAllItems();
    for (const HoldingRecord& h : m_book.holdings)
        SetRow(h, -1);
}

// Reads the controls into the members first, so after a true result m_price, m_quantity and m_side
// hold what is on screen.
bool CDlgFloatProfitCalc::Validate()
{
    if (!UpdateData(TRUE))
        return false;
    if (m_stock.GetCurSel() < 0) {
        AfxMessageBox("请选择证券代码！");
        return false;
    }
    // Written as a negated comparison so that a value that is not a number is refused along with
    // zero and negatives.
    if (!(m_price > 0)) {
        AfxMessageBox("请输入价格！");
        return false;
    }
    if (m_quantity <= 0) {
        AfxMessageBox("请输入数字！");
        return false;
    }
    return true;
}

// A stock is one market's: equal codes of two markets are two holdings.
int CDlgFloatProfitCalc::FindHolding(const StockCode& code) const
{
    const auto found = std::find_if(m_book.holdings.begin(), m_book.holdings.end(),
                                    [&](const HoldingRecord& h) { return h.code == code; });
    return found == m_book.holdings.end() ? -1 : static_cast<int>(found - m_book.holdings.begin());
}

// The one place where a holding changes. With reprice it takes the holding at index and enters no
// trade, as after a new tax rate; otherwise it reads the trade from the controls and looks the
// holding up itself, ignoring the index passed in. The steps are: enter the trade, net the side,
// work out the profit, store or remove the holding, then work out the capital.
void CDlgFloatProfitCalc::RecalcHolding(Mode mode, bool reprice, int index)
{
    StockCode code;
    float price = 0;
    int32_t quantity = 0;
    CStockInfo* stock = nullptr;
    if (reprice) {
        if (index < 0 || index >= static_cast<int>(m_book.holdings.size()))
            return;
        code = m_book.holdings[static_cast<size_t>(index)].code;
    } else {
        if (!Validate())
            return;
        const int item = m_stock.GetCurSel();
        code = m_comboCodes[static_cast<size_t>(item)];
        stock = m_comboStocks[static_cast<size_t>(item)];
        // Gives -1 for a stock not yet in the book, which had turns into the case of a new
        // holding.
        index = FindHolding(code);
        price = m_price;
        quantity = m_quantity;
    }
    const bool had = index >= 0;
    // All work is done on a copy, so the early returns below leave the book and the list as they
    // were.
    HoldingRecord copy = had ? m_book.holdings[static_cast<size_t>(index)] : HoldingRecord{};
    if (!reprice) {
        const TradeLot lot{price, quantity};
        if (m_side == 0) {
            if (mode == kModeAdd) {
                // Code, name and date are set once, when the holding is made; later trades keep
                // the first date.
                if (!had) {
                    copy.code = code;
                    copy.codeText = code.GetCode();
                    copy.name = StockName(stock);
                    const CTime now = CTime::GetCurrentTime();
                    copy.date.Format("%d/%d/%d", now.GetYear(), now.GetMonth(), now.GetDay());
                }
                copy.buys.push_back(lot);
            } else {
                // There is nothing to take back from a holding that does not exist.
                if (!had)
                    return;
                copy.buyReductions.push_back(lot);
            }
            NetSide(copy.buys, copy.buyReductions, copy.netBuy, copy.averageBuy);
        } else {
            if (!had) {
                AfxMessageBox("不存在交易数据！");
                return;
            }
            if (mode == kModeAdd) {
                // Shares must be bought before they are sold. With 500 bought and 300 sold, a sale
                // of 300 is refused (500 < 600) and one of 200 passes. The sum is made in 64 bits
                // because a large quantity could overflow 32.
                if (static_cast<int64_t>(copy.netBuy) < static_cast<int64_t>(copy.netSell) + quantity) {
                    AfxMessageBox("请正确填写交易数据，买入数量不足卖出！");
                    return;
                }
                copy.sells.push_back(lot);
            } else {
                copy.sellReductions.push_back(lot);
            }
            NetSide(copy.sells, copy.sellReductions, copy.netSell, copy.averageSell);
        }
    }
    const double s = copy.netSell, ps = copy.averageSell, pb = copy.averageBuy, t = m_book.taxRate;
    // Profit on the sold shares alone, less the per-mille rate on both their sale and their
    // purchase amount. For 100 sold at 12, bought at 10, with a rate of 10: 200 - 12 - 10 = 178.
    copy.realized = static_cast<float>(s * (ps - pb) - s * t * ps * 0.001 - s * t * pb * 0.001);
    // The answer arrives through OnCommData, where TakeQuotes fills in the floating profit.
    SendQuoteRequest({copy.code});

    if (!had && copy.netBuy > 0) {
        m_book.holdings.push_back(copy);
        SetRow(copy, -1);
    } else if (had && mode == kModeReduce && (copy.netBuy < 0 || copy.netSell < 0 || (copy.netBuy == 0 && copy.netSell == 0))) {
        // A reduction that takes either side below zero, or leaves both at zero, removes the whole
        // holding. Taking back 100 of 100 bought with nothing sold ends here. The later rows move
        // up by one, so the list is rebuilt and not patched.
        m_book.holdings.erase(m_book.holdings.begin() + index);
        RebuildList();
    } else if (had) {
        m_book.holdings[static_cast<size_t>(index)] = copy;
        SetRow(copy, index);
    }
    // The capital left is worked out afresh from the whole book, so removed and repriced holdings
    // need no correction of their own. With a total of 10000, 200 bought at 10, 100 sold at 12 and
    // a rate of 10: 2000 - 1200 + 3200 * 0.01 = 832 spent, 9168 left.
    double spent = 0;
    for (const HoldingRecord& h : m_book.holdings) {
        const double bought = static_cast<double>(h.netBuy) * h.averageBuy, sold = static_cast<double>(h.netSell) * h.averageSell;
        spent += bought - sold + (bought + sold) * t * 0.001;
    }
    m_book.remainingCapital = m_book.totalCapital - static_cast<float>(spent);
    ShowCapital();
    UpdateData(FALSE);
}

// Builds one request for all the codes: the header, then one zero-filled slot of eight bytes per
// code. The serial set here is what OnCommData looks for in the answer.
void CDlgFloatProfitCalc::SendQuoteRequest(const std::vector<StockCode>& codes)
{
    if (codes.empty())
        return;
    std::vector<uint8_t> packet(sizeof(RequestHeader) + 8 * codes.size(), 0);
    RequestHeader header{};
    header.m_wType = kQuoteType;
    header.m_bySerial = kQuoteSerial;
    header.m_nCount = static_cast<int16_t>(codes.size());
    std::memcpy(packet.data(), &header, sizeof(header));
    for (size_t i = 0; i < codes.size(); ++i)
        std::memcpy(packet.data() + sizeof(RequestHeader) + 8 * i, &codes[i], sizeof(StockCode));
    // Without an active page frame of this type the request is dropped silently and the floating
    // profits keep their last values.
    if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame()))
        frame->Send(packet.data(), static_cast<int>(packet.size()), 0, 1);
}

// Updates the floating profit of the holdings the answer names. Reads go through the
// length-checked view, and an answer without a positive count changes nothing.
void CDlgFloatProfitCalc::TakeQuotes(const uint8_t* packet, int length)
{
    const AnswerBytes answer(packet, length);
    int16_t count = 0;
    if (!answer.Read(16, &count) || count <= 0)
        return;
    const char* fault = WalkQuoteItems(answer, count, [&](size_t at, const StockCode& code) {
        int32_t last = 0;
        if (!answer.Read(at + QUOTE_ITEM_COMMON_SIZE + 12, &last))
            return false;
        // Integer prices are real prices times the market's unit.
        const double unit = GetStockPriceUnit(&code);
        // The loop does not stop at the first match: a loaded file is not checked for repeated
        // codes, and each such holding needs its new value.
        for (size_t k = 0; k < m_book.holdings.size(); ++k) {
            HoldingRecord& h = m_book.holdings[k];
            if (!(h.code == code))
                continue;
            // Counts the shares still held, at the average buying price. A raw price of 1050 with
            // unit 100 is 10.50; bought at 10 with 200 in and 100 out, that is 0.50 * 100 = 50.
            h.floating = static_cast<float>((last / unit - h.averageBuy) * (static_cast<double>(h.netBuy) - h.netSell));
            SetRow(h, static_cast<int>(k));
        }
        return true;
    });
    if (fault)
        LogDroppedAnswer("CDlgFloatProfitCalc", answer, fault);
    // Runs after a fault too, since holdings updated before it keep their new values.
    ShowTotals();
}

// Returns 1 for an answer it took and 0 for the rest. Type alone would not do, as other quote
// requests share it; the serial in the third byte marks this window's own.
LRESULT CDlgFloatProfitCalc::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < 20)
        return 0;
    const uint8_t* data = event->m_pData;
    uint16_t type = 0;
    std::memcpy(&type, data, 2);
    if (type != kQuoteType || data[2] != kQuoteSerial)
        return 0;
    TakeQuotes(data, event->m_nTotal);
    return 1;
}

// The item number is taken from the position in m_comboCodes, so the combo must keep insertion
// order; a sorting style would pair items with the wrong stocks. A code already listed keeps its
// first entry and is merely selected.
void CDlgFloatProfitCalc::AddStock(CStockInfo* stock, const StockCode& code)
{
    m_pending = code;
    const CString text = ItemText(stock, code);
    auto found = std::find(m_comboCodes.begin(), m_comboCodes.end(), code);
    int item = static_cast<int>(found - m_comboCodes.begin());
    if (found == m_comboCodes.end()) {
        m_comboStocks.push_back(stock);
        m_comboCodes.push_back(code);
        m_stock.AddString(text);
        item = static_cast<int>(m_comboCodes.size()) - 1;
    }
    m_stock.SetCurSel(item);
    SetCaptionFor(text);
}

void CDlgFloatProfitCalc::SetCaptionFor(const CString& itemText)
{
    SetWindowText(CString(kCaption) + " [ " + itemText + " ] ");
}

// A dragged stock enters the combo just as a chosen one does. The result is 0 whether or not the
// record named a stock.
LRESULT CDlgFloatProfitCalc::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    const DragDataRecord* record = lParam ? drag::StockRecordOf(wParam, lParam) : nullptr;
    if (!record)
        return 0;
    const StockCode code = record->stock;
    AddStock(FindStockByCode(&code, TRUE), code);
    m_stock.SetFocus();
    return 0;
}

// Hands the keyboard wizard a made-up key press with key code 0, so the button enters by the same
// route as typing in the combo.
void CDlgFloatProfitCalc::OnChoose()
{
    MSG key{};
    key.hwnd = m_stock.m_hWnd;
    key.message = WM_KEYDOWN;
    key.wParam = 0;
    CQKChildFrame::OnKeyToWizard(this, &key);
}

// Windows sends this notice for the user's choice but not for SetCurSel, which is why AddStock and
// SelectHoldingStock set the caption themselves.
void CDlgFloatProfitCalc::OnStockChange()
{
    const int item = m_stock.GetCurSel();
    if (item < 0)
        return;
    CString text;
    m_stock.GetLBText(item, text);
    SetCaptionFor(text);
}

void CDlgFloatProfitCalc::OnAdd() { RecalcHolding(kModeAdd, false, -1); }
void CDlgFloatProfitCalc::OnReduce() { RecalcHolding(kModeReduce, false, -1); }

// The totals shown here use the floating profits known so far; TakeQuotes shows them again when
// the answer is in.
void CDlgFloatProfitCalc::OnCalc()
{
    std::vector<StockCode> codes;
    for (const HoldingRecord& h : m_book.holdings)
        codes.push_back(h.code);
    SendQuoteRequest(codes);
    ShowTotals();
}

// The combo keeps its stocks, so they can be traded again without being chosen anew.
void CDlgFloatProfitCalc::OnClear()
{
    m_book.holdings.clear();
    m_capitalText.Empty();
    m_price = 0;
    m_quantity = 0;
    SetDlgItemText(kTotals, "");
    RebuildList();
    UpdateData(FALSE);
}

void CDlgFloatProfitCalc::OnAppend()
{
    // Nine characters at most keep the number within an int: 999999999 is below 2147483647.
    if (!UpdateData(TRUE) || m_capitalText.GetLength() > 9)
        return;
    // A negative amount takes capital out, and text without a leading number adds 0. Total and
    // remaining move by the same amount, so what the holdings tie up is unchanged.
    const int added = std::atoi(m_capitalText);
    m_book.totalCapital += added;
    m_book.remainingCapital += added;
    ShowCapital();
    UpdateData(FALSE);
}

void CDlgFloatProfitCalc::OnTax()
{
    CTaxDlg dialog(this);
    dialog.m_rate = m_book.taxRate;
    if (dialog.DoModal() != IDOK)
        return;
    m_book.taxRate = dialog.m_rate;
    CString tax;
    tax.Format("千分之%.1f", m_book.taxRate);
    SetDlgItemText(kTaxText, tax);
    UpdateData(FALSE);
    // Add mode keeps the removal branch out of reach, so the indices stay valid through the loop.
    // Each pass also sends a quote request for its holding.
    for (size_t i = 0; i < m_book.holdings.size(); ++i)
        RecalcHolding(kModeAdd, true, static_cast<int>(i));
}

// Asks for a name when told to or when the book has none yet; a cancelled chooser leaves
// everything as it was.
void CDlgFloatProfitCalc::Save(bool askName)
{
    CString path = m_fileName;
    if (askName || path.IsEmpty()) {
        CFileDialog chooser(FALSE, "ykh", nullptr, 0, kFilter, this);
        if (chooser.DoModal() != IDOK)
            return;
        path = chooser.GetPathName();
    }
    // A file that cannot be written is told, and the book keeps its old
    // name; the old file stays as it was.
    if (!ReplaceFileWithArchive(path.GetString(), [this](CArchive& ar) { WriteProfitHistory(ar, m_book); })) {
        AfxMessageBox("文件" + ShownPath(path) + "无法保存!");
        return;
    }
    m_fileName = path;
}

void CDlgFloatProfitCalc::OnSave() { Save(false); }
void CDlgFloatProfitCalc::OnSaveAs() { Save(true); }

void CDlgFloatProfitCalc::OnLoad()
{
    CFileDialog chooser(TRUE, "ykh", nullptr, 0, kFilter, this);
    if (chooser.DoModal() != IDOK)
        return;
    m_fileName = chooser.GetPathName();
    // Read into a separate book, so the figures of a file that breaks off halfway do not mix with
    // the current ones.
    ProfitBook book;
    book.taxRate = m_book.taxRate;
    bool read = false;
    CFile file;
    if (file.Open(m_fileName, CFile::modeRead)) {
        try {
            CArchive ar(&file, CArchive::load);
            ReadProfitHistory(ar, book);
            // Reached only if no exception was thrown, so it stands for a complete read.
            read = true;
        } catch (CException&) {
        }
    }
    m_book.holdings.clear();
    if (read) {
        m_book = std::move(book);
    } else {
        AfxMessageBox("打开文档有误!");
    }
    // The two vectors and the combo are emptied together, as they share their item numbers.
    m_comboStocks.clear();
    m_comboCodes.clear();
    m_stock.ResetContent();
    // AddStock also selects what it adds, so the combo and the caption end on the last holding's
    // stock.
    for (const HoldingRecord& h : m_book.holdings)
        AddStock(FindStockByCode(&h.code, TRUE), h.code);
    CString tax;
    tax.Format("千分之%.1f", m_book.taxRate);
    SetDlgItemText(kTaxText, tax);
    ShowCapital();
    UpdateData(FALSE);
    RebuildList();
}

void CDlgFloatProfitCalc::OnQuit() { EndDialog(IDCANCEL); }

// Stores the rate for OnInitDialog to read next time. A rate that came in with a loaded file is
// stored as well and so becomes the default.
void CDlgFloatProfitCalc::OnDestroy()
{
    if (CWinApp* app = AfxGetApp()) {
        CString rate;
        rate.Format("%f", m_book.taxRate);
        app->WriteProfileString(kSection, kRateKey, rate);
    }
    CPymBaseDialog::OnDestroy();
}

// Enter does not close the dialog. On one of the listed buttons it acts as a click on that button;
// with the focus elsewhere, such as in the price field, it enters the trade.
void CDlgFloatProfitCalc::OnOK()
{
    static constexpr int kButtons[] = {kLoad, kSave, kSaveAs, kAppend, kCalc, kReduce, kClear, kChoose, kAdd, kQuit, kTax};
    const int focused = ::GetDlgCtrlID(::GetFocus());
    if (std::find(std::begin(kButtons), std::end(kButtons), focused) != std::end(kButtons)) {
        SendMessage(WM_COMMAND, MAKEWPARAM(focused, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, focused)));
        return;
    }
    OnAdd();
}

// Keys typed in the combo or in its edit child go to the wizard first, and those it does not take
// are handled as usual. The check for a window handle covers messages that come before the combo
// is attached.
BOOL CDlgFloatProfitCalc::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && m_stock.m_hWnd &&
        (pMsg->hwnd == m_stock.m_hWnd || ::IsChild(m_stock.m_hWnd, pMsg->hwnd)) &&
        CQKChildFrame::OnKeyToWizard(this, pMsg))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

// Brings the combo to the stock of a list row, so the next trade applies to it. A row out of
// range, or a stock the combo does not hold, leaves the selection alone.
void CDlgFloatProfitCalc::SelectHoldingStock(int row)
{
    if (row < 0 || row >= static_cast<int>(m_book.holdings.size()) || m_stock.GetCount() == 0)
        return;
    const StockCode& code = m_book.holdings[static_cast<size_t>(row)].code;
    const auto found = std::find(m_comboCodes.begin(), m_comboCodes.end(), code);
    if (found == m_comboCodes.end())
        return;
    const int item = static_cast<int>(found - m_comboCodes.begin());
    m_stock.SetCurSel(item);
    CString text;
    m_stock.GetLBText(item, text);
    SetCaptionFor(text);
}

void CDlgFloatProfitCalc::OnListClick(NMHDR*, LRESULT* result)
{
    // With no row selected this passes -1, which SelectHoldingStock ignores.
    SelectHoldingStock(m_list.GetNextItem(-1, LVNI_SELECTED));
    *result = 0;
}

// The notice comes before the list moves its selection, so the row about to be selected is worked
// out here. It is held within the list: Down on row 4 of five rows gives min(5, 4) = 4.
void CDlgFloatProfitCalc::OnListKey(NMHDR* header, LRESULT* result)
{
    const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    const int last = m_list.GetItemCount() - 1;
    if (row >= 0 && key->wVKey == VK_DOWN)
        SelectHoldingStock(std::min(row + 1, last));
    else if (row >= 0 && key->wVKey == VK_UP)
        SelectHoldingStock(std::max(row - 1, 0));
    *result = 0;
}
