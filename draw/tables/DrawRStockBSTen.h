#pragma once
// The deep order book of a Shanghai or Shenzhen security: ten asks and ten
// bids (levels 1-5 from the quote, 6-10 from the ten-level answer), and the
// quote summary that goes with it, with limit prices and two bars comparing
// the totals of the ten-level answer.

#include "draw/tables/DrawRTable.h"
#include "draw/tables/QuoteBlocks.h"

constexpr uint16_t PKT_TEN_LEVELS = 0x020A;
constexpr uint16_t PKT_PUSH_TEN_LEVELS = 0x0A0B;
constexpr int TEN_LEVEL_ENTRY_SIZE = 116;

// Shared by the two tables: the answers both take and how they route them.
class CDrawRTenLevelBase : public CDrawRTable {
public:
    CDrawRTenLevelBase(const RECT* rect, int kind);

    virtual void InitRows(CQKView* view) = 0;
    // The ten-level answer 0x020A or 0x0A0B.
    virtual void HandleMainStock(const uint8_t* answer, int length, CDC* dc) = 0;
    virtual void HandleMainStockBase(const StockBlock& block, const TradeData& trade, CDC* dc, int previousClose) = 0;
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;

protected:
    // Calls visit(entry) for every ten-level entry of the table's stock.
    template <typename Visit>
    void ForEachOwnEntry(const uint8_t* answer, int length, Visit visit);

    int m_nKind;
};

class CDrawRStockBSTen : public CDrawRTenLevelBase {
public:
    CDrawRStockBSTen(const RECT* rect, int kind) : CDrawRTenLevelBase(rect, kind) {}

    void InitRows(CQKView* view) override;
    void HandleMainStock(const uint8_t* answer, int length, CDC* dc) override;
    void HandleMainStockBase(const StockBlock& block, const TradeData& trade, CDC* dc, int previousClose) override;
    // The 0x020A request appended to the caller's lists; the 0x0A0B request
    // returned as the table's own.
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
};

class CDrawRStockBSTenSummary : public CDrawRTenLevelBase {
public:
    CDrawRStockBSTenSummary(const RECT* rect, int kind) : CDrawRTenLevelBase(rect, kind) {}

    void InitRows(CQKView* view) override;
    void HandleMainStock(const uint8_t* answer, int length, CDC* dc) override;
    void HandleMainStockBase(const StockBlock& block, const TradeData& trade, CDC* dc, int previousClose) override;
    void Draw(CDC* dc, const RECT* clip) override;

    float GetBarA() const { return m_fBarA; }
    float GetBarB() const { return m_fBarB; }

private:
    void DrawBar(CDC* dc, int row, int topInset, int bottomInset, int percent, COLORREF edge, COLORREF middle);

    float m_fBarA = 0;
    float m_fBarB = 0;
    uint32_t m_nLastVolume = 0;
    uint32_t m_nTradeCount = 0;
};
