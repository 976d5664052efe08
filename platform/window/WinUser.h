#pragma once
// Windows, messages, timers and input state in the shapes the program's code
// is written against: the message and style constants, the message records,
// and the window and message functions. Window handles are small 32-bit
// numbers from one process-wide table; each window belongs to the thread that
// created it, and messages to it are handled on that thread.
//
// Text is UTF-8; lengths and buffer sizes count bytes.

#include "platform/base/WinTypes.h"

using PDWORD_PTR = DWORD_PTR*;

// ---------------------------------------------------------------------------
// Messages

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETREDRAW 0x000Bu
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUERYENDSESSION 0x0011u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SYSCOLORCHANGE 0x0015u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETTINGCHANGE 0x001Au
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001Cu
#define WM_CANCELMODE 0x001Fu
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
#define WM_CHILDACTIVATE 0x0022u
#define WM_GETMINMAXINFO 0x0024u
#define WM_NEXTDLGCTL 0x0028u
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#define WM_VKEYTOITEM 0x002Eu
#define WM_CHARTOITEM 0x002Fu
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_QUERYDRAGICON 0x0037u
#define WM_COMPAREITEM 0x0039u
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_COPYDATA 0x004Au
#define WM_KEYF1 0x004Du
#define WM_NOTIFY 0x004Eu
#define WM_HELP 0x0053u
#define WM_NOTIFYFORMAT 0x0055u
#define WM_CONTEXTMENU 0x007Bu
#define WM_STYLECHANGING 0x007Cu
#define WM_STYLECHANGED 0x007Du
#define WM_GETICON 0x007Fu
#define WM_SETICON 0x0080u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCCALCSIZE 0x0083u
#define WM_NCHITTEST 0x0084u
#define WM_NCPAINT 0x0085u
#define WM_NCACTIVATE 0x0086u
#define WM_GETDLGCODE 0x0087u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCLBUTTONUP 0x00A2u
#define WM_NCLBUTTONDBLCLK 0x00A3u
#define WM_NCRBUTTONDOWN 0x00A4u
#define WM_NCRBUTTONUP 0x00A5u
#define WM_NCRBUTTONDBLCLK 0x00A6u
#define WM_NCMBUTTONDOWN 0x00A7u
#define WM_NCMBUTTONUP 0x00A8u
#define WM_NCMBUTTONDBLCLK 0x00A9u
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
// WM_CHAR carries the character's Unicode code point in wParam, also for
// Chinese input from an input method (one message per character, never two
// GBK bytes); code that wants the GBK bytes converts the code point.
#define WM_CHAR 0x0102u
#define WM_DEADCHAR 0x0103u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_SYSDEADCHAR 0x0107u
#define WM_KEYLAST 0x0109u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_INITMENU 0x0116u
#define WM_INITMENUPOPUP 0x0117u
#define WM_SYSTIMER 0x0118u  // the system's own timer (caret blink); counts as an idle message
#define WM_MENUSELECT 0x011Fu
#define WM_MENUCHAR 0x0120u
#define WM_ENTERIDLE 0x0121u
#define WM_CTLCOLORMSGBOX 0x0132u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSCROLLBAR 0x0137u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_MOUSEHWHEEL 0x020Eu
#define WM_MOUSELAST 0x020Eu
#define WM_PARENTNOTIFY 0x0210u
#define WM_ENTERMENULOOP 0x0211u
#define WM_EXITMENULOOP 0x0212u
#define WM_SIZING 0x0214u
#define WM_CAPTURECHANGED 0x0215u
#define WM_MOVING 0x0216u
#define WM_MDICREATE 0x0220u
#define WM_MDIDESTROY 0x0221u
#define WM_MDIACTIVATE 0x0222u
#define WM_MDIRESTORE 0x0223u
#define WM_MDINEXT 0x0224u
#define WM_MDIMAXIMIZE 0x0225u
#define WM_MDITILE 0x0226u
#define WM_MDICASCADE 0x0227u
#define WM_MDIICONARRANGE 0x0228u
#define WM_MDIGETACTIVE 0x0229u
#define WM_MDISETMENU 0x0230u
#define WM_ENTERSIZEMOVE 0x0231u
#define WM_EXITSIZEMOVE 0x0232u
#define WM_DROPFILES 0x0233u
#define WM_MDIREFRESHMENU 0x0234u
#define WM_NCMOUSEHOVER 0x02A0u
#define WM_MOUSEHOVER 0x02A1u
#define WM_NCMOUSELEAVE 0x02A2u
#define WM_MOUSELEAVE 0x02A3u
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u
#define WM_HOTKEY 0x0312u
#define WM_PRINT 0x0317u
#define WM_PRINTCLIENT 0x0318u

// Messages private to the class library's frame and loop machinery.
#define WM_QUERYAFXWNDPROC 0x0360u
#define WM_SIZEPARENT 0x0361u
#define WM_SETMESSAGESTRING 0x0362u
#define WM_IDLEUPDATECMDUI 0x0363u
#define WM_INITIALUPDATE 0x0364u
#define WM_COMMANDHELP 0x0365u
#define WM_HELPHITTEST 0x0366u
#define WM_EXITHELPMODE 0x0367u
#define WM_RECALCPARENT 0x0368u
#define WM_SIZECHILD 0x0369u
#define WM_KICKIDLE 0x036Au
#define WM_QUERYCENTERWND 0x036Bu
#define WM_DISABLEMODAL 0x036Cu
#define WM_FLOATSTATUS 0x036Du
#define WM_ACTIVATETOPLEVEL 0x036Eu

#define WM_USER 0x0400u
#define WM_APP 0x8000u
// A parent hands WM_COMMAND, WM_NOTIFY and the owner-draw and colour
// messages back to the child control that sent them, at this offset.
#define WM_REFLECT_BASE 0xBC00u
// RegisterWindowMessage hands out numbers from here up.
#define TM_FIRST_REGISTERED_MESSAGE 0xC000u

// ---------------------------------------------------------------------------
// Styles

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_MDICHILD 0x00000040u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_RIGHT 0x00001000u
#define WS_EX_LEFT 0x00000000u
#define WS_EX_RTLREADING 0x00002000u
#define WS_EX_LTRREADING 0x00000000u
#define WS_EX_LEFTSCROLLBAR 0x00004000u
#define WS_EX_RIGHTSCROLLBAR 0x00000000u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOACTIVATE 0x08000000u
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// Special window handles.
#define HWND_DESKTOP (static_cast<HWND>(nullptr))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xFFFF)))
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// Get/SetWindowLong indexes; non-negative indexes address the class's extra bytes.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// Dialog extra bytes (the class "#32770" reserves them).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(void*)))
#define DLGWINDOWEXTRA 30

// GetWindow relations.
#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_OWNER 4u
#define GW_CHILD 5u
#define GW_ENABLEDPOPUP 6u

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// WM_SIZE kinds.
#define SIZE_RESTORED 0u
#define SIZE_MINIMIZED 1u
#define SIZE_MAXIMIZED 2u

// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_RESTORE 0xF120u
#define SC_CONTEXTHELP 0xF180u

// PeekMessage options.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// SendMessageTimeout options.
#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u  // serve no incoming sends while waiting
#define SMTO_ABORTIFHUNG 0x0002u
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008u

// Codes in wParam of WM_ENTERIDLE and WM_KICKIDLE.
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

// Dialog and message-box results and the standard command ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Notification codes of the standard controls, carried in the high word of
// WM_COMMAND's wParam.
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// ---------------------------------------------------------------------------
// Virtual keys and mouse-key flags

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u

#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#define ERROR_INVALID_MESSAGE 1002u

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// ---------------------------------------------------------------------------
// Records

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
using PMSG = MSG*;

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCTA = CREATESTRUCTA*;
using LPCREATESTRUCT = CREATESTRUCTA*;

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
using WNDCLASS = WNDCLASSA;
using LPWNDCLASSA = WNDCLASSA*;
using LPWNDCLASS = WNDCLASSA*;

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
using WNDCLASSEX = WNDCLASSEXA;

// Header of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};
using LPSTYLESTRUCT = STYLESTRUCT*;

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};
using LPNCCALCSIZE_PARAMS = NCCALCSIZE_PARAMS*;

struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

using HDROP = HANDLE;

// ---------------------------------------------------------------------------
// Window classes and windows

ATOM RegisterClassA(const WNDCLASSA* wndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* wndClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass);
int GetClassNameA(HWND hWnd, LPSTR className, int maxCount);

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the window's owned windows, then sends WM_DESTROY to it and to its
// children (parents before children), then WM_NCDESTROY to its children and
// to it (children before parents). The handle is invalid afterwards. Only the
// window's own thread may destroy it.
BOOL DestroyWindow(HWND hWnd);
// TRUE while the handle names a window that has not finished its destruction.
BOOL IsWindow(HWND hWnd);

LRESULT DefWindowProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtrA(HWND hWnd, int index);
// Only the window's own thread may replace its window procedure.
LONG_PTR SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value);
LONG GetWindowLongA(HWND hWnd, int index);
LONG SetWindowLongA(HWND hWnd, int index, LONG value);

// For a child its parent; for a top-level window its owner (as on Windows).
HWND GetParent(HWND hWnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hWnd, UINT relation);
HWND GetTopWindow(HWND hWnd);
inline HWND GetNextWindow(HWND hWnd, UINT relation) { return GetWindow(hWnd, relation); }
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hWnd);
BOOL IsChild(HWND parent, HWND hWnd);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId);

BOOL SetWindowTextA(HWND hWnd, LPCSTR text);
int GetWindowTextA(HWND hWnd, LPSTR text, int maxCount);
int GetWindowTextLengthA(HWND hWnd);

// Window properties; names compare without regard to case.
BOOL SetPropA(HWND hWnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hWnd, LPCSTR name);
HANDLE RemovePropA(HWND hWnd, LPCSTR name);

BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);

// Showing, geometry, painting, focus, capture and the mouse: see the display
// section below.

// ---------------------------------------------------------------------------
// Messages

// Registers a message name: the same number for the same name (without
// regard to case) everywhere in the process, from 0xC000 up; 0 for an empty name.
UINT RegisterWindowMessageA(LPCSTR name);

// Same thread: calls the window procedure at once. Another thread: waits
// until the window's thread has handled the message and returns its result,
// handling messages sent to this thread meanwhile (the GUI thread also lets
// Qt deliver paint and input for other threads' windows, so a window the
// other thread shows while handling the message can be answered; input for
// its own windows waits in its queue). 0 for a window that does not exist
// (or ends while the message waits).
LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessage with a limit in milliseconds; FALSE when the limit passed
// (the message is still handled later) or the window does not exist.
LRESULT SendMessageTimeoutA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
// Same thread: as SendMessage. Another thread: the message is handled there
// as a sent message (before its posted ones) and the call returns at once.
BOOL SendNotifyMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// A NULL window posts to the calling thread.
BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Retrieval order: messages sent from other threads are handled first, then
// posted messages in the order they were posted, then WM_QUIT, then WM_PAINT,
// then WM_TIMER. GetMessage returns 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits until a message is available (sent messages are handled meanwhile).
BOOL WaitMessage();
// Posts WM_CHAR (WM_SYSCHAR) for a key-down message that makes a character.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// TRUE while the calling thread handles a message sent from another thread.
BOOL InSendMessage();
DWORD GetMessageTime();

// Timers. With a window, the id names the timer (an existing timer of the same
// window and id is replaced and restarted); without one, the id of a new
// thread timer is returned. WM_TIMER comes when the queue is otherwise empty,
// at most one per timer at a time; with a TIMERPROC, DispatchMessage calls it
// instead of the window procedure. KillTimer also drops a WM_TIMER not yet
// retrieved.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);

// ---------------------------------------------------------------------------
// Display: showing, geometry, painting, focus, capture, the mouse and cursors.
// Every window that is not message-only has a display (see Display.h for how
// it is built on Qt). Coordinates: a window rectangle is in screen
// coordinates for GetWindowRect and in the parent's client coordinates when a
// child is placed (MoveWindow, SetWindowPos); a client rectangle starts at (0, 0).

#ifndef MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#endif

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400u
#define SWP_NOCLIENTSIZE 0x0800u  // set in WM_WINDOWPOSCHANGED: the client size did not change
#define SWP_NOCLIENTMOVE 0x1000u  // set in WM_WINDOWPOSCHANGED: the client area did not move
#define SWP_DEFERERASE 0x2000u
#define SWP_ASYNCWINDOWPOS 0x4000u

#define SW_FORCEMINIMIZE 11
#define SIZE_MAXSHOW 3u
#define SIZE_MAXHIDE 4u

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

// ScrollWindowEx flags.
#define SW_SCROLLCHILDREN 0x0001u
#define SW_INVALIDATE 0x0002u
#define SW_ERASE 0x0004u

// WM_SIZING edges.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// WM_SETICON and WM_GETICON.
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2

// WM_NCHITTEST results.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// WM_MOUSEACTIVATE results and WM_ACTIVATE states.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Mouse wheel and extra buttons.
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<short>(HIWORD(w)))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))
#define MK_XBUTTON1 0x0020u
#define MK_XBUTTON2 0x0040u
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_OEM_102 0xE2
#define VK_PROCESSKEY 0xE5

// Key message flags: the high word of lParam, as OnKeyDown's nFlags has it
// (bits 0-7 the scan code).
#define KF_EXTENDED 0x0100u
#define KF_DLGMODE 0x0800u
#define KF_MENUMODE 0x1000u
#define KF_ALTDOWN 0x2000u
#define KF_REPEAT 0x4000u
#define KF_UP 0x8000u

#define MAPVK_VK_TO_VSC 0u
#define MAPVK_VSC_TO_VK 1u
#define MAPVK_VK_TO_CHAR 2u
#define MAPVK_VSC_TO_VK_EX 3u

// TrackMouseEvent.
#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_NONCLIENT 0x00000010u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;

// AnimateWindow.
#define AW_HOR_POSITIVE 0x00000001u
#define AW_HOR_NEGATIVE 0x00000002u
#define AW_VER_POSITIVE 0x00000004u
#define AW_VER_NEGATIVE 0x00000008u
#define AW_CENTER 0x00000010u
#define AW_HIDE 0x00010000u
#define AW_ACTIVATE 0x00020000u
#define AW_SLIDE 0x00040000u
#define AW_BLEND 0x00080000u

// ChildWindowFromPointEx and GetAncestor.
#define CWP_ALL 0x0000u
#define CWP_SKIPINVISIBLE 0x0001u
#define CWP_SKIPDISABLED 0x0002u
#define CWP_SKIPTRANSPARENT 0x0004u
#define GA_PARENT 1u
#define GA_ROOT 2u
#define GA_ROOTOWNER 3u

// The system cursors (LoadCursor with a null instance, or any instance when
// the program has no cursor resource of that id).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

// Window placement: 44 bytes, as the program stores it (rcNormalPosition in
// the coordinates of the work area, which starts at the screen's origin here).
#define WPF_SETMINPOSITION 0x0001u
#define WPF_RESTORETOMAXIMIZED 0x0002u
#define WPF_ASYNCWINDOWPLACEMENT 0x0004u
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the stored placement record is 44 bytes");
using LPWINDOWPLACEMENT = WINDOWPLACEMENT*;
using PWINDOWPLACEMENT = WINDOWPLACEMENT*;

// Showing. ShowWindow sends WM_SHOWWINDOW when the visibility changes, moves
// between the normal, minimised and maximised states (WM_SIZE with SIZE_*),
// and activates top-level windows unless the command says not to; it returns
// whether the window was visible before. A hidden top-level window keeps
// painting into its own image; a hidden child draws nothing.
BOOL ShowWindow(HWND hWnd, int command);
// TRUE when the window and all its parents have WS_VISIBLE.
BOOL IsWindowVisible(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
// Shows or hides at once (AW_HIDE hides); the animation is not played. FALSE
// when the window is already in the asked state, as on Windows.
BOOL AnimateWindow(HWND hWnd, DWORD time, DWORD flags);

// Geometry.
BOOL GetWindowRect(HWND hWnd, LPRECT rect);  // screen coordinates
BOOL GetClientRect(HWND hWnd, LPRECT rect);  // (0, 0, width, height)
BOOL ScreenToClient(HWND hWnd, LPPOINT point);
BOOL ClientToScreen(HWND hWnd, LPPOINT point);
// Maps points between the client coordinates of two windows (null: the
// screen); returns the offset, x in the low word and y in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Sends WM_WINDOWPOSCHANGING (WM_GETMINMAXINFO for sizable windows),
// WM_NCCALCSIZE when the size or frame changes, then WM_WINDOWPOSCHANGED,
// whose default processing sends WM_MOVE and WM_SIZE. Uncovered parts are
// invalidated unless SWP_NOREDRAW. A top-level window is activated unless
// SWP_NOACTIVATE.
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hWnd);
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement);
// The window rectangle for a client rectangle under the given styles.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
// The screen: a window of its own, the size GetSystemMetrics reports.
HWND GetDesktopWindow();
HWND GetAncestor(HWND hWnd, UINT flags);
// The deepest visible, enabled window under a screen point (a window
// answering WM_NCHITTEST with HTTRANSPARENT lets the one below have it).
HWND WindowFromPoint(POINT point);
// The child of the window containing a point in its client coordinates, the
// window itself when no child does, null when the point lies outside.
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

// Painting. Each window keeps an update region (client coordinates); WM_PAINT
// comes when the thread's queue is otherwise empty, parents before their
// children, until BeginPaint (or ValidateRect) empties it. Invalidating a
// window without WS_CLIPCHILDREN invalidates the children under the area too.
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hWnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hWnd, const RECT* rect);
BOOL ValidateRgn(HWND hWnd, HRGN region);
// With erase, a pending background erase is done now (WM_ERASEBKGND).
BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hWnd, HRGN region, BOOL erase);
// Sends WM_PAINT at once to the window and its children that need painting.
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags);
// Moves pixels of the client area in the window's image and invalidates what
// the move uncovered.
BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* rect, const RECT* clip);
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags);
BOOL LockWindowUpdate(HWND hWnd);
BOOL FlashWindow(HWND hWnd, BOOL invert);

// Focus and activation (answered per thread, as on Windows: a thread sees only
// its own windows; one person's keyboard, so one focus among all threads). SetFocus sends WM_KILLFOCUS to the old focus and
// WM_SETFOCUS to the new one, activating its top-level window first
// (WM_NCACTIVATE, WM_ACTIVATE and, when the program becomes active,
// WM_ACTIVATEAPP). Disabling or hiding the focus window takes the focus away.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();

// Mouse capture: while set, mouse messages go to the capturing window (in its
// client coordinates, even outside it). Changing or releasing it sends
// WM_CAPTURECHANGED to the window that loses it.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
// WM_MOUSELEAVE once the mouse leaves the window, WM_MOUSEHOVER once it rests.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
inline BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

// Cursors: by resource id (resources/cursors) or the system cursors (IDC_*);
// the same handle for the same id. Best effort under a display: ClipCursor
// keeps the pointer inside by moving it back.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
inline HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display count: the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);
BOOL DestroyCursor(HCURSOR cursor);

// The scan code of a virtual key and back (US keyboard), and the character
// a key makes.
UINT MapVirtualKeyA(UINT code, UINT mapType);
inline UINT MapVirtualKey(UINT code, UINT mapType) { return MapVirtualKeyA(code, mapType); }
// The cursor position of the last message retrieved (x low word, y high word).
DWORD GetMessagePos();

// ---------------------------------------------------------------------------
// Input state (fed by the display layer; tests set it directly)

// High bit: the key is down; low bit: a toggle key (Caps Lock ...) is on.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
// The state of all 256 keys as GetKeyState reports them (0x80 down, 0x01
// toggled). SetKeyboardState changes what GetKeyState reports until input
// changes it again; a generic modifier entry (VK_SHIFT, VK_CONTROL, VK_MENU)
// given as up also lifts its left and right keys, so that saving the state,
// clearing VK_CONTROL and restoring it afterwards works as callers expect.
BOOL GetKeyboardState(PBYTE keyState);
BOOL SetKeyboardState(const BYTE* keyState);
BOOL GetCursorPos(LPPOINT point);
// Moves the pointer (kept inside ClipCursor's rectangle); the window under it
// gets a WM_MOUSEMOVE.
BOOL SetCursorPos(int x, int y);

namespace tidemark::window {
void SetKeyDown(int virtualKey, bool down);
void SetKeyToggled(int virtualKey, bool on);
void ResetInputState();
}  // namespace tidemark::window

// ---------------------------------------------------------------------------
// Thread hooks. A hook sees what its own thread retrieves, sends and creates;
// the thread id given must be 0 or the calling thread's (hooks of other
// threads and global hooks are not offered). Each thread keeps one chain per
// kind, newest first; a hook passes an event on with CallNextHookEx.

struct HHOOK__ { int unused; };
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

#define WH_MSGFILTER (-1)
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_KEYBOARD 2
#define WH_MOUSE 7

#define HC_ACTION 0
#define HC_NOREMOVE 3
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

#define HCBT_ACTIVATE 5
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_SETFOCUS 9

struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
};
using LPMOUSEHOOKSTRUCT = MOUSEHOOKSTRUCT*;

struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

struct CBT_CREATEWNDA {
    CREATESTRUCTA* lpcs;
    HWND hwndInsertAfter;
};
using CBT_CREATEWND = CBT_CREATEWNDA;

struct CBTACTIVATESTRUCT {
    BOOL fMouse;
    HWND hWndActive;
};

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
inline HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE instance, DWORD threadId)
{
    return SetWindowsHookExA(idHook, proc, instance, threadId);
}
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Calls the thread's WH_MSGFILTER chain (modal loops do so for each message);
// TRUE when a hook handled the message.
BOOL CallMsgFilterA(LPMSG msg, int code);
inline BOOL CallMsgFilter(LPMSG msg, int code) { return CallMsgFilterA(msg, code); }


// ---------------------------------------------------------------------------
// Scroll bars: a window's own (WS_VSCROLL / WS_HSCROLL, drawn in its frame)
// and the scroll bar control (SB_CTL, through its SBM_ messages).
// Shared with the controls layer's header: whichever comes first defines them.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBS_TOPALIGN 0x0002u
#define SBS_LEFTALIGN 0x0002u
#define SBS_BOTTOMALIGN 0x0004u
#define SBS_RIGHTALIGN 0x0004u
#define SBS_SIZEBOX 0x0008u
#define SBS_SIZEGRIP 0x0010u

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_BOTH 0x0003u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_DOWN 0x0002u
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// A new window's bars run from 0 to 100. Setting the range or page shows a
// bar that has something to scroll and hides one that has not (with
// SIF_DISABLENOSCROLL it stays, its arrows disabled). The position is kept
// within [nMin, nMax - max(nPage - 1, 0)]. SetScrollInfo returns the position.
int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi);
// The previous position.
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL redraw);
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL redraw);
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
// ESB_ flags; FALSE when the arrows were in that state already.
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// ---------------------------------------------------------------------------
// The names without the A suffix, as the program's code writes them.

inline ATOM RegisterClass(const WNDCLASSA* wndClass) { return RegisterClassA(wndClass); }
inline ATOM RegisterClassEx(const WNDCLASSEXA* wndClass) { return RegisterClassExA(wndClass); }
inline BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) { return UnregisterClassA(className, instance); }
inline BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass)
{
    return GetClassInfoA(instance, className, wndClass);
}
inline int GetClassName(HWND hWnd, LPSTR className, int maxCount) { return GetClassNameA(hWnd, className, maxCount); }
inline HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
inline LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, message, wParam, lParam);
}
inline LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(proc, hWnd, message, wParam, lParam);
}
inline LONG_PTR GetWindowLongPtr(HWND hWnd, int index) { return GetWindowLongPtrA(hWnd, index); }
inline LONG_PTR SetWindowLongPtr(HWND hWnd, int index, LONG_PTR value) { return SetWindowLongPtrA(hWnd, index, value); }
inline LONG GetWindowLong(HWND hWnd, int index) { return GetWindowLongA(hWnd, index); }
inline LONG SetWindowLong(HWND hWnd, int index, LONG value) { return SetWindowLongA(hWnd, index, value); }
inline HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowA(className, windowName); }
inline BOOL SetWindowText(HWND hWnd, LPCSTR text) { return SetWindowTextA(hWnd, text); }
inline int GetWindowText(HWND hWnd, LPSTR text, int maxCount) { return GetWindowTextA(hWnd, text, maxCount); }
inline int GetWindowTextLength(HWND hWnd) { return GetWindowTextLengthA(hWnd); }
inline BOOL SetProp(HWND hWnd, LPCSTR name, HANDLE data) { return SetPropA(hWnd, name, data); }
inline HANDLE GetProp(HWND hWnd, LPCSTR name) { return GetPropA(hWnd, name); }
inline HANDLE RemoveProp(HWND hWnd, LPCSTR name) { return RemovePropA(hWnd, name); }
inline UINT RegisterWindowMessage(LPCSTR name) { return RegisterWindowMessageA(name); }
inline LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(hWnd, message, wParam, lParam);
}
inline LRESULT SendMessageTimeout(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                  PDWORD_PTR result)
{
    return SendMessageTimeoutA(hWnd, message, wParam, lParam, flags, timeout, result);
}
inline BOOL SendNotifyMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendNotifyMessageA(hWnd, message, wParam, lParam);
}
inline BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageA(hWnd, message, wParam, lParam);
}
inline BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostThreadMessageA(threadId, message, wParam, lParam);
}
inline BOOL GetMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    return GetMessageA(msg, hWnd, filterMin, filterMax);
}
inline BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    return PeekMessageA(msg, hWnd, filterMin, filterMax, removeFlags);
}
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }
