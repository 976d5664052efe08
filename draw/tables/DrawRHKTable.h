#pragma once
// What the Hong Kong quote tables share: the answers they take (pushed
// quotes, quote answers with a Hong Kong block, and for some the static
// quote 0x0609), the common one-column layout and the static-quote request.

#include "draw/tables/DrawRTable.h"
#include "draw/tables/HKQuote.h"

class CDrawRHKTable : public CDrawRTable {
public:
    explicit CDrawRHKTable(const RECT* rect) : CDrawRTable(rect) {}

    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    virtual void FillFromHKQuote(const HKQuoteBlock& block, const HKTradeData& trade, CDC* dc, int previousClose) = 0;
    // Only the tables that ask for it take the static quote.
    virtual bool FillFromHKStatic(const uint8_t*, int, CDC*) { return false; }

protected:
    // One column and the given rows; flags per row.
    struct Row {
        const char* caption;
        uint8_t flags;
        int valueColor = 0;
    };
    void LayoutRows(CQKView* view, const std::vector<Row>& rows, int groups);
    void* StaticRequest(CStockInfo** stock, BYTE serial, short* length, CPtrArray* extra);
    // Previous close: the argument when at least 1, else the stock's.
    int PreviousClose(int given) const;
    std::string Price(int32_t value, int reference) const;
};
