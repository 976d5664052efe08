/*
 * Turns a button into an owner-drawn one and paints its face, border and caption. Mouse messages
 * go to the hover tracker, which invalidates the window when hover starts or ends; the repaint
 * that follows reaches DrawItem, which reads the tracker again to choose its colours.
 */
#include "controls/XPButton.h"

#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNAMIC(CXPButton, CButton)

BEGIN_MESSAGE_MAP(CXPButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

void CXPButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // The button type is a value in the low style bits, not a flag, so the whole mask is cleared
    // first.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    m_tracker.Init(m_hWnd, CMouseHoverTracker::kInvalidate);
}

void CXPButton::OnMouseMove(UINT nFlags, CPoint point)
{
    CButton::OnMouseMove(nFlags, point);
    m_tracker.OnMouseMove(m_hWnd);
}

void CXPButton::OnMouseLeave() { m_tracker.OnMouseLeave(m_hWnd); }

void CXPButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    RECT clip{};
    ::GetClipBox(dis->hDC, &clip);
    // Declared before the selectors so that it is destroyed after them: the font, brush and pen
    // leave the memory DC before the picture is copied and the DC deleted.
    CClipMemDC dc(dis->hDC, clip);
    CStockFontSelector font(dc, DEFAULT_GUI_FONT);
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    const bool hover = m_tracker.IsHover();
    const bool lit = (hover || pressed) && !disabled;
    CPenSelector pen(dc, lit ? ::GetSysColor(COLOR_HIGHLIGHT) : xp_tint::FaceLight());
    CBrushSelector brush(dc, lit ? (pressed ? xp_tint::Pressed() : xp_tint::Hover()) : xp_tint::FaceLight());
    COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
    if (disabled)
        text = ::GetSysColor(COLOR_GRAYTEXT);
    else if (pressed)
        text = RGB(0xF0, 0xF0, 0xF0);
    else if (hover)
        text = RGB(0, 0, 0);
    const RECT& item = dis->rcItem;
    ::Rectangle(dc, item.left, item.top, item.right, item.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    char caption[256] = {};
    ::GetWindowTextA(m_hWnd, caption, sizeof caption);
    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The grey copy goes one pixel down and right and the caption one up and left, so the text
    // looks raised.
    if (hover) {
        RECT shadow = item;
        ::OffsetRect(&shadow, 1, 1);
        ::SetTextColor(dc, RGB(0xB4, 0xB4, 0xB4));
        ::DrawTextA(dc, caption, -1, &shadow, kFormat);
        RECT raised = item;
        ::OffsetRect(&raised, -1, -1);
        ::SetTextColor(dc, text);
        ::DrawTextA(dc, caption, -1, &raised, kFormat);
    } else {
        RECT plain = item;
        ::SetTextColor(dc, text);
        ::DrawTextA(dc, caption, -1, &plain, kFormat);
    }
}
