#pragma once
// The please-wait prompt: a small window with a text, shown while the GUI
// thread is busy (loading the formula library, downloading, logging in). It
// lives on a user-interface thread of its own, so it keeps painting while the
// GUI thread blocks. The thread starts with the first prompt and stays for
// the life of the process.

#include "platform/base/CString.h"
#include "platform/window/WinThread.h"

class CDlgPrompt;

class COpenPromptThread : public CWinThread {
    DECLARE_DYNCREATE(COpenPromptThread)
public:
    COpenPromptThread() = default;
    ~COpenPromptThread() override;

    // Makes the prompt with the waiting text, and shows it a second later.
    BOOL InitInstance() override;

    // Set and cleared on this thread only.
    CDlgPrompt* promptWindow = nullptr;
};

// Called on the GUI thread: shows the text in the prompt, starting the
// prompt's thread on the first call. Returns at once; the first prompt
// appears about a second later. An empty text hides the prompt.
void ShowPromptText(const CString& text);

// Hides the prompt when it is shown, and keeps one still being made from
// showing; the thread stays.
void HidePrompt();

// The prompt's window, or null while there is none (for tests and shut-down).
HWND PromptWindow();

// Ends the prompt's thread and waits for it; nothing when none runs. For the
// program's shut-down, so the process leaves no thread behind.
void EndPromptThread();
