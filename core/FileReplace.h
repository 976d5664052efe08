#pragma once
// Replacing a file as a whole (platform/base/FileReplace.h): the new
// content goes to a temporary file in the same folder, which then takes the
// old file's place in one rename. A cancel, a crash or a full disk leaves
// either the old file or the new one, never a truncated one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/FileReplace.h"  // ReplaceFileContent
#include "platform/base/WinTypes.h"

inline BOOL ReplaceFileContent(const char* path, const std::vector<uint8_t>& bytes)
{
    return ReplaceFileContent(path, bytes.data(), bytes.size());
}

// The same for content copied from another file (read whole first).
BOOL ReplaceFileWithCopy(const char* target, const char* source);

// Reads a whole file; FALSE when it cannot be opened or read. At most
// maxBytes are accepted: a longer file fails too.
BOOL ReadWholeFileBytes(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes = 1ull << 31);
