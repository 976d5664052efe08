#include "draw/base/AnswerChecks.h"

#include <cstring>

#include "core/RunLog.h"
#include "platform/base/CString.h"

namespace {

constexpr uint16_t kQuotes = 0x0201;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr size_t kAnswerHeaderSize = 16;

// Why the n items stepped by stride (0: each its own size) are not all
// inside the answer, or null.
const char* ItemsFault(const AnswerBytes& answer, uint64_t n, size_t stride)
{
    size_t at = QUOTE_LIST_ITEMS_AT;
    for (uint64_t k = 0; k < n; ++k) {
        StockCode code;
        if (!answer.Read(at, &code))
            return "item beyond the packet";
        const size_t part = QuoteMarketPartSize(code);
        if (part == 0)
            return nullptr;
        const size_t need = QUOTE_ITEM_COMMON_SIZE + part;
        if (stride != 0 && stride < need)
            return "item longer than the stride";
        if (!answer.Has(at, need))
            return "item beyond the packet";
        at += stride != 0 ? stride : need;
    }
    return nullptr;
}

// How many of the n items, stepped by stride (0: each its own size), read as
// whole stocks of a known market class before the walk stops.
uint64_t KnownItems(const AnswerBytes& answer, uint64_t n, size_t stride)
{
    size_t at = QUOTE_LIST_ITEMS_AT;
    uint64_t known = 0;
    for (; known < n; ++known) {
        StockCode code;
        if (!answer.Read(at, &code))
            break;
        const size_t part = QuoteMarketPartSize(code);
        if (part == 0 || !answer.Has(at, QUOTE_ITEM_COMMON_SIZE + part))
            break;
        at += stride != 0 ? stride : QUOTE_ITEM_COMMON_SIZE + part;
    }
    return known;
}

}  // namespace

size_t QuoteMarketPartSize(const StockCode& code)
{
    switch (GetMarketClass(code.m_wMarket)) {
    case MARKET_CLASS_SECURITIES: return IsIndexType(code.m_wMarket) ? 80 : 112;
    case MARKET_CLASS_HONGKONG: return 108;
    case MARKET_CLASS_FUTURES:
    case MARKET_CLASS_FOREIGN_INDEX: return 96;
    case MARKET_CLASS_FOREX: return 24;
    default: return 0;
    }
}

size_t QuoteItemSize(const AnswerBytes& answer, size_t at)
{
    StockCode code;
    if (!answer.Read(at, &code))
        return 0;
    const size_t part = QuoteMarketPartSize(code);
    if (part == 0 || !answer.Has(at, QUOTE_ITEM_COMMON_SIZE + part))
        return 0;
    return QUOTE_ITEM_COMMON_SIZE + part;
}

size_t QuoteItemStride(const AnswerBytes& answer, int64_t count, const char** fault)
{
    *fault = nullptr;
    if (count <= 0) {
        *fault = count < 0 ? "negative item count" : nullptr;
        return 0;
    }
    // Each item is at least its common part: a count that cannot fit is
    // refused before any item is walked.
    const auto n = static_cast<uint64_t>(count);
    if (!answer.HasItems(QUOTE_LIST_ITEMS_AT, n, QUOTE_ITEM_COMMON_SIZE)) {
        *fault = "item count beyond the packet";
        return 0;
    }
    const size_t room = answer.size() - QUOTE_LIST_ITEMS_AT;
    const size_t even = room % n == 0 ? static_cast<size_t>(room / n) : 0;
    *fault = ItemsFault(answer, n, 0);
    if (even != 0 && !ItemsFault(answer, n, even)) {
        // The local data server packs its items and pads the answer's end
        // instead ((n + 1) x 456 + 20 bytes): an even division of such an
        // answer is no item size. The items' own sizes win when they read
        // more stocks than the even stride does.
        if (!*fault && KnownItems(answer, n, 0) > KnownItems(answer, n, even))
            return 0;
        *fault = nullptr;
        return even;
    }
    return 0;
}

const char* QuoteListFault(const AnswerBytes& answer)
{
    uint16_t type = 0;
    if (!answer.U16(0, &type))
        return "no header";
    int64_t count = 0;
    if (type == kPushedQuotes) {
        int32_t n = 0;
        if (!answer.I32(16, &n))
            return "no item count";
        count = n;
    } else {
        int16_t n = 0;
        if (!answer.I16(16, &n))
            return "no item count";
        count = n;
    }
    const char* fault = nullptr;
    QuoteItemStride(answer, count, &fault);
    return fault;
}

const char* AnswerFault(const AnswerBytes& answer)
{
    if (!answer.Known())
        return "length unknown";
    if (answer.size() < kAnswerHeaderSize)
        return "shorter than the answer header";
    const uint16_t type = answer.U16Or(0, 0);
    if (type == kQuotes || type == kPushedQuotes)
        return QuoteListFault(answer);
    return nullptr;
}

const char* FindPushedTrades(const AnswerBytes& answer, const StockCode& code, size_t trade_size,
                             EmptyTradeEntry empty, PushedTrades* trades)
{
    constexpr size_t kEntriesAt = 20;
    constexpr size_t kEntryHeadSize = 32;
    *trades = {};
    int32_t entries = 0;
    if (!answer.I32(16, &entries))
        return nullptr;
    size_t at = kEntriesAt;
    for (int32_t e = 0; e < entries && answer.Has(at, kEntryHeadSize); ++e) {
        const int32_t count = answer.I32Or(at + 28, 0);
        if (count < 0 || !answer.HasItems(at + kEntryHeadSize, static_cast<uint64_t>(count), trade_size))
            return "trade count beyond the packet";
        StockCode entryCode;
        answer.Read(at, &entryCode);
        if (std::memcmp(&entryCode, &code, sizeof(StockCode)) == 0 &&
            (count > 0 || empty == EmptyTradeEntry::Ends)) {
            *trades = {at + kEntryHeadSize, count};
            return nullptr;
        }
        at += kEntryHeadSize + static_cast<size_t>(count) * trade_size;
    }
    return nullptr;
}

void LogDroppedAnswer(const char* reader, const AnswerBytes& answer, const char* why)
{
    CString line;
    line.Format("dropped answer 0x%04X (%d bytes) in %s: %s", static_cast<unsigned>(answer.U16Or(0, 0)),
                answer.Length(), reader ? reader : "?", why ? why : "malformed");
    WriteRunLog(line);
}
