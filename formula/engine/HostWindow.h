#pragma once
// The engine's only contact with windows: the test that a window still
// exists, synchronous sends and the registration of message names.

#include "platform/base/WinTypes.h"

bool EngineIsWindow(HWND window);
LRESULT EngineSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT EngineRegisterMessage(LPCSTR name);
