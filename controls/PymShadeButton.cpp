/*
 * Draws a push button itself and picks its look from the mouse, the focus and the item state. The
 * mouse handlers keep m_hover and m_pressed and invalidate; DrawItem turns them into fills through
 * DrawFrame. While the button holds the capture, FollowPointer matches the pushed state to the
 * pointer. Press, release, move and focus loss also go to Default(), so the standard button still
 * does the clicking.
 */
#include "controls/PymShadeButton.h"

#include "platform/gdi/DC.h"
#include "controls/QKDataTip.h"

IMPLEMENT_DYNAMIC(CPymShadeButton, CButton)

BEGIN_MESSAGE_MAP(CPymShadeButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

namespace {

// Shows the control's own tip from DialogTip.cfg.
constexpr DWORD kControlTipFlags = 0x40000;

// A TME_LEAVE request is used up by the one WM_MOUSELEAVE it brings, so OnMouseMove asks again at
// each entry. TME_CANCEL added to it withdraws the request.
bool TrackLeave(HWND window, DWORD flags)
{
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = flags;
    track.hwndTrack = window;
    track.dwHoverTime = 0;
    return ::TrackMouseEvent(&track) != FALSE;
}

}  // namespace

CPymShadeButton::CPymShadeButton() : m_textColor(::GetSysColor(COLOR_BTNTEXT)) {}

CPymShadeButton::~CPymShadeButton() = default;

BOOL CPymShadeButton::AttachShadeButton(HWND button)
{
    const BOOL subclassed = SubclassWindow(button);
    // The button type is in the low bits of the style. BS_OWNERDRAW is 0x0B, so OR-ing it onto a
    // push button (0) or a default push button (1) gives 0x0B in both cases.
    if (subclassed)
        ::SetWindowLongA(button, GWL_STYLE, static_cast<LONG>(::GetWindowLongA(button, GWL_STYLE) | BS_OWNERDRAW));
    return subclassed;
}

BOOL CPymShadeButton::DrawFrame(HDC dc, RECT rect, int kind)
{
    if (!dc)
        return FALSE;
    if (kind == kFrameFocus) {
        // Held down, a focused button keeps the face the plain fill gave it.
        if (!m_pressed)
            ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_INFOBK));
    } else {
        ::FillRect(dc, &rect, ::GetSysColorBrush(kind == kFrameHover ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FrameRect(dc, &rect, black);
    ::DeleteObject(black);
    return TRUE;
}

// Nothing happens while both answers agree. Dragging off a pushed button gives over = false and
// pushed = true, so the state is set to FALSE and the caller learns of the change.
bool CPymShadeButton::FollowPointer(POINT screenPoint)
{
    const bool over = ::WindowFromPoint(screenPoint) == m_hWnd;
    const bool pushed = (GetState() & BST_PUSHED) != 0;
    if (over == pushed)
        return false;
    SetState(over ? TRUE : FALSE);
    return true;
}

void CPymShadeButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (m_pressed && ::GetCapture() == m_hWnd) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // The state in this item is out of date; the repaint that the change brings draws the
        // right one.
        if (FollowPointer(cursor))
            return;
    }
    HDC dc = item->hDC;
    const RECT rect = item->rcItem;
    CString caption;
    GetWindowText(caption);
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));

    if (item->itemState & ODS_DISABLED) {
        DrawFrame(dc, rect, kFramePlain);
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    } else {
        if (item->itemState & ODS_SELECTED)
            DrawFrame(dc, rect, kFramePlain);
        else
            DrawFrame(dc, rect, m_hover ? kFrameHover : kFramePlain);
        // Painted over the fill above, so the focus colour wins over the hover colour.
        if (item->itemState & ODS_FOCUS)
            DrawFrame(dc, rect, kFrameFocus);
        ::SetTextColor(dc, m_textColor);
    }
    RECT textRect = rect;
    ::DrawTextA(dc, caption.GetString(), -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, oldFont);
}

BOOL CPymShadeButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CPymShadeButton::OnMouseMove(UINT, CPoint point)
{
    ShowDataTip(point.x, point.y, CString(), m_tipText, kControlTipFlags, this, FALSE);
    if (m_pressed && ::GetCapture() == m_hWnd) {
        POINT screen = point;
        ::ClientToScreen(m_hWnd, &screen);
        if (FollowPointer(screen))
            Invalidate();
    } else if (!m_hover && TrackLeave(m_hWnd, TME_LEAVE)) {
        // Set only when tracking was granted, since without a WM_MOUSELEAVE nothing would clear it
        // when the mouse goes.
        m_hover = 1;
        Invalidate();
    }
    Default();
}

void CPymShadeButton::OnMouseLeave()
{
    m_hover = 0;
    Invalidate();
}

void CPymShadeButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Hover and its tracking end together here; OnMouseMove starts both again once the button is
    // no longer held.
    if (m_hover && TrackLeave(m_hWnd, TME_CANCEL | TME_LEAVE))
        m_hover = 0;
    // Set before Default(), which takes the capture and can redraw at once, so DrawItem already
    // sees the press.
    m_pressed = 1;
    Default();
    // A synthetic press (no keys, at the origin) is how callers fire the
    // button's command without a real click.
    if (nFlags == 0 && point.x == 0 && point.y == 0) {
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageA(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    }
}

void CPymShadeButton::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click is a second press.
    SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

void CPymShadeButton::OnLButtonUp(UINT, CPoint)
{
    // Cleared before Default(), because the click command is sent from inside it and may run for a
    // long time.
    m_pressed = 0;
    Invalidate(TRUE);
    Default();
}

void CPymShadeButton::OnKillFocus(CWnd*)
{
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_pressed = 0;
    }
    Default();
}
