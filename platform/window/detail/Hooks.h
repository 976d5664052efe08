#pragma once
// Calling the thread hooks from the message and window code. Internal to the
// window layer. Every entry point is guarded by ThreadHasHooks(), so a thread
// without hooks pays one thread-local read.

#include "platform/window/WinUser.h"

namespace tidemark::window::detail {

extern thread_local int t_hookCount;  // hooks this thread has installed and not removed

inline bool ThreadHasHooks() { return t_hookCount != 0; }

// The keyboard or mouse hooks (for a removed input message) and then the
// get-message hooks, which may rewrite the message. False when an input hook
// discarded it.
bool HookRetrieved(MSG& msg, UINT removeFlags);
// The call-window-procedure hooks before a sent message reaches its window.
void HookCallWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromThisThread);
// The computer-based-training hooks; true when one of them vetoes the action.
bool HookCbt(int code, WPARAM wParam, LPARAM lParam);

}  // namespace tidemark::window::detail
