/*
 * Checks a settings file for bytes that no text would hold and renames a damaged one to a free
 * name, logging the outcome. A file that is missing, unreadable or sound is left alone without a
 * log line.
 */
#include "shell/ProfileCheck.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <vector>

#include "core/FileReplace.h"
#include "core/RunLog.h"
#include "platform/base/FileSystem.h"

namespace {
// 64 MiB, the limit handed to the file read.
constexpr uint64_t kLargestSettingsFile = 64ull << 20;
}

bool IsDamagedSettingsText(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up, as in Chinese text, would be negative and
        // count as control bytes without this cast.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != 0x1A;
    });
}

BOOL SetAsideDamagedSettingsFile(const CString& path)
{
    std::vector<uint8_t> bytes;
    if (GetFileAttributesA(path.GetString()) == INVALID_FILE_ATTRIBUTES ||
        !ReadWholeFileBytes(path.GetString(), bytes, kLargestSettingsFile))
        return FALSE;
    if (!IsDamagedSettingsText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return FALSE;
    CString aside = path + ".damaged";
    // Earlier copies are kept: with ".damaged" and ".damaged1" present, the loop ends at
    // ".damaged2".
    for (int n = 1; GetFileAttributesA(aside.GetString()) != INVALID_FILE_ATTRIBUTES; ++n)
        aside.Format("%s.damaged%i", path.GetString(), n);
    const BOOL moved = MoveFileA(path.GetString(), aside.GetString());
    CString line;
    line.Format(moved ? "设置文件已损坏，改名为 %s，使用默认设置" : "设置文件已损坏，无法改名：%s",
                ShownPath(moved ? aside : path).GetString());
    WriteRunLog(line);
    return moved;
}
