#pragma once
// User-interface threads of the class library that run on the thread that
// started them (the GUI thread): their thread ids are ids of our own, their
// thread messages and their end go through a hidden window. Implemented with
// CWinThread (WinThread.cpp).

#include "platform/window/WinUser.h"

class CWinThread;

namespace tidemark::window::detail {

// Posts a thread message to a hosted user-interface thread: TRUE or FALSE,
// or -1 when the id is not one of a hosted thread.
int PostToHostedThread(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the hosted thread whose code runs now (PostQuitMessage inside it);
// false when no hosted thread runs.
bool QuitHostedThread(int exitCode);

// The thread object of the calling OS thread (the application on the GUI thread).
void SetOsThread(CWinThread* thread);
void ClearOsThread(CWinThread* thread);

}  // namespace tidemark::window::detail
