#include "shell/TidemarkApp.h"

#include <utility>

#include "platform/controls/MessageBox.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"

#include "comm/InitPacketWorker.h"
#include "comm/local/DataAccessLinks.h"
#include "comm/local/PackruneLib.h"
#include "comm/local/ReceivedFileInstaller.h"
#include "core/AppProfile.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "info/InfoAttachmentFile.h"
#include "info/InfoPaths.h"
#include "platform/frame/Shell.h"
#include "platform/gdi/Gdiplus.h"
#include "controls/VerInfoDlg.h"
#include "pages/PageTemplates.h"
#include "pages/QKDocManager.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TabManagerWnd.h"
#include "shell/DlgDailyTip.h"
#include "shell/ForceExit.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/OpenPromptThread.h"
#include "shell/ProfileCheck.h"
#include "shell/RegistryPublication.h"
#include "shell/TerminationRequest.h"
#include "shell/TidemarkCommandLine.h"
#include "shell/TidemarkDoc.h"

namespace {

BOOL g_keepToolTipsActive = FALSE;

std::function<void()>& AfterFirstPaint()
{
    static std::function<void()> work;
    return work;
}

constexpr DWORD kMainFrameStyle = 0xCF8000;  // WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE
constexpr UINT kCommandStartScreening = 30078;
constexpr UINT kCommandAbout = 57664;
constexpr UINT kCommandOpenPage = 57601;
constexpr UINT kCommandPrintSetup = 57606;
constexpr UINT kCommandNewWindow = 57613;
// The class library's "failed to create an empty document".
constexpr UINT kNoEmptyDocument = 61700;
constexpr UINT kCommandExit = 57665;  // 报价's 退出: the main window closes

CString ReadProfileForCore(const char* section, const char* key, const char* defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, key, defaultValue) : CString(defaultValue ? defaultValue : "");
}

void OpenWithShell(HWND owner, const char* path)
{
    ::ShellExecuteA(owner, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

BOOL KeepToolTipsActive() { return g_keepToolTipsActive; }

void SetAfterFirstPaint(std::function<void()> work) { AfterFirstPaint() = std::move(work); }

IMPLEMENT_DYNAMIC(CTidemarkApp, CQKControlApp)

BEGIN_MESSAGE_MAP(CTidemarkApp, CQKControlApp)
    ON_COMMAND(kCommandAbout, OnAppAbout)
    ON_COMMAND(kCommandOpenPage, OnOpenPageFile)
    ON_COMMAND(kCommandPrintSetup, OnPrintSetup)
    ON_COMMAND(kCommandNewWindow, OnNewAnalysisWindow)
    ON_COMMAND(kCommandExit, OnAppExit)
END_MESSAGE_MAP()

CTidemarkApp::CTidemarkApp() = default;
CTidemarkApp::~CTidemarkApp() = default;

BOOL CTidemarkApp::InitInstance()
{
    // 1. The drawing layer lives as long as the process.
    static ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    // 2. Control container, sockets and rich edit need no start here.
    // 3. One copy per executable and data root.
    ForceExit(0);
    // 4.
    GetProgramFolder();
    // 5.
    if (!CQKControlApp::InitInstance())
        return FALSE;
    SetAsideDamagedSettingsFile(GetIniPath());
    WireDataLayers();
    // 6.
    PublishProgramPath();
    // 9. The command line (an unreadable one is ignored: the start page opens).
    CTidemarkCommandLine commandLine;
    try {
        ParseCommandLine(commandLine);
    } catch (...) {
    }
    // 10. The page-tab manager waits until the start page is there (the
    // scope clears the mark on every way out).
    TabManagerBusyScope tabManagerBusy;
    // 11.
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, kMainFrameStyle, nullptr, nullptr)) {
        WriteErrorLog(MODULE_PROGRAM, "TidemarkApp", __LINE__, "主窗口创建失败");
        if (!frame->m_hWnd)
            delete frame;  // a window that existed took its object with it
        return FALSE;
    }
    m_pMainWnd = frame;
    InstallTerminationRequest();
    ApplyMenuFilter(frame);
    // 12.
    RegisterPageTemplates();
    // 13. The start page, in the page framework's form: the start page is
    // retried once, a page file given on the command line opens as a split page.
    if (!ProcessPageShellCommand(*this, commandLine)) {
        WriteErrorLog(MODULE_PROGRAM, "TidemarkApp", __LINE__, "首页打开失败");
        return FALSE;
    }
    if (m_pMainWnd != frame)
        return TRUE;  // ended while the start page opened (see the tip below)
    // 14.
    g_keepToolTipsActive = TRUE;
    // 15.
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->UpdateWindow();
    if (auto work = std::exchange(AfterFirstPaint(), nullptr))
        work();
    if (m_pMainWnd != frame)
        return TRUE;  // ended as it was shown (see the tip below)
    // 16.
    CString caption;
    frame->GetWindowText(caption);
    RegisterClientWindow(caption.GetString());
    // 17. The tip of the day, unless the command line leaves out the
    // start-up screen ("-nologo"); constructing it moves on by one tip.
    if (commandLine.m_bShowSplash) {
        CDlgDailyTip tip(frame);
        if (tip.m_bStartup)
            tip.DoModal();
    }
    // Showing the window, publishing it and the tip's loop take messages: a
    // second start may have ended the program already, its main window (and
    // this frame object) gone. The message loop then takes the quit that end
    // posted.
    if (m_pMainWnd != frame)
        return TRUE;
    // 18.
    RunUnattendedScreening(GetActiveChildFrame(frame));
    return TRUE;
}

void CTidemarkApp::WireDataLayers()
{
    SetAppProfileReader(&ReadProfileForCore);
    InstallDataAccessLinks();
    // The local data server finds the information folders through the
    // information service's paths, for charts as for the information pages.
    InstallInfoServiceLinks();
    // The finance and ex-rights files load with the markets, in the first
    // page frame's start-up.
    SetReceivedFileOpener(&OpenWithShell);
}

void CTidemarkApp::RegisterPageTemplates()
{
    // The templates find the document class by name: it must be linked in.
    static_cast<void>(RUNTIME_CLASS(CTidemarkDoc));
    m_pAnalysisTemplate = ::RegisterPageTemplates(*this);
}

int CTidemarkApp::ExitInstance()
{
    EndPromptThread();  // the normal exit leaves no thread of ours running
    // The market worker may open windows for its packet: it must finish while
    // the application still stands.
    StopInitPacketWorker();
    FreePackruneLib();
    // Attachments and service pages written for viewing are the user's
    // only while the program runs.
    RemoveTemporaryInfoFiles();
    return CQKControlApp::ExitInstance();
}

void CTidemarkApp::OpenAnalysisWindow()
{
    if (!m_pAnalysisTemplate)
        return;
    CDocument* doc = m_pAnalysisTemplate->CreateNewDocument();
    CFrameWnd* frame = doc ? m_pAnalysisTemplate->CreateNewFrame(doc, nullptr) : nullptr;
    if (!frame) {
        // A document without a frame cannot be used: it goes, and the user is told.
        delete doc;
        CString text;
        if (!text.LoadString(kNoEmptyDocument))
            text = "Failed to create empty document.";
        AfxMessageBox(text);
        return;
    }
    m_pAnalysisTemplate->SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
        frame->DestroyWindow();
        return;
    }
    m_pAnalysisTemplate->InitialUpdateFrame(frame, doc, TRUE);
}

BOOL CTidemarkApp::OnIdle(LONG lCount) { return CQKControlApp::OnIdle(lCount) ? TRUE : FALSE; }

void CTidemarkApp::OnAppAbout()
{
    CVerInfoDlg dialog;
    dialog.DoModal();
}

void RunUnattendedScreening(CFrameWnd* pageFrame)
{
    if (!pageFrame)
        return;
    const CString formgateIni = GetFolderPath(FOLDER_SETTING) + "Formgate.INI";
    if (ReadIniIntOr("自动选股", "是否隐藏主窗口", 0, formgateIni.GetString()) == 0)
        return;
    // The automatic screening runs with the main window out of sight; once
    // the user closes it the program comes back rather than running on
    // unseen with no window to reach it.
    CWnd* main = AfxGetMainWnd();
    if (main)
        main->ShowWindow(SW_HIDE);
    pageFrame->SendMessage(WM_COMMAND, kCommandStartScreening, 0);
    if (main && ::IsWindow(main->m_hWnd))
        main->ShowWindow(SW_SHOWMAXIMIZED);
}
