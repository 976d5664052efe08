#pragma once
// The chat commands of the information menus: the outside chat library,
// when the program folder holds it and the profile does not switch it off,
// is bound once for the program and started with the quote site's stored
// login; a failure shows the library's error text and lets it go.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQkwinLib;
struct ChatLogin;

constexpr UINT CHAT_COMMAND_FIRST = 28503;
constexpr UINT CHAT_COMMAND_LAST = 28505;

// TRUE when the chat library lies in the program folder (under its own
// name or the name it is built under here) and the program profile's
// "system"/"聊天精灵" is not 0.
BOOL IsChatAvailable();

// The stored login of the quote site (section "行情站点信息" of the site
// configuration: its current user, the password only when it is saved,
// and the proxy keys). NULL reads "Communication.ini" of the settings folder.
ChatLogin ReadChatLogin(const char* siteFile = nullptr);

// Runs the chat command; TRUE when the chat library started.
BOOL RunChatCommand(HWND owner);

// The program-wide binding while it lives (NULL before the first use and after a failure).
CQkwinLib* GetChatLibrary();
// Unregisters and lets the library go (program end).
void ReleaseChatLibrary();
