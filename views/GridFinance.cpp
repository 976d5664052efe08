/*
 * Runs the small grids of the right-side panels and fills the related-values rows.
 * SetStatisticsStock chooses the stock and drops the old figures, BuildDataRequest packs the two
 * requests for it, and DispatchAnswer sorts what comes back. A statistics answer replaces m_stats
 * whole and a pushed quote updates it in part; either way FillValueRows then writes the rows anew
 * from m_stats, the stock and its finance record. The stock pointer is not owned and must stay
 * valid while it is set.
 */
#include "views/GridFinance.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "comm/Packet.h"
#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PublicData.h"
#include "platform/window/WinUser.h"
#include "views/DefRightBase.h"

IMPLEMENT_DYNAMIC(CGridRightBase, CQKGridTable)
IMPLEMENT_DYNCREATE(CGridFinance, CGridRightBase)
IMPLEMENT_DYNCREATE(CGridRightPlacing, CGridRightBase)

namespace {
constexpr int kSmallPanelFont = 2023;  // "右边小图表格字体"
}

void CGridRightBase::ResetRows(const std::vector<int>& columnIds)
{
    SetColumnIDs(columnIds, 0);
    SetRowCount(GetFixedRowCount());
}

void CGridRightBase::SetRowTexts(int row, const CString& caption, const CString& value)
{
    // Callers count data rows from 0; the fixed rows are added here. Rows missing before the
    // wanted one are appended as well.
    const int at = GetFixedRowCount() + row;
    while (GetRowCount() <= at)
        SetRowCount(GetRowCount() + 1);
    SetItemText(at, 0, caption);
    // A grid with a single column takes the caption alone.
    if (GetColumnCount() > 1)
        SetItemText(at, 1, value);
}

void CGridRightBase::TrimRows(int rows) { SetRowCount(GetFixedRowCount() + std::max(rows, 0)); }

void CGridRightBase::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (CWnd* parent = GetParent()) {
        // Mouse messages carry coordinates relative to the receiving window, so the point goes
        // through screen coordinates into the parent's.
        CPoint inParent = point;
        ClientToScreen(&inParent);
        parent->ScreenToClient(&inParent);
        parent->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(inParent.x, inParent.y));
    }
}

const CStockInfo* CGridFinance::GetFocusRecord()
{
    const auto* panel = dynamic_cast<const CDefRightBase*>(GetParent());
    return panel ? panel->ShownStock() : nullptr;
}

CFont* CGridFinance::GetCustomFont()
{
    CFontItem* item = GetPublicData()->GetFontItem(kSmallPanelFont);
    return item ? item->GetFont() : nullptr;
}

void CGridRightBase::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ADD || key == VK_SUBTRACT) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_KEYDOWN, key, 0);
        // Returning here keeps the base table from acting on the key as well.
        return;
    }
    CQKGridTable::OnKeyDown(key, repeat, flags);
}


// --- the related-values panel's rows ------------------------------------------------

namespace {

constexpr uint16_t kStatisticsAnswer = 0x0606;
constexpr uint16_t kLimitAnswer = 0x0207;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr size_t kRequestSize = 28;
// Fields of a pushed quote item: the market block follows the 192-byte common part.
constexpr size_t kPushedPriceAt = 204;
constexpr size_t kPushedVolumeAt = 208;
constexpr size_t kPushedAmountAt = 212;

// Both requests share this layout: type at 0, serial at 2, owner key at 4, stock at 8, a count of
// 1 at 16 and the stock again at 20. The second copy starts at 20 of 28 bytes, so StockCode may
// not exceed 8 bytes. Bytes that are not written stay zero.
std::vector<uint8_t> ValueRequest(uint16_t type, uint8_t serial, uint32_t owner, const StockCode& code)
{
    std::vector<uint8_t> packet(kRequestSize, 0);
    const uint16_t count = 1;
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 8, &code, sizeof code);
    std::memcpy(packet.data() + 16, &count, 2);
    std::memcpy(packet.data() + 20, &code, sizeof code);
    return packet;
}

// Copying avoids unaligned reads, since packet fields can lie at any address. Bounds are not
// checked here; the caller must know that at + sizeof(T) lies inside the data.
template <typename T>
T At(const uint8_t* bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
}

// A price with '+', '-' or ' ' for above, below or equal to the reference.
CString SignedPrice(int32_t price, int32_t reference, int32_t unit, int16_t decimals)
{
    // The sign tells the comparison, not the sign of the number: price 10500 against 10000 with
    // unit 1000 and 2 decimals gives "+10.50". The unit must not be 0.
    CString text;
    text.Format("%c%.*f", price > reference ? '+' : price < reference ? '-' : ' ', static_cast<int>(decimals),
                static_cast<double>(price) / unit);
    return text;
}

double EarningsPerShare(const FinanceRecord* record)
{
    // 0 stands for a missing record, an invalid one and a field without value alike; FillValueRows
    // then leaves the price/earnings row blank.
    if (!record || record->m_nValid == 0)
        return 0;
    const double value = GetFinanceField(record, 11195).m_dValue;
    return value == FINANCE_NO_VALUE ? 0 : value;
}

}  // namespace

bool CGridFinance::InValuePanel() const { return dynamic_cast<CDefRightChartValue*>(GetParent()) != nullptr; }

FinanceStatistics& CGridFinance::EnsureStatistics()
{
    // make_unique clears the whole record, so before an answer comes trades and price are 0, which
    // FillValueRows treats as nothing known.
    if (!m_stats)
        m_stats = std::make_unique<FinanceStatistics>();
    return *m_stats;
}

void CGridFinance::SetStatisticsStock(CStockInfo* stock)
{
    // Setting the same stock again must not throw away statistics already received. The pointers
    // are compared, not the codes.
    if (stock == m_statsStock)
        return;
    m_statsStock = stock;
    m_stats.reset();
}

std::vector<uint8_t> CGridFinance::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                    std::vector<std::vector<uint8_t>>* others)
{
    // Set before the stock is checked, so the caller gets 1 even with an empty request.
    if (flags)
        *flags = 1;
    if (!m_statsStock)
        return {};
    if (others)
        others->push_back(ValueRequest(kLimitAnswer, serial, ownerKey, m_statsStock->m_code));
    return ValueRequest(kStatisticsAnswer, serial, ownerKey, m_statsStock->m_code);
}

int CGridFinance::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    if (!packet || length < sizeof(AnswerHeader) || !m_statsStock || !InValuePanel())
        return 0;
    // Owner key and stock tell this grid's answers apart; the program-wide
    // serial has moved on with the chart's own requests by the time they come.
    const int checked = static_cast<int>(std::min<size_t>(length, INT32_MAX));
    AnswerHeader header;
    std::memcpy(&header, packet, sizeof header);
    // Pushed quotes are handled before the owner check because they are matched by the stock code
    // of their items instead.
    if (header.m_wType == kPushedQuotes) {
        const AnswerBytes answer(packet, checked);
        const uint8_t* found = nullptr;
        const char* fault = WalkQuoteItems(answer, At<int32_t>(packet, 16), [&](size_t at, const StockCode& code) {
            if (!(code == m_statsStock->m_code))
                return true;
            // Price, volume and amount take 4 bytes each from 204 on, so the item must reach byte
            // 216 before OnPushedQuote may read it. A shorter one leaves found null and the packet
            // is not taken.
            if (QuoteItemSize(answer, at) >= kPushedAmountAt + 4)
                found = packet + at;
            return false;
        });
        // A fault is only logged: an item found before it is still used.
        if (fault)
            LogDroppedAnswer("CGridFinance::DispatchAnswer", answer, fault);
        if (!found)
            return 0;
        OnPushedQuote(found);
        return 1;
    }
    // An answer for the stock shown before is not this stock's.
    if (header.m_dwOwner != ownerKey || !(header.m_stock == m_statsStock->m_code))
        return 0;
    if (header.m_wType == kStatisticsAnswer) {
        OnStatisticsAnswer(packet, length);
        return 1;
    }
    if (header.m_wType == kLimitAnswer) {
        // Nothing is copied from this answer here; the refill takes the limits from the stock's
        // reference price.
        FillValueRows();
        return 1;
    }
    return 0;
}

void CGridFinance::OnStatisticsAnswer(const uint8_t* packet, size_t length)
{
    // A short answer leaves the old figures standing, yet DispatchAnswer still reports it as
    // taken.
    if (length < sizeof(FinanceStatistics)) {
        LogDroppedAnswer("CGridFinance::OnStatisticsAnswer", AnswerBytes(packet, static_cast<int>(length)),
                         "shorter than the 68-byte statistics record");
        return;
    }
    // The answer overwrites everything, including trades counted from pushes. Bytes beyond the
    // record are ignored.
    std::memcpy(&EnsureStatistics(), packet, sizeof(FinanceStatistics));
    FillValueRows();
}

void CGridFinance::OnPushedQuote(const uint8_t* item)
{
    FinanceStatistics& stats = EnsureStatistics();
    const auto volume = At<uint32_t>(item, kPushedVolumeAt);
    // The day's volume only grows, so a push below the stored volume is out of date and is dropped
    // whole. From 500 to 700 counts one trade, however many lie between; another 700 renews the
    // price without counting.
    if (volume < stats.volume)
        return;
    // A push without new volume is no trade: it may carry a changed price alone.
    if (volume > stats.volume)
        ++stats.trades;
    stats.volume = volume;
    stats.amount = At<float>(item, kPushedAmountAt);
    stats.price = At<int32_t>(item, kPushedPriceAt);
    stats.minutes = GetCurrentMinuteIndex(m_statsStock->m_code.m_wMarket);
    FillValueRows();
}

void CGridFinance::FillValueRows()
{
    // Works without a stock or statistics too, so the panel keeps its 18 captions. The order of
    // the SetRowTexts calls fixes the row numbers.
    CStockInfo* stock = m_statsStock;
    FinanceStatistics& stats = EnsureStatistics();
    int32_t unit = 1;
    int16_t decimals = 2;
    if (stock) {
        GetPriceFormat(stock, &unit, &decimals);
        // A market without a price unit yet keeps the exchanges' thousandths.
        if (unit <= 0)
            unit = 1000;
    }
    int row = 0;
    // Limit prices from the previous close: 5 % for special-treatment names,
    // none for a first day ("N"), else 10 %.
    CString up;
    CString down;
    if (stock && stock->m_nRefPrice > 0) {
        const int32_t close = stock->m_nRefPrice;
        const CString name = stock->GetName();
        // A first day ("N") has no limit.
        if (!name.IsEmpty() && name[0] != 'N') {
            // The first letters alone decide, so names starting with S or *S get 5 %. An empty
            // name leaves both limits blank.
            const bool special = name[0] == 'S' || (name.GetLength() > 1 && name[0] == '*' && name[1] == 'S');
            const int32_t rate = special ? 5 : 10;
            // Integer steps round the change to tens of price units. A close of 10050 at 10 %
            // gives a = (1005 + 5) / 10 = 101 and b = 1005, hence 11060 up and 9040 down.
            const int32_t a = (close * rate / 100 + 5) / 10;
            const int32_t b = close / 10;
            up = SignedPrice((b + a) * 10, close, unit, decimals);
            down = SignedPrice((b - a) * 10, close, unit, decimals);
        }
    }
    SetRowTexts(row++, "涨停价", up);
    SetRowTexts(row++, "跌停价", down);

    const FinanceRecord* record = stock ? FindFinanceRecord(&stock->m_code) : nullptr;
    const double earnings = EarningsPerShare(record);
    CString text;
    // The scaled price is brought to money first: 10500 / 1000 / 0.5 gives 21.00. A loss or a
    // missing price leaves the cell blank.
    if (earnings > 0 && stats.price != 0)
        text.Format(" %.2f", static_cast<double>(stats.price) / unit / earnings);
    SetRowTexts(row++, "市盈率", text);

    const double shares = record && stock ? GetCirculatingShares(record, &stock->m_code).m_dValue : 0;
    const bool haveShares = record && shares != FINANCE_NO_VALUE;
    // Without a share figure this stays 0 and shows as 0.00%, while the 流通盘 row stays blank.
    double turnover = 0;
    if (haveShares && shares > 0.0001)
        turnover = shares > 10000 ? stats.volume / (shares * 0.0001) : stats.volume / shares;
    text.Format(" %.2f%%", turnover / 10000);
    SetRowTexts(row++, "换手率", text);

    text.Empty();
    if (haveShares) {
        if (shares > 10000)
            text.Format("%.2f亿", shares / 1000000);
        else
            text.Format("%.2f万", shares);
    }
    SetRowTexts(row++, "流通盘", text);

    text.Format("%.2f万", stats.amount * 0.0001);
    SetRowTexts(row++, "总金额", text);
    text.Format("%d笔", stats.trades);
    SetRowTexts(row++, "成交笔数", text);
    // The test keeps the division from 0 trades. A volume of 123456 in 10 trades gives 12345 each,
    // shown as 123手 at 100 shares a lot.
    if (stats.trades > 0)
        text.Format("%d手", static_cast<int>(stats.volume / static_cast<uint32_t>(stats.trades) / 100));
    else
        text = "0手";
    SetRowTexts(row++, "每笔均量", text);
    if (stats.trades > 0)
        text.Format("%.2f万", stats.amount / stats.trades * 0.0001);
    else
        text = "0万";
    SetRowTexts(row++, "每笔均额", text);

    // A minute count not known yet is asked for again at each refill.
    if (stats.minutes <= 0 && stock)
        stats.minutes = GetCurrentMinuteIndex(stock->m_code.m_wMarket);
    const bool noMinutes = stats.minutes == -1;
    // The index counts from 0, so one is added: 60000 at index 29 is spread over 30 minutes, 2000
    // each, shown as 20手. The lower bound of 1 keeps the divisor positive.
    const uint32_t perMinute = noMinutes ? stats.volume : stats.volume / static_cast<uint32_t>(std::max(stats.minutes + 1, 1));
    text.Format("%d手", static_cast<int>(perMinute / 100));
    SetRowTexts(row++, "分钟均量", text);
    text.Format("%.2f万", (noMinutes ? stats.amount : stats.amount / std::max(stats.minutes + 1, 1)) * 0.0001);
    SetRowTexts(row++, "分钟均额", text);

    // These are signed against the current price, not the previous close: an average below the
    // price shows '-'. With no trades counted they all read "0".
    const std::pair<const char*, int32_t> prices[] = {
        {"10天均值", stats.average10}, {"20天均值", stats.average20}, {"50天均值", stats.average50},
        {"一个月最高", stats.monthHigh}, {"一个月最低", stats.monthLow}, {"一年最高", stats.yearHigh},
        {"一年最低", stats.yearLow}};
    for (const auto& [caption, price] : prices)
        SetRowTexts(row++, caption, stats.trades == 0 ? CString("0") : SignedPrice(price, stats.price, unit, decimals));
    ShowFilledRows(row);
}

void CGridFinance::ShowFilledRows(int rows)
{
    // Trimming comes first and the columns are measured after the texts are in, so the widths fit
    // the rows shown.
    TrimRows(rows);
    AutoSizeColumn(0);
    AutoSizeColumn(1);
    RedrawVisibleCells();
    Invalidate(FALSE);
}
