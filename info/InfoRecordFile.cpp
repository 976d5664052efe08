/*
 * Keeps lists of information items as files of fixed-size InfoRecord entries and fills them from a
 * search. SearchInfoFolder walks a folder tree, picks title records by words or by date and hands
 * them to AppendInfoRecord, which leaves out those that IsInfoRecordInFile finds and adds the rest
 * to the result list. LoadInfoRecordFile reads such a list back, and ClearInfoFile empties or
 * deletes it. An atomic stop value, polled between records and files, ends a search early.
 */
#include "info/InfoRecordFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "comm/local/InfoServiceParts.h"
#include "core/FileReplace.h"
#include "core/RunLog.h"
#include "info/InfoPaths.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"

namespace {

// Without a stop value nothing is stopped. searchToo adds kInfoSearchFinish: the folder walk obeys
// both values, while a selection under way breaks off for kInfoSearchStop alone.
bool Stopped(const std::atomic<int>* stop, bool searchToo)
{
    if (!stop)
        return false;
    const int value = stop->load();
    return value == kInfoSearchStop || (searchToo && value == kInfoSearchFinish);
}

bool SameItem(const InfoTitleRecord& a, const InfoTitleRecord& b)
{
    return a.date == b.date && a.secondKey == b.secondKey &&
           strncasecmp(a.title, b.title, sizeof a.title) == 0;
}

// Whether the GBK title holds the GBK word starting on a character boundary.
bool HoldsWord(const char* title, size_t titleLength, const std::string& word)
{
    if (word.empty())
        return true;
    for (size_t at = 0; at + word.size() <= titleLength;) {
        if (std::memcmp(title + at, word.data(), word.size()) == 0)
            return true;
        // A lead byte of 0x81 or more takes its second byte along. In the title B9 C9 C6 B1 the
        // offsets tried are 0 and 2, so the word C9 C6, made of two character halves, is not
        // found.
        at += static_cast<unsigned char>(title[at]) >= 0x81 ? 2 : 1;
    }
    return false;
}

std::string ReadWhole(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return {};
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    // A short read gives nothing at all, as half a file could end inside a record.
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return {};
    return bytes;
}

}  // namespace

std::vector<InfoRecord> LoadInfoRecordFile(const char* path)
{
    if (!path || !*path)
        return {};
    std::vector<InfoRecord> records;
    {
        CFile file;
        if (!file.Open(path, CFile::modeReadWrite | CFile::typeBinary | CFile::shareDenyNone))
            return {};
        const uint64_t length = file.GetLength();
        // A length that is no whole number of records gives an empty list and leaves the file
        // alone. An empty file is deleted, after the close because the open handle would block
        // that on Windows.
        if (length == 0 || length % sizeof(InfoRecord) != 0) {
            file.Close();
            if (length == 0)
                ::DeleteFileA(path);
            return {};
        }
        records.resize(static_cast<size_t>(length / sizeof(InfoRecord)));
        if (file.Read(records.data(), static_cast<UINT>(length)) != length)
            records.clear();
    }
    return records;
}

int ClearInfoFile(const char* path, bool remove)
{
    if (!path || !*path)
        return 0;
    if (remove) {
        // A failed deletion is logged but still returns 1; 0 means no path or, when emptying, a
        // file that cannot be opened.
        if (!::DeleteFileA(path))
            WriteRunLog(FormatErrorLine("QKTools", "pymanysistextdata", 902, (ShownPath(path) + "Cann't Remove!").GetString()));
        return 1;
    }
    CFile file;
    if (!file.Open(path, CFile::modeReadWrite | CFile::typeBinary | CFile::shareDenyNone))
        return 0;
    file.SetLength(0);
    return 1;
}

bool IsInfoRecordInFile(const InfoTitleRecord& title, const char* path)
{
    const std::string bytes = path && *path ? ReadWhole(path) : std::string();
    // Steps over whole InfoRecords but copies just the title, which must therefore stay at the
    // start of the record. An incomplete tail is not looked at.
    for (size_t at = 0; at + sizeof(InfoRecord) <= bytes.size(); at += sizeof(InfoRecord)) {
        InfoTitleRecord stored;
        std::memcpy(&stored, bytes.data() + at, sizeof stored);
        if (SameItem(stored, title))
            return true;
    }
    return false;
}

int AppendInfoRecord(const InfoTitleRecord* title, const StockCode* stock, const char* part1, const char* part2,
                     const char* part3, const char* part4, const char* path)
{
    // 0 stands for an item already listed as well as for a failure, so the caller cannot tell them
    // apart.
    if (!title || !path || !*path || IsInfoRecordInFile(*title, path))
        return 0;
    InfoRecord record{};
    record.title = *title;
    if (stock)
        record.stock = *stock;
    CopyToGbkField(record.treeLine, sizeof record.treeLine, MakeInfoTreeLine(part1, part2, part3, part4).GetString(),
                   false);
    // The list is written whole beside the old one and renamed over it: a
    // record cut short by a full disk would make the reader refuse the list.
    std::vector<uint8_t> bytes;
    // An existing list that cannot be read must end the call here, or the replacement would hold
    // the new record alone. A missing file simply starts empty.
    if (::PathFileExistsA(path) && !ReadWholeFileBytes(path, bytes))
        return 0;
    const auto* raw = reinterpret_cast<const uint8_t*>(&record);
    bytes.insert(bytes.end(), raw, raw + sizeof record);
    return ReplaceFileContent(path, bytes) ? 1 : 0;
}

std::vector<const InfoTitleRecord*> SelectInfoRecordsByWords(const std::vector<const InfoTitleRecord*>& records,
                                                              const CStringArray& words, const std::atomic<int>* stop)
{
    std::vector<const InfoTitleRecord*> chosen;
    if (words.GetSize() == 0)
        return chosen;
    std::vector<std::string> gbkWords;
    // Titles are held in GBK, so the words are converted once before the records are compared.
    for (INT_PTR i = 0; i < words.GetSize(); ++i)
        gbkWords.push_back(Utf8ToGbk(words[i].GetString()));
    for (const InfoTitleRecord* record : records) {
        if (Stopped(stop, false))
            break;
        const size_t length = strnlen(record->title, sizeof record->title);
        bool all = true;
        for (const std::string& word : gbkWords)
            all = all && HoldsWord(record->title, length, word);
        if (all)
            chosen.push_back(record);
    }
    return chosen;
}

std::vector<const InfoTitleRecord*> SelectInfoRecordsByDate(const std::vector<const InfoTitleRecord*>& records,
                                                             int32_t first, int32_t last, const std::atomic<int>* stop)
{
    std::vector<const InfoTitleRecord*> chosen;
    // 0 to 0 means no range and chooses nothing. In a range both ends count.
    if (first == 0 && last == 0)
        return chosen;
    for (const InfoTitleRecord* record : records) {
        if (Stopped(stop, false))
            break;
        if (record->date >= first && record->date <= last)
            chosen.push_back(record);
    }
    return chosen;
}

void SearchInfoFolder(const char* folder, const CStringArray& words, int32_t first, int32_t last,
                      const char* provider, const char* key, const char* iniFile, const char* resultPath,
                      const char* extension, HWND status, const std::atomic<int>* stop)
{
    if (Stopped(stop, true) || (words.GetSize() == 0 && first == 0 && last == 0) || !folder)
        return;
    CString base = folder;
    base.Replace('/', '\\');
    // C:/Data/ and C:\Data both become C:\Data\, so the names found can be appended directly.
    base.TrimRight('\\');
    base += '\\';
    if (!::PathFileExistsA(base))
        return;
    WIN32_FIND_DATAA entry{};
    HANDLE find = ::FindFirstFileA(base + "*.*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    const CString wanted = extension ? extension : "";
    do {
        if (Stopped(stop, true))
            break;
        const CString name = entry.cFileName;
        // Entering . or .. would recurse without end. The continue still runs FindNextFileA in the
        // loop condition, so the walk moves on.
        if (name == "." || name == "..")
            continue;
        const CString path = base + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            SearchInfoFolder(path, words, first, last, provider, key, iniFile, resultPath, extension, status, stop);
            continue;
        }
        const int dot = name.ReverseFind('.');
        // The extension is compared with its dot, so it must come as .txt and not txt; a null one
        // matches no file.
        if (dot < 0 || name.Mid(dot).CompareNoCase(wanted) != 0)
            continue;
        if (status)
            ::SetWindowTextA(status, path);
        const std::string bytes = ReadWhole(path);
        const std::vector<const InfoTitleRecord*> records =
            LocateTitleRecords(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        // Words take precedence: when there are some, the dates are ignored.
        const std::vector<const InfoTitleRecord*> chosen = words.GetSize() > 0
                                                               ? SelectInfoRecordsByWords(records, words, stop)
                                                               : SelectInfoRecordsByDate(records, first, last, stop);
        for (const InfoTitleRecord* record : chosen)
            AppendInfoRecord(record, nullptr, kInfoKeySpecial, provider, key, iniFile, resultPath);
    } while (::FindNextFileA(find, &entry));
    ::FindClose(find);
}
