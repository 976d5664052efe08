#pragma once
// A system message box that counts down in its text and closes itself with
// a given button when the time is up (the boss key's quick-hide notice).

#include "platform/window/WinUser.h"

// The message box's result; `answered` (when given) is TRUE when a person
// closed the box, FALSE when the time-out did. `countdownFormat` (printf
// with one %i, the whole seconds left) is appended to the text when given.
int TimedMessageBox(UINT type, const char* text, const char* caption, int timeoutMs, UINT closeId,
                    const char* countdownFormat, HWND owner = nullptr, BOOL* answered = nullptr);
