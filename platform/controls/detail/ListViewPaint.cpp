// The list view control: painting rows, cells and the icon views.

#include "platform/controls/detail/ListViewWindow.h"

namespace tidemark::controls::detail::listview {

// Draws the list view, from the whole content area down to a single cell. Paint walks the shown
// items and hands each to PaintRow, which settles selection and custom-draw colours and then calls
// PaintCell, once for an item outside report view and once per visible column in it. Text and
// images are fetched while painting through TextOf and ImageOf, which may send a notice to the
// parent. The answer at one custom-draw stage decides whether the next finer stage is announced,
// so the control, item and subitem stages must keep that order.
void ListViewWindow::Paint(HDC hdc)
{
    PaintCustomDrawn<NMLVCUSTOMDRAW>(*this, hdc, BackColor(), m_content, [&](LRESULT mode) {
        const bool focused = Focused();
        const int height = ItemHeight();
        const auto [first, last] = ShownRange();
        for (int index = first; index < last; ++index)
            PaintRow(hdc, index, mode, focused);
        if ((m_exStyle & LVS_EX_GRIDLINES) && Report()) {
            HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT));
            // The former pen is kept so that it can be selected back before the new one is
            // deleted; a pen must not be deleted while it is selected into a DC.
            HGDIOBJ oldPen = ::SelectObject(hdc, pen);
            // Each line takes the last pixel row of an item: with top 20 and height 17 they fall
            // at 36, 53 and so on, past the last item to the bottom of the content.
            for (int y = m_content.top + height - 1; y < m_content.bottom; y += height) {
                ::MoveToEx(hdc, m_content.left, y, nullptr);
                ::LineTo(hdc, m_content.right, y);
            }
            int x = m_content.left - m_scrollX;
            for (int c : DisplayOrder()) {
                x += m_columns[static_cast<size_t>(c)].width;
                ::MoveToEx(hdc, x - 1, m_content.top, nullptr);
                ::LineTo(hdc, x - 1, m_content.bottom);
            }
            ::SelectObject(hdc, oldPen);
            ::DeleteObject(pen);
        }
    });
}

// Owner drawing replaces everything else here. Otherwise the order is item notice, cells, focus
// rectangle, postpaint notice. The index must be valid, since it is not checked.
void ListViewWindow::PaintRow(HDC hdc, int index, LRESULT mode, bool focused)
{
    const Item& item = m_items[static_cast<size_t>(index)];
    const bool selected = (item.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    // A drop target is highlighted even without the focus; a merely selected item needs the focus
    // or LVS_SHOWSELALWAYS.
    const bool showSelection = selected && (focused || (Style() & LVS_SHOWSELALWAYS) || (item.state & LVIS_DROPHILITED));
    const RECT row = Bounds(index);

    if (Style() & LVS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        // ODS_SELECTED follows the item's state and not showSelection, so the parent also gets it
        // for a list without the focus.
        dis.itemState = (selected ? ODS_SELECTED : 0) | ((focused && (item.state & LVIS_FOCUSED)) ? ODS_FOCUS : 0);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = row;
        dis.itemData = static_cast<ULONG_PTR>(item.lParam);
        ::SendMessageA(NotifyTarget(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }

    COLORREF text = m_textColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT) : m_textColor;
    COLORREF back = m_textBkColor == CLR_DEFAULT || m_textBkColor == CLR_NONE ? BackColor() : m_textBkColor;
    LRESULT itemMode = CDRF_DODEFAULT;
    NMLVCUSTOMDRAW cd{};
    // Without this flag itemMode stays CDRF_DODEFAULT, which is zero, so the subitem and postpaint
    // notices below are skipped as well.
    if (mode & CDRF_NOTIFYITEMDRAW) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.hdc = hdc;
        cd.nmcd.rc = row;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
        cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | ((focused && (item.state & LVIS_FOCUSED)) ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = item.lParam;
        cd.clrText = text;
        cd.clrTextBk = back;
        // Saving the DC confines whatever the parent selects into it to the notice. The colours
        // come back through cd instead.
        const int saved = ::SaveDC(hdc);
        itemMode = Notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
        ::RestoreDC(hdc, saved);
        if (itemMode & CDRF_SKIPDEFAULT)
            return;
        text = cd.clrText;
        back = cd.clrTextBk;
    }
    const bool fullRow = (m_exStyle & LVS_EX_FULLROWSELECT) || !Report();
    const COLORREF selectBack = focused ? ::GetSysColor(COLOR_HIGHLIGHT) : ::GetSysColor(COLOR_BTNFACE);
    const COLORREF selectText = focused ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_BTNTEXT);
    if (!Report()) {
        PaintCell(hdc, index, 0, row, showSelection ? selectText : text, showSelection ? selectBack : back, showSelection,
                  true);
    } else {
        for (int column : DisplayOrder()) {
            const RECT cell = CellRect(index, column);
            // A column scrolled out of sight is skipped before it costs a notice or a text
            // callback.
            if (cell.right < m_content.left || cell.left > m_content.right)
                continue;
            const bool highlight = showSelection && (fullRow || column == 0);
            COLORREF cellText = highlight ? selectText : text;
            COLORREF cellBack = highlight ? selectBack : back;
            if (itemMode & CDRF_NOTIFYSUBITEMDRAW) {
                // cd is filled by now, because the subitem flag can only come from the answer to
                // the item notice. Working on a copy keeps one column's changes out of the next.
                NMLVCUSTOMDRAW sub = cd;
                sub.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
                sub.nmcd.rc = cell;
                sub.iSubItem = m_columns[static_cast<size_t>(column)].subItem;
                sub.clrText = cellText;
                sub.clrTextBk = cellBack;
                const int saved = ::SaveDC(hdc);
                const LRESULT subMode = Notify(sub.nmcd.hdr, NM_CUSTOMDRAW);
                ::RestoreDC(hdc, saved);
                if (subMode & CDRF_SKIPDEFAULT)
                    continue;
                // The highlight wins over colours chosen for the subitem.
                if (!highlight) {
                    cellText = sub.clrText;
                    cellBack = sub.clrTextBk;
                }
            }
            PaintCell(hdc, index, column, cell, cellText, cellBack, highlight, true);
        }
    }
    if (focused && (item.state & LVIS_FOCUSED)) {
        RECT focus = row;
        if (!Report()) {
            focus = PartsOf(index).label;
        } else {
            // Without full-row selection the rectangle runs from the label to the right edge of
            // column 0; with it, it covers the row.
            if (!fullRow)
                focus.right = CellRect(index, 0).right;
            focus.left = fullRow ? row.left : PartsOf(index).label.left;
        }
        ::DrawFocusRect(hdc, &focus);
    }
    if (itemMode & CDRF_NOTIFYPOSTPAINT) {
        NMLVCUSTOMDRAW post = cd;
        post.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        Notify(post.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

// The column is a position in m_columns, while text and image are looked up by that column's
// subItem, which may be a different number. Column 0 also carries the state image and icon.
void ListViewWindow::PaintCell(HDC hdc, int index, int column, const RECT& cell, COLORREF text, COLORREF back,
                               bool selected, bool fillBack)
{
    RECT area = cell;
    const int subItem = Report() && !m_columns.empty() ? m_columns[static_cast<size_t>(column)].subItem : 0;
    const ItemParts parts = column == 0 ? PartsOf(index) : ItemParts{};
    if (column == 0) {
        // The state image and icon stay on the row's background.
        RECT before = Report() ? RECT{cell.left, cell.top, parts.label.left, cell.bottom} : cell;
        // In report view only the strip left of the label is filled here. In the other views the
        // whole item is cleared, because the later fill covers just the label.
        HBRUSH rowBack = ::CreateSolidBrush(m_textBkColor == CLR_DEFAULT || m_textBkColor == CLR_NONE ? BackColor() : m_textBkColor);
        ::FillRect(hdc, &before, rowBack);
        ::DeleteObject(rowBack);
        if (HasStateImages()) {
            const int state = StateImageIndex(index);
            // State images count from 1 and 0 means none, so state 2 draws image 1 of the list, or
            // a ticked box when check boxes are on.
            if (state > 0) {
                if (m_checkImages) {
                    RECT box = parts.state;
                    ::DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (state == 2 ? DFCS_CHECKED : 0));
                } else if (m_stateImages) {
                    ::ImageList_Draw(m_stateImages, state - 1, hdc, parts.state.left, parts.state.top, ILD_TRANSPARENT);
                }
            }
        }
        HIMAGELIST images = View() == LVS_ICON ? m_normalImages : m_smallImages;
        if (images) {
            const int image = ImageOf(index, 0);
            if (image >= 0)
                ::ImageList_Draw(images, image, hdc, parts.icon.left, parts.icon.top,
                                 ILD_TRANSPARENT | (selected ? ILD_SELECTED : 0));
        }
        area.left = parts.label.left;
        if (!Report())
            area = parts.label;  // only the label is highlighted
    } else if ((m_exStyle & LVS_EX_SUBITEMIMAGES) && m_smallImages) {
        const int image = ImageOf(index, subItem);
        if (image >= 0) {
            int cx = 0;
            int cy = 0;
            ::ImageList_GetIconSize(m_smallImages, &cx, &cy);
            ::ImageList_Draw(m_smallImages, image, hdc, area.left + 2, area.top + (area.bottom - area.top - cy) / 2,
                             ILD_TRANSPARENT);
            // A 16-pixel image moves the left edge by 20. The fill and the text both start there,
            // so the image is not painted over.
            area.left += cx + 4;
        }
    }
    if (fillBack) {
        HBRUSH brush = ::CreateSolidBrush(back);
        ::FillRect(hdc, &area, brush);
        ::DeleteObject(brush);
    }
    const std::string value = TextOf(index, subItem);
    RECT label = area;
    label.left += column == 0 ? 2 : kCellPadding;
    label.right -= Report() ? kCellPadding : 0;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (View() == LVS_ICON) {
        label = area;
        ::InflateRect(&label, -2, -1);
        format = DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOPREFIX;
    }
    // The hot item, with one- or two-click activation: hot colour, and
    // underlined as the extended styles say.
    const bool hot = column == 0 && index == m_hot;
    HGDIOBJ oldFont = nullptr;
    if (column == 0 && (m_exStyle & kActivateStyles)) {
        if (hot && !selected)
            text = ::GetSysColor(COLOR_HOTLIGHT);
        if ((hot && (m_exStyle & LVS_EX_UNDERLINEHOT)) || (!hot && (m_exStyle & LVS_EX_UNDERLINECOLD)))
            oldFont = ::SelectObject(hdc, UnderlineFont());
    }
    // Outside report view LVCFMT_LEFT adds no flag, which leaves the icon view's DT_CENTER in
    // force.
    const int fmt = Report() && !m_columns.empty() ? m_columns[static_cast<size_t>(column)].fmt : LVCFMT_LEFT;
    if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        format |= DT_RIGHT;
    else if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        format |= DT_CENTER;
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, Enabled() ? text : ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextA(hdc, value.c_str(), static_cast<int>(value.size()), &label, format);
    if (oldFont)
        ::SelectObject(hdc, oldFont);
}

}  // namespace tidemark::controls::detail::listview
