#include "ui/shell/DlgToolBarStatus.h"

#include "core/IniAccess.h"
#include "platform/gdi/DC.h"
#include "ui/pages/QKStatusBarWnd.h"
#include "ui/shell/MainMenu.h"

IMPLEMENT_DYNAMIC(CDlgToolBarStatus, CDlgToolBarBase)

BEGIN_MESSAGE_MAP(CDlgToolBarStatus, CDlgToolBarBase)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// The status window reaches 3 pixels beyond the bar above and below, so
// its own border stays out of sight.
constexpr int kStatusOverlap = 3;

}  // namespace

int CDlgToolBarStatus::HypertextStripHeight()
{
    return ReadIniIntOr("选项", "是否使用超文本状态条_资讯浏览", 0, FilterMenuPath().GetString());
}

CDlgToolBarStatus::CDlgToolBarStatus()
{
    const CSize size = GetDefaultSize();
    SetInitialSize(size, size);
}

CDlgToolBarStatus::~CDlgToolBarStatus() { ReleaseContent(); }

CSize CDlgToolBarStatus::GetDefaultSize() const
{
    const int strip = HypertextStripHeight();
    return CSize(m_statusHeight, strip >= 1 ? strip + m_statusHeight : m_statusHeight);
}

BOOL CDlgToolBarStatus::SetContentHeight(int height)
{
    if (height <= 0 || height == m_statusHeight)
        return FALSE;
    // A collapsed bar keeps its pixel; it comes back at the new height.
    if (m_sizeDefault.cy >= m_statusHeight)
        m_sizeDefault.cy += height - m_statusHeight;
    m_statusHeight = height;
    return TRUE;
}

CQKStatusBarWnd* CDlgToolBarStatus::CreateStatusWindow(CQKStatusBarWnd** ownerSlot)
{
    m_ownerSlot = ownerSlot;
    // With the strip's "_MAX" option at 0 the strip gets no room.
    if (HypertextStripHeight() >= 1 &&
        ReadIniIntOr("选项", "是否使用超文本状态条_资讯浏览_MAX", 1, FilterMenuPath().GetString()) == 0)
        m_sizeDefault.cy = m_statusHeight;
    if (!m_statusWindow) {
        auto* window = new CQKStatusBarWnd;
        if (!window->Create(this, CRect(0, 0, 93, 17), IDC_STATUS_WINDOW)) {
            delete window;
            return nullptr;
        }
        m_statusWindow = window;
    }
    if (m_ownerSlot)
        *m_ownerSlot = m_statusWindow;
    LayoutContent();
    return m_statusWindow;
}

void CDlgToolBarStatus::LayoutContent()
{
    if (!m_statusWindow || !m_statusWindow->m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // Above the status window lies the hypertext strip's room when the bar is taller.
    const int top = client.Height() > m_statusHeight ? client.bottom - m_statusHeight : client.top;
    m_statusWindow->MoveWindow(client.left, top - kStatusOverlap, client.Width(),
                               client.bottom - top + 2 * kStatusOverlap);
}

void CDlgToolBarStatus::ReleaseContent()
{
    if (m_ownerSlot && *m_ownerSlot)
        *m_ownerSlot = nullptr;
    m_ownerSlot = nullptr;
    if (m_statusWindow) {
        if (m_statusWindow->m_hWnd)
            m_statusWindow->DestroyWindow();
        delete m_statusWindow;
        m_statusWindow = nullptr;
    }
}

void CDlgToolBarStatus::OnPaint() { CPaintDC dc(this); }

BOOL CDlgToolBarStatus::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
