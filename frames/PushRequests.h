#pragma once
// The requests that keep watched stocks and the ticker's indices coming:
// one push registration per channel, built from the codes the watching
// windows list. The packets are made with AllocRequestPacket and handed
// with their lengths to the caller's arrays (the sending operations free
// them).

#include <vector>

#include "core/StockCode.h"
#include "platform/base/Array.h"

constexpr uint16_t PKT_PUSH_ALARM = 0x0A03;
constexpr uint16_t PKT_PUSH_TICKER = 0x0A02;
constexpr uint16_t PKT_QUOTES = 0x0201;
constexpr int FIRST_CHANNEL = 1;
constexpr int LAST_CHANNEL = 6;

// Codes without a stock are dropped. Every channel gets its 0x0A03
// registration (listing no code when it has none); a channel with codes
// also gets a 0x0201 copy of it, for the quotes at once. Returns 0.
int BuildAlarmStockRequests(const std::vector<StockCode>& watched, CPtrArray* requests, CWordArray* lengths);

// A 0x0A02 registration for each channel with index codes; returns the
// number of packets appended.
int BuildIndexTickerRequests(const std::vector<StockCode>& indices, CPtrArray* requests, CWordArray* lengths);
