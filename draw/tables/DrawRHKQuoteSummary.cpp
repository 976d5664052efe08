/*
 * Lays out a Hong Kong quote summary as one column in two groups of 17 rows and fills it from
 * quote packets. OnUpdate takes pushed records as well as answers for the table's stock, reads a
 * quote block and its trade data from them and hands both to FillFromHKQuote. That method writes
 * texts by position, in the order in which InitRows lists the captions, so a row added or moved in
 * one must be changed in the other. The two groups must also stay equally long, as the second
 * starts at m_nRowsPerGroup.
 */
#include "draw/tables/DrawRHKQuoteSummary.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/HkStaticTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/WinUserDraw.h"

CDrawRHKQuoteSummary::CDrawRHKQuoteSummary(const RECT* rect) : CDrawRStockBasicInfo(rect, RSTOCK_KIND_STOCK)
{
    m_dwStyle = 0x9C00;
}

void CDrawRHKQuoteSummary::InitRows(CQKView* view)
{
    struct Row {
        const char* caption;
        uint8_t flags;
        int colour;
    };
    std::vector<Row> rows = {{"委比", 0x8A, 0}};
    for (const char* c : {"卖⑤", "卖④", "卖③", "卖②", "卖①", "买①", "买②", "买③", "买④", "买⑤"})
        rows.push_back({c, 0x4A, 0});
    for (Row r : {Row{"成交", 0x4A, 0}, Row{"涨跌", 0x6A, 0}, Row{"幅度", 0x8A, 0}, Row{"总量", 0x0A, 12},
                  Row{"现量", 0x0A, 13}, Row{"IEP", 0x0A, 9}})
        rows.push_back(r);
    rows.push_back({" 委差", 0x0A, 0});
    // These rows have no caption of their own; they hold the volumes and order counts of the ten
    // price levels in the first group.
    for (int i = 0; i < 10; ++i)
        rows.push_back({"", 0x0A, 13});
    for (Row r : {Row{" 均价", 0x4A, 0}, Row{" 开盘", 0x4A, 0}, Row{" 最高", 0x4A, 0}, Row{" 最低", 0x4A, 0},
                  Row{" 量比", 0x0A, 13}, Row{" IEV", 0x0A, 10}})
        rows.push_back(r);
    RTableLayout layout;
    layout.colCount = 1;
    layout.groupCount = 2;
    layout.rowsPerGroup = static_cast<int>(rows.size()) / 2;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("", 0x03, DT_CENTER, TableColor(5), nullptr));
    // Colour 0 stands for no fixed colour and is passed on as a null pointer.
    for (const Row& r : rows)
        layout.rows.push_back(MakeItem(r.caption, r.flags, DT_RIGHT, TableColor(5), r.colour ? TableColor(r.colour) : nullptr));
    m_nRowCount = static_cast<int>(rows.size());
    CalcLayout(layout);
    // Set again after CalcLayout so that the count is the full 34 rows whatever the layout leaves
    // in it.
    m_nRowCount = static_cast<int>(rows.size());
}

void CDrawRHKQuoteSummary::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet || InHistoryMode())
        return;
    const AnswerBytes answer(packet, length);
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    if (type == PKT_PUSH_QUOTES) {
        const uint8_t* record = FindPushedRecord(packet, length);
        // The market of the record's code decides its block layout, so a record with another block
        // length must not be read as a Hong Kong one.
        if (!record || QuoteBlockLength(ReadCode(record).m_wMarket) != HK_BLOCK_SIZE)
            return;
        HKQuoteBlock block;
        HKTradeData trade;
        if (!ReadHKItem(answer, answer.OffsetOf(record), &block, &trade))
            return;
        // A previous close of 0 makes the fill use the stock's reference price.
        FillFromHKQuote(block, trade, nullptr, 0);
        // A hidden table still takes the new values and merely skips the painting.
        if (IsVisible())
            RepaintAll(view);
        return;
    }
    if (!NamesTableStock(packet, length))
        return;
    HKQuoteAt at = LocateHKQuote(answer, type);
    HKQuoteBlock block;
    HKTradeData trade;
    // A negative offset means the packet type has no quote block. It has to be tested before the
    // cast to size_t, which would turn it into a huge offset.
    if (at.block < 0 || !HKQuoteBlock::Read(answer, static_cast<size_t>(at.block), &block) ||
        !HKTradeData::Read(answer, static_cast<size_t>(at.trade), &trade))
        return;
    FillFromHKQuote(block, trade, nullptr, 0);
    RepaintAll(view);
}

void CDrawRHKQuoteSummary::FillFromHKQuote(const HKQuoteBlock& b, const HKTradeData& t, CDC* dc, int previousClose)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    const StockCode& code = stock->m_code;
    int prev = previousClose >= 1 ? previousClose : stock->m_nRefPrice;
    int p = GetStockPriceUnit(&code);
    int decimals = GetPriceDecimals(&code);
    int minutesPerDay = GetMinutesPerDay(code.m_wMarket);
    // A missing trading unit is stored as a lot size of 1, not 0.
    SetHkLotSize(&code, b.tradingUnit ? b.tradingUnit : 1);
    // Steps rounded to whole price units, so a step of 0.02 stays 20 units.
    int bidStep = HKPriceStep(b.bid, p, code.m_wMarket);
    int askStep = HKPriceStep(b.ask, p, code.m_wMarket);
    int row = 0;
    // Every call uses up one row, so a value that is absent must still be written, as 0, to keep
    // the later rows in place.
    auto next = [&](const std::string& text) { SetCellText(0, row++, text.c_str(), dc); };
    auto price = [&](int32_t v) { return PriceCell(v, prev, p, decimals); };

    // Sums in 64 bits, because five 32-bit volumes can exceed 32 bits and the difference below may
    // be negative.
    int64_t bids = 0, asks = 0;
    for (int n = 0; n < 5; ++n) {
        bids += b.bidVolume[n];
        asks += b.askVolume[n];
    }
    next(RatioCell(bids, asks, true));
    // Levels beyond the best price are computed, not received, using the best price's step
    // throughout. An ask of 10000 with a step of 20 gives 10080 down to 10000. The sum is formed
    // in double and clamped, so it can't overflow.
    for (int k = 4; k >= 0; --k)
        next(price(b.ask > 0 ? ClampToInt<int32_t>(static_cast<double>(b.ask) + static_cast<double>(k) * askStep) : 0));
    for (int k = 0; k < 5; ++k)
        next(price(b.bid > 0 ? ClampToInt<int32_t>(static_cast<double>(b.bid) - static_cast<double>(k) * bidStep) : 0));
    next(price(b.nominal));
    // Without both prices the change and the percentage are 0, which also avoids dividing by zero.
    bool priced = b.nominal >= 1 && prev >= 1;
    next(PriceCell(priced ? b.nominal - prev : 0, 0, p, decimals));
    next(SignedCell(priced ? (b.nominal - prev) * 100.0 / prev : 0.0, 1, 2, true));
    next(BigNumberCell(b.volume, 10000, 2));
    next(SignedCell(t.currentHand, 1, 0, false));
    {
        char out[64] = {};
        FormatNumberText(b.iep, prev, p, static_cast<int16_t>(decimals), out, FORMAT_NO_SIGN);
        next(out);
    }
    // Jumps to the second group; the 17 calls above have filled the first.
    row = m_nRowsPerGroup;
    next(SignedCell(static_cast<double>(bids - asks), 1, 0, false));
    char text[64];
    for (int n = 4; n >= 0; --n) {
        // The order count is padded to three places: a volume of 12000 with 5 orders reads
        // "+12000(  5)".
        std::snprintf(text, sizeof(text), "+%u(%3u)", b.askVolume[n], static_cast<unsigned>(b.askOrders[n]));
        next(text);
    }
    for (int n = 0; n < 5; ++n) {
        std::snprintf(text, sizeof(text), "+%u(%3u)", b.bidVolume[n], static_cast<unsigned>(b.bidOrders[n]));
        next(text);
    }
    // Average price in price units: an amount of 1050000 over a volume of 100000 with 1000 units
    // gives 10500. Multiplying in double keeps the product from overflowing.
    next(price(b.volume ? ClampToInt<int32_t>(static_cast<double>(b.amount) * p / b.volume) : 0));
    next(price(b.open));
    next(price(b.high));
    next(price(b.low));
    int64_t ratio = 0;
    // The 1 added to the minutes keeps the divisor above zero at minute 0. With volume 600000, a
    // 330-minute day, minute 109 and an average of 12000, the result is 150, passed on with 100 as
    // its scale. An average of 0 leaves the ratio at 0.
    if (stock->m_nAvgVolume5 != 0)
        ratio = RoundHalfAway(static_cast<double>(b.volume) * minutesPerDay / ((t.minutes + 1.0) * stock->m_nAvgVolume5));
    next(SignedCell(static_cast<double>(ratio), 100, 2, false));
    next(SignedCell(b.iev, 1, 0, false));
}
