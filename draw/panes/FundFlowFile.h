#pragma once
// The fund-flow day file of a stock: the 160-byte records of the last
// fund-flow answer, as received, in "zjlxday\<code>.zjlx" below the data
// folder.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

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
