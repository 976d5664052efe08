#include "formgate/editor/FormulaDefaultEntry.h"

#include <string>
#include <string_view>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kSection = "公式管理";
constexpr const char* kLineMark = "?????";
// The blanks the profile trims from the front of a value.
constexpr std::string_view kBlanks = " \t\v\f";

}  // namespace

CString FormulaDefaultEntry::FilePath()
{
    return GetFolderPath(FOLDER_SETTING) + "FomulaDefault.cfg";
}

CString FormulaDefaultEntry::Encode(const CString& source)
{
    std::string value;
    std::string piece;
    auto flush = [&] {
        // Runs of line breaks count as one; empty lines vanish.
        if (!piece.empty())
            value += piece + kLineMark;
        piece.clear();
    };
    // The profile trims the blanks a value starts with: those of the first
    // line are escaped to come back.
    bool leading = true;
    for (char c : source.str()) {
        if (c == '\r' || c == '\n') {
            flush();
        } else if (c == '?' || c == '\\' || (leading && value.empty() && kBlanks.find(c) != std::string_view::npos)) {
            piece += '\\';
            piece += c;
        } else {
            piece += c;
        }
        if (c != '\r' && c != '\n' && kBlanks.find(c) == std::string_view::npos)
            leading = false;
    }
    flush();
    return CString(value);
}

CString FormulaDefaultEntry::Decode(const CString& value)
{
    std::string text = value.str();
    // Blanks on both sides go, as the profile reader trims them.
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::string source;
    std::string piece;
    auto flush = [&] {
        if (!piece.empty())
            source += piece + "\r\n";
        piece.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool escaped = i + 1 < text.size() &&
                             (text[i + 1] == '?' || text[i + 1] == '\\' || kBlanks.find(text[i + 1]) != std::string_view::npos);
        if (c == '\\' && escaped) {
            piece += text[++i];
        } else if (c == '?') {
            flush();
        } else {
            piece += c;
        }
    }
    flush();
    return CString(source);
}

void FormulaDefaultEntry::Transfer(bool write)
{
    const CString path = FilePath();
    // An unwritable folder: the write below fails the same way.
    if (!PathFileExistsA(path))
        ReplaceFileContent(path.GetString(), nullptr, 0);
    if (write) {
        WritePrivateProfileStringA(kSection, key, Encode(text), path);
        return;
    }
    // The whole value: a cut at a fixed length would lose the end of a long
    // source on a restore.
    CString value;
    ReadIniString(kSection, key, value, path);
    text = Decode(value);
}
