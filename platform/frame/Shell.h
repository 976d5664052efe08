#pragma once
// Shell pieces the frames need: opening documents and addresses with the
// desktop's handler, starting outside programs (never through a shell), the
// notification-area (tray) icon, and global hot keys.

#include "platform/window/WinUser.h"

// ShellExecute: "open" (or no verb) a document, folder or URL with the
// desktop's handler; an executable is started with the parameters split
// like a command line. The result is above 32 on success, else an error
// code (2 file not found, 31 no association).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd);
inline HINSTANCE ShellExecute(HWND h, LPCSTR op, LPCSTR file, LPCSTR params, LPCSTR dir, INT show)
{
    return ShellExecuteA(h, op, file, params, dir, show);
}

// Opens a web address with the desktop's handler, and nothing else: only
// http, https and ftp addresses and mailto links are taken, never a local
// file or a program. Above 32 on success; SE_ERR_ACCESSDENIED for any
// other text. With TIDEMARK_SHELL_OPEN_LOG set in the environment, the
// addresses the desktop would open are appended to that file, one a line,
// and nothing is launched (the end-to-end tests read it).
HINSTANCE OpenWebAddress(HWND hwnd, LPCSTR lpAddress);

// WinExec: starts the program of the command line (split like a command
// line, the first word the program) without a shell; above 31 on success.
#define ERROR_FILE_NOT_FOUND_WINEXEC 2
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

// ---------------------------------------------------------------------------
// Notification-area icon

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u
#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_INFO 0x00000010u

// The record is 488 bytes as the program stores it (szTip 128 bytes,
// szInfo 256, szInfoTitle 64; texts UTF-8).
struct NOTIFYICONDATAA {
    DWORD cbSize;
    uint32_t hWnd;  // window handle (32-bit, as the handle table hands them out)
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    uint32_t hIcon;  // icon handle value
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    UINT uTimeout;
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
static_assert(sizeof(NOTIFYICONDATAA) == 488, "the icon record is 488 bytes");
using NOTIFYICONDATA = NOTIFYICONDATAA;
using PNOTIFYICONDATAA = NOTIFYICONDATAA*;

// Adds, changes or removes the icon (uID of hWnd). Clicks come back to hWnd
// as uCallbackMessage with wParam uID and the mouse message in lParam.
// Without a system tray (headless) the icons are kept and TRUE returned.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
inline BOOL Shell_NotifyIcon(DWORD m, PNOTIFYICONDATAA d) { return Shell_NotifyIconA(m, d); }

// ---------------------------------------------------------------------------
// Hot keys

#define MOD_ALT 0x0001u
#define MOD_CONTROL 0x0002u
#define MOD_SHIFT 0x0004u
#define MOD_WIN 0x0008u
#define MOD_NOREPEAT 0x4000u

// Registers the key for the window: the key pressed anywhere in the program
// (and, best effort, while another program has the keyboard) posts
// WM_HOTKEY (wParam the id, lParam modifiers | key << 16). FALSE when the
// id or the key is already taken.
BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk);
BOOL UnregisterHotKey(HWND hWnd, int id);

namespace tidemark::frame {
// The hot key that the key-down message makes, checked before the message
// is dispatched: posts WM_HOTKEY and returns true when one matches.
bool DispatchHotKey(const MSG& msg);
// Test view of the tray: whether the icon exists and its tip.
bool TrayIconExists(HWND hWnd, UINT uID, char* tip = nullptr, int tipSize = 0);
}  // namespace tidemark::frame
