/*
 * Forwards to Win32, using the ANSI forms for messages and names; a null window fails the
 * existence test without a call.
 */
#include "formula/engine/HostWindow.h"

#include "platform/window/WinUser.h"

bool EngineIsWindow(HWND window)
{
    return window && ::IsWindow(window);
}

LRESULT EngineSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(window, message, wParam, lParam);
}

UINT EngineRegisterMessage(LPCSTR name)
{
    return ::RegisterWindowMessageA(name);
}
