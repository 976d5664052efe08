#pragma once
// Two small right-side tables: the price statistics of a stock (10-, 20- and
// 50-day averages, the month's and the 52 weeks' high and low) from one
// statistics answer, and the foreign-exchange quote summary with its own
// ten-row layout.

#include "draw/tables/DrawRStockBasicInfo.h"

constexpr uint16_t PKT_PRICE_STATISTICS = 0x060A;

class CDrawRPriceStatistics : public CDrawRTable {
public:
    explicit CDrawRPriceStatistics(const RECT* rect);

    int InitRows(CQKView* view);
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    int OnNavigateKey(UINT vk, UINT repeat, UINT flags, CQKView* view) override;
    // Statistics answers only: quote answers never touch the statistics rows.
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    void FillStatistics(const uint8_t* answer, CDC* dc);
};

class CDrawRForexInfo : public CDrawRStockBasicInfo {
public:
    explicit CDrawRForexInfo(const RECT* rect);

    virtual void InitBriefRows(CQKView* view, short wideLayout);
    // The ten rows from a foreign-exchange block (open, high, low, last,
    // bid, ask); reference below 1 takes the stock's previous close.
    virtual void FillBrief(const uint8_t* block, CDC* dc, int reference);
    // Quote answers of a foreign-exchange stock fill the ten forex rows.
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;

private:
    uint16_t m_wWideLayout = 0;
};
