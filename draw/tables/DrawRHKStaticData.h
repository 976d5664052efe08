#pragma once
// "[港股-静态数据页]": range, historic volatility, month and 52-week highs and
// lows, averages and per-trade figures of a Hong Kong security; and the
// scrolled value list of the same figures with trading unit, currency,
// spread and holding ratios.

#include "draw/tables/DrawRHKTable.h"

class CDrawRHKStaticData : public CDrawRHKTable {
public:
    CDrawRHKStaticData(const RECT* rect, int kind);

    void InitRows(CQKView* view);
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void FillFromHKQuote(const HKQuoteBlock& block, const HKTradeData& trade, CDC* dc, int previousClose) override;
    bool FillFromHKStatic(const uint8_t* answer, int length, CDC* dc) override;

private:
    int m_nKind;
};

class CDrawRHKValues : public CDrawRHKTable {
public:
    explicit CDrawRHKValues(const RECT* rect);

    void InitRows(CQKView* view, int kind);
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    int OnNavigateKey(UINT vk, UINT repeat, UINT flags, CQKView* view) override;
    void FillFromHKQuote(const HKQuoteBlock& block, const HKTradeData& trade, CDC* dc, int previousClose) override;
    bool FillFromHKStatic(const uint8_t* answer, int length, CDC* dc) override;

private:
    int m_nKind = 1;
};
