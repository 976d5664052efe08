/*
 * Turns market cache files into the blocks of the market-initialisation answer, makes a next-day
 * variant of a block, and joins blocks into one packet. ReadMarketBlocks walks the folder and has
 * ReadMarketBlock rebuild each file in the block layout; such blocks are what ReshapeMarketBlock
 * rewrites and BuildMarketInitAnswer places behind a 20-byte head. The functions share no state
 * and return fresh bytes, and an empty vector from ReadMarketBlock means the file gave no block.
 */
#include "apps/loopback_server/MarketInitAnswer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "comm/Packet.h"
#include "core/MarketInfo.h"
#include "core/MarketTableLoader.h"
#include "platform/base/TextEncoding.h"

namespace loopback {

std::vector<uint8_t> ReadMarketBlock(const std::string& cacheFile)
{
    std::ifstream in(cacheFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A cache file holds a 4-byte version, a MarketInfo, a 4-byte stock count and then the
    // records. A file that cannot be opened leaves bytes empty, so this size check also turns it
    // away before anything is copied out.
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
    // Block-index records have a longer stride because a long name is stored with them. Only the
    // MarketCacheRecord part is copied out below, but with the wrong stride the records after the
    // first would be read from the wrong place.
    const size_t recordSize = sizeof(MarketCacheRecord) + (type == MARKET_BLOCK_INDEX ? MARKET_CACHE_LONG_NAME : 0);
    // The block's stock count is 16 bits wide: a longer list is cut there.
    const long long present = static_cast<long long>((bytes.size() - recordsAt) / recordSize);
    // The stored count is held to the whole records the file really has: 500 stored with 320
    // present gives 320, and a negative count gives 0. The copy loop below relies on this to stay
    // inside bytes.
    count = static_cast<int32_t>(std::clamp<long long>(count, 0, std::min<long long>(present, INT16_MAX)));
    const int subMarkets = std::clamp<int>(info.m_nSubMarkets, 0, MAX_SUB_MARKETS - 1);
    // A market without sub-markets gives no block, whereas one with sub-markets but no stocks
    // still gives a block with a zero count.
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
    // Keyed by the number the file name starts with, so the blocks come out in numeric order; as
    // text, 256 would sort ahead of 32. Names that yield the same number share one slot, and the
    // file visited last keeps it.
    std::map<long, std::string> files;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(dataRoot) / "InitDat";
    // With an error code passed, a folder that cannot be opened gives an empty walk instead of an
    // exception, and so no blocks.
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

// Works on a copy, one sub-market at a time: stocks A, B, C become C, B, N, where N gets a new
// code and name but keeps A's other fields, such as the reference price. A block whose counts
// cannot be read, or that is shorter than its counts demand, comes back unchanged.
std::vector<uint8_t> ReshapeMarketBlock(const std::vector<uint8_t>& block, std::vector<std::string>* added)
{
    int subMarkets = 0;
    int stocks = 0;
    if (!ReadMarketBlockCounts(block.data(), block.size(), &subMarkets, &stocks) ||
        MarketBlockSize(subMarkets, stocks) > static_cast<long long>(block.size()))
        return block;
    std::vector<uint8_t> out = block;
    uint8_t* entries = out.data() + MARKET_BLOCK_FIXED + 80 * static_cast<size_t>(subMarkets);
    auto entryAt = [&](int i) {
        InitStockEntry entry;
        std::memcpy(&entry, entries + 32 * static_cast<size_t>(i), sizeof(entry));
        return entry;
    };
    // Covers the whole block and takes in each new code, so a newcomer clashes neither with a
    // stock of another sub-market nor with an earlier newcomer. Codes that leave stay in the set
    // and are not handed out again.
    std::set<std::string> codes;
    for (int i = 0; i < stocks; ++i)
        codes.insert(entryAt(i).m_code.GetCode().GetString());
    std::vector<bool> reshaped(static_cast<size_t>(std::max(stocks, 0)), false);
    int born = 0;
    for (int s = 0; s < subMarkets; ++s) {
        SubMarketInfo sub;
        std::memcpy(&sub, out.data() + sizeof(MarketBlockHeader) + 80 * static_cast<size_t>(s), sizeof(sub));
        const int first = sub.m_nFirstIndex;
        const int count = sub.m_nStockCount;
        if (count < 3 || first < 0 || first + count > stocks)
            continue;
        // Sub-markets that share stocks are reshaped once.
        if (std::any_of(reshaped.begin() + first, reshaped.begin() + first + count, [](bool r) { return r; }))
            continue;
        // Marked before a free code is looked for, so a range given up below is not tried again
        // through another sub-market that overlaps it.
        std::fill(reshaped.begin() + first, reshaped.begin() + first + count, true);
        std::vector<InitStockEntry> range;
        for (int i = first + count - 1; i >= first; --i)
            range.push_back(entryAt(i));
        // The first stock, now last, leaves; a new one takes its place.
        InitStockEntry& newcomer = range.back();
        std::string code = newcomer.m_code.GetCode().GetString();
        // Only the first character changes. The leaving stock's own code is in the set, so 600000
        // becomes 900000, or 800000 if that is taken, and so on down to 100000. When none is free
        // the sub-market keeps its old order, since nothing has been written back yet.
        for (char lead = '9'; codes.count(code) && lead > '0'; --lead)
            code[0] = lead;
        if (codes.count(code))
            continue;
        codes.insert(code);
        newcomer.m_code.Set(newcomer.m_code.m_wMarket, code.c_str());
        CopyToGbkField(newcomer.m_szName, sizeof(newcomer.m_szName), "新股" + std::to_string(++born));
        if (added)
            added->push_back(code);
        for (int i = 0; i < count; ++i)
            std::memcpy(entries + 32 * static_cast<size_t>(first + i), &range[static_cast<size_t>(i)], sizeof(InitStockEntry));
    }
    return out;
}

std::vector<uint8_t> BuildMarketInitAnswer(const uint8_t* request, int length,
                                           const std::vector<std::vector<uint8_t>>& blocks, uint16_t origin)
{
    size_t total = 20;
    for (const auto& block : blocks)
        total += block.size();
    std::vector<uint8_t> answer(total, 0);
    AnswerHeader head{};
    // A null or short request leaves the header fields zero apart from the type, so an answer can
    // be built without a request to echo.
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
