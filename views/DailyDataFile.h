#pragma once
// The local daily-data file of a small cell: the stock's daily K-lines
// under "LMEDATA\", 28-byte records newest first without header, merged
// with each history answer; and the day count the cell asks for.

#include <cstdint>
#include <ctime>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"

#pragma pack(push, 1)
struct DailyDataRecord {
    int32_t date = 0;  // YYYYMMDD
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float amount = 0;
};
#pragma pack(pop)
static_assert(sizeof(DailyDataRecord) == 28, "daily-data records are 28 bytes");

// "<program folder>LMEDATA\<1 for Shanghai securities, else 0>-<code>.dat".
CString DailyDataFileName(const StockCode& code);
CString DailyDataFilePath(const StockCode& code);

// The file's records; none when it is missing, unreadable or its length is
// not a multiple of 28.
std::vector<DailyDataRecord> ReadDailyDataFile(const CString& path);
// Truncates and writes the records; false when the file cannot be written.
bool WriteDailyDataFile(const CString& path, const std::vector<DailyDataRecord>& records);

// The answer's items (oldest first) merged into the file's records (newest
// first): newest first, an answer item replacing a stored one of its date.
std::vector<DailyDataRecord> MergeDailyData(const std::vector<DailyDataRecord>& answerOldestFirst,
                                            const std::vector<DailyDataRecord>& fileNewestFirst);

// Days to ask for: 32000 without a start date, else the whole days from
// its local midnight to now, at least 10, and 32000 beyond 32767.
int DailyRequestDayCount(int32_t startDate, std::time_t now);
