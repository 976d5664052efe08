#pragma once
// CViewCompare: the two-stock comparison page ("两股对比", template 30109), and
// CViewTLFX, the arbitrage analysis page ("套利分析", template 30268): chart
// pages that always show their stock's K-line chart (the arbitrage page its
// daily one), whatever kind the stock came with.

#include "views/ViewQuote.h"

class CViewCompare : public CViewQuote {
    DECLARE_DYNCREATE(CViewCompare)
public:
    // The record's stock as a K-line page: kind 36 for a Shanghai or
    // Shenzhen index, else 105; the page's stock list is kept.
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    // The page's K-line chart with the market's index over it: the chart it
    // has, set to the stock and the period of the kind parameter's low
    // byte, else a new one. 1.
    int InitDailyIndicators(CStockInfo* stock, int flag) override;

protected:
    // The kind parameter the page takes for the stock (the comparison page
    // keeps the period it has).
    virtual int32_t ParamFor(int32_t param) const { return param; }
};

class CViewTLFX : public CViewCompare {
    DECLARE_DYNCREATE(CViewTLFX)

protected:
    // Daily K-lines (low byte 6), the third byte 1, the others kept.
    int32_t ParamFor(int32_t param) const override;

public:
    // The chart page's own chart, every figure recomputed at once.
    int InitDailyIndicators(CStockInfo* stock, int flag) override;
};
