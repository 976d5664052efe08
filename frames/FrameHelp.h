#pragma once
// The page frame's help: the help file, the help mode that explains what is
// clicked next, and the online-help item's text from the program profile.

#include <functional>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CCmdUI;
class CQKChildFrame;

constexpr UINT HELP_TOPICS_COMMAND = 30658;
constexpr UINT ONLINE_HELP_COMMAND = 30659;
constexpr UINT CONTEXT_HELP_COMMAND = 57669;
// The help-mode bit of the public data's system flag word.
constexpr uint32_t SYSTEM_FLAG_HELP_MODE = 0x10000000;

struct FrameHelpHooks {
    // Opens a document with the desktop's handler (ShellExecute "open"
    // without a hook).
    std::function<void(const CString& path)> openDocument;
    // Asks the server for the help file and shows the download prompt;
    // nothing without a hook.
    std::function<void(CQKChildFrame& frame)> downloadHelp;
    // Whether a channel is connected (the program's manager without a hook).
    std::function<bool()> connected;
};
void SetFrameHelpHooks(FrameHelpHooks hooks);

// "help.chm" of the settings folder opened; without it the user is asked to
// download it, which needs a connection.
void ShowHelpTopics(CQKChildFrame& frame);
// Help mode on or off; with Shift held, turning it on explains the spot
// under the cursor at once (a click there, in the target's own coordinates).
void ToggleContextHelp(CQKChildFrame& frame);
// The online-help item's text: the profile's "网上帮助" indented to line up
// with the other items (two spaces before a double-byte text, else three);
// empty when the profile has none.
CString OnlineHelpItemText(const CString& profileText);
void UpdateOnlineHelpItem(CCmdUI* ui);
