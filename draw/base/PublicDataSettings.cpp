// The settings-file operations of the public data: keys and values with an
// optional second file, the page-style file, caption help and the error log.

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RecordHelpers.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/StringTable.h"
#include "platform/window/WinApp.h"

namespace {

// Reads and writes settings in INI-style files, keeps the current page style, appends to an error
// log and wraps the application's profile. The general setting calls take up to two files and
// settle them through ChooseFiles, which falls back to the program profile; on reading the second
// file overrides the first, on writing both are updated. LoadWindowStyle sets the style name that
// SetShowWindowTab, SaveStyleTemplates and LoadStyleTemplates then use as a section name, so it
// belongs before them. The closing group takes section names, and some key names, from string
// resources.
constexpr int kMaxSettingLength = 127;

// Holds the single path shared by the getter and the setter below. As a static inside a function
// it is built on first use, so it is ready even for calls made during static initialisation.
CString& ProgramProfilePath()
{
    static CString path;
    return path;
}

bool IsEmpty(const char* text) { return !text || !*text; }

// An empty first file gives way to the second; with both empty the program
// profile is used.
void ChooseFiles(const char*& file, const char*& second, CString& profile)
{
    if (IsEmpty(file)) {
        file = second;
        // Cleared so that the file just moved into first place is not read or written a second
        // time.
        second = nullptr;
    }
    if (IsEmpty(file)) {
        // The chosen file name points into this string, so the caller's CString has to live as
        // long as that pointer is used.
        profile = GetProgramProfilePath();
        file = profile.GetString();
    }
}

bool FileExists(const char* path) { return !IsEmpty(path) && ::PathFileExists(path); }

// The lines after "[section]" up to the next line that starts with '[', for
// files the profile reader could not list.
void AppendSectionLines(const char* section, const char* file, CStringArray& out)
{
    CStdioFile in;
    if (!in.Open(file, CFile::modeRead | CFile::shareDenyNone))
        return;
    CString wanted;
    wanted.Format("[%s]", section ? section : "");
    CString line;
    bool inside = false;
    while (in.ReadString(line)) {
        // A file with CRLF endings can leave a carriage return on the line, and the comparison
        // with "[section]" would then fail.
        line.TrimRight("\r");
        if (inside) {
            if (!line.IsEmpty() && line[0] == '[')
                break;
            // Lines are added whole, blank ones included, with no split at the equals sign.
            out.Add(line);
        } else if (line.CompareNoCase(wanted) == 0) {
            inside = true;
        }
    }
}

// A missing resource gives an empty string, which the profile functions at the end treat as a
// reason to give up.
CString LoadText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        return CString();
    return text;
}

}  // namespace

// Weak: the shell's definition, when the program links it, is the one.
__attribute__((weak)) const char* GetProgramProfilePath()
{
    CString& path = ProgramProfilePath();
    if (path.IsEmpty())
        path = GetProgramFolder() + "LumoStar.ini";
    // The pointer belongs to the shared string, so a later SetProgramProfilePath can invalidate
    // it; copy the text to keep it.
    return path.GetString();
}

// Null or an empty path brings back the default, because the getter fills an empty string again on
// its next call.
void SetProgramProfilePath(const char* path) { ProgramProfilePath() = path ? path : ""; }

CString GetWindowStylePath() { return GetFolderPath(FOLDER_SETTING) + WINDOW_STYLE_FILE; }

CString GetCodeText(const StockCode* code) { return code ? GetCodeString(code) : CString(); }

BOOL CPublicData::GetProfileInt(const char* section, const char* key, int* out, const char* file)
{
    CString profile;
    const char* second = nullptr;
    ChooseFiles(file, second, profile);
    if (!FileExists(file))
        return FALSE;
    // A missing key reads as 0. The TRUE below only tells that the file exists, not that the key
    // was found.
    if (out)
        *out = static_cast<int>(::GetPrivateProfileInt(section, key, 0, file));
    return TRUE;
}

// Appends to out without clearing it or looking for duplicates, so a key present in both files is
// listed twice. The recursive calls pass no second file, which limits the recursion to one level.
BOOL CPublicData::ReadIniKeys(const char* section, CStringArray& out, const char* file, const char* second)
{
    CString profile;
    ChooseFiles(file, second, profile);
    if (!FileExists(file))
        return IsEmpty(second) ? FALSE : ReadIniKeys(section, out, second, nullptr);
    int64_t length = GetFileLength(file);
    if (length <= 0) {
        if (!IsEmpty(second))
            ReadIniKeys(section, out, second, nullptr);
        return FALSE;
    }
    CStringArray names;
    ReadIniSectionKeys(section, names, file);
    // The shortest header with a name, such as "[a]", takes three bytes, so a smaller file is not
    // worth scanning by hand. The line scan runs only when a larger file yielded no names.
    if (names.GetSize() > 0 || length < 3)
        out.Append(names);
    else
        AppendSectionLines(section, file, out);
    if (!IsEmpty(second))
        ReadIniKeys(section, out, second, nullptr);
    return TRUE;
}

BOOL CPublicData::ReadSetting(const char* section, const char* key, CString* out, const char* file,
                              const char* second)
{
    CString profile;
    ChooseFiles(file, second, profile);
    if (!FileExists(file))
        return IsEmpty(second) ? FALSE : ReadSetting(section, key, out, second, nullptr);
    // The buffer cuts a value to 127 characters. The empty default makes a missing key look the
    // same as an empty value, and both send the search to the second file.
    char value[kMaxSettingLength + 1] = {};
    ::GetPrivateProfileString(section, key, "", value, sizeof(value), file);
    if (value[0] == '\0')
        return IsEmpty(second) ? FALSE : ReadSetting(section, key, out, second, nullptr);
    if (out)
        *out = value;
    // With "1" in the first file and "2" in the second the caller gets "2". A missing or empty
    // value in the second leaves "1" in place, and the result is TRUE either way.
    if (!IsEmpty(second))
        ReadSetting(section, key, out, second, nullptr);  // a value there wins
    return TRUE;
}

BOOL CPublicData::WriteSetting(const char* section, const char* key, const char* value, const char* file,
                               const char* second)
{
    CString profile;
    ChooseFiles(file, second, profile);
    // Neither file is ever created here.
    if (!FileExists(file))
        return FileExists(second) ? ::WritePrivateProfileString(section, key, value, second) : FALSE;
    ::WritePrivateProfileString(section, key, value, file);
    // ReadSetting prefers the second file, so an old value left there would hide the one just
    // written to the first.
    if (FileExists(second))
        ::WritePrivateProfileString(section, key, value, second);
    return TRUE;
}

BOOL CPublicData::ReadIntList(const char* section, const char* key, std::vector<int>* out)
{
    CString text;
    if (!ReadSetting(section, key, &text, nullptr, nullptr))
        return FALSE;
    std::string all = text.GetString();
    size_t pos = 0;
    // Splits at semicolons and skips empty pieces: "3;;7" appends 3 and 7. A piece that is not a
    // number becomes 0 through atoi. The list is not cleared first, and the text is subject to
    // ReadSetting's length limit.
    while (pos <= all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        if (end > pos && out)
            out->push_back(std::atoi(all.substr(pos, end - pos).c_str()));
        pos = end + 1;
    }
    return TRUE;
}

// --- page style ----------------------------------------------------------------

BOOL CPublicData::LoadWindowStyle()
{
    // Returns TRUE only when a different style has been taken over; FALSE covers an unchanged
    // style as well as a failure.
    CString path = GetWindowStylePath();
    CString name = ReadIniStringOr(STYLE_SECTION, STYLE_KEY_CURRENT, "", path);
    if (name.IsEmpty()) {
        CStringArray keys;
        ReadIniSectionKeys(STYLE_SECTION, keys, path);
        // Only a file that has content but no readable style section is logged; a missing or empty
        // file passes silently.
        if (GetFileLength(path) > 0 && keys.GetSize() == 0) {
            CString line;
            line.Format("%s has no readable [%s]; the style stays %s", WINDOW_STYLE_FILE, STYLE_SECTION,
                        m_strStyleName.GetString());
            WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, line.GetString());
        }
        return FALSE;
    }
    if (name.CompareNoCase(m_strStyleName) == 0)
        return FALSE;
    CString id = ReadIniStringOr(name, STYLE_KEY_ID, "", path);
    // A style without an id gets "0" written to the file, and this call keeps the old style. A
    // later call can find that id and switch.
    if (id.IsEmpty()) {
        ::WritePrivateProfileString(name, STYLE_KEY_ID, "0", path);
        return FALSE;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good id.
    errno = 0;
    long long flags = std::strtoll(id.GetString(), &end, 10);
    // The range takes both the signed and the unsigned spelling of 32 bits: -1 and 4294967295 are
    // stored as the same id. Text without digits, or with anything after them, such as "12x", is
    // refused.
    if (end == id.GetString() || *end != '\0' || errno == ERANGE || flags < INT32_MIN || flags > UINT32_MAX) {
        CString line;
        line.Format("%s: [%s] %s=%s is not a number; the style stays %s", WINDOW_STYLE_FILE, name.GetString(),
                    STYLE_KEY_ID, id.GetString(), m_strStyleName.GetString());
        WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, line.GetString());
        return FALSE;
    }
    // Members change only after every check has passed, so a failed load leaves the earlier style
    // complete.
    m_dwStyleId = static_cast<uint32_t>(flags);
    m_strStyleName = name;
    int tab = ReadIniIntOr(name, STYLE_KEY_SHOW_TAB, INI_MISSING_INT, path);
    // A style that does not mention the tab setting shows the tab.
    m_byShowWindowTab = tab == INI_MISSING_INT ? 1 : static_cast<uint8_t>(tab);
    return TRUE;
}

void CPublicData::SetShowWindowTab(int value)
{
    // The value -1 flips bit 0, keeps bit 1 and clears the rest, so 3 becomes 2 and 2 becomes 3.
    // Other values are stored cut to a byte, 256 becoming 0. The result is saved under the current
    // style at once.
    if (value == -1)
        m_byShowWindowTab = static_cast<uint8_t>((m_byShowWindowTab & 2) | ((m_byShowWindowTab & 1) ^ 1));
    else
        m_byShowWindowTab = static_cast<uint8_t>(value);
    CString text;
    text.Format("%d", m_byShowWindowTab);
    ::WritePrivateProfileString(m_strStyleName, STYLE_KEY_SHOW_TAB, text, GetWindowStylePath());
}

BOOL CPublicData::SaveStyleTemplates(const char* colors, const char* fonts, const char* hotKeys)
{
    // Colours and fonts go to the common style section, hot keys to the section of the current
    // style. An empty argument leaves the stored value alone, so it cannot be used to erase one.
    CString path = GetWindowStylePath();
    if (!IsEmpty(colors))
        ::WritePrivateProfileString(STYLE_SECTION, STYLE_KEY_COLORS, colors, path);
    if (!IsEmpty(hotKeys) && !m_strStyleName.IsEmpty())
        ::WritePrivateProfileString(m_strStyleName, STYLE_KEY_HOTKEYS, hotKeys, path);
    if (!IsEmpty(fonts))
        ::WritePrivateProfileString(STYLE_SECTION, STYLE_KEY_FONTS, fonts, path);
    return TRUE;
}

BOOL CPublicData::LoadStyleTemplates(CString* colors, CString* fonts, CString* hotKeys)
{
    if (m_strStyleName.IsEmpty())
        return FALSE;
    CString path = GetWindowStylePath();
    CString c = ReadIniStringOr(STYLE_SECTION, STYLE_KEY_COLORS, "", path);
    CString f = ReadIniStringOr(STYLE_SECTION, STYLE_KEY_FONTS, "", path);
    CString h = ReadIniStringOr(m_strStyleName, STYLE_KEY_HOTKEYS, "", path);
    if (colors)
        *colors = c;
    if (fonts)
        *fonts = f;
    if (hotKeys)
        *hotKeys = h;
    // Hot keys are optional: only missing colours or fonts make the result FALSE, and by then the
    // outputs have already been overwritten.
    return !c.IsEmpty() && !f.IsEmpty();
}

CStringArray& CPublicData::GetStyleNames()
{
    // The list is read once and kept as long as it is not empty, so sections added to the file
    // afterwards do not appear. A null section asks for the section names, from which the common
    // one is left out. Callers get the member itself, not a copy.
    if (m_styleNames.GetSize() == 0) {
        CStringArray all;
        ReadIniSectionKeys(nullptr, all, GetWindowStylePath());
        for (int i = 0; i < all.GetSize(); ++i)
            if (all[i].CompareNoCase(STYLE_SECTION) != 0)
                m_styleNames.Add(all[i]);
    }
    return m_styleNames;
}

CString CPublicData::GetHelpId(const char* key)
{
    return GetContextHelpText(GetFolderPath(FOLDER_SETTING) + "HelpID.cfg", key);
}

// --- error log ---------------------------------------------------------------------

void WriteErrorLog(const char* text, int length)
{
    if (length < 1 || !text)
        return;
    CFile file;
    CString path = GetProgramFolder() + "error.dat";
    // modeCreate makes the file when it is missing, and modeNoTruncate keeps earlier entries;
    // without the latter each call would wipe the log. A failed open drops the message silently.
    if (!file.Open(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyNone))
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The stamp holds day, hour, minute and second: the 15th at 09:30:05 gives "***15093005***".
    int n = std::snprintf(stamp, sizeof(stamp), "***%02d%02d%02d%02d***", local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
    file.SeekToEnd();
    file.Write(stamp, static_cast<UINT>(n));
    // Written by byte count, so the text need not be null-terminated.
    file.Write(text, static_cast<UINT>(length));
    file.Write("\r\n", 2);
    file.Close();
}

// --- program profile by string ids ----------------------------------------------------

int GetProfileIntByIds(UINT sectionId, UINT keyId, int defaultValue)
{
    CString section = LoadText(sectionId);
    CString key = LoadText(keyId);
    CWinApp* app = AfxGetApp();
    // A missing string or application gives 0, not defaultValue; the default is only handed on to
    // the profile lookup itself.
    if (section.IsEmpty() || key.IsEmpty() || !app)
        return 0;
    return static_cast<int>(app->GetProfileInt(section, key, defaultValue));
}

BOOL WriteProfileIntByIds(UINT sectionId, UINT keyId, int value)
{
    CString section = LoadText(sectionId);
    CString key = LoadText(keyId);
    CWinApp* app = AfxGetApp();
    // Nothing is written unless both names load and an application object exists.
    if (section.IsEmpty() || key.IsEmpty() || !app)
        return FALSE;
    return app->WriteProfileInt(section, key, value);
}

CString GetProfileStringByIds(UINT sectionId, UINT keyId, const char* defaultValue)
{
    CString key = LoadText(keyId);
    if (key.IsEmpty())
        return CString();
    // Only the key is resolved here; the next function loads the section and checks the
    // application.
    return GetProfileStringById(sectionId, key, defaultValue);
}

CString GetProfileStringById(UINT sectionId, const char* key, const char* defaultValue)
{
    CString section = LoadText(sectionId);
    CWinApp* app = AfxGetApp();
    // These failures return an empty string and leave defaultValue unused.
    if (section.IsEmpty() || !app || !key)
        return CString();
    return app->GetProfileString(section, key, defaultValue);
}

// Only the section comes from a resource; the key is passed as text, unlike in
// GetProfileStringByIds.
BOOL WriteProfileStringByIds(UINT sectionId, const char* key, const char* value)
{
    CString section = LoadText(sectionId);
    CWinApp* app = AfxGetApp();
    if (section.IsEmpty() || !app)
        return FALSE;
    return app->WriteProfileString(section, key, value);
}
