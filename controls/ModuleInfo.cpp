/*
 * Reads descriptions and versions that program modules carry as plain text inside their own files.
 * ReadModuleInfo loads a whole file, searches its bytes for a marker and copies the two
 * NUL-terminated texts behind it into a fixed-size record. The collecting functions apply it to
 * each file matching a wildcard pattern, and ReadProgramVersionRecord applies it to the running
 * program.
 */
#include "controls/ModuleInfo.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"

namespace {


// Copies a NUL-terminated text into its room, cut at a character boundary
// so a long UTF-8 text never ends in half a character.
void CopyText(std::string_view text, char* room, size_t size)
{
    // `size` must be at least 1, as size - 1 would wrap at 0. With room for 4 bytes, "ab" plus a
    // two-byte character and more text starts at n = 3, finds a continuation byte there and steps
    // back to 2, giving "ab".
    size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(room, text.data(), n);
    room[n] = '\0';
}

// The view points into `bytes` and holds only while that vector is unchanged. `at` must not lie
// past its end.
std::string_view TextAt(const std::vector<char>& bytes, size_t at)
{
    const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\0');
    return {bytes.data() + at, static_cast<size_t>(end - bytes.begin()) - at};
}

// An empty file or a short read counts as failure, and `bytes` may then hold partial data.
bool ReadWhole(const char* path, std::vector<char>& bytes)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    const ULONGLONG length = file.GetLength();
    if (length == 0)
        return false;
    bytes.assign(static_cast<size_t>(length) + 1, '\0');  // a NUL after the end ends the last text
    try {
        return file.Read(bytes.data(), static_cast<UINT>(length)) == length;
    } catch (...) {
        return false;
    }
}

// Each matching file's full path, in the order the search returns them.
std::vector<std::string> MatchingFiles(const char* pattern, bool& matched)
{
    std::vector<std::string> files;
    matched = false;
    if (!pattern)
        return files;
    // The search returns bare names, so the pattern's folder part is put back in front. `matched`
    // reports that the pattern found something, even if it was just a directory and the list stays
    // empty.
    const std::string text = pattern;
    const size_t cut = text.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    matched = true;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(folder + found.cFileName);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return files;
}

std::string FileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

namespace tidemark::ui {

// Keeping the halves apart means this function adds no whole marker literal to the program, which
// ReadModuleInfo, searching raw bytes and stopping at the first hit, could take for a record.
std::string ModuleInfoMarker()
{
    std::string marker = TIDEMARK_MODULE_INFO_MARKER_HEAD;
    marker += TIDEMARK_MODULE_INFO_MARKER_TAIL;
    return marker;
}

}  // namespace tidemark::ui

// `record` must have room for a whole ModuleInfoRecord. It stays untouched if the file cannot be
// read, but is cleared once it has been, even when no marker is found.
BOOL ReadModuleInfo(const char* path, char* record)
{
    std::vector<char> bytes;
    if (!record || !ReadWhole(path, bytes))
        return FALSE;
    auto* info = reinterpret_cast<tidemark::ui::ModuleInfoRecord*>(record);
    std::memset(info, 0, sizeof *info);
    const std::string marker = tidemark::ui::ModuleInfoMarker();
    // The search stops before the NUL that ReadWhole appended.
    const auto at = std::search(bytes.begin(), bytes.end() - 1, marker.begin(), marker.end());
    if (at == bytes.end() - 1)
        return FALSE;
    CopyText(marker, info->marker, sizeof info->marker);
    // Steps over the marker and its NUL. A 20-byte marker at 1000 puts the description at 1021; if
    // that is 5 bytes long, the version starts at 1027. A marker at the very end of the file
    // leaves both texts empty but still succeeds.
    size_t pos = static_cast<size_t>(at - bytes.begin()) + marker.size() + 1;
    if (pos < bytes.size() && bytes[pos] != '\0') {
        const std::string_view description = TextAt(bytes, pos);
        CopyText(description, info->description, sizeof info->description);
        pos += description.size() + 1;
        if (pos < bytes.size() && bytes[pos] != '\0')
            CopyText(TextAt(bytes, pos), info->version, sizeof info->version);
    }
    return TRUE;
}

// TRUE means that the pattern matched something, not that a record was found; files without one
// are skipped. `out` may be null.
BOOL CollectModuleInfos(const char* pattern, CStringArray* out, int mode)
{
    bool matched = false;
    for (const std::string& path : MatchingFiles(pattern, matched)) {
        tidemark::ui::ModuleInfoRecord record{};
        if (!ReadModuleInfo(path.c_str(), reinterpret_cast<char*>(&record)))
            continue;
        CString line;
        // Mode 1 gives lines such as "Grid(grid.dll)\t1.2"; other modes give just the version.
        if (mode == 1)
            line.Format("%s(%s)\t%s", record.description, FileNameOf(path).c_str(), record.version);
        else
            line = record.version;
        if (out)
            out->Add(line);
    }
    return matched ? TRUE : FALSE;
}

BOOL CollectModules(const char* pattern, CPtrArray* out)
{
    bool matched = false;
    for (const std::string& path : MatchingFiles(pattern, matched)) {
        tidemark::ui::ModuleInfoRecord record{};
        if (!ReadModuleInfo(path.c_str(), reinterpret_cast<char*>(&record)) || !out)
            continue;
        auto* module = new tidemark::ui::ModuleVersion{};  // owned by the caller, as the array's users expect
        module->fileName = FileNameOf(path).c_str();
        // Copies the full size of the target field, so the record's version field must be at least
        // as large.
        std::memcpy(module->version, record.version, sizeof module->version);
        out->Add(module);
    }
    return matched ? TRUE : FALSE;
}

BOOL ReadFileVersions(const char* pattern, CPtrArray* out) { return CollectModules(pattern, out); }

// Adds the version first and the description second, so callers can rely on that order. With null
// `entries` it just tells whether the program has a record.
BOOL ReadProgramVersionRecord(CStringArray* entries)
{
    tidemark::ui::ModuleInfoRecord record{};
    const std::string self = ExecutablePath();
    if (!ReadModuleInfo(self.c_str(), reinterpret_cast<char*>(&record)))
        return FALSE;
    if (entries) {
        entries->Add(record.version);
        entries->Add(record.description);
    }
    return TRUE;
}
