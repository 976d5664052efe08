/*
 * Keeps the items, selection, caret and scroll position of a list and turns clicks, keys and typed
 * characters into changes of them. Styles are read from the control window, and they decide
 * whether items are text or bare data, how selection works and who measures, compares and draws.
 * Single selection lives in `cur`, multiple selection in each item's `selected` flag, and `caret`,
 * `anchor` and `top` are indexes that insertions and deletions must keep in step. User input ends
 * in Click, which changes the selection, asks for a repaint and reports through SelChanged. Layout
 * is computed by walking item heights from `top`.
 */
#include "platform/controls/detail/ListBoxModel.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

// Must run before anything that depends on style, id or owner, since all of these are looked up
// through `m_control`.
void ListModel::Configure(HWND control, ListKind kind, HWND notifyParent)
{
    m_control = control;
    m_kind = kind;
    m_notifyParent = notifyParent;
}

// Read afresh on each call, so a style changed on the window takes effect at once.
DWORD ListModel::Style() const { return static_cast<DWORD>(::GetWindowLongA(m_control, GWL_STYLE)); }
int ListModel::Id() const { return ::GetDlgCtrlID(m_control); }

// Falls back to the control's present parent when no owner was given or the given one has been
// destroyed.
HWND ListModel::notifyTarget() const
{
    return m_notifyParent && ::IsWindow(m_notifyParent) ? m_notifyParent : ::GetParent(m_control);
}

bool ListModel::sorted() const
{
    return m_kind == ListKind::ComboBox ? (Style() & CBS_SORT) != 0 : (Style() & LBS_SORT) != 0;
}

bool ListModel::ownerDraw() const
{
    return m_kind == ListKind::ComboBox ? (Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
                                        : (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

bool ListModel::ownerDrawVariable() const
{
    return m_kind == ListKind::ComboBox ? (Style() & CBS_OWNERDRAWVARIABLE) != 0
                                        : (Style() & LBS_OWNERDRAWVARIABLE) != 0;
}

bool ListModel::hasStrings() const
{
    return m_kind == ListKind::ComboBox ? (Style() & CBS_HASSTRINGS) != 0 : (Style() & LBS_HASSTRINGS) != 0;
}

// Covers both the toggling and the extended kind; extended() tells them apart. A combo box's list
// is single selection whatever its style bits.
bool ListModel::multi() const
{
    return m_kind == ListKind::ListBox && (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

bool ListModel::extended() const { return m_kind == ListKind::ListBox && (Style() & LBS_EXTENDEDSEL) != 0; }

// The default is the font height plus one, so a font height of 15 gives items of 16. A fixed
// owner-drawn list lets its owner change that; a variable one keeps the default here as the
// starting value MeasureVariable offers for each item.
void ListModel::MeasureFixedHeight(HFONT font)
{
    fontHeight = FontHeight(font);
    itemHeight = fontHeight + 1;
    if (!ownerDraw() || ownerDrawVariable())
        return;
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = OwnerDrawType();
    mis.CtlID = static_cast<UINT>(Id());
    mis.itemID = 0;
    mis.itemHeight = static_cast<UINT>(itemHeight);
    ::SendMessageA(notifyTarget(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // An owner that answers 0 leaves the default in force.
    if (mis.itemHeight > 0)
        itemHeight = static_cast<int>(mis.itemHeight);
}

// Does nothing unless heights vary. The item must already be in `items`, because the message
// carries its index and its text or data.
void ListModel::MeasureVariable(int index)
{
    if (!ownerDrawVariable())
        return;
    ListItem& item = items[static_cast<size_t>(index)];
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = OwnerDrawType();
    mis.CtlID = static_cast<UINT>(Id());
    mis.itemID = static_cast<UINT>(index);
    mis.itemHeight = static_cast<UINT>(itemHeight);
    mis.itemData = TextItems() ? reinterpret_cast<ULONG_PTR>(item.text.c_str()) : item.data;
    ::SendMessageA(notifyTarget(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // At least 1, so that an item measured as 0 still takes up room in hit testing and painting.
    item.height = std::max<int>(1, static_cast<int>(mis.itemHeight));
}

// Negative, zero or positive as `a` sorts before, with or after `b`. Text is compared here without
// regard to case; bare data means nothing to the list, so the order is asked for outside.
int ListModel::Compare(const ListItem& a, int indexA, const ListItem& b, int indexB) const
{
    if (TextItems())
        return CompareNoCase(a.text, b.text);
    // Owner-drawn items without strings: the owner compares (WM_COMPAREITEM).
    COMPAREITEMSTRUCT cis{};
    cis.CtlType = OwnerDrawType();
    cis.CtlID = static_cast<UINT>(Id());
    cis.hwndItem = m_control;
    cis.itemID1 = static_cast<UINT>(indexA);
    cis.itemData1 = a.data;
    cis.itemID2 = static_cast<UINT>(indexB);
    cis.itemData2 = b.data;
    // A class-library object of the control compares for itself, as the
    // parent's default handling would hand it the message.
    if (CWnd* object = CWnd::FromHandlePermanent(m_control)) {
        LRESULT result = 0;
        if (object->OnChildNotify(WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis), &result))
            return static_cast<int>(result);
    }
    return static_cast<int>(::SendMessageA(notifyTarget(), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

// A binary search that relies on the items being in order already. With a, b, b, c and a new b,
// mid 2 is equal and moves lo to 3, then mid 3 is greater and moves hi to 3, so the new item lands
// at 3, after both. The -1 passed as its index marks an item not yet in the list.
int ListModel::SortedPosition(const ListItem& item) const
{
    // After equal items, as the system's lists insert them.
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Compare(items[static_cast<size_t>(mid)], mid, item, -1) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int ListModel::Add(LPARAM value)
{
    ListItem item;
    if (TextItems())
        item.text = value ? reinterpret_cast<const char*>(value) : "";
    else
        item.data = static_cast<ULONG_PTR>(value);
    // The item built above serves the search alone; Insert makes its own from the same value.
    const int index = sorted() ? SortedPosition(item) : Count();
    return Insert(index, value);
}

// Puts the item exactly where asked, even in a sorted list. -1 appends, and Count() itself is a
// valid index.
int ListModel::Insert(int index, LPARAM value)
{
    if (index < -1 || index > Count())
        return LB_ERR;
    if (index == -1)
        index = Count();
    ListItem item;
    if (TextItems())
        item.text = value ? reinterpret_cast<const char*>(value) : "";
    else
        item.data = static_cast<ULONG_PTR>(value);
    items.insert(items.begin() + index, std::move(item));
    // Indexes at or after the gap move up so they stay on the same item: with cur at 2, inserting
    // at 1 makes it 3. A value of -1 is below any index and stays -1.
    if (cur >= index)
        ++cur;
    if (anchor >= index)
        ++anchor;
    // The caret moves only when it is past the gap, so the first item put into an empty list finds
    // it still at 0.
    if (caret > index && caret < Count())
        ++caret;
    // Last, since the owner may look at the item by its index while it measures.
    MeasureVariable(index);
    return index;
}

// Lets the owner free what it hung on an item's data, so it must be sent while the item is still
// in the list. The control's own class-library object gets the first chance, and if it handles the
// notice the parent is not told.
void ListModel::SendDelete(int index)
{
    if (!ownerDraw())
        return;
    const ListItem& item = items[static_cast<size_t>(index)];
    DELETEITEMSTRUCT dis{};
    dis.CtlType = OwnerDrawType();
    dis.CtlID = static_cast<UINT>(Id());
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = m_control;
    dis.itemData = item.data;
    if (CWnd* object = CWnd::FromHandlePermanent(m_control)) {
        LRESULT result = 0;
        if (object->OnChildNotify(WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis), &result))
            return;
    }
    ::SendMessageA(notifyTarget(), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Returns the number of items left, or LB_ERR for a bad index.
int ListModel::Delete(int index)
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    SendDelete(index);
    items.erase(items.begin() + index);
    // Deleting the current item leaves no selection rather than moving it to a neighbour; a later
    // one slides down, so cur 3 becomes 2 when item 1 goes.
    if (cur == index)
        cur = -1;
    else if (cur > index)
        --cur;
    if (anchor >= index)
        anchor = anchor == index ? -1 : anchor - 1;
    // The caret keeps its index and is pulled back only when it would fall off the end, down to 0
    // for an empty list.
    if (caret >= Count())
        caret = std::max(0, Count() - 1);
    top = std::clamp(top, 0, std::max(0, Count() - 1));
    return Count();
}

void ListModel::Reset()
{
    // Nothing is removed until every notice is out, so each index sent still names its item.
    for (int i = Count() - 1; i >= 0; --i)
        SendDelete(i);
    items.clear();
    cur = -1;
    caret = 0;
    anchor = -1;
    top = 0;
}

const std::string* ListModel::TextOf(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &items[static_cast<size_t>(index)].text;
}

// The buffer's size is not passed in: for text it must hold GetTextLength() plus one byte for the
// terminator.
int ListModel::GetText(int index, char* buffer) const
{
    if (index < 0 || index >= Count() || !buffer)
        return LB_ERR;
    const ListItem& item = items[static_cast<size_t>(index)];
    if (!TextItems()) {
        // Copies the raw bytes of the value, with no terminator after them.
        std::memcpy(buffer, &item.data, sizeof item.data);  // the item data stands for the text
        return static_cast<int>(sizeof item.data);
    }
    std::memcpy(buffer, item.text.c_str(), item.text.size() + 1);
    return static_cast<int>(item.text.size());
}

int ListModel::GetTextLength(int index) const
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    return TextItems() ? static_cast<int>(items[static_cast<size_t>(index)].text.size())
                       : static_cast<int>(sizeof(ULONG_PTR));
}

int ListModel::SetCurSel(int index)
{
    if (multi())
        return LB_ERR;
    // Any index out of range, -1 included, clears the selection and still returns LB_ERR, so that
    // result is also what a deliberate clearing gives. The caret stays where it was.
    if (index < 0 || index >= Count()) {
        cur = -1;
        return LB_ERR;
    }
    cur = index;
    caret = index;
    return index;
}

int ListModel::SetSel(bool select, int index)
{
    if (!multi())
        return LB_ERR;
    // -1 means all items, and leaves the caret and anchor alone.
    if (index == -1) {
        for (ListItem& item : items)
            item.selected = select;
        return 0;
    }
    if (index < 0 || index >= Count())
        return LB_ERR;
    items[static_cast<size_t>(index)].selected = select;
    caret = index;
    // Only selecting sets a new anchor; deselecting keeps the old one for the next Shift range.
    if (select)
        anchor = index;
    return 0;
}

int ListModel::GetSel(int index) const
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    // The flags count in multiple selection, `cur` in single selection; the other one is not
    // consulted.
    if (multi())
        return items[static_cast<size_t>(index)].selected ? 1 : 0;
    return index == cur ? 1 : 0;
}

int ListModel::SelCount() const
{
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const ListItem& i) { return i.selected; }));
}

// Writes the selected indexes in ascending order and returns how many, at most `max`. With a null
// `out` it just counts up to that limit.
int ListModel::SelItems(int max, int* out) const
{
    int n = 0;
    for (int i = 0; i < Count() && n < max; ++i)
        if (items[static_cast<size_t>(i)].selected) {
            if (out)
                out[n] = i;
            ++n;
        }
    return n;
}

int ListModel::SelRange(bool select, int first, int last)
{
    if (!multi())
        return LB_ERR;
    // The ends may come in either order and reach past the list: in a list of 5, 7 and 3 become 3
    // to 7, and items 3 and 4 are set.
    if (first > last)
        std::swap(first, last);
    for (int i = std::max(0, first); i <= last && i < Count(); ++i)
        items[static_cast<size_t>(i)].selected = select;
    return 0;
}

int ListModel::Find(int start, LPARAM value, bool exact) const
{
    const int n = Count();
    if (n == 0)
        return LB_ERR;
    // The search begins after `start` and comes to `start` itself last: with 5 items and start 3
    // it tries 4, 0, 1, 2, 3. A start out of range, such as -1, begins at item 0.
    const int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        const ListItem& item = items[static_cast<size_t>(i)];
        // Without strings the value is matched against the item data, and `exact` makes no
        // difference.
        if (!TextItems()) {
            if (item.data == static_cast<ULONG_PTR>(value))
                return i;
            continue;
        }
        const char* text = reinterpret_cast<const char*>(value);
        if (!text)
            return LB_ERR;
        if (exact ? CompareNoCase(item.text, text) == 0 : StartsWithNoCase(item.text, text))
            return i;
    }
    return LB_ERR;
}

LRESULT ListModel::GetData(int index) const
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    return static_cast<LRESULT>(items[static_cast<size_t>(index)].data);
}

int ListModel::SetData(int index, ULONG_PTR data)
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    items[static_cast<size_t>(index)].data = data;
    return 0;
}

int ListModel::SetTop(int index)
{
    if (index < 0 || (index >= Count() && Count() > 0))
        return LB_ERR;
    top = index;
    return 0;
}

// Grows the list with blank items or drops items from its end, without sending measure or delete
// messages.
int ListModel::SetCount(int count)
{
    if (count < 0)
        return LB_ERR;
    items.resize(static_cast<size_t>(count));
    if (cur >= count)
        cur = -1;
    return 0;
}

// Only a list with variable heights checks the index, and gives LB_ERR when it is bad; otherwise
// one height serves every index.
int ListModel::HeightOf(int index) const
{
    if (ownerDrawVariable()) {
        if (index < 0 || index >= Count())
            return LB_ERR;
        return items[static_cast<size_t>(index)].height;
    }
    return itemHeight;
}

int ListModel::SetHeight(int index, int height)
{
    // Heights from 1 to 255 are accepted.
    if (height <= 0 || height > 255)
        return LB_ERR;
    if (ownerDrawVariable()) {
        if (index < 0 || index >= Count())
            return LB_ERR;
        items[static_cast<size_t>(index)].height = height;
    } else {
        // The index is ignored here: the new height applies to all items.
        itemHeight = height;
    }
    return 0;
}

// Works for items scrolled out of view as well. With top at 3, heights of 16 and client.top at 0,
// item 1 starts at -32. The cost grows with the distance from `top`.
RECT ListModel::ItemRect(int index, const RECT& client) const
{
    int y = client.top;
    if (index >= top) {
        for (int i = top; i < index; ++i)
            y += HeightOf(i);
    } else {
        for (int i = index; i < top; ++i)
            y -= HeightOf(i);
    }
    return RECT{client.left, y, client.right, y + HeightOf(index)};
}

// Gives -1 beside the items or below the last one. An item partly cut off at the bottom can still
// be hit.
int ListModel::ItemAt(POINT pt, const RECT& client) const
{
    if (pt.x < client.left || pt.x >= client.right)
        return -1;
    int y = client.top;
    for (int i = top; i < Count(); ++i) {
        const int h = HeightOf(i);
        if (pt.y >= y && pt.y < y + h)
            return i;
        y += h;
        if (y > client.bottom)
            break;
    }
    return -1;
}

// Counts the items from `top` that fit whole: six of height 16 in a client height of 100.
int ListModel::VisibleCount(const RECT& client) const
{
    int y = client.top;
    int n = 0;
    for (int i = top; i < Count(); ++i) {
        y += HeightOf(i);
        if (y > client.bottom)
            break;
        ++n;
    }
    // Never 0, since Key pages by this count less one and would otherwise step the wrong way.
    return std::max(1, n);
}

void ListModel::EnsureVisible(int index, const RECT& client)
{
    if (index < 0 || index >= Count())
        return;
    if (index < top) {
        top = index;
        return;
    }
    // Scrolls down no further than needed: with a client height of 48, items of 16 and top at 0,
    // item 4 brings top to 2. Stopping at `index` shows an item taller than the client from its
    // upper edge and ends the loop.
    while (top < index && ItemRect(index, client).bottom > client.bottom)
        ++top;
}

// A callback, when set, takes the place of the notification message altogether. Otherwise a list
// box has to carry LBS_NOTIFY for its owner to hear of the change.
void ListModel::SelChanged()
{
    if (onUserSelChange) {
        onUserSelChange();
        return;
    }
    if (Style() & LBS_NOTIFY)
        ::SendMessageA(notifyTarget(), WM_COMMAND, MAKEWPARAM(Id(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_control));
}

// The one place where user input changes the selection; Key and TypeChar come here too. Without
// `byUser` the selection changes and repaints but nobody is notified.
void ListModel::Click(int index, UINT keys, bool byUser)
{
    if (index < 0 || index >= Count())
        return;
    if (m_kind == ListKind::ListBox && (Style() & LBS_NOSEL))
        return;
    bool changed = false;
    if (!multi()) {
        // Clicking the current item again is no change and sends no notice; the multiple-selection
        // branches report every click.
        changed = cur != index;
        cur = index;
        caret = index;
    } else if (!extended()) {
        ListItem& item = items[static_cast<size_t>(index)];
        item.selected = !item.selected;
        caret = index;
        changed = true;
    } else {
        // Shift selects everything between the anchor and the click, and leaves the anchor in
        // place so that the next Shift click spans from it again. With anchor 2, a click on 5
        // selects 2 to 5, and then one on 1 leaves 1 to 2. Adding Ctrl keeps what was selected
        // before.
        if ((keys & MK_SHIFT) && anchor >= 0) {
            if (!(keys & MK_CONTROL))
                for (ListItem& item : items)
                    item.selected = false;
            for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
                items[static_cast<size_t>(i)].selected = true;
        } else if (keys & MK_CONTROL) {
            // Ctrl alone flips this one item and starts later ranges from it.
            items[static_cast<size_t>(index)].selected = !items[static_cast<size_t>(index)].selected;
            anchor = index;
        } else {
            for (ListItem& item : items)
                item.selected = false;
            items[static_cast<size_t>(index)].selected = true;
            anchor = index;
        }
        caret = index;
        changed = true;
    }
    ::InvalidateRect(m_control, nullptr, TRUE);
    if (changed && byUser)
        SelChanged();
}

void ListModel::Key(UINT key, const RECT& client)
{
    const int n = Count();
    if (n == 0)
        return;
    // With nothing selected in a single-selection list this is -1, so Down goes to item 0, and Up
    // is held at 0 too.
    const int from = multi() ? caret : (cur < 0 ? -1 : cur);
    int to = from;
    const int page = VisibleCount(client);
    switch (key) {
    case VK_UP: to = std::max(0, from - 1); break;
    case VK_DOWN: to = std::min(n - 1, from + 1); break;
    case VK_LEFT: to = std::max(0, from - 1); break;
    case VK_RIGHT: to = std::min(n - 1, from + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // A page moves by one less than the visible count, so one item stays in view as context: with
    // 6 visible, Page Down goes from 2 to 7 and Page Up from 7 back to 2.
    case VK_PRIOR: to = std::max(0, from - page + 1); break;
    case VK_NEXT: to = std::min(n - 1, std::max(0, from) + page - 1); break;
    case VK_SPACE:
        // Space acts as a click on the caret item, which flips it in a toggling list. In an
        // extended list it becomes the sole selection unless Ctrl is held.
        if (multi())
            Click(caret, ::GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0, true);
        return;
    default:
        return;
    }
    to = std::clamp(to, 0, n - 1);
    // In a toggling list the movement keys carry only the caret; Space does the selecting.
    if (multi() && !extended()) {
        caret = to;
        EnsureVisible(to, client);
        ::InvalidateRect(m_control, nullptr, TRUE);
        return;
    }
    const UINT keys = ::GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0;
    EnsureVisible(to, client);
    // A key that leads nowhere, such as Down on the last item, sends no notice in single
    // selection. Click and SetCurSel do not set `cur` in an extended list, so there the `cur < 0`
    // test lets the click through even when the caret stays put.
    if (to != from || cur < 0)
        Click(to, keys, true);
}

void ListModel::TypeChar(UINT ch)
{
    if (ch < 0x20 || !TextItems())
        return;
    const char prefix[2] = {static_cast<char>(ch < 0x80 ? ch : '?'), '\0'};
    // Find starts after this item, so repeating a letter steps through its matches: in Ann, Bob,
    // Al, typing a goes to 0, then 2, then 0 again.
    const int start = multi() ? caret : cur;
    const int found = Find(start, reinterpret_cast<LPARAM>(prefix), false);
    if (found >= 0)
        Click(found, 0, true);
}

// An owner-drawn item is left wholly to its owner, including selection colour and focus rectangle.
void ListModel::PaintItem(HDC hdc, int index, RECT rect, UINT state, COLORREF textColor)
{
    if (ownerDraw()) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = OwnerDrawType();
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.hwndItem = m_control;
        dis.hDC = hdc;
        dis.rcItem = rect;
        // An index outside the list, as for a selection field with no item, is sent with item data
        // 0.
        if (index >= 0 && index < Count())
            dis.itemData = TextItems() && !hasStrings() ? 0 : items[static_cast<size_t>(index)].data;
        ::SendMessageA(notifyTarget(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    const bool selected = (state & ODS_SELECTED) != 0;
    // Other items get no fill and rely on the background already being painted.
    if (selected)
        ::FillRect(hdc, &rect, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    if (index >= 0 && index < Count()) {
        const std::string& text = items[static_cast<size_t>(index)].text;
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, (state & ODS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT)
                                                   : selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
        TEXTMETRICA tm{};
        ::GetTextMetricsA(hdc, &tm);
        // Centres the text vertically: a row of 20 with text of 16 starts it 2 pixels down.
        const int y = rect.top + (rect.bottom - rect.top - tm.tmHeight) / 2;
        const bool tabs = m_kind == ListKind::ListBox && (Style() & LBS_USETABSTOPS);
        if (tabs) {
            std::vector<int> stops;
            const int average = std::max<int>(1, tm.tmAveCharWidth);
            // Stops are kept in quarters of the average character width: 32 with an average of 6
            // becomes 48 pixels.
            for (int stop : tabStops)
                stops.push_back(stop * average / 4);
            // A single stop repeats at its own distance, so tabs fall every 8 average characters
            // by default.
            if (stops.empty())
                stops.push_back(8 * average);
            ::TabbedTextOutA(hdc, rect.left + 2, y, text.c_str(), static_cast<int>(text.size()),
                             static_cast<int>(stops.size()), stops.data(), rect.left + 2);
        } else {
            ::TextOutA(hdc, rect.left + 2, y, text.c_str(), static_cast<int>(text.size()));
        }
    }
    // Drawn last so that the highlight fill does not cover it.
    if (state & ODS_FOCUS)
        ::DrawFocusRect(hdc, &rect);
}

void ListModel::Paint(HDC hdc, const RECT& client, bool focused, bool enabled, COLORREF textColor)
{
    // The saved state undoes the clipping and whatever colours, modes or objects the items'
    // drawing leaves selected.
    const int saved = ::SaveDC(hdc);
    ::IntersectClipRect(hdc, client.left, client.top, client.right, client.bottom);
    if (Count() == 0 && focused && ownerDraw()) {
        // An empty owner-drawn list still shows where the focus is.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = OwnerDrawType();
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = static_cast<UINT>(-1);
        dis.itemAction = ODA_FOCUS;
        dis.itemState = ODS_FOCUS;
        dis.hwndItem = m_control;
        dis.hDC = hdc;
        dis.rcItem = RECT{client.left, client.top, client.right, client.top + itemHeight};
        ::SendMessageA(notifyTarget(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    int y = client.top;
    // The last item may be only partly in view; it is drawn at full height and cut by the clip
    // region.
    for (int i = top; i < Count() && y < client.bottom; ++i) {
        const int h = HeightOf(i);
        const RECT rect{client.left, y, client.right, y + h};
        UINT state = 0;
        // Tested against 0 because an error is negative and must not count as selected.
        if (GetSel(i) > 0)
            state |= ODS_SELECTED;
        if (focused && i == caret)
            state |= ODS_FOCUS;
        if (!enabled)
            state |= ODS_DISABLED;
        PaintItem(hdc, i, rect, state, textColor);
        y += h;
    }
    ::RestoreDC(hdc, saved);
}

}  // namespace tidemark::controls::detail
