#pragma once
// The broker queues of the loopback server (0x0805): for each seat of the
// request (count at +16, four characters each from +20) a group {seat, item
// count, 12-byte items} of the Hong Kong stocks the seat queues in: the
// stock, the side (1 buy, 0 sell), the queue levels and the seat's entries.
// Which stocks and figures is made up from the seat, so a test knows them.

#include <cstdint>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

constexpr uint16_t PKT_BROKER_QUEUE = 0x0805;
constexpr size_t kBrokerQueueItemBytes = 12;

struct BrokerQueueItem {
    StockCode code;
    bool buy = false;
    int8_t levels = 0;
    int8_t entries = 0;
};

// The queue items of a seat among the stocks (the Hong Kong board's).
std::vector<BrokerQueueItem> BrokerQueueOf(const char seat[4], const std::vector<StockCode>& stocks);
// The answer: header echoed, group count at +16, groups from +20. No answer
// for a short request or a negative count; seats past the request's end
// are not read.
std::vector<uint8_t> AnswerBrokerQueue(const uint8_t* request, int length, const std::vector<StockCode>& stocks);

}  // namespace loopback
