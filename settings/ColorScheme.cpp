/*
 * Stores colours, fonts, options and column groups as sections of ini files and writes them back
 * into the live public data. An item becomes one string of fields joined by ";", and loading
 * splits that string and finds the item by the id in its second field, so the writing and the
 * applying functions must agree on field order. Column groups are plain position and id pairs that
 * go back to the caller instead. The program profile remembers the current scheme of a file;
 * SaveOptionToScheme writes into that scheme, so one has to be current first, which SaveSchemeRows
 * sees to after a save.
 */
#include "settings/ColorScheme.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/ListBox.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "pages/PopupListBox.h"

namespace {

// Longest value read back, without its terminator; the buffers add one byte, and
// GetPrivateProfileString cuts longer text.
constexpr int kMaxValueLength = 1023;

// Factor between stored and live font sizes. Zero becomes 1, because FontValue divides by it and
// ApplyFontEntry would otherwise make every size 0.
float FontZoom()
{
    const float zoom = GetPublicData()->GetFontZoom();
    return zoom == 0.0f ? 1.0f : zoom;
}

// The caller must have checked the field count; text that is not a number reads as 0.
int Field(const CStringArray& fields, int index) { return std::atoi(fields[index].GetString()); }

// The NUL-separated names GetPrivateProfileString answers for a NULL
// section or key, read into a buffer as large as the file itself.
CStringArray ReadNameList(const char* section, const CString& path)
{
    CStringArray names;
    // The names of a file cannot need more room than its text, so its length bounds the buffer. An
    // empty file ends here with an empty list.
    const int64_t size = GetFileLength(path.GetString());
    if (size <= 0)
        return names;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    const DWORD got = ::GetPrivateProfileStringA(section, nullptr, "", buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), path.GetString());
    size_t used = 0;
    // Steps from name to name over the NUL between them: for "A" and "BC", used goes 0, 2, 5. An
    // empty name marks the end of the list.
    while (used < got && used < static_cast<size_t>(size)) {
        const char* name = buffer.data() + used;
        const size_t length = std::strlen(name);
        if (length == 0)
            break;
        names.Add(CString(name));
        used += length + 1;
    }
    return names;
}

// Joins name and id, as in "Grid-12", so that items sharing a name still get separate keys.
// Loading ignores the key's text and takes the id from the value.
CString EntryKey(const CString& name, int id)
{
    CString key;
    key.Format("%s-%i", name.GetString(), id);
    return key;
}

CString OptionValue(const COptionItem& option, int entryType)
{
    CString value;
    // A bit option stores its masked flag, not 0 or 1: key 0x10 when set gives 16 in the fourth
    // field, when clear 0. ApplyColorEntry only asks whether the field is zero.
    if (option.m_byType == 1)
        value.Format("%i;%i;%i;%i", entryType, option.m_nId, 1,
                     static_cast<int>(option.m_dwKey & GetPublicData()->m_dwOptionLow));
    else
        value.Format("%i;%i;%i;%s", entryType, option.m_nId, option.m_byType, option.m_strValue.GetString());
    return value;
}

// Writes the five fields in the order ApplyColorEntry reads them. The colour is a decimal COLORREF
// with blue in the high byte, so pure blue is 16711680.
CString ColorValue(const CColorItem& item)
{
    CString value;
    value.Format("%i;%i;%i;%i;%i", SCHEME_ENTRY_COLOR, item.m_nId, item.m_nPenStyle, item.m_nPenWidth,
                 static_cast<int>(item.m_crColor));
    return value;
}

CString FontValue(const CFontItem& item)
{
    // Stays zeroed when the item has no font. The face name is then empty, the split yields 15
    // fields, and ApplyFontEntry ignores the entry on loading.
    LOGFONT font{};
    if (CFont* f = item.GetFont())
        f->GetLogFont(&font);
    // Sizes are stored as if the zoom were 1, so a scheme can be loaded under another zoom. At
    // zoom 2 a height of -24 is stored as -12 and loads as -24 again; the casts drop fractions.
    const float toStored = 1.0f / FontZoom();
    CString value;
    value.Format("%i;%i;%i;%i;%i;%i;%i;%i;%i;%i;%i;%i;%i;%i;%i;%s", SCHEME_ENTRY_FONT, item.m_nId,
                 static_cast<int>(static_cast<float>(font.lfHeight) * toStored),
                 static_cast<int>(static_cast<float>(font.lfWidth) * toStored), static_cast<int>(font.lfEscapement),
                 static_cast<int>(font.lfOrientation), static_cast<int>(font.lfWeight), font.lfItalic,
                 font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision,
                 font.lfQuality, font.lfPitchAndFamily, font.lfFaceName);
    return value;
}

// Handles one entry of a colour section, which mixes colour and option entries. An entry of
// another type, with too few fields or with an unknown id changes nothing.
void ApplyColorEntry(const CStringArray& fields)
{
    CPublicData* data = GetPublicData();
    const int type = Field(fields, 0);
    if (type == SCHEME_ENTRY_COLOR && fields.GetSize() >= 5) {
        if (CColorItem* item = data->GetColorItem(Field(fields, 1))) {
            item->m_nPenStyle = Field(fields, 2);
            item->m_nPenWidth = Field(fields, 3);
            item->m_crColor = static_cast<COLORREF>(Field(fields, 4));
        }
        return;
    }
    if (type != SCHEME_ENTRY_OPTION || fields.GetSize() < 4)
        return;
    COptionItem* option = data->GetOptionItem(Field(fields, 1));
    if (!option)
        return;
    // The entry's own third field decides between flag and text, not the live option's m_byType.
    if (Field(fields, 2) == 1) {
        if (Field(fields, 3) != 0)
            data->SetStyleFlags(option->m_dwKey, 0);
        else
            data->ClearStyleFlags(option->m_dwKey, 0);
        return;
    }
    option->m_strValue = fields[3];
}

// Rebuilds a font from the 16 fields of FontValue; shorter entries and other types are ignored.
void ApplyFontEntry(const CStringArray& fields)
{
    if (fields.GetSize() < 16 || Field(fields, 0) != SCHEME_ENTRY_FONT)
        return;
    const float zoom = FontZoom();
    LOGFONT font{};
    font.lfHeight = static_cast<LONG>(static_cast<float>(Field(fields, 2)) * zoom);
    font.lfWidth = static_cast<LONG>(static_cast<float>(Field(fields, 3)) * zoom);
    font.lfEscapement = Field(fields, 4);
    font.lfOrientation = Field(fields, 5);
    font.lfWeight = Field(fields, 6);
    font.lfItalic = static_cast<BYTE>(Field(fields, 7));
    font.lfUnderline = static_cast<BYTE>(Field(fields, 8));
    font.lfStrikeOut = static_cast<BYTE>(Field(fields, 9));
    font.lfCharSet = static_cast<BYTE>(Field(fields, 10));
    font.lfOutPrecision = static_cast<BYTE>(Field(fields, 11));
    font.lfClipPrecision = static_cast<BYTE>(Field(fields, 12));
    font.lfQuality = static_cast<BYTE>(Field(fields, 13));
    font.lfPitchAndFamily = static_cast<BYTE>(Field(fields, 14));
    // Copies at most 31 characters; the zeroed structure supplies the terminator that strncpy
    // omits for a longer name.
    std::strncpy(font.lfFaceName, fields[15].GetString(), LF_FACESIZE - 1);
    auto made = std::make_unique<CFont>();
    if (!made->CreateFontIndirect(&font))
        return;  // the item keeps the font it has
    // Ownership is released only once the item is found; for an unknown id the unique_ptr deletes
    // the new font.
    if (CFontItem* item = GetPublicData()->GetFontItem(Field(fields, 1)))
        item->SetFont(made.release());
}

// Reads the whole section first, then hands over one entry at a time. Entries without fields are
// skipped because ApplyColorEntry reads field 0 before it looks at the count.
void ApplySection(const char* name, int kind, void (*apply)(const CStringArray&))
{
    std::vector<CStringArray> entries;
    ReadSchemeSection(name, entries, kind);
    for (const CStringArray& fields : entries)
        if (fields.GetSize() > 0)
            apply(fields);
}

void DeleteSection(const char* name, int kind)
{
    ::WritePrivateProfileStringA(name, nullptr, nullptr, SchemeFilePath(kind).GetString());
}

// Clears the colour entries of a colour scheme and keeps its option entries:
// the parameter page writes value options into the same section, and a save
// of the colour page must not lose them.
void DeleteColorEntries(const char* name)
{
    const CString path = SchemeFilePath(SCHEME_KIND_COLORS);
    // The key list is a copy taken before the first deletion, so removing entries does not disturb
    // the walk.
    const CStringArray keys = ReadNameList(name, path);
    for (int i = 0; i < keys.GetSize(); ++i) {
        char value[kMaxValueLength + 1] = {};
        ::GetPrivateProfileStringA(name, keys[i].GetString(), "", value, sizeof value, path.GetString());
        // atoi stops at the first ";", which leaves the entry type: "8;12;1;16" reads as 8 and
        // stays, "1;5;0;1;255" reads as 1 and goes. Passing a null value deletes the key.
        if (std::atoi(value) != SCHEME_ENTRY_OPTION)
            ::WritePrivateProfileStringA(name, keys[i].GetString(), nullptr, path.GetString());
    }
}

// Replaces the value of an existing key and adds a missing one, so option entries can be rewritten
// without clearing their section.
void WriteEntry(const char* section, const CString& key, const CString& value, int kind)
{
    ::WritePrivateProfileStringA(section, key.GetString(), value.GetString(), SchemeFilePath(kind).GetString());
}

}  // namespace

// The bits are tested in order and the first match wins: 0x03 gives the colour file, while 0x08
// alone falls through to the column-group file.
CString SchemeFileName(int kind)
{
    if (kind & SCHEME_KIND_COLORS)
        return "ColorTempl.cfg";
    if (kind & SCHEME_KIND_FONTS)
        return "FontTempl.cfg";
    if (kind & SCHEME_KIND_PROGRAMS)
        return "外部程序";
    return "TableColGroup.cfg";
}

CString SchemeFilePath(int kind)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + SchemeFileName(kind);
    // Even a caller that only wants to read can therefore create the file.
    if (!::PathFileExistsA(path.GetString()))
        ReplaceFileContent(path.GetString(), "", 0);
    return path;
}

// The profile key is the scheme file's name, so kinds that map to the same file share one current
// scheme. Names beyond 255 characters are cut.
CString CurrentSchemeOf(int kind)
{
    char value[256] = {};
    ::GetPrivateProfileStringA(SCHEME_PROFILE_SECTION, SchemeFileName(kind).GetString(), "", value, sizeof value,
                               GetProgramProfilePath());
    return value;
}

void SetCurrentSchemeOf(int kind, const char* name)
{
    const bool none = !name || !*name;
    ::WritePrivateProfileStringA(SCHEME_PROFILE_SECTION, SchemeFileName(kind).GetString(), none ? nullptr : name,
                                 GetProgramProfilePath());
}

// A null value removes the key, as WritePrivateProfileString defines it.
BOOL WriteSchemeEntry(const char* key, const char* value, int kind)
{
    const CString scheme = CurrentSchemeOf(kind);
    if (scheme.IsEmpty())
        return FALSE;
    return ::WritePrivateProfileStringA(scheme.GetString(), key, value, SchemeFilePath(kind).GetString());
}

int ReadIniSectionNames(CStringArray* names, int kind)
{
    if (!names)
        return 0;
    names->Append(ReadNameList(nullptr, SchemeFilePath(kind)));
    // Counts names the array held before the call too: 2 old names and 3 sections give 5.
    return static_cast<int>(names->GetSize());
}

// The live option takes the new text even if the write then fails for want of a current scheme.
// For a bit option valueText is ignored and the state comes from the public data's flags, so the
// flag must be changed before this call.
BOOL SaveOptionToScheme(COptionItem* option, int entryType, const CString* valueText)
{
    if (!option)
        return FALSE;
    if (option->m_byType != 1 && valueText)
        option->m_strValue = *valueText;
    return WriteSchemeEntry(EntryKey(option->m_strName, option->m_nId).GetString(),
                            OptionValue(*option, entryType).GetString(), SCHEME_KIND_COLORS);
}

void SaveSchemeRows(const char* name, const std::vector<const PopupListItem*>& rows, int kind)
{
    if (!name || !*name)
        return;
    CPublicData* data = GetPublicData();
    // The loop overwrites kind with that of the last colour or font row; the branch for an empty
    // list still needs the caller's value.
    const int passedKind = kind;
    bool colorsCleared = false;
    bool fontsCleared = false;
    bool anyRow = false;
    for (const PopupListItem* row : rows) {
        if (!row)
            continue;
        anyRow = true;
        switch (row->kind) {
        case PopupListItem::kColor:
            // Old entries go once, at the first row of their type. Clearing at each row would
            // delete the rows just written, and clearing up front would empty a section for which
            // the list has no rows.
            if (!colorsCleared)
                DeleteColorEntries(name);
            colorsCleared = true;
            if (const CColorItem* item = data->GetColorItem(row->id))
                WriteEntry(name, EntryKey(item->m_strName, item->m_nId), ColorValue(*item), SCHEME_KIND_COLORS);
            kind = SCHEME_KIND_COLORS;
            break;
        case PopupListItem::kFont:
            if (!fontsCleared)
                DeleteSection(name, SCHEME_KIND_FONTS);
            fontsCleared = true;
            if (const CFontItem* item = data->GetFontItem(row->id))
                WriteEntry(name, EntryKey(item->m_strName, item->m_nId), FontValue(*item), SCHEME_KIND_FONTS);
            kind = SCHEME_KIND_FONTS;
            break;
        case PopupListItem::kOption:
            // May come before the first colour row, since DeleteColorEntries keeps option entries.
            if (const COptionItem* option = data->GetOptionItem(row->id))
                WriteEntry(name, EntryKey(option->m_strName, option->m_nId),
                           OptionValue(*option, SCHEME_ENTRY_OPTION), SCHEME_KIND_COLORS);
            break;
        default:
            break;
        }
    }
    if (!anyRow) {
        // Compared without case, as ini section names are.
        if (CurrentSchemeOf(passedKind).CompareNoCase(name) == 0)
            SetCurrentSchemeOf(passedKind, nullptr);
        WriteErrorLog(MODULE_PROGRAM, "DlgColorSetting", 957, "色彩出错喽");
        return;
    }
    // The saved scheme becomes the current one of its file, so that the
    // parameter page's option entries reach it.
    if (kind & SCHEME_KIND_COLORS) {
        data->SaveStyleTemplates(name, "", "");
        SetCurrentSchemeOf(SCHEME_KIND_COLORS, name);
    } else if (kind & SCHEME_KIND_FONTS) {
        data->SaveStyleTemplates("", name, "");
        SetCurrentSchemeOf(SCHEME_KIND_FONTS, name);
    }
}

void SaveColumnGroup(const char* name, const std::vector<int>& columnIds)
{
    if (!name || !*name)
        return;
    DeleteSection(name, SCHEME_KIND_COLUMNS);
    // Ids 7, 99 and 12 with 99 unknown to the catalogue are written as 0=7 and 2=12.
    for (size_t i = 0; i < columnIds.size(); ++i) {
        if (!GetColumnProperty(columnIds[i]))
            continue;
        CString key;
        CString value;
        key.Format("%i", static_cast<int>(i));
        value.Format("%i", columnIds[i]);
        WriteEntry(name, key, value, SCHEME_KIND_COLUMNS);
    }
}

void SaveScheme(const char* name, CListBox* list, int kind)
{
    if (!name || !*name || !list)
        return;
    // A list without a window counts as empty, which for a column group clears the section and for
    // other kinds takes the empty-list branch of SaveSchemeRows.
    const int count = list->GetSafeHwnd() ? list->GetCount() : 0;
    if (kind == SCHEME_KIND_COLUMNS) {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(static_cast<int>(list->GetItemData(i)));
        SaveColumnGroup(name, ids);
        return;
    }
    std::vector<const PopupListItem*> rows;
    // The item data are pointers to rows owned elsewhere; they must stay valid until
    // SaveSchemeRows returns.
    for (int i = 0; i < count; ++i)
        rows.push_back(reinterpret_cast<const PopupListItem*>(list->GetItemData(i)));
    SaveSchemeRows(name, rows, kind);
}

int ReadSchemeSection(const char* section, std::vector<CStringArray>& out, int kind)
{
    const CString path = SchemeFilePath(kind);
    // A null section must stop here, because ReadNameList would answer section names instead of
    // keys.
    if (!section || GetFileLength(path.GetString()) < 1)
        return 0;
    const CStringArray keys = ReadNameList(section, path);
    for (int i = 0; i < keys.GetSize(); ++i) {
        char value[kMaxValueLength + 1] = {};
        ::GetPrivateProfileStringA(section, keys[i].GetString(), "", value, sizeof value, path.GetString());
        CStringArray fields;
        CPublicData::SplitTokens(value, ";", fields);
        out.push_back(fields);
    }
    return static_cast<int>(out.size());
}

// Either pointer may be null when no style is current; that template is then not read.
void ReadStyleTemplates(CString* colors, CString* fonts)
{
    CPublicData* data = GetPublicData();
    if (!data->GetCurrentStyleName().IsEmpty()) {
        data->LoadStyleTemplates(colors, fonts, nullptr);
        return;
    }
    const CString path = GetWindowStylePath();
    char value[256] = {};
    if (colors) {
        ::GetPrivateProfileStringA(STYLE_SECTION, STYLE_KEY_COLORS, "", value, sizeof value, path.GetString());
        *colors = value;
    }
    if (fonts) {
        ::GetPrivateProfileStringA(STYLE_SECTION, STYLE_KEY_FONTS, "", value, sizeof value, path.GetString());
        *fonts = value;
    }
}

int ApplyColorScheme(const char* colorName, const char* fontName, int flags, std::vector<CStringArray>* out)
{
    CString colorTemplate;
    CString fontTemplate;
    ReadStyleTemplates(&colorTemplate, &fontTemplate);
    CString colors = colorName ? colorName : "";
    CString fonts = fontName ? fontName : "";
    // With flags 0x04 and no name, this takes the scheme the profile lists under the column-group
    // file.
    if (colors.IsEmpty())
        colors = (flags & SCHEME_KIND_COLORS) ? colorTemplate : CurrentSchemeOf(flags);
    if (fonts.IsEmpty())
        fonts = fontTemplate;
    // Column groups take precedence over the other flags and leave the public data alone. Without
    // out, flag 0x04 has no effect of its own.
    if ((flags & SCHEME_KIND_COLUMNS) && out)
        return colors.IsEmpty() ? -1 : ReadSchemeSection(colors.GetString(), *out, SCHEME_KIND_COLUMNS);
    // Each requested part loads when it has a name: a font scheme named on
    // its own is applied even when no colour scheme can be named.
    bool named = false;
    if ((flags & SCHEME_KIND_COLORS) && !colors.IsEmpty()) {
        ApplySection(colors.GetString(), SCHEME_KIND_COLORS, &ApplyColorEntry);
        named = true;
    }
    if ((flags & SCHEME_KIND_FONTS) && !fonts.IsEmpty()) {
        ApplySection(fonts.GetString(), SCHEME_KIND_FONTS, &ApplyFontEntry);
        named = true;
    }
    // Zero means a scheme had a name, not that its section held entries.
    return named ? 0 : -1;
}

// The other name is passed empty and matters only if its flag is set: kind 0x03 loads name as the
// colours and the template's fonts.
int ApplyColorSchemeByName(const char* name, int kind, std::vector<CStringArray>* out)
{
    if (kind == SCHEME_KIND_FONTS)
        return ApplyColorScheme("", name, SCHEME_KIND_FONTS, out);
    return ApplyColorScheme(name, "", kind, out);
}
