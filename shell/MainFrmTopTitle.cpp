/*
 * Runs a dialog bar whose mode, set once by the constructor, decides which branch the handlers
 * take. OnCreate either loads the button groups or has the page maker build a page window, and
 * later size changes go to LayoutGroups or LayoutPage. In button mode, painting, hovering and
 * clicking rest on the places LayoutGroups handed out last. In page mode, the page reports a
 * clicked link by a registered message; OnClickUrl turns a period link into a selection for the
 * active page frame and hands other links to RunInfoPageLink.
 */
#include "shell/MainFrmTopTitle.h"

#include <algorithm>
#include <cstdlib>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"
#include "shell/InfoPageLink.h"
#include "shell/MainDialogBar.h"
#include "shell/MainFrame.h"
#include "shell/SkinBitmaps.h"

namespace {

constexpr int kSkinFace = 3;
constexpr int kPeriodSelection = 0x1012;

// Draws one-pixel rows and blends each colour channel by y / (rows - 1), so the first row is
// exactly `from` and the last exactly `to`: over 5 rows a channel from 0 to 200 takes 0, 50, 100,
// 150, 200. A single row keeps the divisor at 1 and takes `from`; an empty height draws nothing.
void FillGradient(CDC& dc, const CRect& rect, COLORREF from, COLORREF to)
{
    const int rows = rect.Height();
    for (int y = 0; y < rows; ++y) {
        const auto mix = [&](int a, int b) { return a + (b - a) * y / std::max(rows - 1, 1); };
        dc.FillSolidRect(rect.left, rect.top + y, rect.Width(), 1,
                         RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                             mix(GetBValue(from), GetBValue(to))));
    }
}

}  // namespace

IMPLEMENT_DYNAMIC(CMainFrmTopTitle, CDialogBarBase)

BEGIN_MESSAGE_MAP(CMainFrmTopTitle, CDialogBarBase)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
END_MESSAGE_MAP()

CMainFrmTopTitle::CMainFrmTopTitle(int mode, int orientation, const char* text)
    : m_mode(mode), m_orientation(orientation), m_text(text ? text : ""), m_settings(&TopToolbarSettings::Get())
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
    if (m_mode == kButtonGroups) {
        m_left.LoadButtonGroup("Left", m_text.GetString(), m_settings, 0);
        // The middle group always draws bitmaps.
        m_middle.LoadButtonGroup("Middle", TOP_BUTTON_FILE, nullptr, 0);
        m_right.LoadButtonGroup("Right", m_text.GetString(), m_settings, 1);
    } else if (m_mode == kHypertext && !m_infoPage) {
        // Without a maker m_infoPage stays null; LayoutPage and OnDestroy check for that.
        if (TopPageMaker maker = GetTopPageMaker())
            m_infoPage = maker(this, &m_infoPage, m_text.GetString());
        LayoutPage();
    }
    return 0;
}

void CMainFrmTopTitle::OnDestroy()
{
    // A window gets WM_DESTROY before its children are destroyed, so the page can still run its
    // own close handling here; SendMessage returns when that is done, before the base handler
    // runs.
    if (m_infoPage && ::IsWindow(m_infoPage->m_hWnd))
        m_infoPage->SendMessage(WM_CLOSE);
    CDialogBarBase::OnDestroy();
}

void CMainFrmTopTitle::OnSize(UINT nType, int cx, int cy)
{
    CDialogBarBase::OnSize(nType, cx, cy);
    if (m_mode == kHypertext)
        LayoutPage();
    else if (m_mode == kButtonGroups)
        LayoutGroups();
}

void CMainFrmTopTitle::LayoutGroups()
{
    // Left takes the first half and Right the second; Middle gets no room,
    // so it is neither drawn nor hit.
    CRect client;
    GetClientRect(&client);
    if (m_orientation == 1) {
        // The client area starts at 0, so half the width is also the x where the right group
        // starts. At width 301 the left group gets 0 to 150 and the right one 150 to 301, the odd
        // pixel going right.
        const int half = (client.right - client.left) / 2;
        m_left.PlaceBarControl(client.left, client.top, half, client.bottom, 1);
        m_right.PlaceBarControl(half, client.top, client.right, client.bottom, 1);
    } else {
        const int half = (client.bottom - client.top) / 2;
        m_left.PlaceBarControl(client.left, client.top, client.right, half, 0);
        m_right.PlaceBarControl(client.left, half, client.right, client.bottom, 0);
    }
    Invalidate();
}

BOOL CMainFrmTopTitle::OnEraseBkgnd(CDC* pDC)
{
    if (m_mode == kButtonGroups)
        return TRUE;  // the paint covers the whole bar
    return static_cast<BOOL>(Default());
}

void CMainFrmTopTitle::PaintBackground(CDC& dc, const CRect& client)
{
    if (m_settings->IsTextMode())
        FillGradient(dc, client, m_settings->backBegin, m_settings->backEnd);
    else
        DrawFaceBitmap(&dc, client.left, client.top, client.Width(), client.Height(), "toolbar_back.bmp", kSkinFace);
}

void CMainFrmTopTitle::OnPaint()
{
    // Needed in both modes: CPaintDC validates the update region, and without it Windows would
    // keep sending WM_PAINT to a bar that draws nothing itself.
    CPaintDC dc(this);
    if (m_mode != kButtonGroups)
        return;
    CRect client;
    GetClientRect(&client);
    // OnEraseBkgnd left the old pixels standing, so the background has to cover the client area
    // before the buttons go on it with transparent text.
    PaintBackground(dc, client);
    dc.SetBkMode(TRANSPARENT);
    if (m_orientation == 1) {
        m_left.PaintLeftToRight(&dc, m_settings);
        m_right.PaintRightToLeft(&dc, m_settings);
    } else {
        m_left.PaintTopToBottom(&dc, m_settings);
        m_right.PaintBottomToTop(&dc, m_settings);
    }
}

void CMainFrmTopTitle::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_mode != kButtonGroups) {
        Default();
        return;
    }
    for (TopToolButtonGroup* group : {&m_left, &m_middle, &m_right})
        group->OnHover(point, this);
    // Windows drops a leave request once it has sent WM_MOUSELEAVE, so each move asks again;
    // without this call OnMouseLeave would not run.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CMainFrmTopTitle::OnMouseLeave()
{
    for (TopToolButtonGroup* group : {&m_left, &m_middle, &m_right})
        group->OnLeave();
    Invalidate();
}

void CMainFrmTopTitle::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_mode != kButtonGroups) {
        CDialogBarBase::OnLButtonDown(nFlags, point);
        return;
    }
    for (TopToolButtonGroup* group : {&m_left, &m_right, &m_middle}) {
        TopToolButton* button = group->HitTestButtons(point);
        if (!button)
            continue;
        // Menus of the button drop from its bottom-left corner.
        CPoint corner(button->rect.left, button->rect.bottom);
        ClientToScreen(&corner);
        const POINT client{point.x, point.y};
        button->OnButtonClick(GetActiveChildFrame(), corner.x, corner.y, &client);
        break;
    }
    Invalidate();
}

LRESULT CMainFrmTopTitle::OnClickUrl(WPARAM, LPARAM lParam)
{
    const auto* link = reinterpret_cast<const TopTitleLink*>(lParam);
    if (!link)
        return 0;
    // atoi gives 0 for a kind that is empty or no number, so such links go to RunInfoPageLink, as
    // does any kind other than -104.
    if (std::atoi(link->kind.GetString()) != TOP_TITLE_LINK_PERIOD)
        return RunInfoPageLink(link->text, this);
    CFrameWnd* frame = GetActiveChildFrame();
    if (!frame)
        return 0;
    // The page writes the period's commas as dots.
    CString value = link->value;
    // A value "5.20" becomes "5,20".
    value.Replace('.', ',');
    DragDataRecord record;
    record.Reset();
    record.code = kPeriodSelection;
    record.SetText(value);
    tidemark::window::SendPayload<drag::ChartPeriod>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
    return 0;
}

void CMainFrmTopTitle::LayoutPage()
{
    if (!m_infoPage || !::IsWindow(m_infoPage->m_hWnd))
        return;
    // The page's vertical scroll bar and its top border fall outside the
    // strip: the page is a scroll bar wider and 4 pixels taller upwards.
    CRect client;
    // In a client area 800 wide and 24 high, with a scroll bar 17 wide, the page gets left 0, top
    // -4, width 817 and height 28; a parent clips its child windows, so the surplus stays out of
    // sight.
    GetClientRect(&client);
    client.right += ::GetSystemMetrics(SM_CXVSCROLL);
    client.top -= 4;
    m_infoPage->MoveWindow(client.left, client.top, client.Width(), client.Height());
}
