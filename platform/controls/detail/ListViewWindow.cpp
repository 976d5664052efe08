// The list view control: its items, columns and messages.

#include "platform/controls/detail/ListViewWindow.h"

namespace tidemark::controls::detail::listview {

// Holds the list view's items and columns and answers its window messages. Handle is the entry
// point: it unpacks each message, passes most data changes to the methods before it, and these
// finish with Relayout when sizes or counts may change or with Redraw when only the look does.
// Column data sits in m_columns by index, while m_order lists those indexes in screen order, and
// the header control is kept in step with both. Notices run the parent's code at once, and that
// code may change the list or destroy the window, so indexes and the window are checked again
// after several of them.
std::string CopyOut(const std::string& text, LPSTR buffer, int size)
{
    // With no buffer, or no room even for the terminator, nothing is written.
    if (!buffer || size <= 0)
        return text;
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    // Steps back over UTF-8 continuation bytes so that a cut never splits a character. Two letters
    // followed by a two-byte character make four bytes; size 4 allows three, the cut falls inside
    // the last character, and only the two letters are copied.
    while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return text;
}

// Returns the parent's answer, which some callers treat as a veto. An item of -1 stands for the
// whole list and sends an lParam of 0.
LRESULT ListViewWindow::NotifyList(UINT code, int item, int subItem, UINT newState, UINT oldState, UINT changed,
                   POINT pt)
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

// The counterpart of NotifyList for clicks and activation, whose record also reports the modifier
// keys held down.
LRESULT ListViewWindow::NotifyActivate(UINT code, int item, int subItem, POINT pt)
{
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    nm.lParam = Valid(item) ? m_items[static_cast<size_t>(item)].lParam : 0;
    // A negative result has the high bit set, which means the key is down.
    if (::GetKeyState(VK_SHIFT) < 0)
        nm.uKeyFlags |= LVKF_SHIFT;
    if (::GetKeyState(VK_CONTROL) < 0)
        nm.uKeyFlags |= LVKF_CONTROL;
    if (::GetKeyState(VK_MENU) < 0)
        nm.uKeyFlags |= LVKF_ALT;
    return Notify(nm.hdr, code);
}

// The tallest of text, images and check box decides: a 13-pixel font gives 17, and 32-pixel small
// images raise that to 33. A positive m_itemHeight overrides all of it.
int ListViewWindow::ItemHeight() const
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

int ListViewWindow::HeaderHeight() const
{
    // The header's own style bit is read, so its height counts even while a window above it is
    // hidden.
    if (!m_header || !(::GetWindowLongA(m_header, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)))
        return 0;
    RECT r{};
    ::GetWindowRect(m_header, &r);
    return r.bottom - r.top;
}

int ListViewWindow::TotalWidth() const
{
    if (!Report())
        return m_content.right - m_content.left;
    int width = 0;
    for (const Column& column : m_columns)
        width += column.width;
    return width;
}

// Callback texts are not stored, so each call for one asks the parent again. An owner-data list
// asks for every subitem.
std::string ListViewWindow::TextOf(int index, int subItem)
{
    if (!Valid(index))
        return {};
    Item& item = m_items[static_cast<size_t>(index)];
    const bool callback = OwnerData() || (static_cast<size_t>(subItem) < item.sub.size() && item.sub[static_cast<size_t>(subItem)].callback);
    if (!callback)
        return static_cast<size_t>(subItem) < item.sub.size() ? item.sub[static_cast<size_t>(subItem)].text : std::string();
    // The parent may write into this buffer or point pszText at a string of its own. Both are read
    // back below, at most 1024 bytes, and copied before returning.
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

// The index must be valid, as it is not checked here. A negative result means there is nothing to
// draw.
int ListViewWindow::ImageOf(int index, int subItem)
{
    Item& item = m_items[static_cast<size_t>(index)];
    int image = subItem == 0 ? item.image
                             : (static_cast<size_t>(subItem) < item.sub.size() ? item.sub[static_cast<size_t>(subItem)].image : -1);
    if (image == I_IMAGECALLBACK || (OwnerData() && subItem == 0)) {
        NMLVDISPINFOA info{};
        info.item.mask = LVIF_IMAGE;
        info.item.iItem = index;
        info.item.iSubItem = subItem;
        // The present value goes in with the request, so a parent that does not answer leaves the
        // image as it was.
        info.item.iImage = image;
        info.item.lParam = item.lParam;
        Notify(info.hdr, LVN_GETDISPINFOA);
        image = info.item.iImage;
    }
    return image;
}

// Returns the index the item really got, which in a sorted list need not be the one asked for, or
// -1 for a null source or an owner-data list.
int ListViewWindow::InsertItem(const LVITEMA* source)
{
    if (!source || OwnerData())
        return -1;
    Item item;
    if (source->mask & LVIF_TEXT) {
        // LPSTR_TEXTCALLBACKA is a marker and not an address that can be read, so it has to be
        // recognised before the text is copied.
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
    // With check boxes on, a new item without a state image gets state 1, the empty box; with
    // state 0 no box would be drawn.
    if (m_checkImages && !(item.state & LVIS_STATEIMAGEMASK))
        item.state |= INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends: with three items, 10 becomes 3.
    int index = std::clamp(source->iItem, 0, Count());
    // A sorting style ignores the index asked for. The new item goes before the first one that
    // sorts after it, hence behind equal texts: adding b to a, b, c in ascending order gives index
    // 2. If no item sorts after it, it goes last.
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
    // The mark moves along with its item. A mark of -1 is below any index and stays.
    if (m_selectionMark >= index)
        ++m_selectionMark;
    NotifyList(LVN_INSERTITEM, index, 0);
    Relayout();
    return index;
}

BOOL ListViewWindow::DeleteItem(int index)
{
    if (!Valid(index))
        return FALSE;
    EndEdit(false);
    // Sent while the item still exists, so that the parent receives its lParam.
    NotifyList(LVN_DELETEITEM, index, 0);
    // The parent may have deleted items while handling the notice, so the index is checked again
    // before erasing.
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

// The items stay in place until all notices are sent, since each notice reads the lParam from
// m_items.
BOOL ListViewWindow::DeleteAll()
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

// Returns true only if the state really changed; false covers no difference, a veto by the parent
// and an item that went away meanwhile. The caller must pass a valid index.
bool ListViewWindow::ChangeState(int index, UINT state, UINT mask)
{
    Item& item = m_items[static_cast<size_t>(index)];
    const UINT oldState = item.state;
    // Bits outside the mask survive: an item both focused and selected (3), changed with state 0
    // and mask LVIS_SELECTED (2), ends up focused (1).
    const UINT newState = (oldState & ~mask) | (state & mask);
    if (newState == oldState)
        return false;
    // A nonzero answer forbids the change.
    if (NotifyList(LVN_ITEMCHANGING, index, 0, newState, oldState, LVIF_STATE))
        return false;
    if (!Valid(index))
        return false;
    // The item is looked up afresh because the notice may have changed the vector, leaving the
    // earlier reference dangling.
    m_items[static_cast<size_t>(index)].state = newState;
    NotifyList(LVN_ITEMCHANGED, index, 0, newState, oldState, LVIF_STATE);
    Redraw();
    return true;
}

// An index of -1 means all items. The former selected or focused item is cleared before the new
// one is set, so the parent hears of the loss first.
void ListViewWindow::SetState(int index, UINT state, UINT mask)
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

// Changes only what the mask names. The index and subitem come from the record itself.
BOOL ListViewWindow::SetItem(const LVITEMA* source)
{
    if (!source || !Valid(source->iItem))
        return FALSE;
    Item& item = m_items[static_cast<size_t>(source->iItem)];
    const int subItem = source->iSubItem;
    // Subitems are limited to 0 through 255, which also bounds how far an item's list of texts can
    // grow.
    if (subItem < 0 || (subItem > 0 && static_cast<size_t>(subItem) > 255))
        return FALSE;
    UINT changed = 0;
    if (source->mask & LVIF_TEXT) {
        // The list grows on demand: setting subitem 3 on an item with one entry makes four, and
        // the ones between stay at their defaults.
        if (item.sub.size() <= static_cast<size_t>(subItem))
            item.sub.resize(static_cast<size_t>(subItem) + 1);
        SubItem& cell = item.sub[static_cast<size_t>(subItem)];
        cell.callback = source->pszText == LPSTR_TEXTCALLBACKA;
        cell.text = (source->pszText && !cell.callback) ? source->pszText : "";
        changed |= LVIF_TEXT;
        if (subItem == 0) {
            // The stored width belonged to the old text.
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
    // The lParam, the indent and the state belong to the item as a whole, so they are taken only
    // with subitem 0.
    if ((source->mask & LVIF_PARAM) && subItem == 0) {
        item.lParam = source->lParam;
        changed |= LVIF_PARAM;
    }
    if ((source->mask & LVIF_INDENT) && subItem == 0)
        item.indent = source->iIndent;
    // SetState sends its own change notices. For that reason LVIF_STATE is not added to changed,
    // or the parent would hear of it twice.
    if ((source->mask & LVIF_STATE) && subItem == 0)
        SetState(source->iItem, source->state, source->stateMask);
    if (changed)
        NotifyList(LVN_ITEMCHANGED, source->iItem, subItem, 0, 0, changed);
    Redraw();
    return TRUE;
}

// Callback texts and images are resolved on the way, so the caller gets what would be shown. Text
// goes into the caller's buffer, and the pszText pointer itself is left alone.
BOOL ListViewWindow::GetItem(LVITEMA* target)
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

// The start item is not tested itself, so a caller can pass the last result back in to go on; -1
// starts from the beginning, or from the end with LVNI_ABOVE.
int ListViewWindow::NextItem(int start, UINT flags)
{
    // With none of these flags want is 0 and every item matches, so the call simply steps to the
    // neighbouring index.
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

int ListViewWindow::FindItem(int start, const LVFINDINFOA* info)
{
    if (!info || Count() == 0)
        return -1;
    const int n = Count();
    const int from = start + 1;
    // With five items and a start of 2, wrapping visits 3, 4, 0, 1 and 2, the start item last.
    // Without it the limit is 2, so only 3 and 4 are visited.
    const int limit = (info->flags & LVFI_WRAP) ? n : n - std::max(0, from);
    for (int k = 0; k < limit; ++k) {
        const int i = (from + k) % n;
        if (i < 0)
            continue;
        const Item& item = m_items[static_cast<size_t>(i)];
        // A search by lParam looks at nothing else, even if a string flag is set too.
        if (info->flags & LVFI_PARAM) {
            if (item.lParam == info->lParam)
                return i;
            continue;
        }
        if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz) {
            // Going through TextOf makes callback items searchable, at the price of one request to
            // the parent for each item tested.
            const std::string text = TextOf(i, 0);
            if ((info->flags & LVFI_PARTIAL) ? StartsWithNoCase(text, info->psz) : CompareNoCase(text, info->psz) == 0)
                return i;
        }
    }
    return -1;
}

// With byIndex the comparison receives item positions, otherwise the items' lParam values.
void ListViewWindow::SortItems(PFNLVCOMPARE compare, LPARAM sortParam, bool byIndex)
{
    if (!compare || OwnerData())
        return;
    // Sorting a list of indexes leaves m_items untouched while the parent's function runs, so the
    // positions it receives keep their meaning. Items with lParams 30, 10, 20 sorted upwards give
    // the order 1, 2, 0. Equal items keep their sequence.
    std::vector<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const LPARAM x = byIndex ? a : m_items[static_cast<size_t>(a)].lParam;
        const LPARAM y = byIndex ? b : m_items[static_cast<size_t>(b)].lParam;
        return compare(x, y, sortParam) < 0;
    });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    // The selection mark follows its item to the new position. A mark of -1 matches no index and
    // remains -1.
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

// Pushes one entry of m_columns to the header control, as a new header item or as an update. The
// entry must already be in m_columns when this is called.
void ListViewWindow::SyncHeaderItem(int column, bool insert)
{
    if (!m_header)
        return;
    const Column& c = m_columns[static_cast<size_t>(column)];
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
    // The record wants a writable pointer, though inserting and setting only read the text.
    item.pszText = const_cast<LPSTR>(c.text.c_str());
    item.cxy = c.width;
    item.fmt = HDF_STRING | ((c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? HDF_RIGHT
                             : (c.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? HDF_CENTER
                                                                             : HDF_LEFT);
    // An image is passed on only if the column has one and its format also asks for it.
    if (c.image >= 0 && (c.fmt & LVCFMT_IMAGE)) {
        item.mask |= HDI_IMAGE;
        item.fmt |= HDF_IMAGE;
        item.iImage = c.image;
    }
    item.lParam = column;
    ::SendMessageA(m_header, insert ? HDM_INSERTITEMA : HDM_SETITEMA, static_cast<WPARAM>(column),
                   reinterpret_cast<LPARAM>(&item));
}

int ListViewWindow::InsertColumn(int index, const LVCOLUMNA* source)
{
    if (!source || index < 0)
        return -1;
    // An index past the end appends the column.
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
    // Unless the caller names a subitem, the column shows the one with the same number as its
    // index.
    column.subItem = (source->mask & LVCF_SUBITEM) ? source->iSubItem : index;
    // The first column is always left-aligned.
    if (index == 0)
        column.fmt &= ~LVCFMT_JUSTIFYMASK;
    m_columns.insert(m_columns.begin() + index, column);
    // m_order holds column indexes, so those at or after the new one move up before it is added.
    // Inserting at index 1 into the order 1, 0, 2 first gives 2, 0, 3 and then, with no order
    // asked for, 2, 1, 0, 3.
    for (int& position : m_order)
        if (position >= index)
            ++position;
    const int order = (source->mask & LVCF_ORDER) ? std::clamp(source->iOrder, 0, static_cast<int>(m_order.size())) : index;
    m_order.insert(m_order.begin() + std::min(order, static_cast<int>(m_order.size())), index);
    SyncHeaderItem(index, true);
    Relayout();
    return index;
}

BOOL ListViewWindow::DeleteColumn(int index)
{
    if (index < 0 || index >= static_cast<int>(m_columns.size()))
        return FALSE;
    // The remaining columns keep their subItem, so each goes on showing the same text although its
    // index may change.
    m_columns.erase(m_columns.begin() + index);
    // The index is taken out first and the higher ones close the gap: deleting 1 from the order 2,
    // 1, 0, 3 leaves 2, 0, 3 and then 1, 0, 2.
    std::erase(m_order, index);
    for (int& position : m_order)
        if (position > index)
            --position;
    if (m_header)
        ::SendMessageA(m_header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
    Relayout();
    return TRUE;
}

BOOL ListViewWindow::GetColumn(int index, LVCOLUMNA* target) const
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
    // The order is the column's place on the screen, found by searching: in the order 2, 0, 1
    // column 0 has place 1.
    if (target->mask & LVCF_ORDER)
        target->iOrder = static_cast<int>(std::find(m_order.begin(), m_order.end(), index) - m_order.begin());
    return TRUE;
}

BOOL ListViewWindow::SetColumn(int index, const LVCOLUMNA* source)
{
    if (!source || index < 0 || index >= static_cast<int>(m_columns.size()))
        return FALSE;
    Column& column = m_columns[static_cast<size_t>(index)];
    if (source->mask & LVCF_TEXT)
        column.text = source->pszText ? source->pszText : "";
    // Column 0 loses its justification here too, so a later change cannot undo the rule that
    // InsertColumn applies.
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

BOOL ListViewWindow::SetColumnWidth(int index, int width)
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
    // Autosizing measures the text of every item, so callback texts cost one request to the parent
    // each.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        HDC hdc = ::CreateCompatibleDC(nullptr);
        // A new memory DC starts with a system font, so the control's own font has to be selected
        // for the widths to be right.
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
                // The padding is taken off here because it is added again below. With 400 pixels
                // of content and 250 in the columns before it, the last column ends up 150 wide,
                // unless a text needs more.
                widest = std::max(widest, static_cast<int>(m_content.right - m_content.left) - others - 2 * kCellPadding);
            }
        }
        ::SelectObject(hdc, old);
        ::DeleteDC(hdc);
        // Column 0 also holds the indent, state image and icon in front of the label. Their width
        // is taken from item 0.
        if (index == 0 && Count() > 0)
            widest += PartsOf(0).label.left - CellRect(0, 0).left;
        width = widest + 2 * kCellPadding;
    }
    m_columns[static_cast<size_t>(index)].width = std::max(0, width);
    SyncHeaderItem(index, false);
    Relayout();
    return TRUE;
}

// Messages not listed are offered to the label edit first and reach Default only if it does not
// want them.
LRESULT ListViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        EmbeddedScrollBars::TakeOverStyleBars(hwnd, m_styleVScroll, m_styleHScroll);
        m_styleVScroll = m_styleHScroll = true;  // a list view scrolls whatever it was given
        // The header starts hidden and without a size, so HeaderHeight counts it as 0 until it is
        // shown. LVS_NOSORTHEADER leaves out HDS_BUTTONS, which makes its items unclickable.
        m_header = ::CreateWindowExA(0, WC_HEADER, "", WS_CHILD | HDS_HORZ | ((Style() & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS),
                                     0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kHeaderId)), nullptr,
                                     nullptr);
        if (m_header)
            ::SendMessageA(m_header, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        // The parent of an owner-drawn list is asked once for the row height, with the computed
        // one as the suggestion. An answer of 0 leaves m_itemHeight alone, so the computed height
        // stays in use.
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
    // A style change can switch to another view, so the layout is worked out again just as for a
    // new size.
    case WM_SIZE:
    case WM_STYLECHANGED:
        Relayout();
        return Default(message, wParam, lParam);
    case WM_SETFONT:
        Default(message, wParam, lParam);
        // Widths measured in the old font must be dropped before the layout uses them.
        ForgetLabelWidths();
        if (m_header)
            ::SendMessageA(m_header, WM_SETFONT, wParam, lParam);
        Relayout();
        return 0;
    case LVM_GETBKCOLOR:
        // CLR_DEFAULT stays in the member and is resolved at each query, so a change of the system
        // colours is picked up.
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
        // Any kind other than normal or small selects the state images.
        HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &m_normalImages : wParam == LVSIL_SMALL ? &m_smallImages : &m_stateImages;
        HIMAGELIST old = std::exchange(*slot, images);
        // A state image list set by the program takes the place of the drawn check boxes.
        if (wParam == LVSIL_STATE)
            m_checkImages = false;
        // The header shows its images from the same small list.
        if (wParam == LVSIL_SMALL && m_header)
            ::SendMessageA(m_header, HDM_SETIMAGELIST, 0, lParam);
        Relayout();
        // The replaced list is handed back and not destroyed, so it is the caller's from here on.
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT:
        return Count();
    case LVM_SETITEMCOUNT:
        if (OwnerData()) {
            // In an owner-data list the entries mainly count rows and hold their states; the texts
            // come from the parent when needed.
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
        // The wanted part of the item arrives in rect->left, which the result then overwrites.
        return rect ? ItemRect(static_cast<int>(wParam), rect, rect->left) : FALSE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int index = static_cast<int>(wParam);
        if (!rect || !Valid(index))
            return FALSE;
        // The subitem comes in through top and the part through left. Both are read before the
        // rectangle is overwritten.
        const int subItem = rect->top;
        const int code = rect->left;
        if (subItem == 0)
            return ItemRect(index, rect, code);
        // The caller names a subitem, and the column showing it has to be searched for. If several
        // show it, the last one counts.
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
    // Pixels are turned into whole rows, columns or icon lines, and the remainder is dropped: 40
    // pixels at a row height of 17 scroll two rows. Only horizontal scrolling in report view keeps
    // its pixels. Just the lower limit of 0 is applied in this place.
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
        // The width is a signed 16-bit value in the low word. Going through short turns 0xFFFF
        // back into -1, without which the negative autosize values would look like huge widths.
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
        // Rounds up, so that a partly filled line counts: ten items at four per line need three.
        // In list view a line is a column, which is why width and height swap below.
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
        // Report view answers FALSE although the point has been filled.
        return Report() ? FALSE : TRUE;
    }
    case LVM_GETTOPINDEX:
        // The items before the first shown column are whole columns, so their number is simply
        // columns times items per column.
        if (ListColumns())
            return m_firstColumn * PerLine(m_content, CellSize());
        return Report() ? m_top : 0;
    case LVM_GETCOUNTPERPAGE: {
        if (Report())
            return RowsPerPage();
        const SIZE cell = CellSize();
        const int per = PerLine(m_content, cell);
        // Only lines that fit completely count, but the answer is never less than one line.
        const int lines = ListColumns() ? (m_content.right - m_content.left) / std::max<int>(1, cell.cx)
                                        : (m_content.bottom - m_content.top) / std::max<int>(1, cell.cy);
        return per * std::max(1, lines);
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item)
            return FALSE;
        // An index of -1 reaches SetState unchanged and applies to all items. The answer is TRUE
        // even if the parent vetoes the change.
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
        // The answer is the length that fits the caller's buffer, not the full length. Without a
        // buffer it is the full length.
        return item->pszText ? static_cast<LRESULT>(strnlen(item->pszText, static_cast<size_t>(std::max(0, item->cchTextMax))))
                             : static_cast<LRESULT>(text.size());
    }
    case LVM_SETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item)
            return FALSE;
        // A copy is changed so that the caller's record stays as it was. The item comes from
        // wParam, and the mask is forced to text alone.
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
        // A mask of 0 means all styles; otherwise bits outside the mask keep their value.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        const DWORD old = m_exStyle;
        m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        if ((m_exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            m_checkImages = true;
            // Items that already have a state image keep it, and the others get the empty box. The
            // states are written directly, so no change notices go out.
            for (Item& item : m_items)
                if (!(item.state & LVIS_STATEIMAGEMASK))
                    item.state |= INDEXTOSTATEIMAGEMASK(1);
        } else if (!(m_exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES)) {
            m_checkImages = false;
            // Without check boxes the state numbers are cleared, or they would be used as indexes
            // into a state image list.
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
        // The sorted copy must read 0, 1, 2 and so on, which rules out duplicates and numbers out
        // of range before m_order is touched: 2, 0, 1 passes and 0, 0, 2 fails.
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
        // An invalid index clears the hot item.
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
        // Claims the arrow keys and characters from the dialog manager, which would otherwise use
        // them to move between controls.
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
        // OnMouseMove may notify the parent, which can destroy the window, so it is checked before
        // the hot item is updated. While a button is down the hot item is left alone.
        if (!m_buttonDown && ::IsWindow(hwnd))
            TrackHot(pt);
        return 0;
    }
    case WM_MOUSEHOVER:
        OnHover(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        // Mouse tracking ends with this message, so clearing the flag lets it be requested again.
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
        // Once the capture is gone the button-up message may never arrive, and the control would
        // otherwise go on believing that the button is down.
        m_buttonDown = false;
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        LVHITTESTINFO sub{};
        sub.pt = pt;
        const int index = HitTest(&sub, true);
        // The second click of a fast pair on a check box counts as one more toggle and not as an
        // activation.
        if (message == WM_LBUTTONDBLCLK && m_checkImages && Valid(index) && (sub.flags & LVHT_ONITEMSTATEICON)) {
            ToggleCheck(index);
            return 0;
        }
        // Sent for empty space as well, with whatever index the hit test gave.
        NotifyActivate(message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, index, sub.iSubItem, pt);
        // Activation needs the left button and a real item. The window is checked because the
        // parent may have closed it in the notice before.
        if (message == WM_LBUTTONDBLCLK && Valid(index) && ::IsWindow(hwnd))
            NotifyActivate(LVN_ITEMACTIVATE, index, sub.iSubItem, pt);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Turning the wheel forward gives a positive delta but has to scroll up, hence the minus:
        // 120 becomes -1, which is three rows up in report view.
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
        // The list view scrolls sideways by whole columns in m_firstColumn and the other views by
        // pixels in m_scrollX, which explains the different step and member.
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
            // The search begins after the focused item and wraps, so repeating a letter walks
            // through the items starting with it. With no focused item it begins at the top.
            const int found = FindItem(NextItem(-1, LVNI_FOCUSED), &find);
            if (Valid(found))
                ClickSelect(found, 0);
        }
        return 0;
    case WM_SETFOCUS:
        FocusChanged(*this, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        FocusChanged(*this, NM_KILLFOCUS);
        return 0;
    case WM_DRAWITEM: {
        // An owner-drawn header item: the header's class-library object draws it.
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis && dis->hwndItem == m_header)
            if (CWnd* object = CWnd::FromHandlePermanent(m_header)) {
                // Only an object that the program attached to the header is found. Without one the
                // message goes on to Default.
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
        // The header already has its new width when the user has dragged a divider; here the
        // column takes it over so that the cells follow.
        if ((header->code == HDN_ITEMCHANGEDA || header->code == HDN_ENDTRACKA) && nm->pitem && (nm->pitem->mask & HDI_WIDTH) &&
            nm->iItem >= 0 && static_cast<size_t>(nm->iItem) < m_columns.size()) {
            m_columns[static_cast<size_t>(nm->iItem)].width = nm->pitem->cxy;
            Relayout();
        }
        // Forwarded after the width is stored, so a parent that asks for the layout while handling
        // the notice gets the new one.
        const LRESULT answer = ::SendMessageA(NotifyTarget(), WM_NOTIFY, wParam, lParam);
        // The parent may have destroyed the window in the notice above. Otherwise the click is
        // also reported in the list view's own terms, with no item and the column as subitem.
        if (header->code == HDN_ITEMCLICKA && ::IsWindow(hwnd))
            NotifyList(LVN_COLUMNCLICK, -1, nm->iItem);
        return answer;
    }
    case WM_NCDESTROY:
        m_underlineFont.Reset();
        return Default(message, wParam, lParam);
    case WM_DESTROY:
        // The same sequence as DeleteAll, but without a new layout, as the window is going away.
        // The items must last until the notices have been sent.
        EndEdit(false);
        if (!NotifyList(LVN_DELETEALLITEMS, -1, 0))
            for (int i = 0; i < Count(); ++i)
                NotifyList(LVN_DELETEITEM, i, 0);
        m_items.clear();
        // With LVS_SHAREIMAGELISTS the lists stay the program's property. Otherwise they are
        // destroyed here, and each member is set to null so that it cannot be used or freed again.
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

}  // namespace tidemark::controls::detail::listview

namespace tidemark::controls::detail {

// CS_DBLCLKS is needed for the double-click messages that Handle turns into activation; without it
// Windows would send a second button-down instead.
void RegisterListViewClass()
{
    RegisterControlClass(WC_LISTVIEW, &ControlProc<listview::ListViewWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
