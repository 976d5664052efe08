#pragma once
// Hot keys seen while another program has the keyboard or while the
// program shows no window at all: on an X display the key is grabbed on the
// root window and its presses come back as WM_HOTKEY. Elsewhere (offscreen,
// other window systems) nothing is grabbed and the hot keys work inside the
// program only.

#include "platform/base/WinTypes.h"

namespace tidemark::frame::detail {

// Grabs the key (MOD_* modifiers, a virtual key) for the window; presses
// post WM_HOTKEY (id, modifiers | key << 16) to it. false when there is no X
// display, the key has no key code or another client holds the grab.
bool GrabGlobalHotKey(HWND hWnd, int id, UINT modifiers, UINT vk);
// Lets the window's grab of the id go; nothing when it holds none.
void UngrabGlobalHotKey(HWND hWnd, int id);

}  // namespace tidemark::frame::detail
