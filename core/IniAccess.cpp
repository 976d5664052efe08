/*
 * Reads and writes ini values through the Win32 private-profile functions and turns the results
 * into arrays, pairs, integers and bytes. The list readers share ReadNameList, which fetches a
 * packed name list and splits it, while the string readers meet in ReadIniStringAnyLength, which
 * retries with larger buffers. ReadIniTextValue parses text in memory by its own rules.
 * WriteIniHex and ReadIniHex are two halves of one letter coding and must change together, since
 * the file stamps are stored through them. GetContextHelpText works on a plain text file instead.
 */
#include "core/IniAccess.h"
#include "platform/base/ShownPath.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/RunLog.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr const char* kHelpDefault = "这是什么?";

bool FileExists(const char* path) { return path && _access(path, 0) == 0; }

// The zero-terminated names of a list the profile reader returned.
void SplitNameList(const std::vector<char>& buffer, DWORD length, CStringArray& out)
{
    // Both the loop and strnlen stay within length, so a last name without its own zero still
    // ends. With "ab\0cd" and length 5, pos runs 0, 3, 6 and the loop stops.
    size_t pos = 0;
    while (pos < length) {
        size_t n = strnlen(buffer.data() + pos, length - pos);
        if (n == 0)
            break;
        out.Add(CString(buffer.data() + pos, static_cast<int>(n)));
        pos += n + 1;
    }
}

// Reads the key or section list; the buffer is sized from the file so any
// list fits (UTF-8 text of a GBK file can be up to three times as long).
BOOL ReadNameList(const char* section, CStringArray& out, const char* path)
{
    // Cleared before the checks, so a failed read leaves an empty list and not the names of an
    // earlier call.
    out.RemoveAll();
    if (!path)
        return FALSE;
    int64_t fileLength = GetFileLength(path);
    if (fileLength <= 0)
        return FALSE;
    std::vector<char> buffer(static_cast<size_t>(fileLength) * 3 + 2, 0);
    // The NULL key asks for names instead of a value: the keys of the section, or the section
    // names when section is NULL too.
    DWORD length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()), path);
    SplitNameList(buffer, length, out);
    return TRUE;
}

bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsIniBlank(s[b]))
        ++b;
    while (e > b && IsIniBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

BOOL ReadIniSectionKeys(const char* section, CStringArray& out, const char* path)
{
    return ReadNameList(section, out, path);
}

// Each key is looked up again by name, so out lines up by index with the list of
// ReadIniSectionKeys, empty values included. A key that stands twice gives its first value twice,
// where ReadIniSectionPairs gives both lines.
BOOL ReadIniSectionEntries(const char* section, CStringArray& out, const char* path)
{
    CStringArray keys;
    out.RemoveAll();
    if (!ReadNameList(section, keys, path))
        return FALSE;
    for (const CString& key : keys)
        out.Add(ReadIniStringAnyLength(section, key, "", path));
    return TRUE;
}

std::vector<std::pair<CString, CString>> ReadIniSectionPairs(const char* section, const char* path)
{
    std::vector<std::pair<CString, CString>> pairs;
    if (!FileExists(path))
        return pairs;
    std::vector<char> buffer(1 << 16);
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path);
        // A cut section is reported as the buffer size less 2: 65534 + 2 is not below 65536, so
        // the buffer doubles and the section is read again from the start.
        if (length + 2 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);  // a section longer than the buffer comes back cut
    }
    for (DWORD at = 0; at < length && buffer[at];) {
        CString line(&buffer[at]);
        // Advance before the line is judged, so that a line left out below is stepped over as
        // well.
        at += static_cast<DWORD>(line.GetLength()) + 1;
        // The first '=' splits the line: "a=b=c" gives "a" and "b=c". Position 0 means an empty
        // key and -1 no '=' at all; both are left out.
        int eq = line.Find('=');
        if (eq > 0)
            pairs.emplace_back(line.Left(eq), line.Mid(eq + 1));
    }
    return pairs;
}

BOOL ReadIniInt(const char* section, const char* key, int& out, const char* path)
{
    if (!FileExists(path))
        return FALSE;
    // The default doubles as the mark for "absent", so a stored -2147483648 is reported as missing
    // too.
    auto value = static_cast<int>(GetPrivateProfileIntA(section, key, INI_MISSING_INT, path));
    if (value == INI_MISSING_INT) {
        out = 0;
        return FALSE;
    }
    out = value;
    return TRUE;
}

int ReadIniIntOr(const char* section, const char* key, int defaultValue, const char* path)
{
    int value = 0;
    // The return flag decides, not the value: a stored 0 is returned as 0 and does not turn into
    // the default.
    return ReadIniInt(section, key, value, path) ? value : defaultValue;
}

CString ReadIniStringAnyLength(const char* section, const char* key, const char* defaultValue, const char* path)
{
    for (DWORD size = 256;; size *= 2) {
        std::vector<char> buffer(size, 0);
        DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, path);
        // A cut value comes back as size - 1 characters, so 255 from a 256-byte buffer means "try
        // 512". A value of exactly 255 characters costs one more read. The test suits single
        // values only, as cut name lists end at size - 2; section and key must therefore both be
        // given.
        if (length + 1 != size || size >= (1u << 30))
            return CString(buffer.data(), static_cast<int>(length));
    }
}

BOOL ReadIniString(const char* section, const char* key, CString& out, const char* path)
{
    if (!FileExists(path))
        return FALSE;
    out = ReadIniStringAnyLength(section, key, "", path);
    // A key with an empty value counts as absent, so ReadIniStringOr returns its default for it as
    // well.
    return out.IsEmpty() ? FALSE : TRUE;
}

CString ReadIniStringOr(const char* section, const char* key, const char* defaultValue, const char* path)
{
    CString value;
    return ReadIniString(section, key, value, path) ? value : CString(defaultValue);
}

BOOL WriteIniString(const char* section, const char* key, const char* value, const char* path)
{
    if (!path)
        return FALSE;
    WritePrivateProfileStringA(section, key, value, path);
    return TRUE;
}

BOOL WriteIniInt(const char* section, const char* key, int value, const char* path)
{
    if (!path)
        return FALSE;
    CString text;
    text.Format("%d", value);
    WritePrivateProfileStringA(section, key, text, path);
    return TRUE;
}

BOOL ReadIniTextValue(const char* section, const char* key, CString* value, CStringArray* keys, const char* text,
                      int length)
{
    if (!text || length < 1)
        return FALSE;
    if (keys)
        keys->RemoveAll();
    if (value)
        value->Empty();
    try {
        // strnlen ends the text at its first zero or at length, whichever comes first, so the text
        // needs no terminator.
        std::string all = Trimmed(std::string_view(text, strnlen(text, static_cast<size_t>(length))));
        bool inSection = false;
        size_t pos = 0;
        while (pos < all.size()) {
            // '\r' is tried only when no '\n' is left, which covers text with bare '\r' breaks. In
            // "a=1\r\nb=2" the first cut is "a=1\r", and Trimmed takes the '\r' off.
            size_t end = all.find('\n', pos);
            if (end == std::string::npos)
                end = all.find('\r', pos);
            if (end == std::string::npos)
                end = all.size();
            std::string line = Trimmed(std::string_view(all).substr(pos, end - pos));
            pos = end + 1;
            if (line.empty() || line[0] == ';' || line[0] == ',' || line[0] == '#' || line[0] == '$')
                continue;
            if (line[0] == '[') {
                // For "[ab]" close is 3 and the name takes 2 characters from position 1. Without a
                // ']' the rest of the line is the name.
                size_t close = line.find(']');
                std::string name = Trimmed(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos
                                                                                                   : close - 1));
                if (name.empty())
                    continue;
                if (!section) {
                    if (keys)
                        keys->Add(CString(name));
                    continue;
                }
                // Names are compared with case, unlike in the profile functions. A repeated header
                // directly after its own section carries it on, but once another named section has
                // begun the scan ends, so a later block of the same name is not read.
                if (name == section)
                    inSection = true;
                else if (inSection)
                    break;  // the wanted section is over
                continue;
            }
            if (!section || !inSection)
                continue;
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string k = Trimmed(std::string_view(line).substr(0, eq));
            if (!k.empty() && keys)
                keys->Add(CString(k));
            // Without keys the first match ends the scan, even if its value is empty. With keys
            // the scan must go on to complete the list, so of several matches the last non-empty
            // value stays.
            if (key && value && k == key) {
                std::string v = Trimmed(std::string_view(line).substr(eq + 1));
                if (!v.empty())
                    *value = CString(v);
                if (!keys)
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        WriteErrorLog(MODULE_TOOLS, "WriteReadStandardConfig", __LINE__, "MemoryException");
    } catch (const CFileException& e) {
        CString description;
        description.Format("File:%s, cause:%d, Oserror:%d", ShownPath(e.m_strFileName).GetString(), e.m_cause, e.m_lOsError);
        WriteErrorLog(MODULE_TOOLS, "WriteReadStandardConfig", __LINE__, description);
    }
    // Also reached after a caught exception, when the answer rests on what had been gathered by
    // then. A filled key list gives TRUE even if the wanted value was not found.
    if (keys && keys->GetSize() > 0)
        return TRUE;
    return value && !value->IsEmpty() ? TRUE : FALSE;
}

BOOL IsHexValueInList(const CStringArray& list, uint16_t value)
{
    for (const CString& item : list) {
        char* end = nullptr;
        unsigned long v = std::strtoul(item, &end, 16);
        // end equals the start when no digit was read; without this test an empty item would count
        // as 0. Text after the digits is ignored, and the comparison is made at full width, so
        // "10001" does not match 1.
        if (end != item.GetString() && v == value)
            return TRUE;
    }
    return FALSE;
}

int ReadIniHex(const char* section, const char* key, void* buffer, int size, const char* path)
{
    if (buffer && size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
    if (!path)
        return 0;
    // Holds 4095 characters and the zero, so at most 2047 bytes can be decoded from one value.
    char text[4096] = {};
    DWORD length = GetPrivateProfileStringA(section, key, "", text, sizeof(text), path);
    auto* out = static_cast<unsigned char*>(buffer);
    // Only whole pairs are decoded; an odd last letter is dropped, and bytes without a pair keep
    // the zero set above.
    for (DWORD i = 0; out && static_cast<int>(i) < size && 2 * i + 1 < length; ++i) {
        if (text[2 * i] == 0 || text[2 * i + 1] == 0)
            break;
        // 81 is 'A' + 16 * 'A' = 1105 reduced modulo 256. "MD" gives 77 + 16 * 68 - 81 = 1084, and
        // the mask leaves 60. The mask also restores bytes that were written as negative numbers.
        out[i] = static_cast<unsigned char>((static_cast<unsigned char>(text[2 * i]) +
                                             16 * static_cast<unsigned char>(text[2 * i + 1]) - 81) & 0xFF);
    }
    // Counts letters, not bytes, and does so even without a buffer: a full 16-byte stamp returns
    // 32.
    return static_cast<int>(length);
}

BOOL WriteIniHex(const char* section, const char* key, const void* data, int length, const char* path)
{
    if (!path || !data || length < 0)
        return FALSE;
    std::string text;
    text.reserve(static_cast<size_t>(length) * 2);
    auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i) {
        // Bytes from 0x80 up become negative and give characters below 'A': 0xFF is -1 and is
        // written "@A", which ReadIniHex turns into 64 + 1040 - 81 = 1023, masked to 255. Byte 60
        // is written "MD".
        int v = static_cast<signed char>(bytes[i]);
        text += static_cast<char>('A' + v % 16);  // remainder and quotient truncate toward zero
        text += static_cast<char>('A' + v / 16);
    }
    return WritePrivateProfileStringA(section, key, text.c_str(), path);
}

CString GetContextHelpText(const char* helpPath, const char* key)
{
    if (!key || !*key || !helpPath)
        return kHelpDefault;
    CString help;
    try {
        CFile file;
        // Write access is needed for appending a missing key. Without a create flag a missing file
        // fails to open and gives the default text.
        if (!file.Open(helpPath, CFile::modeReadWrite | CFile::shareDenyNone | CFile::typeBinary))
            return kHelpDefault;
        std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        std::string content = DecodeFileText(bytes);
        const std::string k = key;
        size_t at = content.find(k);
        if (at == std::string::npos) {
            // Leave the key waiting for its text.
            std::string line = "\r\n" + k + "\r\n";
            file.SeekToEnd();
            file.Write(line.data(), static_cast<UINT>(line.size()));
        } else {
            // Starting one past the key's first character keeps the search from finding that
            // character again. For "[12]\r\nSave\r\n[13]" the piece is "12]\r\nSave\r\n", and the
            // text after its first ']' loses its leading line breaks to give "Save\r\n".
            size_t from = at + 1;
            size_t to = content.find(k.front(), from);
            std::string piece = content.substr(from, to == std::string::npos ? std::string::npos : to - from);
            size_t last = piece.find(k.back());
            if (last != std::string::npos) {
                std::string text = piece.substr(last + 1);
                size_t skip = text.find_first_not_of("\r\n");
                help = skip == std::string::npos ? CString() : CString(text.substr(skip));
            }
        }
    } catch (const CException&) {
        return kHelpDefault;
    }
    // A key that was just appended, or still stands without text, ends here with the default; the
    // next call finds the key and does not append it again.
    return help.IsEmpty() ? CString(kHelpDefault) : help;
}

BOOL SaveFileStamp(const void* record, const char* folder, const char* dataFile, const char* catalogFile)
{
    if (!record)
        return FALSE;
    // The full path of the data file is the section name. Folder and file name are joined as they
    // are, so folder must bring its own trailing separator.
    CString section = CString(folder) + dataFile;
    CString catalog = CString(folder) + catalogFile;
    return WriteIniHex(section, "1", record, FILE_STAMP_SIZE, catalog);
}

int LoadFileStamp(void* record, const char* folder, const char* dataFile, const char* catalogFile)
{
    CString section = CString(folder) + dataFile;
    CString catalog = CString(folder) + catalogFile;
    // The section name is also the path to test, so a stamp does not outlive its data file in the
    // catalogue.
    if (!FileExists(section)) {
        if (record)
            std::memset(record, 0, FILE_STAMP_SIZE);
        WriteIniString(section, nullptr, nullptr, catalog);
        return 0;
    }
    return ReadIniHex(section, "1", record, FILE_STAMP_SIZE, catalog);
}
