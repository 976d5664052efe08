#pragma once
// The Hong Kong quote summary: five ask and bid prices derived from the best
// prices and the price step, their volumes and order counts, ratio, IEP and
// IEV. A stock quote summary with rows and a fill of its own.

#include "draw/tables/DrawRStockBasicInfo.h"
#include "draw/tables/HKQuote.h"

class CDrawRHKQuoteSummary : public CDrawRStockBasicInfo {
public:
    explicit CDrawRHKQuoteSummary(const RECT* rect);

    void InitRows(CQKView* view) override;
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    virtual void FillFromHKQuote(const HKQuoteBlock& block, const HKTradeData& trade, CDC* dc, int previousClose);
};
