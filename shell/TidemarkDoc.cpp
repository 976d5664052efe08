/*
 * Passes document work to the base class, except that a title is ignored and saving may be refused
 * by the first cut page found among the views.
 */
#include "shell/TidemarkDoc.h"

#include "draw/base/QKView.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/View.h"

IMPLEMENT_DYNCREATE(CTidemarkDoc, CQKDoc)

CTidemarkDoc::CTidemarkDoc() = default;
CTidemarkDoc::~CTidemarkDoc() = default;

void CTidemarkDoc::SetTitle(LPCSTR) {}

BOOL CTidemarkDoc::OnNewDocument() { return CQKDoc::OnNewDocument() ? TRUE : FALSE; }

BOOL CTidemarkDoc::DoSave(LPCSTR lpszPathName, BOOL bReplace)
{
    constexpr int kArbitrageTemplate = 30268;
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CView* view = GetNextView(pos);
        auto* frame = view ? dynamic_cast<CQKChildFrame*>(view->GetParentFrame()) : nullptr;
        if (!frame || !IsKindOfClassName(view, "CViewCutPage"))
            continue;
        if (frame->GetTemplateId() == kArbitrageTemplate)
            return FALSE;
        // A page with a template id needs no look at its view's mode.
        if (frame->GetPageInfo().m_nTemplateId != -1)
            break;
        auto* page = dynamic_cast<CQKView*>(view);
        if (!page || !(page->IsViewMode(4) || page->IsViewMode(5)))
            return FALSE;
        break;
    }
    // Also reached when no cut page was found, so such documents save as the base class does.
    return CQKDoc::DoSave(lpszPathName, bReplace);
}
