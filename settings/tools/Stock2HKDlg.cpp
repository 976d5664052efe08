/*
 * Lists companies with both an A and an H share, one row a pair, and keeps their prices and price
 * differences current. OnInitDialog loads the pairs from a text file and starts a one-shot timer,
 * which sends one quote request for the H codes and one for the A codes and hands over the stocks
 * for pushes. Answers and pushes both arrive in OnCommData, pass through TakePrice into the
 * matching rows, and end in UpdateHADifferences. The list rows hold raw pointers into m_pairs and
 * each pair remembers its row number, so the two must stay in step.
 */
#include "settings/tools/Stock2HKDlg.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/DataWindowList.h"
#include "platform/base/File.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/DataExchange.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr uint16_t kQuoteType = 0x0201;
constexpr uint16_t kPushType = 0x0A02;
constexpr size_t kPushItemSize = 32;
constexpr int kColumnWidth = 72;

// The name field may be filled to its last byte without a terminator, so its length is bounded by
// the array.
CString StockName(const CStockInfo& stock)
{
    CString name(GbkToUtf8(std::string_view(stock.m_szName, strnlen(stock.m_szName, sizeof(stock.m_szName)))).c_str());
    name.TrimRight();
    return name;
}

// A code of the pair file in the market tables, which keep a code shorter
// than six characters (the Hong Kong board's five digits) blank-padded.
CStockInfo* FindPairStock(const std::string& code)
{
    if (CStockInfo* stock = FindStock(code.c_str(), 0, 1, FALSE))
        return stock;
    // A code of six or more characters has nothing to pad, so the first lookup was final.
    if (code.empty() || code.size() >= 6)
        return nullptr;
    std::string padded = code;
    // "00700" becomes "00700 " for the second lookup.
    padded.resize(6, ' ');
    return FindStock(padded.c_str(), 0, 1, FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CStock2HKDlg, CPymBaseDialog)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_NOTIFY(NM_DBLCLK, kList, OnDoubleClick)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

CStock2HKDlg::CStock2HKDlg(CWnd* parent, CStock2HKDlg** instance) : CPymBaseDialog(IDD, parent)
{
    SetOwnerLink(instance);
    // The key is taken before the window exists, as it goes into the requests and OnCommData
    // recognises the answers by it.
    m_ownerKey = RegisterOwnerKey(this);
    RegisterDataWindow(this);
    if (Create(IDD, parent)) {
        CenterWindow();
        AnimatedShowWindow(SW_SHOW);
    }
}

// Takes back the constructor's registration, which was made with this object's pointer.
CStock2HKDlg::~CStock2HKDlg() { UnregisterDataWindow(this); }

CString CStock2HKDlg::PairFilePath() { return GetFolderPath(FOLDER_SETTING) + "HACompare.txt"; }

void CStock2HKDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
}

BOOL CStock2HKDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The A share's price is in yuan as its market quotes it: nothing here
    // converts it to Hong Kong dollars, so its column and the difference
    // say what they hold.
    static const char* const kCaptions[] = {"A股", "H股", "公司", "H股(港元)", "A股(元)", "差價", "差價(%)"};
    for (int c = 0; c < 7; ++c)
        m_list.InsertColumn(c, kCaptions[c], LVCFMT_RIGHT, kColumnWidth);
    // The columns must exist by now, since loading fills cells of columns 1 and 2.
    LoadHAPairs();
    if (!m_pairs.empty())
        m_timer = SetTimer(reinterpret_cast<UINT_PTR>(this), kRequestDelay, nullptr);
    return TRUE;
}

// Reads lines of the form A code, comma, H code, with anything after a second comma ignored. A
// line without a comma, or with a code the market tables don't know, is skipped. A file that is
// missing, empty or not read in full leaves the list empty, and then no timer is started.
void CStock2HKDlg::LoadHAPairs()
{
    CFile file;
    if (!file.Open(PairFilePath(), CFile::modeRead | CFile::shareDenyNone))
        return;
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    if (bytes.empty() || file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        // The last line may lack its line break; the next start then lies past the end and the
        // loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const size_t second = line.find(',', comma + 1);
        const std::string aCode = line.substr(0, comma);
        // For "600028,00386,x" the commas are at 6 and 12, so the H code is the 12 - 6 - 1 = 5
        // characters from 7 on, "00386".
        const std::string hCode = line.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
        CStockInfo* a = FindPairStock(aCode);
        CStockInfo* h = FindPairStock(hCode);
        if (!a || !h)
            continue;
        auto pair = std::make_unique<AHPairRecord>();
        pair->a.CopyFrom(a);
        pair->h.CopyFrom(h);
        // The codes without the blanks that pad a shorter code.
        pair->row = m_list.InsertItem(m_list.GetItemCount(), CString(pair->a.GetCode()).TrimRight());
        m_list.SetItemText(pair->row, 1, CString(pair->h.GetCode()).TrimRight());
        m_list.SetItemText(pair->row, 2, StockName(pair->a));
        // The row points at the heap record, whose address stays the same when the unique_ptr
        // moves into m_pairs and when that vector grows.
        m_list.SetItemData(pair->row, reinterpret_cast<DWORD_PTR>(pair.get()));
        m_pairs.push_back(std::move(pair));
    }
}

// Side 0 asks for the H codes, any other side for the A codes; without pairs the packet is empty.
std::vector<uint8_t> CStock2HKDlg::BuildHAQuoteRequest(int side, uint8_t serial) const
{
    if (m_pairs.empty())
        return {};
    // Each code takes an 8-byte slot and 8 zero bytes close the packet: 3 pairs make 3 * 8 + 8 =
    // 32 bytes after the header.
    std::vector<uint8_t> packet(REQUEST_HEADER_SIZE + 8 * m_pairs.size() + 8, 0);
    WriteRequestHeader(packet.data(), kQuoteType, serial, m_ownerKey, StockCode{}, static_cast<int16_t>(m_pairs.size()));
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        const StockCode& code = side == 0 ? m_pairs[i]->h.m_code : m_pairs[i]->a.m_code;
        std::memcpy(packet.data() + REQUEST_HEADER_SIZE + 8 * i, &code, sizeof(code));
    }
    return packet;
}

void CStock2HKDlg::SendHAQuoteRequests()
{
    if (!GetActivePageFrame() || m_pairs.empty())
        return;
    // Both requests share one serial, so OnCommData can match either answer against m_serial.
    m_serial = NextRequestSerial(1);
    CPtrArray packets, stocks;
    CWordArray lengths;
    for (int side = 0; side < 2; ++side) {
        const std::vector<uint8_t> request = BuildHAQuoteRequest(side, m_serial);
        // If one packet cannot be added, neither side is sent.
        if (!AddRequestPacket(request, &packets, &lengths))
            return;
    }
    // The pairs' stocks join the real-time pushes.
    for (const auto& pair : m_pairs) {
        stocks.Add(FindStockByCode(&pair->a.m_code, FALSE));
        stocks.Add(FindStockByCode(&pair->h.m_code, FALSE));
    }
    SendDataRequests(m_serial, &packets, &lengths, &stocks, 0x801);
}

void CStock2HKDlg::OnTimer(UINT_PTR id)
{
    // A tick left over after the timer was killed meets m_timer at 0 and goes to the base class.
    if (id != m_timer || m_timer == 0) {
        CPymBaseDialog::OnTimer(id);
        return;
    }
    KillTimer(m_timer);
    m_timer = 0;
    SendHAQuoteRequests();
}

// The market class, the top four bits of the market word, decides whether the price belongs to the
// A or the H side; other classes are ignored. The loop goes on after a match, because one code may
// stand in several pairs.
void CStock2HKDlg::TakePrice(const StockCode& code, int32_t price)
{
    const uint16_t marketClass = code.m_wMarket & 0xF000;
    if (marketClass != MARKET_CLASS_SECURITIES && marketClass != MARKET_CLASS_HONGKONG)
        return;
    const bool aSide = marketClass == MARKET_CLASS_SECURITIES;
    for (const auto& pair : m_pairs) {
        CStockInfo& stock = aSide ? pair->a : pair->h;
        if (!IsSameStock(&stock.m_code, &code) || stock.m_code.m_wMarket == 0 || stock.GetCode().IsEmpty())
            continue;
        // The raw price is an integer; the stock's price unit and decimals turn it into the text
        // of the cell.
        char text[64] = {};
        FormatNumberText(price, stock.m_nRefPrice, GetStockPriceUnit(&stock.m_code), GetPriceDecimals(&stock.m_code),
                         text, 0);
        // The column holds the price: the mark before it (up, down or level
        // against the previous close) would read as a signed change here.
        const char* shown = text[0] == '+' || text[0] == '-' || text[0] == ' ' ? text + 1 : text;
        m_list.SetItemText(pair->row, aSide ? 4 : 3, shown);
        // The differences take the price as shown, at its display decimals;
        // the text of a missing price reads as 0.
        (aSide ? pair->aPrice : pair->hPrice) = static_cast<float>(std::strtod(shown, nullptr));
    }
}

LRESULT CStock2HKDlg::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The 20 bytes cover the header fields read below: type at 0, serial at 2, owner key at 4 and
    // item count at 16.
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < 20)
        return 0;
    const uint8_t* data = event->m_pData;
    uint16_t type = 0;
    uint32_t owner = 0;
    std::memcpy(&type, data, 2);
    std::memcpy(&owner, data + 4, 4);
    // A quote answer counts as this dialog's own only when type, owner key and serial all agree;
    // whatever else arrives, pushes included, must pass the general check.
    const bool ownQuotes = type == kQuoteType && owner == m_ownerKey && data[2] == m_serial;
    if (!ownQuotes && !IsAnswerForCurrentRequest(data, event->m_nTotal))
        return 0;
    const AnswerBytes answer(data, event->m_nTotal);
    int16_t count = 0;
    if (!answer.Read(16, &count) || count <= 0)
        return 0;
    if (type == kPushType) {
        // No further than the packet's bytes reach, whatever the count says.
        for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
            // Items lie 32 bytes apart, with the code at the start and the price 8 bytes in; item
            // 2 begins 64 bytes after the first.
            const size_t at = QUOTE_LIST_ITEMS_AT + k * kPushItemSize;
            StockCode code;
            int32_t price = 0;
            if (!answer.Has(at, kPushItemSize) || !answer.Read(at, &code) || !answer.Read(at + 8, &price))
                break;
            TakePrice(code, price);
        }
    } else if (type == kQuoteType && owner == m_ownerKey) {
        const char* fault = WalkQuoteItems(answer, count, [&](size_t at, const StockCode& code) {
            int32_t last = 0;
            if (answer.Read(at + QUOTE_ITEM_COMMON_SIZE + 12, &last))
                TakePrice(code, last);
            return true;
        });
        // A fault is only logged: prices the walk had already delivered stay and still reach the
        // differences.
        if (fault)
            LogDroppedAnswer("CStock2HKDlg", answer, fault);
    } else {
        return 0;
    }
    // Runs once after the whole packet, not for each price.
    UpdateHADifferences();
    return 0;
}

void CStock2HKDlg::UpdateHADifferences()
{
    for (const auto& pair : m_pairs) {
        // A price of 0 means none is known yet. Skipping the pair avoids a misleading difference
        // and a division by zero.
        if (pair->aPrice == 0 || pair->hPrice == 0)
            continue;
        CString text;
        // H minus A, then the same as a percentage of the A price: H 4.00 and A 5.00 give -1.00
        // and -20.00.
        text.Format("%.2f", static_cast<double>(pair->hPrice) - pair->aPrice);
        m_list.SetItemText(pair->row, 5, text);
        text.Format("%.2f", (static_cast<double>(pair->hPrice) - pair->aPrice) / pair->aPrice * 100);
        m_list.SetItemText(pair->row, 6, text);
    }
}

void CStock2HKDlg::OnDoubleClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(header);
    const int row = m_list.GetSelectionMark();
    // Only the two code columns react, and the column clicked picks which share is sent to the
    // page.
    if (row < 0 || item->iSubItem > 1)
        return;
    // This is the pointer LoadHAPairs stored with the row; m_pairs owns the record.
    const auto* pair = reinterpret_cast<const AHPairRecord*>(m_list.GetItemData(row));
    CWnd* host = GetActivePageFrame();
    if (!pair || !host)
        return;
    DragDataRecord record;
    record.Reset();
    record.SetStock(item->iSubItem == 0 ? &pair->a.m_code : &pair->h.m_code);
    tidemark::window::SendPayload<drag::SelectStock>(host->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}

void CStock2HKDlg::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    // A size message can arrive while the window is being created, before the list is attached.
    if (::IsWindow(m_list.m_hWnd))
        m_list.MoveWindow(0, 0, cx, cy);
}

// The dialog was made with Create, so closing destroys the window; EndDialog would merely hide it.
void CStock2HKDlg::OnCancel() { DestroyWindow(); }
