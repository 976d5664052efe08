/*
 * Builds the broker queue answer from the request alone and the stock list it is given. A seat's
 * digits become a number, and that number plus a stock's position decides whether the stock is
 * picked and with which side and figures, so equal input gives equal bytes. BrokerQueueOf makes
 * one seat's items; AnswerBrokerQueue calls it for each seat and writes the groups out.
 */
#include "apps/loopback_server/BrokerQueueAnswer.h"

#include <algorithm>
#include <cstring>

namespace loopback {

namespace {

constexpr size_t kCountAt = 16;
constexpr size_t kSeatsAt = 20;

// A character that is no digit counts as 0 but keeps its place: "A12 " gives 0120, so 120.
unsigned SeatNumber(const char seat[4])
{
    unsigned n = 0;
    for (int i = 0; i < 4; ++i)
        n = n * 10 + static_cast<unsigned>(seat[i] >= '0' && seat[i] <= '9' ? seat[i] - '0' : 0);
    return n;
}

template <typename T>
void Append(std::vector<uint8_t>& out, T value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

std::vector<BrokerQueueItem> BrokerQueueOf(const char seat[4], const std::vector<StockCode>& stocks)
{
    // Two of every three stocks, buy and sell by turns, as the seat number
    // shifts them.
    const unsigned n = SeatNumber(seat);
    std::vector<BrokerQueueItem> items;
    for (size_t i = 0; i < stocks.size(); ++i) {
        // Seat "0007" (n = 7): stock 0 has k = 7, a buy with 3 levels and 2 entries; stock 1 has k
        // = 8, a sell with 4 and 3; stock 2 has k = 9 and is skipped.
        const unsigned k = n + static_cast<unsigned>(i);
        if (k % 3 == 0)
            continue;
        BrokerQueueItem item;
        item.code = stocks[i];
        item.buy = k % 2 == 1;
        item.levels = static_cast<int8_t>(1 + k % 5);
        item.entries = static_cast<int8_t>(1 + (n / 7 + i) % 4);
        items.push_back(item);
    }
    return items;
}

std::vector<uint8_t> AnswerBrokerQueue(const uint8_t* request, int length, const std::vector<StockCode>& stocks)
{
    if (!request || length < static_cast<int>(kSeatsAt))
        return {};
    int16_t count = 0;
    std::memcpy(&count, request + kCountAt, sizeof count);
    if (count < 0)
        return {};
    std::vector<uint8_t> answer(request, request + 16);
    answer[3] = 0;
    // The smaller of the stated count and the whole seats present: a count of 5 in 30 bytes gives
    // 10 / 4 = 2.
    const size_t seats = std::min<size_t>(static_cast<size_t>(count), (static_cast<size_t>(length) - kSeatsAt) / 4);
    Append(answer, static_cast<int32_t>(seats));
    for (size_t s = 0; s < seats; ++s) {
        const char* seat = reinterpret_cast<const char*>(request + kSeatsAt + 4 * s);
        const std::vector<BrokerQueueItem> items = BrokerQueueOf(seat, stocks);
        answer.insert(answer.end(), seat, seat + 4);
        Append(answer, static_cast<int32_t>(items.size()));
        for (const BrokerQueueItem& item : items) {
            Append(answer, item.code);
            answer.push_back(item.buy ? 1 : 0);
            answer.push_back(static_cast<uint8_t>(item.levels));
            answer.push_back(static_cast<uint8_t>(item.entries));
            answer.push_back(0);
        }
    }
    return answer;
}

}  // namespace loopback
