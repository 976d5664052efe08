#pragma once
// CGridTrendDetail: the day's trades (ticks) of one stock, one row each:
// time, price, change, best bid and ask, volume and, for futures, the change
// of open interest and the open/close kind. One request asks for the whole
// day; pushed quotes and pushed ticks append to it.

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/detail/GridTableDetailBase.h"

#pragma pack(push, 1)
// A trade as the tick answers (0x0601) and pushes (0x0A06) carry it.
struct TickRecord {
    uint16_t minute = 0;     // minute index of the trading day
    uint8_t direction = 0;   // futures: deal direction
    uint8_t second = 0;      // second within the minute
    int32_t price = 0;
    int32_t volume = 0;      // answer: the day's cumulative volume; table: this trade's
    int32_t bid = 0;
    int32_t ask = 0;
    int32_t extra = 0;       // futures: open interest; Hong Kong: trade type
};
#pragma pack(pop)
static_assert(sizeof(TickRecord) == 24, "a tick is 24 bytes");

class CGridTrendDetail : public CGridTableDetailBase {
    DECLARE_DYNCREATE(CGridTrendDetail)
public:
    CGridTrendDetail();
    ~CGridTrendDetail() override;

    void SetRequestParam(const ReportRequestParam& request) override;
    // 0x0601 for the stock (and the tick subscription 0x0A06 for Hong Kong).
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    // The day's ticks (0x0601), pushed ticks (0x0A06) and pushed quotes
    // (0x0A01); 1 when the table took the answer.
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;
    int FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose) override;
    void SortByColumn(int columnId) override;
    int GetRecordCount() const override { return static_cast<int>(m_arTicks.size()); }

    const std::vector<std::unique_ptr<TickRecord>>& GetTicks() const { return m_arTicks; }
    // The ticks of a 0x0601 answer taken in as the table keeps them.
    void TakeAnswerTicks(const TickRecord* ticks, int count);
    // A pushed quote item (common part and market part) as a new tick.
    void AppendQuoteTick(const uint8_t* item);
    // Pushed ticks appended in order; an older tick ends the push. Ticks
    // after one that opened a new page are kept for that page.
    void AppendTicks(const TickRecord* ticks, int count);
    double GetSortValue(const TickRecord* record, const TickRecord* previous, int columnId) const;
    void ClearTicks() { m_arTicks.clear(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
    virtual void SetUpColumns();
    bool IsHongKong() const;
    bool IsFutures() const;
    bool IsForex() const;

    std::vector<std::unique_ptr<TickRecord>> m_arTicks;
    int m_nVolumeUnit = 1;
    int m_nLastTotalVolume = 0;
    uint16_t m_wLastRowMinute = 0xFFFF;
};
