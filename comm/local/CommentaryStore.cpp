/*
 * Takes pushed commentary answers apart item by item and keeps each item as a fixed-size record at
 * the end of its provider's list. WriteCommentary looks up the provider's name and section once
 * per answer; WriteCommentaryItem then builds the record, refuses duplicates and appends it. A
 * long text goes to a file of its own, written before the record that names it, so a failed text
 * write leaves no record pointing at nothing. File failures are logged or drop the item, and the
 * remaining items of the answer are still tried.
 */
#include "comm/local/CommentaryStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "comm/local/AnswerStorage.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "platform/base/File.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"

namespace {

// The order decides: an id present in two sections takes its name and number from the one listed
// first.
constexpr int kSections[] = {263, 264, 265, 258, 267, 266};
// Bytes before an item's text: date at 0, number at 4, a title of 64 bytes at 8, kind at 72 and
// text length at 74.
constexpr int kItemHead = 76;

CString SectionName(int number)
{
    CString name;
    name.Format("实时解盘-%d", number);
    return name;
}

CString ServerSettingsPath() { return GetFolderPath(FOLDER_SETTING) + "serversetting.ini"; }

CString FirstPart(const CString& value)
{
    int cut = value.Find(';');
    CString part = cut >= 0 ? value.Left(cut) : value;
    part.Trim();
    return part;
}

// Copies instead of casting, because offsets such as 3 in a favourites record are not aligned for
// the type read. The caller must have checked the bounds.
template <class T>
T Get(const uint8_t* bytes, int offset)
{
    T v;
    std::memcpy(&v, bytes + offset, sizeof(T));
    return v;
}

void LogFileError(const CFileException& e)
{
    CString text;
    text.Format("File:%s, cause:%d, Oserror:%d", ShownPath(e.m_strFileName).GetString(), e.m_cause, static_cast<int>(e.m_lOsError));
    WriteErrorLog(MODULE_DISK, kAnswerStorageSource, 3197, text);
}

void LogFileError(const CString& path, const char* what)
{
    CString text;
    text.Format("File:%s, %s", ShownPath(path).GetString(), what);
    WriteErrorLog(MODULE_DISK, kAnswerStorageSource, 3197, text);
}

// Appends the record to the day's favourites file; a record of another day
// at its start means a new day, which starts the list anew. The list is
// written whole beside the old one and renamed over it, so a failed write
// keeps the day's list as it was.
bool AppendFavorite(const uint8_t* record, const CString& path)
{
    std::vector<uint8_t> list;
    // The first record's date stands for the whole list. An unreadable file, or one shorter than a
    // record, also starts an empty list.
    if (!ReadWholeFileBytes(path, list) || list.size() < INFO_FAVORITE_RECORD_SIZE ||
        Get<int32_t>(list.data(), 3) != Get<int32_t>(record, 3))
        list.clear();
    list.insert(list.end(), record, record + INFO_FAVORITE_RECORD_SIZE);
    return ReplaceFileContent(path, list) != FALSE;
}

}  // namespace

CString GetCommentaryFolder()
{
    CString folder = GetFolderPath(FOLDER_INFO_DATA) + "实时解盘\\";
    CreateFolderPath(folder, TRUE);
    return folder;
}

CString GetCommentaryProvider(CString& name, int providerId, CStringArray* names, int* section)
{
    const CString path = ServerSettingsPath();
    // The list of names is filled before the lookup and does not depend on whether the id is
    // found.
    if (names) {
        names->RemoveAll();
        for (int number : kSections) {
            CStringArray values;
            if (ReadIniSectionEntries(SectionName(number), values, path))
                for (INT_PTR i = 0; i < values.GetSize(); ++i)
                    names->Add(FirstPart(values[i]));
        }
    }
    name.Empty();
    if (section)
        *section = -1;
    CString key;
    key.Format("%d", providerId);
    for (int number : kSections) {
        CString value;
        if (ReadIniString(SectionName(number), key, value, path)) {
            name = FirstPart(value);
            if (section)
                *section = number;
            break;
        }
    }
    return name;
}

void WriteCommentary(const uint8_t* answer, int length)
{
    // The answer's head is 20 bytes, with the provider id at 16 and the item count at 18. The
    // count is signed, so a value from 0x8000 up reads as negative and stores nothing.
    if (!answer || length < 20)
        return;
    int count = Get<int16_t>(answer, 18);
    if (count <= 0)
        return;
    CString provider;
    int section = -1;
    GetCommentaryProvider(provider, Get<uint16_t>(answer, 16), nullptr, &section);
    int at = 20;
    for (int i = 0; i < count && at + kItemHead <= length; ++i) {
        int n = Get<uint16_t>(answer, at + 74);
        // An item without text still takes one byte after its head: a length of 0 advances 77
        // bytes, a length of 10 advances 86.
        int size = n > 0 ? kItemHead + n : kItemHead + 1;
        // The item gets all the remaining bytes as its limit and checks its own text length
        // against them. Its result is ignored, so one refused item does not stop the next.
        WriteCommentaryItem(answer + at, length - at, provider, section);
        at += size;
    }
}

int WriteCommentaryItem(const uint8_t* item, int itemLength, const char* provider, int section)
{
    if (!item || itemLength < kItemHead)
        return 0;
    const int n = Get<uint16_t>(item, 74);
    if (kItemHead + n > itemLength)
        return 0;  // the text area is not readable
    // Commentaries of an unknown provider are collected under "none". The name becomes part of a
    // file name and of a folder name, hence the check that follows.
    CString name = provider && provider[0] ? provider : "none";
    if (!IsPlainFileName(name)) {
        WriteErrorLog(MODULE_DISK, kAnswerStorageSource, __LINE__, CString("拒绝写入实时解盘:") + name);
        return 0;
    }
    const uint16_t kind = Get<uint16_t>(item, 72);
    const int32_t date = Get<int32_t>(item, 0);
    const int32_t number = Get<int32_t>(item, 4);
    const uint8_t* text = item + kItemHead;

    // Zeroed first, so short titles and texts end in zeros. Kind goes to byte 1, date to 3, number
    // to 7, title to 11, text or text file name to 75, section to 254 and the tree line to 264.
    // The date must stay at 3, where AppendFavorite compares it.
    uint8_t record[INFO_FAVORITE_RECORD_SIZE] = {};
    record[1] = static_cast<uint8_t>(kind & 0xFF);
    std::memcpy(record + 3, &date, 4);
    std::memcpy(record + 7, &number, 4);
    // The unknown section -1 is stored as 0xFFFF.
    uint16_t sectionWord = static_cast<uint16_t>(section);
    std::memcpy(record + 254, &sectionWord, 2);
    CString treeLine = MakeInfoTreeLine("%sF10资讯路径", "实时解盘", name, "");
    CopyToGbkField(reinterpret_cast<char*>(record + 264), 256, treeLine.str());

    const char* title = reinterpret_cast<const char*>(item + 8);
    // A title filling all 64 bytes has no terminator, so the search is bounded.
    const size_t titleLength = strnlen(title, 64);
    try {
        const CString folder = GetCommentaryFolder();
        // Kind 1 carries its text in the record itself, cut to 80 bytes; other kinds keep the full
        // text in a file.
        if (kind == 1) {
            std::memcpy(record + 11, title, titleLength);
            std::memcpy(record + 75, text, static_cast<size_t>(std::min(n, 80)));
        } else {
            // Without a title, up to 64 bytes from the start of the text take its place.
            if (titleLength > 0)
                std::memcpy(record + 11, title, titleLength);
            else
                std::memcpy(record + 11, text, static_cast<size_t>(std::min(n, 64)));
            CString textFolder = folder + name + "\\";
            CreateFolderPath(textFolder, TRUE);
            CString fileName;
            // Date 20240105 and number 12 give "2024010512.cnt".
            fileName.Format("%d%d.cnt", date, number);
            // A text that cannot be written whole drops the item and keeps
            // an earlier text of that name.
            if (!ReplaceFileContent(textFolder + fileName, text, static_cast<size_t>(std::max(n, 0))))
                return 0;
            std::memcpy(record + 75, fileName.GetString(), static_cast<size_t>(std::min(fileName.GetLength(), 79)));
        }
        const CString favorites = folder + name + ".fav";
        // Checked only after the text file is written, so an item sent again refreshes its text
        // but adds no second record.
        if (InfoFavoriteExists(record, favorites))
            return 0;
        if (!AppendFavorite(record, favorites)) {
            LogFileError(favorites, "favourites not written");
            return 0;
        }
        return 1;
    } catch (const CFileException& e) {
        LogFileError(e);
    } catch (const CMemoryException&) {
        WriteErrorLog(MODULE_DISK, kAnswerStorageSource, 3202, "MemoryException");
    } catch (const std::bad_alloc&) {
        WriteErrorLog(MODULE_DISK, kAnswerStorageSource, 3202, "MemoryException");
    }
    return 0;
}
