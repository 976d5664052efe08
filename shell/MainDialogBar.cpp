#include "shell/MainDialogBar.h"

#include "platform/frame/FrameWnd.h"

IMPLEMENT_DYNAMIC(CMaindialogbar, CDialogBarBase)

BEGIN_MESSAGE_MAP(CMaindialogbar, CDialogBarBase)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
TopPageMaker g_topPageMaker = nullptr;
}

void SetTopPageMaker(TopPageMaker maker) { g_topPageMaker = maker; }
TopPageMaker GetTopPageMaker() { return g_topPageMaker; }

CMaindialogbar::~CMaindialogbar() = default;

BOOL CMaindialogbar::CreateIn(CFrameWnd* mainFrame)
{
    if (!Create(mainFrame, IDD_MAIN_DIALOG_BAR, MAIN_DIALOG_BAR_STYLE, IDD_MAIN_DIALOG_BAR))
        return FALSE;
    // The docked layout keeps the bar's own height, not the template's.
    m_sizeDefault.cy = MAIN_DIALOG_BAR_HEIGHT;
    return TRUE;
}

int CMaindialogbar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialogBarBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (g_topPageMaker)
        m_infoPage = g_topPageMaker(this, &m_infoPage, MAIN_DIALOG_BAR_PAGE);
    // As wide as the bar is and 55 pixels high, whatever its template says;
    // the page is not laid out again when the bar's size changes.
    CRect client;
    GetClientRect(&client);
    SetWindowPos(nullptr, 0, 0, client.Width(), MAIN_DIALOG_BAR_HEIGHT, SWP_NOMOVE | SWP_NOZORDER);
    return 0;
}

void CMaindialogbar::OnDestroy()
{
    if (m_infoPage && ::IsWindow(m_infoPage->m_hWnd))
        m_infoPage->SendMessage(WM_CLOSE);
    CDialogBarBase::OnDestroy();
}
