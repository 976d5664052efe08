// The names of style constants that dialog templates may use.

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "platform/controls/DialogTemplate.h"

namespace tidemark::controls {

namespace {

// Maps a style name to its bits for StyleValue. Keys must be written in upper case, because
// StyleValue converts the name it looks for and a key with a lower-case letter could never be
// found. Names have to be unique too: of two entries with the same name only one would stay in the
// map. Values may repeat, so the table cannot be read backwards: 0x00020000 is WS_GROUP as well as
// WS_MINIMIZEBOX.
const std::unordered_map<std::string, DWORD>& StyleTable()
{
    // Built on the first call and kept until the program ends; the language makes this first
    // construction happen once even with several threads. Some entries combine others:
    // WS_OVERLAPPEDWINDOW is caption, system menu, thick frame and both boxes (0x00C00000 +
    // 0x80000 + 0x40000 + 0x20000 + 0x10000 = 0x00CF0000), DS_SHELLFONT is DS_SETFONT with
    // DS_FIXEDSYS (0x40 + 0x08), and LBS_STANDARD also brings WS_VSCROLL and WS_BORDER. Clearing
    // such a style clears all its parts.
    static const std::unordered_map<std::string, DWORD> table = {
        // Windows.
        {"WS_OVERLAPPED", 0x00000000u}, {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u},
        {"WS_MINIMIZE", 0x20000000u}, {"WS_VISIBLE", 0x10000000u}, {"WS_DISABLED", 0x08000000u},
        {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u}, {"WS_MAXIMIZE", 0x01000000u},
        {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u}, {"WS_DLGFRAME", 0x00400000u},
        {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u}, {"WS_SYSMENU", 0x00080000u},
        {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u}, {"WS_TABSTOP", 0x00010000u},
        {"WS_MINIMIZEBOX", 0x00020000u}, {"WS_MAXIMIZEBOX", 0x00010000u}, {"WS_SIZEBOX", 0x00040000u},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000u}, {"WS_POPUPWINDOW", 0x80880000u},
        // Extended window styles.
        {"WS_EX_DLGMODALFRAME", 0x00000001u}, {"WS_EX_NOPARENTNOTIFY", 0x00000004u}, {"WS_EX_TOPMOST", 0x00000008u},
        {"WS_EX_ACCEPTFILES", 0x00000010u}, {"WS_EX_TRANSPARENT", 0x00000020u}, {"WS_EX_TOOLWINDOW", 0x00000080u},
        {"WS_EX_WINDOWEDGE", 0x00000100u}, {"WS_EX_CLIENTEDGE", 0x00000200u}, {"WS_EX_CONTEXTHELP", 0x00000400u},
        {"WS_EX_RIGHT", 0x00001000u}, {"WS_EX_LEFT", 0x00000000u}, {"WS_EX_RTLREADING", 0x00002000u},
        {"WS_EX_LEFTSCROLLBAR", 0x00004000u}, {"WS_EX_CONTROLPARENT", 0x00010000u},
        {"WS_EX_STATICEDGE", 0x00020000u}, {"WS_EX_APPWINDOW", 0x00040000u}, {"WS_EX_NOACTIVATE", 0x08000000u},
        // Dialogs.
        {"DS_ABSALIGN", 0x0001u}, {"DS_SYSMODAL", 0x0002u}, {"DS_3DLOOK", 0x0004u}, {"DS_FIXEDSYS", 0x0008u},
        {"DS_NOFAILCREATE", 0x0010u}, {"DS_LOCALEDIT", 0x0020u}, {"DS_SETFONT", 0x0040u},
        {"DS_MODALFRAME", 0x0080u}, {"DS_NOIDLEMSG", 0x0100u}, {"DS_SETFOREGROUND", 0x0200u},
        {"DS_CONTROL", 0x0400u}, {"DS_CENTER", 0x0800u}, {"DS_CENTERMOUSE", 0x1000u},
        {"DS_CONTEXTHELP", 0x2000u}, {"DS_SHELLFONT", 0x0048u},
        // Buttons.
        {"BS_PUSHBUTTON", 0x0u}, {"BS_DEFPUSHBUTTON", 0x1u}, {"BS_CHECKBOX", 0x2u}, {"BS_AUTOCHECKBOX", 0x3u},
        {"BS_RADIOBUTTON", 0x4u}, {"BS_3STATE", 0x5u}, {"BS_AUTO3STATE", 0x6u}, {"BS_GROUPBOX", 0x7u},
        {"BS_USERBUTTON", 0x8u}, {"BS_AUTORADIOBUTTON", 0x9u}, {"BS_PUSHBOX", 0xAu}, {"BS_OWNERDRAW", 0xBu},
        {"BS_LEFTTEXT", 0x20u}, {"BS_RIGHTBUTTON", 0x20u}, {"BS_TEXT", 0x0u}, {"BS_ICON", 0x40u},
        {"BS_BITMAP", 0x80u}, {"BS_LEFT", 0x100u}, {"BS_RIGHT", 0x200u}, {"BS_CENTER", 0x300u},
        {"BS_TOP", 0x400u}, {"BS_BOTTOM", 0x800u}, {"BS_VCENTER", 0xC00u}, {"BS_PUSHLIKE", 0x1000u},
        {"BS_MULTILINE", 0x2000u}, {"BS_NOTIFY", 0x4000u}, {"BS_FLAT", 0x8000u},
        // Edits (and rich edits).
        {"ES_LEFT", 0x0u}, {"ES_CENTER", 0x1u}, {"ES_RIGHT", 0x2u}, {"ES_MULTILINE", 0x4u},
        {"ES_UPPERCASE", 0x8u}, {"ES_LOWERCASE", 0x10u}, {"ES_PASSWORD", 0x20u}, {"ES_AUTOVSCROLL", 0x40u},
        {"ES_AUTOHSCROLL", 0x80u}, {"ES_NOHIDESEL", 0x100u}, {"ES_OEMCONVERT", 0x400u}, {"ES_READONLY", 0x800u},
        {"ES_WANTRETURN", 0x1000u}, {"ES_NUMBER", 0x2000u}, {"ES_DISABLENOSCROLL", 0x2000u},
        {"ES_SUNKEN", 0x4000u}, {"ES_SAVESEL", 0x8000u}, {"ES_NOOLEDRAGDROP", 0x8u}, {"ES_SELECTIONBAR", 0x01000000u},
        // Statics.
        {"SS_LEFT", 0x0u}, {"SS_CENTER", 0x1u}, {"SS_RIGHT", 0x2u}, {"SS_ICON", 0x3u}, {"SS_BLACKRECT", 0x4u},
        {"SS_GRAYRECT", 0x5u}, {"SS_WHITERECT", 0x6u}, {"SS_BLACKFRAME", 0x7u}, {"SS_GRAYFRAME", 0x8u},
        {"SS_WHITEFRAME", 0x9u}, {"SS_USERITEM", 0xAu}, {"SS_SIMPLE", 0xBu}, {"SS_LEFTNOWORDWRAP", 0xCu},
        {"SS_OWNERDRAW", 0xDu}, {"SS_BITMAP", 0xEu}, {"SS_ENHMETAFILE", 0xFu}, {"SS_ETCHEDHORZ", 0x10u},
        {"SS_ETCHEDVERT", 0x11u}, {"SS_ETCHEDFRAME", 0x12u}, {"SS_NOPREFIX", 0x80u}, {"SS_NOTIFY", 0x100u},
        {"SS_CENTERIMAGE", 0x200u}, {"SS_RIGHTJUST", 0x400u}, {"SS_REALSIZEIMAGE", 0x800u}, {"SS_SUNKEN", 0x1000u},
        {"SS_ENDELLIPSIS", 0x4000u}, {"SS_PATHELLIPSIS", 0x8000u}, {"SS_WORDELLIPSIS", 0xC000u},
        // List boxes.
        {"LBS_NOTIFY", 0x1u}, {"LBS_SORT", 0x2u}, {"LBS_NOREDRAW", 0x4u}, {"LBS_MULTIPLESEL", 0x8u},
        {"LBS_OWNERDRAWFIXED", 0x10u}, {"LBS_OWNERDRAWVARIABLE", 0x20u}, {"LBS_HASSTRINGS", 0x40u},
        {"LBS_USETABSTOPS", 0x80u}, {"LBS_NOINTEGRALHEIGHT", 0x100u}, {"LBS_MULTICOLUMN", 0x200u},
        {"LBS_WANTKEYBOARDINPUT", 0x400u}, {"LBS_EXTENDEDSEL", 0x800u}, {"LBS_DISABLENOSCROLL", 0x1000u},
        {"LBS_NODATA", 0x2000u}, {"LBS_NOSEL", 0x4000u}, {"LBS_STANDARD", 0x00A00003u},
        // Combo boxes.
        {"CBS_SIMPLE", 0x1u}, {"CBS_DROPDOWN", 0x2u}, {"CBS_DROPDOWNLIST", 0x3u}, {"CBS_OWNERDRAWFIXED", 0x10u},
        {"CBS_OWNERDRAWVARIABLE", 0x20u}, {"CBS_AUTOHSCROLL", 0x40u}, {"CBS_OEMCONVERT", 0x80u},
        {"CBS_SORT", 0x100u}, {"CBS_HASSTRINGS", 0x200u}, {"CBS_NOINTEGRALHEIGHT", 0x400u},
        {"CBS_DISABLENOSCROLL", 0x800u}, {"CBS_UPPERCASE", 0x2000u}, {"CBS_LOWERCASE", 0x4000u},
        // Scroll bars.
        {"SBS_HORZ", 0x0u}, {"SBS_VERT", 0x1u}, {"SBS_TOPALIGN", 0x2u}, {"SBS_LEFTALIGN", 0x2u},
        {"SBS_BOTTOMALIGN", 0x4u}, {"SBS_RIGHTALIGN", 0x4u}, {"SBS_SIZEBOX", 0x8u}, {"SBS_SIZEGRIP", 0x10u},
        // List views.
        {"LVS_ICON", 0x0u}, {"LVS_REPORT", 0x1u}, {"LVS_SMALLICON", 0x2u}, {"LVS_LIST", 0x3u},
        {"LVS_SINGLESEL", 0x4u}, {"LVS_SHOWSELALWAYS", 0x8u}, {"LVS_SORTASCENDING", 0x10u},
        {"LVS_SORTDESCENDING", 0x20u}, {"LVS_SHAREIMAGELISTS", 0x40u}, {"LVS_NOLABELWRAP", 0x80u},
        {"LVS_AUTOARRANGE", 0x100u}, {"LVS_EDITLABELS", 0x200u}, {"LVS_OWNERDATA", 0x1000u},
        {"LVS_NOSCROLL", 0x2000u}, {"LVS_ALIGNTOP", 0x0u}, {"LVS_ALIGNLEFT", 0x800u},
        {"LVS_OWNERDRAWFIXED", 0x400u}, {"LVS_NOCOLUMNHEADER", 0x4000u}, {"LVS_NOSORTHEADER", 0x8000u},
        // Tree views.
        {"TVS_HASBUTTONS", 0x1u}, {"TVS_HASLINES", 0x2u}, {"TVS_LINESATROOT", 0x4u}, {"TVS_EDITLABELS", 0x8u},
        {"TVS_DISABLEDRAGDROP", 0x10u}, {"TVS_SHOWSELALWAYS", 0x20u}, {"TVS_RTLREADING", 0x40u},
        {"TVS_NOTOOLTIPS", 0x80u}, {"TVS_CHECKBOXES", 0x100u}, {"TVS_TRACKSELECT", 0x200u},
        {"TVS_SINGLEEXPAND", 0x400u}, {"TVS_INFOTIP", 0x800u}, {"TVS_FULLROWSELECT", 0x1000u},
        {"TVS_NOSCROLL", 0x2000u}, {"TVS_NONEVENHEIGHT", 0x4000u}, {"TVS_NOHSCROLL", 0x8000u},
        // Tab controls.
        {"TCS_SCROLLOPPOSITE", 0x1u}, {"TCS_BOTTOM", 0x2u}, {"TCS_RIGHT", 0x2u}, {"TCS_MULTISELECT", 0x4u},
        {"TCS_FLATBUTTONS", 0x8u}, {"TCS_FORCEICONLEFT", 0x10u}, {"TCS_FORCELABELLEFT", 0x20u},
        {"TCS_HOTTRACK", 0x40u}, {"TCS_VERTICAL", 0x80u}, {"TCS_TABS", 0x0u}, {"TCS_BUTTONS", 0x100u},
        {"TCS_SINGLELINE", 0x0u}, {"TCS_MULTILINE", 0x200u}, {"TCS_RIGHTJUSTIFY", 0x0u},
        {"TCS_FIXEDWIDTH", 0x400u}, {"TCS_RAGGEDRIGHT", 0x800u}, {"TCS_FOCUSONBUTTONDOWN", 0x1000u},
        {"TCS_OWNERDRAWFIXED", 0x2000u}, {"TCS_TOOLTIPS", 0x4000u}, {"TCS_FOCUSNEVER", 0x8000u},
        // Headers.
        {"HDS_HORZ", 0x0u}, {"HDS_BUTTONS", 0x2u}, {"HDS_HOTTRACK", 0x4u}, {"HDS_HIDDEN", 0x8u},
        {"HDS_DRAGDROP", 0x40u}, {"HDS_FULLDRAG", 0x80u},
        // Up-down controls.
        {"UDS_WRAP", 0x1u}, {"UDS_SETBUDDYINT", 0x2u}, {"UDS_ALIGNRIGHT", 0x4u}, {"UDS_ALIGNLEFT", 0x8u},
        {"UDS_AUTOBUDDY", 0x10u}, {"UDS_ARROWKEYS", 0x20u}, {"UDS_HORZ", 0x40u}, {"UDS_NOTHOUSANDS", 0x80u},
        {"UDS_HOTTRACK", 0x100u},
        // Track bars.
        {"TBS_AUTOTICKS", 0x1u}, {"TBS_VERT", 0x2u}, {"TBS_HORZ", 0x0u}, {"TBS_TOP", 0x4u}, {"TBS_BOTTOM", 0x0u},
        {"TBS_LEFT", 0x4u}, {"TBS_RIGHT", 0x0u}, {"TBS_BOTH", 0x8u}, {"TBS_NOTICKS", 0x10u},
        {"TBS_ENABLESELRANGE", 0x20u}, {"TBS_FIXEDLENGTH", 0x40u}, {"TBS_NOTHUMB", 0x80u}, {"TBS_TOOLTIPS", 0x100u},
        // Progress bars.
        {"PBS_SMOOTH", 0x1u}, {"PBS_VERTICAL", 0x4u},
        // Date-time pickers.
        {"DTS_UPDOWN", 0x1u}, {"DTS_SHOWNONE", 0x2u}, {"DTS_SHORTDATEFORMAT", 0x0u},
        {"DTS_LONGDATEFORMAT", 0x4u}, {"DTS_TIMEFORMAT", 0x9u}, {"DTS_APPCANPARSE", 0x10u},
        {"DTS_RIGHTALIGN", 0x20u}, {"DTS_SHORTDATECENTURYFORMAT", 0xCu},
        // Animation controls.
        {"ACS_CENTER", 0x1u}, {"ACS_TRANSPARENT", 0x2u}, {"ACS_AUTOPLAY", 0x4u}, {"ACS_TIMER", 0x8u},
        // Common control styles.
        {"CCS_TOP", 0x1u}, {"CCS_NOMOVEY", 0x2u}, {"CCS_BOTTOM", 0x3u}, {"CCS_NORESIZE", 0x4u},
        {"CCS_NOPARENTALIGN", 0x8u}, {"CCS_ADJUSTABLE", 0x20u}, {"CCS_NODIVIDER", 0x40u},
    };
    // The reference stays valid for callers because the map is static and const.
    return table;
}

}  // namespace

// Looks up one style name without regard to case: "ws_child" becomes "WS_CHILD" and gives
// 0x40000000. The match is otherwise exact, so surrounding spaces, numbers such as "0x10" and
// expressions with "|" are not understood and must be handled by the caller. The result does not
// say which kind of style it is: WS_EX_TOPMOST and DS_FIXEDSYS both give 0x8, though one belongs
// in the extended style. Nor is the prefix checked against a control class; ES_NUMBER and
// ES_DISABLENOSCROLL share 0x2000.
std::optional<DWORD> StyleValue(std::string_view name)
{
    // A copy is needed both to change the case and because the map is searched with a std::string,
    // not a view. Each character goes to toupper as unsigned char, since a negative char value
    // would be undefined behaviour there.
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Taken by reference; plain auto would copy the whole map on each lookup.
    const auto& table = StyleTable();
    auto it = table.find(upper);
    // Unknown names, the empty one included, give nullopt and not 0, because 0 is a real value
    // here: WS_OVERLAPPED, BS_PUSHBUTTON and SS_LEFT all have it. Callers should therefore test
    // the optional itself and not the number inside.
    if (it == table.end())
        return std::nullopt;
    // Styles from an enumerated field cannot be freely combined by OR: BS_DEFPUSHBUTTON (0x1) with
    // BS_CHECKBOX (0x2) makes 0x3, which is BS_AUTOCHECKBOX. The value is returned as it stands,
    // and combining is left to the caller.
    return it->second;
}

}  // namespace tidemark::controls
