#pragma once
// Named sets of the public data's colours, fonts and options ("schemes"),
// kept as sections of ini files in the settings folder: "ColorTempl.cfg"
// (colour and option entries), "FontTempl.cfg" (font entries) and
// "TableColGroup.cfg" (column groups of the report grids). Loading a scheme
// writes over the live items, so the next paint shows it.

#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CListBox;
class COptionItem;
struct PopupListItem;

// File kinds: bits selecting a scheme file.
constexpr int SCHEME_KIND_COLORS = 0x01;
constexpr int SCHEME_KIND_FONTS = 0x02;
constexpr int SCHEME_KIND_COLUMNS = 0x04;
constexpr int SCHEME_KIND_OPTIONS = 0x08;  // marks option rows; no file of its own
constexpr int SCHEME_KIND_PROGRAMS = 0x80;

// Entry types: the first field of an entry's value.
constexpr int SCHEME_ENTRY_COLOR = 1;
constexpr int SCHEME_ENTRY_FONT = 2;
constexpr int SCHEME_ENTRY_OPTION = 8;

// Where the program profile names the current scheme of each file.
inline constexpr const char* SCHEME_PROFILE_SECTION = "system";

// The file of a kind: colours first, then fonts, then outside programs;
// anything else is the column-group file.
CString SchemeFileName(int kind);
// Settings folder + the file name; a missing file is created empty.
CString SchemeFilePath(int kind);

// The current scheme of the kind's file as the program profile names it
// (empty when none); setting an empty name deletes the profile key.
CString CurrentSchemeOf(int kind);
void SetCurrentSchemeOf(int kind, const char* name);

// Writes key = value into the current scheme of the kind's file; FALSE and
// nothing written while the profile names no current scheme.
BOOL WriteSchemeEntry(const char* key, const char* value, int kind);

// Appends the scheme names (section names) of the kind's file, in file
// order; the array's count.
int ReadIniSectionNames(CStringArray* names, int kind);

// Writes one option into the current colour scheme: a bit option as
// "type;id;1;bit-if-on", a value option (whose value first becomes
// *valueText when given) as "type;id;kind;text".
BOOL SaveOptionToScheme(COptionItem* option, int entryType, const CString* valueText);

// Saves the settings rows (colour, font and option rows; null rows are
// skipped) as the scheme `name`: the colour entries and the font section
// are written anew; option entries already in the colour section stay
// (the parameter page's value options live there) and the rows' options
// are written over them. A list with rows makes the
// scheme the page style's colour (or font) template; an empty one forgets
// the profile's current scheme of that name. An empty name does nothing.
void SaveSchemeRows(const char* name, const std::vector<const PopupListItem*>& rows, int kind);
// Saves a column group: key "i" = column id for each position i whose id
// the column catalogue knows (the position stays the key when ids before it
// were skipped). The section is written anew.
void SaveColumnGroup(const char* name, const std::vector<int>& columnIds);
// The list's rows as a scheme: kind 4 takes each row's item data as a
// column id, any other kind the settings rows of a settings list.
void SaveScheme(const char* name, CListBox* list, int kind);

// Every entry of a section, its value split at ";" (runs count as one, so
// empty fields vanish), appended to out; the count of out.
int ReadSchemeSection(const char* section, std::vector<CStringArray>& out, int kind);

// The page style's colour and font templates ("配色模板", "字体模板" of
// windowstyle.ini). They are read even while no page style is current (a
// root without one): the templates do not belong to a style.
void ReadStyleTemplates(CString* colors, CString* fonts);

// Loads schemes into the public data. Empty names are taken from the page
// style's templates (the colour name, without flag 0x01, from the profile's
// current scheme of the flags' file). Flags 0x04 with `out` reads the column
// group of the colour name instead. 0x01 loads the colour section (colours
// and options), 0x02 the font section. -1 when no requested scheme could be
// named, else 0 (or the column group's count).
int ApplyColorScheme(const char* colorName, const char* fontName, int flags, std::vector<CStringArray>* out);
// Kind 2 loads the name as a font scheme; any other kind as a colour scheme
// (the kind being the flags).
int ApplyColorSchemeByName(const char* name, int kind, std::vector<CStringArray>* out);
