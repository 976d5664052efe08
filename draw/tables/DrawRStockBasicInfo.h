#pragma once
// The quote summary of one stock, fund or bond "[个股-右小图基本信息]": the five
// best asks and bids with their volumes in the right group, the bid/ask ratio
// and difference, last, change, volume, turnover or fund value, outside and
// inside volume, average price, open, high, low, volume ratio and amount. A
// quote that carries fund-flow figures also updates the money-flow day
// record and the exchange file.

#include "draw/tables/DrawRTable.h"
#include "draw/tables/QuoteBlocks.h"

// Kinds of security the table shows (0 behaves as a stock).
constexpr int RSTOCK_KIND_STOCK = 1;
constexpr int RSTOCK_KIND_BOND = 2;
constexpr int RSTOCK_KIND_FUND = 3;

class CDrawRStockBasicInfo : public CDrawRTable {
public:
    CDrawRStockBasicInfo(const RECT* rect, int kind);

    virtual void InitRows(CQKView* view);
    virtual void FillFromQuote(const StockBlock& block, const TradeData& trade, CDC* dc, int previousClose,
                               const FundFlowRecord* fundFlow);
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;

    int GetKind() const { return m_nKind; }

protected:
    // Whether the quote answer is one the table takes; fills it.
    bool HandleQuoteAnswer(const uint8_t* packet, int length, uint16_t type);

    int m_nKind;
};

// The money-flow day record takes the fund-flow figures of a quote while
// the money-flow page follows today.
void CopyFundFlowToDayRecord(const FundFlowRecord& record);
