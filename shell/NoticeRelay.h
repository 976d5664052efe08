#pragma once
// Server notices shown in the notice window, whatever thread they come on.
// The notice window may hold a browser, and the browser works only on the
// GUI thread; the download dialog runs on a user-interface thread of its
// own, so its notices are posted to a message-only window of the GUI
// thread and the notice window is made there.

#include "platform/window/Wnd.h"

// Makes the relay window; call once on the GUI thread at start-up.
void InstallNoticeRelay();
// Shows the text in a new notice window centred on the owner: at once on
// the GUI thread (the window is returned), else posted to the relay (null:
// the window comes later). The window deletes itself when closed.
CWnd* ShowNoticeWindow(CWnd* owner, const CString& text);
