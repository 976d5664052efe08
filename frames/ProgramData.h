#pragma once
// The program's data is loaded by its first page frame, not by the
// application: the market tables, the local data server's connection and
// the communication channels, once per process, before any page asks for
// data.

#include <cstdint>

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
