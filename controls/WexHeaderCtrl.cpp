/*
 * Paints a header control flat in the system's button colours and can lock its dividers against
 * dragging. OnPaint picks direct or buffered output; Paint then goes through the items in display
 * order and hands those in the clip box to one of the two DrawItem overloads, by their owner-draw
 * flag. The colours are cached at construction and read again when the system's change. The image
 * size is noted as the image list message passes, since DrawItem places images by it.
 */
#include "controls/WexHeaderCtrl.h"

#include <algorithm>

#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinUserDraw.h"
#include "controls/XPDraw.h"

IMPLEMENT_DYNCREATE(CWexHeaderCtrl, CHeaderCtrl)

// The wide form of the begin-track notice, which a header may send as well.
constexpr UINT kBeginTrackWide = static_cast<UINT>(-326);

BEGIN_MESSAGE_MAP(CWexHeaderCtrl, CHeaderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_SETCURSOR()
    ON_MESSAGE(HDM_LAYOUT, OnLayout)
    ON_MESSAGE(HDM_SETIMAGELIST, OnSetImageList)
    ON_NOTIFY_REFLECT_EX(HDN_BEGINTRACKA, OnBeginTrack)
    ON_NOTIFY_REFLECT_EX(kBeginTrackWide, OnBeginTrack)
END_MESSAGE_MAP()

namespace {

// LineTo leaves out the end point: a divider from 2 to 18 colours rows 2 to 17.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    CPenSelector pen(dc, colour);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

}  // namespace

CWexHeaderCtrl::CWexHeaderCtrl() { ReadColours(); }

void CWexHeaderCtrl::ReadColours()
{
    m_highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_shadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_face = ::GetSysColor(COLOR_BTNFACE);
    m_text = ::GetSysColor(COLOR_BTNTEXT);
}

void CWexHeaderCtrl::OnSysColorChange()
{
    CHeaderCtrl::OnSysColorChange();
    ReadColours();
}

// Paint fills the clip box with the face colour itself, so erasing first would only add flicker.
BOOL CWexHeaderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// Locked: no sizing cursor over the dividers.
BOOL CWexHeaderCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    return m_locked ? TRUE : CHeaderCtrl::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CWexHeaderCtrl::OnBeginTrack(NMHDR*, LRESULT* result)
{
    // FALSE lets the notice go on to the parent; the TRUE returned below ends it here.
    if (!m_locked)
        return FALSE;
    *result = TRUE;  // no divider tracking starts
    return TRUE;
}

LRESULT CWexHeaderCtrl::OnLayout(WPARAM wParam, LPARAM lParam)
{
    // The rectangle is widened before the control computes its layout from it; with a border width
    // of 1 that is 2 pixels.
    if (m_staticBorder)
        if (auto* layout = reinterpret_cast<HDLAYOUT*>(lParam); layout && layout->prc)
            layout->prc->right += 2 * ::GetSystemMetrics(SM_CXBORDER);
    return DefWindowProc(HDM_LAYOUT, wParam, lParam);
}

LRESULT CWexHeaderCtrl::OnSetImageList(WPARAM wParam, LPARAM lParam)
{
    // Removing the list with a null handle keeps the last size, which goes unused while there is
    // no list.
    if (auto images = reinterpret_cast<HIMAGELIST>(lParam)) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        m_imageSize = {cx, cy};
    }
    return DefWindowProc(HDM_SETIMAGELIST, wParam, lParam);
}

void CWexHeaderCtrl::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    CRect clip;
    ::GetClipBox(dc, &clip);
    if (m_doubleBuffer) {
        // The block ends the memory DC before EndPaint, while dc is still valid.
        CClipMemDC memory(dc, clip);
        Paint(memory, clip);
    } else {
        Paint(dc, clip);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CWexHeaderCtrl::Paint(HDC dc, const CRect& clip)
{
    HBRUSH face = ::CreateSolidBrush(m_face);
    ::FillRect(dc, &clip, face);
    ::DeleteObject(face);
    // A null font handle selects nothing, and the null result then skips the restoring at the end.
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    ::SetBkColor(dc, m_face);
    ::SetTextColor(dc, m_text);
    const int count = GetItemCount();
    int total = 0;
    for (int order = 0; order < count; ++order) {
        const int index = OrderToIndex(order);
        CRect rect;
        GetItemRect(index, &rect);
        // Taken before the clip test, so that the bottom lines keep their full length when only
        // part of the header is repainted.
        total = std::max<int>(total, rect.right);
        CRect overlap;
        if (!overlap.IntersectRect(&rect, &clip))
            continue;
        char text[81] = {};
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
        item.pszText = text;
        item.cchTextMax = sizeof text - 1;
        GetItem(index, &item);
        CRect draw = rect;
        // Keeps the item clear of the two lines along the bottom edge.
        draw.bottom -= 3;
        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{ODT_HEADER, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(index), ODA_DRAWENTIRE,
                               0, m_hWnd, dc, draw, 0};
            DrawItem(&dis);
        } else {
            draw.left += m_spacing;
            DrawItem(dc, draw, item);
        }
        // The shadow takes the item's last column and the highlight the column after it: 99 and
        // 100 for an item ending at 100. The last item gets no divider.
        if (order < count - 1 && !m_locked) {
            Line(dc, rect.right - 1, rect.top + 2, rect.right - 1, rect.bottom - 2, m_shadow);
            Line(dc, rect.right, rect.top + 2, rect.right, rect.bottom - 2, m_highlight);
        }
    }
    if (total > 0) {
        CRect client;
        GetClientRect(&client);
        CRect parent = client;
        if (CWnd* owner = GetParent())
            owner->GetClientRect(&parent);
        const int right = std::max<int>(parent.right, total);
        Line(dc, parent.left, client.bottom - 2, right, client.bottom - 2, m_shadow);
        Line(dc, parent.left, client.bottom - 1, right, client.bottom - 1, m_highlight);
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

void CWexHeaderCtrl::DrawItem(HDC dc, CRect rect, const HDITEMA& item)
{
    if (CImageList* images = GetImageList(); images && (item.fmt & HDF_IMAGE) && item.iImage >= 0) {
        const int y = rect.top + (rect.Height() - m_imageSize.cy) / 2;
        // The clip keeps a wide image inside a narrow column; restoring the DC lifts it again for
        // the text.
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        ImageList_DrawEx(images->GetSafeHandle(), item.iImage, dc, rect.left, y, 0, 0, ::GetBkColor(dc), CLR_DEFAULT,
                         ILD_NORMAL);
        ::RestoreDC(dc, saved);
        rect.left += m_imageSize.cx + m_spacing;
    }
    if ((item.fmt & HDF_BITMAP) && item.hbm) {
        BITMAP info{};
        ::GetObjectA(item.hbm, sizeof info, &info);
        // The bitmap is drawn whole at the right edge or not at all: 10 pixels wide in an item
        // ending at 100, it starts at 90.
        if (info.bmWidth <= rect.Width() && info.bmHeight <= rect.Height()) {
            HDC source = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(source, item.hbm);
            ::BitBlt(dc, rect.right - info.bmWidth, rect.top + (rect.Height() - info.bmHeight) / 2, info.bmWidth,
                     info.bmHeight, source, 0, 0, SRCCOPY);
            ::SelectObject(source, old);
            ::DeleteDC(source);
        }
        rect.right -= info.bmWidth + m_spacing;
    }
    if ((item.fmt & HDF_STRING) && item.pszText && *item.pszText) {
        ::SetTextColor(dc, RGB(0, 0, 255));
        ::DrawTextA(dc, item.pszText, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}
