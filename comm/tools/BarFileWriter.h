#pragma once
// Writing downloaded bars into a history file. A whole-file answer replaces
// the file; a merge answer puts its bars into the file's own bars (by the
// first field, date or packed minute time). Either way the new content is
// written to a temporary file beside the old one and moved over it, so a
// failure half way leaves the old file as it was. A file whose length is not
// a whole number of 40-byte records is never written into: the merge is
// refused and the file kept for the user to look at.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/KLineRecord.h"
#include "platform/base/CString.h"

// The old records with the new block put in: old records before the block,
// the block, old records after it (old records inside its range are
// replaced). nullopt when either input is empty or the block's first date
// is after its last. Dates compare unsigned (packed minute times pass 2^31).
std::optional<std::vector<KLineRecord>> MergeBarRecords(const std::vector<KLineRecord>& oldRecords,
                                                        const std::vector<KLineRecord>& newRecords);

enum class BarWriteResult {
    Written,        // the file holds the new content
    Unchanged,      // the merge gave nothing: the file keeps its content
    BadData,        // the answer's data is not whole records
    MisalignedFile, // the existing file is not whole records: left as it is
    WriteFailed,    // the file could not be read or replaced: left as it is
};

// Writes data (length bytes of 40-byte records) to path, whole or merged.
BarWriteResult WriteBarFile(const CString& path, const uint8_t* data, uint32_t length, bool merge);

// The status text of a failed write.
CString DescribeBarWriteFailure(BarWriteResult result);
