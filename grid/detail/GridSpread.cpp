/*
 * Builds a table of the volume traded at each price of one stock and draws it with bars. A full
 * tick answer empties the rows and rebuilds them through AddTicks; pushed quotes, or pushed ticks
 * for Hong Kong, then add to them. Both ways go through RowOfPrice, SplitBySide and WidenScales in
 * that order, so a row has its volume and sides before the bar scale is stretched to hold it.
 * Volumes remembered between items turn day totals into increments. FillDetailRow writes the cells
 * as text, and DrawDataCell reads that text back to size the bars.
 */
#include "grid/detail/GridSpread.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "comm/Packet.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/columns/ReportColumn.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"

namespace {

// Both the type BuildDataRequest asks for and the type DispatchAnswer expects back with the whole
// day.
constexpr uint16_t kTicksAnswer = 0x0601;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr uint16_t kPushedTicks = 0x0A06;
constexpr int kTextFlags = 5;
// The catalogue format's bar bits: any bar, the side-by-side bar, a shaded one.
constexpr int32_t kBarBits = 0x0E000000;
constexpr int32_t kSideBar = 0x08000000;
constexpr int32_t kShadedBar = 0x04000000;
// The bars run from their side's colour at the top to dark red at the bottom.
constexpr COLORREF kBarFarColour = RGB(128, 0, 0);

}  // namespace

IMPLEMENT_DYNCREATE(CGridSpread, CGridTableDetailBase)

BEGIN_MESSAGE_MAP(CGridSpread, CGridTableDetailBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CGridSpread::CGridSpread() = default;
CGridSpread::~CGridSpread() = default;

int CGridSpread::OnCreate(LPCREATESTRUCT cs)
{
    if (CGridTableDetailBase::OnCreate(cs) == -1)
        return -1;
    // Must follow the base OnCreate, which sets a panel count of its own and would overwrite this
    // one. ResizeBarColumns shares out the whole client width, so there can be only one panel.
    SetPanelCount(1);
    ModifyGridFlags(GGF_DRAW, false);
    return 0;
}

void CGridSpread::OnSize(UINT type, int cx, int cy)
{
    CGridTableDetailBase::OnSize(type, cx, cy);
    // The bar columns take what the other columns leave of the client width, so a new size means
    // sharing it out again.
    ResizeBarColumns();
}

// Tests bit fields of the market word: the top four bits must be the securities class, the next
// four must not be zero, and the lowest four must be 0 or 0xE. AddQuotes leaves the volume of such
// codes unsplit. Without a stock the answer is false.
bool CGridSpread::IsIndexCode() const
{
    const CStockInfo* stock = GetStock();
    if (!stock)
        return false;
    const uint16_t market = stock->m_code.m_wMarket;
    const int low = market & 0xF;
    return (market & 0xF000) == MARKET_CLASS_SECURITIES && (market & 0x0F00) != 0 && (low == 0 || low == 0xE);
}

void CGridSpread::SetRequestParam(const ReportRequestParam& request)
{
    // The base looks up and copies the stock, which the test below depends on.
    CGridTableDetailBase::SetRequestParam(request);
    // The columns are set up once, and only when a stock was found; a later call stops here.
    if (!GetStock() || GetColumnCount() != 0)
        return;
    // The order matters: 11070 stands directly left of 11068, so the bars of both start at the
    // border they share.
    SetColumnIDs({11066, 11067, 11069, 11070, 11068}, 1);
    // The two sides are drawn as bars growing away from their border.
    for (const int id : {11070, 11068})
        if (int32_t* style = GetColumnStyleWord(id))
            *style = (*style & ~kBarBits) | kSideBar;
    ResizeBarColumns();
}

// The returned packet asks for the day's ticks. The subscription is a second packet, made only
// when the caller passes a list for it. An empty result means there is no stock to ask about.
std::vector<uint8_t> CGridSpread::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                       std::vector<std::vector<uint8_t>>* others)
{
    if (flags)
        *flags = 1;
    // As the trade detail: a Hong Kong stock's ticks come as pushes too.
    const CStockInfo* stock = GetStock();
    if (others && stock && (stock->m_code.m_wMarket & 0xF000) == MARKET_CLASS_HONGKONG)
        if (std::vector<uint8_t> subscription = OneStockRequest(kPushedTicks, ownerKey, serial); !subscription.empty())
            others->push_back(std::move(subscription));
    return OneStockRequest(kTicksAnswer, ownerKey, serial);
}

// Returns 1 for a packet taken in and 0 for one left alone. Pushes are matched by stock code
// alone, while the answer with the whole day must also carry this table's owner key.
int CGridSpread::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    const CStockInfo* stock = GetStock();
    // The 20 bytes are the 16 before the count and the count itself, so the reads at offsets 0 and
    // 16 stay inside the packet. The length is capped before the cast, as a larger one would not
    // fit an int.
    if (!packet || length < 20 || !stock || (stock->m_code.m_wMarket & 0xF000) == MARKET_CLASS_FOREX ||
        !IsAnswerForCurrentRequest(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX))))
        return 0;
    const uint16_t type = ReadU16(packet);
    const bool hongKong = (stock->m_code.m_wMarket & 0xF000) == MARKET_CLASS_HONGKONG;
    if (type == kPushedQuotes) {
        // Hong Kong volume comes in through the pushed ticks; taking the quotes as well would
        // count the same trades twice.
        if (hongKong)
            return 0;
        return TakePushedQuote(packet, length, [this](const uint8_t* item) {
            AddQuotes(&item, 1);
            InvalidateGrid();
        });
    }
    if (type == kPushedTicks) {
        const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
        PushedTrades trades;
        if (FindPushedTrades(answer, stock->m_code, sizeof(TickRecord), EmptyTradeEntry::Passes, &trades) ||
            trades.count <= 0)
            return 0;
        // The records are copied out rather than read through a cast pointer, because they may
        // stand at an unaligned place in the packet.
        std::vector<TickRecord> ticks(static_cast<size_t>(trades.count));
        std::memcpy(ticks.data(), packet + trades.at, ticks.size() * sizeof(TickRecord));
        AddTicks(ticks.data(), trades.count);
        InvalidateGrid();
        return 1;
    }
    if (type != kTicksAnswer || !IsOwnAnswer(packet, length, ownerKey))
        return 0;
    const int32_t claimed = ReadI32(packet + 16);
    const auto room = static_cast<int64_t>((length - 20) / sizeof(TickRecord));
    // The claimed count is held to what the packet can carry: a claim of 500 with room for 300
    // gives 300, and a negative claim gives 0.
    const int count = static_cast<int>(std::clamp<int64_t>(claimed, 0, room));
    // The answer covers the whole day, so the old rows go first; adding it to them would count
    // their volume twice.
    m_arPrices.clear();
    m_lastTick = {};
    m_lastQuoteVolume = 0;
    std::vector<TickRecord> ticks(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(ticks.data(), packet + 20, ticks.size() * sizeof(TickRecord));
    AddTicks(ticks.data(), count);
    ResizeBarColumns();
    InvalidateGrid();
    return 1;
}

// A binary search that needs the rows in descending price. With rows 1020, 1010 and 1000, a price
// of 1010 finds its row and adds the increment, while 1015 stops at 1010 and is inserted before
// it. Each record has its own allocation, so the returned pointer survives later inserts but not a
// clearing of the rows.
PriceVolumeRecord* CGridSpread::RowOfPrice(int32_t price, int32_t increment, bool* inserted)
{
    *inserted = false;
    // Descending prices: the first row whose price is not above this one.
    auto at = std::lower_bound(m_arPrices.begin(), m_arPrices.end(), price,
                               [](const std::unique_ptr<PriceVolumeRecord>& r, int32_t p) { return r->price > p; });
    if (at != m_arPrices.end() && (*at)->price == price) {
        (*at)->volume = SaturatedInt32(int64_t{(*at)->volume} + increment);
        return at->get();
    }
    // A new row starts with both sides at 0; the caller splits the increment afterwards.
    auto record = std::make_unique<PriceVolumeRecord>();
    record->price = price;
    record->volume = increment;
    *inserted = true;
    return m_arPrices.insert(at, std::move(record))->get();
}

// With price 1010, bid 1005 and ask 1020 the distances are 10 to the ask and 5 to the bid, so the
// whole increment goes to inner. An increment of 0 or less changes nothing.
void CGridSpread::SplitBySide(PriceVolumeRecord* record, int32_t increment, int32_t price, int32_t bid, int32_t ask)
{
    if (increment <= 0)
        return;
    // Widened before subtracting, since the difference of two int32_t values may not fit in 32
    // bits.
    const int64_t toAsk = std::llabs(static_cast<int64_t>(ask) - price);
    const int64_t toBid = std::llabs(static_cast<int64_t>(price) - bid);
    if (toAsk == toBid) {
        // An increment of 5 gives 2 to inner and 3 to outer. Subtracting the first half, instead
        // of halving twice, keeps the sum at 5.
        record->inner = SaturatedInt32(int64_t{record->inner} + increment / 2);
        record->outer = SaturatedInt32(int64_t{record->outer} + (increment - increment / 2));
    } else if (toAsk < toBid) {
        record->outer = SaturatedInt32(int64_t{record->outer} + increment);
    } else {
        record->inner = SaturatedInt32(int64_t{record->inner} + increment);
    }
}

// Measures the row's totals, not the increment, so it must run after SplitBySide.
void CGridSpread::WidenScales(const PriceVolumeRecord& record)
{
    m_innerMax = std::max(m_innerMax, record.inner);
    m_innerMin = std::min(m_innerMin, record.inner);
    m_outerMax = std::max(m_outerMax, record.outer);
    m_outerMin = std::min(m_outerMin, record.outer);
}

// Adds to the rows as they stand; DispatchAnswer clears them first for a whole day. Except for
// Hong Kong and foreign indices, a tick's volume is a running total, and its row gets the
// difference to the tick before: totals of 100, 250 and 400 add 100, 150 and 150.
void CGridSpread::AddTicks(const TickRecord* ticks, int count)
{
    const CStockInfo* stock = GetStock();
    if (!stock)
        return;
    const uint16_t market = stock->m_code.m_wMarket;
    const uint16_t marketClass = market & 0xF000;
    const int minutes = GetMinutesPerDay(market);
    // A day of 240 minutes gives a limit of 239; when no minute count is known the limit is 240.
    const int threshold = minutes > 0 ? minutes - 1 : 240;
    m_runningVolume = 0;
    m_lastTick = {};
    for (int k = 0; k < count; ++k) {
        const TickRecord& tick = ticks[k];
        // Without a price there is no row to add to. The remembered totals stay as they are, so
        // with running totals the skipped volume falls to the next tick taken.
        if (tick.price == 0)
            continue;
        if (marketClass == MARKET_CLASS_HONGKONG || marketClass == MARKET_CLASS_FOREIGN_INDEX) {
            // Their ticks carry the trade's own volume.
            m_runningVolume = 0;
            // With both remembered volumes at 0, the differences below come out as the tick's own
            // volume.
            m_lastTick.volume = 0;
        }
        // An unchanged volume means no new trade, and the tick is dropped. From the limit minute
        // on, a changed price is enough to take it, which can make a row with volume 0.
        const bool taken =
            tick.volume != m_lastTick.volume || (tick.minute >= threshold && tick.price != m_lastTick.price);
        if (!taken)
            continue;
        bool inserted = false;
        PriceVolumeRecord* record =
            RowOfPrice(tick.price, SaturatedInt32(int64_t{tick.volume} - m_runningVolume), &inserted);
        // Held at 0 or above, because a total that falls back has nothing to split.
        SplitBySide(record, SaturatedInt32(std::max<int64_t>(0, int64_t{tick.volume} - m_lastTick.volume)), tick.price,
                    tick.bid, tick.ask);
        // Only a tick that was taken moves the remembered state, so the next difference starts
        // from the last volume counted.
        m_lastTick = tick;
        m_lastQuoteVolume = tick.volume;
        WidenScales(*record);
        // AddQuotes measures the first quote after these ticks against this total.
        m_dayVolume = m_runningVolume = tick.volume;
    }
    ReloadRows(GetRecordCount());
}

// Each item carries the day's total, and its increase over m_runningVolume goes to the row of the
// item's price. After a total of 4000, a quote of 4300 adds 300, and the same quote again adds
// nothing.
void CGridSpread::AddQuotes(const uint8_t* const* items, int count)
{
    const CStockInfo* stock = GetStock();
    if (!stock)
        return;
    const uint16_t marketClass = stock->m_code.m_wMarket & 0xF000;
    bool newRow = false;
    for (int k = 0; k < count; ++k) {
        const uint8_t* block = items[k] + QUOTE_ITEM_COMMON_SIZE;
        const int32_t price = ReadI32(block + 12);
        const int32_t total = ReadI32(block + 16);
        const int32_t increment = SaturatedInt32(int64_t{total} - m_runningVolume);
        if (price == 0 || increment <= 0)
            continue;  // nothing traded since the last quote
        bool inserted = false;
        PriceVolumeRecord* record = RowOfPrice(price, increment, &inserted);
        newRow = newRow || inserted;
        if (!IsIndexCode()) {
            // The ask price is read from a different offset for futures and foreign indices than
            // for the other classes.
            const bool futures = marketClass == MARKET_CLASS_FUTURES || marketClass == MARKET_CLASS_FOREIGN_INDEX;
            SplitBySide(record, SaturatedInt32(int64_t{total} - m_lastQuoteVolume), price, ReadI32(block + 24),
                        ReadI32(block + (futures ? 32 : 64)));
        }
        m_lastQuoteVolume = total;
        WidenScales(*record);
        m_dayVolume = m_runningVolume = total;
    }
    if (newRow) {
        // A new price moves the rows below it: the pages are laid out again
        // where they stood.
        const int focus = GetFocusRecordIndex();
        ComputePages(GetFixedRowCount() + GetRecordCount(), focus, 0x1000000);
        UpdateScrollBars();
    }
    // The visible rows are refilled even when no price is new, since more volume in one row
    // changes the share shown in the others.
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    else
        ReloadRows(GetRecordCount());
}

// Record numbers count the fixed rows too: with one fixed row, record 1 is m_arPrices[0]. A number
// outside the prices returns 0 and writes nothing.
int CGridSpread::FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose)
{
    const CStockInfo* stock = GetStock();
    const int index = recordRow - GetFixedRowCount();
    if (!stock || index < 0 || index >= GetRecordCount())
        return 0;
    const PriceVolumeRecord& record = *m_arPrices[static_cast<size_t>(index)];
    // Worked out just as in GetBarScale, so that the cell texts and the bar scale are in the same
    // unit.
    const int unit = std::max(1, GetStockVolumeUnit(&stock->m_code, 0));
    // The share is taken of the sum of the rows, in 64 bits because many int32_t volumes can
    // exceed 32. A row of 250 in a sum of 1000 shows 25.00; a sum of 0 shows 0.00.
    int64_t sum = 0;
    for (const auto& r : m_arPrices)
        sum += r->volume;
    const auto put = [&](int columnId, const CString& text) {
        const int column = FindColumnIndex(columnId);
        if (column >= 0)
            SetCellText(gridRow, column, text, kTextFlags);
    };
    put(11066, FormatNumberText(record.price, previousClose, priceUnit, decimals));
    // Volumes and shares are drawn in the plain colour, the two sides in
    // the rise and fall colours: no rise mark before them.
    put(11067, FormatNumberText(record.volume, 0, unit, 0, kNoRiseMark));
    CString share;
    share.Format(" %4.2f  ", sum > 0 ? record.volume * 100.0 / static_cast<double>(sum) : 0.0);
    put(11069, share);
    put(11070, FormatNumberText(record.outer, 0, unit, 0, kNoRiseMark | kBlankNoValue));
    put(11068, FormatNumberText(record.inner, 0, unit, 0, kNoRiseMark | kBlankNoValue));
    return 1;
}

// Sorts the records themselves, then lets the base refill the page shown. A column without a case
// gives every record the same key, 0.
void CGridSpread::SortByColumn(int columnId)
{
    SortRecordsBy(m_arPrices, [&](const PriceVolumeRecord* r, const PriceVolumeRecord*) -> double {
        switch (columnId) {
        case 11066: return r->price;
        case 11067: return r->volume;
        case 11068: return r->inner;
        case 11069: return m_dayVolume != 0 ? r->volume * 100.0 / m_dayVolume : 0.0;
        case 11070: return r->outer;
        default: return 0;
        }
    });
    CGridTableDetailBase::SortByColumn(columnId);
}

// Refuses the five columns 11066 to 11070. A column without a descriptor counts as id 0 and may be
// adjusted.
bool CGridSpread::CanAdjustColumn(int column)
{
    const ReportColumn* descriptor = GetColumnDescriptor(0, column);
    const int id = descriptor ? descriptor->Id() : 0;
    return id < 11066 || id > 11070;
}

void CGridSpread::ApplyCharacterWidths()
{
    // Columns of a fixed number of characters of the cell font, each with a
    // 3-pixel padding (the name, total-volume and share columns).
    static constexpr std::pair<int, int> kCharacters[] = {{10047, 10}, {10051, 9}, {11069, 12}};
    for (const auto& [id, chars] : kCharacters) {
        const int column = FindColumnIndex(id);
        if (column < 0)
            continue;
        CClientDC dc(this);
        CFont* old = dc.SelectObject(GetCellFont(GetFixedRowCount(), column));
        const int letter = dc.GetTextExtent("A", 1).cx;
        dc.SelectObject(old);
        // A letter 8 pixels wide makes column 11069 12 * 8 + 3 = 99 pixels wide. If no letter
        // width could be measured, the column keeps the width it has.
        if (letter > 0)
            SetColumnWidth(column, chars * letter + 3);
    }
}

void CGridSpread::ResizeBarColumns()
{
    // SetRequestParam and OnSize call this too, possibly before the window or the columns exist.
    if (!m_hWnd || GetColumnCount() == 0)
        return;
    // The order counts: automatic widths first, then the character widths that replace some of
    // them, and only then the sum of what the other columns take.
    AutoSizeAllColumns();
    ApplyCharacterWidths();
    const int outer = FindColumnIndex(11070);
    const int inner = FindColumnIndex(11068);
    if (outer < 0 || inner < 0)
        return;
    CRect client;
    GetClientRect(&client);
    int others = 0;
    for (int column = 0; column < GetColumnCount(); ++column)
        if (column != outer && column != inner)
            others += GetColumnWidth(column);
    // A client 602 pixels wide with 300 taken by the others leaves (602 - 2 - 300) / 2 = 150 for
    // each side. When nothing is left, both keep the widths set above.
    const int share = (client.Width() - 2 - others) / 2;
    if (share > 0) {
        SetColumnWidth(outer, share);
        SetColumnWidth(inner, share);
    }
    InvalidateGrid();
    UpdateScrollBars();
}

// Draws the data cells of the two bar columns and hands the others, the fixed rows and columns
// without bar bits to the base. The number takes three tenths of the width at the cell's outer
// edge, and the bar grows towards it from the common border.
int CGridSpread::DrawDataCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                              ReportColumn* descriptor, CFont* font, CFont* valueFont)
{
    if (!descriptor)
        descriptor = GetColumnDescriptor(0, column);
    const int id = descriptor ? descriptor->Id() : -1;
    const int32_t* style = (id == 11068 || id == 11070) ? GetColumnStyleWord(id) : nullptr;
    GridCell* cell = GetCell(row, column);
    if (!dc || !cell || row < GetFixedRowCount() || !style || !(*style & kBarBits))
        return CGridTableDetailBase::DrawDataCell(dc, row, column, rect, eraseBackground, mode, descriptor, font,
                                                  valueFont);
    if (!(GetGridFlags() & GGF_DRAW))
        return 0;
    const bool printing = dc->IsPrinting() != 0;
    if (!printing)
        dc->FillSolidRect(&rect, GridColor(cell->state & (GCS_SELECTED | GCS_ROW_HIGHLIGHT) ? kColorHighlightBack
                                                                                            : kColorBackground));
    // Nothing traded on either side yet: no scale, no bar.
    if (m_innerMax == 0 && m_innerMin == 0 && m_outerMax == 0 && m_outerMin == 0)
        return 1;
    const bool outerSide = id == 11070;
    const COLORREF colour = GridColor(outerSide ? kColorRise : kColorFall);
    const BarScale scale = GetBarScale();
    CRect inner = rect;
    inner.DeflateRect(3, 3);
    const int width = inner.Width();
    CString text = cell->text;
    text.Trim();
    CFont* old = dc->SelectObject(font ? font : GetCellFont(row, column));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(printing ? RGB(0, 0, 0) : colour);
    const int numberWidth = width * 3 / 10;
    CRect number = inner;
    if (outerSide)
        number.right = number.left + numberWidth;
    else
        number.left = number.right - numberWidth;
    dc->DrawText(text, &number, (outerSide ? DT_LEFT : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
    DrawSideBorder(dc, rect, outerSide);
    // Equal ends would mean a division by zero below, and an empty cell has no number to size a
    // bar by.
    if (scale.upper == scale.lower || text.IsEmpty())
        return 1;
    // Text and scale are in the same unit, so 25 on a scale from 0 to 50 gives 0.5. The clamp
    // keeps the bar within its zone when the value lies outside the scale.
    const double value = std::strtod(text.GetString(), nullptr);
    const double ratio = std::clamp((value - static_cast<double>(scale.lower)) /
                                        static_cast<double>(scale.upper - scale.lower),
                                    0.0, 1.0);
    // The buy side grows leftward from its right edge, the sell side
    // rightward from its left edge: both away from their common border.
    CRect bar = inner;
    if (outerSide) {
        // With a width of 200 the number takes 60 and the margins 6, leaving 134; a ratio of 0.5
        // draws 67 pixels. At least one pixel is drawn, so a very small volume still shows.
        const int room = inner.right - 3 - (inner.left + numberWidth) - 3;
        bar.right = inner.right - 3;
        bar.left = bar.right - std::max(1, static_cast<int>(ratio * room));
    } else {
        bar.left = inner.left + 3;
        bar.right = bar.left + std::max(1, static_cast<int>(ratio * width * 0.7));
    }
    if (*style & kShadedBar)
        CPublicData::DrawShadedFrame(dc, bar.left, bar.top, bar.right, bar.bottom, 0, static_cast<double>(colour),
                                     colour);
    else
        CPublicData::DrawGradientRect(dc, &bar, 0, static_cast<double>(kBarFarColour), colour);
    return 1;
}

// With inner up to 3000, outer up to 5000 and a unit of 100, the outer range is wider and the
// scale runs from 0 to 50.
CGridSpread::BarScale CGridSpread::GetBarScale() const
{
    // Both sides share one scale, the wider of the two ranges; a smallest
    // volume above 0 counts from 0.
    const int unit = GetStock() ? std::max(1, GetStockVolumeUnit(&GetStock()->m_code, 0)) : 1;
    // This also turns the starting minimum of 0x7FFFFFFF into 0 while no row has been measured.
    const int64_t innerMin = m_innerMin > 0 ? 0 : m_innerMin;
    const int64_t outerMin = m_outerMin > 0 ? 0 : m_outerMin;
    BarScale scale{m_innerMax, innerMin};
    if (int64_t{m_outerMax} - outerMin > int64_t{m_innerMax} - innerMin)
        scale = {m_outerMax, outerMin};
    scale.upper /= unit;
    scale.lower /= unit;
    return scale;
}

void CGridSpread::DrawSideBorder(CDC* dc, const CRect& cell, bool outerSide)
{
    // The grid draws no vertical lines of its own here: a line marks the
    // outer edges of the two sides over the whole height.
    if (GetGridFlags() & GGF_VERT_LINES)
        return;
    CRect client;
    GetClientRect(&client);
    const int x = outerSide ? cell.left : cell.right + 1;
    CPen pen(PS_SOLID, 1, GridColor(kColorVertLine));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x, client.top);
    dc->LineTo(x, client.bottom);
    // The pen must leave the device context before it is destroyed at the end of the method.
    dc->SelectObject(old);
}
