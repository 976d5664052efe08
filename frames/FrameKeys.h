#pragma once
// Keys that reach the page frame itself go on to its page.

#include "platform/base/WinTypes.h"

class CQKChildFrame;

// The page that is not the frame's active view yet becomes it, takes the
// focus and gets the key. Enter typed by the user also clears the program's
// last selection (its kind stays); a generated Enter (the one that carries
// a chosen stock to the page, marked 0x1000 in its low word) keeps it.
void PassKeyToActivePage(CQKChildFrame& frame, UINT key, UINT repeatWord = 0);

class CQKSplitViewBase;
class CWnd;
// The split view that holds the frame's active view: from that view up
// through its parents, the first split view; NULL when a splitter window or
// a dead window comes first.
CQKSplitViewBase* FindEnclosingSplitView(CQKChildFrame& frame);
// The same from a given window up.
CQKSplitViewBase* FindEnclosingSplitView(CWnd* window);
