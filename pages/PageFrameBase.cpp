#include "pages/PageFrameBase.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<CPageFrameBase*>& LiveFrames()
{
    static std::vector<CPageFrameBase*> frames;
    return frames;
}

BOOL g_sendEnabled = TRUE;
BOOL g_programClosing = FALSE;
BOOL g_closingAll = FALSE;
BOOL g_firstPageStarted = FALSE;

}  // namespace

IMPLEMENT_DYNCREATE(CPageFrameBase, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CPageFrameBase, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

namespace {
std::function<void()>& MainTitleRefresher()
{
    static std::function<void()> refresher;
    return refresher;
}
}  // namespace

void CPageFrameBase::SetMainTitleRefresher(std::function<void()> refresher)
{
    MainTitleRefresher() = std::move(refresher);
}

void CPageFrameBase::RefreshMainTitle()
{
    if (MainTitleRefresher())
        MainTitleRefresher()();
}

void CPageFrameBase::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    // The caption band names the page now in front.
    if (bActivate && !IsProgramClosing())
        RefreshMainTitle();
}

CPageFrameBase::CPageFrameBase() { LiveFrames().push_back(this); }

CPageFrameBase::~CPageFrameBase() { std::erase(LiveFrames(), this); }

const std::vector<CPageFrameBase*>& CPageFrameBase::Frames() { return LiveFrames(); }

CPageFrameBase* CPageFrameBase::GetLastFrame()
{
    auto& frames = LiveFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (::IsWindow((*it)->m_hWnd))
            return *it;
    }
    return nullptr;
}

CPageFrameBase* CPageFrameBase::FindFrameByPageName(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (CPageFrameBase* frame : LiveFrames()) {
        if (::IsWindow(frame->m_hWnd) && frame->m_pageInfo.m_strName.CompareNoCase(name) == 0)
            return frame;
    }
    return nullptr;
}

int CPageFrameBase::CountFrames()
{
    return static_cast<int>(
        std::count_if(LiveFrames().begin(), LiveFrames().end(), [](CPageFrameBase* f) { return ::IsWindow(f->m_hWnd); }));
}

int CPageFrameBase::RunFirstPageHook(CPageFrameBase* frame)
{
    if (g_firstPageStarted || !frame || !::IsWindow(frame->m_hWnd))
        return 0;
    // Set first: the hook may open further pages, which must not start the
    // connection again.
    g_firstPageStarted = TRUE;
    frame->StartFirstPage();
    return 1;
}

void CPageFrameBase::ResetFirstPageHook() { g_firstPageStarted = FALSE; }

BOOL CPageFrameBase::IsMultiFrame() { return CountFrames() > 1 || g_closingAll; }

BOOL CPageFrameBase::IsClosingAll() { return g_closingAll; }

namespace {

// The document of the views in the window's tree, depth first.
CDocument* DocumentBelow(HWND window)
{
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (auto* view = DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(child)); view && view->GetDocument())
            return view->GetDocument();
        if (CDocument* below = DocumentBelow(child))
            return below;
    }
    return nullptr;
}

}  // namespace

CDocument* CPageFrameBase::GetPageDocument()
{
    if (CDocument* active = GetActiveDocument())
        return active;
    return DocumentBelow(m_hWnd);
}

void CPageFrameBase::CloseAllFrames()
{
    g_closingAll = TRUE;
    // Each close may destroy other frames' documents; take one at a time.
    // A frame that survives its destruction (one still being made under a
    // nested loop) is tried once, so the loop ends.
    std::vector<CPageFrameBase*> tried;
    for (;;) {
        auto& frames = LiveFrames();
        auto it = std::find_if(frames.begin(), frames.end(), [&](CPageFrameBase* f) {
            return ::IsWindow(f->m_hWnd) && std::find(tried.begin(), tried.end(), f) == tried.end();
        });
        if (it == frames.end())
            break;
        CPageFrameBase* frame = *it;
        tried.push_back(frame);
        if (CDocument* doc = frame->GetPageDocument())
            doc->OnCloseDocument();
        // The close may have destroyed (and deleted) the frame already.
        if (std::find(frames.begin(), frames.end(), frame) != frames.end() && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }
    g_closingAll = FALSE;
}

void CPageFrameBase::SetSendEnabled(BOOL enabled) { g_sendEnabled = enabled; }
BOOL CPageFrameBase::IsSendEnabled() { return g_sendEnabled; }
void CPageFrameBase::SetProgramClosing(BOOL closing) { g_programClosing = closing; }
BOOL CPageFrameBase::IsProgramClosing() { return g_programClosing; }

CPageFrameBase* GetActivePageFrame()
{
    auto* main = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    if (!main || !::IsWindow(main->m_hWnd))
        return nullptr;
    return DYNAMIC_DOWNCAST(CPageFrameBase, main->MDIGetActive());
}

void RefreshAllPages()
{
    if (CPageFrameBase* frame = GetActivePageFrame(); frame && ::IsWindow(frame->m_hWnd))
        frame->UpdateAllViews();
    // The grids and bars are child windows of their own: all of them paint
    // again in the new colours, behind the settings sheet too.
    if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
        main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
