/*
 * Keeps the one set of reader callbacks the program installs and parses the byte answers of an
 * outside data library. OutsideLibraryReaders wraps a library call into two readers, which pass
 * each answer to ReadOutsideBarRows or ReadOutsideMinuteGroups. Both rely on ReadOutsideRows for
 * all bounds checks and only reshape its rows.
 */
#include "draw/panes/OutsideData.h"

#include <cstring>
#include <string_view>

#include "platform/base/TextEncoding.h"

namespace {

OutsideDataReaders& Readers()
{
    // Made on first use, so readers can be installed or asked for at any point of the program's
    // start.
    static OutsideDataReaders readers;
    return readers;
}

}  // namespace

void SetOutsideDataReaders(OutsideDataReaders readers) { Readers() = std::move(readers); }

const OutsideDataReaders& GetOutsideDataReaders() { return Readers(); }

// The mask compares only the low half of each type byte, so 0x3152 counts as 0x0102.
bool IsOutsideBarRowsType(uint16_t type) { return (type & 0x0F0F) == 0x0102; }

bool IsOutsideMinuteItemsType(uint16_t type) { return (type & 0x0F0F) == 0x0103; }

bool ReadOutsideMinuteItems(const uint8_t* packet, int length, std::vector<InfoMineGroup>* groups)
{
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    if (!packet || length < 2 || !readers.minuteItems)
        return false;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    return IsOutsideMinuteItemsType(type) && readers.minuteItems(packet, length, groups);
}

namespace {

struct OutsideRow {
    int32_t key = 0;
    uint16_t group = 0;
    CString title;
};

// Rows are gathered aside and moved out at the end, so a bad item leaves the caller's rows
// untouched.
bool ReadOutsideRows(const uint8_t* bytes, size_t size, std::vector<OutsideRow>* rows)
{
    constexpr size_t kItemHead = 7;
    if (!bytes || size < 4 || !rows)
        return false;
    uint32_t count = 0;
    // Dividing avoids an overflowing product and bounds the reserve below: 25 bytes leave 21 for
    // items, so the count may be 3 at most.
    std::memcpy(&count, bytes, 4);
    // Every item takes at least its head: a count past that is a lie.
    if (count > (size - 4) / kItemHead)
        return false;
    std::vector<OutsideRow> read;
    read.reserve(count);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes size, so this unsigned difference cannot wrap.
        if (size - at < kItemHead)
            return false;
        OutsideRow row;
        std::memcpy(&row.key, bytes + at, 4);
        std::memcpy(&row.group, bytes + at + 4, 2);
        const size_t titleBytes = bytes[at + 6];
        at += kItemHead;
        // The limit on group also bounds the resize in ReadOutsideMinuteGroups.
        if (size - at < titleBytes || row.group >= count)
            return false;
        // The title ends at a zero byte if one comes early, but at still moves on by the full
        // stated length to reach the next item.
        const std::string_view gbk(reinterpret_cast<const char*>(bytes + at), strnlen(reinterpret_cast<const char*>(bytes + at), titleBytes));
        row.title = GbkToUtf8(gbk).c_str();
        at += titleBytes;
        read.push_back(std::move(row));
    }
    *rows = std::move(read);
    return true;
}

}  // namespace

bool ReadOutsideBarRows(const uint8_t* bytes, size_t size, std::vector<BarInfoRow>* rows)
{
    std::vector<OutsideRow> read;
    if (!rows || !ReadOutsideRows(bytes, size, &read))
        return false;
    rows->clear();
    for (OutsideRow& row : read)
        rows->push_back({row.key, std::move(row.title)});
    return true;
}

bool ReadOutsideMinuteGroups(const uint8_t* bytes, size_t size, std::vector<InfoMineGroup>* groups)
{
    std::vector<OutsideRow> read;
    if (!groups || !ReadOutsideRows(bytes, size, &read))
        return false;
    groups->clear();
    // Group numbers are used as indexes, so a skipped number leaves an empty group: 0 and 2 give
    // three groups, the middle one empty.
    for (OutsideRow& row : read) {
        if (groups->size() <= row.group)
            groups->resize(size_t{row.group} + 1);
        (*groups)[row.group].items.push_back({row.key, std::move(row.title)});
    }
    return true;
}

// Replaces only barRows and minuteItems; the other members return as passed in. Each lambda holds
// its own copy of call.
OutsideDataReaders OutsideLibraryReaders(OutsideDataReaders readers, OutsideLibraryCall call)
{
    readers.barRows = [call](const uint8_t* packet, int length, std::vector<BarInfoRow>* rows) {
        std::vector<uint8_t> answer;
        return call(packet, length, &answer) && ReadOutsideBarRows(answer.data(), answer.size(), rows);
    };
    readers.minuteItems = [call](const uint8_t* packet, int length, std::vector<InfoMineGroup>* groups) {
        std::vector<uint8_t> answer;
        return call(packet, length, &answer) && ReadOutsideMinuteGroups(answer.data(), answer.size(), groups);
    };
    return readers;
}
