#pragma once
// The page commands (save the current page, save it under another name,
// open a page) and the page-style switch of the page frame's range
// 40500-40820. The page dialogs and the main frame's part of a style
// switch live above the frames; they come in through PageStyleHooks.

#include <functional>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;
struct PageInfo;

constexpr UINT PAGE_STYLE_COMMAND_FIRST = 40500;
constexpr UINT PAGE_STYLE_COMMAND_LAST = 40820;
constexpr UINT PAGE_STYLE_SWITCH_FIRST = 40613;
constexpr UINT PAGE_STYLE_SWITCH_LAST = 40623;

struct PageStyleHooks {
    // Opens a page by name through the page dialog (an empty name lets the
    // user pick one); the flag as the dialog takes it. The frame's own page
    // dialog without a hook.
    std::function<void(const CString& name, int flag)> openPageDialog;
    // Saves the current page under a new name (40502); the frame's own page
    // dialog without a hook.
    std::function<void(const CString& name, int flag)> savePageAs;
    // Asks for the name to save under ("页面另保存为..."): the working record
    // is shown and changed; true on OK. The program's page dialog without a hook.
    std::function<bool(PageInfo* working)> askPageName;
    // The main frame's part of a style switch once the other pages are closed
    // (its window mode, the new style's start page for the stock, its hot keys).
    std::function<void(CQKChildFrame& frame, const CString& stockText)> applyStyle;
};
void SetPageStyleHooks(PageStyleHooks hooks);

// One command of the range.
void DispatchPageStyleCommand(CQKChildFrame& frame, UINT id);

// 40504: the active page written to the page list and its file; false when
// nothing was saved.
bool SaveCurrentPage();
// 40505 once a name is chosen: refuses the current page's own name and an
// existing page the user does not want replaced; true when saved.
bool SavePageUnderName(const PageInfo& chosen);
// 40613-40623: the style of the index written as the current one and
// applied; false (with a run-log line) for an index outside the style list.
bool SwitchPageStyle(CQKChildFrame& frame, int index);
// Closes every page but this one and hands the rest to the main frame.
void ApplyWindowStyle(CQKChildFrame& frame);
