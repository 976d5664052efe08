#pragma once
// The formula alarm feed of the loopback server (0x8000): for each stock of
// the request (count at +28, 8-byte codes from +32) the stock's latest daily
// bars from the data root, as many as the request asks at +22 (70 outside
// 1 to 150). The answer: the request's first 20 bytes, the item count at
// +20, items from +24, each an s32 bar count, the 8-byte code at +4, the
// bars from +12 and one empty record after them. Stocks without a day file
// get no item.

#include <cstdint>
#include <vector>

namespace loopback {

constexpr uint16_t PKT_ALARM_FEED_REQUEST = 0x8000;

std::vector<uint8_t> AnswerAlarmFeed(const uint8_t* request, int length);

}  // namespace loopback
