// The list view control: selection by the user's mouse and keys, label
// editing, drag images, hot tracking and activation.

#include "platform/controls/detail/ListViewWindow.h"

namespace tidemark::controls::detail::listview {

// Turns mouse, keyboard and hover input into selection, focus, check marks, label edits,
// activation and drags. Clicks, keys and hovering meet in ClickSelect, which moves the selection
// mark and changes item states, with SelectOnly clearing the other items. A left press records the
// item, the point and the earlier selection; after that either OnMouseMove starts a drag or
// OnButtonUp reports a click and may activate the item or edit its label. BeginEdit and EndEdit
// are tied together by m_editItem. Notifications run owner code that can delete items or the
// window, so Valid and IsWindow are asked again after several of them.
void ListViewWindow::SelectOnly(int index)
{
    // Other items are deselected before the new one is selected. An index of -1 matches none of
    // them, so it clears the whole selection and leaves the focus where it was.
    for (int i = 0; i < Count(); ++i)
        if (i != index && (m_items[static_cast<size_t>(i)].state & LVIS_SELECTED))
            ChangeState(i, 0, LVIS_SELECTED);
    if (Valid(index))
        SetState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Control toggles one item, Shift selects from the mark to the item, and everything else selects
// the item alone. Single-selection lists ignore both keys for a valid item.
void ListViewWindow::ClickSelect(int index, UINT keys)
{
    if (!Valid(index)) {
        // A click on empty space clears the selection, unless Control or Shift shows that the user
        // is still building one.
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
        // The focus moves to the item whether it is being selected or deselected.
        SetState(index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else if (!single && (keys & MK_SHIFT) && Valid(m_selectionMark)) {
        // The mark may lie on either side of the item: mark 7 and a click on 3 give 3 to 7. The
        // mark itself stays at 7, so the next Shift click spans from there again.
        const int a = std::min(m_selectionMark, index);
        const int b = std::max(m_selectionMark, index);
        for (int i = 0; i < Count(); ++i)
            if ((i < a || i > b) && (m_items[static_cast<size_t>(i)].state & LVIS_SELECTED))
                ChangeState(i, 0, LVIS_SELECTED);
        for (int i = a; i <= b; ++i)
            ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
        SetState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        // Shift also ends up here when there is no valid mark, and the clicked item then becomes
        // the mark for later ranges.
        m_selectionMark = index;
        SelectOnly(index);
    }
    EnsureVisible(index);
}

void ListViewWindow::ToggleCheck(int index)
{
    if (!Valid(index) || !HasStateImages())
        return;
    const int current = StateImageIndex(index);
    // Image 2 turns into 1, and any other value, 0 for no image included, turns into 2. The index
    // is stored in the state bits from bit 12 up, so image 2 is written as 0x2000.
    const int next = current == 2 ? 1 : 2;
    SetState(index, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

void ListViewWindow::OnButtonDown(UINT message, POINT pt, UINT keys)
{
    ::SetFocus(hwnd);
    // An open label edit is accepted before the hit test, because doing so can change texts or
    // items.
    EndEdit(true);
    LVHITTESTINFO info{};
    info.pt = pt;
    const int index = HitTest(&info, false);
    // Two tests are needed: the first says which item the click selects, the second also accepts
    // the later columns of a report and supplies the sub-item for the notices.
    LVHITTESTINFO sub{};
    sub.pt = pt;
    HitTest(&sub, true);
    const bool right = message == WM_RBUTTONDOWN;
    // A click on a check box leaves the selection alone. It returns before m_buttonDown is set, so
    // the release does not send a second NM_CLICK.
    if (index >= 0 && (info.flags & LVHT_ONITEMSTATEICON) && !right && m_checkImages) {
        ToggleCheck(index);
        NotifyActivate(NM_CLICK, index, sub.iSubItem, pt);
        return;
    }
    // Both flags must be read before ClickSelect, which would make the clicked item selected and
    // focused in any case. This one allows a label edit on release, the next one a two-click
    // activation.
    m_clickedSelected = Valid(index) && (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED) &&
                        (m_items[static_cast<size_t>(index)].state & LVIS_FOCUSED) && !(keys & (MK_CONTROL | MK_SHIFT));
    m_wasSelected = Valid(index) && (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED);
    if (right) {
        // A right click on a selected item keeps a multiple selection whole; on an unselected item
        // it selects just that one.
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

void ListViewWindow::OnButtonUp(POINT pt)
{
    // A release without a recorded press is ignored, as after a check box click or once a drag has
    // begun.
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
    // The item is the one pressed, while sub describes the point of release. Activation and label
    // editing below need both to be the same item.
    const int index = m_downItem;
    NotifyActivate(NM_CLICK, index, sub.iSubItem, pt);
    // One click activates with LVS_EX_ONECLICKACTIVATE; with
    // TWOCLICKACTIVATE a click on an item that was already selected.
    if (Valid(index) && index == sub.iItem && ::IsWindow(hwnd) &&
        ((m_exStyle & LVS_EX_ONECLICKACTIVATE) || ((m_exStyle & LVS_EX_TWOCLICKACTIVATE) && m_wasSelected))) {
        // Activation returns at once, so the same click does not also open a label edit.
        NotifyActivate(LVN_ITEMACTIVATE, index, sub.iSubItem, pt);
        return;
    }
    // A click on the label of the item that was already focused edits it.
    if ((Style() & LVS_EDITLABELS) && m_clickedSelected && Valid(index) && index == sub.iItem && ::IsWindow(hwnd)) {
        const ItemParts parts = PartsOf(index);
        // The icon and the state image lie left of the label, so clicks on them do not start an
        // edit.
        if (pt.x >= parts.label.left)
            BeginEdit(index);
    }
}

void ListViewWindow::OnMouseMove(POINT pt)
{
    if (!m_buttonDown || m_dragStarted || !Valid(m_downItem))
        return;
    // The pointer must travel the system's drag distance on one axis. With a distance of 4, a
    // press at x 100 starts a drag at 104 but not at 103.
    if (std::abs(pt.x - m_downPoint.x) >= ::GetSystemMetrics(SM_CXDRAG) ||
        std::abs(pt.y - m_downPoint.y) >= ::GetSystemMetrics(SM_CYDRAG)) {
        m_dragStarted = true;
        // The press is over and the capture released before the owner hears of the drag, so the
        // owner can take the capture for itself. The notice gives the point of the press, not the
        // current one.
        m_buttonDown = false;
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        NotifyList(LVN_BEGINDRAG, m_downItem, 0, 0, 0, 0, m_downPoint);
    }
}

void ListViewWindow::OnKeyDown(UINT key)
{
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    Notify(nm.hdr, LVN_KEYDOWN);
    // The owner may have destroyed the window while handling the key.
    if (!::IsWindow(hwnd))
        return;
    int focus = NextItem(-1, LVNI_FOCUSED);
    int page = RowsPerPage();
    // Steps of the arrows: along a row of cells and from row to row
    // (icon views), along a column and from column to column (list view).
    int upDown = 1;
    int leftRight = 0;
    if (!Report()) {
        // PerLine counts cells across in the icon views and rows down in list view. With 5 per
        // line, Down moves by 5 and Right by 1 in an icon view, and by 1 and 5 in list view.
        const int per = PerLine(m_content, CellSize());
        upDown = IconGrid() ? per : 1;
        leftRight = IconGrid() ? 1 : per;
        // A page is the number of items in the full lines that fit: 5 per line and 4 lines give
        // 20. In list view it is one column.
        page = upDown * std::max(1, static_cast<int>(IconGrid() ? (m_content.bottom - m_content.top) / std::max<int>(1, CellSize().cy)
                                                                 : per));
    }
    int target = -1;
    switch (key) {
    // The remainder keeps the column in the top line. With 5 per line, item 7 goes to 2, and item
    // 2 gives the larger of 2 and -3, so it stays.
    case VK_UP: target = focus < 0 ? 0 : std::max(focus % upDown, focus - upDown); break;
    case VK_DOWN: target = focus < 0 ? 0 : (focus + upDown < Count() ? focus + upDown : focus); break;
    case VK_LEFT:
        // A report leaves leftRight at 0, so the sideways arrows do not move its focus.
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
    // One row of overlap remains between pages: with a page of 10, item 25 goes up to 16 or down
    // to 34.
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
    // This catches an empty list, where Home gives 0 and End gives -1.
    if (!Valid(target))
        return;
    UINT keys = 0;
    if (::GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    // With Control held only the focus moves, and the selection and its mark stay as they are.
    if (::GetKeyState(VK_CONTROL) < 0) {
        SetState(target, LVIS_FOCUSED, LVIS_FOCUSED);
        EnsureVisible(target);
        return;
    }
    ClickSelect(target, keys);
}

HWND ListViewWindow::BeginEdit(int index)
{
    EndEdit(true);
    if (!Valid(index))
        return nullptr;
    EnsureVisible(index);
    NMLVDISPINFOA info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = index;
    // The text is held in a local so that the pointer in the notice stays valid while the owner
    // reads it.
    const std::string text = TextOf(index, 0);
    info.item.pszText = const_cast<LPSTR>(text.c_str());
    info.item.lParam = m_items[static_cast<size_t>(index)].lParam;
    if (Notify(info.hdr, LVN_BEGINLABELEDITA) || !::IsWindow(hwnd))
        return nullptr;  // the owner refuses
    RECT label{};
    ItemRect(index, &label, LVIR_LABEL);
    // A short or empty label still gets an edit 40 pixels wide.
    label.right = label.left + std::max<int>(label.right - label.left, 40);
    m_editItem = index;
    HWND edit = m_labelEdit.Open(text, label, Font());
    if (!edit)
        m_editItem = -1;
    return edit;
}

void ListViewWindow::EndEdit(bool accept)
{
    if (!m_labelEdit.Edit())
        return;
    // The item is taken out before the edit closes and the owner is told, so a nested call finds
    // -1 and reports nothing.
    const int index = std::exchange(m_editItem, -1);
    std::string text = *m_labelEdit.Close();
    if (!Valid(index))
        return;
    NMLVDISPINFOA info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = index;
    info.item.pszText = accept ? text.data() : nullptr;  // null: the edit was cancelled
    // The size counts the terminating null: three characters give 4.
    info.item.cchTextMax = static_cast<int>(text.size()) + 1;
    info.item.lParam = m_items[static_cast<size_t>(index)].lParam;
    const LRESULT keep = Notify(info.hdr, LVN_ENDLABELEDITA);
    // The text is stored only if the owner answers nonzero, and the index is checked again because
    // the owner may have deleted items meanwhile.
    if (accept && keep && Valid(index)) {
        LVITEMA set{};
        set.mask = LVIF_TEXT;
        set.iItem = index;
        set.pszText = text.data();
        SetItem(&set);
    }
    Redraw();
}

// Draws the item's text on the window colour into a bitmap the size of its selection bounds and
// returns it as a new image list. No reference is kept here, so the caller has to destroy it.
HIMAGELIST ListViewWindow::CreateDragImage(int index, POINT* origin)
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
    // The old bitmap must be selected back before ImageList_Add, which needs a bitmap that is in
    // no device context. The image list copies the pixels, so the bitmap can be deleted
    // afterwards.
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
    // The origin is in client coordinates; subtracting it from the press point gives the hot spot
    // within the image.
    if (origin)
        *origin = POINT{bounds.left, bounds.top};
    return list;
}

HFONT ListViewWindow::UnderlineFont()
{
    return m_underlineFont.Of(Font(), [](LOGFONTA& lf) { lf.lfUnderline = TRUE; });
}

int ListViewWindow::ItemAt(POINT pt)
{
    LVHITTESTINFO info{};
    info.pt = pt;
    const int index = HitTest(&info, false);
    return (info.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)) ? index : -1;
}

void ListViewWindow::SetHot(int index, POINT pt)
{
    if (index == m_hot)
        return;
    // A nonzero answer keeps the old hot item. Leaving the items, with index -1, is not put to the
    // owner.
    if (index >= 0 && NotifyList(LVN_HOTTRACK, index, 0, 0, 0, 0, pt))
        return;
    m_hot = index;
    Redraw();
}

void ListViewWindow::TrackHot(POINT pt)
{
    if (!(m_exStyle & kHotStyles))
        return;
    SetHot(ItemAt(pt), pt);
    // One request to TrackMouseEvent lasts until its event arrives, so the flag avoids a new
    // request on each mouse move.
    if (!m_trackingMouse) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE | ((m_exStyle & LVS_EX_TRACKSELECT) ? TME_HOVER : 0);
        track.hwndTrack = hwnd;
        track.dwHoverTime = m_hoverTime;
        m_trackingMouse = ::TrackMouseEvent(&track) != FALSE;
    }
}

void ListViewWindow::OnHover(POINT pt)
{
    // The hover event has used up the request; clearing the flag lets the next TrackHot ask again.
    m_trackingMouse = false;
    if (!(m_exStyle & LVS_EX_TRACKSELECT) || m_buttonDown)
        return;
    const int index = ItemAt(pt);
    // An item already selected is skipped, so hovering over it with Control held does not toggle
    // it off.
    if (!Valid(index) || (m_items[static_cast<size_t>(index)].state & LVIS_SELECTED))
        return;
    UINT keys = 0;
    if (::GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    if (::GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    ClickSelect(index, keys);
}

}  // namespace tidemark::controls::detail::listview
