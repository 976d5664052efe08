/*
 * Computes quotes for stock blocks from the intraday entries of their members and puts them into
 * list answers. BlockIndexNames fixes the order of the blocks, BuildBlockIndexQuotes numbers them
 * by that order and has QuoteOf average the members. AnswerBlockIndexList builds a whole answer
 * from these quotes, as a sorted page or as selected fields, while FillBlockIndexItems overwrites
 * the block items in an answer that already exists. Quotes are built anew for each request, and a
 * block's code is only its place in the list, so adding or removing a block file can shift the
 * codes after it.
 */
#include "apps/loopback_server/BlockIndexAnswers.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include "comm/local/MarketIntradayFile.h"
#include "comm/local/StockDataFile.h"
#include "core/BlockFiles.h"
#include "core/DataBuffer.h"
#include "core/FolderTable.h"
#include "core/QuoteUtilities.h"
#include "platform/base/FileSystem.h"

namespace loopback {

namespace {

constexpr uint16_t kBlockIndexList = 0x1401;
constexpr const char* kFavorites = "自选板块";
// 1000 points: the block-index market keeps prices in whole units.
constexpr int32_t kBasePoints = 1000;
// Entry bytes of the root's quote images.
constexpr int kEntryCommon = 16;
// The common part is six 32-bit words, so the block part follows it directly: 16 + 24 = 40.
constexpr int kEntryBlock = 40;
// A quote item of a list answer: code, common part, market block at +192.
constexpr size_t kItemBlockAt = 192;
constexpr size_t kItemSize = kItemBlockAt + sizeof(BlockIndexQuote::block);
constexpr size_t kHeader = 20;

template <typename T>
T FieldAt(const uint8_t* bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
}

template <typename T>
void PutAt(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

struct Member {
    int32_t common[6];
    int32_t block[28];
};

// False when the stock has no intraday file or no entry in it; the block's average then leaves the
// stock out.
bool ReadMember(const StockCode& code, Member& member)
{
    CStockDataFile* file = nullptr;
    uint8_t entry[INTRADAY_ENTRY_SIZE];
    if (!FindIntradayFile(&code, &file) || !file->ReadEntry(&code, entry, sizeof(entry)))
        return false;
    std::memcpy(member.common, entry + kEntryCommon, sizeof(member.common));
    std::memcpy(member.block, entry + kEntryBlock, sizeof(member.block));
    return true;
}

// Each block price is the plain average of the members' ratios to their previous price, times
// 1000, so a dear stock weighs no more than a cheap one. Members at 11 after 10 and at 19 after 20
// give (1.1 + 0.95) / 2 * 1000 = 1025.
BlockIndexQuote QuoteOf(const std::string& name, int number)
{
    BlockIndexQuote quote;
    char code[8];
    // The remainder keeps the number at four digits, so the code is six characters, as the copy
    // below expects: number 1 gives BK0001.
    std::snprintf(code, sizeof(code), "BK%04d", number % 10000);
    quote.code.m_wMarket = kBlockIndexList;
    std::memcpy(quote.code.m_szCode, code, 6);
    quote.name = name;
    // Set for untraded blocks as well, because SortKey divides by it.
    quote.common[4] = kBasePoints;

    GlobalBuffer codes;
    const int count = ReadBlockCodes(codes, name.c_str());
    const auto* list = static_cast<const StockCode*>(LockMovableMemory(codes.handle));
    double ratios[4] = {};
    int traded = 0;
    int64_t volume = 0;
    double amount = 0;
    int64_t outer = 0;
    int64_t inner = 0;
    // A list that could not be locked is null and leaves the block without a trade. The pointer is
    // of no use after codes.Free().
    for (int i = 0; list && i < count; ++i) {
        Member m{};
        // Block indexes inside a block are left out, so a quote is never built from other block
        // quotes.
        if (IsBlockIndexType(list[i].m_wMarket) || !ReadMember(list[i], m))
            continue;
        // A member without a previous price or a price of today has no ratio. It is not counted in
        // traded either, so it does not pull the average down.
        const int32_t previous = m.common[4];
        if (previous <= 0 || m.block[3] <= 0)
            continue;
        // An open, high or low that is still missing is replaced by the member's block[3]; a ratio
        // of 0 would drag the block's price down.
        for (int f = 0; f < 4; ++f)
            ratios[f] += static_cast<double>(m.block[f] > 0 ? m.block[f] : m.block[3]) / previous;
        // Index volumes count in their own unit: only the shares add up.
        if (!IsIndexType(list[i].m_wMarket)) {
            // These words are unsigned counts kept in signed fields, so without the cast a value
            // from 2147483648 up would be added as a negative number.
            volume += static_cast<uint32_t>(m.block[4]);
            float yuan = 0;
            // block[5] holds the bits of a float, not an integer, hence the copy. The sum runs in
            // double and is turned back into float bits at the end.
            std::memcpy(&yuan, &m.block[5], 4);
            amount += yuan;
            outer += static_cast<uint32_t>(m.common[2]);
            inner += static_cast<uint32_t>(m.common[3]);
        }
        quote.common[0] = std::max(quote.common[0], m.common[0]);
        ++traded;
    }
    codes.Free();
    if (traded == 0)
        return quote;
    quote.traded = true;
    int32_t* b = quote.block;
    for (int f = 0; f < 4; ++f)
        b[f] = static_cast<int32_t>(std::llround(kBasePoints * ratios[f] / traded));
    // The replaced values can break the order of the prices: a member with open 12, no high and
    // block[3] 11 adds 11 as its high. The high and low are therefore widened to take in the other
    // two.
    b[1] = std::max({b[0], b[1], b[3]});
    b[2] = std::min({b[0], b[2], b[3]});
    // The sums run in 64 bits and are cut to what the signed field can hold, so a large block
    // shows the maximum and not a negative number.
    b[4] = static_cast<int32_t>(std::min<int64_t>(volume, INT32_MAX));
    const float yuan = static_cast<float>(amount);
    std::memcpy(&b[5], &yuan, 4);
    quote.common[2] = static_cast<int32_t>(std::min<int64_t>(outer, INT32_MAX));
    quote.common[3] = static_cast<int32_t>(std::min<int64_t>(inner, INT32_MAX));
    return quote;
}

// The sort key of a row for the page's column; false for a column the
// block list has no value for (the list keeps its own order).
bool SortKey(const BlockIndexQuote& q, int column, int64_t& key)
{
    const int32_t previous = q.common[4];
    // A column that is itself a quote field sorts by the stored value. The derived columns below
    // have no field and give a negative index here.
    const int d = GetQuoteFieldIndex(column);
    if (d >= 0) {
        key = q.block[d];
        return true;
    }
    switch (column) {
    case 10050:
        key = int64_t{q.block[3]} - previous;
        return true;
    case 10057:
        // The change in hundredths of a percent: 1025 against 1000 gives 25 * 10000 / 1000 = 250,
        // which is 2.50 percent. The product is formed in 64 bits so it cannot overflow.
        key = (int64_t{q.block[3]} - previous) * 10000 / previous;
        return true;
    case 10070:
        key = (int64_t{q.block[1]} - q.block[2]) * 10000 / previous;
        return true;
    default:
        return false;
    }
}

// Overwrites only the code, the common part and the market block. The bytes between them keep what
// the answer held, and the answer must already reach to the item's end.
void PutItem(std::vector<uint8_t>& answer, size_t at, const BlockIndexQuote& q)
{
    std::memcpy(answer.data() + at, &q.code, sizeof(StockCode));
    std::memcpy(answer.data() + at + 8, q.common, sizeof(q.common));
    std::memcpy(answer.data() + at + kItemBlockAt, q.block, sizeof(q.block));
}

std::vector<uint8_t> AnswerSortedPage(const uint8_t* request, int length, const std::vector<BlockIndexQuote>& quotes)
{
    const int first = FieldAt<int16_t>(request, 22);
    const int count = FieldAt<int16_t>(request, 24);
    const bool descending = request[26] != 0;
    const int column = FieldAt<uint16_t>(request, 28);
    const int total = static_cast<int>(quotes.size());
    // The page is cut at the end of the list: with 30 blocks, first 20 and count 20 it holds 10. A
    // negative start, a start past the end or a count of 0 or less gives an empty answer.
    const int end = std::min(first + std::max(count, 0), total);
    if (first < 0 || end <= first)
        return {};
    std::vector<int64_t> keys(quotes.size(), 0);
    bool sorted = true;
    // One column applies to all rows, so the first row without a key ends the loop and the list
    // keeps its own order.
    for (size_t i = 0; i < quotes.size() && sorted; ++i)
        sorted = SortKey(quotes[i], column, keys[i]);
    // Sorting moves indexes, not quotes, so keys and quotes stay matched. Blocks with equal keys
    // keep their list order because the sort is stable.
    std::vector<size_t> order(quotes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (sorted) {
        // Blocks without a trade go last either way.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (quotes[a].traded != quotes[b].traded)
                return quotes[a].traded;
            return descending ? keys[a] > keys[b] : keys[a] < keys[b];
        });
    }
    const int n = end - first;
    std::vector<uint8_t> answer(kHeader + static_cast<size_t>(n) * kItemSize, 0);
    std::memcpy(answer.data(), request, 3);
    std::memcpy(answer.data() + 4, request + 4, 12);
    // Must come after the copy above, which also fills these 8 bytes from the request; here they
    // become the code of the page's first row.
    PutAt(answer, 8, quotes[order[static_cast<size_t>(first)]].code);
    PutAt(answer, 16, static_cast<int16_t>(n));
    // The size of the whole list, not of the page, capped at what 16 bits hold.
    PutAt(answer, 18, static_cast<uint16_t>(std::min(total, 0xFFFF)));
    for (int i = 0; i < n; ++i)
        PutItem(answer, kHeader + static_cast<size_t>(i) * kItemSize, quotes[order[static_cast<size_t>(first + i)]]);
    return answer;
}

// The masked fields of each block, as the quote fields' bits select them.
std::vector<uint8_t> AnswerMaskedFields(const uint8_t* request, const std::vector<BlockIndexQuote>& quotes)
{
    const uint32_t mask1 = FieldAt<uint32_t>(request, 20);
    const uint32_t mask2 = FieldAt<uint32_t>(request, 24);
    // Eight bytes of code and four for each selected field. The bits counted here must be those
    // the loops below write, 28 of the first mask and 6 of the second: with one bit set in each,
    // an item takes 16 bytes.
    const size_t each = 8 + 4 * static_cast<size_t>(std::popcount(mask1 & 0x0FFFFFFFu) + std::popcount(mask2 & 0x3Fu));
    std::vector<uint8_t> answer(28 + each * quotes.size(), 0);
    std::memcpy(answer.data(), request, 3);
    std::memcpy(answer.data() + 4, request + 4, 12);
    PutAt(answer, 16, mask1);
    PutAt(answer, 20, mask2);
    PutAt(answer, 24, static_cast<uint32_t>(each * quotes.size()));
    size_t at = 28;
    for (const BlockIndexQuote& q : quotes) {
        std::memcpy(answer.data() + at, &q.code, sizeof(StockCode));
        size_t value = at + 8;
        // Values are packed without gaps in rising bit order, block fields first, so a reader
        // needs the masks to tell which value is which.
        for (int bit = 0; bit < 28; ++bit)
            if (mask1 & (1u << bit)) {
                PutAt(answer, value, q.block[bit]);
                value += 4;
            }
        for (int bit = 0; bit < 6; ++bit)
            if (mask2 & (1u << bit)) {
                PutAt(answer, value, q.common[bit]);
                value += 4;
            }
        at += each;
    }
    return answer;
}

}  // namespace

// The low four bits are free, so 0x1400 to 0x140F all count as block indexes.
bool IsBlockIndexType(uint16_t marketType) { return (marketType & 0xFFF0) == 0x1400; }

std::vector<std::string> BlockIndexNames()
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA found{};
    const CString pattern = GetFolderPath(FOLDER_MARKET_BLOCK) + "*.*";
    HANDLE find = ::FindFirstFileA(pattern, &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string name = found.cFileName;
            // The extension starts at the first dot, so a file named a.b.blk has the extension
            // b.blk and is skipped.
            const size_t dot = name.find('.');
            if (dot == std::string::npos || strcasecmp(name.c_str() + dot + 1, "blk") != 0)
                continue;
            const std::string base = name.substr(0, dot);
            if (!base.empty() && base != "条件选股" && base != kFavorites)
                files.push_back(base);
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    // The order in which the folder yields its files is not fixed, and the codes follow the
    // position, so the names are sorted. The favorites go in front afterwards, with or without a
    // file, and were kept out of the scan so they appear once.
    std::sort(files.begin(), files.end());
    files.insert(files.begin(), kFavorites);
    return files;
}

std::vector<BlockIndexQuote> BuildBlockIndexQuotes()
{
    std::vector<BlockIndexQuote> quotes;
    const std::vector<std::string> names = BlockIndexNames();
    for (size_t i = 0; i < names.size(); ++i)
        quotes.push_back(QuoteOf(names[i], static_cast<int>(i) + 1));
    return quotes;
}

// The 32 bytes cover each fixed field the two answer builders read, the last of them at +28.
// Request 0x0203 names its market at +20, 0x0202 behind its two masks at +28.
bool AsksBlockIndexList(const uint8_t* request, int length)
{
    if (!request || length < 32)
        return false;
    const uint16_t type = FieldAt<uint16_t>(request, 0);
    if (type == 0x0203)
        return IsBlockIndexType(FieldAt<uint16_t>(request, 20));
    if (type == 0x0202)
        return IsBlockIndexType(FieldAt<uint16_t>(request, 28));
    return false;
}

std::vector<uint8_t> AnswerBlockIndexList(const uint8_t* request, int length)
{
    if (!AsksBlockIndexList(request, length))
        return {};
    const std::vector<BlockIndexQuote> quotes = BuildBlockIndexQuotes();
    if (FieldAt<uint16_t>(request, 0) == 0x0203)
        return AnswerSortedPage(request, length, quotes);
    return AnswerMaskedFields(request, quotes);
}

// Works in place on a 0x0201 answer that is already complete, and leaves it untouched when it
// holds no block item.
void FillBlockIndexItems(std::vector<uint8_t>& answer)
{
    if (answer.size() < kHeader || FieldAt<uint16_t>(answer.data(), 0) != 0x0201)
        return;
    // Items of other markets have other sizes: walk them as the readers do
    // (an item of no known class takes no room).
    const int n = FieldAt<int16_t>(answer.data(), 16);
    std::vector<BlockIndexQuote> quotes;
    std::vector<uint8_t> items;
    int kept = 0;
    size_t at = kHeader;
    for (int i = 0; i < n && at + 8 <= answer.size(); ++i) {
        const StockCode code = FieldAt<StockCode>(answer.data(), at);
        const int blockSize = GetMarketBlockSize(code.m_wMarket);
        if (blockSize == 0)
            continue;
        const size_t next = at + kItemBlockAt + static_cast<size_t>(blockSize);
        // An item cut off by the end of the answer stops the walk, and it is neither copied nor
        // counted.
        if (next > answer.size())
            break;
        if (IsBlockIndexType(code.m_wMarket)) {
            // Built at the first block item only, since it reads the entries of all members. The
            // list has at least the favorites, so quotes still being empty after the loop means
            // that no block item was met.
            if (quotes.empty())
                quotes = BuildBlockIndexQuotes();
            const auto q = std::find_if(quotes.begin(), quotes.end(),
                                        [&](const BlockIndexQuote& b) { return b.code == code; });
            // A code that matches no current block keeps the bytes it came with.
            if (q != quotes.end())
                PutItem(answer, at, *q);
        }
        items.insert(items.end(), answer.begin() + static_cast<std::ptrdiff_t>(at),
                     answer.begin() + static_cast<std::ptrdiff_t>(next));
        ++kept;
        at = next;
    }
    if (quotes.empty())
        return;
    // A quote server sends exactly the items it has: the local answer's
    // padding would read as one even stride over items of another size.
    answer.resize(kHeader);
    answer.insert(answer.end(), items.begin(), items.end());
    // The count must match the items copied, because unknown classes and a cut-off item were left
    // out.
    PutAt(answer, 16, static_cast<int16_t>(kept));
}

}  // namespace loopback
