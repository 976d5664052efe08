#pragma once
// CTidemarkApp: the program's one application object. Start-up brings up
// the drawing layer, ends another copy of the program on the same data
// root, loads the profile and the public data, publishes the program in the
// registry, creates the main frame, registers the page templates, opens the
// start page and shows the main window maximised. Shut-down starts in the
// main frame and leaves the message loop with status 0.

#include <functional>

#include "comm/CommSiteConfig.h"
#include "platform/frame/DocTemplate.h"
#include "shell/QKControlApp.h"

class CFrameWnd;

class CTidemarkApp : public CQKControlApp, public CCommSiteConfig {
    DECLARE_DYNAMIC(CTidemarkApp)
public:
    CTidemarkApp();
    ~CTidemarkApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    // The technical-analysis page template (id -1), for the new-window command.
    CDocTemplate* m_pAnalysisTemplate = nullptr;
    int m_nReserved = 0;

    // Command 57613: a new technical-analysis page in a frame of its own.
    void OpenAnalysisWindow();

protected:
    afx_msg void OnAppAbout();
    afx_msg void OnNewAnalysisWindow() { OpenAnalysisWindow(); }
    afx_msg void OnOpenPageFile() { OnFileOpen(); }
    afx_msg void OnPrintSetup() { OnFilePrintSetup(); }
    DECLARE_MESSAGE_MAP()

private:
    // Joins what the data layers left for the program: the data-access
    // links, the finance and ex-rights tables, the profile reader and the
    // opener of received files.
    static void WireDataLayers();
    // The twenty page templates of the page framework.
    void RegisterPageTemplates();

};

// Whether tool tips stay active while the main window is inactive (set at
// the end of start-up).
BOOL KeepToolTipsActive();

// Work of the start that the main window need not wait for: it runs once the
// window is shown and painted (not at all when the start ends before).
void SetAfterFirstPaint(std::function<void()> work);

// When "是否隐藏主窗口" of "自动选股" in Formgate.INI is not 0: the main window
// hides while the page frame's command 30078 runs the automatic screening,
// and shows again once the user has closed it.
void RunUnattendedScreening(CFrameWnd* pageFrame);
