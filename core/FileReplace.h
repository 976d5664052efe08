#pragma once
// Replacing a file as a whole: the new content goes to a temporary file in
// the same folder, which then takes the old file's place in one rename. A
// cancel, a crash or a full disk leaves either the old file or the new one,
// never a truncated one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

// Writes size bytes as the new content of path (an empty content gives an
// empty file). FALSE when the temporary file cannot be written or renamed;
// the old file then stays as it was.
BOOL ReplaceFileContent(const char* path, const void* data, size_t size);
inline BOOL ReplaceFileContent(const char* path, const std::vector<uint8_t>& bytes)
{
    return ReplaceFileContent(path, bytes.data(), bytes.size());
}

// The same for content copied from another file (read whole first).
BOOL ReplaceFileWithCopy(const char* target, const char* source);

// Reads a whole file; FALSE when it cannot be opened or read. At most
// maxBytes are accepted: a longer file fails too.
BOOL ReadWholeFileBytes(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes = 1ull << 31);
