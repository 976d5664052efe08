/*
 * Writes a text file that lists program files in three sections, and separately looks up a stock's
 * entry in a binary block. WriteVersionListFile adds the scanned files to the caller's list, drops
 * repeated names, builds the whole text in memory and replaces the file in one step. FindCodeEntry
 * shares no state with it and copies the values of the first entry whose code matches.
 */
#include "frames/VersionListFile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "frames/FrameCommandActions.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"

namespace {

constexpr UINT kHeaderText = 30877;
constexpr UINT kUpdateAddress = 30872;
constexpr const char* kDefaultHeader =
    ";说明\r\n"
    ";按Ctrl+Shift+Alt+F11快键产生此版本信息文件\r\n"
    ";如使用HTTP升级方式，那么请正确设置其URL路径\r\n"
    ";如果全用TCP方式下载，那么可直接将此文件内容使用到升级配置中\r\n";
constexpr int kEntryCountOffset = 16;
constexpr int kEntriesOffset = 20;
constexpr int kEntrySize = 32;

FileVersionScan& Scan()
{
    static FileVersionScan scan;
    return scan;
}

void ListFiles(const CString& folder, const char* pattern, std::vector<ProgramFileVersion>& list)
{
    // An installed scan replaces the plain search completely; the search below knows names only,
    // so its versions stay empty.
    if (Scan()) {
        Scan()(folder, pattern, list);
        return;
    }
    WIN32_FIND_DATAA found{};
    HANDLE find = ::FindFirstFileA(folder + pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<CString> names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    // The folder's order is not the same everywhere: by name.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    for (const CString& name : names)
        list.push_back({name, CString()});
}

CString LoadText(UINT id, const char* fallback)
{
    // A missing string resource and an empty one are treated alike: both give the fallback.
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}

CString CodeKey(const StockCode& code)
{
    // Both sides of the comparison in FindCodeEntry go through here, so padding blanks in a code
    // make no difference.
    CString text = code.GetCode();
    text.Trim(" ");
    return text;
}

}  // namespace

void SetFileVersionScan(FileVersionScan scan) { Scan() = std::move(scan); }

CString GetVersionListPath() { return GetFolderPath(FOLDER_SETTING) + "HqVersion.dat"; }

BOOL WriteVersionListFile(std::vector<ProgramFileVersion>& list, BOOL report)
{
    const CString path = GetVersionListPath();
    const CString folder = GetProgramFolder();
    ListFiles(folder, "*.exe", list);
    ListFiles(folder, "*.dll", list);
    CString base = LoadText(kUpdateAddress, "");
    // Keeps everything up to the last slash, so "a/b/list.dat" becomes "a/b/" and a file name can
    // be appended. An address without a slash is used as it stands.
    if (const int slash = base.ReverseFind('/'); slash >= 0)
        base = base.Left(slash + 1);
    // The whole file is made first and then takes the old one's place, so a
    // failed write leaves the previous list as it was.
    std::set<std::string> seen;
    // These point into the list, which must therefore not grow or be cleared until the text is
    // complete.
    std::vector<const ProgramFileVersion*> entries;
    // Names are compared in lower case and the first one wins, so an entry the caller passed beats
    // the scanned one of the same name.
    for (const ProgramFileVersion& entry : list)
        if (seen.insert(CString(entry.fileName).MakeLower().GetString()).second)
            entries.push_back(&entry);
    std::string text = LoadText(kHeaderText, kDefaultHeader).GetString();
    // Each section repeats the same entries in the same order; only the text after the equals sign
    // differs.
    auto section = [&](const char* name, auto value) {
        text += std::string("[") + name + "]\r\n";
        for (const ProgramFileVersion* entry : entries)
            text += std::string(CString(entry->fileName).GetString()) + "=" + value(*entry) + "\r\n";
    };
    section("version", [](const ProgramFileVersion& e) { return std::string(CString(e.version).GetString()); });
    section("HTTP", [&](const ProgramFileVersion& e) { return std::string((base + e.fileName).GetString()); });
    section("TCP", [](const ProgramFileVersion& e) { return std::string(CString(e.fileName).GetString()); });
    const bool written = ReplaceFileContent(path.GetString(), text.data(), text.size()) != FALSE;
    // Emptied on failure as well. It comes after the write because the entries point into the list
    // until then.
    list.clear();
    if (report) {
        CWinApp* app = AfxGetApp();
        const char* title = app && app->m_pszAppName ? app->m_pszAppName : "";
        // The outcome as it is: a file that could not be made is not a success.
        ShowFrameMessageBox(nullptr, (written ? "文件产生成功: " : "文件产生失败: ") + ShownPath(path), title, MB_OK);
    }
    return written ? TRUE : FALSE;
}

BOOL FindCodeEntry(const StockCode* code, uint8_t* out, const uint8_t* block, int length)
{
    if (!code || !out || !block || length < kEntriesOffset)
        return FALSE;
    int16_t count = 0;
    // Copied byte by byte because the block promises no alignment for a 16-bit read.
    std::memcpy(&count, block + kEntryCountOffset, 2);
    const CString key = CodeKey(*code);
    // Only whole entries count: a length of 84 leaves 64 bytes, so 2 entries. The smaller of this
    // and the stored count limits the walk, and a negative count gives no walk at all.
    const int fits = (length - kEntriesOffset) / kEntrySize;
    for (int i = 0; i < std::min<int>(count, fits); ++i) {
        const uint8_t* entry = block + kEntriesOffset + i * kEntrySize;
        StockCode entryCode;
        std::memcpy(&entryCode, entry, sizeof entryCode);
        if (CodeKey(entryCode).CompareNoCase(key) != 0)
            continue;
        // The record is written only after a match, so a failed lookup leaves it as it was.
        std::memcpy(out + 12, entry + 8, 4);
        std::memcpy(out + 16, entry + 12, 4);
        std::memcpy(out + 20, entry + 16, 4);
        // The six 16-bit values lie together at 20 to 31 of the entry but are scattered in the
        // record: the third, at 24, goes to 42. The last one ends at byte 60, so the record must
        // be at least that long.
        static constexpr int kShortTargets[6] = {24, 26, 42, 44, 46, 58};
        for (int k = 0; k < 6; ++k)
            std::memcpy(out + kShortTargets[k], entry + 20 + 2 * k, 2);
        return TRUE;
    }
    return FALSE;
}
