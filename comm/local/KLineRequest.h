#pragma once
// The body of a history K-line request (request offset 20), which is also
// the period description of the period merge.

#include <cstddef>
#include <cstdint>

#include "core/StockCode.h"

#pragma pack(push, 1)
struct KLineRequestBody {
    int16_t m_nPeriod;      // multiplier: n base periods per bar; 1 the base file
    uint16_t m_wSkip;       // newest bars to leave out
    uint8_t m_reserved[4];
    uint16_t m_wWant;       // bars wanted
    uint16_t m_wKind;       // base period: 0x10 day, 0x30 five-minute, 0xC0 one-minute
    StockCode m_code;
};
#pragma pack(pop)
static_assert(sizeof(KLineRequestBody) == 20);
static_assert(offsetof(KLineRequestBody, m_wWant) == 8);
static_assert(offsetof(KLineRequestBody, m_wKind) == 10);
static_assert(offsetof(KLineRequestBody, m_code) == 12);

// Base periods as the merge names them (the request's kind word).
constexpr uint16_t BASE_PERIOD_DAY = 16;
constexpr uint16_t BASE_PERIOD_FIVE_MINUTE = 48;
constexpr uint16_t BASE_PERIOD_ONE_MINUTE = 192;

// A K-line request carries its 20-byte body right after the request header.
constexpr int KLINE_REQUEST_SIZE = 40;
