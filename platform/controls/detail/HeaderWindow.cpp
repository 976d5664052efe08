// The header control: a row of column titles that can be clicked, sized
// by dragging their dividers and drawn by their owner.

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Distance in pixels, on either side of a column's right edge, at which a point still counts as on
// the divider. HitTest compares with <=, so an edge at x = 50 is grabbed from 46 to 54.
constexpr int kDividerGrip = 4;

// One column as stored. The defaults stand for whatever the mask of the inserted HDITEMA leaves
// out, so an item inserted with HDI_TEXT alone is 50 pixels wide and left-aligned.
struct HeaderItem {
    std::string text;
    // Set when the owner gave LPSTR_TEXTCALLBACKA instead of a string. text is then empty and
    // PaintItem asks for the title each time it draws.
    bool callbackText = false;
    int width = 50;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    // The header draws this handle but never deletes it, so it has to stay valid for as long as
    // the item refers to it.
    HBITMAP bitmap = nullptr;
    int image = -1;
};

// Columns live in m_items by index, and m_order says in which order they stand from left to right.
// Painting, hit testing and ItemRect walk m_order and add up widths, so no x position is stored
// and a changed width or order needs only a redraw. Mouse messages go through HitTest and start
// either a divider drag (m_tracking) or a button press (m_pressed), both of which hold the mouse
// capture until release. Changes made by message or by drag pass through Set, where the owner can
// refuse them.
class HeaderWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case HDM_GETITEMCOUNT:
            return static_cast<LRESULT>(m_items.size());
        case HDM_INSERTITEMA:
            return Insert(static_cast<int>(wParam), reinterpret_cast<const HDITEMA*>(lParam));
        case HDM_DELETEITEM:
            return Delete(static_cast<int>(wParam));
        case HDM_GETITEMA:
            return Get(static_cast<int>(wParam), reinterpret_cast<HDITEMA*>(lParam));
        case HDM_SETITEMA:
            return Set(static_cast<int>(wParam), reinterpret_cast<const HDITEMA*>(lParam), false);
        case HDM_LAYOUT:
            return Layout(reinterpret_cast<HDLAYOUT*>(lParam));
        // The result goes back twice, in the caller's structure and as the return value, which is
        // the item index or -1 when the point is on no column.
        case HDM_HITTEST: {
            auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (!info)
                return -1;
            HitTest(*info);
            return info->iItem;
        }
        case HDM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            const int index = static_cast<int>(wParam);
            if (!rect || index < 0 || index >= Count())
                return FALSE;
            *rect = ItemRect(index);
            return TRUE;
        }
        // Only the handle is swapped. The previous list is returned and not destroyed, so it
        // remains the caller's to dispose of.
        case HDM_SETIMAGELIST: {
            HIMAGELIST old = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case HDM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        // A position outside the order comes back unchanged instead of failing. With m_order {2,
        // 0, 1}, position 0 gives item 2, while position 7 gives 7.
        case HDM_ORDERTOINDEX:
            return static_cast<int>(wParam) >= 0 && static_cast<size_t>(wParam) < m_order.size()
                       ? m_order[static_cast<size_t>(wParam)]
                       : static_cast<int>(wParam);
        case HDM_GETORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lParam);
            // wParam is the room in the caller's array, counted in ints. Too little room fails
            // without writing anything; a larger array is filled only up to the number of items.
            if (!out || static_cast<size_t>(wParam) < m_order.size())
                return FALSE;
            std::copy(m_order.begin(), m_order.end(), out);
            return TRUE;
        }
        case HDM_SETORDERARRAY: {
            const auto* in = reinterpret_cast<const int*>(lParam);
            if (!in || static_cast<size_t>(wParam) != m_order.size())
                return FALSE;
            std::vector<int> order(in, in + wParam);
            // The new order must name each index from 0 to count - 1 exactly once, because
            // painting and hit testing use its entries to index m_items unchecked. Sorting a copy
            // shows this: {2, 0, 1} sorts to 0, 1, 2 and is taken, while {0, 0, 2} fails at i = 1
            // and leaves the old order in place.
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            for (size_t i = 0; i < sorted.size(); ++i)
                if (sorted[i] != static_cast<int>(i))
                    return FALSE;
            m_order = std::move(order);
            Redraw();
            return TRUE;
        }
        case HDM_SETHOTDIVIDER:
            return -1;
        case WM_LBUTTONDOWN:
            OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        // Windows sends this message in place of the second WM_LBUTTONDOWN, so the second press of
        // a double click starts neither a drag nor a button press here.
        case WM_LBUTTONDBLCLK: {
            HDHITTESTINFO info{};
            info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HitTest(info);
            if (info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))
                NotifyItem(HDN_DIVIDERDBLCLICKA, info.iItem, nullptr);
            else if (info.flags & HHT_ONHEADER)
                NotifyItem(HDN_ITEMDBLCLICKA, info.iItem, nullptr);
            return 0;
        }
        case WM_MOUSEMOVE:
            OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        // Arrives when another window takes the capture and also after the control's own
        // ReleaseCapture. OnButtonUp resets m_tracking and m_pressed before it releases, so this
        // branch reports the end of a drag only when the drag was cut short. The column keeps the
        // width it had reached.
        case WM_CAPTURECHANGED:
            if (m_tracking >= 0) {
                HDITEMA item{};
                item.mask = HDI_WIDTH;
                item.cxy = m_items[static_cast<size_t>(m_tracking)].width;
                NotifyItem(HDN_ENDTRACKA, m_tracking, &item);
            }
            m_tracking = -1;
            m_pressed = -1;
            Redraw();
            return 0;
        // The message carries no mouse position, so it is read from the system and turned into
        // client coordinates. Returning TRUE after setting the sizing cursor stops further
        // processing that could replace it.
        case WM_SETCURSOR: {
            POINT pt{};
            ::GetCursorPos(&pt);
            ::ScreenToClient(hwnd, &pt);
            HDHITTESTINFO info{};
            info.pt = pt;
            HitTest(info);
            if (info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
                ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            return Default(message, wParam, lParam);
        }
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = Client();
        ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        NMCUSTOMDRAW cd{};
        cd.dwDrawStage = CDDS_PREPAINT;
        cd.hdc = hdc;
        cd.rc = client;
        // The owner's answer to the first custom draw stage decides whether it is asked again for
        // each column; without CDRF_NOTIFYITEMDRAW the loop goes straight to PaintItem.
        const LRESULT mode = Notify(cd.hdr, NM_CUSTOMDRAW);
        for (size_t position = 0; position < m_order.size(); ++position) {
            const int index = m_order[position];
            RECT rect = ItemRect(index);
            // Columns are visited from left to right, so once one starts beyond the client area
            // all later ones do too.
            if (rect.left >= client.right)
                break;
            if (mode & CDRF_NOTIFYITEMDRAW) {
                NMCUSTOMDRAW item{};
                item.dwDrawStage = CDDS_ITEMPREPAINT;
                item.hdc = hdc;
                item.rc = rect;
                // The owner is told the item index, not the display position, so its own column
                // data still matches after the columns have been reordered.
                item.dwItemSpec = static_cast<DWORD_PTR>(index);
                item.uItemState = index == m_pressed ? CDIS_SELECTED : 0;
                item.lItemlParam = m_items[static_cast<size_t>(index)].lParam;
                // Saving and restoring the DC keeps whatever the owner selects or sets during the
                // notification from leaking into PaintItem or the next column.
                const int saved = ::SaveDC(hdc);
                const LRESULT answer = Notify(item.hdr, NM_CUSTOMDRAW);
                ::RestoreDC(hdc, saved);
                if (answer & CDRF_SKIPDEFAULT)
                    continue;
            }
            PaintItem(hdc, index, rect);
        }
        // The part right of the last column.
        int right = 0;
        // Widths add up to the same sum in any order, so m_items serves here as well as m_order.
        // Columns 50 and 80 wide in a 200 pixel client leave the strip from 130 to 200.
        for (const HeaderItem& item : m_items)
            right += item.width;
        if (right < client.right) {
            RECT rest{right, client.top, client.right, client.bottom};
            ::DrawEdge(hdc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
        }
    }

private:
    std::vector<HeaderItem> m_items;
    // Holds each index of m_items exactly once. Insert and Delete renumber it, and
    // HDM_SETORDERARRAY refuses anything that would break this.
    std::vector<int> m_order;  // display position -> item index
    HIMAGELIST m_images = nullptr;
    // Item index of the column whose button is held down, or -1 for none.
    int m_pressed = -1;
    // Item index of the column whose divider is being dragged, or -1 for none. OnMouseMove and
    // OnButtonUp look at it before m_pressed.
    int m_tracking = -1;
    int m_trackStartX = 0;
    int m_trackStartWidth = 0;
    // Whether the mouse is currently over the pressed column. It only affects the sunken look;
    // OnButtonUp tests the release point itself.
    bool m_pressedInside = false;

    int Count() const { return static_cast<int>(m_items.size()); }

    // Adds up the widths of the columns shown before this one. With m_order {1, 0} and widths 50
    // for item 0 and 80 for item 1, item 0 spans x from 80 to 130. An index that is not in m_order
    // gives an empty rectangle.
    RECT ItemRect(int index) const
    {
        const RECT client = Client();
        int x = 0;
        for (int position : m_order) {
            const int width = m_items[static_cast<size_t>(position)].width;
            if (position == index)
                return RECT{x, client.top, x + width, client.bottom};
            x += width;
        }
        return RECT{};
    }

    // Fills flags and iItem from pt. A point outside the client area gets its direction flags, two
    // of them at a corner, and iItem -1, without looking at the columns.
    void HitTest(HDHITTESTINFO& info) const
    {
        const RECT client = Client();
        info.flags = 0;
        info.iItem = -1;
        if (info.pt.y < client.top)
            info.flags |= HHT_ABOVE;
        if (info.pt.y >= client.bottom)
            info.flags |= HHT_BELOW;
        if (info.pt.x < client.left)
            info.flags |= HHT_TOLEFT;
        if (info.pt.x >= client.right)
            info.flags |= HHT_TORIGHT;
        if (info.flags)
            return;
        int x = 0;
        for (size_t p = 0; p < m_order.size(); ++p) {
            const int index = m_order[p];
            const int width = m_items[static_cast<size_t>(index)].width;
            const int right = x + width;
            // The divider is tested before the column body and belongs to the column on its left.
            // With widths 50 and 80, x from 46 to 54 is the first column's divider, 55 to 125 is
            // the second column's body and 126 to 134 its divider.
            if (std::abs(info.pt.x - right) <= kDividerGrip) {
                info.iItem = index;
                info.flags = width == 0 ? HHT_ONDIVOPEN : HHT_ONDIVIDER;
                return;
            }
            if (info.pt.x >= x && info.pt.x < right) {
                info.iItem = index;
                info.flags = HHT_ONHEADER;
                return;
            }
            x = right;
        }
        // Inside the client area but right of the last divider's grip, or with no columns at all.
        info.flags = HHT_NOWHERE;
    }

    // Returns the owner's answer, which Set, OnButtonDown and OnMouseMove read as a refusal when
    // it is not zero. item is passed by pointer, so the owner may also alter the values before the
    // caller uses them.
    LRESULT NotifyItem(UINT code, int index, HDITEMA* item)
    {
        NMHEADERA header{};
        header.iItem = index;
        header.iButton = 0;
        header.pitem = item;
        return Notify(header.hdr, code);
    }

    // Copies only the fields named in the mask and leaves the others as they were. HDI_ORDER is
    // left to Insert and Set, since the position lives in m_order and not in the item.
    void Apply(HeaderItem& target, const HDITEMA& item)
    {
        if (item.mask & HDI_WIDTH)
            target.width = std::max(0, item.cxy);
        if (item.mask & HDI_TEXT) {
            // LPSTR_TEXTCALLBACKA is a marker value and not a readable string, so it must be
            // recognised before text is assigned. A null pointer clears the title.
            target.callbackText = item.pszText == LPSTR_TEXTCALLBACKA;
            target.text = (item.pszText && !target.callbackText) ? item.pszText : "";
        }
        if (item.mask & HDI_FORMAT)
            target.fmt = item.fmt;
        if (item.mask & HDI_LPARAM)
            target.lParam = item.lParam;
        if (item.mask & HDI_BITMAP)
            target.bitmap = item.hbm;
        if (item.mask & HDI_IMAGE)
            target.image = item.iImage;
    }

    LRESULT Insert(int index, const HDITEMA* item)
    {
        if (!item || index < 0)
            return -1;
        // An index past the end appends, and the return value tells the caller which index the
        // item really got.
        index = std::min(index, Count());
        HeaderItem entry;
        Apply(entry, *item);
        m_items.insert(m_items.begin() + index, entry);
        // Items at or after the new index have moved up by one in m_items, so their entries in
        // m_order must follow before the new index is added. Inserting index 1 at position 1 into
        // {2, 0, 1} first gives {3, 0, 2} and then {3, 1, 0, 2}.
        for (int& position : m_order)
            if (position >= index)
                ++position;
        // Shown at the position of its index unless an order is given.
        const int order = std::clamp((item->mask & HDI_ORDER) ? item->iOrder : index, 0, static_cast<int>(m_order.size()));
        m_order.insert(m_order.begin() + order, index);
        Redraw();
        return index;
    }

    LRESULT Delete(int index)
    {
        if (index < 0 || index >= Count())
            return FALSE;
        m_items.erase(m_items.begin() + index);
        // The reverse of Insert's renumbering: the deleted index leaves the order and the higher
        // ones move down by one. Deleting item 1 from {3, 1, 0, 2} gives {3, 0, 2} and then {2, 0,
        // 1}.
        std::erase(m_order, index);
        for (int& position : m_order)
            if (position > index)
                --position;
        Redraw();
        return TRUE;
    }

    // Fills only the fields the caller's mask asks for and leaves the rest of the structure
    // untouched.
    LRESULT Get(int index, HDITEMA* item)
    {
        if (!item || index < 0 || index >= Count())
            return FALSE;
        const HeaderItem& source = m_items[static_cast<size_t>(index)];
        if (item->mask & HDI_WIDTH)
            item->cxy = source.width;
        if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
            // One character is kept back for the terminator, so a title that is too long is cut:
            // "Amount" with cchTextMax 5 comes back as "Amou".
            const size_t count = std::min(source.text.size(), static_cast<size_t>(item->cchTextMax - 1));
            std::copy_n(source.text.data(), count, item->pszText);
            item->pszText[count] = '\0';
        }
        if (item->mask & HDI_FORMAT)
            item->fmt = source.fmt;
        if (item->mask & HDI_LPARAM)
            item->lParam = source.lParam;
        if (item->mask & HDI_BITMAP)
            item->hbm = source.bitmap;
        if (item->mask & HDI_IMAGE)
            item->iImage = source.image;
        // The order is not stored with the item, so its position is found by searching m_order.
        if (item->mask & HDI_ORDER)
            item->iOrder = static_cast<int>(std::find(m_order.begin(), m_order.end(), index) - m_order.begin());
        return TRUE;
    }

    LRESULT Set(int index, const HDITEMA* item, bool byUser)
    {
        if (!item || index < 0 || index >= Count())
            return FALSE;
        // The owner gets a copy it may edit during HDN_ITEMCHANGINGA, and the edited copy is what
        // gets applied. The caller's structure stays as it was.
        HDITEMA change = *item;
        if (NotifyItem(HDN_ITEMCHANGINGA, index, &change))
            return FALSE;
        Apply(m_items[static_cast<size_t>(index)], change);
        if (change.mask & HDI_ORDER) {
            // Taking the index out first makes iOrder the final position. Moving item 0 to
            // position 2 in {0, 1, 2} gives {1, 2} and then {1, 2, 0}. The limit is read after the
            // removal, so a too large iOrder puts the item last.
            std::erase(m_order, index);
            m_order.insert(m_order.begin() + std::clamp(change.iOrder, 0, static_cast<int>(m_order.size())), index);
        }
        Redraw();
        NotifyItem(HDN_ITEMCHANGEDA, index, &change);
        (void)byUser;
        return TRUE;
    }

    // Works out where the header belongs along the top of the caller's rectangle but does not move
    // the window; the caller applies the WINDOWPOS. The rectangle's top is then lowered to leave
    // the space for the content: a font height of 13 gives a header 21 high and moves top from 0
    // to 21. A hidden header takes no height.
    LRESULT Layout(HDLAYOUT* layout)
    {
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        RECT& area = *layout->prc;
        const int height = (Style() & HDS_HIDDEN) ? 0 : FontHeight(Font()) + 8;
        WINDOWPOS& pos = *layout->pwpos;
        pos.hwnd = hwnd;
        pos.hwndInsertAfter = nullptr;
        pos.x = area.left;
        pos.y = area.top;
        pos.cx = area.right - area.left;
        pos.cy = height;
        pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
        area.top += height;
        return TRUE;
    }

    void PaintItem(HDC hdc, int index, RECT rect)
    {
        const HeaderItem& item = m_items[static_cast<size_t>(index)];
        // An owner-drawn column is left entirely to the target of WM_DRAWITEM: no edge, image,
        // arrow or text is drawn here. The item's lParam travels along as itemData.
        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(Id());
            dis.itemID = static_cast<UINT>(index);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = index == m_pressed ? ODS_SELECTED : 0;
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = rect;
            dis.itemData = static_cast<ULONG_PTR>(item.lParam);
            HWND parent = NotifyTarget();
            ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        const bool pressed = index == m_pressed && m_pressedInside;
        RECT edge = rect;
        ::DrawEdge(hdc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
        // label is the space still free for the title. Image, bitmap and sort arrow each take
        // their part off one side, so the order of these steps decides which stands further out.
        RECT label = rect;
        ::InflateRect(&label, -6, 0);
        if (pressed)
            ::OffsetRect(&label, 1, 1);
        if ((item.fmt & HDF_IMAGE) && m_images && item.image >= 0) {
            int cx = 0;
            int cy = 0;
            ::ImageList_GetIconSize(m_images, &cx, &cy);
            ::ImageList_Draw(m_images, item.image, hdc, label.left, (rect.top + rect.bottom - cy) / 2, ILD_TRANSPARENT);
            label.left += cx + 4;
        }
        if ((item.fmt & HDF_BITMAP) && item.bitmap) {
            BITMAP bm{};
            // A handle that GetObject cannot describe is skipped, and the title keeps the full
            // space.
            if (::GetObjectA(item.bitmap, sizeof bm, &bm)) {
                HDC mem = ::CreateCompatibleDC(hdc);
                // The bitmap has to be selected out again before the memory DC is deleted, because
                // a bitmap can be selected into only one DC at a time.
                HGDIOBJ old = ::SelectObject(mem, item.bitmap);
                const int x = (item.fmt & HDF_BITMAP_ON_RIGHT) ? label.right - bm.bmWidth : label.left;
                ::BitBlt(hdc, x, (rect.top + rect.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                ::SelectObject(mem, old);
                ::DeleteDC(mem);
                if (item.fmt & HDF_BITMAP_ON_RIGHT)
                    label.right -= bm.bmWidth + 4;
                else
                    label.left += bm.bmWidth + 4;
            }
        }
        if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            // In a column from 0 to 100 the label ends at 94, so the arrow is centred on 86 and
            // covers 82 to 90. Taking off 16 then ends the title at 78, clear of the arrow.
            const int cx = label.right - 8;
            const int cy = (rect.top + rect.bottom) / 2;
            POINT tri[3];
            if (item.fmt & HDF_SORTUP) {
                tri[0] = {cx - 4, cy + 2};
                tri[1] = {cx + 4, cy + 2};
                tri[2] = {cx, cy - 3};
            } else {
                tri[0] = {cx - 4, cy - 2};
                tri[1] = {cx + 4, cy - 2};
                tri[2] = {cx, cy + 3};
            }
            // System brushes and stock pens are shared, so they are selected out again but not
            // deleted.
            HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetSysColorBrush(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
            ::Polygon(hdc, tri, 3);
            ::SelectObject(hdc, oldPen);
            ::SelectObject(hdc, oldBrush);
            label.right -= 16;
        }
        std::string text = item.text;
        if (item.callbackText) {
            // The buffer starts zeroed, so an owner that does not answer leaves an empty title.
            char buffer[260] = {};
            HDITEMA ask{};
            ask.mask = HDI_TEXT;
            ask.pszText = buffer;
            ask.cchTextMax = sizeof buffer;
            NMHEADERA header{};
            header.iItem = index;
            header.pitem = &ask;
            Notify(header.hdr, HDN_GETDISPINFOA);
            text = buffer;
        }
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        switch (item.fmt & HDF_JUSTIFYMASK) {
        case HDF_RIGHT: format |= DT_RIGHT; break;
        case HDF_CENTER: format |= DT_CENTER; break;
        default: format |= DT_LEFT; break;
        }
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, ::GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &label, format);
    }

    void OnButtonDown(POINT pt)
    {
        HDHITTESTINFO info{};
        info.pt = pt;
        HitTest(info);
        if (info.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            item.cxy = m_items[static_cast<size_t>(info.iItem)].width;
            // The owner is asked before any state is set or the mouse captured, so a refusal
            // leaves nothing to undo.
            if (NotifyItem(HDN_BEGINTRACKA, info.iItem, &item))
                return;  // the owner keeps this column's width
            m_tracking = info.iItem;
            m_trackStartX = pt.x;
            // Read back from item because the owner may have changed the width during the
            // notification.
            m_trackStartWidth = item.cxy;
            ::SetCapture(hwnd);
            return;
        }
        // Without HDS_BUTTONS the columns cannot be pressed, so no HDN_ITEMCLICKA is sent either.
        if ((info.flags & HHT_ONHEADER) && (Style() & HDS_BUTTONS)) {
            m_pressed = info.iItem;
            m_pressedInside = true;
            ::SetCapture(hwnd);
            Redraw();
        }
    }

    void OnMouseMove(POINT pt)
    {
        if (m_tracking >= 0) {
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            // Measured from the start of the drag and not from the last move, so the divider keeps
            // its offset to the mouse. A column 100 wide grabbed at x = 102 is 128 wide at x =
            // 130. Dragging beyond its left edge stops at 0.
            item.cxy = std::max(0, m_trackStartWidth + pt.x - m_trackStartX);
            // A nonzero answer drops this step only; m_tracking stays set and the next move asks
            // again.
            if (NotifyItem(HDN_TRACKA, m_tracking, &item))
                return;
            Set(m_tracking, &item, true);
            return;
        }
        if (m_pressed >= 0) {
            const RECT rect = ItemRect(m_pressed);
            const bool inside = ::PtInRect(&rect, pt) != FALSE;
            if (inside != m_pressedInside) {
                m_pressedInside = inside;
                Redraw();
            }
        }
    }

    void OnButtonUp(POINT pt)
    {
        if (m_tracking >= 0) {
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise report the
            // end of the drag a second time. The width needs no further change, since each
            // accepted move has already applied it.
            const int index = std::exchange(m_tracking, -1);
            HDITEMA item{};
            item.mask = HDI_WIDTH;
            item.cxy = m_items[static_cast<size_t>(index)].width;
            ::ReleaseCapture();
            NotifyItem(HDN_ENDTRACKA, index, &item);
            return;
        }
        if (m_pressed >= 0) {
            const int index = std::exchange(m_pressed, -1);
            const RECT rect = ItemRect(index);
            ::ReleaseCapture();
            Redraw();
            // The press counts as a click only if the button is released over the same column. The
            // owner is told last, when capture and pressed state are already gone.
            if (::PtInRect(&rect, pt))
                NotifyItem(HDN_ITEMCLICKA, index, nullptr);
        }
    }
};

}  // namespace

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, on which both double click notifications
// depend.
void RegisterHeaderClass() { RegisterControlClass(WC_HEADER, &ControlProc<HeaderWindow>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace tidemark::controls::detail
