/*
 * Shows fixed quote figures in two one-column tables, one for price statistics and one for foreign
 * exchange. The row setup starts from SmallLayout, adds the captions and the grouping, and hands
 * the result to CalcLayout. An incoming answer goes through AcceptAnswer, is matched to the
 * table's stock, is decoded at fixed byte offsets into the cells and ends in one repaint. The row
 * order of the captions and of the code that fills the cells must therefore stay the same. The
 * forex table passes answers for stocks of other market classes on to its base class.
 */
#include "draw/tables/DrawRPriceStatistics.h"

#include <algorithm>
#include <string>

#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

constexpr int kForexBlockSize = 24;

// The caller still has to add the rows and set groupCount and rowsPerGroup before it calls
// CalcLayout.
RTableLayout SmallLayout(CQKView* view, const char* columnCaption)
{
    RTableLayout layout;
    layout.colCount = 1;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem(columnCaption, 0x03, DT_RIGHT, TableColor(5), nullptr));
    return layout;
}

}  // namespace

// --- statistics -------------------------------------------------------------------

CDrawRPriceStatistics::CDrawRPriceStatistics(const RECT* rect) : CDrawRTable(rect)
{
    RemoveStyle(RT_FRAMES);
    AddStyle(RT_HIGHLIGHT);
}

int CDrawRPriceStatistics::InitRows(CQKView* view)
{
    bool twoGroups = GetPublicData()->TestSystemFlag(0x4) != 0;
    static constexpr const char* kCaptions[] = {"10天均价", "20天均价", "50天均价", "月最高", "月最低", "52周最高", "52周最低"};
    RTableLayout layout = SmallLayout(view, "");
    for (const char* caption : kCaptions) {
        std::string text = twoGroups ? std::string("  ") + caption : caption;
        layout.rows.push_back(MakeItem(text.c_str(), 0x0A, DT_RIGHT, TableColor(5), nullptr));
    }
    layout.groupCount = twoGroups ? 2 : 1;
    layout.rowsPerGroup = twoGroups ? 3 : 7;
    m_nRowCount = 7;
    int result = CalcLayout(layout);
    // Set again after CalcLayout, so the count is seven whatever that call leaves in it.
    // FillStatistics writes rows 0 to 6 and key navigation stops at this count.
    m_nRowCount = 7;
    return result;
}

// Returns null with *length at 0 when the table has no stock. The caller's stock pointer is
// overwritten with the table's own stock in either case, so it can come back null.
void* CDrawRPriceStatistics::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra,
                                         CPtrArray*, CWordArray*)
{
    if (length)
        *length = 0;
    CStockInfo* own = TableStock();
    if (stock)
        *stock = own;
    if (!own)
        return nullptr;
    if (extra)
        extra->Add(own);
    if (length)
        *length = RTABLE_QUOTE_REQUEST_SIZE;
    return BuildQuoteRequest(PKT_PRICE_STATISTICS, serial);
}

// Moves the first visible row and returns 1 if the key was used. Up and down stop at the ends and
// return 0 there; left and right need at least two groups.
int CDrawRPriceStatistics::OnNavigateKey(UINT vk, UINT, UINT, CQKView* view)
{
    if (m_cellTexts.empty() || m_nRowCount <= 0 || m_nFirstCol < 0 || m_nFirstRow < 0)
        return 0;
    int row = m_nFirstRow;
    switch (vk) {
    case VK_UP:
        if (row - 1 < 0)
            return 0;
        --row;
        break;
    case VK_DOWN:
        if (row + 1 >= m_nRowCount)
            return 0;
        ++row;
        break;
    case VK_LEFT:
        if (m_nGroupCount < 2)
            return 0;
        // In the first group the row stays where it is, yet the key still counts as handled.
        if (row - m_nRowsPerGroup >= 0)
            row -= m_nRowsPerGroup;
        break;
    case VK_RIGHT:
        if (m_nGroupCount < 2)
            return 0;
        row += m_nRowsPerGroup;
        // Stepping past the last row wraps to the same line of the first group: with seven rows in
        // groups of three, row 4 becomes 7 and then 7 % 3 = 1.
        if (row >= m_nRowCount)
            row %= m_nRowsPerGroup;
        break;
    default:
        return 0;
    }
    SetFirstVisible(view, m_nFirstCol, row);
    return 1;
}

// The answer must hold at least 80 bytes: the seventh value starts at 52 + 4 * 6 = 76 and takes
// four. OnUpdate checks this length before calling.
void CDrawRPriceStatistics::FillStatistics(const uint8_t* answer, CDC* dc)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    int unit = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    int32_t reference = ReadI32(answer + 28);
    for (int row = 0; row < 7; ++row)
        SetCellText(0, row, PriceCell(ReadI32(answer + 52 + 4 * row), reference, unit, decimals).c_str(), dc);
}

void CDrawRPriceStatistics::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet || ReadU16(packet) != PKT_PRICE_STATISTICS || InHistoryMode() || length < 80)
        return;
    // The statistics answer names its stock at +20.
    CStockInfo* stock = TableStock();
    StockCode code = ReadCode(packet + 20);
    if (!IsSameStock(&code, &stock->m_code))
        return;
    FillStatistics(packet, nullptr);
    RepaintAll(ViewOr(pView));
}

// --- foreign exchange -------------------------------------------------------------

CDrawRForexInfo::CDrawRForexInfo(const RECT* rect) : CDrawRStockBasicInfo(rect, 0)
{
    RemoveStyle(RT_FRAMES);
    AddStyle(GetPublicData()->TestSystemFlag(0x1) ? 0xC00 : 0x400);
}

void CDrawRForexInfo::InitBriefRows(CQKView* view, short wideLayout)
{
    m_wWideLayout = static_cast<uint16_t>(wideLayout);
    static constexpr const char* kCaptions[] = {"现价", "涨跌", "涨幅", "震幅", "买入", "卖出", "昨收", "开盘", "最高", "最低"};
    RTableLayout layout = SmallLayout(view, "12345");
    for (const char* caption : kCaptions)
        layout.rows.push_back(MakeItem(caption, 0x0A, DT_RIGHT, TableColor(5), nullptr));
    // Wide gives five groups of two rows, narrow one group of ten; both divide the ten rows
    // evenly.
    layout.groupCount = wideLayout ? 5 : 1;
    layout.rowsPerGroup = 10 / layout.groupCount;
    m_nRowCount = 10;
    CalcLayout(layout);
    m_nRowCount = 10;
}

void CDrawRForexInfo::FillBrief(const uint8_t* block, CDC* dc, int reference)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    int32_t open = ReadI32(block), high = ReadI32(block + 4), low = ReadI32(block + 8), last = ReadI32(block + 12);
    int32_t bid = ReadI32(block + 16), ask = ReadI32(block + 20);
    // A block without a full set of prices leaves the old cells standing. The test on low also
    // protects the division in row 3. The last price is not tested, because rows 1 and 2 show zero
    // when it is 0.
    if (open <= 0 || high <= 0 || low <= 0 || bid <= 0 || ask <= 0)
        return;
    // With a reference of 1000 and a last price of 1010, row 1 shows a change of 10 units and row
    // 2 shows 1 %. Row 3 divides the day's range by the low, not by the reference.
    int ref = reference >= 1 ? reference : stock->m_nRefPrice;
    int unit = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    auto price = [&](int32_t v) { return PriceCell(v, ref, unit, decimals); };
    auto set = [&](int row, const std::string& text) { SetCellText(0, row, text.c_str(), dc); };
    set(0, price(last));
    set(1, PriceCell(last ? last - ref : 0, 0, unit, decimals));
    set(2, SignedCell(last && ref ? (last - ref) * 100.0 / ref : 0.0, 1, 2, true));
    set(3, SignedCell((high - low) * 100.0 / low, 1, 2, true));
    set(4, price(bid));
    set(5, price(ask));
    set(6, price(ref));
    set(7, price(open));
    set(8, price(high));
    set(9, price(low));
}

void CDrawRForexInfo::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    CStockInfo* stock = TableStock();
    if (!stock || (stock->m_code.m_wMarket & 0xF000) != MARKET_CLASS_FOREX) {
        // The base class receives the raw data, before AcceptAnswer has been called here.
        CDrawRStockBasicInfo::OnUpdate(pNewData, pView, length);
        return;
    }
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet || InHistoryMode())
        return;
    uint16_t type = ReadU16(packet);
    const uint8_t* record = nullptr;
    if (type == PKT_PUSH_QUOTES)
        record = FindPushedRecord(packet, length);
    else if (type == PKT_QUOTES && NamesTableStock(packet, length))
        record = FindQuoteRecordOf(packet, length, stock->m_code);
    if (!record)
        return;
    // Reference 0 makes FillBrief fall back to the stock's m_nRefPrice.
    FillBrief(record + QUOTE_RECORD_BLOCK, nullptr, 0);
    RepaintAll(ViewOr(pView));
}
