#pragma once
// The window layer in one include: windows and messages (WinUser.h), message
// maps and command routing (CmdTarget.h), CWnd, threads and the application.

#include "platform/window/CmdTarget.h"
#include "platform/window/SystemParameters.h"
#include "platform/window/WaitCursor.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinThread.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
