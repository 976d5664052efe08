// The list view control: the report view with columns in a header control,
// items with subitems, small and state images (check boxes), single and
// multiple selection, full-row select, grid lines, sorting, label editing,
// custom and owner drawing, virtual lists, and the LVN_ and NM_
// notifications. The icon and small-icon views lay the items out in rows
// of cells (icon over a label of up to two lines, or icon beside it), the
// list view in columns filled from the top, scrolling sideways. Hot
// tracking, one- and two-click activation, underlined hot items and
// selection by hovering follow the extended styles.

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/InPlaceLabelEditor.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

constexpr int kHeaderId = 0;
constexpr int kCheckSize = 13;
constexpr int kCellPadding = 6;

struct SubItem {
    std::string text;
    bool callback = false;
    int image = -1;
};

struct Item {
    std::vector<SubItem> sub{SubItem{}};
    UINT state = 0;
    LPARAM lParam = 0;
    int image = 0;
    int indent = 0;
    int labelWidth = -1;  // the label's text width in the list's font; -1 until measured
};

constexpr DWORD kActivateStyles = LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE;
constexpr DWORD kHotStyles = kActivateStyles | LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD;

struct Column {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int width = 60;
    int image = -1;
    int subItem = 0;
};

std::string CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return text;
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return text;
}

class ListViewWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC hdc) override;

private:
    std::vector<Item> m_items;
    std::vector<Column> m_columns;
    std::vector<int> m_order;  // display position -> column
    HWND m_header = nullptr;
    InPlaceLabelEditor m_labelEdit{hwnd, "TidemarkListViewEndEdit", [this](bool accept) { EndEdit(accept); }};
    int m_editItem = -1;
    HIMAGELIST m_normalImages = nullptr;
    HIMAGELIST m_smallImages = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    bool m_checkImages = false;  // the built-in check boxes stand for the state images
    DWORD m_exStyle = 0;
    COLORREF m_bkColor = CLR_DEFAULT;
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_textBkColor = CLR_DEFAULT;
    int m_top = 0;      // report: first row shown; icon views: first row of cells shown
    int m_scrollX = 0;  // report: pixels scrolled sideways
    int m_firstColumn = 0;  // list view: first column shown
    int m_listColumnWidth = 0;  // list view: LVM_SETCOLUMNWIDTH, 0 for the widest label
    SIZE m_iconSpacing{0, 0};   // icon view: LVM_SETICONSPACING, 0 for the default
    DWORD m_hoverTime = HOVER_DEFAULT;
    bool m_trackingMouse = false;
    bool m_wasSelected = false;  // the item pressed was selected before the press
    HFONT m_underlineFont = nullptr;
    HFONT m_underlineOf = nullptr;
    int m_selectionMark = -1;
    int m_hot = -1;
    UINT m_callbackMask = 0;
    int m_itemHeight = 0;
    RECT m_content{};  // the area rows are drawn in (below the header, left of the bars)
    EmbeddedScrollBars m_bars;
    EmbeddedScrollBars::Axis m_vAxis;
    EmbeddedScrollBars::Axis m_hAxis;
    bool m_styleVScroll = true;
    bool m_styleHScroll = true;
    // Mouse tracking.
    bool m_buttonDown = false;
    POINT m_downPoint{};
    int m_downItem = -1;
    bool m_dragStarted = false;
    bool m_clickedSelected = false;

    // --- Basics

    DWORD View() const { return Style() & LVS_TYPEMASK; }
    bool Report() const { return View() == LVS_REPORT; }
    bool OwnerData() const { return (Style() & LVS_OWNERDATA) != 0; }
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }


    LRESULT NotifyList(UINT code, int item, int subItem, UINT newState = 0, UINT oldState = 0, UINT changed = 0,
                       POINT pt = {})
    {
        NMLISTVIEW nm{};
        nm.iItem = item;
        nm.iSubItem = subItem;
        nm.uNewState = newState;
        nm.uOldState = oldState;
        nm.uChanged = changed;
        nm.ptAction = pt;
        nm.lParam = Valid(item) ? m_items[static_cast<size_t>(item)].lParam : 0;
        return Notify(nm.hdr, code);
    }

    LRESULT NotifyActivate(UINT code, int item, int subItem, POINT pt)
    {
        NMITEMACTIVATE nm{};
        nm.iItem = item;
        nm.iSubItem = subItem;
        nm.ptAction = pt;
        nm.lParam = Valid(item) ? m_items[static_cast<size_t>(item)].lParam : 0;
        if (::GetKeyState(VK_SHIFT) < 0)
            nm.uKeyFlags |= LVKF_SHIFT;
        if (::GetKeyState(VK_CONTROL) < 0)
            nm.uKeyFlags |= LVKF_CONTROL;
        if (::GetKeyState(VK_MENU) < 0)
            nm.uKeyFlags |= LVKF_ALT;
        return Notify(nm.hdr, code);
    }

    int ItemHeight() const
    {
        int height = FontHeight(Font()) + 4;
        int cx = 0;
        int cy = 0;
        if (m_smallImages && ::ImageList_GetIconSize(m_smallImages, &cx, &cy))
            height = std::max(height, cy + 1);
        if (m_stateImages && ::ImageList_GetIconSize(m_stateImages, &cx, &cy))
            height = std::max(height, cy + 1);
        if (m_checkImages)
            height = std::max(height, kCheckSize + 3);
        return m_itemHeight > 0 ? m_itemHeight : height;
    }

    int HeaderHeight() const
    {
        if (!m_header || !(::GetWindowLongA(m_header, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)))
            return 0;
        RECT r{};
        ::GetWindowRect(m_header, &r);
        return r.bottom - r.top;
    }

    int TotalWidth() const
    {
        if (!Report())
            return m_content.right - m_content.left;
        int width = 0;
        for (const Column& column : m_columns)
            width += column.width;
        return width;
    }

    int RowsPerPage() const { return std::max(1, static_cast<int>((m_content.bottom - m_content.top) / ItemHeight())); }

    // --- Cells of the icon, small-icon and list views

    bool IconGrid() const { return View() == LVS_ICON || View() == LVS_SMALLICON; }
    bool ListColumns() const { return View() == LVS_LIST; }

    SIZE ImageSize(HIMAGELIST images) const
    {
        int cx = 0;
        int cy = 0;
        if (images)
            ::ImageList_GetIconSize(images, &cx, &cy);
        return SIZE{cx, cy};
    }

    SIZE StateSize() const
    {
        if (!HasStateImages())
            return SIZE{0, 0};
        if (m_stateImages && !m_checkImages)
            return ImageSize(m_stateImages);
        return SIZE{kCheckSize, kCheckSize};
    }

    // The label's text width, measured once per text and font.
    int LabelTextWidth(int index)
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

    void ForgetLabelWidths()
    {
        for (Item& item : m_items)
            item.labelWidth = -1;
    }

    // Width of an item laid out in a row: state image, small icon, label.
    int RowItemWidthMax()
    {
        int widest = 0;
        for (int i = 0; i < Count(); ++i)
            widest = std::max(widest, RowItemWidth(i));
        return widest;
    }

    int RowItemWidth(int index)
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
            text = 16 * tm.tmAveCharWidth;
        } else {
            text = LabelTextWidth(index);
        }
        return 2 + (state.cx ? state.cx + 2 : 0) + (icon.cx ? icon.cx + 2 : 0) + text + 4 + kCellPadding;
    }

    // The size of one cell of the icon, small-icon or list view.
    // The icon view's cell: the spacing set, else room for the large icon
    // and two lines of label.
    SIZE IconCell() const
    {
        const SIZE icon = ImageSize(m_normalImages);
        const int cx = m_iconSpacing.cx > 0 ? m_iconSpacing.cx : std::max<int>(icon.cx + 16, 75);
        const int cy = m_iconSpacing.cy > 0 ? m_iconSpacing.cy : icon.cy + 4 + 2 * FontHeight(Font()) + 8;
        return SIZE{cx, cy};
    }

    SIZE CellSize()
    {
        if (View() == LVS_ICON)
            return IconCell();
        int widest = 0;
        if (ListColumns() && m_listColumnWidth > 0) {
            widest = m_listColumnWidth;
        } else {
            // Every item of a virtual list has the same estimated width.
            const int measured = OwnerData() ? std::min(Count(), 1) : Count();
            for (int i = 0; i < measured; ++i)
                widest = std::max(widest, RowItemWidth(i));
            widest = std::max(widest, 40);
        }
        if (View() == LVS_SMALLICON)
            widest = std::min<int>(widest, std::max<int>(40, m_content.right - m_content.left));
        return SIZE{widest, ItemHeight()};
    }

    // Cells per row (icon views) or per column (list view) in the area.
    int PerLine(const RECT& area, SIZE cell) const
    {
        if (ListColumns())
            return std::max(1, static_cast<int>((area.bottom - area.top) / std::max<int>(1, cell.cy)));
        return std::max(1, static_cast<int>((area.right - area.left) / std::max<int>(1, cell.cx)));
    }

    // The cell of an item in client coordinates.
    RECT CellOf(int index)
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

    // The item whose cell holds the point, -1 for none.
    int IndexAtCell(POINT pt)
    {
        if (pt.x < m_content.left || pt.y < m_content.top || pt.x >= m_content.right || pt.y >= m_content.bottom)
            return -1;
        const SIZE cell = CellSize();
        const int per = PerLine(m_content, cell);
        const int column = (pt.x - m_content.left) / std::max<int>(1, cell.cx);
        const int row = (pt.y - m_content.top) / std::max<int>(1, cell.cy);
        int index = -1;
        if (ListColumns()) {
            if (row >= per)
                return -1;
            index = (column + m_firstColumn) * per + row;
        } else {
            if (column >= per)
                return -1;
            index = (row + m_top) * per + column;
        }
        return Valid(index) ? index : -1;
    }

    // The items whose cells are in view, first to last.
    std::pair<int, int> ShownRange()
    {
        if (Report()) {
            const int last = std::min(Count(), m_top + RowsPerPage() + 1);
            return {m_top, last};
        }
        const SIZE cell = CellSize();
        const int per = PerLine(m_content, cell);
        if (ListColumns()) {
            const int columns = (m_content.right - m_content.left) / std::max<int>(1, cell.cx) + 2;
            return {std::min(Count(), m_firstColumn * per), std::min(Count(), (m_firstColumn + columns) * per)};
        }
        const int rows = (m_content.bottom - m_content.top) / std::max<int>(1, cell.cy) + 2;
        return {std::min(Count(), m_top * per), std::min(Count(), (m_top + rows) * per)};
    }

    // The whole area an item takes: its row (report) or its cell.
    RECT Bounds(int index)
    {
        if (!Report())
            return CellOf(index);
        RECT row = RowRect(index);
        row.right = row.left + TotalWidth();
        return row;
    }

    // --- Layout

    void Relayout()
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
                                        v.page = std::max(1, static_cast<int>((area.bottom - area.top - headerHeight) / itemHeight));
                                        h.total = total;
                                        h.page = std::max(1, static_cast<int>(area.right - area.left));
                                    });
        } else {
            // Cells: rows scroll up and down (icon views), columns sideways (list view).
            content = m_bars.Layout(hwnd, m_vAxis, m_hAxis, IconGrid() && scrolls, ListColumns() && scrolls,
                                    [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis& h) {
                                        m_content = area;
                                        const SIZE cell = CellSize();
                                        const int per = PerLine(area, cell);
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
        m_top = IconGrid() || Report() ? m_vAxis.pos : 0;
        m_scrollX = Report() ? m_hAxis.pos : 0;
        m_firstColumn = ListColumns() ? m_hAxis.pos : 0;
        if (m_header && headerShown)
            ::SetWindowPos(m_header, nullptr, content.left - m_scrollX, content.top,
                           std::max<int>(content.right - content.left + m_scrollX, total), headerHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        m_content = RECT{content.left, content.top + headerHeight, content.right, content.bottom};
        Redraw();
    }

    RECT RowRect(int index) const
    {
        const int height = ItemHeight();
        const int y = m_content.top + (index - m_top) * height;
        const int width = std::max<int>(TotalWidth(), m_content.right - m_content.left);
        return RECT{m_content.left - m_scrollX, y, m_content.left - m_scrollX + width, y + height};
    }

    std::vector<int> DisplayOrder() const
    {
        if (m_order.size() == m_columns.size())
            return m_order;
        std::vector<int> order(m_columns.size());
        std::iota(order.begin(), order.end(), 0);
        return order;
    }

    RECT CellRect(int index, int column) const
    {
        RECT row = RowRect(index);
        if (!Report() || m_columns.empty())
            return row;
        int x = row.left;
        for (int c : DisplayOrder()) {
            const int width = m_columns[static_cast<size_t>(c)].width;
            if (c == column)
                return RECT{x, row.top, x + width, row.bottom};
            x += width;
        }
        return RECT{row.left, row.top, row.left, row.bottom};
    }

    int StateImageIndex(int index) const { return static_cast<int>((m_items[static_cast<size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12); }

    bool HasStateImages() const { return m_checkImages || m_stateImages; }

    // The parts of the first column: state image, icon, label.
    struct ItemParts {
        RECT state{};
        RECT icon{};
        RECT label{};
    };

    ItemParts PartsOf(int index)
    {
        if (View() == LVS_ICON)
            return IconParts(index);
        ItemParts parts = RowParts(index);
        if (!Report())
            parts.label.right = std::min<int>(parts.label.right, parts.label.left + LabelTextWidth(index) + 4);
        return parts;
    }

    // An icon over its label: the label centred below, two lines at most.
    ItemParts IconParts(int index)
    {
        ItemParts parts;
        const RECT cell = CellOf(index);
        const SIZE icon = ImageSize(m_normalImages);
        const SIZE state = StateSize();
        const int iconLeft = cell.left + (cell.right - cell.left - icon.cx) / 2;
        parts.icon = RECT{iconLeft, cell.top + 2, iconLeft + icon.cx, cell.top + 2 + icon.cy};
        if (state.cx)
            parts.state = RECT{iconLeft - state.cx - 1, parts.icon.bottom - state.cy, iconLeft - 1, parts.icon.bottom};
        const int room = cell.right - cell.left - 4;
        const int textWidth = LabelTextWidth(index) + 4;
        const int width = std::min(textWidth, room);
        const int lines = textWidth > room ? 2 : 1;
        const int left = cell.left + (cell.right - cell.left - width) / 2;
        const int top = parts.icon.bottom + 2;
        parts.label = RECT{left, top, left + width, std::min<int>(cell.bottom, top + lines * FontHeight(Font()) + 2)};
        return parts;
    }

    ItemParts RowParts(int index)
    {
        ItemParts parts;
        const RECT cell = Report() ? CellRect(index, 0) : CellOf(index);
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
            parts.icon = RECT{x, cell.top, x, cell.bottom};
        }
        parts.label = RECT{x, cell.top, std::max<int>(x, cell.right), cell.bottom};
        return parts;
    }

    // --- Texts and images, asking the owner for callback values

    std::string TextOf(int index, int subItem)
    {
        if (!Valid(index))
            return {};
        Item& item = m_items[static_cast<size_t>(index)];
        const bool callback = OwnerData() || (static_cast<size_t>(subItem) < item.sub.size() && item.sub[static_cast<size_t>(subItem)].callback);
        if (!callback)
            return static_cast<size_t>(subItem) < item.sub.size() ? item.sub[static_cast<size_t>(subItem)].text : std::string();
        char buffer[1024] = {};
        NMLVDISPINFOA info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = index;
        info.item.iSubItem = subItem;
        info.item.pszText = buffer;
        info.item.cchTextMax = sizeof buffer;
        info.item.lParam = item.lParam;
        Notify(info.hdr, LVN_GETDISPINFOA);
        if (!info.item.pszText)
            return {};
        return std::string(info.item.pszText, strnlen(info.item.pszText, sizeof buffer));
    }

    int ImageOf(int index, int subItem)
    {
        Item& item = m_items[static_cast<size_t>(index)];
        int image = subItem == 0 ? item.image
                                 : (static_cast<size_t>(subItem) < item.sub.size() ? item.sub[static_cast<size_t>(subItem)].image : -1);
        if (image == I_IMAGECALLBACK || (OwnerData() && subItem == 0)) {
            NMLVDISPINFOA info{};
            info.item.mask = LVIF_IMAGE;
            info.item.iItem = index;
            info.item.iSubItem = subItem;
            info.item.iImage = image;
            info.item.lParam = item.lParam;
            Notify(info.hdr, LVN_GETDISPINFOA);
            image = info.item.iImage;
        }
        return image;
    }

    // --- Items

    int InsertItem(const LVITEMA* source)
    {
        if (!source || OwnerData())
            return -1;
        Item item;
        if (source->mask & LVIF_TEXT) {
            item.sub[0].callback = source->pszText == LPSTR_TEXTCALLBACKA;
            item.sub[0].text = (source->pszText && !item.sub[0].callback) ? source->pszText : "";
        }
        if (source->mask & LVIF_IMAGE)
            item.image = source->iImage;
        if (source->mask & LVIF_PARAM)
            item.lParam = source->lParam;
        if (source->mask & LVIF_INDENT)
            item.indent = source->iIndent;
        if (source->mask & LVIF_STATE)
            item.state = source->state & source->stateMask;
        if (m_checkImages && !(item.state & LVIS_STATEIMAGEMASK))
            item.state |= INDEXTOSTATEIMAGEMASK(1);
        int index = std::clamp(source->iItem, 0, Count());
        if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            const bool descending = Style() & LVS_SORTDESCENDING;
            index = Count();
            for (int i = 0; i < Count(); ++i) {
                const int order = CompareNoCase(item.sub[0].text, m_items[static_cast<size_t>(i)].sub[0].text);
                if (descending ? order > 0 : order < 0) {
                    index = i;
                    break;
                }
            }
        }
        m_items.insert(m_items.begin() + index, std::move(item));
        if (m_selectionMark >= index)
            ++m_selectionMark;
        NotifyList(LVN_INSERTITEM, index, 0);
        Relayout();
        return index;
    }

    BOOL DeleteItem(int index)
    {
        if (!Valid(index))
            return FALSE;
        EndEdit(false);
        NotifyList(LVN_DELETEITEM, index, 0);
        if (!Valid(index))
            return FALSE;
        m_items.erase(m_items.begin() + index);
        if (m_selectionMark == index)
            m_selectionMark = -1;
        else if (m_selectionMark > index)
            --m_selectionMark;
        Relayout();
        return TRUE;
    }

    BOOL DeleteAll()
    {
        EndEdit(false);
        // TRUE from LVN_DELETEALLITEMS: no notice per item.
        if (!NotifyList(LVN_DELETEALLITEMS, -1, 0))
            for (int i = 0; i < Count(); ++i)
                NotifyList(LVN_DELETEITEM, i, 0);
        m_items.clear();
        m_top = 0;
        m_selectionMark = -1;
        Relayout();
        return TRUE;
    }

    // Changes the state bits of one item with the ITEMCHANGING/ITEMCHANGED notices.
    bool ChangeState(int index, UINT state, UINT mask)
    {
        Item& item = m_items[static_cast<size_t>(index)];
        const UINT oldState = item.state;
        const UINT newState = (oldState & ~mask) | (state & mask);
        if (newState == oldState)
            return false;
        if (NotifyList(LVN_ITEMCHANGING, index, 0, newState, oldState, LVIF_STATE))
            return false;
        if (!Valid(index))
            return false;
        m_items[static_cast<size_t>(index)].state = newState;
        NotifyList(LVN_ITEMCHANGED, index, 0, newState, oldState, LVIF_STATE);
        Redraw();
        return true;
    }

    void SetState(int index, UINT state, UINT mask)
    {
        if (index == -1) {
            for (int i = 0; i < Count(); ++i)
                SetState(i, state, mask);
            return;
        }
        if (!Valid(index))
            return;
        // One selected item in a single-selection list, one focused item always.
        if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
            for (int i = 0; i < Count(); ++i)
                if (i != index && (m_items[static_cast<size_t>(i)].state & LVIS_SELECTED))
                    ChangeState(i, 0, LVIS_SELECTED);
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            for (int i = 0; i < Count(); ++i)
                if (i != index && (m_items[static_cast<size_t>(i)].state & LVIS_FOCUSED))
                    ChangeState(i, 0, LVIS_FOCUSED);
        ChangeState(index, state, mask);
    }

    BOOL SetItem(const LVITEMA* source)
    {
        if (!source || !Valid(source->iItem))
            return FALSE;
        Item& item = m_items[static_cast<size_t>(source->iItem)];
        const int subItem = source->iSubItem;
        if (subItem < 0 || (subItem > 0 && static_cast<size_t>(subItem) > 255))
            return FALSE;
        UINT changed = 0;
        if (source->mask & LVIF_TEXT) {
            if (item.sub.size() <= static_cast<size_t>(subItem))
                item.sub.resize(static_cast<size_t>(subItem) + 1);
            SubItem& cell = item.sub[static_cast<size_t>(subItem)];
            cell.callback = source->pszText == LPSTR_TEXTCALLBACKA;
            cell.text = (source->pszText && !cell.callback) ? source->pszText : "";
            changed |= LVIF_TEXT;
            if (subItem == 0) {
                item.labelWidth = -1;
                if (!Report())
                    Relayout();  // the cells may widen
            }
        }
        if (source->mask & LVIF_IMAGE) {
            if (subItem == 0) {
                item.image = source->iImage;
            } else {
                if (item.sub.size() <= static_cast<size_t>(subItem))
                    item.sub.resize(static_cast<size_t>(subItem) + 1);
                item.sub[static_cast<size_t>(subItem)].image = source->iImage;
            }
            changed |= LVIF_IMAGE;
        }
        if ((source->mask & LVIF_PARAM) && subItem == 0) {
            item.lParam = source->lParam;
            changed |= LVIF_PARAM;
        }
        if ((source->mask & LVIF_INDENT) && subItem == 0)
            item.indent = source->iIndent;
        if ((source->mask & LVIF_STATE) && subItem == 0)
            SetState(source->iItem, source->state, source->stateMask);
        if (changed)
            NotifyList(LVN_ITEMCHANGED, source->iItem, subItem, 0, 0, changed);
        Redraw();
        return TRUE;
    }

    BOOL GetItem(LVITEMA* target)
    {
        if (!target || !Valid(target->iItem))
            return FALSE;
        Item& item = m_items[static_cast<size_t>(target->iItem)];
        if (target->mask & LVIF_TEXT)
            CopyOut(TextOf(target->iItem, target->iSubItem), target->pszText, target->cchTextMax);
        if (target->mask & LVIF_IMAGE)
            target->iImage = ImageOf(target->iItem, target->iSubItem);
        if (target->mask & LVIF_PARAM)
            target->lParam = item.lParam;
        if (target->mask & LVIF_STATE)
            target->state = item.state & target->stateMask;
        if (target->mask & LVIF_INDENT)
            target->iIndent = item.indent;
        return TRUE;
    }

    int NextItem(int start, UINT flags)
    {
        const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
        const bool up = flags & LVNI_ABOVE;
        auto matches = [&](int i) {
            const UINT state = m_items[static_cast<size_t>(i)].state;
            return (state & want) == want;
        };
        if (up) {
            for (int i = (start < 0 ? Count() : start) - 1; i >= 0; --i)
                if (matches(i))
                    return i;
            return -1;
        }
        for (int i = start + 1; i < Count(); ++i)
            if (matches(i))
                return i;
        return -1;
    }

    int FindItem(int start, const LVFINDINFOA* info)
    {
        if (!info || Count() == 0)
            return -1;
        const int n = Count();
        const int from = start + 1;
        const int limit = (info->flags & LVFI_WRAP) ? n : n - std::max(0, from);
        for (int k = 0; k < limit; ++k) {
            const int i = (from + k) % n;
            if (i < 0)
                continue;
            const Item& item = m_items[static_cast<size_t>(i)];
            if (info->flags & LVFI_PARAM) {
                if (item.lParam == info->lParam)
                    return i;
                continue;
            }
            if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz) {
                const std::string text = TextOf(i, 0);
                if ((info->flags & LVFI_PARTIAL) ? StartsWithNoCase(text, info->psz) : CompareNoCase(text, info->psz) == 0)
                    return i;
            }
        }
        return -1;
    }

    void SortItems(PFNLVCOMPARE compare, LPARAM sortParam, bool byIndex)
    {
        if (!compare || OwnerData())
            return;
        std::vector<int> order(m_items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const LPARAM x = byIndex ? a : m_items[static_cast<size_t>(a)].lParam;
            const LPARAM y = byIndex ? b : m_items[static_cast<size_t>(b)].lParam;
            return compare(x, y, sortParam) < 0;
        });
        std::vector<Item> sorted;
        sorted.reserve(m_items.size());
        int mark = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == m_selectionMark)
                mark = static_cast<int>(i);
            sorted.push_back(std::move(m_items[static_cast<size_t>(order[i])]));
        }
        m_items = std::move(sorted);
        m_selectionMark = mark;
        Redraw();
    }

    // --- Columns (kept in step with the header control)

    void SyncHeaderItem(int column, bool insert)
    {
        if (!m_header)
            return;
        const Column& c = m_columns[static_cast<size_t>(column)];
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        item.pszText = const_cast<LPSTR>(c.text.c_str());
        item.cxy = c.width;
        item.fmt = HDF_STRING | ((c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? HDF_RIGHT
                                 : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? HDF_CENTER
                                                                                 : HDF_LEFT);
        if (c.image >= 0 && (c.fmt & LVCFMT_IMAGE)) {
            item.mask |= HDI_IMAGE;
            item.fmt |= HDF_IMAGE;
            item.iImage = c.image;
        }
        item.lParam = column;
        ::SendMessageA(m_header, insert ? HDM_INSERTITEMA : HDM_SETITEMA, static_cast<WPARAM>(column),
                       reinterpret_cast<LPARAM>(&item));
    }

    int InsertColumn(int index, const LVCOLUMNA* source)
    {
        if (!source || index < 0)
            return -1;
        index = std::min(index, static_cast<int>(m_columns.size()));
        Column column;
        if (source->mask & LVCF_TEXT)
            column.text = source->pszText ? source->pszText : "";
        if (source->mask & LVCF_FMT)
            column.fmt = source->fmt;
        if (source->mask & LVCF_WIDTH)
            column.width = std::max(0, source->cx);
        if (source->mask & LVCF_IMAGE)
            column.image = source->iImage;
        column.subItem = (source->mask & LVCF_SUBITEM) ? source->iSubItem : index;
        // The first column is always left-aligned.
        if (index == 0)
            column.fmt &= ~LVCFMT_JUSTIFYMASK;
        m_columns.insert(m_columns.begin() + index, column);
        for (int& position : m_order)
            if (position >= index)
                ++position;
        const int order = (source->mask & LVCF_ORDER) ? std::clamp(source->iOrder, 0, static_cast<int>(m_order.size())) : index;
        m_order.insert(m_order.begin() + std::min(order, static_cast<int>(m_order.size())), index);
        SyncHeaderItem(index, true);
        Relayout();
        return index;
    }

    BOOL DeleteColumn(int index)
    {
        if (index < 0 || index >= static_cast<int>(m_columns.size()))
            return FALSE;
        m_columns.erase(m_columns.begin() + index);
        std::erase(m_order, index);
        for (int& position : m_order)
            if (position > index)
                --position;
        if (m_header)
            ::SendMessageA(m_header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
        Relayout();
        return TRUE;
    }

    BOOL GetColumn(int index, LVCOLUMNA* target) const
    {
        if (!target || index < 0 || index >= static_cast<int>(m_columns.size()))
            return FALSE;
        const Column& column = m_columns[static_cast<size_t>(index)];
        if (target->mask & LVCF_TEXT)
            CopyOut(column.text, target->pszText, target->cchTextMax);
        if (target->mask & LVCF_FMT)
            target->fmt = column.fmt;
        if (target->mask & LVCF_WIDTH)
            target->cx = column.width;
        if (target->mask & LVCF_SUBITEM)
            target->iSubItem = column.subItem;
        if (target->mask & LVCF_IMAGE)
            target->iImage = column.image;
        if (target->mask & LVCF_ORDER)
            target->iOrder = static_cast<int>(std::find(m_order.begin(), m_order.end(), index) - m_order.begin());
        return TRUE;
    }

    BOOL SetColumn(int index, const LVCOLUMNA* source)
    {
        if (!source || index < 0 || index >= static_cast<int>(m_columns.size()))
            return FALSE;
        Column& column = m_columns[static_cast<size_t>(index)];
        if (source->mask & LVCF_TEXT)
            column.text = source->pszText ? source->pszText : "";
        if (source->mask & LVCF_FMT)
            column.fmt = index == 0 ? (source->fmt & ~LVCFMT_JUSTIFYMASK) : source->fmt;
        if (source->mask & LVCF_WIDTH)
            column.width = std::max(0, source->cx);
        if (source->mask & LVCF_IMAGE)
            column.image = source->iImage;
        if (source->mask & LVCF_SUBITEM)
            column.subItem = source->iSubItem;
        SyncHeaderItem(index, false);
        Relayout();
        return TRUE;
    }

    BOOL SetColumnWidth(int index, int width)
    {
        if (ListColumns()) {
            // One width for every column of the list view; the autosize
            // values take the widest label.
            m_listColumnWidth = width > 0 ? width : 0;
            Relayout();
            return TRUE;
        }
        if (!Report())
            return FALSE;
        if (index < 0 || index >= static_cast<int>(m_columns.size()))
            return FALSE;
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            HDC hdc = ::CreateCompatibleDC(nullptr);
            HGDIOBJ old = ::SelectObject(hdc, Font());
            int widest = 0;
            const int subItem = m_columns[static_cast<size_t>(index)].subItem;
            for (int i = 0; i < Count(); ++i)
                widest = std::max<int>(widest, MeasureText(hdc, TextOf(i, subItem)).cx);
            if (width == LVSCW_AUTOSIZE_USEHEADER) {
                widest = std::max<int>(widest, MeasureText(hdc, m_columns[static_cast<size_t>(index)].text).cx);
                // The last column fills what is left of the view.
                if (index == static_cast<int>(m_columns.size()) - 1) {
                    int others = 0;
                    for (int c = 0; c < index; ++c)
                        others += m_columns[static_cast<size_t>(c)].width;
                    widest = std::max(widest, static_cast<int>(m_content.right - m_content.left) - others - 2 * kCellPadding);
                }
            }
            ::SelectObject(hdc, old);
            ::DeleteDC(hdc);
            if (index == 0 && Count() > 0)
                widest += PartsOf(0).label.left - CellRect(0, 0).left;
            width = widest + 2 * kCellPadding;
        }
        m_columns[static_cast<size_t>(index)].width = std::max(0, width);
        SyncHeaderItem(index, false);
        Relayout();
        return TRUE;
    }

    // --- Hit testing

    int HitTest(LVHITTESTINFO* info, bool subItems)
    {
        if (!info)
            return -1;
        const POINT pt = info->pt;
        info->flags = 0;
        info->iItem = -1;
        info->iSubItem = 0;
        const RECT client = Client();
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
                    info->iSubItem = static_cast<int>(c);
                    break;
                }
            }
        }
        info->iItem = index;
        return index;
    }

    BOOL ItemRect(int index, RECT* rect, int code)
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

    void EnsureVisible(int index)
    {
        if (!Valid(index))
            return;
        if (!Report()) {
            const SIZE cell = CellSize();
            const int per = PerLine(m_content, cell);
            if (ListColumns()) {
                const int column = index / per;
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
        if (index < m_top)
            m_top = index;
        else if (index >= m_top + page)
            m_top = index - page + 1;
        Relayout();
    }

    // --- Selection by the user

    void SelectOnly(int index)
    {
        for (int i = 0; i < Count(); ++i)
            if (i != index && (m_items[static_cast<size_t>(i)].state & LVIS_SELECTED))
                ChangeState(i, 0, LVIS_SELECTED);
        if (Valid(index))
            SetState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    void ClickSelect(int index, UINT keys)
    {
        if (!Valid(index)) {
            if (!(keys & (MK_CONTROL | MK_SHIFT)))
                SelectOnly(-1);
            return;
        }
        const bool single = Style() & LVS_SINGLESEL;
        // The mark moves before the change is told, so a parent reading it
        // in its notification finds the clicked item.
        if (!single && (keys & MK_CONTROL)) {
            const bool selected = m_items[static_cast<size_t>(index)].state & LVIS_SELECTED;
            m_selectionMark = index;
            SetState(index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        } else if (!single && (keys & MK_SHIFT) && Valid(m_selectionMark)) {
            const int a = std::min(m_selectionMark, index);
            const int b = std::max(m_selectionMark, index);
            for (int i = 0; i < Count(); ++i)
                if ((i < a || i > b) && (m_items[static_cast<size_t>(i)].state & LVIS_SELECTED))
                    ChangeState(i, 0, LVIS_SELECTED);
            for (int i = a; i <= b; ++i)
                ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
            SetState(index, LVIS_FOCUSED, LVIS_FOCUSED);
        } else {
            m_selectionMark = index;
            SelectOnly(index);
        }
        EnsureVisible(index);
    }

    void ToggleCheck(int index)
    {
        if (!Valid(index) || !HasStateImages())
            return;
        const int current = StateImageIndex(index);
        const int next = current == 2 ? 1 : 2;
        SetState(index, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
    }

    void OnButtonDown(UINT message, POINT pt, UINT keys)
    {
        ::SetFocus(hwnd);
        EndEdit(true);
        LVHITTESTINFO info{};
        info.pt = pt;
        const int index = HitTest(&info, false);
        LVHITTESTINFO sub{};
        sub.pt = pt;
        HitTest(&sub, true);
        const bool right = message == WM_RBUTTONDOWN;
        if (index >= 0 && (info.flags & LVHT_ONITEMSTATEICON) && !right && m_checkImages) {
            ToggleCheck(index);
            NotifyActivate(NM_CLICK, index, sub.iSubItem, pt);
            return;
        }
        m_clickedSelected = Valid(index) && (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED) &&
                            (m_items[static_cast<size_t>(index)].state & LVIS_FOCUSED) && !(keys & (MK_CONTROL | MK_SHIFT));
        m_wasSelected = Valid(index) && (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED);
        if (right) {
            if (Valid(index) && !(m_items[static_cast<size_t>(index)].state & LVIS_SELECTED))
                ClickSelect(index, 0);
            else if (!Valid(index))
                ClickSelect(-1, 0);
            NotifyActivate(NM_RCLICK, index, sub.iSubItem, pt);
            return;
        }
        ClickSelect(index, keys);
        m_buttonDown = true;
        m_downPoint = pt;
        m_downItem = index;
        m_dragStarted = false;
        ::SetCapture(hwnd);
    }

    void OnButtonUp(POINT pt)
    {
        if (!m_buttonDown)
            return;
        m_buttonDown = false;
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        if (m_dragStarted)
            return;
        LVHITTESTINFO sub{};
        sub.pt = pt;
        HitTest(&sub, true);
        const int index = m_downItem;
        NotifyActivate(NM_CLICK, index, sub.iSubItem, pt);
        // One click activates with LVS_EX_ONECLICKACTIVATE; with
        // TWOCLICKACTIVATE a click on an item that was already selected.
        if (Valid(index) && index == sub.iItem && ::IsWindow(hwnd) &&
            ((m_exStyle & LVS_EX_ONECLICKACTIVATE) || ((m_exStyle & LVS_EX_TWOCLICKACTIVATE) && m_wasSelected))) {
            NotifyActivate(LVN_ITEMACTIVATE, index, sub.iSubItem, pt);
            return;
        }
        // A click on the label of the item that was already focused edits it.
        if ((Style() & LVS_EDITLABELS) && m_clickedSelected && Valid(index) && index == sub.iItem && ::IsWindow(hwnd)) {
            const ItemParts parts = PartsOf(index);
            if (pt.x >= parts.label.left)
                BeginEdit(index);
        }
    }

    void OnMouseMove(POINT pt)
    {
        if (!m_buttonDown || m_dragStarted || !Valid(m_downItem))
            return;
        if (std::abs(pt.x - m_downPoint.x) >= ::GetSystemMetrics(SM_CXDRAG) ||
            std::abs(pt.y - m_downPoint.y) >= ::GetSystemMetrics(SM_CYDRAG)) {
            m_dragStarted = true;
            m_buttonDown = false;
            if (::GetCapture() == hwnd)
                ::ReleaseCapture();
            NotifyList(LVN_BEGINDRAG, m_downItem, 0, 0, 0, 0, m_downPoint);
        }
    }

    void OnKeyDown(UINT key)
    {
        NMLVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(key);
        Notify(nm.hdr, LVN_KEYDOWN);
        if (!::IsWindow(hwnd))
            return;
        int focus = NextItem(-1, LVNI_FOCUSED);
        int page = RowsPerPage();
        // Steps of the arrows: along a row of cells and from row to row
        // (icon views), along a column and from column to column (list view).
        int upDown = 1;
        int leftRight = 0;
        if (!Report()) {
            const int per = PerLine(m_content, CellSize());
            upDown = IconGrid() ? per : 1;
            leftRight = IconGrid() ? 1 : per;
            page = upDown * std::max(1, static_cast<int>(IconGrid() ? (m_content.bottom - m_content.top) / std::max<int>(1, CellSize().cy)
                                                                     : per));
        }
        int target = -1;
        switch (key) {
        case VK_UP: target = focus < 0 ? 0 : std::max(focus % upDown, focus - upDown); break;
        case VK_DOWN: target = focus < 0 ? 0 : (focus + upDown < Count() ? focus + upDown : focus); break;
        case VK_LEFT:
            if (!leftRight)
                return;
            target = focus < 0 ? 0 : (focus - leftRight >= 0 ? focus - leftRight : focus);
            break;
        case VK_RIGHT:
            if (!leftRight)
                return;
            target = focus < 0 ? 0 : (focus + leftRight < Count() ? focus + leftRight : focus);
            break;
        case VK_HOME: target = 0; break;
        case VK_END: target = Count() - 1; break;
        case VK_PRIOR: target = std::max(0, (focus < 0 ? 0 : focus) - page + 1); break;
        case VK_NEXT: target = std::min(Count() - 1, (focus < 0 ? 0 : focus) + page - 1); break;
        case VK_SPACE:
            if (m_checkImages && Valid(focus))
                ToggleCheck(focus);
            return;
        case VK_RETURN: {
            NMHDR header{};
            Notify(header, NM_RETURN);
            return;
        }
        case VK_F2:
            if ((Style() & LVS_EDITLABELS) && Valid(focus))
                BeginEdit(focus);
            return;
        default:
            return;
        }
        if (!Valid(target))
            return;
        UINT keys = 0;
        if (::GetKeyState(VK_SHIFT) < 0)
            keys |= MK_SHIFT;
        if (::GetKeyState(VK_CONTROL) < 0) {
            SetState(target, LVIS_FOCUSED, LVIS_FOCUSED);
            EnsureVisible(target);
            return;
        }
        ClickSelect(target, keys);
    }

    // --- Label editing

    HWND BeginEdit(int index)
    {
        EndEdit(true);
        if (!Valid(index))
            return nullptr;
        EnsureVisible(index);
        NMLVDISPINFOA info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        info.item.iItem = index;
        const std::string text = TextOf(index, 0);
        info.item.pszText = const_cast<LPSTR>(text.c_str());
        info.item.lParam = m_items[static_cast<size_t>(index)].lParam;
        if (Notify(info.hdr, LVN_BEGINLABELEDITA) || !::IsWindow(hwnd))
            return nullptr;  // the owner refuses
        RECT label{};
        ItemRect(index, &label, LVIR_LABEL);
        label.right = label.left + std::max<int>(label.right - label.left, 40);
        m_editItem = index;
        HWND edit = m_labelEdit.Open(text, label, Font());
        if (!edit)
            m_editItem = -1;
        return edit;
    }

    void EndEdit(bool accept)
    {
        if (!m_labelEdit.Edit())
            return;
        const int index = std::exchange(m_editItem, -1);
        std::string text = *m_labelEdit.Close();
        if (!Valid(index))
            return;
        NMLVDISPINFOA info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM;
        info.item.iItem = index;
        info.item.pszText = accept ? text.data() : nullptr;  // null: the edit was cancelled
        info.item.cchTextMax = static_cast<int>(text.size()) + 1;
        info.item.lParam = m_items[static_cast<size_t>(index)].lParam;
        const LRESULT keep = Notify(info.hdr, LVN_ENDLABELEDITA);
        if (accept && keep && Valid(index)) {
            LVITEMA set{};
            set.mask = LVIF_TEXT;
            set.iItem = index;
            set.pszText = text.data();
            SetItem(&set);
        }
        Redraw();
    }

    // --- Drag images

    HIMAGELIST CreateDragImage(int index, POINT* origin)
    {
        if (!Valid(index))
            return nullptr;
        RECT bounds{};
        ItemRect(index, &bounds, LVIR_SELECTBOUNDS);
        const int width = std::max<int>(1, bounds.right - bounds.left);
        const int height = std::max<int>(1, bounds.bottom - bounds.top);
        HDC screen = ::GetDC(nullptr);
        HDC mem = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        ::SelectObject(mem, Font());
        RECT all{0, 0, width, height};
        ::FillRect(mem, &all, ::GetSysColorBrush(COLOR_WINDOW));
        ::SetBkMode(mem, TRANSPARENT);
        const std::string text = TextOf(index, 0);
        RECT label{2, 0, width, height};
        ::DrawTextA(mem, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::ReleaseDC(nullptr, screen);
        HIMAGELIST list = ::ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 0);
        ::ImageList_Add(list, bitmap, nullptr);
        ::DeleteObject(bitmap);
        if (origin)
            *origin = POINT{bounds.left, bounds.top};
        return list;
    }

    // --- Hot tracking and activation (LVS_EX_TRACKSELECT, ONECLICKACTIVATE,
    // TWOCLICKACTIVATE, UNDERLINEHOT, UNDERLINECOLD)

    HFONT UnderlineFont()
    {
        HFONT base = Font();
        if (m_underlineFont && m_underlineOf == base)
            return m_underlineFont;
        if (m_underlineFont)
            ::DeleteObject(m_underlineFont);
        LOGFONTA lf{};
        ::GetObjectA(base, sizeof lf, &lf);
        lf.lfUnderline = TRUE;
        m_underlineFont = ::CreateFontIndirectA(&lf);
        m_underlineOf = base;
        return m_underlineFont;
    }

    // The item under the point, on its icon or label.
    int ItemAt(POINT pt)
    {
        LVHITTESTINFO info{};
        info.pt = pt;
        const int index = HitTest(&info, false);
        return (info.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)) ? index : -1;
    }

    // The owner hears of the new hot item first (LVN_HOTTRACK) and may keep
    // the old one.
    void SetHot(int index, POINT pt)
    {
        if (index == m_hot)
            return;
        if (index >= 0 && NotifyList(LVN_HOTTRACK, index, 0, 0, 0, 0, pt))
            return;
        m_hot = index;
        Redraw();
    }

    void TrackHot(POINT pt)
    {
        if (!(m_exStyle & kHotStyles))
            return;
        SetHot(ItemAt(pt), pt);
        if (!m_trackingMouse) {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE | ((m_exStyle & LVS_EX_TRACKSELECT) ? TME_HOVER : 0);
            track.hwndTrack = hwnd;
            track.dwHoverTime = m_hoverTime;
            m_trackingMouse = ::TrackMouseEvent(&track) != FALSE;
        }
    }

    // Resting on an item selects it with LVS_EX_TRACKSELECT.
    void OnHover(POINT pt)
    {
        m_trackingMouse = false;
        if (!(m_exStyle & LVS_EX_TRACKSELECT) || m_buttonDown)
            return;
        const int index = ItemAt(pt);
        if (!Valid(index) || (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED))
            return;
        UINT keys = 0;
        if (::GetKeyState(VK_SHIFT) < 0)
            keys |= MK_SHIFT;
        if (::GetKeyState(VK_CONTROL) < 0)
            keys |= MK_CONTROL;
        ClickSelect(index, keys);
    }

    // --- Painting

    COLORREF BackColor() const { return m_bkColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_bkColor; }

    void PaintRow(HDC hdc, int index, LRESULT mode, bool focused);
    void PaintCell(HDC hdc, int index, int column, const RECT& cell, COLORREF text, COLORREF back, bool selected,
                   bool fillBack);
};

LRESULT ListViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        EmbeddedScrollBars::TakeOverStyleBars(hwnd, m_styleVScroll, m_styleHScroll);
        m_styleVScroll = m_styleHScroll = true;  // a list view scrolls whatever it was given
        m_header = ::CreateWindowExA(0, WC_HEADER, "", WS_CHILD | HDS_HORZ | ((Style() & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS),
                                     0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), nullptr,
                                     nullptr);
        if (m_header)
            ::SendMessageA(m_header, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        if (Style() & LVS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_LISTVIEW;
            mis.CtlID = static_cast<UINT>(Id());
            mis.itemHeight = static_cast<UINT>(ItemHeight());
            ::SendMessageA(NotifyTarget(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            if (mis.itemHeight > 0)
                m_itemHeight = static_cast<int>(mis.itemHeight);
        }
        Relayout();
        return 0;
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
        Relayout();
        return Default(message, wParam, lParam);
    case WM_SETFONT:
        Default(message, wParam, lParam);
        ForgetLabelWidths();
        if (m_header)
            ::SendMessageA(m_header, WM_SETFONT, wParam, lParam);
        Relayout();
        return 0;
    case LVM_GETBKCOLOR:
        return static_cast<LRESULT>(m_bkColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_bkColor);
    case LVM_SETBKCOLOR:
        m_bkColor = static_cast<COLORREF>(lParam);
        Redraw();
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(m_textColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT) : m_textColor);
    case LVM_SETTEXTCOLOR:
        m_textColor = static_cast<COLORREF>(lParam);
        Redraw();
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return static_cast<LRESULT>(m_textBkColor == CLR_DEFAULT ? BackColor() : m_textBkColor);
    case LVM_SETTEXTBKCOLOR:
        m_textBkColor = static_cast<COLORREF>(lParam);
        Redraw();
        return TRUE;
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL ? m_normalImages
                                         : wParam == LVSIL_SMALL ? m_smallImages
                                                                 : m_stateImages);
    case LVM_SETIMAGELIST: {
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(lParam);
        HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &m_normalImages : wParam == LVSIL_SMALL ? &m_smallImages : &m_stateImages;
        HIMAGELIST old = std::exchange(*slot, images);
        if (wParam == LVSIL_STATE)
            m_checkImages = false;
        if (wParam == LVSIL_SMALL && m_header)
            ::SendMessageA(m_header, HDM_SETIMAGELIST, 0, lParam);
        Relayout();
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT:
        return Count();
    case LVM_SETITEMCOUNT:
        if (OwnerData()) {
            m_items.resize(static_cast<size_t>(std::max<WPARAM>(0, wParam)));
            Relayout();
        }
        return TRUE;
    case LVM_GETITEMA:
        return GetItem(reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA:
        return SetItem(reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA:
        return InsertItem(reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAll();
    case LVM_GETCALLBACKMASK:
        return m_callbackMask;
    case LVM_SETCALLBACKMASK:
        m_callbackMask = static_cast<UINT>(wParam);
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_FINDITEMA:
        return FindItem(static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        return rect ? ItemRect(static_cast<int>(wParam), rect, rect->left) : FALSE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!rect || !Valid(index))
            return FALSE;
        const int subItem = rect->top;
        const int code = rect->left;
        if (subItem == 0)
            return ItemRect(index, rect, code);
        int column = -1;
        for (size_t c = 0; c < m_columns.size(); ++c)
            if (m_columns[c].subItem == subItem)
                column = static_cast<int>(c);
        if (column < 0)
            return FALSE;
        *rect = CellRect(index, column);
        return TRUE;
    }
    case LVM_GETITEMPOSITION: {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt || !Valid(static_cast<int>(wParam)))
            return FALSE;
        const RECT bounds = Bounds(static_cast<int>(wParam));
        *pt = POINT{bounds.left, bounds.top};
        return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: {
        HDC hdc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(hdc, Font());
        const int width = MeasureText(hdc, lParam ? reinterpret_cast<const char*>(lParam) : "").cx;
        ::SelectObject(hdc, old);
        ::DeleteDC(hdc);
        return width;
    }
    case LVM_HITTEST:
        return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam), false);
    case LVM_SUBITEMHITTEST:
        return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam), true);
    case LVM_ENSUREVISIBLE:
        EnsureVisible(static_cast<int>(wParam));
        return TRUE;
    case LVM_SCROLL: {
        const int dx = static_cast<int>(static_cast<long>(wParam));
        const int dy = static_cast<int>(static_cast<long>(lParam));
        if (Report()) {
            m_top = std::max(0, m_top + dy / std::max(1, ItemHeight()));
            m_scrollX = std::max(0, m_scrollX + dx);
        } else if (ListColumns()) {
            m_firstColumn = std::max(0, m_firstColumn + dx / std::max<int>(1, CellSize().cx));
        } else {
            m_top = std::max(0, m_top + dy / std::max<int>(1, CellSize().cy));
        }
        Relayout();
        return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
        Redraw();
        return TRUE;
    case LVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(BeginEdit(static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_labelEdit.Edit());
    case LVM_GETCOLUMNA:
        return GetColumn(static_cast<int>(wParam), reinterpret_cast<LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMNA:
        return SetColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_INSERTCOLUMNA:
        return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN:
        return DeleteColumn(static_cast<int>(wParam));
    case LVM_GETCOLUMNWIDTH:
        if (ListColumns())
            return CellSize().cx;
        if (!Report())
            return 0;
        return static_cast<int>(wParam) >= 0 && static_cast<size_t>(wParam) < m_columns.size()
                   ? m_columns[static_cast<size_t>(wParam)].width
                   : 0;
    case LVM_SETCOLUMNWIDTH:
        return SetColumnWidth(static_cast<int>(wParam), static_cast<int>(static_cast<short>(LOWORD(lParam))));
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(m_header);
    case LVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(CreateDragImage(static_cast<int>(wParam), reinterpret_cast<POINT*>(lParam)));
    case LVM_GETVIEWRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect)
            return FALSE;
        if (Report()) {
            *rect = RECT{0, 0, TotalWidth(), Count() * ItemHeight()};
            return TRUE;
        }
        const SIZE cell = CellSize();
        const int per = PerLine(m_content, cell);
        const int lines = (Count() + per - 1) / per;
        *rect = ListColumns() ? RECT{0, 0, lines * cell.cx, std::min(Count(), per) * cell.cy}
                              : RECT{0, 0, std::min(Count(), per) * cell.cx, lines * cell.cy};
        return TRUE;
    }
    case LVM_GETORIGIN: {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (pt)
            *pt = ListColumns() ? POINT{m_firstColumn * CellSize().cx, 0}
                  : IconGrid()  ? POINT{0, m_top * CellSize().cy}
                                : POINT{m_scrollX, m_top * ItemHeight()};
        return Report() ? FALSE : TRUE;
    }
    case LVM_GETTOPINDEX:
        if (ListColumns())
            return m_firstColumn * PerLine(m_content, CellSize());
        return Report() ? m_top : 0;
    case LVM_GETCOUNTPERPAGE: {
        if (Report())
            return RowsPerPage();
        const SIZE cell = CellSize();
        const int per = PerLine(m_content, cell);
        const int lines = ListColumns() ? (m_content.right - m_content.left) / std::max<int>(1, cell.cx)
                                        : (m_content.bottom - m_content.top) / std::max<int>(1, cell.cy);
        return per * std::max(1, lines);
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item)
            return FALSE;
        SetState(static_cast<int>(wParam), item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return Valid(static_cast<int>(wParam)) ? (m_items[static_cast<size_t>(wParam)].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || !Valid(static_cast<int>(wParam)))
            return 0;
        const std::string text = TextOf(static_cast<int>(wParam), item->iSubItem);
        CopyOut(text, item->pszText, item->cchTextMax);
        return item->pszText ? static_cast<LRESULT>(strnlen(item->pszText, static_cast<size_t>(std::max(0, item->cchTextMax))))
                             : static_cast<LRESULT>(text.size());
    }
    case LVM_SETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item)
            return FALSE;
        LVITEMA set = *item;
        set.mask = LVIF_TEXT;
        set.iItem = static_cast<int>(wParam);
        return SetItem(&set);
    }
    case LVM_SORTITEMS:
        SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), false);
        return TRUE;
    case LVM_SORTITEMSEX:
        SortItems(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), true);
        return TRUE;
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (const Item& item : m_items)
            n += (item.state & LVIS_SELECTED) ? 1 : 0;
        return n;
    }
    case LVM_GETITEMSPACING: {
        if (wParam)  // the small-icon view's spacing
            return MAKELONG(std::max(RowItemWidthMax(), 40), ItemHeight());
        const SIZE cell = IconCell();
        return MAKELONG(cell.cx, cell.cy);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        const DWORD old = m_exStyle;
        m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        if ((m_exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            m_checkImages = true;
            for (Item& item : m_items)
                if (!(item.state & LVIS_STATEIMAGEMASK))
                    item.state |= INDEXTOSTATEIMAGEMASK(1);
        } else if (!(m_exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES)) {
            m_checkImages = false;
            for (Item& item : m_items)
                item.state &= ~LVIS_STATEIMAGEMASK;
        }
        if (m_header)
            ::SetWindowLongA(m_header, GWL_STYLE,
                             static_cast<LONG>((m_exStyle & LVS_EX_HEADERDRAGDROP)
                                                   ? (::GetWindowLongA(m_header, GWL_STYLE) | static_cast<LONG>(HDS_DRAGDROP))
                                                   : (::GetWindowLongA(m_header, GWL_STYLE) & ~static_cast<LONG>(HDS_DRAGDROP))));
        Relayout();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return m_exStyle;
    case LVM_SETCOLUMNORDERARRAY: {
        const auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || static_cast<size_t>(wParam) != m_columns.size())
            return FALSE;
        std::vector<int> order(in, in + wParam);
        std::vector<int> check = order;
        std::sort(check.begin(), check.end());
        for (size_t i = 0; i < check.size(); ++i)
            if (check[i] != static_cast<int>(i))
                return FALSE;
        m_order = order;
        if (m_header)
            ::SendMessageA(m_header, HDM_SETORDERARRAY, wParam, lParam);
        Relayout();
        return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        const std::vector<int> order = DisplayOrder();
        if (!out || static_cast<size_t>(wParam) < order.size())
            return FALSE;
        std::copy(order.begin(), order.end(), out);
        return TRUE;
    }
    case LVM_SETHOTITEM: {
        const int old = std::exchange(m_hot, Valid(static_cast<int>(wParam)) ? static_cast<int>(wParam) : -1);
        Redraw();
        return old;
    }
    case LVM_SETHOVERTIME:
        return static_cast<LRESULT>(std::exchange(m_hoverTime, static_cast<DWORD>(lParam)));
    case LVM_GETHOVERTIME:
        return static_cast<LRESULT>(m_hoverTime);
    case LVM_SETICONSPACING: {
        // -1 (or 0) in either half returns that half to the default.
        const SIZE old = IconCell();
        const int cx = static_cast<short>(LOWORD(lParam));
        const int cy = static_cast<short>(HIWORD(lParam));
        m_iconSpacing = SIZE{cx > 0 ? cx : 0, cy > 0 ? cy : 0};
        Relayout();
        return MAKELONG(old.cx, old.cy);
    }
    case LVM_GETHOTITEM:
        return m_hot;
    case LVM_GETSELECTIONMARK:
        return m_selectionMark;
    case LVM_SETSELECTIONMARK:
        return std::exchange(m_selectionMark, static_cast<int>(lParam));
    case LVM_SETTOOLTIPS:
    case LVM_GETTOOLTIPS:
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        OnMouseMove(pt);
        if (!m_buttonDown && ::IsWindow(hwnd))
            TrackHot(pt);
        return 0;
    }
    case WM_MOUSEHOVER:
        OnHover(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        m_trackingMouse = false;
        if (m_hot >= 0) {
            m_hot = -1;
            Redraw();
        }
        return 0;
    case WM_SETCURSOR:
        // A hand over the item a click would activate.
        if (LOWORD(lParam) == HTCLIENT && (m_exStyle & kActivateStyles) && Valid(m_hot)) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        return Default(message, wParam, lParam);
    case WM_CAPTURECHANGED:
        m_buttonDown = false;
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        LVHITTESTINFO sub{};
        sub.pt = pt;
        const int index = HitTest(&sub, true);
        if (message == WM_LBUTTONDBLCLK && m_checkImages && Valid(index) && (sub.flags & LVHT_ONITEMSTATEICON)) {
            ToggleCheck(index);
            return 0;
        }
        NotifyActivate(message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, index, sub.iSubItem, pt);
        if (message == WM_LBUTTONDBLCLK && Valid(index) && ::IsWindow(hwnd))
            NotifyActivate(LVN_ITEMACTIVATE, index, sub.iSubItem, pt);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int notches = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (ListColumns())
            m_firstColumn = std::max(0, m_firstColumn + notches);
        else
            m_top = std::max(0, m_top + notches * (Report() ? 3 : 1));
        Relayout();
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        if (m_bars.ScrollFrom(wParam, lParam, m_vAxis, m_hAxis, 1, ListColumns() ? 1 : 16, m_top,
                              ListColumns() ? m_firstColumn : m_scrollX))
            Relayout();
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        if (wParam >= 0x20 && wParam != ' ') {
            const char prefix[2] = {static_cast<char>(wParam < 0x80 ? wParam : '?'), 0};
            LVFINDINFOA find{};
            find.flags = LVFI_PARTIAL | LVFI_WRAP;
            find.psz = prefix;
            const int found = FindItem(NextItem(-1, LVNI_FOCUSED), &find);
            if (Valid(found))
                ClickSelect(found, 0);
        }
        return 0;
    case WM_SETFOCUS: {
        Redraw();
        NMHDR header{};
        Notify(header, NM_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS: {
        Redraw();
        NMHDR header{};
        Notify(header, NM_KILLFOCUS);
        return 0;
    }
    case WM_DRAWITEM: {
        // An owner-drawn header item: the header's class-library object draws it.
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis && dis->hwndItem == m_header)
            if (CWnd* object = CWnd::FromHandlePermanent(m_header)) {
                LRESULT result = 0;
                object->OnChildNotify(message, wParam, lParam, &result);
                return TRUE;
            }
        return Default(message, wParam, lParam);
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header || header->hwndFrom != m_header)
            return 0;
        // The header's custom drawing is the list view's business, as on
        // Windows: its parent would take the header's smaller record for a
        // list view's. The header draws itself.
        if (header->code == NM_CUSTOMDRAW)
            return CDRF_DODEFAULT;
        // The header's other notices go on to the list view's parent too.
        auto* nm = reinterpret_cast<NMHEADERA*>(lParam);
        if ((header->code == HDN_ITEMCHANGEDA || header->code == HDN_ENDTRACKA) && nm->pitem && (nm->pitem->mask & HDI_WIDTH) &&
            nm->iItem >= 0 && static_cast<size_t>(nm->iItem) < m_columns.size()) {
            m_columns[static_cast<size_t>(nm->iItem)].width = nm->pitem->cxy;
            Relayout();
        }
        const LRESULT answer = ::SendMessageA(NotifyTarget(), WM_NOTIFY, wParam, lParam);
        if (header->code == HDN_ITEMCLICKA && ::IsWindow(hwnd))
            NotifyList(LVN_COLUMNCLICK, -1, nm->iItem);
        return answer;
    }
    case WM_NCDESTROY:
        if (m_underlineFont)
            ::DeleteObject(std::exchange(m_underlineFont, nullptr));
        return Default(message, wParam, lParam);
    case WM_DESTROY:
        EndEdit(false);
        if (!NotifyList(LVN_DELETEALLITEMS, -1, 0))
            for (int i = 0; i < Count(); ++i)
                NotifyList(LVN_DELETEITEM, i, 0);
        m_items.clear();
        if (!(Style() & LVS_SHAREIMAGELISTS)) {
            for (HIMAGELIST* list : {&m_normalImages, &m_smallImages, &m_stateImages})
                if (*list)
                    ::ImageList_Destroy(std::exchange(*list, nullptr));
        }
        return 0;
    default:
        if (m_labelEdit.HandleEndMessage(message, wParam, lParam))
            return 0;
        return Default(message, wParam, lParam);
    }
}

void ListViewWindow::Paint(HDC hdc)
{
    const RECT client = Client();
    HBRUSH back = ::CreateSolidBrush(BackColor());
    ::FillRect(hdc, &client, back);
    ::DeleteObject(back);
    NMLVCUSTOMDRAW pre{};
    pre.nmcd.dwDrawStage = CDDS_PREPAINT;
    pre.nmcd.hdc = hdc;
    pre.nmcd.rc = client;
    const LRESULT mode = Notify(pre.nmcd.hdr, NM_CUSTOMDRAW);
    if (mode & CDRF_SKIPDEFAULT)
        return;
    const int saved = ::SaveDC(hdc);
    ::IntersectClipRect(hdc, m_content.left, m_content.top, m_content.right, m_content.bottom);
    const bool focused = Focused();
    const int height = ItemHeight();
    const auto [first, last] = ShownRange();
    for (int index = first; index < last; ++index)
        PaintRow(hdc, index, mode, focused);
    if ((m_exStyle & LVS_EX_GRIDLINES) && Report()) {
        HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT));
        HGDIOBJ oldPen = ::SelectObject(hdc, pen);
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
    ::RestoreDC(hdc, saved);
    if (mode & CDRF_NOTIFYPOSTPAINT) {
        NMLVCUSTOMDRAW post = pre;
        post.nmcd.dwDrawStage = CDDS_POSTPAINT;
        Notify(post.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

void ListViewWindow::PaintRow(HDC hdc, int index, LRESULT mode, bool focused)
{
    const Item& item = m_items[static_cast<size_t>(index)];
    const bool selected = (item.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    const bool showSelection = selected && (focused || (Style() & LVS_SHOWSELALWAYS) || (item.state & LVIS_DROPHILITED));
    const RECT row = Bounds(index);

    if (Style() & LVS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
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
    if (mode & CDRF_NOTIFYITEMDRAW) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.hdc = hdc;
        cd.nmcd.rc = row;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index);
        cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | ((focused && (item.state & LVIS_FOCUSED)) ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = item.lParam;
        cd.clrText = text;
        cd.clrTextBk = back;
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
            if (cell.right < m_content.left || cell.left > m_content.right)
                continue;
            const bool highlight = showSelection && (fullRow || column == 0);
            COLORREF cellText = highlight ? selectText : text;
            COLORREF cellBack = highlight ? selectBack : back;
            if (itemMode & CDRF_NOTIFYSUBITEMDRAW) {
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

void ListViewWindow::PaintCell(HDC hdc, int index, int column, const RECT& cell, COLORREF text, COLORREF back,
                               bool selected, bool fillBack)
{
    RECT area = cell;
    const int subItem = Report() && !m_columns.empty() ? m_columns[static_cast<size_t>(column)].subItem : 0;
    const ItemParts parts = column == 0 ? PartsOf(index) : ItemParts{};
    if (column == 0) {
        // The state image and icon stay on the row's background.
        RECT before = Report() ? RECT{cell.left, cell.top, parts.label.left, cell.bottom} : cell;
        HBRUSH rowBack = ::CreateSolidBrush(m_textBkColor == CLR_DEFAULT || m_textBkColor == CLR_NONE ? BackColor() : m_textBkColor);
        ::FillRect(hdc, &before, rowBack);
        ::DeleteObject(rowBack);
        if (HasStateImages()) {
            const int state = StateImageIndex(index);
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

}  // namespace

void RegisterListViewClass()
{
    RegisterControlClass(WC_LISTVIEW, &ControlProc<ListViewWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
