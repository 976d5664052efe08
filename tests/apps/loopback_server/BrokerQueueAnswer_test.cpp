// The loopback server's broker queues: a group per requested seat in the
// order asked, each group's items those the seat's number makes up, the
// header echoed, and seats past the request's bytes not read.

#include "apps/loopback_server/BrokerQueueAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Seats are joined without separators, four characters each, behind a 20-byte header. The count is
// passed apart from them so that a test can claim more seats than it sends, or a negative number.
std::vector<uint8_t> Request(const std::string& seats, int16_t count)
{
    std::vector<uint8_t> request(20, 0);
    const uint16_t type = loopback::PKT_BROKER_QUEUE;
    const uint32_t owner = 0xBEEF;
    std::memcpy(request.data(), &type, 2);
    request[2] = 9;
    // A non-zero byte here shows that the answer clears it: the header is echoed in its first
    // three bytes and the owner key, but not in this one.
    request[3] = 5 << 2;
    std::memcpy(request.data() + 4, &owner, 4);
    std::memcpy(request.data() + 16, &count, 2);
    request.insert(request.end(), seats.begin(), seats.end());
    return request;
}

// The same list must go to the server and to BrokerQueueOf, since the expected items are worked
// out from it.
std::vector<StockCode> Stocks()
{
    std::vector<StockCode> codes(4);
    const char* names[] = {"00001", "00002", "00003", "00004"};
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i].Set(0x2101, names[i]);
    return codes;
}

// Copies the bytes rather than casting, because an offset inside the answer need not be aligned
// for an int32_t.
int32_t Int(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Walks the answer group by group: four seat characters, an item count, then the items.
// BrokerQueueOf supplies the expected items, so it has to give the same result for the same seat
// and stocks each time.
TEST(BrokerQueueAnswerTest, EachSeatGetsItsGroupOfItems)
{
    const std::vector<uint8_t> request = Request("10002001", 2);
    const std::vector<uint8_t> answer =
        loopback::AnswerBrokerQueue(request.data(), static_cast<int>(request.size()), Stocks());
    ASSERT_GE(answer.size(), 20u);
    EXPECT_EQ(std::memcmp(answer.data(), request.data(), 3), 0) << "type and serial";
    EXPECT_EQ(answer[3], 0);
    EXPECT_EQ(std::memcmp(answer.data() + 4, request.data() + 4, 4), 0) << "the owner key";
    ASSERT_EQ(Int(answer, 16), 2);
    size_t at = 20;
    for (const char* seat : {"1000", "2001"}) {
        ASSERT_LE(at + 8, answer.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data() + at), 4), seat);
        const std::vector<loopback::BrokerQueueItem> items = loopback::BrokerQueueOf(seat, Stocks());
        EXPECT_FALSE(items.empty());
        ASSERT_EQ(Int(answer, at + 4), static_cast<int32_t>(items.size()));
        at += 8;
        for (const auto& item : items) {
            EXPECT_EQ(std::memcmp(answer.data() + at, &item.code, 8), 0);
            EXPECT_EQ(answer[at + 8], item.buy ? 1 : 0);
            EXPECT_EQ(static_cast<int8_t>(answer[at + 9]), item.levels);
            EXPECT_EQ(static_cast<int8_t>(answer[at + 10]), item.entries);
            at += loopback::kBrokerQueueItemBytes;
        }
    }
    // The walk must end exactly at the last byte, which rules out extra data after the final
    // group.
    EXPECT_EQ(at, answer.size());
}

// The request claims 40 seats but has bytes for one, so one group comes back. A request shorter
// than its header and a negative count both get no answer at all.
TEST(BrokerQueueAnswerTest, SeatsPastTheRequestAreNotRead)
{
    const std::vector<uint8_t> request = Request("1000", 40);
    const std::vector<uint8_t> answer =
        loopback::AnswerBrokerQueue(request.data(), static_cast<int>(request.size()), Stocks());
    ASSERT_GE(answer.size(), 20u);
    EXPECT_EQ(Int(answer, 16), 1);
    EXPECT_TRUE(loopback::AnswerBrokerQueue(request.data(), 12, Stocks()).empty()) << "a short request";
    const std::vector<uint8_t> negative = Request("1000", -1);
    EXPECT_TRUE(loopback::AnswerBrokerQueue(negative.data(), static_cast<int>(negative.size()), Stocks()).empty());
}

}  // namespace
