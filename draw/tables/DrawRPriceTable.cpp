/*
 * Draws a chart of traded volume by price, with sell volume to the right and buy volume to the
 * left of a middle line, centred vertically on a reference price. OnUpdate decodes the trades,
 * AccumulateTrades sums them into m_levels, and Redraw invalidates the object so that Draw paints
 * it later. Draw also fixes the price scale and records m_barPrice, m_barY and m_nLastBar. Mouse
 * hits and navigation keys work on those records, so they refer to the chart as last drawn. Levels
 * are kept from the highest price to the lowest, and the marker index counts in that same order.
 */
#include "draw/tables/DrawRPriceTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/tables/DrawRTable.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

COLORREF Colour(int id) { return GetPublicData()->ColorOf(id); }

CFont* Font(int id) { return GetPublicData()->FontOf(id); }

}  // namespace

CDrawRPriceTable::CDrawRPriceTable(const RECT* rect, const int margins[4]) : CQKDrawObj(rect)
{
    if (!GetPublicData()->TestSystemFlag(0x1))
        RemoveStyle(RT_FRAME_TOP);
    std::copy(margins, margins + 4, m_margins);
    m_nMaxDeviation = 0x8FFFFFFF;
    m_pStock = std::make_unique<CStockInfo>();
    SetName("[个股-右小图价]");
    // The grid is not computed here; SetRect, AccumulateTrades and Draw do that through
    // ComputeGrid.
    if (rect) {
        RECT r = *rect;
        m_plot = RECT{r.left + m_margins[0], r.top + m_margins[1], r.right - m_margins[2], r.bottom - m_margins[3]};
    }
}

bool CDrawRPriceTable::IsHongKong() const
{
    return (Stock()->m_code.m_wMarket & 0xF000) == MARKET_CLASS_HONGKONG;
}

// Copies the stock's data into the table's own object, so the caller keeps ownership of its
// pointer. The top frame style set here replaces the constructor's choice.
void CDrawRPriceTable::SetStock(const CStockInfo* stock, int, CQKView*)
{
    if (!stock)
        return;
    m_pStock->CopyFrom(stock);
    m_nPriceUnit = GetStockPriceUnit(&stock->m_code);
    m_nPriceDecimals = static_cast<int16_t>(GetPriceDecimals(&stock->m_code));
    m_nVolumeUnit = GetStockVolumeUnit(&stock->m_code, 0);
    if (IsHongKong())
        RemoveStyle(RT_FRAME_TOP);
    else
        AddStyle(RT_FRAME_TOP);
}

BOOL CDrawRPriceTable::SetRect(const RECT* rect, CQKView* view)
{
    if (!CQKDrawObj::SetRect(rect, view))
        return FALSE;
    RECT p{m_rect.left + m_margins[0], m_rect.top + m_margins[1], m_rect.right - m_margins[2],
           m_rect.bottom - m_margins[3]};
    // A rectangle smaller than its margins would turn the plot inside out. Such an axis collapses
    // to 0..0, so ComputeGrid does not see a negative width or height.
    if (p.right < p.left)
        p.left = p.right = 0;
    if (p.bottom < p.top)
        p.top = p.bottom = 0;
    m_plot = p;
    m_oldRect = m_rect;
    ComputeGrid();
    return TRUE;
}

// Turns wheel notches of 120 into up and down keys, so the marker moves and wraps as with the
// keyboard. A delta of -240 gives two steps down. A delta below 120 moves nothing and is not saved
// up, but the message still counts as handled.
BOOL CDrawRPriceTable::OnMouseWheel(UINT, short delta, int x, int y)
{
    POINT pt{x, y};
    if (!::PtInRect(&m_rect, pt))
        return FALSE;
    for (int steps = std::abs(delta) / 120; steps > 0; --steps)
        OnNavigateKey(delta > 0 ? VK_UP : VK_DOWN, 1, 0, m_pView);
    return TRUE;
}

// Builds the request for the full list of trades, live or for a past day. A stock given by the
// caller goes before the table's own, and the one chosen is passed back through the same pointer.
// Without a usable market code the result is null and *length stays 0.
void* CDrawRPriceTable::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray*, CPtrArray*,
                                    CWordArray*)
{
    if (length)
        *length = 0;
    CStockInfo* info = stock && *stock ? *stock : Stock();
    if (stock)
        *stock = info;
    if (!info || info->m_code.m_wMarket == 0)
        return nullptr;
    uint32_t owner = GetOwnerKey();
    bool history = TestStyle(RT_HISTORY) != 0;
    // The stock code fills bytes 20 to 27, which completes the live request of 28 bytes. The
    // history form continues with a 16-bit -1 at 28 and the date at 32.
    int size = history ? 44 : 28;
    uint8_t* packet = AllocRequestPacket(size);
    uint16_t type = history ? 0x0604 : 0x0601;
    int16_t count = history ? 3 : 1;
    WriteRequestHeader(packet, type, serial, owner, info->m_code, count);
    std::memcpy(packet + 20, &info->m_code, 8);
    if (history) {
        m_levels.clear();
        int16_t all = -1;
        std::memcpy(packet + 28, &all, 2);
        // The day the page's trend pane shows; 0 without one.
        auto* trend = m_pView ? dynamic_cast<CCutStockTrend*>(m_pView->GetCurrentPane()) : nullptr;
        int32_t date = trend ? trend->Date() : 0;
        std::memcpy(packet + 32, &date, 4);
    }
    if (length)
        *length = static_cast<short>(size);
    return packet;
}

// Takes three kinds of answer: pushed quotes and pushed trades add to the levels, while the full
// list of trades replaces them. Pushed data is ignored in history mode, and a full list must be of
// the type that fits the current mode.
void CDrawRPriceTable::OnUpdate(void* pNewData, CQKView*, int length)
{
    const auto* packet = static_cast<const uint8_t*>(pNewData);
    const AnswerBytes answer(packet, length);
    if (!answer.Has(0, 20))
        return;
    if (!IsAnswerForCurrentRequest(packet, length) || Stock()->m_code.m_wMarket == 0)
        return;
    uint16_t type = ReadU16(packet);
    bool history = TestStyle(RT_HISTORY) != 0;
    constexpr size_t kTradeSize = 24;
    // count trades of 24 bytes at offset; the caller has checked they fit.
    auto readTrades = [&](size_t at, int32_t count) {
        std::vector<PriceTrade> trades;
        trades.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* r = packet + at + kTradeSize * static_cast<size_t>(i);
            trades.push_back(PriceTrade{ReadI32(r + 4), ReadI32(r + 8), ReadI32(r + 12), ReadI32(r + 16)});
        }
        return trades;
    };
    if (type == PKT_PUSH_QUOTES) {
        // Hong Kong stocks take no trades from pushed quotes; their levels grow from the trade
        // packets handled below.
        if (history || IsHongKong() || ReadI32(packet + 16) < 1)
            return;
        const void* item = nullptr;
        if (FindCodeInAnswerList(packet, &item, Stock(), nullptr, 0, length) < 0 || !item)
            return;
        // The fields read lie in the item's common part and a stock's part;
        // a shorter item has none of them.
        if (!answer.Has(answer.OffsetOf(item), 260))
            return;
        // The last field read starts at 256 and is four bytes long, hence the 260 bytes demanded
        // above.
        const auto* r = static_cast<const uint8_t*>(item);
        AccumulateTrades({PriceTrade{ReadI32(r + 204), ReadI32(r + 208), ReadI32(r + 216), ReadI32(r + 256)}}, 0,
                         false);
        return;
    }
    // This check comes after the pushed quotes because such a packet lists several codes and is
    // searched for the stock instead.
    if (!IsCodeEqual(packet, Stock()))
        return;
    if (type == 0x0A06) {
        if (history)
            return;
        PushedTrades trades;
        if (const char* fault = FindPushedTrades(answer, Stock()->m_code, kTradeSize, EmptyTradeEntry::Ends, &trades)) {
            LogDroppedAnswer("CDrawRPriceTable::OnUpdate", answer, fault);
            return;
        }
        if (trades.count >= 1)
            AccumulateTrades(readTrades(trades.at, trades.count), 0, false);
        return;
    }
    if ((type == 0x0601 && !history) || (type == 0x0604 && history)) {
        const int32_t count = ReadI32(packet + 16);
        // The sign is tested first, since the cast to uint64_t would turn a negative count into a
        // huge one. The size check must also precede readTrades, which reserves memory for the
        // count and reads that many records unchecked.
        if (count < 0 || !answer.HasItems(20, static_cast<uint64_t>(count), kTradeSize)) {
            LogDroppedAnswer("CDrawRPriceTable::OnUpdate", answer, "trade count beyond the packet");
            return;
        }
        ClearLevels();
        AccumulateTrades(readTrades(20, count), history ? HistoryRefPrice() : 0, true);
    }
}

void CDrawRPriceTable::ClearLevels()
{
    bool had = !m_levels.empty();
    m_levels.clear();
    if (had)
        Redraw();
}

// The smallest displayed price step in raw price units: a unit of 1000 with two decimals gives
// 1000 / 10 / 10 = 10. The floor of 1 keeps it usable as a minimum step when there are more
// decimals than the unit has digits to divide away.
int CDrawRPriceTable::PriceTick() const
{
    int tick = m_nPriceUnit;
    for (int i = 0; i < m_nPriceDecimals; ++i)
        tick /= 10;
    return std::max(1, tick);
}

// Adds trades, which must come in time order, to the price levels and then works out the volume
// and price ranges again. A reference of 0 takes the stock's m_nRefPrice as the centre. With
// completeDay the trades are a whole day and replace what was collected.
void CDrawRPriceTable::AccumulateTrades(const std::vector<PriceTrade>& trades, int reference, bool completeDay)
{
    CStockInfo* stock = Stock();
    m_nPriceUnit = GetStockPriceUnit(&stock->m_code);
    m_nPriceDecimals = GetPriceDecimals(&stock->m_code);
    m_nCentrePrice = reference ? reference : stock->m_nRefPrice;
    if (completeDay) {
        // The running total has to restart together with the levels, or the first trade of the new
        // list would be measured against the old day's volume. Without completeDay it carries on
        // from the previous packet.
        m_nLastCumVolume = 0;
        m_levels.clear();
    }
    bool hongKong = IsHongKong();
    for (const PriceTrade& t : trades) {
        if (t.volume == 0)
            continue;
        // Outside Hong Kong the volume field is a running total, so a trade's size is the
        // difference from the one before: totals of 100 and 250 give 100 and 150. Hong Kong trades
        // carry their own size.
        int64_t v = hongKong ? t.volume : static_cast<int64_t>(t.volume) - m_nLastCumVolume;
        // Stored even when the difference is not positive, so counting goes on from the newest
        // total: 500, 480, 530 skips the second trade and counts 50 for the third.
        m_nLastCumVolume = t.volume;
        if (v <= 0)
            continue;
        // The reversed comparison keeps the levels in falling price order with one entry a price.
        // The hit test and the marker keys depend on this order.
        auto it = std::lower_bound(m_levels.begin(), m_levels.end(), t.price,
                                   [](const PriceLevel& level, int32_t price) { return level.price > price; });
        if (it == m_levels.end() || it->price != t.price)
            it = m_levels.insert(it, PriceLevel{t.price, 0, 0});
        // A trade at the bid counts as sold and one at the ask as bought; if bid and ask are
        // equal, the bid test wins. Other trades go to the nearer side: a price of 1003 between
        // 1000 and 1005 is 3 from the bid and 2 from the ask, so it counts as bought. At equal
        // distance both sides get an integer half.
        if (t.price == t.bid) {
            it->sellVolume += v;
        } else if (t.price == t.ask) {
            it->buyVolume += v;
        } else {
            int64_t toBid = std::llabs(static_cast<int64_t>(t.price) - t.bid);
            int64_t toAsk = std::llabs(static_cast<int64_t>(t.price) - t.ask);
            if (toBid == toAsk) {
                it->sellVolume += v / 2;
                it->buyVolume += v / 2;
            } else if (toBid < toAsk) {
                it->sellVolume += v;
            } else {
                it->buyVolume += v;
            }
        }
    }
    m_nMaxVolume = 0;
    m_nMinVolume = m_levels.empty() ? 0 : INT64_MAX;
    int64_t deviation = 0;
    for (const PriceLevel& level : m_levels) {
        m_nMaxVolume = std::max({m_nMaxVolume, level.sellVolume, level.buyVolume});
        m_nMinVolume = std::min({m_nMinVolume, level.sellVolume, level.buyVolume});
        deviation = std::max<int64_t>(deviation, std::llabs(static_cast<int64_t>(level.price) - m_nCentrePrice));
    }
    // Reserves at least one tick for each grid row, so a few trades close to the centre do not
    // stretch over the whole height. Draw applies the same minimum again once it has settled the
    // number of rows.
    m_nMaxDeviation = std::max<int64_t>(deviation, static_cast<int64_t>(PriceTick()) * (m_nYCount / 2));
    ComputeGrid();
    Redraw();
}

// Works out the grid on both axes. With the ByCount flag set the count is fixed and the step
// follows from it; otherwise the step is fixed and the count follows. An axis with n intervals
// gets n + 1 lines.
void CDrawRPriceTable::ComputeGrid()
{
    int width = m_plot.right - m_plot.left;
    int height = m_plot.bottom - m_plot.top;
    if (m_bXByCount && m_nXCount > 0)
        m_nXStep = width / m_nXCount;
    else if (m_nXStep > 0)
        m_nXCount = width / m_nXStep;
    if (m_bYByCount && m_nYCount > 0)
        m_nYStep = height / m_nYCount;
    else if (m_nYStep > 0)
        m_nYCount = height / m_nYStep;
    m_xLines.clear();
    m_yLines.clear();
    if (m_nXCount > 0) {
        // Lines are rounded one by one from their exact position, so errors do not add up: a width
        // of 100 in three parts gives 0, 33, 67 and 100. The last line is then pinned to the
        // plot's edge.
        for (int i = 0; i <= m_nXCount; ++i)
            m_xLines.push_back(static_cast<int>(std::lround(m_plot.left + i * (static_cast<double>(width) / m_nXCount))));
        m_xLines.back() = m_plot.right;
    }
    if (m_nYCount > 0) {
        // Y lines run from the bottom up, so index 0 is the lowest price. m_linePrices uses the
        // same index.
        for (int i = 0; i <= m_nYCount; ++i)
            m_yLines.push_back(
                static_cast<int>(std::lround(m_plot.bottom - i * (static_cast<double>(height) / m_nYCount))));
        m_yLines.back() = m_plot.top;
    }
}

// Grows the plot to at least three rows of 18 pixels and two columns of 36, the steps Draw starts
// with, so neither count comes out as 0. The plot grows to the right and downwards, and m_rect
// follows to keep the margins.
void CDrawRPriceTable::EnsureMinSize()
{
    if (m_plot.bottom - m_plot.top < 54)
        m_plot.bottom = m_plot.top + 54;
    if (m_plot.right - m_plot.left < 72)
        m_plot.right = m_plot.left + 72;
    m_rect.right = std::max<LONG>(m_rect.right, m_plot.right + m_margins[2]);
    m_rect.bottom = std::max<LONG>(m_rect.bottom, m_plot.bottom + m_margins[3]);
}

void CDrawRPriceTable::Redraw()
{
    m_oldRect = m_rect;
    if (m_pView)
        m_pView->InvalidateObject(this);
}

CString CDrawRPriceTable::FormatPrice(int32_t price) const
{
    char text[64] = {};
    // At most nine digits, because a scale of 10^9 is the largest power of ten that fits an int.
    int digits = std::clamp(m_nPriceDecimals, 0, 9);
    if (digits > 0) {
        int scale = 1;
        for (int i = 0; i < digits; ++i)
            scale *= 10;
        // Below one unit of the price, so below scale.
        int fraction = static_cast<int>(static_cast<int64_t>(std::llabs(price) % m_nPriceUnit) * scale / m_nPriceUnit);
        std::string digitsText = std::to_string(fraction % scale);
        // Leading zeros of the fraction have to be restored. With a unit of 1000 and two decimals,
        // 12050 leaves 50 * 100 / 1000 = 5, which becomes "05" and so "12.05". Further digits are
        // cut off, not rounded: 12345 gives "12.34".
        digitsText.insert(0, static_cast<size_t>(digits) - std::min(digitsText.size(), static_cast<size_t>(digits)), '0');
        std::snprintf(text, sizeof(text), "%01d.%s", price / m_nPriceUnit, digitsText.c_str());
    } else {
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(price / m_nPriceUnit));
    }
    return CString(text);
}

// Turns a price into a y position by interpolating between grid lines. Draw must have filled
// m_linePrices for the current grid first. Returns -1 while there is no usable scale, and Draw
// then leaves out the bar.
int CDrawRPriceTable::MapLevelY(int32_t price) const
{
    if (m_nTopPrice == m_nBottomPrice || m_linePrices.size() < 2)
        return -1;
    // The nearer line of the interval that holds the price; prices beyond the
    // end lines go to the nearest end line.
    size_t n = m_linePrices.size();
    int y = 0;
    if (price <= m_linePrices.front()) {
        y = m_yLines.front();
    } else if (price >= m_linePrices.back()) {
        y = m_yLines[n - 1];
    } else {
        size_t i = 1;
        while (i < n && m_linePrices[i] < price)
            ++i;
        if (price - m_linePrices[i - 1] < m_linePrices[i] - price)
            --i;
        if (i == 0)
            y = m_yLines[0];
        else
            y = m_yLines[i] + static_cast<int>(std::lround((m_yLines[i - 1] - m_yLines[i]) / m_dPriceStep *
                                                           (m_linePrices[i] - price)));
    }
    return std::clamp<int>(y, m_plot.top + m_nLineWidth, m_plot.bottom - m_nLineWidth);
}

// Paints the whole chart in a fixed order: grid size, price scale, grid lines, labels, bars,
// marker, header. Later steps use what earlier ones store, and the keys and the hit test use the
// results after the call.
void CDrawRPriceTable::Draw(CDC* dc, const RECT* clip)
{
    if (!dc || !Stock())
        return;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    uint16_t cls = Stock()->m_code.m_wMarket & 0xF000;
    if (cls == MARKET_CLASS_HONGKONG) {
        EnsureMinSize();
        dc->FillSolidRect(&m_rect, Colour(4));
    }
    if (m_levels.empty()) {
        // Style bit 0x08 is set while there are no levels and removed once there are some. Leaving
        // here keeps the bar records of the last full drawing.
        AddStyle(0x08);
        dc->SetBkMode(oldMode);
        return;
    }
    RemoveStyle(0x08);
    if (cls == MARKET_CLASS_SECURITIES) {
        EnsureMinSize();
        dc->FillSolidRect(&m_rect, Colour(4));
        CPen frame(PS_SOLID, 2, Colour(21));
        CPen* old = dc->SelectObject(&frame);
        CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
        dc->Rectangle(&m_rect);
        dc->SelectObject(oldBrush);
        dc->SelectObject(old);
    }
    // The first pass uses fixed steps to find how many rows and columns fit. Odd counts are then
    // raised by one and the ByCount flag makes the second pass keep them: a height of 200 gives 11
    // rows, then 12 rows of 16 pixels.
    m_nYStep = 18;
    m_nXStep = 36;
    m_bXByCount = m_bYByCount = false;
    ComputeGrid();
    if (m_nXCount <= 0 || m_nYCount <= 0 || m_xLines.empty() || m_yLines.empty()) {
        dc->SetBkMode(oldMode);
        return;
    }
    // Even counts keep a line in the middle.
    if (m_nXCount % 2) {
        ++m_nXCount;
        m_bXByCount = true;
    }
    if (m_nYCount % 2) {
        ++m_nYCount;
        m_bYByCount = true;
    }
    ComputeGrid();
    // The row count may differ from the one AccumulateTrades used, so the minimum of one tick a
    // row is applied again. Example: centre 1000, tick 10 and 12 rows raise a deviation of 45 to
    // 60, which gives a step of 10 and a scale from 940 to 1060.
    m_nMaxDeviation = std::max<int64_t>(m_nMaxDeviation, static_cast<int64_t>(PriceTick()) * (m_nYCount / 2));
    m_dPriceStep = std::max<double>(2.0 * static_cast<double>(m_nMaxDeviation) / m_nYCount, PriceTick());
    m_nTopPrice = static_cast<int32_t>(std::lround(m_nCentrePrice + (m_nYCount / 2) * m_dPriceStep));
    m_nBottomPrice = static_cast<int32_t>(std::lround(m_nCentrePrice - (m_nYCount / 2) * m_dPriceStep));
    int plotHeight = m_plot.bottom - m_plot.top;
    m_nBarHeight = std::max(1, plotHeight / 140);
    // Rounds the bar thickness up to the next of these sizes: a plot 560 pixels high gives 4,
    // which becomes 5. Values above 7 stay as they are.
    for (int step : {1, 2, 3, 5, 7}) {
        if (step >= m_nBarHeight) {
            m_nBarHeight = step;
            break;
        }
    }
    // Half the width stands for the largest volume: 800 over 8 columns gives 200 a column.
    m_dVolumeStep = 2.0 * static_cast<double>(m_nMaxVolume) / m_nXCount;

    // Grid.
    {
        CPen solid(PS_SOLID, m_nLineWidth, Colour(17));
        CPen dotted(PS_DOT, 1, Colour(17));
        CPen* old = dc->SelectObject(&solid);
        for (int y : m_yLines) {
            dc->MoveTo(m_plot.left, y);
            dc->LineTo(m_plot.right, y);
        }
        for (int y : {static_cast<int>(m_plot.top - 9), static_cast<int>(m_plot.bottom + 9)}) {
            dc->MoveTo(m_plot.left, y);
            dc->LineTo(m_plot.right, y);
        }
        int middle = (m_nXCount + 1) / 2;
        for (int i = 0; i <= m_nXCount; ++i) {
            dc->SelectObject(i % 2 == 0 || i == middle ? &solid : &dotted);
            dc->MoveTo(m_xLines[i], m_plot.top - 9);
            dc->LineTo(m_xLines[i], m_plot.bottom + 9);
        }
        dc->SelectObject(&solid);
        for (int dx : {-m_nLineWidth, m_nLineWidth}) {
            dc->MoveTo(m_xLines[middle] + dx, m_plot.top - 9);
            dc->LineTo(m_xLines[middle] + dx, m_plot.bottom + 9);
        }
        // The old pen goes back before the local pens are destroyed, because a GDI object must not
        // be deleted while it is selected.
        dc->SelectObject(old);
    }
    // Price labels.
    m_linePrices.assign(static_cast<size_t>(m_nYCount) + 1, 0);
    CFont* axis = Font(2010);
    // Remembers the current font even when the axis font is missing, since the header may select
    // another font and the end of the method restores this one.
    CFont* oldFont = axis ? dc->SelectObject(axis) : dc->GetCurrentFont();
    int middleLine = (m_nYCount + 1) / 2;
    for (int l = 0; l <= m_nYCount; ++l) {
        int32_t price = static_cast<int32_t>(std::lround(m_nCentrePrice - m_nYCount * m_dPriceStep / 2 + l * m_dPriceStep));
        // Stored before the label can be skipped, because MapLevelY needs a price for each line,
        // labelled or not.
        m_linePrices[static_cast<size_t>(l)] = price;
        if (m_nCentrePrice <= 0 || price / m_nPriceUnit < 0)
            continue;
        dc->SetTextColor(l < middleLine ? Colour(10) : l == middleLine ? Colour(11) : Colour(9));
        RECT label{m_rect.left, m_yLines[l] - 8, m_plot.left - (m_nPriceDecimals > 0 ? 3 : 2), m_yLines[l] + 8};
        dc->DrawText(FormatPrice(price), &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    // Volume labels.
    for (int i = 0; i <= m_nXCount; i += 2) {
        // Labels fall to 0 in the middle and rise again: with a maximum of 800 and 8 columns they
        // are 800, 400, 0, 400, 800 before the division by the volume unit.
        double value = (i == 0 || i == m_nXCount) ? static_cast<double>(m_nMaxVolume)
                                                   : std::fabs(i * m_dVolumeStep - static_cast<double>(m_nMaxVolume));
        char text[32];
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(std::lround(value / std::max(1, m_nVolumeUnit))));
        dc->SetTextColor(i == (m_nXCount + 1) / 2 ? RGB(255, 255, 255) : Colour(8));
        RECT label{m_xLines[i] - 30, m_plot.bottom + 13 - 8, m_xLines[i] + 30, m_plot.bottom + 13 + 8};
        dc->DrawText(text, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Bars.
    int middleX = m_xLines[static_cast<size_t>((m_nXCount + 1) / 2)];
    int plotWidth = m_plot.right - m_plot.left;
    m_barY.clear();
    m_barPrice.clear();
    // Draws one filled bar centred on y. It is at least one pixel wide, so a small volume whose
    // length rounds down to 0 stays visible.
    auto bar = [&](int left, int right, int y, COLORREF colour) {
        RECT r{left, y - m_nBarHeight / 2, std::max(right, left + 1), y - m_nBarHeight / 2 + std::max(1, m_nBarHeight)};
        CPen pen(PS_SOLID, 1, colour);
        CBrush brush;
        brush.CreateSolidBrush(colour);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Rectangle(&r);
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.right, r.top);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    };
    for (const PriceLevel& level : m_levels) {
        int y = MapLevelY(level.price);
        if (m_nMaxVolume > 0 && y >= 0) {
            if (level.sellVolume) {
                // The largest volume fills half the plot: with a width of 300 and a maximum of
                // 800, a volume of 400 gives 300 * 400 / 1600 = 75 pixels.
                int length = static_cast<int>(plotWidth * level.sellVolume / (2 * m_nMaxVolume));
                bar(middleX + 2, middleX + length + 2, y, Colour(10));
            }
            if (level.buyVolume) {
                int length = static_cast<int>(plotWidth * level.buyVolume / (2 * m_nMaxVolume));
                bar(middleX - length - 2, middleX - 2, y, Colour(9));
            }
        }
        // Recorded even for a level without a bar, so that an index means the same level in
        // m_barY, m_barPrice and m_levels.
        m_barY.push_back(y);
        m_barPrice.push_back(level.price);
    }
    m_nLastBar = static_cast<int>(m_levels.size()) - 1;
    // Marker.
    if (m_bMarkerShown) {
        // A new list of trades may have fewer levels than the one the marker was set on.
        m_nMarkerIndex = std::min(m_nMarkerIndex, m_nLastBar);
        CColorItem* cursor = GetPublicData()->ColorMember(55);
        CPen pen(cursor && cursor->m_nPenStyle >= 0 ? cursor->m_nPenStyle : PS_SOLID,
                 cursor ? std::max(1, cursor->m_nPenWidth) : 1, Colour(55));
        CPen* oldPen = dc->SelectObject(&pen);
        // XOR combines the line with the pixels beneath, so it stands out on bars and background
        // alike. The old mode must come back before the header is drawn.
        int oldRop = dc->SetROP2(R2_XORPEN);
        int y = m_barY[static_cast<size_t>(m_nMarkerIndex)];
        dc->MoveTo(m_plot.left + 1, y);
        dc->LineTo(m_plot.right - 1, y);
        dc->SetROP2(oldRop);
        dc->SelectObject(oldPen);
    }
    // Header.
    const char* const* captions = nullptr;
    static constexpr const char* kDomestic[] = {"价位:", "买量:", "卖量:"};
    static constexpr const char* kHongKong[] = {"价:", "卖:", "买:"};
    if (cls == MARKET_CLASS_SECURITIES)
        captions = kDomestic;
    else if (cls == MARKET_CLASS_HONGKONG)
        captions = kHongKong;
    if (captions) {
        int left = cls == MARKET_CLASS_SECURITIES ? m_plot.left : m_rect.left + 10;
        int width = (m_plot.right - left) / 3;
        CFont* fixed = Font(2003);
        if (fixed)
            dc->SelectObject(fixed);
        for (int c = 0; c < 3; ++c) {
            RECT band{left + c * width, m_rect.top, left + (c + 1) * width, m_plot.top - 9};
            dc->SetTextColor(Colour(5));
            dc->DrawText(captions[c], -1, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            // The captions are drawn in any case; the values beside them need a visible marker on
            // an existing level.
            if (!m_bMarkerShown || m_nMarkerIndex < 0 || m_nMarkerIndex > m_nLastBar)
                continue;
            const PriceLevel& level = m_levels[static_cast<size_t>(m_nMarkerIndex)];
            band.right -= 4;
            CString text;
            if (c == 0) {
                dc->SetTextColor(level.price > m_nCentrePrice ? Colour(9) : level.price < m_nCentrePrice ? Colour(10) : Colour(11));
                text = FormatPrice(level.price);
            } else {
                int64_t volume = (c == 1) ? level.buyVolume : level.sellVolume;
                dc->SetTextColor(c == 1 ? Colour(9) : Colour(10));
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), "%ld", static_cast<long>(volume / std::max(1, m_nVolumeUnit)));
                text = buffer;
            }
            dc->DrawText(text, &band, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    (void)clip;
}

// With select set, a point inside the table puts the marker on the bar nearest in price and
// returns 0. Other calls, and those made before any bar was drawn, go to the base class.
int CDrawRPriceTable::HitTestHandle(int x, int y, CQKView* view, int select, int flags)
{
    POINT pt{x, y};
    if (!select || !::PtInRect(&m_rect, pt) || m_barPrice.empty())
        return CQKDrawObj::HitTestHandle(x, y, view, select, flags);
    int height = m_plot.bottom - m_plot.top;
    if (height <= 0)
        return 0;
    // Linear conversion from y to price, using the top and bottom prices of the last drawing. A
    // point above the highest bar leaves the marker alone, while one below the lowest bar selects
    // that bar.
    double price = static_cast<double>(m_plot.bottom - y) / height * (m_nTopPrice - m_nBottomPrice) + m_nBottomPrice;
    if (price > m_barPrice.front())
        return 0;
    int found = static_cast<int>(m_barPrice.size()) - 1;
    for (size_t k = 0; k + 1 < m_barPrice.size(); ++k) {
        if (price <= m_barPrice[k] && price >= m_barPrice[k + 1]) {
            // With bars at 1020, 1010 and 990, a price of 1003 lies 7 below 1010 and 13 above 990,
            // so the second bar is chosen. A tie goes to the higher price.
            found = (m_barPrice[k] - price <= price - m_barPrice[k + 1]) ? static_cast<int>(k) : static_cast<int>(k + 1);
            break;
        }
    }
    m_nMarkerIndex = found;
    m_bMarkerShown = true;
    Redraw();
    return 0;
}

// Moves, shows or hides the marker and returns 1 if the key had an effect. Index 0 is the highest
// price, so up lowers the index; both directions wrap around, so with four bars up from 0 leads to
// 3.
int CDrawRPriceTable::OnNavigateKey(UINT vk, UINT, UINT, CQKView*)
{
    int handled = 0;
    int last = m_nLastBar;
    switch (vk) {
    case VK_ESCAPE:
        if (m_bMarkerShown) {
            m_bMarkerShown = false;
            handled = 1;
        }
        break;
    case VK_END:
    case VK_HOME:
        if (m_bMarkerShown) {
            m_nMarkerIndex = vk == VK_END ? std::max(0, last) : 0;
            handled = 1;
        }
        break;
    case VK_UP:
        if (m_bMarkerShown) {
            m_nMarkerIndex = m_nMarkerIndex > 0 ? m_nMarkerIndex - 1 : std::max(0, last);
            handled = 1;
        } else if (last > 0) {
            m_bMarkerShown = true;
            m_nMarkerIndex = last;
            handled = 1;
        }
        break;
    case VK_DOWN:
        if (m_bMarkerShown) {
            m_nMarkerIndex = m_nMarkerIndex < last ? m_nMarkerIndex + 1 : 0;
            handled = 1;
        } else if (last > 0) {
            m_bMarkerShown = true;
            m_nMarkerIndex = 0;
            handled = 1;
        }
        break;
    default: break;
    }
    Redraw();
    return handled;
}
