/*
 * Draws a row of short captions and turns mouse movement and clicks into hover and selection
 * states. Layout measures the captions and stores a rectangle for each, which both painting and
 * hit testing use, so it must run again whenever a caption or the size changes. A click does not
 * select by itself: Release asks the callback, and the mark moves only when that returns 0.
 */
#include "formgate/tools/backtest/TabCtrlExch.h"

#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CTabCtrlExch, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CTabCtrlExch::CreateStrip(CWnd* parent, UINT id, int count)
{
    // A negative count gives an empty strip. The window starts at 10 by 10 and is laid out again
    // through OnSize when its owner places it.
    m_items.assign(static_cast<size_t>(std::max(count, 0)), Item{});
    m_background = ::GetSysColor(COLOR_MENU);
    return CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

void CTabCtrlExch::SetItem(int index, const CString& caption, int value, int key)
{
    if (index >= 0 && static_cast<size_t>(index) < m_items.size()) {
        Item& item = m_items[static_cast<size_t>(index)];
        // An empty caption keeps the earlier one, while value and key are replaced regardless.
        if (!caption.IsEmpty())
            item.caption = caption;
        item.value = value;
        item.key = key;
    }
    Layout();
}

void CTabCtrlExch::SetCallback(Callback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

void CTabCtrlExch::SelectIndex(int index)
{
    // An index outside the row, such as -1, clears every mark.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i].state = static_cast<int>(i) == index ? 1 : 0;
    if (m_hWnd)
        Invalidate();
}

void CTabCtrlExch::SelectKey(int key)
{
    for (Item& item : m_items)
        item.state = item.key == key ? 1 : 0;
    if (m_hWnd)
        Invalidate();
}

int CTabCtrlExch::SelectedIndex() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].state == 1)
            return static_cast<int>(i);
    return -1;
}

void CTabCtrlExch::Layout(const CRect& rect)
{
    if (!m_hWnd)
        return;
    // Only the size of the rectangle is used, not its position. The resize may re-enter through
    // OnSize, but that call passes an empty rectangle and so does not resize again.
    if (!rect.IsRectEmpty())
        SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(SYSTEM_FIXED_FONT))));
    int x = client.left;
    for (Item& item : m_items) {
        const CSize extent = dc.GetTextExtent(item.caption);
        // Two pixels stand before each text and two after it. From x = 0 a text 16 wide takes 2 to
        // 20, and the next item starts at 22.
        item.rect = CRect(x + 2, client.top, x + 2 + extent.cx + 2, client.bottom);
        x = item.rect.right;
    }
    dc.SelectObject(old);
    m_right = x;
}

int CTabCtrlExch::ItemAt(CPoint point) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].rect.PtInRect(point))
            return static_cast<int>(i);
    return -1;
}

void CTabCtrlExch::OnPaint()
{
    CPaintDC dc(this);
    // This must be the font that Layout measured with, or the texts would not fit their
    // rectangles. It is a stock object, so nobody deletes it.
    CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(SYSTEM_FIXED_FONT))));
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_background);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.GetTextColor();
    for (Item& item : m_items) {
        dc.SetTextColor(item.state == 1 ? m_selected : item.state == 2 ? m_hover : m_normal);
        dc.DrawText(item.caption, &item.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SetTextColor(oldColour);
    dc.SelectObject(old);
}

void CTabCtrlExch::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout();
}

void CTabCtrlExch::OnMouseMove(UINT flags, CPoint point)
{
    const int under = ItemAt(point);
    bool hovering = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        // A selected item keeps state 1 under the mouse, so hovering cannot lose the selection.
        if (static_cast<int>(i) == under && item.state != 1)
            item.state = 2;
        else if (item.state == 2 && static_cast<int>(i) != under)
            item.state = 0;
        hovering = hovering || item.state == 2;
    }
    // Holding the capture lets moves outside the window arrive here too, so a hovered item can
    // return to state 0; after that the capture is given back.
    if (under >= 0 || hovering) {
        Invalidate();
        SetCapture();
    } else if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    CWnd::OnMouseMove(flags, point);
}

void CTabCtrlExch::Release(CPoint point)
{
    // A release beside the items counts as a click on the selected one, so the callback may get
    // the index that is already current.
    int index = ItemAt(point);
    if (index < 0)
        index = SelectedIndex();
    if (index < 0)
        return;
    const int key = m_items[static_cast<size_t>(index)].key;
    if (m_callback && m_callback(m_user, index, key) == 0)
        SelectIndex(index);
    else
        Invalidate();
}

void CTabCtrlExch::OnLButtonUp(UINT flags, CPoint point)
{
    // The capture goes back before the callback runs, as that may change pages or open windows.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    Release(point);
    CWnd::OnLButtonUp(flags, point);
}
