/*
 * Implements the shared behaviour of frame bars: layout, painting, message routing and mouse
 * docking. During layout OnSizeParent first applies a show or hide left pending by DelayShow, then
 * asks the virtual size methods how much room to take and cuts that strip from the rectangle held
 * in the layout parameters. The inset sums in CalcInsideRect match what DrawBorders and
 * DrawGripper paint, so these must change together. OnCreate links the bar to its frame, and
 * OnDestroy or the destructor undoes the link. A drag runs its own message loop inside
 * BeginBarDrag and ends in the docking frame's dock or float call.
 */
#include "platform/frame/ControlBar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/frame/DockBar.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/window/WinThread.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_CANCELMODE()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

constexpr int kGripperWidth = 8;  // the gripper band plus its gap
// Measured in pixels and inclusive: a release exactly 24 pixels from an edge still docks.
constexpr int kDockDistance = 24;  // how near an edge a dragged bar docks

}  // namespace

CControlBar::CControlBar() = default;
CControlBar::~CControlBar()
{
    // Covers a bar object deleted while still linked. The frame pointer is tested with IsLiveFrame
    // before use because the bar object can outlast its frame; after OnDestroy it is already null
    // and this step is skipped.
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite && tidemark::frame::detail::IsLiveFrame(m_pDockSite))
        m_pDockSite->RemoveControlBar(this);
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    const DWORD old = m_dwStyle;
    m_dwStyle = dwStyle;
    // The hook runs only on a real change and after the new style is stored, so an override that
    // reads m_dwStyle sees the new value.
    if (old != dwStyle)
        OnBarStyleChange(old, dwStyle);
}

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom)
{
    m_cxLeftBorder = cxLeft;
    m_cyTopBorder = cyTop;
    m_cxRightBorder = cxRight;
    m_cyBottomBorder = cyBottom;
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    CFrameWnd* frame = GetParentFrame();
    // A floating bar's nearest frame is the mini frame around it, so one more step up reaches the
    // frame that has the dock bars.
    if (frame && frame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
        frame = frame->GetParentFrame();
    return frame;
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

BOOL CControlBar::IsVisible() const
{
    // A pending DelayShow request outranks the window's real style, so callers see the state the
    // next layout will produce.
    if (m_nStateFlags & delayHide)
        return FALSE;
    if (m_nStateFlags & delayShow)
        return TRUE;
    return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
}

void CControlBar::EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }

// Shrinks rect in place: one pixel for each border line, the gripper band along the leading end,
// then the margins. CalcFixedLayout also uses it to measure, so the result may be inverted, with
// right less than left.
void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
    const DWORD style = m_dwStyle;
    if (style & CBRS_BORDER_LEFT)
        rect.left += 1;
    if (style & CBRS_BORDER_TOP)
        rect.top += 1;
    if (style & CBRS_BORDER_RIGHT)
        rect.right -= 1;
    if (style & CBRS_BORDER_BOTTOM)
        rect.bottom -= 1;
    // The gripper takes the leading end of a docked bar.
    if ((style & CBRS_GRIPPER) && !IsFloating()) {
        if (bHorz)
            rect.left += kGripperWidth;
        else
            rect.top += kGripperWidth;
    }
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, bHorz);
    // Insetting an empty rectangle gives negative extents whose negation is the room the
    // decorations need. With the default margins, a top border line and a docked horizontal
    // gripper, left is 8 + 6 = 14 and right is -6, so cx is 20; top is 3 and bottom is -2, so cy
    // is 5.
    CSize size(-inside.Width(), -inside.Height());
    if (bStretch) {
        // 32767 means "as long as possible"; OnSizeParent later cuts it to the space available.
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CControlBar::DoPaint(CDC*) {}

// Moves each side of rect inward past the line it has just drawn, so the caller's next drawing
// step starts inside the borders. Top and bottom go first and take the full width; the side lines
// fit between them.
void CControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (m_dwStyle & CBRS_BORDER_TOP) {
        pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, light);
        rect.top += 1;
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM) {
        pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, shadow);
        rect.bottom -= 1;
    }
    if (m_dwStyle & CBRS_BORDER_LEFT) {
        pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), light);
        rect.left += 1;
    }
    if (m_dwStyle & CBRS_BORDER_RIGHT) {
        pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
        rect.right -= 1;
    }
}

void CControlBar::DrawGripper(CDC* pDC, const CRect& rect)
{
    if (!(m_dwStyle & CBRS_GRIPPER) || IsFloating())
        return;
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        // Two raised lines across the leading end.
        const int x = rect.left + 2;
        // The mark is 3 pixels wide and starts 2 in, which leaves the rest of the 8-pixel band as
        // a gap before the bar's content.
        pDC->Draw3dRect(x, rect.top + 2, 3, rect.Height() - 4, light, shadow);
    } else {
        const int y = rect.top + 2;
        pDC->Draw3dRect(rect.left + 2, y, rect.Width() - 4, 3, light, shadow);
    }
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

void CControlBar::DelayShow(BOOL bShow)
{
    // Dropping both flags first lets a later request cancel an earlier one: show and then hide on
    // a hidden bar leaves nothing pending, so the next layout doesn't touch the window.
    m_nStateFlags &= ~(delayHide | delayShow);
    const bool visible = m_hWnd && (GetStyle() & WS_VISIBLE);
    if (bShow && !visible)
        m_nStateFlags |= delayShow;
    else if (!bShow && visible)
        m_nStateFlags |= delayHide;
}

DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS*)
{
    if (m_nStateFlags & (delayShow | delayHide)) {
        const bool show = (m_nStateFlags & delayShow) != 0;
        // Cleared before the window call, so a message handler that runs inside it and asks
        // IsVisible gets the real style, not the old request.
        m_nStateFlags &= ~(delayShow | delayHide);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE |
                           (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    // Read after the change, so OnSizeParent decides on the bar's new visibility.
    return GetStyle();
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The bar's own map first; what it leaves goes to its owner (the frame).
        LRESULT result = 0;
        if (OnWndMsg(message, wParam, lParam, &result))
            return result;
        CWnd* owner = GetOwner();
        // A bar that is its own owner must not be sent the message again, or this call would
        // recurse without end.
        if (owner && owner->m_hWnd && owner->m_hWnd != m_hWnd)
            return owner->SendMessage(message, wParam, lParam);
        return DefWindowProc(message, wParam, lParam);
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL CControlBar::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

void CControlBar::PostNcDestroy()
{
    // The object is gone after this, so nothing may touch a member once it has run. A bar without
    // m_bAutoDelete stays with whoever made it.
    if (m_bAutoDelete)
        delete this;
}

namespace {

// The frame a child window stands in, up its chain of child windows only: a
// bar in a dialog answers to the dialog, not to the frame that owns the dialog.
CFrameWnd* FrameAroundChild(CWnd* window)
{
    for (HWND w = window->m_hWnd; w; w = ::GetParent(w)) {
        // The frame test comes before the style test so that a top-level frame, which has no
        // WS_CHILD, is still found. For a popup, GetParent returns the owner window, and the style
        // test stops the walk before it crosses to that owner.
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(w)))
            return frame;
        if (!(static_cast<DWORD>(::GetWindowLongA(w, GWL_STYLE)) & WS_CHILD))
            return nullptr;
    }
    return nullptr;
}

}  // namespace

int CControlBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // A bar made as a child of a frame joins its bar list and keeps the
    // frame as its owner wherever it is docked later.
    CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    // Only a direct child of a frame gets m_pDockSite and a place in the bar list. A bar nested
    // deeper gets just an owner for its commands, and an owner that was set beforehand is kept in
    // both cases.
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, parent)) {
        m_pDockSite = frame;
        frame->AddControlBar(this);
        if (!m_hWndOwner)
            SetOwner(frame);
    } else if (parent && !m_hWndOwner) {
        if (CFrameWnd* frame = FrameAroundChild(parent))
            SetOwner(frame);
    }
    return 0;
}

void CControlBar::OnDestroy()
{
    if (m_pDockBar)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite) {
        m_pDockSite->RemoveControlBar(this);
        // Cleared so that the destructor doesn't remove the bar from the frame a second time.
        m_pDockSite = nullptr;
    }
    CWnd::OnDestroy();
}

void CControlBar::OnPaint()
{
    // Constructed even when a bar draws nothing, since beginning the paint validates the window;
    // without that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect rect;
    // One rectangle serves both steps: DrawBorders shrinks it and DrawGripper then works in what
    // is left. DoPaint isn't given it, so an override must find its own area, for example with
    // CalcInsideRect.
    GetClientRect(&rect);
    DrawBorders(&dc, rect);
    DrawGripper(&dc, rect);
    DoPaint(&dc);
}

BOOL CControlBar::OnEraseBkgnd(CDC* pDC)
{
    CRect rect;
    GetClientRect(&rect);
    pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    const DWORD style = RecalcDelayShow(layout);
    // Hidden bars and bars with no alignment take no room and leave the layout rectangle as they
    // found it.
    if (!(style & WS_VISIBLE) || !(m_dwStyle & CBRS_ALIGN_ANY))
        return 0;
    CRect rect(layout->rect);
    const CSize avail = rect.Size();
    DWORD mode = layout->bStretch ? LM_STRETCH : 0;
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING))
        mode |= LM_HORZ | LM_MRUWIDTH;
    else if (m_dwStyle & CBRS_ORIENT_HORZ)
        mode |= LM_HORZ | LM_HORZDOCK;
    else
        mode |= LM_VERTDOCK;
    CSize size = CalcDynamicLayout(-1, mode);
    // Clipped before the totals are added up, as a stretched size of 32767 would otherwise swell
    // sizeTotal.
    size.cx = std::min(size.cx, avail.cx);
    size.cy = std::min(size.cy, avail.cy);
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        layout->sizeTotal.cy += size.cy;
        layout->sizeTotal.cx = std::max(layout->sizeTotal.cx, size.cx);
        if (m_dwStyle & CBRS_ALIGN_TOP) {
            layout->rect.top += size.cy;
        } else {
            // A bottom bar is measured up from the lower edge. With 0,0,800,600 free and a size of
            // 800 by 20, the bar gets 0,580,800,600 and the next bar finds 0,0,800,580. The right
            // side works the same way with cx.
            rect.top = rect.bottom - size.cy;
            layout->rect.bottom -= size.cy;
        }
    } else {
        layout->sizeTotal.cx += size.cx;
        layout->sizeTotal.cy = std::max(layout->sizeTotal.cy, size.cy);
        if (m_dwStyle & CBRS_ALIGN_LEFT) {
            layout->rect.left += size.cx;
        } else {
            rect.left = rect.right - size.cx;
            layout->rect.right -= size.cx;
        }
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    AfxRepositionWindow(layout, m_hWnd, &rect);
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
    // If the owner isn't a frame, the nearest parent frame supplies the update handlers; with
    // neither, the items keep their state.
    if (!target)
        target = GetParentFrame();
    if (target)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // When BeginBarDrag returns TRUE the press has been used up, even if the bar never moved, so
    // the base class doesn't see it.
    if (m_dwDockStyle && m_pDockBar && BeginBarDrag(point))
        return;
    CWnd::OnLButtonDown(nFlags, point);
}

void CControlBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CFrameWnd* frame = GetDockingFrame();
    if (!m_dwDockStyle || !frame) {
        CWnd::OnLButtonDblClk(nFlags, point);
        return;
    }
    // A double click floats a docked bar and docks a floating one again.
    if (IsFloating()) {
        frame->DockControlBar(this);
    } else {
        CRect rect;
        GetWindowRect(&rect);
        // A style without an alignment falls back to the top, so the floating bar still has a side
        // to take its orientation from.
        frame->FloatControlBar(this, rect.TopLeft(), m_dwStyle & CBRS_ALIGN_ANY ? m_dwStyle : CBRS_ALIGN_TOP);
    }
}

void CControlBar::OnWindowPosChanging(WINDOWPOS* lpWndPos) { CWnd::OnWindowPosChanging(lpWndPos); }
void CControlBar::OnCancelMode() { CWnd::OnCancelMode(); }

// Returns FALSE, before taking the capture, if the press can't start a drag; TRUE means the press
// was handled, whether or not the bar moved. Messages other than the ones tested in the loop are
// still dispatched, so the program keeps painting during a drag.
BOOL CControlBar::BeginBarDrag(CPoint point)
{
    CFrameWnd* frame = GetDockingFrame();
    if (!frame)
        return FALSE;
    // Only the gripper (or a bar without one) starts a drag.
    if (m_dwStyle & CBRS_GRIPPER) {
        const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
        // With the default left margin of 6 the limit for a horizontal bar is 8 + 6 = 14: a press
        // at x 13 drags, one at 14 belongs to the bar's content.
        if ((horz && point.x >= kGripperWidth + m_cxLeftBorder) || (!horz && point.y >= kGripperWidth + m_cyTopBorder))
            return FALSE;
    }
    ::SetCapture(m_hWnd);
    CPoint last = point;
    bool moved = false;
    MSG msg;
    while (::GetCapture() == m_hWnd && ::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_MOUSEMOVE && msg.hwnd == m_hWnd) {
            // The halves are signed: left of or above the bar the captured mouse reports negative
            // positions, and -5 read as unsigned would become 65531.
            last = CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            // Once set it stays set, so dragging out and back still counts as a move. It takes 4
            // pixels in one direction, which keeps a shaky click from moving the bar.
            moved = moved || std::abs(last.x - point.x) > 3 || std::abs(last.y - point.y) > 3;
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN) {
            if (msg.hwnd == m_hWnd)
                last = CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            // Escape makes the drag look like a plain click, so the bar stays where it was.
            moved = false;
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!moved)
        return TRUE;

    // Where the pointer let go: at an edge of the frame's client area the
    // bar docks there (when it may), elsewhere it floats.
    CPoint screen = last;
    ClientToScreen(&screen);
    CRect client;
    frame->GetClientRect(&client);
    // Pointer and client area must both be in screen coordinates before the distances are taken.
    frame->ClientToScreen(&client);
    struct Edge {
        UINT dockId;
        DWORD align;
        int distance;
    } edges[] = {
        {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP, std::abs(screen.y - client.top)},
        {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM, std::abs(screen.y - client.bottom)},
        {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT, std::abs(screen.x - client.left)},
        {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT, std::abs(screen.x - client.right)},
    };
    // Only a strictly smaller distance replaces the best edge, so a tie keeps the earlier entry:
    // 10 pixels from both top and left docks at the top, if the bar may dock there.
    const Edge* best = nullptr;
    for (const Edge& edge : edges)
        if ((m_dwDockStyle & edge.align) && frame->GetDockBar(edge.dockId) && edge.distance <= kDockDistance &&
            client.PtInRect(screen) && (!best || edge.distance < best->distance))
            best = &edge;
    if (best) {
        CRect at(screen, CSize(1, 1));
        frame->DockControlBar(this, frame->GetDockBar(best->dockId), &at);
    } else if (m_dwDockStyle & CBRS_FLOAT_MULTI || m_dwDockStyle) {
        // Subtracting the press position keeps the grabbed spot under the pointer: pressed at 5,8
        // and released at screen 300,200, the bar goes to 295,192.
        frame->FloatControlBar(this, screen - point, m_dwStyle);
    }
    return TRUE;
}
