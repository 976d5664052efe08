/*
 * Keeps favourites as one shortcut file per entry and the history as one text file with a line per
 * address. A history line holds last visit, last update, expiry, address and title, separated by
 * tabs. RecordHistory reads the lines in stored order, changes or appends one and writes the whole
 * file again, while ReadHistory sorts its own copy and leaves the file alone. Favourites are read
 * recursively, and the tree returned is built afresh on each call.
 */
#include "web/FavoritesStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/Time.h"

namespace {

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

bool LessNoCase(const FavoriteEntry& a, const FavoriteEntry& b) { return a.name.CompareNoCase(b.name) < 0; }

// An empty folder stays empty, so it does not turn into the root "\".
CString WithSeparator(CString folder)
{
    if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/")
        folder += "\\";
    return folder;
}

// The fourteen digits run from year to second, so a later time is a larger number, and a double
// holds them exactly.
double NowStamp() { return std::atof(CTime::GetCurrentTime().Format("%Y%m%d%H%M%S").GetString()); }

// Tabs and line ends would break the store's lines.
std::string OneLine(const CString& text)
{
    std::string s = text.GetString();
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return s;
}

// A stored time; one that is not a number is none (0), so that the entries
// keep an order.
double Stamp(const std::string& text)
{
    const double value = std::atof(text.c_str());
    // atof also accepts the text "nan". Such a value compares false with everything, which would
    // break the ordering std::stable_sort relies on.
    return std::isnan(value) ? 0.0 : value;
}

}  // namespace

CString FavoritesFolder()
{
    CString folder;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[MAX_PATH + 1] = {};
        // One byte less than the zeroed buffer, so the value stays terminated even when the
        // registry holds it without a zero.
        DWORD size = MAX_PATH;
        DWORD type = 0;
        if (RegQueryValueExA(key, "Favorites", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            folder = value;
        RegCloseKey(key);
    }
    if (folder.IsEmpty())
        folder = GetProgramFolder() + "Favorites";
    folder = WithSeparator(folder);
    // The result is not checked: the call also fails when the folder is already there.
    CreateDirectoryA(folder, nullptr);
    return folder;
}

std::vector<FavoriteEntry> ReadFavorites(const CString& folderPath, bool anyCase)
{
    const CString folder = WithSeparator(folderPath);
    std::vector<FavoriteEntry> files;
    std::vector<FavoriteEntry> folders;
    CFileFind finder;
    BOOL more = finder.FindFile(folder + "*.*");
    while (more) {
        // The finder must step before an entry can be read, and the result tells whether another
        // follows; the last entry is therefore handled with more already false.
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        const CString name = finder.GetFileName();
        if (finder.IsDirectory()) {
            FavoriteEntry sub;
            sub.name = name;
            sub.path = finder.GetFilePath();
            sub.children = ReadFavorites(sub.path, anyCase);
            // A folder with no shortcut at any depth ends up without children and is dropped,
            // which also keeps IsFolder true for each folder returned.
            if (!sub.children.empty())
                folders.push_back(std::move(sub));
            continue;
        }
        if (finder.IsHidden() || finder.MatchesMask(FILE_ATTRIBUTE_SYSTEM) || name.GetLength() <= 4 ||
            (anyCase ? name.Right(4).CompareNoCase(".url") != 0 : name.Right(4) != ".url"))
            continue;
        FavoriteEntry entry;
        entry.name = name.Left(name.GetLength() - 4);
        entry.path = finder.GetFilePath();
        char url[2048] = {};
        GetPrivateProfileStringA("InternetShortcut", "URL", "", url, sizeof url, entry.path);
        entry.url = url;
        // An entry with neither address nor children would count as neither shortcut nor folder,
        // so a file without a URL is left out.
        if (!entry.url.IsEmpty())
            files.push_back(std::move(entry));
    }
    std::sort(files.begin(), files.end(), LessNoCase);
    std::sort(folders.begin(), folders.end(), LessNoCase);
    files.insert(files.end(), std::make_move_iterator(folders.begin()), std::make_move_iterator(folders.end()));
    return files;
}

BOOL AddFavorite(const CString& folder, const CString& title, const CString& url)
{
    if (url.IsEmpty())
        return FALSE;
    std::string name = (title.IsEmpty() ? url : title).GetString();
    // Only a plain name in the folder: no separators, no climbing out.
    for (char& c : name)
        if (std::string_view("\\/:*?\"<>|\t\r\n").find(c) != std::string_view::npos)
            c = '_';
    // A title of dots only, such as "..", becomes "_"; one like "A/B?" has already become "A_B_".
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "_";
    const CString path = WithSeparator(folder) + name.c_str() + ".url";
    return WritePrivateProfileStringA("InternetShortcut", "URL", url, path);
}

CString HistoryFilePath() { return GetFolderPath(FOLDER_SETTING) + "BrowseHistory.txt"; }

// The stored entries in the order they were stored.
static std::vector<HistoryEntry> ReadStoredHistory(const CString& storePath)
{
    std::vector<HistoryEntry> entries;
    std::ifstream in(ToNativePath(storePath.GetString()));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream fields(line);
        std::string visited, updated, expires, address, name;
        // Four fields are required; a line with fewer is skipped and reading goes on with the
        // next.
        if (!std::getline(fields, visited, '\t') || !std::getline(fields, updated, '\t') ||
            !std::getline(fields, expires, '\t') || !std::getline(fields, address, '\t'))
            continue;
        // Nothing after the last tab makes this read fail and leaves the title empty, which is
        // allowed.
        std::getline(fields, name);
        HistoryEntry e;
        e.dLastVisited = Stamp(visited);
        e.dLastUpdated = Stamp(updated);
        e.dExpires = Stamp(expires);
        // Read as they are written: a text ends at a NUL, and the title's
        // tabs and returns are blanks.
        e.strUrl = OneLine(address.c_str()).c_str();
        e.strTitle = OneLine(name.c_str()).c_str();
        if (e.strUrl.IsEmpty())
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

BOOL WriteHistory(const std::vector<HistoryEntry>& entries, const CString& storePath)
{
    // The stream's default precision of six digits would cut a fourteen-digit time down to its
    // year and month.
    std::ostringstream out;
    // Every digit a time needs to read back as the same number.
    out.precision(std::numeric_limits<double>::max_digits10);
    for (const HistoryEntry& e : entries)
        out << e.dLastVisited << '\t' << e.dLastUpdated << '\t' << e.dExpires << '\t' << OneLine(e.strUrl) << '\t'
            << OneLine(e.strTitle) << '\n';
    const std::string text = out.str();
    return ReplaceFileContent(storePath.GetString(), text.data(), text.size());
}

void RecordHistory(const CString& url, const CString& title, const CString& storePath)
{
    if (url.IsEmpty() || url.CompareNoCase("about:blank") == 0)
        return;
    std::vector<HistoryEntry> entries = ReadStoredHistory(storePath);
    const double now = NowStamp();
    // Addresses match exactly, case included; a repeated visit updates its entry in place instead
    // of adding one.
    auto same = std::find_if(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.strUrl == url; });
    if (same == entries.end()) {
        HistoryEntry e;
        e.strUrl = url;
        e.dExpires = 0;
        entries.push_back(e);
        // push_back may move the storage, so the iterator is taken again from the end.
        same = entries.end() - 1;
    }
    same->dLastVisited = now;
    same->dLastUpdated = now;
    // A visit without a title keeps the one stored earlier.
    if (!title.IsEmpty())
        same->strTitle = title;
    WriteHistory(entries, storePath);
}

std::vector<HistoryEntry> ReadHistory(const CString& storePath)
{
    std::vector<HistoryEntry> entries = ReadStoredHistory(storePath);
    // Newest first; equal times keep the order they were stored in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.dLastUpdated > b.dLastUpdated; });
    return entries;
}
