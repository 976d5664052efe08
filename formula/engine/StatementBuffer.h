#pragma once
// StatementBuffer: the finance-statement records of one stock, or the mean
// of a block's members, held in memory as the statement files store them:
// 486-byte records {six code characters, s32 report date YYYYMMDD, s32
// update stamp, 118 floats}, back to back, sorted by report date. A key
// tells what the buffer was last filled for.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/CString.h"

inline constexpr int32_t kStatementRecordSize = 486;
inline constexpr int32_t kStatementItemCount = 118;
inline constexpr int32_t kStatementDateOffset = 6;
inline constexpr int32_t kStatementItemsOffset = 14;
// The earliest report date a stock's own file may start with.
inline constexpr int32_t kStatementEarliestDate = 19710101;

// What a buffer was last filled for: a date range and a block name (at most
// 31 bytes). (-2, -2, "") marks a buffer that holds one stock's own records.
struct StatementKey {
    int32_t from = 0;
    int32_t to = 0;
    CString name;
};

class StatementBuffer {
public:
    StatementBuffer() = default;
    StatementBuffer(const StatementBuffer&) = delete;
    StatementBuffer& operator=(const StatementBuffer&) = delete;

    // Record i, or nullptr when it is not wholly inside the buffer.
    const uint8_t* At(int32_t i) const;
    uint8_t* At(int32_t i);
    int32_t Count() const { return static_cast<int32_t>(m_data.size() / kStatementRecordSize); }
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }
    uint8_t* Data() { return m_data.data(); }

    // Drops the records (the key stays).
    void Free();
    // n > 0: n zeroed bytes (the old content is not kept); n <= 0: Free.
    void Resize(int64_t n);
    // Appends the bytes after the old content; nothing for none.
    void Append(const uint8_t* bytes, int64_t length);
    // Ascending by report date; records of one date keep their order.
    void Sort();

    // Index of a record of the date among records first .. last - 1 (first
    // < 0 counts as 0, last < 0 as the count); -1 when the buffer is empty.
    //  - nearest: bisection that stops at the date, or at the later record
    //    of the pair the date falls between; the last probed index;
    //  - exact: binary search; -1 when no record has the date;
    //  - neither: the first record of the date in a linear scan, or -1.
    int32_t Find(int32_t date, int32_t first, int32_t last, bool nearest, bool exact) const;
    // The records first <= i < end of a date range: (-1, -1) the last record;
    // from = to > 0 the record of that date (none: -1, 0); from = to otherwise
    // all; else the records dated from (when above 0) through to (when above
    // from) - both ends included.
    void FindRange(int32_t from, int32_t to, int32_t& first, int32_t& end) const;

    void SetKey(int32_t from, int32_t to, const CString& name);
    void ClearKey() { m_key.reset(); }
    bool HasKey(int32_t from, int32_t to, const CString& name) const;
    // False only when the buffer holds records that belong to the code (or
    // the code is empty) and start no earlier than 19710101.
    bool NeedsReload(const CString& code) const;

    static int32_t DateOf(const uint8_t* record);
    static float ItemOf(const uint8_t* record, int32_t n);
    static void SetItem(uint8_t* record, int32_t n, float value);

private:
    std::vector<uint8_t> m_data;
    std::optional<StatementKey> m_key;
};
