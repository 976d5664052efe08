/*
 * Builds and checks the texts by which information items are filed: tree lines, file names,
 * relative paths and entries of the favourites file. Splitting a tree line and finding folders are
 * passed on to functions registered in InfoServiceLinks, so those links must be set up first. The
 * rest works on its arguments alone, apart from the favourites lookup, which reads its file anew
 * on each call.
 */
#include "comm/local/InfoServiceParts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/local/LocalServerLinks.h"
#include "core/FileReplace.h"
#include "platform/base/TextEncoding.h"

CString MakeInfoTreeLine(const char* part1, const char* part2, const char* part3, const char* part4)
{
    CString line;
    const char* parts[] = {part1, part2, part3, part4};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            line += ';';
        // An empty or null part becomes one blank, so a line has four non-empty fields: A, null, B
        // and null give "A; ;B; ".
        line += parts[i] && parts[i][0] ? parts[i] : " ";
    }
    return line;
}

void SplitInfoTreeLine(const char* line, CString& part1, CString& part2, CString& part3, CString& part4)
{
    GetInfoServiceLinks().splitInfoTreeLine(line, part1, part2, part3, part4);
}

int ResolveInfoFolder(const StockCode* stock, const char* part1, int zero, CString& folder, const char* part2,
                      const char* part3, const char* part4)
{
    const InfoServiceLinks& links = GetInfoServiceLinks();
    if (!links.buildInfoFolder)
        return 0;
    return links.buildInfoFolder(stock, part1, zero, folder, part2, part3, part4);
}

CString GetUserInfoFolder() { return GetInfoServiceLinks().getUserInfoFolder(); }

CString FileNamePartOf(const char* path)
{
    CString text = path ? path : "";
    // ReverseFind gives -1 for a missing separator, so the larger result is the last separator of
    // either kind, or -1 when the text is already a bare name.
    int cut = std::max(text.ReverseFind('\\'), text.ReverseFind('/'));
    return cut >= 0 ? text.Mid(cut + 1) : text;
}

CString MakeInfoFileName(const uint8_t* record, int recordLength)
{
    // Record offsets: name prefix at 144 (64 bytes), relative path at 208 (192 bytes).
    if (!record || recordLength < 208 + 192)
        return CString();
    CString prefix = ReadGbkField(reinterpret_cast<const char*>(record + 144), 64);
    CString relative = ReadGbkField(reinterpret_cast<const char*>(record + 208), 192);
    return prefix + "-" + FileNamePartOf(relative);
}

bool IsPlainFileName(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // The cast to unsigned keeps bytes from 0x80 up, as in GBK text, from counting as control
        // characters.
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c))
            return false;
    }
    return true;
}

bool IsConfinedRelativePath(const char* path)
{
    if (!path || !path[0])
        return false;
    CString text = path;
    text.Replace('/', '\\');
    int start = 0;
    // Running up to and including the length makes a trailing separator produce an empty last
    // element, which is refused just like a leading or doubled one. So a\b passes, while \a, a\\b
    // and a\..\b do not.
    while (start <= text.GetLength()) {
        int end = text.Find('\\', start);
        CString element = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
        if (!IsPlainFileName(element))
            return false;
        if (end < 0)
            break;
        start = end + 1;
    }
    return true;
}

int InfoFavoriteExists(const uint8_t* record, const char* favoritesPath)
{
    std::vector<uint8_t> bytes;
    if (!record || !ReadWholeFileBytes(favoritesPath, bytes))
        return 0;
    // The title field may fill all 64 bytes without a terminating zero, hence strnlen.
    auto title = [](const uint8_t* r) { return CString(std::string(reinterpret_cast<const char*>(r + 11), strnlen(reinterpret_cast<const char*>(r + 11), 64))); };
    const CString wanted = title(record);
    // An incomplete record at the end of the file is ignored. A match needs the same eight bytes
    // at offset 3 and the same title, ignoring case.
    for (size_t at = 0; at + INFO_FAVORITE_RECORD_SIZE <= bytes.size(); at += INFO_FAVORITE_RECORD_SIZE) {
        const uint8_t* r = bytes.data() + at;
        if (std::memcmp(r + 3, record + 3, 8) == 0 && title(r).CompareNoCase(wanted) == 0)
            return 1;
    }
    return 0;
}
