#pragma once
// The application's wait cursor. While any wait is in progress the mouse shows
// the hourglass over every window of the program: a window's WM_SETCURSOR
// handling is bypassed until the last wait ends, and the cursor shown before
// the first wait comes back then. The count is process-wide, as the
// application object's is.
//
//   { CWaitCursor wait; LoadEverything(); }   // or BeginWaitCursor/EndWaitCursor

#include "platform/window/WinUser.h"

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again after something changed the cursor.
    void Restore();
};

namespace tidemark::window {
// The wait count (CWinApp::DoWaitCursor's), for the mouse code and tests.
int WaitCursorCount();
// What DoWaitCursor does without an application object.
void DoWaitCursor(int nCode);
}  // namespace tidemark::window
