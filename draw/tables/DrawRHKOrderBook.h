#pragma once
// "[港股-买卖盘报价]": the order book of a Hong Kong security: a title line,
// the best bid and ask, five levels a side with volume and order count, and
// a bar splitting the width by the bid and ask volumes. The table paints
// its content itself from the last quote block it received.

#include <functional>
#include <string>

#include "draw/tables/DrawRHKTable.h"

// Non-zero while the server restricts Hong Kong quotes: the page frames keep
// the value their server's login reply (0x0107) gives, and the program hands
// the tables where to read it. The order book does not fill meanwhile.
// Without a source the value is 0.
void SetHongKongRestrictionSource(std::function<int()> source);
int GetHongKongRestriction();

class CDrawRHKOrderBook : public CDrawRHKTable {
public:
    explicit CDrawRHKOrderBook(const RECT* rect);

    void InitRows(CQKView* view);
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void FillFromHKQuote(const HKQuoteBlock& block, const HKTradeData& trade, CDC* dc, int previousClose) override;
    void Draw(CDC* dc, const RECT* clip) override;

    // The bid volume's share of both sides; 0.5 without volumes.
    double BidShare() const;
    const std::string& BidText() const { return m_bidText; }
    // The cell text of a level: volume in the K/M form and the order count.
    static std::string LevelText(uint32_t volume, uint32_t orders);

private:
    HKQuoteBlock m_last;
    std::string m_bidText;
    std::string m_askText;
};
