#pragma once
// The trade-detail table "[个股-右小图明]": the latest trades of a security
// (time, price and, by mode, change, volume, trade count, open-interest
// change, futures deal kind), newest at the bottom and kept in view; for an
// index, the related stocks with price and change instead.

#include <functional>
#include <vector>

#include "draw/base/PacketFields.h"
#include "draw/tables/DrawRTable.h"

// One trade (24 bytes on the wire).
struct TickRecord {
    uint16_t minute = 0;
    uint8_t bidEqualsPrice = 0;
    uint8_t seconds = 0;
    int32_t price = 0;
    uint32_t volume = 0;  // cumulative
    int32_t bid = 0;
    int32_t ask = 0;
    uint32_t count = 0;   // cumulative trades or open interest; Hong Kong: a kind character

    // The trade at offset `at` of the answer; false when it is not wholly
    // inside.
    static bool Read(const AnswerBytes& answer, size_t at, TickRecord* out);
};
constexpr int TICK_RECORD_SIZE = 24;

// The stocks the page lists with an index (the page frame's stock lists
// answer it); the trade-detail table asks it when it builds its request.
// Without one installed the table takes the stocks of the index's own
// sub-market from the market tables.
using RelatedStockFinder = std::function<std::vector<const CStockInfo*>(const CStockInfo& index)>;
void SetRelatedStockFinder(RelatedStockFinder finder);

// The flag that silences Hong Kong trade answers (set elsewhere).
bool& HongKongTradesSilenced();

class CDrawRTickTable : public CDrawRTable {
public:
    explicit CDrawRTickTable(const RECT* rect);

    virtual void SetMode(CQKView* view, int mode);
    int GetMode() const { return m_nMode; }
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    int OnNavigateKey(UINT vk, UINT repeat, UINT flags, CQKView* view) override;
    int EndTrack(BOOL, CQKView*) override { return 0; }
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;

    // Appends (row -1) or writes a trade; previousClose 0 takes the stock's.
    void AddTrade(TickRecord& trade, int row, CDC* dc, int previousClose, const void* pushed);
    // A related stock's row (found by name, else appended): the compact
    // record is the code and the first 80 bytes of its index block.
    void AddRelatedStock(const uint8_t* compact, int row, CDC* dc, const CStockInfo& stock);

private:
    void ResetTrades(const TickRecord* first);
    // count trades from offset `at` of the answer; false (nothing appended)
    // when they are not all inside it.
    bool AppendTrades(const AnswerBytes& answer, size_t at, int32_t count, bool all);
    void ScrollToEnd(CQKView* view, bool selectFirstVisible);
    bool AppendsAll() const;

    uint32_t m_nLastVolume = 0;
    int32_t m_nLastPrice = 0;
    int32_t m_nPriceUnit = 1000;
    uint16_t m_nPriceDecimals = 2;
    int32_t m_nVolumeUnit = 100;
    uint32_t m_nLastCount = 0;
    int32_t m_nLastBid = 0;
    int32_t m_nLastAsk = 0;
    uint16_t m_nLastMinute = 0xFFFF;
    int m_nMode = -1;
};
