/*
 * Sets up one application and main window per process, then opens and closes pages inside it.
 * InstallWorld has to come first, since it settles the data root and registers the templates that
 * OpenPage searches. A successful OpenPage and every CloseAllPages drain the message queue through
 * PumpPending, so what one page posted is handled, within a bound, before the next opens.
 */
#include "tests/apps/fuzz/PageWorld.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/FolderTable.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/RightTableCreators.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/frame/Frame.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "pages/PageFrameBase.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"
#include "pages/PageTemplates.h"
#include "pages/QKMultiDocTemplate.h"

namespace page_fuzz {

namespace {

// Inputs store an index into this table, so reordering it changes which page a saved input opens.
// The -1 at row 3 is an id like the others, not an end mark.
constexpr int kTemplateIds[kTemplateCount] = {26043, 28497, 28495, -1,    30066, 26201, 30331,
                                              28491, 28691, 26040, 26023, 26024, 26025, 26041,
                                              28791, 28496, 30859, 30109, 30268, 30112};

class FuzzApp : public CWinApp {
public:
    FuzzApp() : CWinApp("PageFilesFuzz") {}
};

}  // namespace

void InstallWorld()
{
    static const bool installed = [] {
        // Page files, settings and the profile go to a data root of this
        // run's own.
        if (!std::getenv("TIDEMARK_ROOT")) {
            // The process id keeps parallel runs out of each other's files; a root already set in
            // the environment is kept.
            static std::string root = "/tmp/tidemark-fuzz-pages-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        static FuzzApp app;
        AfxWinInit();
        answer_fuzz::InstallMarket();
        RegisterChartPanes();
        RegisterRightTables();
        auto* main = new CMDIFrameWnd;  // the program's main window, for the whole run
        if (!main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700)))
            std::abort();
        app.m_pMainWnd = main;
        RegisterPageTemplates(app);
        CreateFolderPath(GetPageFolder(), TRUE);
        return true;
    }();
    (void)installed;
}

// Unsigned arithmetic keeps the index in range for negative rows too: 23 gives row 3, and -1 gives
// 4294967295 % 20 = 15.
int TemplateId(int row) { return kTemplateIds[static_cast<unsigned>(row) % kTemplateCount]; }

CPageFrameBase* OpenPage(int templateId, const char* path)
{
    CQKMultiDocTemplate* tmpl = FindTemplateById(templateId);
    if (!tmpl)
        return nullptr;
    PageInfo page;
    page.m_strName = "fuzz";
    page.m_nTemplateId = templateId;
    // The page's own saves at its close are not what is read here.
    page.m_nNotOverwritable = 1;
    if (!tmpl->OpenDocumentFile(path, TRUE, &page))
        return nullptr;
    PumpPending();
    return GetActivePageFrame();
}

CQKChildFrame* ChildFrameOf(CPageFrameBase* frame) { return dynamic_cast<CQKChildFrame*>(frame); }

void CloseAllPages()
{
    // The flag covers just the closing itself. It is cleared before the queue is drained, and
    // later pages open with it off.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    PumpPending();
}

void PumpPending()
{
    MSG msg;
    // The bound ends the loop even if handlers keep posting new messages; a dropped WM_QUIT counts
    // towards it.
    for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

const char* FuzzPagePath()
{
    // Worked out on the first call and kept, so the returned pointer stays valid and later changes
    // of the root have no effect.
    static const std::string path = GetPageFilePath("fuzz").GetString();
    return path.c_str();
}

const char* FuzzPageNativePath()
{
    static const std::string path = ToNativePath(FuzzPagePath());
    return path.c_str();
}

}  // namespace page_fuzz
