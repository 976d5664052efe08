#pragma once
// The fund-flow days of a stock: the 160-byte records of the last
// fund-flow answer, kept as received in "zjlxday\<code>.zjlx" below the
// data folder, and the days as the money-flow page's day records.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

// A fund-flow day as the money-flow page shows it: date at 0, then per
// class (散户, 中户, 大户, 超大) floats at 24 (volume B), 40 (amount C),
// 80 (volume A) and 96 (amount D).
#pragma pack(push, 1)
struct MoneyFlowDayRecord {
    int32_t date;
    uint8_t unused1[20];
    float volumeB[4];
    float amountC[4];
    uint8_t unused2[24];
    float volumeA[4];
    float amountD[4];
    uint8_t unused3[8];
};
#pragma pack(pop)
static_assert(sizeof(MoneyFlowDayRecord) == 120, "the money-flow day record is 120 bytes");

// A 156-byte live fund-flow record as a day record of the date: four class
// groups of 30 bytes from offset 10, 超大 first (int volume A, int volume B,
// float amount C and D in hundredths), turned into floats in whole units
// and into the day record's class order.
MoneyFlowDayRecord MoneyFlowDayFromLive(const uint8_t* live, int32_t date);

namespace fund_flow {

constexpr uint16_t kAnswerType = 0x0B0D;
constexpr size_t kRecordSize = 160;
constexpr size_t kRecordsOffset = 20;

enum class WriteResult {
    Written,
    NoRecords,       // n <= 0: an existing file stays
    Truncated,       // the answer is shorter than its count says: nothing written
    NoFolder,        // the folder could not be made
    NotWritable,     // the file could not be made
};

// Stores an answer of type 0x0B0D; dataFolder ends with a separator. A code
// that is no plain code (letters and digits) names no file: NotWritable.
WriteResult WriteAnswer(const uint8_t* answer, size_t length, const CString& dataFolder);

// The days of an answer of type 0x0B0D as 120-byte money-flow day records
// sorted by date (a later record of a date replaces an earlier one); empty
// for an answer without whole records.
std::vector<uint8_t> DayRecords(const uint8_t* answer, size_t length);

}  // namespace fund_flow
