/*
 * Turns short descriptions of sub-markets and stocks into the raw bytes a loader reads. Block
 * writes a 32-byte header, 80 bytes for each sub-market, a 16-bit stock count and 32 bytes for
 * each stock; InitAnswer then joins such blocks behind a 20-byte fixed part. Shanghai and Shenzhen
 * are ready-made blocks in which only the date varies.
 */
#pragma once
// Market blocks of the initialisation answer, built field by field for the
// loader and worker tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/MarketTableLoader.h"
#include "platform/base/TextEncoding.h"

namespace market_fixture {

// A sub-market owns the run of count stocks that starts at index first in the block's stock list.
struct Sub {
    const char* name;
    uint16_t type;
    int16_t count;
    int16_t first;
};

struct Stock {
    uint16_t market;
    const char* code;
    const char* name;
    int32_t refPrice = 1000;
    int32_t avgVolume = 500;
};

// The sub-market ranges are written as given, without a check against the stocks, so a caller must
// keep them in step or break them on purpose.
inline std::vector<uint8_t> Block(uint16_t type, const char* name, int32_t date, const std::vector<Sub>& subs,
                                  const std::vector<Stock>& stocks, uint32_t crc = 0xC0FFEE)
{
    const int n = static_cast<int>(subs.size());
    // Zero filling gives a fixed value to the bytes that no later copy reaches.
    std::vector<uint8_t> block(static_cast<size_t>(MarketBlockSize(n, static_cast<int>(stocks.size()))), 0);
    MarketBlockHeader head{};
    CopyToGbkField(head.m_szName, sizeof(head.m_szName), name);
    head.m_wType = type;
    head.m_nSubMarkets = static_cast<int16_t>(n);
    head.m_nTradeDate = date;
    head.m_dwCrc = crc;
    std::memcpy(block.data(), &head, sizeof(head));
    for (int i = 0; i < n; ++i) {
        SubMarketInfo sub{};
        CopyToGbkField(sub.m_szName, sizeof(sub.m_szName), subs[static_cast<size_t>(i)].name);
        sub.m_wType = subs[static_cast<size_t>(i)].type;
        sub.m_nStockCount = subs[static_cast<size_t>(i)].count;
        sub.m_nFirstIndex = subs[static_cast<size_t>(i)].first;
        sub.m_nLastMinute = 239;
        // The copy uses the struct's size but the stride is a literal 80, so the two must agree;
        // the same holds for the 32-byte stock entries below.
        std::memcpy(block.data() + 32 + 80 * i, &sub, sizeof(sub));
    }
    const int16_t count = static_cast<int16_t>(stocks.size());
    // The count follows the last sub-market directly: with two of them it lies at 32 + 160 = 192.
    std::memcpy(block.data() + 32 + 80 * n, &count, 2);
    for (size_t i = 0; i < stocks.size(); ++i) {
        InitStockEntry entry{};
        CopyToGbkField(entry.m_szName, sizeof(entry.m_szName), stocks[i].name, false);
        entry.m_code.Set(stocks[i].market, stocks[i].code);
        entry.m_nRefPrice = stocks[i].refPrice;
        entry.m_nAvgVolume5 = stocks[i].avgVolume;
        std::memcpy(block.data() + MARKET_BLOCK_FIXED + 80 * n + 32 * i, &entry, sizeof(entry));
    }
    return block;
}

// Shanghai with an index and two A shares.
inline std::vector<uint8_t> Shanghai(int32_t date = 20240105)
{
    // The index is stock 0 and the A shares are stocks 1 and 2, which is what the pairs {1, 0} and
    // {2, 1} say.
    return Block(0x1100, "上海", date, {{"上证指数", 0x1100, 1, 0}, {"上证A股", 0x1101, 2, 1}},
                 {{0x1100, "1A0001", "上证指数"}, {0x1101, "600000", "浦发银行", 1023, 900},
                  {0x1101, "600036", "招商银行", 3310, 700}});
}

inline std::vector<uint8_t> Shenzhen(int32_t date = 20240105)
{
    return Block(0x1200, "深圳", date, {{"深证指数", 0x1200, 1, 0}, {"深证A股", 0x1201, 2, 1}},
                 {{0x1200, "2A01", "深证成指"}, {0x1201, "000001", "平安银行", 1100, 800},
                  {0x1201, "300750", "宁德时代", 18000, 300}});
}

// The 0x0101 answer around blocks: header, market count, origin.
inline std::vector<uint8_t> InitAnswer(const std::vector<std::vector<uint8_t>>& blocks, int16_t count = -1,
                                       uint16_t origin = 0)
{
    std::vector<uint8_t> packet(20, 0);
    uint16_t type = 0x0101;
    // Only a negative count means the real number of blocks; 0 is written as it is, which lets a
    // test announce fewer markets than the packet holds.
    int16_t n = count >= 0 ? count : static_cast<int16_t>(blocks.size());
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 16, &n, 2);
    std::memcpy(packet.data() + 18, &origin, 2);
    for (const auto& b : blocks)
        packet.insert(packet.end(), b.begin(), b.end());
    return packet;
}

// A pinyin table for the fixture's names ("pyjc.dat" in the settings folder).
inline const char* PinyinFileText()
{
    // Each line gives a letter and the characters it stands for, so 浦发银行 can be spelled PFYH.
    return "[P]\r\nP=浦,平\r\n[F]\r\nF=发\r\n[Y]\r\nY=银\r\n[H]\r\nH=行\r\n[Z]\r\nZ=招\r\n[S]\r\nS=商\r\n";
}

} // namespace market_fixture
