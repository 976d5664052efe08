/*
 * Switches a standard button to owner drawing and paints it flat from the colours the setters
 * store. DrawItem chooses between a full Paint and a lone Caption.
 */
#include "controls/MyButtonEX.h"

#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNAMIC(CMyButtonEX, CButton)

void CMyButtonEX::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // The button type is a number in the low style bits, so the old one is masked out before
    // BS_OWNERDRAW goes in.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CMyButtonEX::Caption(HDC dc, const RECT& rect)
{
    char text[256] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    RECT area = rect;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_caption);
    ::DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void CMyButtonEX::Paint(HDC dc, const RECT& rect, COLORREF fill)
{
    HBRUSH brush = ::CreateSolidBrush(fill);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
    HBRUSH frame = ::CreateSolidBrush(m_frame);
    ::FrameRect(dc, &rect, frame);
    ::DeleteObject(frame);
    Caption(dc, rect);
}

void CMyButtonEX::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (dis->itemAction & ODA_DRAWENTIRE)
        Paint(dis->hDC, dis->rcItem, m_fill);
    // While pressed the fill stays as it is; the pressed fill comes with the ODA_SELECT that
    // reports the release.
    if (dis->itemState & ODS_SELECTED) {
        if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
            Caption(dis->hDC, dis->rcItem);
        return;
    }
    if (dis->itemAction & ODA_SELECT)
        Paint(dis->hDC, dis->rcItem, m_pressedFill);
}
