#pragma once
// Replacing a file as a whole: the new content goes to a new file beside the
// old one, which then takes the old one's place in one rename. A kill, a
// crash or a full disk during the write leaves the old file as it was, never
// a truncated one; readers see the old content or the new, never a part.
// The new file and its folder are synced before the call returns, so a power
// cut after it finds the new content too. Every document, page, settings and
// user file the program writes goes this way.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

namespace tidemark {

// The bytes as the new content of the file at the native path (created
// when missing). Behind a link the file the link leads to is replaced; its
// native path goes to replaced. A read-only file stays as it is. False, with
// the last error set (ERROR_DISK_FULL for a full disk or a file-size limit),
// when the new file cannot be written whole or renamed; the new file is then
// removed and the old one is untouched.
bool ReplaceNativeFile(const std::string& nativePath, std::string_view bytes, std::string& replaced);

// A kill between the write and the rename leaves the new file behind under a
// hidden name that holds its writer's process id. Removes those whose writer
// no longer runs, in the folder and its subfolders down to depth levels;
// the number removed.
size_t SweepDeadReplacements(const std::string& nativeFolder, int depth);

}  // namespace tidemark

// The same for a path as the program writes them (backslashes, a drive
// letter; PathMap.h). The program's own readers hear of the change.
BOOL ReplaceFileContent(const char* path, const void* data, size_t size);
