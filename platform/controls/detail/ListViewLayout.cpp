// The list view control: cells of the icon views, the layout of rows and
// columns, and hit testing.

#include "platform/controls/detail/ListViewWindow.h"

namespace tidemark::controls::detail::listview {

// Works out where items, their parts and their columns lie, and maps points back to them. The icon
// and list views place items in equal cells, a report in rows and columns; PartsOf splits an item
// into state image, icon and label for both, and HitTest and ItemRect build on it, so they agree.
// Positions are relative to m_content and to m_top, m_firstColumn and m_scrollX. Relayout settles
// these together with the scroll bars, so it has to run after a change that affects them, as
// EnsureVisible does.
SIZE ListViewWindow::ImageSize(HIMAGELIST images) const
{
    int cx = 0;
    int cy = 0;
    if (images)
        ::ImageList_GetIconSize(images, &cx, &cy);
    return SIZE{cx, cy};
}

SIZE ListViewWindow::StateSize() const
{
    if (!HasStateImages())
        return SIZE{0, 0};
    // The list's own state images count only while check boxes are off; check boxes have a fixed
    // size.
    if (m_stateImages && !m_checkImages)
        return ImageSize(m_stateImages);
    return SIZE{kCheckSize, kCheckSize};
}

// Measures the text once and keeps the width in the item, with -1 for not yet measured. Texts
// supplied by the owner are measured at each call, since they can change without notice.
int ListViewWindow::LabelTextWidth(int index)
{
    Item& item = m_items[static_cast<size_t>(index)];
    const bool callback = OwnerData() || item.sub[0].callback;
    if (item.labelWidth >= 0 && !callback)
        return item.labelWidth;
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, Font());
    const std::string text = TextOf(index, 0);
    const int width = text.empty() ? 0 : MeasureText(hdc, text).cx;
    ::SelectObject(hdc, old);
    ::DeleteDC(hdc);
    item.labelWidth = width;
    return width;
}

// Cached widths hold for one font and one text, so they must be dropped when either changes for
// the items.
void ListViewWindow::ForgetLabelWidths()
{
    for (Item& item : m_items)
        item.labelWidth = -1;
}

int ListViewWindow::RowItemWidthMax()
{
    int widest = 0;
    for (int i = 0; i < Count(); ++i)
        widest = std::max(widest, RowItemWidth(i));
    return widest;
}

int ListViewWindow::RowItemWidth(int index)
{
    const SIZE state = StateSize();
    const SIZE icon = ImageSize(m_smallImages);
    // A text the owner gives on demand is not asked for to lay the cells
    // out (a virtual list has thousands): room for sixteen characters.
    const Item& item = m_items[static_cast<size_t>(index)];
    int text = 0;
    if (OwnerData() || item.sub[0].callback) {
        TEXTMETRICA tm{};
        HDC hdc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(hdc, Font());
        ::GetTextMetricsA(hdc, &tm);
        ::SelectObject(hdc, old);
        ::DeleteDC(hdc);
        // An average width of 7 pixels gives an estimate of 112.
        text = 16 * tm.tmAveCharWidth;
    } else {
        text = LabelTextWidth(index);
    }
    // The terms follow RowParts: an inset of 2, then each image with a gap of 2, then the text
    // with a margin of 4. A 16-pixel icon and 50 pixels of text without a state image give 74 plus
    // the padding.
    return 2 + (state.cx ? state.cx + 2 : 0) + (icon.cx ? icon.cx + 2 : 0) + text + 4 + kCellPadding;
}

SIZE ListViewWindow::IconCell() const
{
    const SIZE icon = ImageSize(m_normalImages);
    // Each axis falls back separately when no spacing is set. A 32-pixel icon gives a width of 75,
    // as 48 is below the minimum; with a font height of 13 the cell is 32 + 4 + 26 + 8 = 70 high,
    // enough for two lines of label.
    const int cx = m_iconSpacing.cx > 0 ? m_iconSpacing.cx : std::max<int>(icon.cx + 16, 75);
    const int cy = m_iconSpacing.cy > 0 ? m_iconSpacing.cy : icon.cy + 4 + 2 * FontHeight(Font()) + 8;
    return SIZE{cx, cy};
}

SIZE ListViewWindow::CellSize()
{
    if (View() == LVS_ICON)
        return IconCell();
    int widest = 0;
    // A column width that has been set wins over the measured one and saves walking the items.
    if (ListColumns() && m_listColumnWidth > 0) {
        widest = m_listColumnWidth;
    } else {
        // Every item of a virtual list has the same estimated width.
        const int measured = OwnerData() ? std::min(Count(), 1) : Count();
        for (int i = 0; i < measured; ++i)
            widest = std::max(widest, RowItemWidth(i));
        // The minimum also gives an empty list a usable cell.
        widest = std::max(widest, 40);
    }
    // A very long text must not make a small-icon cell wider than the content, though 40 pixels
    // remain the least. This reads m_content, which therefore has to be current.
    if (View() == LVS_SMALLICON)
        widest = std::min<int>(widest, std::max<int>(40, m_content.right - m_content.left));
    return SIZE{widest, ItemHeight()};
}

// Counts the rows in a column for list view and the cells in a row otherwise. A width of 310 and
// cells of 75 give 4. The result is at least 1, so callers can divide by it.
int ListViewWindow::PerLine(const RECT& area, SIZE cell) const
{
    if (ListColumns())
        return std::max(1, static_cast<int>((area.bottom - area.top) / std::max<int>(1, cell.cy)));
    return std::max(1, static_cast<int>((area.right - area.left) / std::max<int>(1, cell.cx)));
}

// List view fills columns downwards, the icon views fill rows across. In an icon view with 4 per
// line and m_top 1, item 11 lies in column 3 and row 2 - 1 = 1. Items scrolled away get cells
// outside the content.
RECT ListViewWindow::CellOf(int index)
{
    const SIZE cell = CellSize();
    const int per = PerLine(m_content, cell);
    int column = 0;
    int row = 0;
    if (ListColumns()) {
        column = index / per - m_firstColumn;
        row = index % per;
    } else {
        column = index % per;
        row = index / per - m_top;
    }
    const int x = m_content.left + column * cell.cx;
    const int y = m_content.top + row * cell.cy;
    return RECT{x, y, x + cell.cx, y + cell.cy};
}

// The reverse of CellOf: turns a point into a column and row and adds the scroll position. A cell
// past the last item gives -1.
int ListViewWindow::IndexAtCell(POINT pt)
{
    if (pt.x < m_content.left || pt.y < m_content.top || pt.x >= m_content.right || pt.y >= m_content.bottom)
        return -1;
    const SIZE cell = CellSize();
    const int per = PerLine(m_content, cell);
    const int column = (pt.x - m_content.left) / std::max<int>(1, cell.cx);
    const int row = (pt.y - m_content.top) / std::max<int>(1, cell.cy);
    int index = -1;
    if (ListColumns()) {
        // The strip below the last full row belongs to no item; without this check it would hit an
        // item of the next column.
        if (row >= per)
            return -1;
        index = (column + m_firstColumn) * per + row;
    } else {
        // With 4 cells of 75 in a width of 310, x 305 gives column 4, which would otherwise count
        // as the first item of the next row.
        if (column >= per)
            return -1;
        index = (row + m_top) * per + column;
    }
    return Valid(index) ? index : -1;
}

// Returns the first index and the one past the last. The range reaches beyond the full rows or
// columns so that those cut off at the edge are included.
std::pair<int, int> ListViewWindow::ShownRange()
{
    if (Report()) {
        const int last = std::min(Count(), m_top + RowsPerPage() + 1);
        return {m_top, last};
    }
    const SIZE cell = CellSize();
    const int per = PerLine(m_content, cell);
    if (ListColumns()) {
        // The division drops a partial column, so two more are added: 310 pixels and cells of 75
        // give 4 + 2 = 6. Both ends are then limited to the item count.
        const int columns = (m_content.right - m_content.left) / std::max<int>(1, cell.cx) + 2;
        return {std::min(Count(), m_firstColumn * per), std::min(Count(), (m_firstColumn + columns) * per)};
    }
    const int rows = (m_content.bottom - m_content.top) / std::max<int>(1, cell.cy) + 2;
    return {std::min(Count(), m_top * per), std::min(Count(), (m_top + rows) * per)};
}

RECT ListViewWindow::Bounds(int index)
{
    if (!Report())
        return CellOf(index);
    RECT row = RowRect(index);
    // A report row ends with its last column here, whereas RowRect can reach further, to the edge
    // of the content.
    row.right = row.left + TotalWidth();
    return row;
}

// Gives the current positions to the two axes, lets Layout find the area and bars through a
// callback for the view in use, then reads the positions back and places the header. m_content is
// final only near the end, once the header's height is taken off.
void ListViewWindow::Relayout()
{
    const bool headerShown = Report() && !(Style() & LVS_NOCOLUMNHEADER);
    if (m_header)
        ::ShowWindow(m_header, headerShown ? SW_SHOWNA : SW_HIDE);
    const int headerHeight = headerShown ? FontHeight(Font()) + 8 : 0;
    m_vAxis.pos = m_top;
    m_hAxis.pos = ListColumns() ? m_firstColumn : m_scrollX;
    const int itemHeight = ItemHeight();
    const int total = TotalWidth();
    const int count = Count();
    const bool scrolls = !(Style() & LVS_NOSCROLL);
    RECT content{};
    if (Report()) {
        content = m_bars.Layout(hwnd, m_vAxis, m_hAxis, m_styleVScroll && scrolls, m_styleHScroll && scrolls,
                                [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis& h) {
                                    v.total = count;
                                    // The header takes its height from the area before the rows
                                    // are counted. Rows are counted vertically and pixels
                                    // horizontally.
                                    v.page = std::max(1, static_cast<int>((area.bottom - area.top - headerHeight) / itemHeight));
                                    h.total = total;
                                    h.page = std::max(1, static_cast<int>(area.right - area.left));
                                });
    } else {
        // Cells: rows scroll up and down (icon views), columns sideways (list view).
        content = m_bars.Layout(hwnd, m_vAxis, m_hAxis, IconGrid() && scrolls, ListColumns() && scrolls,
                                [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis& h) {
                                    // CellSize reads m_content, so the area being tried has to be
                                    // stored before the call; the final value is set after Layout.
                                    m_content = area;
                                    const SIZE cell = CellSize();
                                    const int per = PerLine(area, cell);
                                    // Rounds up so that a partly filled line counts: 13 items with
                                    // 4 per line make 4 lines, and no items make none.
                                    const int lines = (count + per - 1) / per;
                                    if (ListColumns()) {
                                        h.total = lines;
                                        h.page = std::max(1, static_cast<int>((area.right - area.left) / std::max<int>(1, cell.cx)));
                                        v.total = 0;
                                    } else {
                                        v.total = lines;
                                        v.page = std::max(1, static_cast<int>((area.bottom - area.top) / std::max<int>(1, cell.cy)));
                                        h.total = 0;
                                    }
                                });
    }
    // Each view keeps only the positions it scrolls by and zeroes the others, so no offset is left
    // over after a change of view.
    m_top = IconGrid() || Report() ? m_vAxis.pos : 0;
    m_scrollX = Report() ? m_hAxis.pos : 0;
    m_firstColumn = ListColumns() ? m_hAxis.pos : 0;
    // The header moves left with the columns and grows by the same amount. With 300 pixels of
    // content scrolled by 50 it starts at -50 and is at least 350 wide, so it still reaches the
    // right edge.
    if (m_header && headerShown)
        ::SetWindowPos(m_header, nullptr, content.left - m_scrollX, content.top,
                       std::max<int>(content.right - content.left + m_scrollX, total), headerHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    m_content = RECT{content.left, content.top + headerHeight, content.right, content.bottom};
    Redraw();
}

RECT ListViewWindow::RowRect(int index) const
{
    const int height = ItemHeight();
    // Rows are placed relative to the top one: with m_top 3 and a height of 18, row 5 starts 36
    // pixels below the top of the content. Earlier rows lie above it.
    const int y = m_content.top + (index - m_top) * height;
    const int width = std::max<int>(TotalWidth(), m_content.right - m_content.left);
    return RECT{m_content.left - m_scrollX, y, m_content.left - m_scrollX + width, y + height};
}

std::vector<int> ListViewWindow::DisplayOrder() const
{
    // A stored order is used only while it has one entry per column; otherwise the columns appear
    // in index order.
    if (m_order.size() == m_columns.size())
        return m_order;
    std::vector<int> order(m_columns.size());
    std::iota(order.begin(), order.end(), 0);
    return order;
}

RECT ListViewWindow::CellRect(int index, int column) const
{
    RECT row = RowRect(index);
    if (!Report() || m_columns.empty())
        return row;
    int x = row.left;
    // The column is named by its index, but its place follows the display order. With order 2, 0,
    // 1 and widths 50, 60 and 70, column 0 starts at 70.
    for (int c : DisplayOrder()) {
        const int width = m_columns[static_cast<size_t>(c)].width;
        if (c == column)
            return RECT{x, row.top, x + width, row.bottom};
        x += width;
    }
    // A column that does not exist gets a rectangle of no width at the start of the row.
    return RECT{row.left, row.top, row.left, row.bottom};
}

ListViewWindow::ItemParts ListViewWindow::PartsOf(int index)
{
    if (View() == LVS_ICON)
        return IconParts(index);
    ItemParts parts = RowParts(index);
    // Outside a report the label ends just after the text, so the empty rest of a wide cell is not
    // hit as label.
    if (!Report())
        parts.label.right = std::min<int>(parts.label.right, parts.label.left + LabelTextWidth(index) + 4);
    return parts;
}

ListViewWindow::ItemParts ListViewWindow::IconParts(int index)
{
    ItemParts parts;
    const RECT cell = CellOf(index);
    const SIZE icon = ImageSize(m_normalImages);
    const SIZE state = StateSize();
    // Centres the icon: 32 pixels in a cell of 75 start 21 from its left edge.
    const int iconLeft = cell.left + (cell.right - cell.left - icon.cx) / 2;
    parts.icon = RECT{iconLeft, cell.top + 2, iconLeft + icon.cx, cell.top + 2 + icon.cy};
    // The state image stands left of the icon and lines up with its lower edge.
    if (state.cx)
        parts.state = RECT{iconLeft - state.cx - 1, parts.icon.bottom - state.cy, iconLeft - 1, parts.icon.bottom};
    const int room = cell.right - cell.left - 4;
    const int textWidth = LabelTextWidth(index) + 4;
    const int width = std::min(textWidth, room);
    // A cell of 75 leaves 71 for text. A label needing 100 takes the full 71 and two lines; the
    // label's lower edge is kept within the cell.
    const int lines = textWidth > room ? 2 : 1;
    const int left = cell.left + (cell.right - cell.left - width) / 2;
    const int top = parts.icon.bottom + 2;
    parts.label = RECT{left, top, left + width, std::min<int>(cell.bottom, top + lines * FontHeight(Font()) + 2)};
    return parts;
}

// Lays the parts out from left to right with a running x, which each image present moves on by its
// width and a gap of 2. Images are centred vertically in the row.
ListViewWindow::ItemParts ListViewWindow::RowParts(int index)
{
    ItemParts parts;
    const RECT cell = Report() ? CellRect(index, 0) : CellOf(index);
    // Each indent level shifts all the parts by 16 pixels.
    int x = cell.left + 2 + m_items[static_cast<size_t>(index)].indent * 16;
    if (HasStateImages()) {
        int cx = kCheckSize;
        int cy = kCheckSize;
        if (m_stateImages && !m_checkImages)
            ::ImageList_GetIconSize(m_stateImages, &cx, &cy);
        parts.state = RECT{x, cell.top + (cell.bottom - cell.top - cy) / 2, x + cx, cell.top + (cell.bottom - cell.top - cy) / 2 + cy};
        x += cx + 2;
    }
    HIMAGELIST images = View() == LVS_ICON ? m_normalImages : m_smallImages;
    if (images) {
        int cx = 0;
        int cy = 0;
        ::ImageList_GetIconSize(images, &cx, &cy);
        parts.icon = RECT{x, cell.top + (cell.bottom - cell.top - cy) / 2, x + cx, cell.top + (cell.bottom - cell.top - cy) / 2 + cy};
        x += cx + 2;
    } else {
        // Without images the icon has no width, so no point hits it, but its left edge still marks
        // where the selection starts.
        parts.icon = RECT{x, cell.top, x, cell.bottom};
    }
    // In a column too narrow for the images the label gets zero width, not a right edge left of
    // its start.
    parts.label = RECT{x, cell.top, std::max<int>(x, cell.right), cell.bottom};
    return parts;
}

// Reports the area in flags and returns the item or -1. With subItems set, a report accepts points
// in later columns even without full-row select.
int ListViewWindow::HitTest(LVHITTESTINFO* info, bool subItems)
{
    if (!info)
        return -1;
    const POINT pt = info->pt;
    info->flags = 0;
    info->iItem = -1;
    info->iSubItem = 0;
    const RECT client = Client();
    // In a report the strip between the client's top and the content is the header, which belongs
    // to no item.
    if (pt.y < m_content.top && pt.y >= client.top && Report()) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    if (pt.y < client.top)
        info->flags |= LVHT_ABOVE;
    if (pt.y >= client.bottom)
        info->flags |= LVHT_BELOW;
    if (pt.x < client.left)
        info->flags |= LVHT_TOLEFT;
    if (pt.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    // The flags before this add up, so a point past a corner reports two directions at once.
    if (info->flags)
        return -1;
    if (!Report()) {
        const int index = IndexAtCell(pt);
        if (index < 0) {
            info->flags = LVHT_NOWHERE;
            return -1;
        }
        const ItemParts parts = PartsOf(index);
        if (HasStateImages() && ::PtInRect(&parts.state, pt))
            info->flags = LVHT_ONITEMSTATEICON;
        else if (::PtInRect(&parts.icon, pt))
            info->flags = LVHT_ONITEMICON;
        else if (::PtInRect(&parts.label, pt))
            info->flags = LVHT_ONITEMLABEL;
        else {
            // Inside a cell the gaps around the icon and the label belong to no item.
            info->flags = LVHT_NOWHERE;
            return -1;
        }
        info->iItem = index;
        return index;
    }
    const int index = m_top + (pt.y - m_content.top) / ItemHeight();
    if (!Valid(index) || pt.y < m_content.top) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    const RECT row = RowRect(index);
    const int rowRight = Report() ? row.left + TotalWidth() : static_cast<int>(m_content.right);
    if (pt.x >= rowRight) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    const ItemParts parts = PartsOf(index);
    // Only x is compared here, since the row is already known; the full height of the row
    // therefore counts for its images.
    if (HasStateImages() && pt.x >= parts.state.left && pt.x < parts.state.right)
        info->flags = LVHT_ONITEMSTATEICON;
    else if (pt.x >= parts.icon.left && pt.x < parts.icon.right)
        info->flags = LVHT_ONITEMICON;
    else if (pt.x >= parts.label.left || !Report() || (m_exStyle & LVS_EX_FULLROWSELECT) || subItems)
        info->flags = LVHT_ONITEMLABEL;
    else
        info->flags = LVHT_ONITEMLABEL;
    if (Report()) {
        // Without full-row select only the first column belongs to the item.
        const RECT first = CellRect(index, 0);
        if (!subItems && !(m_exStyle & LVS_EX_FULLROWSELECT) && pt.x >= first.right) {
            info->flags = LVHT_NOWHERE;
            return -1;
        }
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const RECT cell = CellRect(index, static_cast<int>(c));
            if (pt.x >= cell.left && pt.x < cell.right) {
                // The value stored is the column's index, not its place on screen, because
                // CellRect resolves the display order.
                info->iSubItem = static_cast<int>(c);
                break;
            }
        }
    }
    info->iItem = index;
    return index;
}

BOOL ListViewWindow::ItemRect(int index, RECT* rect, int code)
{
    if (!rect || !Valid(index))
        return FALSE;
    const ItemParts parts = PartsOf(index);
    if (!Report()) {
        switch (code) {
        case LVIR_ICON:
            *rect = parts.icon;
            break;
        case LVIR_LABEL:
            *rect = parts.label;
            break;
        // The state image joins only for LVIR_BOUNDS; LVIR_SELECTBOUNDS leaves it out.
        default:  // the icon and the label together
            ::UnionRect(rect, &parts.icon, &parts.label);
            if (HasStateImages() && code == LVIR_BOUNDS)
                ::UnionRect(rect, rect, &parts.state);
            break;
        }
        return TRUE;
    }
    switch (code) {
    case LVIR_ICON:
        *rect = parts.icon;
        break;
    case LVIR_LABEL:
        *rect = parts.label;
        if (Report())
            rect->right = CellRect(index, 0).right;
        break;
    case LVIR_SELECTBOUNDS:
        *rect = RowRect(index);
        if (Report())
            rect->right = (m_exStyle & LVS_EX_FULLROWSELECT) ? rect->left + TotalWidth() : CellRect(index, 0).right;
        // The left edge moves last, because the full-row width above is measured from the old one.
        // The selection thus begins at the icon and leaves out indent and state image.
        rect->left = parts.icon.left;
        break;
    default:
        *rect = RowRect(index);
        if (Report())
            rect->right = rect->left + TotalWidth();
        break;
    }
    return TRUE;
}

// Scrolls by the least amount that brings the item fully into view, then lets Relayout bring bars,
// header and content into line. Relayout runs even when the item was already visible.
void ListViewWindow::EnsureVisible(int index)
{
    if (!Valid(index))
        return;
    if (!Report()) {
        const SIZE cell = CellSize();
        const int per = PerLine(m_content, cell);
        if (ListColumns()) {
            const int column = index / per;
            // Only full columns count as shown. With 4 shown and the item in column 9, the first
            // column becomes 9 - 4 + 1 = 6, which puts the item in the last full column.
            const int shown = std::max(1, static_cast<int>((m_content.right - m_content.left) / std::max<int>(1, cell.cx)));
            if (column < m_firstColumn)
                m_firstColumn = column;
            else if (column >= m_firstColumn + shown)
                m_firstColumn = column - shown + 1;
        } else {
            const int row = index / per;
            const int shown = std::max(1, static_cast<int>((m_content.bottom - m_content.top) / std::max<int>(1, cell.cy)));
            if (row < m_top)
                m_top = row;
            else if (row >= m_top + shown)
                m_top = row - shown + 1;
        }
        Relayout();
        return;
    }
    const int page = RowsPerPage();
    // An item above becomes the top row and one below becomes the last full row: with a page of 10
    // and top 0, item 12 gives a top of 3.
    if (index < m_top)
        m_top = index;
    else if (index >= m_top + page)
        m_top = index - page + 1;
    Relayout();
}

}  // namespace tidemark::controls::detail::listview
