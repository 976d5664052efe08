#pragma once
// Dialog boxes and message boxes: the dialog class "#32770" and its default
// procedure, dialogs made from templates (by resource id or in memory),
// modal and modeless, the dialog keyboard (IsDialogMessage), dialog items,
// dialog units, and the message box.
//
// Templates by id come from resources/dialogs/<id>.dlg (see
// DialogTemplate.h); in-memory templates use the binary DLGTEMPLATE layout
// (texts UTF-16), as code that builds its own templates writes them.

#include "platform/controls/WinControls.h"

// ---------------------------------------------------------------------------
// Dialog styles and messages

#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// The high word of DM_GETDEFID's answer when the dialog has a default button.
#define DC_HASDEFID 0x534B

// The window class of dialogs.
#define WC_DIALOG "#32770"
#define WC_DIALOG_ATOM 0x8002u

// ---------------------------------------------------------------------------
// Binary templates (in memory): each record is followed by its variable
// parts (menu, class, title as 0xFFFF + ordinal or a NUL-terminated UTF-16
// text; the font when DS_SETFONT); item records start on DWORD boundaries.

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18);
static_assert(sizeof(DLGITEMTEMPLATE) == 18);
using LPDLGTEMPLATE = DLGTEMPLATE*;
using LPCDLGTEMPLATE = const DLGTEMPLATE*;
using LPDLGTEMPLATEA = DLGTEMPLATE*;
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;
using LPDLGITEMTEMPLATE = DLGITEMTEMPLATE*;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// Dialogs

// Modeless: the dialog window, or null when the template cannot be found.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam);
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);
// Modal: disables the owner, runs until EndDialog, returns its result
// (-1 when the dialog cannot be made).
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);
// Ends a modal dialog with the result (it is hidden; DialogBox destroys it).
BOOL EndDialog(HWND dialog, INT_PTR result);

// The default processing of dialog windows: calls the dialog procedure
// first (DWLP_DLGPROC) and falls back to the dialog manager.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog keyboard for a message meant for the dialog or one of its
// controls: Tab and Shift+Tab, arrows within groups, Enter as the default
// button, Esc as IDCANCEL, mnemonics. TRUE when the message was handled
// (dispatched or consumed).
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The item's text as a number; *translated is FALSE for a text that is no
// (or no representable) number.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the radio button `checkId` and clears the others from first to last.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog units to pixels in the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// Base units of the system dialog font: LOWORD width, HIWORD height.
LONG GetDialogBaseUnits();

// ---------------------------------------------------------------------------
// Message boxes

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_USERICON 0x00000080u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_NOFOCUS 0x00008000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define MB_RTLREADING 0x00100000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u
#define MB_MISCMASK 0x0000C000u

#define IDTRYAGAIN 10
#define IDCONTINUE 11
#define IDTIMEOUT 32000

// A modal dialog of class "#32770" owned by the window (its top-level
// window), titled with the caption ("Error" when null), with the text in a
// static of id 0xFFFF, the icon in a static of id 20 and the buttons of the
// type with their command ids. Returns the id of the button pressed; Esc
// and the close box give IDCANCEL where the box has a Cancel button (IDOK
// for a lone OK button) and nothing otherwise. Tests answer it through
// platform/testing/Dialogs.h.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD languageId);
BOOL MessageBeep(UINT type);

// ---------------------------------------------------------------------------
// Names without the A suffix.

inline HWND CreateDialogParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d, LPARAM l)
{
    return CreateDialogParamA(i, t, p, d, l);
}
inline HWND CreateDialog(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d) { return CreateDialogParamA(i, t, p, d, 0); }
inline HWND CreateDialogIndirectParam(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC d, LPARAM l)
{
    return CreateDialogIndirectParamA(i, t, p, d, l);
}
inline HWND CreateDialogIndirect(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC d)
{
    return CreateDialogIndirectParamA(i, t, p, d, 0);
}
inline INT_PTR DialogBoxParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d, LPARAM l)
{
    return DialogBoxParamA(i, t, p, d, l);
}
inline INT_PTR DialogBox(HINSTANCE i, LPCSTR t, HWND p, DLGPROC d) { return DialogBoxParamA(i, t, p, d, 0); }
inline INT_PTR DialogBoxIndirectParam(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC d, LPARAM l)
{
    return DialogBoxIndirectParamA(i, t, p, d, l);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC d)
{
    return DialogBoxIndirectParamA(i, t, p, d, 0);
}
inline LRESULT DefDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(d, m, w, l); }
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
inline BOOL SetDlgItemText(HWND d, int id, LPCSTR t) { return SetDlgItemTextA(d, id, t); }
inline UINT GetDlgItemText(HWND d, int id, LPSTR t, int n) { return GetDlgItemTextA(d, id, t, n); }
inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l)
{
    return SendDlgItemMessageA(d, id, m, w, l);
}
inline int MessageBox(HWND o, LPCSTR t, LPCSTR c, UINT type) { return MessageBoxA(o, t, c, type); }
inline int MessageBoxEx(HWND o, LPCSTR t, LPCSTR c, UINT type, WORD lang) { return MessageBoxExA(o, t, c, type, lang); }
