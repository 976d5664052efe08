#pragma once
// What the page frame's notifications reach outside the frames: windows of
// the settings, information and report subsystems, installed by their
// owners. A notification whose hook is missing does nothing visible.

#include <functional>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;
class CWnd;

struct FrameNotifyHooks {
    // The grid of the active page's table window refreshes a row (code 4);
    // FALSE when the page has no table window.
    std::function<BOOL(CQKChildFrame& active, LPARAM rowKey)> refreshTableRow;
    // The local data server indexes a market's stock list again (code 8).
    std::function<void(void* market)> reindexMarket;
    // The information-service grade wizard (codes 108 and 109).
    std::function<void(int mode)> showGradeWizard;
    // The closing prompt with its countdown, modal over the main window
    // (code 109): its result (1 confirmed) and the state it leaves.
    std::function<int(const CString& text, int countdown, int* state)> closePrompt;
    // The research-report window, created on first use, shown in mode 3
    // and started with the search record (code 111).
    std::function<void(void* search)> showResearchReports;
};
void SetFrameNotifyHooks(FrameNotifyHooks hooks);
const FrameNotifyHooks& GetFrameNotifyHooks();

// The program-wide set of pointers that code 7 takes pointers out of.
void AddNotifyPointer(void* pointer);
bool HasNotifyPointer(void* pointer);
