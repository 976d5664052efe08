/*
 * Hosts a page-tab strip that is created only when GetTabStrip is called while the bar has a
 * window. Until then LayoutContent has nothing to place; ReleaseContent destroys the strip and
 * lets a later request make a new one.
 */
#include "shell/DlgToolBarPage.h"

#include "platform/gdi/DC.h"
#include "pages/PymCoolTab.h"

IMPLEMENT_DYNAMIC(CDlgToolBarPage, CDlgToolBarBase)

BEGIN_MESSAGE_MAP(CDlgToolBarPage, CDlgToolBarBase)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
constexpr DWORD kStripStyle = 0x80000;
}

CDlgToolBarPage::CDlgToolBarPage() { SetInitialSize(CSize(20, 20), CSize(20, 20)); }

CDlgToolBarPage::~CDlgToolBarPage() { ReleaseContent(); }

CPymCoolTab* CDlgToolBarPage::GetTabStrip()
{
    if (!m_strip && m_hWnd)
        m_strip = CreateCoolTab(this, kStripStyle);
    return m_strip;
}

void CDlgToolBarPage::LayoutContent()
{
    if (!m_strip || !m_strip->m_hWnd)
        return;
    CRect area;
    GetClientRect(&area);
    GetEdgeRect(&area, 0, 2);
    // An area from 0 to 20 becomes -2 to 23; the parent window clips the surplus.
    area.top -= 2;
    area.bottom += 3;
    m_strip->MoveWindow(&area);
}

void CDlgToolBarPage::ReleaseContent()
{
    if (m_strip) {
        if (m_strip->m_hWnd)
            m_strip->DestroyWindow();
        delete m_strip;
        m_strip = nullptr;
    }
}
