#pragma once
// The function commands the frames act on themselves, and the seams those
// actions reach the rest of the program through.

#include <functional>

#include "frames/FunctionCommands.h"
#include "platform/base/CString.h"

class CWnd;

// A screening run from over a report page shows its results on that page:
// its grid becomes the screening result grid ("条件选股结果") unless it is
// one already. The grid, or NULL when the active page is no report page.
CWnd* ShowScreeningResultPage(UINT command);

// The built-in action of an id, NULL when it has none.
const FunctionCommandHandler* FindBuiltInFunctionCommand(UINT id);

// The message boxes the commands show (the program's own box unless a test
// or a host puts another in place; an empty function restores it). Takes
// the owner, text, caption, type and the section that keeps a "do not show
// again" choice (may be NULL); answers the pressed button.
using FrameMessageBox = std::function<int(HWND owner, const CString& text, const char* caption, UINT type,
                                          const char* section)>;
void SetFrameMessageBox(FrameMessageBox box);
int ShowFrameMessageBox(HWND owner, const CString& text, const char* caption, UINT type,
                        const char* section = nullptr);

// Styles of the main window in and out of full screen.
constexpr DWORD FULL_SCREEN_STYLE = 0x80880000;
constexpr DWORD NORMAL_WINDOW_STYLE = 0x00CF0000;
// The keys of the main frame's status bar and main tool bar in its bar map.
constexpr UINT MAIN_STATUS_BAR_ID = 0x1003;
constexpr UINT MAIN_TOOL_BAR_ID = 30006;

// The main frame's floating drawing-tool bar (command 30007), which the
// shell makes on first use: toggle shows it when hidden and hides it when
// shown; visible answers 1 or 0, or -1 while the bar does not exist. Until
// the shell installs them the command does nothing and its item has no
// check; empty functions remove them.
struct DrawingToolBarHooks {
    std::function<void()> toggle;
    std::function<int()> visible;
};
void SetDrawingToolBarHooks(DrawingToolBarHooks hooks);
const DrawingToolBarHooks& GetDrawingToolBarHooks();

// 多日线 (30062) first asks for its period (the tools install the dialog);
// false when the user cancelled, and the command then ends. Without a
// prompt the command goes on at once.
void SetMultiPeriodPrompt(std::function<bool(CQKChildFrame& frame)> prompt);

// Copies "ColorTempl.cfg.bak" and "FontTempl.cfg.bak" of the folder over
// the schemes; true only when both copies succeeded.
bool RestoreDefaultSchemes(const CString& settingsFolder);
