#pragma once
// "[港股-文本报价]": the one-column text quote of a Hong Kong share (kind 1)
// or warrant (kind 0).

#include "draw/tables/DrawRHKTable.h"

class CDrawRHKTextQuote : public CDrawRHKTable {
public:
    CDrawRHKTextQuote(const RECT* rect, int kind);

    void InitRows(CQKView* view);
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;
    void FillFromHKQuote(const HKQuoteBlock& block, const HKTradeData& trade, CDC* dc, int previousClose) override;

private:
    int m_nKind;
};
