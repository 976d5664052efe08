/*
 * Builds and parses the binary packets of the download, requests and answers alike. Both kinds
 * start with PKT_DOWNLOAD_LIST and hold the owner at offset 4; from 16 on their layouts differ.
 * Builders size a zeroed buffer first and then write fields at fixed offsets, while parsers check
 * type and length before reading and return nullopt for a packet that does not fit. Market names
 * travel as GBK.
 */
#include "comm/tools/DownloadProtocol.h"

#include <cstring>
#include <string>

#include "comm/PacketTypes.h"
#include "platform/base/TextEncoding.h"

namespace {

// memcpy allows fields at unaligned offsets, such as the 32-bit ones at 22 and 26. No bounds are
// checked, so the caller has to size the buffer first.
template <class T>
void Put(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <class T>
T Get(const uint8_t* data, size_t at)
{
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

constexpr size_t kCodesAt = 46;
constexpr int kAnswerHead = 16;

// size has to reach past the kind at 16. Bytes that neither this nor the caller sets go out as 0.
std::vector<uint8_t> AnswerHead(uint32_t owner, const StockCode& stock, uint16_t kind, size_t size)
{
    std::vector<uint8_t> out(size, 0);
    Put<uint16_t>(out, 0, PKT_DOWNLOAD_LIST);
    Put<uint32_t>(out, 4, owner);
    std::memcpy(out.data() + 8, &stock, sizeof(stock));
    Put<uint16_t>(out, 16, kind);
    return out;
}

}  // namespace

uint32_t DownloadPeriodOfItem(int item)
{
    switch (item) {
    case DOWNLOAD_ITEM_ONE_MINUTE: return 0xC0;
    case DOWNLOAD_ITEM_FIVE_MINUTE: return 0x30;
    case DOWNLOAD_ITEM_DAY: return 0x10;
    default: return 0;
    }
}

// Packs a minute as decimal digits with the year counted from 1990: 5 March 2024 09:35 becomes
// 3403050935. A year outside 1990 to 2089 gives 0.
uint32_t PackMinuteTime(int year, int month, int day, int hour, int minute)
{
    if (year < 1990 || year > 2089)
        return 0;
    return static_cast<uint32_t>(year - 1990) * 100000000u + static_cast<uint32_t>(month) * 1000000u +
           static_cast<uint32_t>(day) * 10000u + static_cast<uint32_t>(hour) * 100u + static_cast<uint32_t>(minute);
}

std::optional<DownloadRange> ComputeDownloadRange(int item, int32_t firstDate, int32_t lastDate, bool fillAll)
{
    if (fillAll)
        return DownloadRange{DOWNLOAD_ALL, DOWNLOAD_ALL};
    DownloadRange range;
    if (item == DOWNLOAD_ITEM_DAY) {
        range = {static_cast<uint32_t>(firstDate), static_cast<uint32_t>(lastDate)};
    } else {
        auto packed = [](int32_t date) { return PackMinuteTime(date / 10000, date / 100 % 100, date % 100, 0, 0); };
        // 00:00 plus 2400 reaches past the day's last minute without naming the next day.
        range = {packed(firstDate), packed(lastDate) + 2400};
    }
    if (range.last < range.first)
        return std::nullopt;
    return range;
}

std::vector<uint8_t> BuildDownloadRequest(const DownloadRequestFields& fields)
{
    const size_t n = fields.codes.size();
    std::vector<uint8_t> out(DOWNLOAD_REQUEST_FIXED + 8 * n, 0);
    Put<uint16_t>(out, 0, PKT_DOWNLOAD_LIST);
    Put<uint32_t>(out, 4, fields.owner);
    // The full count goes to 42, where ParseDownloadRequest reads it; this 16-bit field is not
    // read back there.
    Put<uint16_t>(out, 16, static_cast<uint16_t>(n + 5));
    Put<uint16_t>(out, 20, fields.kind);
    Put<uint32_t>(out, 22, fields.period);
    Put<uint32_t>(out, 26, fields.first);
    Put<uint32_t>(out, 30, fields.last);
    Put<uint32_t>(out, 34, fields.password);
    out[38] = fields.flags;
    Put<uint32_t>(out, 42, static_cast<uint32_t>(n));
    // Each code must take exactly 8 bytes, as the buffer size above assumes.
    if (n)
        std::memcpy(out.data() + kCodesAt, fields.codes.data(), 8 * n);
    return out;
}

std::vector<uint8_t> BuildDownloadListRequest(uint32_t owner)
{
    DownloadRequestFields fields;
    fields.owner = owner;
    return BuildDownloadRequest(fields);
}

std::optional<DownloadRequestFields> ParseDownloadRequest(const uint8_t* data, int length)
{
    if (!data || length < DOWNLOAD_REQUEST_FIXED || Get<uint16_t>(data, 0) != PKT_DOWNLOAD_LIST)
        return std::nullopt;
    const uint32_t n = Get<uint32_t>(data, 42);
    // Dividing the room, rather than multiplying n, cannot overflow on a huge count. With 20 bytes
    // after the fixed part there is room for 2 codes, so n of 3 is refused.
    if (n > static_cast<uint32_t>(length - DOWNLOAD_REQUEST_FIXED) / 8)
        return std::nullopt;
    DownloadRequestFields fields;
    fields.owner = Get<uint32_t>(data, 4);
    fields.kind = Get<uint16_t>(data, 20);
    fields.period = Get<uint32_t>(data, 22);
    fields.first = Get<uint32_t>(data, 26);
    fields.last = Get<uint32_t>(data, 30);
    fields.password = Get<uint32_t>(data, 34);
    fields.flags = data[38];
    fields.codes.resize(n);
    if (n)
        std::memcpy(fields.codes.data(), data + kCodesAt, 8 * static_cast<size_t>(n));
    return fields;
}

std::optional<DownloadAnswer> ParseDownloadAnswer(const uint8_t* packet, int length)
{
    if (!packet || length < DOWNLOAD_ANSWER_DATA_AT || Get<uint16_t>(packet, 0) != PKT_DOWNLOAD_LIST)
        return std::nullopt;
    DownloadAnswer answer;
    answer.owner = Get<uint32_t>(packet, 4);
    std::memcpy(&answer.stock, packet + 8, sizeof(StockCode));
    answer.kind = Get<uint16_t>(packet, kAnswerHead);
    answer.period = Get<uint16_t>(packet, 18);
    answer.length = Get<uint32_t>(packet, 22);
    // Points into the packet, so it is valid only as long as the caller keeps that buffer.
    answer.data = packet + DOWNLOAD_ANSWER_DATA_AT;
    const uint64_t room = static_cast<uint64_t>(length - DOWNLOAD_ANSWER_DATA_AT);
    // length counts entries in a list answer and bytes in the others, so each gets its own check
    // against the room left. An end answer's length is not checked.
    if (answer.kind == DOWNLOAD_ANSWER_LIST) {
        if (static_cast<uint64_t>(answer.length) * DOWNLOAD_LIST_ENTRY > room)
            return std::nullopt;
        for (uint32_t i = 0; i < answer.length; ++i) {
            const uint8_t* entry = answer.data + static_cast<size_t>(i) * DOWNLOAD_LIST_ENTRY;
            // The name may fill all 64 bytes without a terminator, so strnlen bounds the read.
            const char* name = reinterpret_cast<const char*>(entry + 2);
            answer.entries.push_back({Get<uint16_t>(entry, 0), GbkToUtf8(std::string_view(name, strnlen(name, 64))).c_str()});
        }
    } else if (answer.kind != DOWNLOAD_ANSWER_END && answer.length > room) {
        return std::nullopt;
    }
    return answer;
}

std::vector<uint8_t> BuildDownloadListAnswer(uint32_t owner, const std::vector<DownloadListEntry>& entries)
{
    auto out = AnswerHead(owner, StockCode{}, DOWNLOAD_ANSWER_LIST,
                          DOWNLOAD_ANSWER_DATA_AT + DOWNLOAD_LIST_ENTRY * entries.size());
    Put<uint32_t>(out, 22, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = DOWNLOAD_ANSWER_DATA_AT + DOWNLOAD_LIST_ENTRY * i;
        Put<uint16_t>(out, at, entries[i].marketType);
        CopyToGbkField(reinterpret_cast<char*>(out.data() + at + 2), 64, entries[i].name.GetString());
    }
    return out;
}

// The bytes are copied, so data may be released after the call; with length 0 it is not read and
// may be null.
std::vector<uint8_t> BuildDownloadFileAnswer(uint32_t owner, const StockCode& stock, uint16_t kind, uint16_t period,
                                             const void* data, uint32_t length)
{
    auto out = AnswerHead(owner, stock, kind, DOWNLOAD_ANSWER_DATA_AT + static_cast<size_t>(length));
    Put<uint16_t>(out, 18, period);
    Put<uint32_t>(out, 22, length);
    if (length)
        std::memcpy(out.data() + DOWNLOAD_ANSWER_DATA_AT, data, length);
    return out;
}

// Carries no data, and its length field stays 0; the kind alone marks the end.
std::vector<uint8_t> BuildDownloadEndAnswer(uint32_t owner)
{
    return AnswerHead(owner, StockCode{}, DOWNLOAD_ANSWER_END, DOWNLOAD_ANSWER_DATA_AT);
}
