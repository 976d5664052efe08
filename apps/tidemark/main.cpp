// tidemark: the program.
//   tidemark [--root DIR]

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "blocks/DlgSelectRange.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/RightTableCreators.h"
#include "formula/engine/SharedRecords.h"
#include "frames/DataWindowList.h"
#include "frames/FormulaLibrary.h"
#include "frames/FrameTools.h"
#include "frames/ProgramRelease.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/ServerSession.h"
#include "grid/control/PublicDataGridStyle.h"
#include "info/views/TukPrompList.h"
#include "info/views/ZiXunUserGrade.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileReplace.h"
#include "platform/base/LargePageHeap.h"
#include "platform/window/WinApp.h"
#include "reports/analysis/AnalysisReportsInstall.h"
#include "reports/calc/BatchCalc.h"
#include "controls/ModuleInfo.h"
#include "shell/ActivePageView.h"
#include "shell/DlgToolBarRight.h"
#include "shell/DlgToolBarStatus.h"
#include "shell/ExtControlBarPym.h"
#include "shell/FormulaTreeHost.h"
#include "shell/FrameBars.h"
#include "shell/OpenPromptThread.h"
#include "shell/ProgramHooks.h"
#include "shell/TidemarkApp.h"
#include "views/ViewRight.h"
#ifdef TIDEMARK_WITH_BROWSER
#include <cstdlib>

#include "info/research/TukStockYjbg.h"
#include "info/send/InfoSend.h"
#include "platform/base/FileSystem.h"
#include "shell_web/HtmlInfoDlg.h"
#include "shell_web/WebPagePane.h"
#include "web/QKHtmlDlg.h"
#include "web/QKHtmlView.h"
#endif

#if defined(TIDEMARK_WITH_BROWSER) && defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer: the browser engine's own code (not built with
// it) frees one of a page's objects with another size than it was made with
// when the page goes, which would end the program at its end. The options of
// a run's environment still come after these.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

// The program's information block, which the about box and the update
// checks read from its file (kept twice, as the program always carried it).
TIDEMARK_MODULE_INFO(g_programModuleInfo, "客户端主程序", "E011.00.00.01");
TIDEMARK_MODULE_INFO(g_programModuleInfoCopy, "客户端主程序", "E011.00.00.01");

// The program's files lie at most this deep below the data root.
constexpr int kSweptFolderDepth = 6;
// The niceness of the sweep's thread (Linux gives each thread its own).
constexpr int kSweepNice = 19;

int main(int argc, char** argv)
{
    // Start-up builds its market tables and indexes on the heap: on large
    // pages that takes a few page faults instead of thousands.
    tidemark::ReserveLargePageHeap();
    SetDataRootFromArgs(argc, argv);
    // A save killed between its write and its rename left its new file
    // beside the target under a hidden name: those of writers that no
    // longer run go, on a thread of their own, once the main window is
    // painted: the walk over the data root's folders need not hold up the
    // start, nor share the processors with it. It runs at the lowest
    // priority: on a busy machine it would otherwise take its share of the
    // processor from the program's work.
    SetAfterFirstPaint([root = DataRoot()] {
        std::thread([root] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kSweepNice);
            tidemark::SweepDeadReplacements(root, kSweptFolderDepth);
        }).detach();
    });
    // Pages make their panes and tables by class name: enter them first.
    RegisterChartPanes();
    RegisterRightTables();
    // The tables, panes and figures read the program's state and reach its
    // services through these.
    InstallProgramHooks();
    // The frame's screenings run on the batch calculation's worker.
    InstallBatchCalculation();
    InstallAnalysisReports();
    // The stock-range picker for the frame, the report grids and the common blocks.
    InstallRangePicker();
    // The page frames' grade notices open the information-service grade wizard.
    InstallGradeWizard();
    // The status bar's information icon lists the pushed notices.
    InstallPromptList();
    // The report grids take their colours and fonts from the public data,
    // so the quote board follows the colour and font schemes.
    UsePublicDataForGrids();
    // The page frames' notices show in the shell's please-wait prompt.
    SetFramePromptHandler(&ShowPromptText);
    // The shell's bar factory keeps a page's bars in the page frame's map.
    SetPageFrameBarMapResolver([](CWnd* frame) -> CMapWordToPtr* {
        auto* page = DYNAMIC_DOWNCAST(CQKChildFrame, frame);
        return page ? &page->BarMap() : nullptr;
    });
    // Keys and carried stocks go to the view the page frame's own rule picks.
    SetActivePageViewResolver([](CWnd* frame) -> CQKView* {
        auto* page = DYNAMIC_DOWNCAST(CQKChildFrame, frame);
        return page ? page->GetActiveBaseView() : nullptr;
    });
    // The bars' formula trees are the formula library's, embedded in them.
    SetFormulaTreeMaker([](CWnd* host) -> CWnd* {
        CFormulaLibrary& library = CFormulaLibrary::Get();
        if (!library.IsBound() || !library.openExpress)
            return nullptr;
        ExpressRequest request(0x400);
        request.data = host;
        request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(host->m_hWnd));
        return reinterpret_cast<CWnd*>(library.openExpress(0, &request));
    });
    // The information and order-entry bars receive the distributed answers.
    CExtControlBarPym::SetDataWindowList(&RegisterDataWindow, &UnregisterDataWindow);
    // The right chart bar's view follows the page it stands beside.
    CDlgToolBarRightBase::SetViewLinker(&LinkRightBarView);
#ifdef TIDEMARK_WITH_BROWSER
    // The engine will not start its sandbox for root and would end the
    // program at its first web page (the top page, a panel's web dialog):
    // run as root (containers), it goes without.
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The bars' browser starts only for a page to show: without "top.htm"
    // the top bar stays empty, and the hypertext strip over the status
    // window shows only when the option file switches it on.
    if (::GetFileAttributesA(CHtmlInfoDlg::PagePath("top.htm").GetString()) != INVALID_FILE_ATTRIBUTES ||
        CDlgToolBarStatus::HypertextStripHeight() >= 1)
        InstallTopPagePanel();
    // The right-bottom pane's 网 page and the report hosts' web tabs.
    InstallWebPagePanes();
    // The main menu as a web page, with the pages its links name.
    InstallMainMenuWebPage();
    // Command 30021 opens the web dialog.
    InstallHtmlDialogCommand();
    // The information tree bar's information menu page.
    InstallHtmlInfoPanel();
    // 资讯录入 of the information menu: the publishing dialog with the HTML editor.
    InstallInfoSendCommand();
    // The page frame's research search (its notification 111).
    InstallResearchReportWindow();
#endif
    CTidemarkApp app;
    const int status = AfxWinMain(argc, argv);
    // The download and update threads and the transfer windows end with the program.
    EndFrameTools();
    // The program-wide objects go after the loop has stopped and the tools'
    // threads have ended, stock tables first and the ticker last.
    ReleaseProgramObjects();
    return status;
}
