/*
 * Decodes the market block of an index from several kinds of answer and shows it in 22 rows.
 * OnUpdate finds the block inside the packet, IndexBlock::Read turns it into fields, and
 * FillFromIndexBlock writes the cells by row number. Live answers are taken outside history mode
 * and a history day inside it, and the history day brings its own previous close. The bare default
 * table at the end does no more than attach itself to a view.
 */
#include "draw/tables/DrawRIndexBasicInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/WinUserDraw.h"

// Lets the framework create the table by its class at run time, which is why the class has a
// default constructor.
IMPLEMENT_DYNCREATE(CDrawRBasicInfo, CDrawRTable)

namespace {

struct RowDef {
    const char* caption;
    int valueColor;  // 0: by sign
    uint8_t flags;
};

// The position in this array is the row number used in FillFromIndexBlock, so a row cannot be
// moved or inserted here alone. The last five have no caption because they hold the figures for
// captions 6 to 10.
constexpr RowDef kRows[] = {
    {"成交", 0, 0x0A},     {"涨跌", 0, 0x2A},     {"涨幅", 0, 0x0A},     {"总手", 0, 0x0A},
    {"金额", 0, 0x0A},     {"委比", 0, 0x0A},     {"委买手数", 9, 0x0A}, {"委卖手数", 10, 0x0A},
    {"上涨家数", 9, 0x0A}, {"平盘家数", 11, 0x0A}, {"下跌家数", 10, 0x0A}, {" 昨收", 0, 0x0A},
    {" 开盘", 0, 0x0A},    {" 最高", 0, 0x0A},    {" 最低", 0, 0x0A},    {" 振幅", 9, 0x0A},
    {" 委差", 0, 0x0A},    {"", 9, 0x0A},         {"", 10, 0x0A},        {"", 9, 0x0A},
    {"", 11, 0x0A},        {"", 10, 0x0A},
};
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

// "% -3d" of a count; " -- " for none. The leading blank is the marker.
std::string CountCell(int count)
{
    char out[32] = {};
    if (count == 0)
        std::snprintf(out, sizeof(out), " %s ", "--");
    else
        std::snprintf(out, sizeof(out), "% -3d", count);
    return out;
}

}  // namespace

// Reads fixed offsets without a length, so the caller must have checked that the whole block is
// there.
IndexBlock IndexBlock::Read(const uint8_t* b)
{
    IndexBlock block;
    block.open = ReadI32(b);
    block.high = ReadI32(b + 4);
    block.low = ReadI32(b + 8);
    block.last = ReadI32(b + 12);
    block.volume = ReadU32At(b + 16);
    block.amount = ReadF32(b + 20);
    block.rising = ReadI16(b + 24);
    block.falling = ReadI16(b + 26);
    // The member count at offset 58 is preferred; when it is zero the one at offset 28 is used.
    int16_t members = ReadI16(b + 58);
    block.members = members != 0 ? members : ReadI16(b + 28);
    block.bidTotal = ReadU32At(b + 32);
    block.askTotal = ReadU32At(b + 36);
    return block;
}

CDrawRIndexBasicInfo::CDrawRIndexBasicInfo(const RECT* rect) : CDrawRTable(rect)
{
    SetName("[大盘-右小图基本信息]");
    RemoveStyle(RT_FRAME_LEFT | RT_FRAME_RIGHT);
    AddStyle(RT_ROW_NAMES | RT_FIXED_ROWS | RT_FRAME_BOTTOM | RT_FRAME_TOP);
}

void CDrawRIndexBasicInfo::InitRows(CQKView* view)
{
    RTableLayout layout;
    layout.colCount = 1;
    // 22 rows make two groups of eleven: rows 0 to 10 and rows 11 to 21.
    layout.rowsPerGroup = kRowCount / 2;
    layout.groupCount = 2;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("", 0x03, DT_CENTER, TableColor(5), nullptr));
    for (const RowDef& row : kRows)
        layout.rows.push_back(
            MakeItem(row.caption, row.flags, DT_RIGHT, TableColor(5), row.valueColor ? TableColor(row.valueColor) : nullptr));
    m_nRowCount = kRowCount;
    CalcLayout(layout);
    m_nRowCount = kRowCount;
}

// Writes every row from one block and does nothing without a table stock. The unchanged count is
// what remains of the members, held at zero or above: 1000 members with 600 rising and 350 falling
// leave 50.
void CDrawRIndexBasicInfo::FillFromIndexBlock(const IndexBlock& b, CDC* dc, int previousClose)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    // Live callers pass 0 and get the stock's reference price; a history day passes its own close.
    int prev = previousClose >= 1 ? previousClose : stock->m_nRefPrice;
    int unit = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    auto set = [&](int row, const std::string& text) { SetCellText(0, row, text.c_str(), dc); };

    set(0, PriceCell(b.last, prev, unit, decimals));
    set(1, PriceCell(b.last > 0 ? b.last - prev : 0, 0, unit, decimals));
    set(2, SignedCell(prev ? (b.last - prev) * 100.0 / prev : 0.0, 1, decimals, true));
    set(3, BigNumberCell(b.volume, 10000, 0));
    // The amount comes in units of 100 yuan.
    double amount = b.amount;
    // A million units of 100 yuan are 100 million yuan, so 2500000 shows as 2.50亿. A hundred units
    // are 10000 yuan, so 5000 shows as 50万. Smaller amounts are turned into plain yuan.
    if (amount > 1000000)
        set(4, SignedCell(amount / 1000000, 1, 2, false) + "亿");
    else if (amount > 100)
        set(4, SignedCell(amount / 100, 1, 0, false) + "万");
    else
        set(4, BigNumberCell(amount * 100, 1e18, 0, prev));
    set(5, RatioCell(b.bidTotal, b.askTotal, false));
    // The captions of rows 6 to 10 stand in the first group while their figures go to rows 17 to
    // 21, at the same places in the second: row 17 is the seventh of its group, as row 6 is of the
    // first. Row 11 is blanked too, but gets the previous close further down.
    for (int row = 6; row <= 11; ++row)
        set(row, " ");
    set(17, BigNumberCell(b.bidTotal, 1e18, 0));
    set(18, BigNumberCell(b.askTotal, 1e18, 0));
    set(19, CountCell(b.rising));
    set(21, CountCell(b.falling));
    set(20, CountCell(std::max(0, b.members - b.rising - b.falling)));
    set(11, PriceCell(prev, prev, unit, decimals));
    set(12, PriceCell(b.open, prev, unit, decimals));
    set(13, PriceCell(b.high, prev, unit, decimals));
    set(14, PriceCell(b.low, prev, unit, decimals));
    set(15, SignedCell(prev > 0 ? (b.high - b.low) * 100.0 / prev : 0.0, 1, 2, true));
    set(16, SignedCell(static_cast<double>(b.bidTotal) - static_cast<double>(b.askTotal), 1, 0, false));
}

void CDrawRIndexBasicInfo::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet)
        return;
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    if (type == PKT_PUSH_QUOTES) {
        // Live pushes must not overwrite the history day on display.
        if (InHistoryMode())
            return;
        const uint8_t* record = FindPushedRecord(packet, length);
        if (!record)
            return;
        FillFromIndexBlock(IndexBlock::Read(record + QUOTE_RECORD_BLOCK), nullptr, 0);
        // The cells are updated even while the table is hidden; just the repaint is saved.
        if (IsVisible())
            RepaintAll(view);
        return;
    }
    if (!NamesTableStock(packet, length))
        return;
    if (type == PKT_QUOTES && !InHistoryMode()) {
        const uint8_t* record = FindQuoteRecordOf(packet, length, TableStock()->m_code);
        if (!record)
            return;
        FillFromIndexBlock(IndexBlock::Read(record + QUOTE_RECORD_BLOCK), nullptr, 0);
    } else if (type >= 0x0702 && type <= 0x0706 && !InHistoryMode()) {
        // In these answers the block follows a 16-byte header, so at least 96 bytes are needed.
        if (length < 16 + INDEX_BLOCK_SIZE)
            return;
        FillFromIndexBlock(IndexBlock::Read(packet + 16), nullptr, 0);
    } else if ((type == 0x0304 || type == 0x0309) && InHistoryMode()) {
        // Here the block starts at byte 24, which takes at least 104 bytes. A late answer for a
        // day no longer shown is dropped.
        if (length < 24 + INDEX_BLOCK_SIZE || !IsShownHistoryDay(packet))
            return;
        // The day's previous close is kept as the shared history reference price as well as passed
        // to the fill.
        HistoryRefPrice() = ReadI32(packet + 20);
        FillFromIndexBlock(IndexBlock::Read(packet + 24), nullptr, ReadI32(packet + 20));
    } else {
        // Other types, and types that don't fit the current mode, leave without a repaint.
        return;
    }
    RepaintAll(view);
}

int CDrawRBasicInfo::AttachView(CQKView* view, BOOL)
{
    if (!view)
        return 0;
    // The view is stored before the table registers with it, so it is already set when AddObject
    // runs.
    SetView(view);
    view->AddObject(this);
    return 1;
}
