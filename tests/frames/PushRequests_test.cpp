/*
 * Tests the push request packets built for watched stocks and for the index ticker. The builders
 * append packets to one array and their byte lengths to a second, index by index; Take reduces
 * them to type, channel and code count, frees them and empties both arrays. The lists are compared
 * in order, so the sequence of channels and packet types is checked too.
 */
#include "frames/PushRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "draw/base/RequestGrouping.h"
#include "tests/frames/TestMarkets.h"

namespace {

struct Sent {
    uint16_t type;
    int channel;
    int codes;
};

// Reads the appended packets back and frees them.
std::vector<Sent> Take(CPtrArray& requests, CWordArray& lengths)
{
    std::vector<Sent> sent;
    EXPECT_EQ(requests.GetSize(), lengths.GetSize());
    for (INT_PTR i = 0; i < requests.GetSize(); ++i) {
        auto* p = static_cast<uint8_t*>(requests.GetAt(i));
        uint16_t type, count;
        std::memcpy(&type, p, 2);
        std::memcpy(&count, p + 16, 2);
        // 28 bytes come before the codes and each code takes 8, so a packet with two codes is 44
        // bytes long.
        EXPECT_EQ(lengths.GetAt(i), 28 + 8 * count);
        // The channel sits above the two low bits of byte 3: a byte of 0x14 gives channel 5.
        sent.push_back({type, p[3] >> 2, count});
        FreeRequestPacket(p);
    }
    // The pointers were freed above, so they must not stay in the array.
    requests.RemoveAll();
    lengths.RemoveAll();
    return sent;
}

bool operator==(const Sent& a, const Sent& b)
{
    return a.type == b.type && a.channel == b.channel && a.codes == b.codes;
}

// Lets a failed comparison print readable values, such as a03/1/2, with the type in hex and the
// rest in decimal.
void PrintTo(const Sent& s, std::ostream* os) { *os << std::hex << s.type << std::dec << "/" << s.channel << "/" << s.codes; }

class PushRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Markets are program-wide, so those left by earlier tests go first.
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600036"}}});
        AddTestMarket(0x2000, {{0x2001, {"00700"}}});
    }
    void TearDown() override { FreeAllMarkets(); }
    static StockCode Code(uint16_t market, const char* code)
    {
        StockCode c;
        c.Set(market, code);
        return c;
    }
    CPtrArray requests;
    CWordArray lengths;
};

TEST_F(PushRequests, NoWatchedStockStillRegistersEveryChannel)
{
    // The result is 0 although six packets are appended, one empty registration for each channel.
    EXPECT_EQ(BuildAlarmStockRequests({}, &requests, &lengths), 0);
    std::vector<Sent> expected;
    for (int channel = 1; channel <= 6; ++channel)
        expected.push_back({0x0A03, channel, 0});
    EXPECT_EQ(Take(requests, lengths), expected);
}

TEST_F(PushRequests, WatchedStocksGoToTheirChannelWithQuotes)
{
    // 999999 is not in the test market and is dropped, so channel 1 carries two codes, not three.
    // A channel with stocks gets a 0x0201 packet right after its 0x0A03 one; a channel without any
    // gets the empty 0x0A03 alone.
    BuildAlarmStockRequests({Code(0x1101, "600000"), Code(0x1101, "999999"), Code(0x2001, "00700"),
                             Code(0x1101, "600036")},
                            &requests, &lengths);
    std::vector<Sent> expected{{0x0A03, 1, 2}, {0x0201, 1, 2}, {0x0A03, 2, 0}, {0x0A03, 3, 0},
                               {0x0A03, 4, 0}, {0x0A03, 5, 1}, {0x0201, 5, 1}, {0x0A03, 6, 0}};
    EXPECT_EQ(Take(requests, lengths), expected);
}

TEST_F(PushRequests, TickerSkipsChannelsWithoutIndices)
{
    EXPECT_EQ(BuildIndexTickerRequests({}, &requests, &lengths), 0);
    EXPECT_EQ(requests.GetSize(), 0);
    // One index falls on channel 1 and one on channel 5; the other channels get no packet, unlike
    // with the alarm stocks.
    EXPECT_EQ(BuildIndexTickerRequests({Code(0x1100, "1A0001"), Code(0x2000, "HSI")}, &requests, &lengths), 2);
    EXPECT_EQ(Take(requests, lengths), (std::vector<Sent>{{0x0A02, 1, 1}, {0x0A02, 5, 1}}));
}

} // namespace
