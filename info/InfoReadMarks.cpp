/*
 * Remembers which information items a user has opened, as lines of GBK text in one file per
 * category. LoadReadMarks reads a whole category into the caller's map, while MarkItemRead reads
 * the file again before it appends, so the file and not the map decides what is already marked.
 */
#include "info/InfoReadMarks.h"

#include <algorithm>
#include <string>

#include "info/InfoItemText.h"
#include "info/InfoServiceUser.h"
#include "platform/base/File.h"
#include "platform/base/TextEncoding.h"

namespace {

std::string ReadAll(const CString& path)
{
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return {};
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    // Cut to what was really read, so that a short read leaves no zero bytes to pass for a key.
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// Each line is decoded on its own: a damaged character never takes the
// line break after it, and with it the next key.
void ReadKeys(const std::string& bytes, int category, InfoReadMarks& marks)
{
    size_t start = 0;
    while (start < bytes.size()) {
        // Without a further break the end is the size, so a last line lacking one still counts. In
        // A CR LF B the empty piece between CR and LF is skipped.
        const size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        if (end > start)
            if (const CString key(GbkToUtf8(bytes.substr(start, end - start)).c_str()); !key.IsEmpty())
                marks[key] = category;
        start = end + 1;
    }
}

}  // namespace

CString InfoReadMarkPath(int category, const CString& user)
{
    const CString folder = GetUserTempFolder(user.IsEmpty() ? GetInfoServiceUser().account : user, category);
    if (folder.IsEmpty())
        return CString();
    CString name;
    name.Format("%d.dat", category);
    return folder + name;
}

int LoadReadMarks(InfoReadMarks& marks, int category, const CString& user)
{
    // Cleared first, so marks loaded earlier do not survive even when this category has no file.
    marks.clear();
    ReadKeys(ReadAll(InfoReadMarkPath(category, user)), category, marks);
    return static_cast<int>(marks.size());
}

int MarkItemRead(const CString& key, int category, const CString& user)
{
    if (key.IsEmpty())
        return 0;
    const CString path = InfoReadMarkPath(category, user);
    if (path.IsEmpty())
        return -1;
    const std::string existing = ReadAll(path);
    InfoReadMarks marks;
    ReadKeys(existing, category, marks);
    if (marks.count(key))
        return 1;
    CFile file;
    // modeNoTruncate keeps the marks of an existing file while modeCreate still makes a missing
    // one. The file opens at its start, hence the SeekToEnd before the write.
    if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeBinary |
                             CFile::shareDenyNone))
        return 0;
    // A last line without its break would run into the new key and lose both.
    const bool broken = !existing.empty() && existing.back() != '\n' && existing.back() != '\r';
    const std::string line = (broken ? "\r\n" : "") + Utf8ToGbk(key.GetString()) + "\r\n";
    file.SeekToEnd();
    file.Write(line.data(), static_cast<UINT>(line.size()));
    return 1;
}
