/*
 * Builds page documents with their frames and finds or opens pages by template id or by name. The
 * id functions look a template up in the registry behind Ids(), which RegisterTemplateId must have
 * filled, and ActivateTemplateFrame then reuses a frame or opens a new one. Both ways of opening
 * end in OpenDocumentFile, which makes the document, frame and views before it reads the page
 * file, because the file is read into views that already exist. If reading threw, it starts again
 * without the file through OpenWithDefaults.
 */
#include "pages/QKMultiDocTemplate.h"

#include <map>

#include "platform/base/FileSystem.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WaitCursor.h"
#include "pages/PageFrameBase.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"
#include "pages/QKDoc.h"
#include "pages/TabManagerWnd.h"

namespace {

// Ordered by registration so that "the first registered template" is defined.
struct TemplateIds {
    // A template may stand under several ids here but has one place in order, that of its first
    // registration. The pointers are not owned: ClearTemplateIds drops them without deleting the
    // templates.
    std::map<uint16_t, CQKMultiDocTemplate*> byId;
    std::vector<CQKMultiDocTemplate*> order;
};

TemplateIds& Ids()
{
    static TemplateIds ids;
    return ids;
}

constexpr int kLevel2TemplateId = 30112;
constexpr int kIntradayCommand = 30223;

// Looks up the reverse way. With several ids the lowest unsigned key wins, and the cast restores
// the sign: an id of -1 is stored as 65535 and comes back as -1. An unregistered template gives 0.
int TemplateIdOf(const CQKMultiDocTemplate* tmpl)
{
    for (const auto& [id, registered] : Ids().byId) {
        if (registered == tmpl)
            return static_cast<int16_t>(id);
    }
    return 0;
}

CPageFrameBase* LiveOrNull(CPageFrameBase* frame) { return frame && ::IsWindow(frame->m_hWnd) ? frame : nullptr; }

CPageFrameBase* FrameOfDocument(CDocument* doc)
{
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    return view ? DYNAMIC_DOWNCAST(CPageFrameBase, view->GetParentFrame()) : nullptr;
}

// The template's frame that shows its system page; see OpenPageByTemplateId.
CPageFrameBase* ActivateTemplateFrame(CQKMultiDocTemplate* tmpl, int id, BOOL activate, int argument,
                                      const int* record)
{
    // Tells two cases apart when no system page is found. If the template's documents have frames,
    // they show other pages and a system page is opened beside them, whatever activate says; if
    // none has a frame, the result is null and the caller decides.
    bool anyFrame = false;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) {
        CPageFrameBase* frame = FrameOfDocument(tmpl->GetNextDoc(pos));
        if (!frame)
            continue;
        anyFrame = true;
        if (IsSystemPageName(frame->GetPageInfo().m_strName)) {
            auto* main = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
            if (activate && (!main || main->MDIGetActive() != frame))
                frame->ActivateFrame(-1);
            return frame;
        }
    }
    if (tmpl->GetFirstDocPosition()) {
        if (!anyFrame)
            return nullptr;
        tmpl->OpenDocumentFile(nullptr, TRUE);
        return GetActivePageFrame();
    }
    if (!activate)
        return nullptr;
    tmpl->OpenDocumentFile(nullptr, TRUE);
    CPageFrameBase* frame = GetActivePageFrame();
    // Commands run only on a page just opened for id -1, not on a reused one. A record takes
    // precedence: its first number is the command and argument goes with it. Without a record,
    // argument 5 runs command 30223 with 5, and 0 runs nothing.
    if (frame && id == -1) {
        if (record)
            frame->OnFormulaCommand(record[0], argument);
        else if (argument)
            frame->OnFormulaCommand(kIntradayCommand, argument);
        frame->ActivateFrame(-1);
        frame->OnUpdateFrameTitle(TRUE);
    }
    return frame;
}

}  // namespace

IMPLEMENT_DYNAMIC(CQKMultiDocTemplate, CMultiDocTemplate)

CQKMultiDocTemplate::CQKMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                         CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CFrameWnd* CQKMultiDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther, const PageInfo* page)
{
    if (!m_pFrameClass)
        return nullptr;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // The record is set before LoadFrame, so the frame already has its name and template id while
    // its window and views are made.
    if (auto* pageFrame = DYNAMIC_DOWNCAST(CPageFrameBase, frame)) {
        if (page) {
            pageFrame->SetPageInfo(page);
        } else {
            // A page opened without a record shows its template's system
            // page, under that page's name.
            PageInfo system;
            system.m_nTemplateId = TemplateIdOf(this);
            system.m_strName = GetPageTypeName(system.m_nTemplateId);
            pageFrame->SetPageInfo(&system);
        }
    }
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    // A child frame is never made without the main window's client to hold
    // it; with one, a failed load has deleted the frame (its window came and
    // went, or none took the object), so it is not touched again.
    auto* main = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    if (frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) && (!main || !main->m_hWndMDIClient)) {
        delete frame;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource, 0xCF8000, nullptr, &context))
        return nullptr;
    return frame;
}

CDocument* CQKMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible, const PageInfo* page)
{
    if (lpszPathName && _access(lpszPathName, 4) != 0)
        return nullptr;
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    const BOOL autoDelete = doc->m_bAutoDelete;
    // With auto-delete on, a failed frame that takes its view along would make the document delete
    // itself, and the delete below would free it twice. The flag is put back at once so that a
    // later close frees the document.
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr, page);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!bMakeVisible)
            doc->m_bEmbedded = TRUE;
        if (!doc->OnNewDocument()) {
            // Destroying the frame removes the document's last view, and the document then deletes
            // itself.
            frame->DestroyWindow();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        BOOL opened = FALSE;
        {
            CWaitCursor wait;
            opened = doc->OnOpenDocument(lpszPathName);
        }
        if (!opened) {
            auto* qkDoc = DYNAMIC_DOWNCAST(CQKDoc, doc);
            // The flag is read now because destroying the frame frees the document.
            bool damaged = qkDoc && qkDoc->m_bReadFailed;
            frame->SetActiveView(nullptr, FALSE);
            frame->DestroyWindow();
            // A page file that cannot be read does not lose the page: it
            // opens with its defaults and the file stays for the user.
            return damaged ? OpenWithDefaults(bMakeVisible, page) : nullptr;
        }
        // SetPathName also sets the title from the file name, so the page's name is put on
        // afterwards.
        doc->SetPathName(lpszPathName);
    }
    // A page's frame is titled with the page's name.
    if (auto* pageFrame = DYNAMIC_DOWNCAST(CPageFrameBase, frame); pageFrame && !pageFrame->GetPageInfo().m_strName.IsEmpty())
        doc->SetTitle(pageFrame->GetPageInfo().m_strName);
    // Comes after reading, so the views' first update sees what the file held.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    CPageFrameBase::RunFirstPageHook(DYNAMIC_DOWNCAST(CPageFrameBase, frame));
    // Every opened page gets its page tab (kept when the work area has it).
    if (CTabManagerWnd* tabs = GetTabManager(); tabs && bMakeVisible) {
        if (auto* pageFrame = DYNAMIC_DOWNCAST(CPageFrameBase, frame); pageFrame && ::IsWindow(frame->m_hWnd)) {
            const CString& name = pageFrame->GetPageInfo().m_strName;
            if (!name.IsEmpty())
                tabs->AddPageTab(name, name, frame, 1);
        }
    }
    return doc;
}

// Runs after the first document and frame are gone and makes new ones. The null path skips
// reading, so this cannot come round again. The mark stops the automatic saves until an explicit
// save succeeds.
CDocument* CQKMultiDocTemplate::OpenWithDefaults(BOOL bMakeVisible, const PageInfo* page)
{
    CDocument* doc = OpenDocumentFile(nullptr, bMakeVisible, page);
    if (auto* qkDoc = DYNAMIC_DOWNCAST(CQKDoc, doc))
        qkDoc->m_bDamagedSource = TRUE;
    return doc;
}

CPageFrameBase* CQKMultiDocTemplate::OpenPageByName(const PageInfo* page)
{
    if (!page)
        return nullptr;
    if (CPageFrameBase* found = CPageFrameBase::FindFrameByPageName(page->m_strName)) {
        CPageFrameBase* active = GetActivePageFrame();
        if (active)
            active->m_nSwitching |= 1;
        CPageFrameBase::SetSendEnabled(FALSE);
        found->ActivateFrame(-1);
        if (active && ::IsWindow(active->m_hWnd))
            active->m_nSwitching &= ~1;
        CPageFrameBase::SetSendEnabled(TRUE);
        return found;
    }
    // The file must exist and be readable, or the result is null; one that opens but cannot be
    // read through still gives a page with defaults.
    if (!OpenDocumentFile(GetPageFilePath(page->m_strName), TRUE, page))
        return nullptr;
    return GetActivePageFrame();
}

CPageFrameBase* CQKMultiDocTemplate::NewPage(CDocument** ppDoc)
{
    CDocument* doc = OpenDocumentFile(nullptr, TRUE, nullptr);
    if (ppDoc)
        *ppDoc = doc;
    return GetActivePageFrame();
}

void RegisterTemplateId(int id, CQKMultiDocTemplate* pTemplate)
{
    if (!pTemplate)
        return;
    auto& ids = Ids();
    auto key = static_cast<uint16_t>(id);
    // Ids are cut to 16 bits, here and in FindTemplateById, and a later registration under the
    // same id replaces the earlier one.
    ids.byId.insert_or_assign(key, pTemplate);
    if (std::find(ids.order.begin(), ids.order.end(), pTemplate) == ids.order.end())
        ids.order.push_back(pTemplate);
}

CQKMultiDocTemplate* FindTemplateById(int id)
{
    auto& ids = Ids();
    auto it = ids.byId.find(static_cast<uint16_t>(id));
    return it == ids.byId.end() ? nullptr : it->second;
}

void ClearTemplateIds()
{
    Ids().byId.clear();
    Ids().order.clear();
}

CPageFrameBase* OpenPageByTemplateId(int templateId, BOOL activate, int commandArgument, const int* commandRecord)
{
    try {
        CQKMultiDocTemplate* tmpl = FindTemplateById(templateId);
        CPageFrameBase* frame = nullptr;
        if (tmpl) {
            frame = ActivateTemplateFrame(tmpl, templateId, activate, commandArgument, commandRecord);
            // Covers a template whose documents have no frame, where ActivateTemplateFrame returns
            // null although a page was asked for.
            if (!frame && activate) {
                tmpl->OpenDocumentFile(nullptr, TRUE);
                frame = GetActivePageFrame();
            }
        } else if (!Ids().order.empty()) {
            frame = ActivateTemplateFrame(Ids().order.front(), templateId, activate, commandArgument, commandRecord);
        }
        return LiveOrNull(frame);
    } catch (...) {
        return nullptr;
    }
}

CPageFrameBase* OpenStockPage(int marketType, int command, int templateId, BOOL activate, int commandArgument,
                              const int* commandRecord, int activeFunctionCode)
{
    if (marketType != 0) {
        // Drops the low four bits, so 0x1101 falls in group 0x1100 and, with function code 96,
        // opens template 30112. 0x1301 gives 0x1300 and keeps the caller's template. A negative
        // function code counts as a trend page.
        int group = marketType & 0xFFF0;
        bool level2Market = group == 0x1100 || group == 0x1200;
        bool trendPage = activeFunctionCode < 0 || activeFunctionCode == 96 || activeFunctionCode == 130 ||
                         activeFunctionCode == 272;
        if (level2Market && (command == kIntradayCommand || trendPage))
            templateId = kLevel2TemplateId;
    }
    return OpenPageByTemplateId(templateId, activate, commandArgument, commandRecord);
}
