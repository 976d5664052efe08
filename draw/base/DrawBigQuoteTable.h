#pragma once
// One stock in large type: code and name, the last price, the day's change
// as a sentence, and the high, low, open and previous close. The table asks
// for the stock's quote itself and takes the answers of its own request.

#include <memory>
#include <vector>

#include "draw/base/QKBase.h"

class CFont;

constexpr uint16_t PKT_CODE_LIST_QUOTES = 0x0201;
constexpr int BIG_QUOTE_REQUEST_SIZE = 28;

// The prices of the stock's quote the table shows, in price units.
struct BigQuoteValues {
    int32_t open = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t last = 0;
};

class CDrawBigQuoteTable : public CQKDrawObj {
    DECLARE_DYNCREATE(CDrawBigQuoteTable)
public:
    CDrawBigQuoteTable();
    explicit CDrawBigQuoteTable(const RECT* rect);
    ~CDrawBigQuoteTable() override;

    // One 28-byte 0x0201 request for the table's stock (else the view's
    // current stock); NULL without a stock.
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    // Takes the quote of its stock from an answer to its current request.
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    void Draw(CDC* dc, const RECT* clip) override;

    // Copies the records (NULL changes nothing) and repaints.
    void SetStockInfos(const CStockInfo* records, int count, CQKView* view);

    bool HasQuote() const { return m_bHasQuote; }
    const BigQuoteValues& GetQuote() const { return m_quote; }
    int GetStockCount() const { return static_cast<int>(m_stocks.size()); }

private:
    CStockInfo* TableStock();

    char m_text[305] = {};
    std::vector<std::unique_ptr<CFont>> m_fonts;
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    BigQuoteValues m_quote;
    bool m_bHasQuote = false;
    BYTE m_bySerial = 0;
};
