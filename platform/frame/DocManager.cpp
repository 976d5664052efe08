/*
 * Keeps the list of document templates and turns file commands into calls on them. Opening a file
 * asks the templates in list order how well they match and hands the file to the best one, unless
 * the document is already open. The file prompt builds its filter from the same templates, and
 * saving, closing and idle work are passed along the list.
 */
#include "platform/frame/DocManager.h"

#include "platform/base/FileSystem.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/frame/FrameDefs.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/ShellLink.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"

using tidemark::frame::detail::FrameworkText;
#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CDocManager, CObject)

using tidemark::frame::detail::ShowFrameworkMessage;

// The manager owns its templates. Each one leaves the list before it is deleted, so the list never
// holds a dead pointer.
CDocManager::~CDocManager()
{
    while (!m_templateList.IsEmpty())
        delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    // A repeated template is ignored; listed twice, it would be deleted twice by the destructor.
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
            // Called only to advance docPos; the document it returns isn't needed for the count.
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
    // A cancelled prompt ends the command with nothing opened. An accepted name goes through the
    // application object, not straight to the OpenDocumentFile below.
    if (!DoPromptFileName(fileName, 0, 0, TRUE, nullptr))
        return;
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(fileName.GetString());
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return nullptr;
    // A shell link opens what it names.
    char target[MAX_PATH * 4];
    if (AfxResolveShortcut(AfxGetMainWnd(), lpszFileName, target, sizeof target))
        lpszFileName = target;
    CDocTemplate* best = nullptr;
    CDocument* open = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* tmpl = GetNextDocTemplate(pos);
        CDocument* match = nullptr;
        CDocTemplate::Confidence found = tmpl->MatchDocType(lpszFileName, match);
        // Strictly greater, so the first of several equal matches wins, and a template that
        // answers noAttempt is never chosen. The open document is replaced together with the
        // template, so a match from a weaker candidate isn't kept.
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
        // A document may have no view; it is still returned, just without a frame being activated.
        if (pos)
            if (CFrameWnd* frame = open->GetNextView(pos)->GetParentFrame())
                frame->ActivateFrame();
        return open;
    }
    return best ? best->OpenDocumentFile(lpszFileName) : nullptr;
}

namespace {

// One template's "name|patterns|" filter entry; the default extension (no
// dot) of its first pattern when asked. Empty when the template has none.
CString TemplateFilter(const CDocTemplate* tmpl, CString* defaultExt)
{
    CString name;
    CString exts;
    if (!tmpl || !tmpl->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty() ||
        !tmpl->GetDocString(exts, CDocTemplate::filterExt) || exts.IsEmpty())
        return CString();
    CString patterns;
    int start = 0;
    // For the extensions ".abc;*.def" the loop drops a leading star and puts one back, so both
    // spellings give "*.abc;*.def". The default extension comes from the first pattern, here
    // "abc", since later ones find it already filled.
    for (CString one = exts.Tokenize(";", start); !one.IsEmpty(); one = exts.Tokenize(";", start)) {
        one.Trim();
        if (one.Left(1) == "*")
            one = one.Mid(1);
        if (defaultExt && defaultExt->IsEmpty())
            *defaultExt = one.Left(1) == "." ? one.Mid(1) : one;
        if (!patterns.IsEmpty())
            patterns += ";";
        patterns += "*" + one;
    }
    return name + "|" + patterns + "|";
}

}  // namespace

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate)
{
    // With a template its filter alone (and its extension as the default);
    // without one every template's filter, then "all files".
    CString filter;
    CString defaultExt;
    if (pTemplate) {
        filter = TemplateFilter(pTemplate, &defaultExt);
    } else {
        for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
            filter += TemplateFilter(GetNextDocTemplate(pos), nullptr);
    }
    // Each template entry ends with a bar, so this one can simply be appended; the double bar
    // closes the whole list, as CFileDialog expects. One template gives "name|*.abc|", then the
    // all-files text and "|*.*||".
    filter += CString(FrameworkText(AFX_IDS_ALLFILTER)) + "|*.*||";

    CFileDialog dialog(bOpenFileDialog, defaultExt.IsEmpty() ? nullptr : defaultExt.GetString(),
                       fileName.IsEmpty() ? nullptr : fileName.GetString(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags, filter.GetString(), AfxGetMainWnd());
    // Lives outside the if because m_ofn keeps only a pointer to its text, which must last until
    // DoModal returns.
    CString title;
    if (nIDSTitle != 0 && title.LoadString(nIDSTitle))
        dialog.m_ofn.lpstrTitle = title.GetString();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // Written only after OK, so a cancelled dialog leaves the caller's name unchanged.
    fileName = dialog.GetPathName();
    return TRUE;
}

void CDocManager::RegisterShellFileTypes(BOOL) {}
void CDocManager::UnregisterShellFileTypes() {}

BOOL CDocManager::SaveAllModified()
{
    // Stops at the first template that refuses, so the ones after it aren't asked; documents saved
    // before that stay saved.
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    // The position moves on before the template closes its documents, so the walk doesn't depend
    // on what closing does to them.
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

void CDocManager::OnIdle()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        GetNextDocTemplate(pos)->OnIdle();
}
