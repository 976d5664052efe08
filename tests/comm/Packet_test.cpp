/*
 * Checks the packet header layouts and the rules that read or set the serial and channel bytes,
 * using small hand-built packets. The request serial is one counter shared by the whole process,
 * so a test that depends on it first brings it to a known value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/Packet.h"

namespace {

// The length must be at least 10 for the fixed writes. The first item's market, at offset 20, is
// written only from 28 bytes up.
std::vector<uint8_t> Request(uint16_t type, uint8_t channelByte, uint16_t stockMarket, uint16_t itemMarket, int length)
{
    std::vector<uint8_t> p(static_cast<size_t>(length), 0);
    std::memcpy(p.data(), &type, 2);
    p[3] = channelByte;
    std::memcpy(p.data() + 8, &stockMarket, 2);
    if (length >= 28)
        std::memcpy(p.data() + 20, &itemMarket, 2);
    return p;
}

} // namespace

TEST(Packet, HeaderLayoutsMatchTheWire)
{
    RequestHeader head{};
    head.m_wType = 0x0201;
    head.m_bySerial = 7;
    // The channel sits above the two sender flag bits: 3 << 2 is 12, plus flag 1 gives the 0x0D
    // expected below.
    head.m_byChannel = (3 << 2) | 1;
    head.m_dwOwner = 0xA1B2C3D4;
    head.m_stock.Set(0x1101, "600000");
    head.m_nCount = -1;
    head.m_wOption = 0x0102;
    // Multi-byte fields lie low byte first, so type 0x0201 reads 01 02, and the count of -1 is FF
    // FF.
    const uint8_t expected[20] = {0x01, 0x02, 7,   0x0D, 0xD4, 0xC3, 0xB2, 0xA1, 0x01, 0x11,
                                  '6',  '0',  '0', '0',  '0',  '0',  0xFF, 0xFF, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(&head, expected, sizeof(expected)));
    EXPECT_EQ(offsetof(AnswerHeader, m_stock), 8u);
}

TEST(Packet, SerialWrapsAndReadsBack)
{
    // Adding 0 returns the present serial, and adding its negative brings the counter to 0. From
    // there 255 is the highest value, and one more wraps to 0.
    NextRequestSerial(-NextRequestSerial(0));  // back to 0
    EXPECT_EQ(NextRequestSerial(255), 255);
    EXPECT_EQ(NextRequestSerial(1), 0);
    EXPECT_EQ(NextRequestSerial(0), 0);
}

TEST(Packet, ChartAnswersPassTheSerialCheckAlways)
{
    // Moves the counter to 5 from wherever earlier tests left it.
    NextRequestSerial(5 - NextRequestSerial(0));
    uint8_t chart[16] = {0x05, 0x0A, 4};   // 0x0A05, stale serial 4
    uint8_t quote[16] = {0x01, 0x02, 4};   // 0x0201, stale serial 4
    uint8_t current[16] = {0x01, 0x02, 5};
    EXPECT_TRUE(IsAnswerForCurrentRequest(chart, 16));
    EXPECT_FALSE(IsAnswerForCurrentRequest(quote, 16));
    EXPECT_TRUE(IsAnswerForCurrentRequest(current, 16));
    EXPECT_FALSE(IsAnswerForCurrentRequest(current, 2)) << "a packet without a serial byte is never current";
}

TEST(Packet, MarketChannelByClass)
{
    struct Case {
        uint16_t market;
        int channel;
    } cases[] = {{0x1101, 1}, {0x4000, 2}, {0x8123, 4}, {0x8FFF, 4}, {0x2000, 5},
                 {0x5000, 6}, {0x9000, -1}, {0x3000, -1}, {0x0000, -1}};
    for (const Case& c : cases) {
        StockCode code;
        code.m_wMarket = c.market;
        EXPECT_EQ(GetMarketChannel(&code), c.channel) << std::hex << c.market;
    }
    EXPECT_EQ(GetMarketChannel(nullptr), -1);
}

TEST(Packet, RequestChannelRules)
{
    // An explicit channel is taken first, then the current stock's market, then the first item's.
    // The signed case holds because 0xFC is -4 as a signed byte and -4 >> 2 is -1, where an
    // unsigned reading would give 63.
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        int channel;
    } cases[] = {
        {"explicit channel wins", Request(0x0201, 5 << 2, 0x1101, 0, 28), 5},
        {"current stock", Request(0x0201, 0, 0x4001, 0x1101, 28), 2},
        {"first item when no stock", Request(0x0201, 0, 0, 0x2001, 28), 5},
        {"20 bytes without channel", Request(0x0201, 0, 0x1101, 0, 20), -1},
        {"batch without channel", Request(0x8FFE, 0, 0x1101, 0x1101, 40), -1},
        {"signed channel byte", Request(0x0201, 0xFC, 0x1101, 0, 28), -1},
        {"shorter than 16", Request(0x0201, 1 << 2, 0x1101, 0, 15), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRequestChannel(c.packet.data(), static_cast<int>(c.packet.size())), c.channel) << c.name;
}

TEST(Packet, SetRequestChannelKeepsTheSenderFlags)
{
    auto p = Request(0x0201, 0x02 | (1 << 2), 0x1101, 0, 28);
    SetRequestChannel(p.data(), 28, 266);
    // Kind 266 maps to channel 6, so the byte goes from 0x06 to 24 + 2 = 0x1A, with the old
    // channel 1 replaced and the flag kept.
    EXPECT_EQ(p[3], (6 << 2) | 0x02);
    SetRequestChannel(p.data(), 28, 999);
    EXPECT_EQ(p[3], 0x02) << "an unknown kind clears the channel bits";
    auto shortOne = Request(0x0201, 0x03, 0x1101, 0, 27);
    SetRequestChannel(shortOne.data(), 27, 258);
    EXPECT_EQ(shortOne[3], 0x03) << "a packet below 28 bytes is left alone";
}

TEST(Packet, ChannelClassMaskBits)
{
    // Indexed by channel; a 0 marks a channel that serves no class, here 0 and 3.
    const int bits[7] = {0, 0x01, 0x08, 0, 0x10, 0x02, 0x04};
    for (int channel = 0; channel <= 6; ++channel) {
        EXPECT_EQ(ChannelServesMarketClass(channel, 0x1F), bits[channel] != 0) << channel;
        if (bits[channel]) {
            // Taking away just the channel's own bit must be enough to refuse it: channel 1 passes
            // with 0x1F and fails with 0x1E.
            EXPECT_FALSE(ChannelServesMarketClass(channel, 0x1F & ~bits[channel])) << channel;
        }
    }
    EXPECT_FALSE(ChannelServesMarketClass(7, 0xFF));
}
