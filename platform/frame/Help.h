#pragma once
// Help files: WinHelp and HtmlHelp open the file with the desktop's handler
// for its kind (a browser or viewer for .chm, .htm, .txt), at its start: the
// topic, context or key asked for is not looked up, as no Linux viewer takes
// them. Without a handler for the kind nothing opens and the call fails.
// Closing requests (HELP_QUIT, HH_CLOSE_ALL) succeed and do nothing: the
// viewer is a program of its own.

#include <functional>
#include <string>

#include "platform/window/WinUser.h"

#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_INDEX 0x0003u
#define HELP_CONTENTS 0x0003u
#define HELP_HELPONHELP 0x0004u
#define HELP_SETINDEX 0x0005u
#define HELP_SETCONTENTS 0x0005u
#define HELP_CONTEXTPOPUP 0x0008u
#define HELP_FORCEFILE 0x0009u
#define HELP_FINDER 0x000Bu
#define HELP_WM_HELP 0x000Cu
#define HELP_KEY 0x0101u
#define HELP_COMMAND 0x0102u
#define HELP_PARTIALKEY 0x0105u

#define HH_DISPLAY_TOPIC 0x0000u
#define HH_HELP_FINDER 0x0000u
#define HH_DISPLAY_TOC 0x0001u
#define HH_DISPLAY_INDEX 0x0002u
#define HH_DISPLAY_SEARCH 0x0003u
#define HH_HELP_CONTEXT 0x000Fu
#define HH_CLOSE_ALL 0x0012u

// TRUE when the help file was handed to a viewer. The file is a path as the
// program writes them (backslashes, any case); it must exist.
BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
inline BOOL WinHelp(HWND h, LPCSTR file, UINT command, ULONG_PTR data) { return WinHelpA(h, file, command, data); }

// The file part of the name counts ("help.chm::/topic.htm>main" opens
// help.chm). There is no help window of the program's own, so the result is
// always NULL; whether the file opened shows in GetLastError (0 when it did).
HWND HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData);
inline HWND HtmlHelp(HWND h, LPCSTR file, UINT command, DWORD_PTR data) { return HtmlHelpA(h, file, command, data); }

namespace tidemark::frame {
// Who opens a help file (the native path); true when it opened. The default
// hands it to the desktop. Tests put a recorder here so that no viewer starts.
using HelpOpener = std::function<bool(const std::string& nativePath)>;
void SetHelpOpener(HelpOpener opener);  // null restores the default
}  // namespace tidemark::frame
