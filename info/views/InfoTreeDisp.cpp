/*
 * Hosts the information browser inside a page view and lets other windows load items into it.
 * GetBrowserDialog makes the browser once the view has a window and keeps it in m_browser, a slot
 * whose address the browser also holds. Because the browser can go away by itself, layout and
 * command routing test both the pointer and the window first.
 */
#include "info/views/InfoTreeDisp.h"

#include "frames/QKChildFrame.h"
#include "pages/QKMultiDocTemplate.h"

IMPLEMENT_DYNCREATE(CInfoTreeDisp, CViewCutPage)

BEGIN_MESSAGE_MAP(CInfoTreeDisp, CViewCutPage)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CInfoTreeDisp::~CInfoTreeDisp()
{
    // The browser deletes itself as its window goes, clearing the pointer.
    if (m_browser && ::IsWindow(m_browser->m_hWnd))
        m_browser->DestroyWindow();
}

CDlgQuenlorDataBrowse* CInfoTreeDisp::GetBrowserDialog()
{
    if (m_browser && ::IsWindow(m_browser->m_hWnd))
        return m_browser;
    // A browser needs the view's window as its parent. Until that exists the answer is NULL, and a
    // later call tries again.
    if (!::IsWindow(m_hWnd))
        return nullptr;
    // Made at once; the slot is cleared if the window cannot be made.
    new CDlgQuenlorDataBrowse(this, &m_browser, nullptr, IDD_INFO_MINE_PAGE, 1);
    if (!m_browser)
        return nullptr;
    m_browser->SetOwnerView(this);
    LayoutBrowser();
    m_browser->ShowWindow(SW_SHOW);
    return m_browser;
}

void CInfoTreeDisp::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    GetBrowserDialog();
}

void CInfoTreeDisp::OnSize(UINT nType, int cx, int cy)
{
    CViewCutPage::OnSize(nType, cx, cy);
    // A size message can come before the browser is made; LayoutBrowser then does nothing.
    LayoutBrowser();
}

void CInfoTreeDisp::LayoutBrowser()
{
    if (!m_browser || !::IsWindow(m_browser->m_hWnd))
        return;
    CRect area;
    GetDrawRect(&area);
    m_browser->MoveWindow(&area);
    m_browser->RecalcLayout();
}

BOOL CInfoTreeDisp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CViewCutPage::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // What the page does not handle is the browser's (its tool bar's commands).
    return m_browser && ::IsWindow(m_browser->m_hWnd) && m_browser->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CDlgQuenlorDataBrowse* ShowInfoInForumPage(const InfoMineSource& source, char extra)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(TEMPLATE_FORUM_PAGE, TRUE));
    if (!frame || !::IsWindow(frame->m_hWnd))
        return nullptr;
    auto* page = dynamic_cast<CInfoTreeDisp*>(frame->GetActiveBaseView());
    CDlgQuenlorDataBrowse* browser = page ? page->GetBrowserDialog() : nullptr;
    // The page stays open even when its browser could not be had.
    if (!browser)
        return nullptr;
    browser->LoadItems(source, extra);
    frame->ActivateFrame(-1);
    return browser;
}
