/*
 * Holds statement records as raw bytes in one vector and finds them by report date. Bytes arrive
 * through Resize and Data or through Append; Sort must then run before the bisecting modes of
 * Find, and FindRange which rests on them, can answer correctly. DateOf, ItemOf and SetItem work
 * on a record pointer that At has delivered. The key is independent of the bytes, so code that
 * refills the buffer must also set or clear it.
 */
#include "formula/engine/StatementBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kKeyNameBytes = 31;

// The name as the key keeps it: at most 31 bytes, cut before a partial
// UTF-8 character.
CString KeyName(const CString& name)
{
    const std::string& text = name.str();
    if (text.size() <= static_cast<size_t>(kKeyNameBytes))
        return name;
    size_t end = kKeyNameBytes;
    // A byte of the form 10xxxxxx at the cut continues a character begun earlier, so the cut moves
    // back to that character's lead byte. With a two-byte character in bytes 30 and 31, end stops
    // at 30 and the key keeps 30 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return CString(text.substr(0, end).c_str());
}

}  // namespace

const uint8_t* StatementBuffer::At(int32_t i) const
{
    // Only whole records: a partial tail would be read past its end.
    if (i < 0 || (static_cast<int64_t>(i) + 1) * kStatementRecordSize > static_cast<int64_t>(m_data.size()))
        return nullptr;
    return m_data.data() + static_cast<size_t>(i) * kStatementRecordSize;
}

uint8_t* StatementBuffer::At(int32_t i)
{
    return const_cast<uint8_t*>(static_cast<const StatementBuffer*>(this)->At(i));
}

void StatementBuffer::Free()
{
    m_data.clear();
    m_data.shrink_to_fit();
}

void StatementBuffer::Resize(int64_t n)
{
    if (n <= 0) {
        Free();
        return;
    }
    m_data.assign(static_cast<size_t>(n), 0);
}

void StatementBuffer::Append(const uint8_t* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return;
    // The source must not lie inside this buffer, since the insertion may move the storage it
    // would be read from.
    m_data.insert(m_data.end(), bytes, bytes + length);
}

void StatementBuffer::Sort()
{
    const int32_t count = Count();
    if (count < 2)
        return;
    // Indexes are sorted rather than the 486-byte records, so each record is copied only once,
    // into its final place.
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](int32_t a, int32_t b) { return DateOf(At(a)) < DateOf(At(b)); });
    std::vector<uint8_t> sorted(static_cast<size_t>(count) * kStatementRecordSize);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(sorted.data() + static_cast<size_t>(i) * kStatementRecordSize, At(order[static_cast<size_t>(i)]),
                    kStatementRecordSize);
    // Bytes after the last whole record (none when filled by the reader) stay.
    sorted.insert(sorted.end(), m_data.begin() + static_cast<std::ptrdiff_t>(sorted.size()), m_data.end());
    m_data.swap(sorted);
}

int32_t StatementBuffer::Find(int32_t date, int32_t first, int32_t last, bool nearest, bool exact) const
{
    const int32_t count = Count();
    if (count == 0)
        return -1;
    first = std::max(first, 0);
    last = last < 0 ? count : std::min(last, count);
    // Both bisections need sorted records. Here the probe may end on either neighbour of a missing
    // date: with 20200331, 20200630 and 20200930, date 20200701 gives index 2, the later one, but
    // 20200401 gives index 0, because a probe at first + 1 does not stop early. FindRange compares
    // the date found to correct for this. An empty search range leaves -1.
    if (nearest) {
        int32_t low = first;
        int32_t high = last - 1;
        int32_t probe = -1;
        while (low <= high) {
            probe = low + (high - low) / 2;
            const int32_t d = DateOf(At(probe));
            if (d == date)
                break;
            if (d < date) {
                low = probe + 1;
            } else {
                if (probe > first + 1 && DateOf(At(probe - 1)) < date)
                    break;
                high = probe - 1;
            }
        }
        return probe;
    }
    if (exact) {
        int32_t low = first;
        int32_t high = last - 1;
        while (low <= high) {
            const int32_t mid = low + (high - low) / 2;
            const int32_t d = DateOf(At(mid));
            if (d == date)
                return mid;
            if (d < date)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return -1;
    }
    // The linear scan needs no order, so it also serves a buffer that is still being filled.
    for (int32_t i = first; i < last; ++i) {
        if (DateOf(At(i)) == date)
            return i;
    }
    return -1;
}

void StatementBuffer::FindRange(int32_t from, int32_t to, int32_t& first, int32_t& end) const
{
    const int32_t count = Count();
    first = 0;
    end = count;
    if (from == to) {
        if (from == -1) {
            // On an empty buffer this gives first = -1 and end = 0, which callers must take as no
            // records.
            first = count - 1;
        } else if (from > 0) {
            first = Find(from, 0, -1, false, true);
            end = first >= 0 ? first + 1 : 0;
        }
        return;
    }
    // The nearest search lands on the date or next to where it would stand;
    // one step more makes the range hold exactly the records dated from
    // through to, the last record included when to lies beyond it.
    if (from > 0) {
        // With records 20200331, 20200630 and 20200930 and the range 20200401 to 20200701, this
        // search gives 0 and the step makes first 1; the second search gives 2, whose date is past
        // the end, so end stays 2 and only record 1 is in range.
        first = Find(from, 0, -1, true, false);
        if (first >= 0 && DateOf(At(first)) < from)
            ++first;
        if (first < 0)
            first = count;
    }
    if (from < to) {
        end = Find(to, first, -1, true, false);
        if (end < 0)
            end = first;
        else if (DateOf(At(end)) <= to)
            ++end;
    }
}

void StatementBuffer::SetKey(int32_t from, int32_t to, const CString& name)
{
    m_key = StatementKey{from, to, KeyName(name)};
}

bool StatementBuffer::HasKey(int32_t from, int32_t to, const CString& name) const
{
    // The name is cut here as in SetKey, so one longer than 31 bytes still matches the key it set.
    return m_key && m_key->from == from && m_key->to == to && m_key->name == KeyName(name);
}

bool StatementBuffer::NeedsReload(const CString& code) const
{
    const uint8_t* first = At(0);
    if (!first)
        return true;
    // Only the first record is compared. As the reader sorts the records, its date is also the
    // earliest one.
    if (!code.IsEmpty() && (code.GetLength() != 6 || std::memcmp(first, code.GetString(), 6) != 0))
        return true;
    return DateOf(first) < kStatementEarliestDate;
}

int32_t StatementBuffer::DateOf(const uint8_t* record)
{
    int32_t date = 0;
    // Records follow each other every 486 bytes and the date sits at offset 6, so it is not
    // aligned for a direct int32_t read; memcpy works at any address. The record must not be null.
    std::memcpy(&date, record + kStatementDateOffset, sizeof date);
    return date;
}

float StatementBuffer::ItemOf(const uint8_t* record, int32_t n)
{
    float value = 0.0f;
    // Valid n is 0 to 117: item 117 starts at 14 + 468 = 482 and ends exactly at the record's 486
    // bytes. The range is not checked here or in SetItem.
    std::memcpy(&value, record + kStatementItemsOffset + n * 4, sizeof value);
    return value;
}

void StatementBuffer::SetItem(uint8_t* record, int32_t n, float value)
{
    std::memcpy(record + kStatementItemsOffset + n * 4, &value, sizeof value);
}
