#pragma once
// Replacing a file as a whole (platform/base/FileReplace.h): the new
// content goes to a temporary file in the same folder, which then takes the
// old file's place in one rename. A cancel, a crash or a full disk leaves
// either the old file or the new one, never a truncated one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/FileReplace.h"  // ReplaceFileContent
#include "platform/base/WinTypes.h"

inline BOOL ReplaceFileContent(const char* path, const std::vector<uint8_t>& bytes)
{
    return ReplaceFileContent(path, bytes.data(), bytes.size());
}

// The same for content copied from another file (read whole first).
BOOL ReplaceFileWithCopy(const char* target, const char* source);

class CArchive;

// What write puts in a storing archive as the file's new content: written
// whole in memory first, so a writer that throws leaves the file as it was.
// FALSE when it throws or the file cannot be replaced.
BOOL ReplaceFileWithArchive(const char* path, const std::function<void(CArchive&)>& write);

// Reads a whole file; FALSE when it cannot be opened or read. At most
// maxBytes are accepted: a longer file fails too.
BOOL ReadWholeFileBytes(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes = 1ull << 31);

// Reads a file of a header and fixed-size records a slice at a time, calling
// record(bytes) for each whole record after the header; a partial record at
// the end is left out. Large tables are read at start-up: a buffer of the
// whole file would be megabytes of memory touched once. begin(records) is
// called first with the number of whole records. FALSE when the file cannot
// be opened or read.
BOOL ReadFileRecords(const char* path, size_t headerSize, size_t recordSize,
                     const std::function<void(uint64_t)>& begin, const std::function<void(const uint8_t*)>& record);
