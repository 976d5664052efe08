#include "platform/frame/DocManager.h"

#include "platform/base/FileSystem.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CDocManager, CObject)

using tidemark::frame::detail::ShowFrameworkMessage;

CDocManager::~CDocManager()
{
    while (!m_templateList.IsEmpty())
        delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate || m_templateList.Find(pTemplate))
        return;
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const
{
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
}

int CDocManager::GetDocumentCount()
{
    int count = 0;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* tmpl = GetNextDocTemplate(pos);
        for (POSITION docPos = tmpl->GetFirstDocPosition(); docPos;) {
            tmpl->GetNextDoc(docPos);
            ++count;
        }
    }
    return count;
}

void CDocManager::OnFileNew()
{
    if (m_templateList.IsEmpty()) {
        ShowFrameworkMessage(AFX_IDP_FAILED_TO_CREATE_DOC);
        return;
    }
    // The first template makes the new document (the program's templates
    // all show pages of one document class).
    static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen()
{
    CString fileName;
    if (!DoPromptFileName(fileName, 0, 0, TRUE, nullptr))
        return;
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(fileName.GetString());
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocument* open = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* tmpl = GetNextDocTemplate(pos);
        CDocument* match = nullptr;
        CDocTemplate::Confidence found = tmpl->MatchDocType(lpszFileName, match);
        if (found > bestMatch) {
            bestMatch = found;
            best = tmpl;
            open = match;
        }
        if (found == CDocTemplate::yesAlreadyOpen)
            break;
    }
    if (open) {
        // The document is open already: bring its first frame forward.
        POSITION pos = open->GetFirstViewPosition();
        if (pos)
            if (CFrameWnd* frame = open->GetNextView(pos)->GetParentFrame())
                frame->ActivateFrame();
        return open;
    }
    return best ? best->OpenDocumentFile(lpszFileName) : nullptr;
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL bOpenFileDialog, CDocTemplate*)
{
    // The file dialog answers through the common dialogs; without one the
    // name given stays and only an existing file (for opening) counts.
    if (fileName.IsEmpty())
        return FALSE;
    return bOpenFileDialog ? (::GetFileAttributesA(fileName.GetString()) != INVALID_FILE_ATTRIBUTES) : TRUE;
}

void CDocManager::RegisterShellFileTypes(BOOL) {}
void CDocManager::UnregisterShellFileTypes() {}

BOOL CDocManager::SaveAllModified()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

void CDocManager::OnIdle()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        GetNextDocTemplate(pos)->OnIdle();
}
