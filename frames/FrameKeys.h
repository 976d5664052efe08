#pragma once
// Keys that reach the page frame itself go on to its page.

#include "platform/base/WinTypes.h"

class CQKChildFrame;

// The page that is not the frame's active view yet becomes it, takes the
// focus and gets the key. Enter typed by the user also clears the program's
// last selection (its kind stays); a generated Enter (the one that carries
// a chosen stock to the page, marked 0x1000 in its low word) keeps it.
void PassKeyToActivePage(CQKChildFrame& frame, UINT key, UINT repeatWord = 0);
