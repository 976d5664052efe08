#include "pages/QKDoc.h"

#include "core/RunLog.h"
#include "draw/base/PageStockRecord.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "pages/PageFrameBase.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"

namespace {

int g_pageFileVersion = kPageFileVersion;

// Restores the send flag however the load ends.
class SendPause {
public:
    SendPause() : m_saved(CPageFrameBase::IsSendEnabled()) { CPageFrameBase::SetSendEnabled(FALSE); }
    ~SendPause() { CPageFrameBase::SetSendEnabled(m_saved); }
    SendPause(const SendPause&) = delete;
    SendPause& operator=(const SendPause&) = delete;

private:
    BOOL m_saved;
};

CPageFrameBase* FrameOfFirstView(CDocument& doc)
{
    POSITION pos = doc.GetFirstViewPosition();
    CView* view = pos ? doc.GetNextView(pos) : nullptr;
    return view ? DYNAMIC_DOWNCAST(CPageFrameBase, view->GetParentFrame()) : nullptr;
}

// The run log's line for a page file that gave way to the page's defaults.
void LogDefaultsFor(const char* path, const char* why)
{
    CString line;
    line.Format("页面文件%s,页面以默认设置打开:%s", why, ToNativePath(path).c_str());
    WriteErrorLog(MODULE_PROGRAM, "QKDoc", __LINE__, line);
}

}  // namespace

int GetPageFileVersion() { return g_pageFileVersion; }

namespace {
bool g_pageFileReadStopped = false;
}  // namespace

void StopPageFileRead() { g_pageFileReadStopped = true; }
bool IsPageFileReadStopped() { return g_pageFileReadStopped; }
// The views' page records read their parts by the same version.
void SetPageFileVersion(int version)
{
    // A read or a write starts here: nothing has stopped it yet.
    g_pageFileReadStopped = false;
    g_pageFileVersion = version;
    SetPageRecordFormat(version);
}

IMPLEMENT_DYNCREATE(CQKDoc, CDocument)
BEGIN_MESSAGE_MAP(CQKDoc, CDocument)
    ON_COMMAND(57602, OnPageClose)
    ON_COMMAND(57603, OnPageSave)
    ON_COMMAND(57604, OnPageSaveAs)
END_MESSAGE_MAP()

void CQKDoc::Serialize(CArchive& ar)
{
    CPageFrameBase* frame = FrameOfFirstView(*this);
    uint16_t viewCount = static_cast<uint16_t>(m_viewList.GetCount());
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(viewCount) << static_cast<WORD>(kPageFileVersion);
        SetPageFileVersion(kPageFileVersion);
        for (POSITION pos = GetFirstViewPosition(); pos;)
            GetNextView(pos)->Serialize(ar);
        if (frame)
            frame->Serialize(ar);
        return;
    }
    WORD storedCount = 0;
    WORD version = 0;
    ar >> storedCount >> version;
    SetPageFileVersion(version);
    if (storedCount != viewCount) {
        m_bValid = FALSE;
        return;
    }
    bool first = true;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (first && frame)
            frame->SetActiveView(view, FALSE);
        first = false;
        view->Serialize(ar);
        if (frame)
            frame->RequestAllCells();
        if (g_pageFileReadStopped)
            return;
    }
    if (frame)
        frame->Serialize(ar);
}

BOOL CQKDoc::OnOpenDocument(LPCSTR lpszPathName)
{
    m_bReadFailed = FALSE;
    {
        SendPause pause;
        CFile file;
        CFileException error;
        if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error))
            return FALSE;
        DeleteContents();
        SetModifiedFlag(TRUE);
        try {
            if (file.GetLength() > 0) {
                CArchive ar(&file, CArchive::load, 4096);
                Serialize(ar);
                ar.Close();
            } else {
                // Nothing to read (a write cut short long ago): the page
                // keeps its defaults, and the next save fills the file.
                LogDefaultsFor(lpszPathName, "为空");
            }
            file.Close();
        } catch (CException& e) {
            // A damaged page file stays on disk as it is; the page opens
            // with its defaults (see CQKMultiDocTemplate::OpenDocumentFile).
            file.Abort();
            DeleteContents();
            m_bReadFailed = TRUE;
            LogDefaultsFor(lpszPathName, "无法读取");
            return FALSE;
        }
        SetModifiedFlag(FALSE);
    }
    if (CPageFrameBase* last = CPageFrameBase::GetLastFrame()) {
        if (auto* main = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd()); main && main->m_hWndMDIClient)
            ::SendMessageA(main->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(last->m_hWnd), 0);
        last->RequestAllCells();
        last->ExecuteOnActiveView(0, 0);
    }
    return m_bValid;
}

BOOL CQKDoc::SavePage(const PageInfo* page, int mode)
{
    mode &= 0xFFFF;
    if (mode != kSaveUnlessProtected && mode != kSaveAlways && mode != kSaveAndClose)
        return FALSE;
    if (!page)
        return mode == kSaveAndClose;
    BOOL saved = FALSE;
    bool automatic = mode != kSaveAlways;
    if (!(automatic && (page->m_nNotOverwritable || m_bDamagedSource))) {
        saved = OnSaveDocument(GetPageFilePath(page->m_strName));
        if (saved) {
            SetPathName(GetPageFilePath(page->m_strName), FALSE);
            m_bDamagedSource = FALSE;
        }
    }
    if (mode == kSaveAndClose) {
        if (SaveModified())
            OnCloseDocument();
        return TRUE;
    }
    return saved;
}

void CQKDoc::OnCloseDocument()
{
    // The last page stays: there is always a page to show. A document whose
    // last view is already gone (its frame destroyed) has no page left to
    // keep, and is freed like any other.
    if (!CPageFrameBase::IsProgramClosing() && !m_viewList.IsEmpty()) {
        if (!GetActivePageFrame() || !CPageFrameBase::IsMultiFrame())
            return;
    }
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.IsEmpty()) {
        auto* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = view->GetParentFrame();
        if (!frame) {
            RemoveView(view);
            continue;
        }
        if (auto* page = DYNAMIC_DOWNCAST(CPageFrameBase, frame); page && !page->IsMultiViewFrame()) {
            const PageInfo& info = page->GetPageInfo();
            if (!info.m_strName.IsEmpty() && !info.m_nNotOverwritable) {
                GetPageSettings().WritePageBasics(&info, FALSE);
                SavePage(&info, kSaveUnlessProtected);
            }
        }
        frame->SetActiveView(nullptr, FALSE);
        if (auto* page = DYNAMIC_DOWNCAST(CPageFrameBase, frame))
            page->OnPreCloseFrame();
        PreCloseFrame(frame);
        frame->DestroyWindow();
        // A frame that outlives its destruction (asked while it is still
        // being made, under a message box of its start) keeps its view: the
        // view leaves the document, or the loop would never end.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CQKDoc::OnPageClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CQKDoc::OnPageSave()
{
    DoFileSave();
    AfxGetApp()->WriteProfileString("System", "LastOpenDoc", GetPathName());
}

void CQKDoc::OnPageSaveAs()
{
    DoSave(nullptr);
    AfxGetApp()->WriteProfileString("System", "LastOpenDoc", GetPathName());
}
