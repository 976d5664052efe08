#pragma once
// The fund-flow day file of a stock: the 160-byte records of the last
// fund-flow answer, as received, in "zjlxday\<code>.zjlx" below the data
// folder.

#include <cstddef>
#include <cstdint>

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

// Stores an answer of type 0x0B0D; dataFolder ends with a separator.
WriteResult WriteAnswer(const uint8_t* answer, size_t length, const CString& dataFolder);

}  // namespace fund_flow
