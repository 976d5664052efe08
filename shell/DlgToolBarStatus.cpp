/*
 * Stacks an optional hypertext strip above the status window and shares the bar's height between
 * them. CreateStatusWindow is the entry point: it tries the strip first, then makes the status
 * window and lays both out. m_statusHeight is the status window's share, and whatever the bar has
 * beyond it goes to the strip. ReleaseContent destroys both and clears the creator's slot.
 */
#include "shell/DlgToolBarStatus.h"

#include <algorithm>

#include "core/IniAccess.h"
#include "platform/gdi/DC.h"
#include "pages/QKStatusBarWnd.h"
#include "shell/MainMenu.h"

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

// A strip option of 25 with a status height of 20 gives a bar 45 pixels high; an option below 1
// gives just 20.
CSize CDlgToolBarStatus::GetDefaultSize() const
{
    const int strip = HypertextStripHeight();
    return CSize(m_statusHeight, strip >= 1 ? strip + m_statusHeight : m_statusHeight);
}

// Only the difference is added, so the strip's room survives: a bar of 45 going from 20 to 24
// becomes 49. FALSE means that nothing changed. No layout runs here.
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

CMainFrmTopTitle* CDlgToolBarStatus::CreateHypertextStrip(int mode)
{
    if (mode != 2)
        return nullptr;
    if (m_strip)
        return m_strip.get();
    if (HypertextStripHeight() == 0)
        return nullptr;
    const CString path = FilterMenuPath();
    const CString url = ReadIniStringOr("选项", "是否使用超文本状态条_资讯浏览_URL", "", path.GetString());
    auto strip = std::make_unique<CMainFrmTopTitle>(CMainFrmTopTitle::kHypertext, 1, url.GetString());
    if (!strip->Create(this, IDD_TOP_TITLE_HYPERTEXT, TOP_TITLE_BAR_STYLE, IDD_TOP_TITLE_HYPERTEXT))
        return nullptr;
    // Stored only after Create succeeded; a strip that failed is freed by the local pointer and a
    // later call tries again.
    m_strip = std::move(strip);
    // With the strip's "_MAX" option at 0 the strip gets no room.
    if (ReadIniIntOr("选项", "是否使用超文本状态条_资讯浏览_MAX", 1, path.GetString()) == 0)
        m_sizeDefault.cy = m_statusHeight;
    LayoutContent();
    return m_strip.get();
}

// The slot's address is kept until ReleaseContent, which writes NULL through it, so the slot must
// stay valid that long. A repeated call reuses the existing window and switches to the new slot.
CQKStatusBarWnd* CDlgToolBarStatus::CreateStatusWindow(CQKStatusBarWnd** ownerSlot)
{
    m_ownerSlot = ownerSlot;
    CreateHypertextStrip(2);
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
    // Above the status window lies the hypertext strip when the bar is taller.
    const int top = client.Height() > m_statusHeight ? client.bottom - m_statusHeight : client.top;
    if (m_strip && ::IsWindow(m_strip->m_hWnd)) {
        m_strip->MoveWindow(client.left, client.top, client.Width(), std::max(0, top - client.top));
        m_strip->ShowWindow(top > client.top ? SW_SHOW : SW_HIDE);
    }
    // In a bar 45 high with a status height of 20, top is 25: the strip takes 0 to 25 and the
    // status window runs from 22 to 48.
    m_statusWindow->MoveWindow(client.left, top - kStatusOverlap, client.Width(),
                               client.bottom - top + 2 * kStatusOverlap);
}

void CDlgToolBarStatus::ReleaseContent()
{
    // The creator's pointer is cleared first, so it never refers to a deleted window.
    if (m_ownerSlot && *m_ownerSlot)
        *m_ownerSlot = nullptr;
    m_ownerSlot = nullptr;
    if (m_statusWindow) {
        if (m_statusWindow->m_hWnd)
            m_statusWindow->DestroyWindow();
        delete m_statusWindow;
        m_statusWindow = nullptr;
    }
    if (m_strip && ::IsWindow(m_strip->m_hWnd))
        m_strip->DestroyWindow();
    m_strip.reset();
}

// Constructing the paint DC validates the update region; without it Windows would keep sending
// WM_PAINT.
void CDlgToolBarStatus::OnPaint() { CPaintDC dc(this); }

BOOL CDlgToolBarStatus::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
