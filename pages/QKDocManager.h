#pragma once
// The program's document manager: the start page, the page-file dialog and
// opening a page file by path (always as a split page).

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class CQKDocManager : public CDocManager {
    DECLARE_DYNAMIC(CQKDocManager)
public:
    // Opens the start page (the quote board) and runs its start command.
    void OnFileNew() override;
    void OnFileOpen() override;
    CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;
};

// The application's shell command with the program's changes: the start
// page on FileNew (retried once when no main window results), the page file
// on FileOpen; the rest as the class library does it.
BOOL ProcessPageShellCommand(CWinApp& app, CCommandLineInfo& info);
