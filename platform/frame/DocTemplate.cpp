/*
 * Builds a document, frame and view from run-time classes and a resource id, and keeps track of
 * the documents made. OpenDocumentFile drives the work: CreateNewDocument registers the document
 * through AddDocument, CreateNewFrame follows, then the document is initialised or loaded, and
 * InitialUpdateFrame comes last. The base class reaches documents through GetFirstDocPosition and
 * GetNextDoc, so saving, closing, matching and idle work are written once for both the list and
 * the single document. GetDocString reads the string that LoadTemplate loads, so LoadTemplate has
 * to come first.
 */
#include "platform/frame/DocTemplate.h"

#include "platform/base/FileSystem.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/CreateContext.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

using tidemark::frame::detail::IsLiveFrame;
using tidemark::frame::detail::ShowFrameworkMessage;

// ---------------------------------------------------------------------------
// CDocTemplate

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate()
{
    // Windows destroys a menu along with the window it is attached to, so the handle may already
    // be stale; IsMenu avoids destroying it twice.
    if (m_hMenuShared && ::IsMenu(m_hMenuShared))
        ::DestroyMenu(m_hMenuShared);
    m_hMenuShared = nullptr;
}

void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
}

// Walks the newline-separated fields up to the wanted one. With "A\nDoc" (length 5) and docName,
// the first field ends at 1, start becomes 2, and Mid(2, 3) gives "Doc". For fileNewName start
// reaches 6, past the end, so the result is FALSE and rString stays empty.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    for (int i = 0; i <= static_cast<int>(index); ++i) {
        // Strictly greater, because start equals the length when the string ends in a separator:
        // that last field exists but is empty.
        if (start > m_strDocStrings.GetLength())
            return FALSE;
        int end = m_strDocStrings.Find('\n', start);
        if (end < 0)
            end = m_strDocStrings.GetLength();
        if (i == static_cast<int>(index))
            rString = m_strDocStrings.Mid(start, end - start);
        start = end + 1;
    }
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

// AddDocument is virtual, so the returned document is already in the derived template's list or
// slot. Returns nullptr without a document class, or when the created object is not a CDocument;
// that object is deleted here.
CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = DYNAMIC_DOWNCAST(CDocument, object);
    if (!doc) {
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;

    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame whose window came and went has deleted itself; one that
        // never got a window has not.
        if (IsLiveFrame(frame) && !frame->m_hWnd)
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Gives the strongest answer first: an open document with this path, then a matching extension,
// then yesAttemptForeign for anything else. rpDocMatch is non-null only with yesAlreadyOpen. Paths
// are compared as text, ignoring case, so a relative and a full path to one file do not match.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* doc = GetNextDoc(pos);
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName().CompareNoCase(lpszPathName) == 0) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        CString path(lpszPathName);
        // The filter may list several extensions separated by ';'.
        int start = 0;
        for (CString one = ext.Tokenize(";", start); !one.IsEmpty(); one = ext.Tokenize(";", start)) {
            one.Trim();
            // Dropping the star leaves a plain suffix: "*.txt" becomes ".txt", which matches the
            // end of "notes.TXT".
            if (one.Left(1) == "*")
                one = one.Mid(1);
            if (path.GetLength() >= one.GetLength() && path.Right(one.GetLength()).CompareNoCase(one) == 0)
                return yesAttemptNative;
        }
    }
    return yesAttemptForeign;
}

BOOL CDocTemplate::SaveAllModified()
{
    // The first document whose SaveModified returns FALSE ends the walk; later ones are not asked.
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Closing a document takes it off the list: start again each time.
    while (POSITION pos = GetFirstDocPosition()) {
        CDocument* doc = GetNextDoc(pos);
        // Read before closing, because a document with auto-delete may be gone once
        // OnCloseDocument returns.
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->OnCloseDocument();
        if (!autoDelete) {
            // A document that stays alive is taken off by hand, or the loop could keep meeting it
            // at the head of the list.
            RemoveDocument(doc);
            if (GetFirstDocPosition() && GetNextDoc(pos = GetFirstDocPosition()) == doc)
                break;  // the document refused to leave the list
        }
    }
}

void CDocTemplate::OnIdle()
{
    for (POSITION pos = GetFirstDocPosition(); pos;)
        GetNextDoc(pos)->OnIdle();
}

// ---------------------------------------------------------------------------
// CMultiDocTemplate

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

// Documents may outlive the template; clearing their back pointers keeps them from reaching a
// destroyed object.
CMultiDocTemplate::~CMultiDocTemplate()
{
    for (POSITION pos = m_docList.GetHeadPosition(); pos;)
        static_cast<CDocument*>(m_docList.GetNext(pos))->m_pDocTemplate = nullptr;
    m_docList.RemoveAll();
}

void CMultiDocTemplate::LoadTemplate()
{
    CDocTemplate::LoadTemplate();
    // The null tests make repeated calls harmless, and a resource id of 0 skips both loads. The
    // menu is released by the base destructor.
    if (!m_hMenuShared && m_nIDResource)
        m_hMenuShared = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(m_nIDResource));
    if (!m_hAccelTable && m_nIDResource)
        m_hAccelTable = ::LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(m_nIDResource));
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    if (!m_docList.Find(pDoc))
        m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const
{
    return static_cast<CDocument*>(m_docList.GetNext(rPos));
}

// Makes a new document and frame on each call; a null path means a new, untitled document. The
// frame exists before the document loads, and the initial update waits until the content is in
// place.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        ShowFrameworkMessage(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    // A failure below must not let the document delete itself under us.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        ShowFrameworkMessage(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!bMakeVisible)
            doc->m_bEmbedded = TRUE;
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
        // Counted after OnNewDocument succeeds, so a refused document does not use up a number.
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

// Numbers start at 1: with the name "Doc" and two untitled documents counted so far, the title is
// "Doc3". The built-in name serves when the docName field is missing or empty.
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = "无标题";
    CString title;
    title.Format("%s%u", name.GetString(), m_nUntitledCount + 1);
    pDocument->SetTitle(title.GetString());
}

// ---------------------------------------------------------------------------
// CSingleDocTemplate

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

// The position is just a non-null marker made from the document pointer. GetNextDoc does not
// dereference it and sets it to null, so the base class loops run at most once.
POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(const_cast<CDocument*>(m_pOnlyDoc)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

// Reuses the one document and its frame if there is one, and creates both otherwise. The created
// flag matters on failure: a frame made in this call is destroyed, a reused one is left standing.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc) {
        // The one document is reused: it must be saved first.
        if (!doc->SaveModified())
            return nullptr;
        // The frame is reached through the first view; without a view it stays null and the
        // initial update below is skipped.
        POSITION pos = doc->GetFirstViewPosition();
        if (pos)
            frame = doc->GetNextView(pos)->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc) {
            ShowFrameworkMessage(AFX_IDP_FAILED_TO_CREATE_DOC);
            return nullptr;
        }
        created = true;
        // Auto-delete is held off so that a failed frame cannot take the document with it; the
        // explicit delete below then frees it.
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            ShowFrameworkMessage(AFX_IDP_FAILED_TO_CREATE_DOC);
            delete doc;
            return nullptr;
        }
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!bMakeVisible)
            doc->m_bEmbedded = TRUE;
        if (!doc->OnNewDocument()) {
            if (created && frame)
                frame->DestroyWindow();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (created && frame)
                frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    if (frame) {
        // A main window already set is left alone. Setting it before InitialUpdateFrame lets code
        // run by the update find it through the application.
        if (created && AfxGetApp() && !AfxGetApp()->m_pMainWnd)
            AfxGetApp()->m_pMainWnd = frame;
        InitialUpdateFrame(frame, doc, bMakeVisible);
    }
    return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = "无标题";
    pDocument->SetTitle(name.GetString());
}
