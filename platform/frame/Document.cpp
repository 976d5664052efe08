/*
 * Keeps a document's list of views, its title, path and modified flag, and runs its opening,
 * saving and closing. AddView and RemoveView both end in OnChangedViewList, which either closes an
 * auto-deleting document left without views or renumbers its frames. The save commands go through
 * DoSave, which settles the path, and OnSaveDocument, which writes the file and clears the
 * modified flag. The close command asks through SaveModified before OnCloseDocument destroys the
 * frames. OnCloseDocument may delete the object, so its callers must not touch the document
 * afterwards.
 */
#include "platform/frame/Document.h"

#include <memory>

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/MemFile.h"
#include "platform/base/PathMap.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views outliving their document would point at freed memory.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos;) {
        auto* view = static_cast<CView*>(m_viewList.GetNext(pos));
        if (view->m_pDocument == this)
            view->m_pDocument = nullptr;
    }
    // The list is emptied directly, not through RemoveView, whose OnChangedViewList could start
    // closing a document that is already being destroyed.
    m_viewList.RemoveAll();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName;
    // The title is the file's name without its folder.
    CString name(lpszPathName);
    // The later separator counts: in C:\a/b.txt the slash at index 4 wins and the title is b.txt.
    // Without a separator both searches give -1, so Mid(0) keeps the whole name.
    int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    SetTitle(name.Mid(slash + 1).GetString());
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(lpszPathName);
}

BOOL CDocument::IsModified() { return m_bModified; }
void CDocument::SetModifiedFlag(BOOL bModified) { m_bModified = bModified; }

void CDocument::AddView(CView* pView)
{
    if (!pView || m_viewList.Find(pView))
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    POSITION pos = m_viewList.Find(pView);
    if (!pos)
        return;
    m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    // This may delete the document when the last view has gone, so no member may be used after it.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }

CView* CDocument::GetNextView(POSITION& rPosition) const { return static_cast<CView*>(m_viewList.GetNext(rPosition)); }

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    // The distinct frames of the views, in view order.
    std::vector<CFrameWnd*> frames;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        // A view that has no window or is not visible does not earn its frame a number.
        if (!view->m_hWnd || !view->IsWindowVisible())
            continue;
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    const int count = static_cast<int>(frames.size());
    for (int i = 0; i < count; ++i) {
        // Two frames get 1 and 2. When one of them goes, count is 1 and the frame that stays gets
        // 0, meaning no number.
        frames[static_cast<size_t>(i)]->m_nWindow = count > 1 ? i + 1 : 0;
        frames[static_cast<size_t>(i)]->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

CFile* CDocument::GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    auto file = std::make_unique<CFile>();
    if (!file->Open(lpszFileName, nOpenFlags, pError))
        return nullptr;
    return file.release();
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort)
{
    if (!pFile)
        return;
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
    // If Close throws, this is not reached and the file still exists, which is why the catch in
    // OnOpenDocument can release it again with bAbort set.
    delete pFile;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    CFileException fe;
    CFile* file = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (!file) {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, 0);
        return FALSE;
    }
    // The old contents go only once the file is open, so a file that cannot be opened leaves the
    // present document untouched.
    DeleteContents();
    SetModifiedFlag();
    try {
        CArchive ar(file, CArchive::load | CArchive::bNoFlushOnDelete);
        // An empty file skips Serialize and opens as whatever DeleteContents left; reading from it
        // would hit the end of the file at once.
        if (file->GetLength() != 0)
            Serialize(ar);
        ar.Close();
        ReleaseFile(file, FALSE);
    } catch (CException& e) {
        ReleaseFile(file, TRUE);
        // A load that broke off may have filled in part of the data, so it is dropped.
        DeleteContents();
        ReportSaveLoadException(lpszPathName, &e, FALSE, 0);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    // The document is written whole in memory first and then takes the old
    // file's place in one rename: a failed write, a full disk or a kill on
    // the way leaves the old file as it was.
    CMemFile memory;
    try {
        CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(ar);
        // Close flushes the archive's buffer into memory. With bNoFlushOnDelete the destructor
        // would not, and the content taken below would fall short.
        ar.Close();
    } catch (CException& e) {
        ReportSaveLoadException(lpszPathName, &e, TRUE, 0);
        return FALSE;
    }
    if (!ReplaceFileContent(lpszPathName, memory.GetData(), static_cast<size_t>(memory.GetLength()))) {
        // Read the error before another call can overwrite it.
        const auto error = static_cast<LONG>(::GetLastError());
        CFileException fe(CFileException::OsErrorToException(error), error, lpszPathName);
        ReportSaveLoadException(lpszPathName, &fe, TRUE, 0);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames removes the views, which would close the
    // document again; keep it alive until the end.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.IsEmpty()) {
        auto* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = view->GetParentFrame();
        // Without a live frame there is nothing to destroy, so the view is taken off the list by
        // hand; otherwise the loop would not end.
        if (!frame || !frame->m_hWnd) {
            RemoveView(view);
            continue;
        }
        PreCloseFrame(frame);
        frame->DestroyWindow();
        // The view may have been deleted with its frame, so its pointer is compared with the head
        // of the list before it is used.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view);  // a view that outlived its frame
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    CString text;
    if (nIDPDefault == 0 || !text.LoadString(nIDPDefault))
        // The path as this system spells paths, not as the program built it.
        text.Format(bSaving ? "无法保存文件 %s。" : "无法打开文件 %s。",
                    lpszPathName ? ToNativePath(lpszPathName).c_str() : "");
    ::MessageBoxA(nullptr, text.GetString(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CString prompt;
    prompt.Format("保存对 %s 的更改吗?", name.GetString());
    switch (::MessageBoxA(nullptr, prompt.GetString(), nullptr, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A save that fails or is cancelled returns FALSE and so stops the closing, just as
        // IDCANCEL does.
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    // Another frame still showing the document lets this one close freely.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame != pFrame)
            return TRUE;
    }
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace)
{
    CString path(lpszPathName);
    if (path.IsEmpty()) {
        // The present path, or else the title, is handed to the prompt as the name to start from.
        path = m_strPathName;
        if (path.IsEmpty())
            path = m_strTitle;
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(path, 0, 0, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(path.GetString()))
        return FALSE;
    // With bReplace FALSE the file is written but the document keeps its old path and title.
    if (bReplace)
        SetPathName(path.GetString());
    return TRUE;
}

// A document without a path passes NULL and so gets the prompt in DoSave; one with a path is saved
// there without asking.
BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString()); }

void CDocument::OnIdle() {}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
