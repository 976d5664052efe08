#pragma once
// The clipboard, over the desktop's (QClipboard).
//
// Data handles are the layer's global memory (platform/base/GlobalMemory.h),
// bitmaps its HBITMAP. What SetClipboardData is given belongs to the
// clipboard from then on and is freed by the next EmptyClipboard; what
// GetClipboardData returns belongs to the clipboard too (copy it, never free
// it) and stays valid until the clipboard is next opened.
//
// CF_TEXT is GBK bytes, as the program's ANSI text is; the desktop sees
// Unicode text, converted at this edge. CF_UNICODETEXT is UTF-16. Either one
// set is readable as the other. CF_BITMAP and CF_DIB likewise stand for one
// picture. Registered formats (including "HTML Format") travel as their raw
// bytes; "HTML Format" is also offered to other programs as HTML, and their
// HTML reads as an "HTML Format" block (UTF-8, offsets filled in).
//
// Content another program put there that holds none of the asked format
// reads as NULL (IsClipboardFormatAvailable FALSE). Delayed rendering
// (SetClipboardData with a NULL handle) is not supported: it fails.
//
// Without a Qt application, or when called away from the application's
// thread, the clipboard is the process's own.

#include <string>
#include <string_view>

#include "platform/base/GlobalMemory.h"
#include "platform/base/WinTypes.h"

#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_OEMTEXT 7u
#define CF_DIB 8u
#define CF_UNICODETEXT 13u

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418u
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5u
#endif

// FALSE (ERROR_ACCESS_DENIED) while another thread has it open. Opening it
// again on the same thread succeeds. hWndNewOwner is recorded only.
BOOL OpenClipboard(HWND hWndNewOwner);
// FALSE (ERROR_CLIPBOARD_NOT_OPEN) when this thread has not opened it.
BOOL CloseClipboard();
// Drops every format (freeing what was set); needs the clipboard open.
BOOL EmptyClipboard();
// The handle on success; NULL when the clipboard is not open on this thread,
// the handle is NULL or names no block (bitmap for CF_BITMAP), or the format is 0.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// NULL when the clipboard is not open on this thread or holds no such data.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
// The same id (0xC000 and above) for names equal but for case; 0 for an
// empty or null name.
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
UINT RegisterClipboardFormat(LPCSTR lpszFormat);
// The name of a registered format; 0 for a standard or unknown format.
int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
HWND GetClipboardOwner();

namespace tidemark::window {

// Plain text through the calls above, for the layer's own controls (cut,
// copy and paste): UTF-8 in and out, CF_UNICODETEXT on the clipboard (so
// CF_TEXT readers get it as GBK). False, or empty text, when the clipboard
// is open elsewhere or holds no text.
bool SetClipboardText(std::string_view utf8, HWND owner = nullptr);
std::string GetClipboardText();

}  // namespace tidemark::window
