/*
 * Takes the answers a Hong Kong table understands, decodes them and passes them to the derived
 * table's fill methods, then repaints. It also builds the one-column layout, the static-quote
 * request and the price cells those tables use. Fills from here get a null dc and a previous close
 * of 0, which PreviousClose replaces with the stock's own reference price.
 */
#include "draw/tables/DrawRHKTable.h"

#include "core/HkStaticTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/WinUserDraw.h"

void CDrawRHKTable::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet || InHistoryMode())
        return;
    const AnswerBytes answer(packet, length);
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    if (type == PKT_PUSH_QUOTES) {
        const uint8_t* record = FindPushedRecord(packet, length);
        // The block length depends on the market, so a record whose market has another layout is
        // dropped before it is decoded as a Hong Kong block.
        if (!record || QuoteBlockLength(ReadCode(record).m_wMarket) != HK_BLOCK_SIZE)
            return;
        HKQuoteBlock block;
        HKTradeData trade;
        if (!ReadHKItem(answer, answer.OffsetOf(record), &block, &trade))
            return;
        FillFromHKQuote(block, trade, nullptr, 0);
        RepaintAll(view);
        return;
    }
    // A push was searched for the stock's record above; other answers must name the table's stock.
    if (!NamesTableStock(packet, length))
        return;
    if (type == PKT_HK_STATIC) {
        if (FillFromHKStatic(packet, length, nullptr))
            RepaintAll(view);
        return;
    }
    HKQuoteAt at = LocateHKQuote(answer, type);
    HKQuoteBlock block;
    HKTradeData trade;
    // The negative test has to come first, since a negative offset cast to size_t would become a
    // huge one.
    if (at.block < 0 || !HKQuoteBlock::Read(answer, static_cast<size_t>(at.block), &block) ||
        !HKTradeData::Read(answer, static_cast<size_t>(at.trade), &trade))
        return;
    FillFromHKQuote(block, trade, nullptr, 0);
    RepaintAll(view);
}

void CDrawRHKTable::LayoutRows(CQKView* view, const std::vector<Row>& rows, int groups)
{
    RTableLayout layout;
    layout.colCount = 1;
    layout.groupCount = groups;
    // Groups must not be zero. Ten rows in two groups give five per group.
    layout.rowsPerGroup = static_cast<int>(rows.size()) / groups;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("", 0x03, DT_CENTER, TableColor(5), nullptr));
    for (const Row& row : rows)
        layout.rows.push_back(
            MakeItem(row.caption, row.flags, DT_RIGHT, TableColor(5), row.valueColor ? TableColor(row.valueColor) : nullptr));
    m_nRowCount = static_cast<int>(rows.size());
    CalcLayout(layout);
    // Set on both sides of CalcLayout, so the count equals the rows given once the layout is done.
    m_nRowCount = static_cast<int>(rows.size());
}

void* CDrawRHKTable::StaticRequest(CStockInfo**, BYTE serial, short* length, CPtrArray* extra)
{
    // Cleared first, so a null return comes with a length of 0.
    if (length)
        *length = 0;
    CStockInfo* stock = TableStock();
    if (!stock)
        return nullptr;
    if (extra)
        extra->Add(stock);
    if (length)
        *length = RTABLE_QUOTE_REQUEST_SIZE;
    return BuildQuoteRequest(PKT_HK_STATIC, serial);
}

int CDrawRHKTable::PreviousClose(int given) const
{
    CStockInfo* stock = TableStock();
    return given >= 1 ? given : (stock ? stock->m_nRefPrice : 0);
}

// Needs a table stock, whose code supplies the price unit and the decimals.
std::string CDrawRHKTable::Price(int32_t value, int reference) const
{
    CStockInfo* stock = TableStock();
    return PriceCell(value, reference, GetStockPriceUnit(&stock->m_code), GetPriceDecimals(&stock->m_code));
}
