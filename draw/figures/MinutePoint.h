#pragma once
// One point of a minute chart as the minute-trend pane keeps it beside its
// plain series: the price, whether the minute has info-mine items and
// which group holds them.

#include <cstdint>

#pragma pack(push, 1)
struct MinutePoint {
    int32_t price = 0;
    uint16_t flags = 0;  // bit 0: the point has info-mine items
    int32_t tag = 0;     // the minute's info-mine group, -1 none
};
#pragma pack(pop)
static_assert(sizeof(MinutePoint) == 10);

constexpr uint16_t kMinutePointHasMines = 0x0001;
