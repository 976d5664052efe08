#include "ui/shell/MainFrmTopTitle.h"

#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"
#include "ui/shell/MainDialogBar.h"

IMPLEMENT_DYNAMIC(CMainFrmTopTitle, CDialogBarBase)

BEGIN_MESSAGE_MAP(CMainFrmTopTitle, CDialogBarBase)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMainFrmTopTitle::CMainFrmTopTitle(int mode, int orientation, const char* text)
    : m_mode(mode), m_orientation(orientation), m_text(text ? text : "")
{
}

CMainFrmTopTitle::~CMainFrmTopTitle()
{
    // The page window goes with the bar's window; one still standing (the
    // bar's window never made) goes here.
    if (m_infoPage && ::IsWindow(m_infoPage->m_hWnd))
        m_infoPage->DestroyWindow();
}

int CMainFrmTopTitle::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialogBarBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (m_mode == kHypertext && !m_infoPage) {
        if (TopPageMaker maker = GetTopPageMaker())
            m_infoPage = maker(this, &m_infoPage, m_text.GetString());
        LayoutPage();
    }
    return 0;
}

void CMainFrmTopTitle::OnSize(UINT nType, int cx, int cy)
{
    CDialogBarBase::OnSize(nType, cx, cy);
    if (m_mode == kHypertext)
        LayoutPage();
}

void CMainFrmTopTitle::LayoutPage()
{
    if (!m_infoPage || !::IsWindow(m_infoPage->m_hWnd))
        return;
    // The page's vertical scroll bar and its top border fall outside the
    // strip: the page is a scroll bar wider and 4 pixels taller upwards.
    CRect client;
    GetClientRect(&client);
    client.right += ::GetSystemMetrics(SM_CXVSCROLL);
    client.top -= 4;
    m_infoPage->MoveWindow(client.left, client.top, client.Width(), client.Height());
}
