/*
 * Turns the application's new, open and start-up commands into page openings. OnFileNew goes
 * through the start page's template id, while OnFileOpen asks for a file name and hands it to the
 * application. OpenDocumentFile opens a path with the template registered under 26043. The profile
 * entry LastOpenDoc is written with each path and cleared before each start attempt.
 */
#include "pages/QKDocManager.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/QKView.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/MessageBox.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

constexpr int kStartPageTemplateId = 26201;
constexpr int kStartPageCommand = 26203;

void ForgetLastOpenDoc(CWinApp& app) { app.WriteProfileString("System", "LastOpenDoc", nullptr); }

}  // namespace

IMPLEMENT_DYNAMIC(CQKDocManager, CDocManager)

void CQKDocManager::OnFileNew()
{
    if (m_templateList.IsEmpty()) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return;
    }
    CPageFrameBase* frame = OpenPageByTemplateId(kStartPageTemplateId, TRUE);
    if (!frame)
        return;
    frame->OnFormulaCommand(kStartPageCommand, 0);
    // The start page may be asked for a quote category of its own.
    const CString kind =
        ReadIniStringOr("启动首页", "报价类别", "", GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg");
    auto* view = kind.IsEmpty() ? nullptr : dynamic_cast<CQKView*>(frame->GetActiveView());
    if (view) {
        PageStockRecord record{};
        record.m_nPageKind = 130;
        record.m_nParam = 0x8100;
        // The setting is read as hexadecimal and cut to 16 bits: 8100 gives 0x8100, and text that
        // does not start with a hex number gives 0.
        record.m_code.Set(static_cast<uint16_t>(std::strtoul(kind, nullptr, 16)), "");
        view->ChangeStock(&record, 1, 1, 0, 0);
    }
    CPageFrameBase::RunFirstPageHook(frame);
}

void CQKDocManager::OnFileOpen()
{
    CString fileName;
    if (!DoPromptFileName(fileName, 61440, 0x1004, TRUE, nullptr))
        return;
    AfxGetApp()->OpenDocumentFile(fileName);
}

CDocument* CQKDocManager::OpenDocumentFile(LPCSTR lpszFileName)
{
    CString path = lpszFileName ? lpszFileName : "";
    AfxGetApp()->WriteProfileString("System", "LastOpenDoc", path);
    // A quoted path loses its quotes and whatever follows the closing one; without a closing quote
    // the rest is kept whole. A null name arrives here as an empty path, which the template
    // refuses as unreadable.
    if (path.GetLength() > 0 && path[0] == '"') {
        path = path.Mid(1);
        int quote = path.Find('"');
        if (quote >= 0)
            path = path.Left(quote);
    }
    CQKMultiDocTemplate* split = FindTemplateById(26043);
    return split ? split->OpenDocumentFile(path, TRUE, nullptr) : nullptr;
}

BOOL CQKDocManager::DoPromptFileName(CString& fileName, UINT /*nIDSTitle*/, DWORD lFlags, BOOL bOpenFileDialog,
                                     CDocTemplate* /*pTemplate*/)
{
    CFileDialog dialog(bOpenFileDialog, "qte", fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags,
                       "页面文件 (*.qte)|*.qte|所有文件 (*.*)|*.*||", AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    return TRUE;
}

BOOL ProcessPageShellCommand(CWinApp& app, CCommandLineInfo& info)
{
    if (info.m_nShellCommand != CCommandLineInfo::FileNew)
        return app.CWinApp::ProcessShellCommand(info);
    // Success is judged by the main window alone. The document manager is called directly only
    // when no command handler took 57600.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ForgetLastOpenDoc(app);
        if (!app.OnCmdMsg(57600, CN_COMMAND, nullptr, nullptr) && app.m_pDocManager)
            app.m_pDocManager->OnFileNew();
        if (app.m_pMainWnd)
            return TRUE;
    }
    return FALSE;
}
