#pragma once
// The program's data is loaded by its first page frame, not by the
// application: the market tables, the local data server's connection and
// the communication channels, once per process, before any page asks for
// data.

#include <cstdint>
#include <functional>

#include "platform/base/WinTypes.h"

class CQKChildFrame;
class CWnd;

// Runs once per process: 1 on the first call, 0 on every later one. The
// local data server's answers go to the main window (the frame itself when
// there is none), which passes them on to the active page.
int InitProgramData(CQKChildFrame* frame, CWnd* mainWindow);
BOOL IsProgramDataInitialised();

// Opens the local data server's connection for the owner window (closing a
// previous one) and gives it to the program's request sender; the handle,
// 0 when it could not be opened.
uint32_t OpenLocalDataServer(HWND owner);

// The program's news and quote ticker is the information views' window;
// the program installs how it is made, refreshed and shut down.
struct TickerHooks {
    // Made docked in the status bar window (parent) for the main window;
    // NULL when it cannot be made.
    std::function<CWnd*(CWnd* parent, CWnd* mainWindow)> create;
    // Its refresh after the program's colours, fonts or options changed.
    std::function<void(CWnd* ticker)> refresh;
    // Saves its settings and destroys every ticker.
    std::function<void()> destroyAll;
};
void SetTickerHooks(TickerHooks hooks);
// The ticker made at start-up; NULL without one (no status bar, no maker).
CWnd* GetProgramTicker();
// The ticker's refresh (0, 0) when it exists.
void RefreshProgramTicker();
// The ticker's shut-down: its settings saved and every ticker window gone.
void ShutDownProgramTicker();
