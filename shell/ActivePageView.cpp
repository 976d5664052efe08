/*
 * Finds the view that page-level keys and stocks go to, and acts on it. ActivePageViewOf is the
 * common lookup, using an installed resolver or else the frame's active view, and the other
 * functions give a neutral answer when it finds nothing.
 */
#include "shell/ActivePageView.h"

#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/QKView.h"
#include "platform/frame/Frame.h"
#include "platform/frame/View.h"
#include "shell/MainFrame.h"

namespace {

ActivePageViewResolver g_resolver = nullptr;

bool IsLive(CWnd* wnd) { return wnd && ::IsWindow(wnd->m_hWnd); }

}  // namespace

void SetActivePageViewResolver(ActivePageViewResolver resolver) { g_resolver = resolver; }

CQKView* ActivePageViewOf(CWnd* frame)
{
    if (!IsLive(frame))
        return nullptr;
    // An installed resolver decides alone: when it returns null, the active view is not tried.
    if (g_resolver)
        return g_resolver(frame);
    auto* frameWnd = dynamic_cast<CFrameWnd*>(frame);
    return frameWnd ? dynamic_cast<CQKView*>(frameWnd->GetActiveView()) : nullptr;
}

int FocusActiveView(UINT message, UINT key)
{
    CFrameWnd* frame = GetActiveChildFrame();
    CQKView* page = ActivePageViewOf(frame);
    auto* view = page ? dynamic_cast<CView*>(page->GetWnd()) : nullptr;
    // A null frame gives a null page and view, so the first test returns before frame is
    // dereferenced.
    if (!IsLive(view) || frame->GetActiveView() == view)
        return 0;
    frame->SetActiveView(view);
    view->SetFocus();
    // Sent after the view is active and focused, and handled before this function returns.
    view->SendMessage(message, key, static_cast<LPARAM>(0xFFFF0000u));
    return 1;
}

CStockInfo* CurrentStockOfPage(CWnd* frame)
{
    CQKView* page = ActivePageViewOf(frame);
    return page ? page->GetCurStock() : nullptr;
}

int ShowStockInPage(CWnd* frame, CStockInfo* stock)
{
    CQKView* page = ActivePageViewOf(frame);
    if (!page || !stock)
        return 0;
    // Works on a copy of the page's record and changes the code alone, so the other fields, such
    // as the period, reach ChangeStock as they were.
    PageStockRecord record = *page->GetContextBlock();
    record.m_code = stock->m_code;
    return page->ChangeStock(&record, 1, 1, 0, 0);
}
