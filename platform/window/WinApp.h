#pragma once
// CWinApp: the application object (one per process) and the start-up of the
// GUI event loop. Our message loops run on Qt's: AfxWinInit makes the Qt
// application object, after which Qt's sockets, timers and widgets keep
// working inside our loops, and our posted messages, timers and incoming
// sends keep working inside Qt's own loops.

#include <string>

#include "platform/base/Position.h"
#include "platform/base/ResourceHandle.h"
#include "platform/window/WinThread.h"

class CDocManager;
class CDocTemplate;
class CDocument;
class CCommandLineInfo;
class CRecentFileList;
class CString;
class CPrintDialog;
class CWinApp;

// Releases what the application's frame side owns (profile texts, document
// manager, recent-file list) when the application object goes; defined with
// the frame classes (platform/frame).
struct TmWinAppFrameParts {
    CWinApp* app;
    ~TmWinAppFrameParts();
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = AfxGetInstanceHandle();
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;
    // The wait cursor: 1 shows it (counted), -1 takes one back and restores
    // the cursor at 0, 0 shows it again while the count is above 0.
    virtual void DoWaitCursor(int nCode);

    // Icons and cursors of the resource handle's module (AfxGetResourceHandle)
    // and the system's own; NULL when there is no such resource.
    HICON LoadIcon(LPCSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const;
    HCURSOR LoadCursor(LPCSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;
    HCURSOR LoadOEMCursor(UINT nIDCursor) const;

    // ---- Documents, profile and shell commands (platform/frame/WinAppFrame.cpp)

    // The profile: with a registry key the values live under
    // HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>, else in the
    // ini file m_pszProfileName. Both texts are malloc'ed; a program may free
    // one and put its own strdup'ed text in its place.
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    CDocManager* m_pDocManager = nullptr;          // made by the first AddDocTemplate
    CRecentFileList* m_pRecentFileList = nullptr;  // made by LoadStdProfileSettings

    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    // *ppData is new[]'ed for the caller (delete[]).
    BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();

    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    int GetOpenDocumentCount();
    // The process's command line, parameter by parameter, into the record.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Runs the command the line asked for (new file, open, print ...); FALSE
    // when it failed and the program should end.
    virtual BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Handlers a program maps to the standard commands.
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();
    BOOL OnOpenRecentFile(UINT nID);

    // The printer the program prints on (chosen with the printer set-up or
    // printer dialog); empty means the system's default printer.
    void SelectPrinter(LPCSTR lpszDeviceName);
    const std::string& GetPrinterDeviceName() const { return m_printerDevice; }
    // Shows the printer dialog; on OK the printer chosen becomes the
    // application's printer. IDOK or IDCANCEL.
    virtual INT_PTR DoPrintDialog(CPrintDialog* pPD);

private:
    std::string m_appName;
    std::string m_printerDevice;
    TmWinAppFrameParts m_frameParts{this};
};

CWinApp* AfxGetApp();
// The current thread's main window (the application's on the GUI thread).
CWnd* AfxGetMainWnd();

// Makes the process's Qt application object (headless without a display) on
// the calling thread, which becomes the GUI thread. Safe to call again.
BOOL AfxWinInit(int argc = 0, char** argv = nullptr);
// Releases the calling thread's windows and the Qt application object made by AfxWinInit.
void AfxWinTerm();
// The program's run: AfxWinInit, InitApplication, InitInstance, then Run
// (or ExitInstance when InitInstance fails); the exit code.
int AfxWinMain(int argc, char** argv);
