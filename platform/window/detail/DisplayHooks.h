#pragma once
// What the window core asks of the display (implemented in the display's
// files): the geometry steps of window creation, the display's part of
// destruction and disabling, and the default processing of the display's
// messages. No Qt here.

#include "platform/window/WinUser.h"

namespace tidemark::window::detail::display {

// Before WM_NCCREATE: WM_GETMINMAXINFO for sizable and overlapped windows
// (the size given may shrink or grow to the limits).
void CreationMinMax(HWND hWnd, CREATESTRUCTA& cs);
// After WM_NCCREATE: WM_NCCALCSIZE gives the client area.
void CreationClient(HWND hWnd);
// After WM_CREATE: WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, then the minimised or
// maximised state and the show the style asks for.
void CreationFinish(HWND hWnd, DWORD style);
// DestroyWindow, before WM_DESTROY: WM_PARENTNOTIFY, the window hidden, and
// the focus, the activation and the capture taken from it.
void BeforeDestroy(HWND hWnd);
// EnableWindow(FALSE) on an enabled window: WM_CANCELMODE, and the focus
// leaves the window and its children.
void BeforeDisable(HWND hWnd);
// Default processing of the display's messages; false: not one of them.
bool DefProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The program moved the cursor (SetCursorPos): the state behind GetCursorPos.
void SetCursorState(int x, int y);

}  // namespace tidemark::window::detail::display
