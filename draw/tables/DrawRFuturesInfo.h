#pragma once
// The futures tables beside the charts of a domestic contract: the
// information table (prices, volumes, open interest and, for the contracts
// that publish them, three or five bid and ask levels) and the position
// table (volumes and position changes).

#include <cstddef>
#include <cstdint>

#include "draw/base/PacketFields.h"
#include "draw/tables/DrawRTable.h"

// The 24-byte head and the 96-byte block of a futures quote record.
struct FuturesQuote {
    uint16_t minute = 0;
    uint32_t currentVolume = 0;
    uint32_t outer = 0;
    uint32_t inner = 0;
    uint32_t openedToday = 0;
    uint32_t closedToday = 0;

    int32_t open = 0, high = 0, low = 0, last = 0;
    uint32_t volume = 0;
    int32_t openInterest = 0;
    int32_t bid = 0, bidVolume = 0, ask = 0, askVolume = 0;
    int32_t prevSettlement = 0, settlement = 0;
    uint16_t tradingUnit = 0;
    int32_t prevOpenInterest = 0;
    int32_t longOpened = 0, longClosed = 0, shortOpened = 0;
    int32_t at88 = 0;  // the average price to the information table, short positions closed to the position table

    static constexpr size_t kNoHead = SIZE_MAX;
    static constexpr size_t kHeadSize = 24;
    // The quote of the trade head at headAt (kNoHead: none) and the market
    // block at blockAt; false (out untouched) when either is not wholly
    // inside the answer.
    static bool Read(const AnswerBytes& answer, size_t headAt, size_t blockAt, FuturesQuote* out);
};
constexpr int FUTURES_BLOCK_SIZE = 96;
constexpr uint16_t PKT_FUTURES_DEPTH = 0x0209;
constexpr uint16_t PKT_PUSH_FUTURES_DEPTH = 0x0A0A;

// Depth levels of a contract: 5 for market type 0x4501, 3 for 0x4401, else 0.
int FuturesDepthLevels(uint16_t market);

// What both futures tables share: finding the quote in an answer.
class CDrawRFuturesBase : public CDrawRTable {
public:
    explicit CDrawRFuturesBase(const RECT* rect);
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;

protected:
    virtual void FillQuote(const FuturesQuote& quote, CDC* dc) = 0;
    // Depth answers: only the information table reads them.
    virtual bool HandleDepth(const uint8_t*, int) { return false; }
    RTableLayout BaseLayout(CQKView* view, const char* columnCaption) const;
};

class CDrawRFuturesInfo : public CDrawRFuturesBase {
public:
    explicit CDrawRFuturesInfo(const RECT* rect);

    // The rows for the stock's contract (NULL: no depth rows).
    int InitRows(CQKView* view, const CStockInfo* stock);
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    int GetDepthLevels() const { return m_nDepth; }

protected:
    void FillQuote(const FuturesQuote& quote, CDC* dc) override;
    bool HandleDepth(const uint8_t* packet, int length) override;
    void FillDepth(const uint8_t* depth, CDC* dc);

private:
    int m_nDepth = 0;
};

class CDrawRFuturesPosition : public CDrawRFuturesBase {
public:
    explicit CDrawRFuturesPosition(const RECT* rect);

    void InitRows(CQKView* view);
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;

protected:
    void FillQuote(const FuturesQuote& quote, CDC* dc) override;

private:
    int32_t m_nPrevOpenInterest = 0;
};
