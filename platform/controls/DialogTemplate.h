#pragma once
// Dialog templates: the description a dialog is made from (caption, font,
// styles, size in dialog units, and its controls).
//
// Templates by resource id live in resources/dialogs/<id>.dlg, one dialog
// per file, in this readable form:
//
//   # comment (also //)
//   DIALOG 338 0 0 220 140                  id, x, y, width, height
//   CAPTION "周期设置"
//   FONT 9 "宋体"                            point size, face [, weight, italic, charset]
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE WS_EX_TOOLWINDOW
//   MENU 130
//   CONTROL Button 1 "确定" 110 120 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
//   CONTROL Edit 1001 "" 10 10 100 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, WS_EX_CLIENTEDGE
//
// A CONTROL line gives the window class (a name, or a quoted name), the
// control id (IDC_STATIC or -1 for none), the text, the rectangle in dialog
// units, the style and, after a comma, the extended style. Controls are
// WS_CHILD | WS_VISIBLE unless the style says NOT WS_VISIBLE. Styles are
// names of the style constants or numbers joined with "|". Texts use C
// escapes (\" \\ \n \t). A static with SS_ICON or SS_BITMAP names its
// picture as "#<resource id>". A combo or list box gets its first strings
// from an ITEMS line after its CONTROL line:
//
//   ITEMS 1002 "日线" "周线" "月线"
//
// Lines are UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/WinDialogs.h"

class CWnd;

namespace tidemark::controls {

struct DialogItemTemplate {
    std::string className;  // "Button", "Edit", "SysListView32", ...
    int id = -1;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    std::vector<BYTE> creationData;  // binary templates' extra bytes (passed as lpCreateParams)
    std::vector<std::string> listItems;  // strings a combo or list box starts with (ITEMS)
};

struct DialogTemplate {
    UINT resourceId = 0;
    std::string caption;
    std::string className;  // empty: the dialog class
    std::string menuName;   // resource id as text, or a name; empty: no menu
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    // The font (DS_SETFONT): point size, face, weight, italic, character set.
    int pointSize = 9;
    std::string faceName = "宋体";
    int weight = 400;
    bool italic = false;
    BYTE charset = 134;  // GB2312
    std::vector<DialogItemTemplate> items;

    const DialogItemTemplate* FindItem(int id) const;
};

// Parses the readable form; nullopt with a message ("line 4: ...") on error.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string* error = nullptr);
// The readable form of a template (ParseDialogTemplate reads it back).
std::string FormatDialogTemplate(const DialogTemplate& dialogTemplate);

// The template of resources/dialogs/<id>.dlg, read once and kept; nullopt
// when there is none or it does not parse (the reason goes to stderr once).
const DialogTemplate* FindDialogTemplate(UINT id);
const DialogTemplate* FindDialogTemplate(std::string_view name);
// Registers a template under its id (tests, and code that makes templates
// at run time); it replaces a file of that id.
void RegisterDialogTemplate(DialogTemplate dialogTemplate);

// The binary layout (DLGTEMPLATE or DLGTEMPLATEEX) to and from the model.
// ParseBinaryTemplate reads at most `size` bytes when given.
std::optional<DialogTemplate> ParseBinaryTemplate(const void* data, size_t size = SIZE_MAX);
std::vector<BYTE> BuildBinaryTemplate(const DialogTemplate& dialogTemplate);

// The value of a style name ("WS_CHILD", "BS_DEFPUSHBUTTON", ...); nullopt when unknown.
std::optional<DWORD> StyleValue(std::string_view name);

// Makes the dialog window and its controls from the template (the dialog
// is not shown unless WS_VISIBLE; WM_INITDIALOG has been sent). The object
// takes the dialog window when given (the class library's dialogs).
HWND CreateDialogFromTemplate(const DialogTemplate& dialogTemplate, HWND parent, DLGPROC dialogProc, LPARAM initParam,
                              ::CWnd* object = nullptr);

}  // namespace tidemark::controls
