#include "apps/loopback_server/MarketInitAnswer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "comm/Packet.h"
#include "core/MarketInfo.h"
#include "core/MarketTableLoader.h"

namespace loopback {

std::vector<uint8_t> ReadMarketBlock(const std::string& cacheFile)
{
    std::ifstream in(cacheFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t recordsAt = 4 + sizeof(MarketInfo) + 4;
    if (bytes.size() < recordsAt)
        return {};
    int32_t version;
    std::memcpy(&version, bytes.data(), 4);
    if (version != MARKET_CACHE_VERSION)
        return {};
    MarketInfo info;
    std::memcpy(&info, bytes.data() + 4, sizeof(info));
    int32_t count;
    std::memcpy(&count, bytes.data() + 4 + sizeof(info), 4);
    const uint16_t type = info.m_wType & 0xFFF0;
    const size_t recordSize = sizeof(MarketCacheRecord) + (type == MARKET_BLOCK_INDEX ? MARKET_CACHE_LONG_NAME : 0);
    // The block's stock count is 16 bits wide: a longer list is cut there.
    const long long present = static_cast<long long>((bytes.size() - recordsAt) / recordSize);
    count = static_cast<int32_t>(std::clamp<long long>(count, 0, std::min<long long>(present, INT16_MAX)));
    const int subMarkets = std::clamp<int>(info.m_nSubMarkets, 0, MAX_SUB_MARKETS - 1);
    if (subMarkets == 0)
        return {};

    std::vector<uint8_t> block(static_cast<size_t>(MarketBlockSize(subMarkets, count)), 0);
    MarketBlockHeader head{};
    std::memcpy(head.m_szName, info.m_szName, sizeof(head.m_szName));
    head.m_wType = type;
    head.m_nSubMarkets = static_cast<int16_t>(subMarkets);
    head.m_nTradeDate = info.m_nTradeDate;
    head.m_dwCrc = info.m_dwCrc;
    std::memcpy(block.data(), &head, sizeof(head));
    std::memcpy(block.data() + sizeof(head), info.m_subMarkets, 80 * static_cast<size_t>(subMarkets));
    const int16_t stocks = static_cast<int16_t>(count);
    std::memcpy(block.data() + sizeof(head) + 80 * subMarkets, &stocks, 2);
    uint8_t* entries = block.data() + MARKET_BLOCK_FIXED + 80 * subMarkets;
    for (int i = 0; i < count; ++i) {
        MarketCacheRecord record;
        std::memcpy(&record, bytes.data() + recordsAt + recordSize * static_cast<size_t>(i), sizeof(record));
        InitStockEntry entry{};
        std::memcpy(entry.m_szName, record.m_szName, sizeof(entry.m_szName));
        entry.m_code = record.m_code;
        entry.m_nRefPrice = record.m_nRefPrice;
        entry.m_nAvgVolume5 = record.m_nAvgVolume5;
        std::memcpy(entries + 32 * static_cast<size_t>(i), &entry, sizeof(entry));
    }
    return block;
}

std::vector<std::vector<uint8_t>> ReadMarketBlocks(const std::string& dataRoot)
{
    std::map<long, std::string> files;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(dataRoot) / "InitDat";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".int")
            continue;
        files[std::strtol(name.c_str(), nullptr, 10)] = entry.path().string();
    }
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& [type, path] : files) {
        auto block = ReadMarketBlock(path);
        if (!block.empty())
            blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<uint8_t> BuildMarketInitAnswer(const uint8_t* request, int length,
                                           const std::vector<std::vector<uint8_t>>& blocks, uint16_t origin)
{
    size_t total = 20;
    for (const auto& block : blocks)
        total += block.size();
    std::vector<uint8_t> answer(total, 0);
    AnswerHeader head{};
    if (request && length >= ANSWER_HEADER_SIZE)
        std::memcpy(&head, request, sizeof(head));
    head.m_wType = PKT_MARKET_INIT;
    head.m_byZero = 0;
    std::memcpy(answer.data(), &head, sizeof(head));
    const int16_t count = static_cast<int16_t>(blocks.size());
    std::memcpy(answer.data() + 16, &count, 2);
    std::memcpy(answer.data() + 18, &origin, 2);
    size_t at = 20;
    for (const auto& block : blocks) {
        std::memcpy(answer.data() + at, block.data(), block.size());
        at += block.size();
    }
    return answer;
}

} // namespace loopback
