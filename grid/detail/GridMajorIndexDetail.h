#pragma once
// CGridMajorIndexDetail: the minutes of the day of a market index, one row
// per minute (or per fifth minute): the index, its change, the numbers of
// rising and falling stocks, and the cumulative and per-row turnover and
// volume. One request (0x0605) asks for the day; pushed quotes add minutes.

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/detail/GridTableDetailBase.h"

struct IndexMinuteRecord {
    int32_t value = 0;
    int32_t totalVolume = 0;
    float totalAmount = 0;
    int16_t rising = 0;
    int16_t falling = 0;
    uint16_t minute = 0;
    int32_t volume = 0;   // difference to the row before
    float amount = 0;     // difference to the row before
};

class CGridMajorIndexDetail : public CGridTableDetailBase {
    DECLARE_DYNCREATE(CGridMajorIndexDetail)
public:
    CGridMajorIndexDetail();
    ~CGridMajorIndexDetail() override;

    void SetRequestParam(const ReportRequestParam& request) override;
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;
    int FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose) override;
    void SortByColumn(int columnId) override;
    int GetRecordCount() const override { return static_cast<int>(m_arMinutes.size()); }

    // The 16-byte minute items of a 0x0605 answer taken in.
    void TakeAnswerMinutes(const uint8_t* items, int count);
    // A pushed index quote item (common part and market part).
    void AppendQuoteMinute(const uint8_t* item);
    bool IsFiveMinuteMode() const { return GetRequestParam().kind == 103; }
    const std::vector<std::unique_ptr<IndexMinuteRecord>>& GetMinutes() const { return m_arMinutes; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

private:
    void Append(std::unique_ptr<IndexMinuteRecord> record);

    int32_t m_lastValue = 0;
    int32_t m_lastVolume = 0;
    float m_lastAmount = 0;
    int16_t m_lastRising = 0;
    int16_t m_lastFalling = 0;
    std::vector<std::unique_ptr<IndexMinuteRecord>> m_arMinutes;
};
