// The list box: single, multiple and extended selection, sorted and
// owner-drawn lists (fixed and variable item heights), tab stops, drag
// lists (MakeDragList).

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ListBoxModel.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Translates window messages into calls on a ListModel and repaints after changes. HandleMessage
// does the routing: handlers that edit the list pass the model's result through Changed, mouse
// points go through ItemAt to Click, and keys are first offered to the owner by OwnerTookKey.
// Painting, hit testing and item rectangles share View, the area left beside the scroll bar that
// SyncScrollBars last laid out, so what is drawn and what is hit agree. The free functions at the
// end reach a list box by messages alone and need no pointer to its window object.
UINT MakeDragListMessage()
{
    // The static local registers the name once, at the first call. Registering the same string
    // gives the same number throughout the session, so the sender below and the window's own
    // comparison agree.
    static const UINT message = ::RegisterWindowMessageA("TidemarkMakeDragList");
    return message;
}

UINT DrawInsertMessage()
{
    static const UINT message = ::RegisterWindowMessageA("TidemarkDrawInsert");
    return message;
}

class ListBoxWindow final : public ScrolledControlWindow {
public:
    using ScrolledControlWindow::ScrolledControlWindow;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_VSCROLL:
        case WM_HSCROLL:
            // The bars are child controls, so lParam names the bar that moved; a message from
            // another bar changes nothing.
            if (m_bars.IsVertical(reinterpret_cast<HWND>(lParam))) {
                // The thumb position is read as a signed 16-bit number. The new top is worked out
                // from m_vAxis, which SyncScrollBars fills with the position, the item count and
                // the page size.
                m_model.SetTop(EmbeddedScrollBars::Scroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), m_vAxis, 1));
                Redraw();
            }
            return 0;
        case WM_CREATE:
            EmbeddedScrollBars::TakeOverStyleBars(hwnd, m_styleV, m_styleH);
            m_model.Configure(hwnd, ListKind::ListBox, m_notifyParent);
            m_model.MeasureFixedHeight(Font());
            return 0;
        case WM_SETFONT: {
            // The default handling runs first, and the heights below are then read through Font().
            const LRESULT result = Default(message, wParam, lParam);
            m_model.fontHeight = FontHeight(Font());
            // An owner-drawn list keeps the item height it already has. Other lists follow the
            // font with one pixel to spare, so a font height of 16 gives rows of 17.
            if (!m_model.ownerDraw())
                m_model.itemHeight = m_model.fontHeight + 1;
            return result;
        }
        case LB_ADDSTRING:
            return Changed(m_model.Add(lParam));
        case LB_INSERTSTRING:
            return Changed(m_model.Insert(static_cast<int>(wParam), lParam));
        case LB_DELETESTRING:
            return Changed(m_model.Delete(static_cast<int>(wParam)));
        case LB_RESETCONTENT:
            m_model.Reset();
            Redraw();
            return 0;
        case LB_GETCOUNT:
            return m_model.Count();
        case LB_GETTEXT:
            return m_model.GetText(static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
        case LB_GETTEXTLEN:
            return m_model.GetTextLength(static_cast<int>(wParam));
        case LB_SETCURSEL:
            return Changed(m_model.SetCurSel(static_cast<int>(wParam)));
        case LB_GETCURSEL:
            // A list with multiple selection has no single current item, so it answers with the
            // caret instead.
            return m_model.multi() ? m_model.caret : m_model.cur;
        case LB_SETSEL:
            return Changed(m_model.SetSel(wParam != 0, static_cast<int>(lParam)));
        case LB_GETSEL:
            return m_model.GetSel(static_cast<int>(wParam));
        case LB_GETSELCOUNT:
            return m_model.multi() ? m_model.SelCount() : LB_ERR;
        case LB_GETSELITEMS:
            return m_model.multi() ? m_model.SelItems(static_cast<int>(wParam), reinterpret_cast<int*>(lParam)) : LB_ERR;
        case LB_SELITEMRANGE:
            // Both ends are packed into lParam and so have 16 bits each; the message below takes
            // them as full integers.
            return Changed(m_model.SelRange(wParam != 0, LOWORD(lParam), HIWORD(lParam)));
        // The order of the two ends says what to do: 2 and 5 selects items 2 to 5, while 5 and 2
        // deselects the same items. Equal ends select one item.
        case LB_SELITEMRANGEEX: {
            const int first = static_cast<int>(wParam);
            const int last = static_cast<int>(lParam);
            return Changed(first <= last ? m_model.SelRange(true, first, last) : m_model.SelRange(false, last, first));
        }
        case LB_SELECTSTRING: {
            const int found = m_model.Find(static_cast<int>(wParam), lParam, false);
            // A failed search leaves the selection alone. The index found is the answer, whatever
            // the selecting call returned.
            if (found >= 0)
                Changed(m_model.multi() ? m_model.SetSel(true, found) : m_model.SetCurSel(found));
            return found;
        }
        case LB_FINDSTRING:
            return m_model.Find(static_cast<int>(wParam), lParam, false);
        case LB_FINDSTRINGEXACT:
            return m_model.Find(static_cast<int>(wParam), lParam, true);
        case LB_GETITEMDATA:
            return m_model.GetData(static_cast<int>(wParam));
        case LB_SETITEMDATA:
            return m_model.SetData(static_cast<int>(wParam), static_cast<ULONG_PTR>(lParam));
        case LB_GETTOPINDEX:
            return m_model.top;
        case LB_SETTOPINDEX:
            return Changed(m_model.SetTop(static_cast<int>(wParam)));
        case LB_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= m_model.Count())
                return LB_ERR;
            *rect = m_model.ItemRect(static_cast<int>(wParam), View());
            return 0;
        }
        case LB_GETITEMHEIGHT:
            return m_model.HeightOf(static_cast<int>(wParam));
        case LB_SETITEMHEIGHT:
            return Changed(m_model.SetHeight(static_cast<int>(wParam), LOWORD(lParam)));
        case LB_SETTABSTOPS: {
            m_model.tabStops.clear();
            const auto* stops = reinterpret_cast<const int*>(lParam);
            // The old stops are already gone here, so a null pointer or a count of zero leaves the
            // list without tab stops.
            for (WPARAM i = 0; stops && i < wParam; ++i)
                m_model.tabStops.push_back(stops[i]);
            Redraw();
            return TRUE;
        }
        case LB_GETCARETINDEX:
            return m_model.caret;
        case LB_SETCARETINDEX:
            if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= m_model.Count())
                return LB_ERR;
            m_model.caret = static_cast<int>(wParam);
            m_model.EnsureVisible(m_model.caret, View());
            Redraw();
            return 0;
        case LB_GETANCHORINDEX:
            return m_model.anchor;
        case LB_SETANCHORINDEX:
            m_model.anchor = static_cast<int>(wParam);
            return 0;
        case LB_SETHORIZONTALEXTENT:
            m_model.horizontalExtent = static_cast<int>(wParam);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return m_model.horizontalExtent;
        case LB_SETCOLUMNWIDTH:
            m_model.columnWidth = static_cast<int>(wParam);
            Redraw();
            return 0;
        case LB_INITSTORAGE:
            // Nothing is reserved; the answer is the number of items that would fit, so 10 items
            // and a request for 50 give 60.
            return m_model.Count() + static_cast<int>(wParam);
        case LB_SETCOUNT:
            return Changed(m_model.SetCount(static_cast<int>(wParam)));
        case LB_ITEMFROMPOINT: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const RECT client = View();
            const int index = m_model.ItemAt(pt, client);
            const bool outside = !::PtInRect(&client, pt) || index < 0;
            // A point on no item answers with the last index and the outside flag in the high
            // word: with five items that is 4 and 1. An empty list gives index 0, also flagged as
            // outside.
            const int nearest = index >= 0 ? index : std::max(0, m_model.Count() - 1);
            return MAKELRESULT(nearest, outside ? 1 : 0);
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
            ::SetFocus(hwnd);
            if (m_dragList && m_model.ItemAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, View()) >= 0) {
                // The item is selected before the parent is asked, so during DL_BEGINDRAG the
                // parent can already read which item is being dragged.
                m_model.Click(m_model.ItemAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, View()),
                              static_cast<UINT>(wParam), true);
                // A zero answer refuses the drag. The mouse is then not captured, and since
                // m_tracking stays unset, moving the pointer does not change the selection either.
                if (DragNotify(DL_BEGINDRAG, lParam)) {
                    m_dragging = true;
                    ::SetCapture(hwnd);
                }
                return 0;
            }
            m_model.Click(m_model.ItemAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, View()),
                          static_cast<UINT>(wParam), true);
            ::SetCapture(hwnd);
            m_tracking = true;
            return 0;
        case WM_MOUSEMOVE:
            if (m_dragging) {
                DragNotify(DL_DRAGGING, lParam);
            } else if (m_tracking && !m_model.multi()) {
                // While the button is held in a single-selection list the selection follows the
                // pointer. Positions on no item are skipped, so the last item touched stays
                // selected.
                const int index = m_model.ItemAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, View());
                if (index >= 0)
                    m_model.Click(index, 0, true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (m_dragging) {
                // The flag must fall before ReleaseCapture, which sends WM_CAPTURECHANGED at once.
                // With the flag still set, that handler would send DL_CANCELDRAG ahead of the
                // drop.
                m_dragging = false;
                ::ReleaseCapture();
                DragNotify(DL_DROPPED, lParam);
            } else if (m_tracking) {
                m_tracking = false;
                ::ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Still dragging here means the capture went away without a button release, so the
            // parent is told that the drag is off.
            if (m_dragging) {
                m_dragging = false;
                DragNotify(DL_CANCELDRAG, 0);
            }
            m_tracking = false;
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style() & LBS_NOTIFY)
                NotifyCommand(LBN_DBLCLK);
            return 0;
        case WM_MOUSEWHEEL: {
            // Turning the wheel forward gives a positive delta and must lower the top index, hence
            // the minus sign. One notch of 120 gives -3 and two notches back give 6.
            const int lines = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
            m_model.SetTop(std::max(0, m_model.top + lines));
            Redraw();
            return 0;
        }
        case WM_KEYDOWN:
            // The owner has the first say; the model sees the key only when the owner did not deal
            // with it.
            if (!OwnerTookKey(WM_VKEYTOITEM, wParam))
                m_model.Key(static_cast<UINT>(wParam), View());
            return 0;
        case WM_CHAR:
            if (!OwnerTookKey(WM_CHARTOITEM, wParam))
                m_model.TypeChar(static_cast<UINT>(wParam));
            return 0;
        case WM_SETFOCUS:
            Redraw();
            if (Style() & LBS_NOTIFY)
                NotifyCommand(LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Redraw();
            if (Style() & LBS_NOTIFY)
                NotifyCommand(LBN_KILLFOCUS);
            return 0;
        case WM_SIZE:
            Redraw();
            return 0;
        case WM_DESTROY:
            m_model.Reset();  // owner-drawn items: WM_DELETEITEM for each
            return 0;
        default:
            // Registered message numbers are known only at run time, so they cannot be case labels
            // and are compared here.
            if (message == MakeDragListMessage()) {
                m_dragList = true;
                return TRUE;
            }
            if (message == DrawInsertMessage()) {
                // Paint draws the mark for indexes from 0 up, so -1 takes it away.
                m_insertMark = static_cast<int>(wParam);
                Redraw();
                return 0;
            }
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        // The background covers the whole client area, the strip beside the items included, while
        // the items are laid out in the narrower View.
        const RECT whole = Client();
        const RECT client = View();
        // The parent may set the text colour of the device context while it answers
        // WM_CTLCOLORLISTBOX, so GetTextColor has to be called after this.
        HBRUSH brush = ParentBrush(hdc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
        ::FillRect(hdc, &whole, brush);
        m_model.Paint(hdc, client, Focused(), Enabled(), ::GetTextColor(hdc));
        if (m_insertMark >= 0) {
            const RECT item = m_model.ItemRect(m_insertMark, client);
            // The bar is two pixels high and straddles the upper edge of the item: a top of 40
            // gives 39 to 41. It is filled after the items so that they do not cover it.
            RECT bar{client.left, item.top - 1, client.right, item.top + 1};
            ::FillRect(hdc, &bar, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
    }

private:
    int m_insertMark = -1;
    ListModel m_model;

    // The client area less the scroll bar.
    RECT View() const
    {
        RECT rect = Client();
        // Until SyncScrollBars has stored a layout, and in lists without the vertical style, the
        // full client area is used.
        if (m_hasView)
            rect.right = std::min(rect.right, m_view.right);
        return rect;
    }

    // Shows the vertical bar while the items do not fit (WS_VSCROLL).
    // A list box that wants keyboard input asks its owner first (-2: the
    // owner handled the key, n >= 0: go to item n); true when it answered so.
    bool OwnerTookKey(UINT ownerMessage, WPARAM wParam)
    {
        if (!(Style() & LBS_WANTKEYBOARDINPUT))
            return false;
        // The key goes in the low word and the caret index in the high word; the list box itself
        // is named in lParam.
        const LRESULT answer = ::SendMessageA(m_model.notifyTarget(), ownerMessage, MAKEWPARAM(wParam, m_model.caret),
                                              reinterpret_cast<LPARAM>(hwnd));
        if (answer >= 0)
            m_model.Click(static_cast<int>(answer), 0, false);
        // Other negative answers, such as -1, return false, and the caller then handles the key in
        // the usual way.
        return answer == -2 || answer >= 0;
    }

    // Takes the model's top into the axis, lets Layout measure through the callback and keeps the
    // returned area for View. Without the vertical style it does nothing, so m_hasView stays
    // false.
    void SyncScrollBars() override
    {
        if (!m_styleV)
            return;
        const RECT client = Client();
        m_vAxis.pos = m_model.top;
        EmbeddedScrollBars::Axis horizontal;
        m_view = m_bars.Layout(hwnd, m_vAxis, horizontal, true, false,
                               [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis&) {
                                   // The axis counts items, not pixels, so a scroll position is
                                   // also a top index. The page is at least 1 even when the area
                                   // is too low for one item.
                                   v.total = m_model.Count();
                                   v.page = std::max(1, m_model.VisibleCount(area));
                               });
        m_hasView = true;
        // Layout may settle on another position than the one it was given; it is handed back so
        // that the bar and the model show the same top.
        if (m_vAxis.pos != m_model.top)
            m_model.SetTop(m_vAxis.pos);
        (void)client;
    }
    bool m_tracking = false;
    bool m_dragList = false;
    bool m_dragging = false;

    // The model call is made while the argument is evaluated, so the repaint already shows the new
    // state. The result is passed on untouched, error codes included.
    LRESULT Changed(LRESULT result)
    {
        Redraw();
        return result;
    }

    // The drag-list notices go to the parent with the registered message.
    LRESULT DragNotify(UINT code, LPARAM lParam)
    {
        static const UINT message = ::RegisterWindowMessageA(DRAGLISTMSGSTRING);
        DRAGLISTINFO info{};
        info.uNotification = code;
        info.hWnd = hwnd;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(hwnd, &pt);
        // The notice carries screen coordinates, whereas lParam came in client coordinates.
        info.ptCursor = pt;
        // A drag list object of the class library answers for itself.
        if (CWnd* object = CWnd::FromHandlePermanent(hwnd)) {
            LRESULT result = 0;
            // The window's own object is asked first. When it handles the notice its result is
            // final, and otherwise the notice goes on to the notify target.
            if (object->OnChildNotify(message, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&info), &result))
                return result;
        }
        return ::SendMessageA(m_model.notifyTarget(), message, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(&info));
    }
};

}  // namespace

void RegisterListBoxClass()
{
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and LBN_DBLCLK would never be
    // sent.
    RegisterControlClass(WC_LISTBOX, &ControlProc<ListBoxWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail

using namespace tidemark::controls::detail;

BOOL MakeDragList(HWND hLB)
{
    // Only list boxes of ours become drag lists.
    char name[32] = {};
    ::GetClassNameA(hLB, name, sizeof name);
    if (CompareNoCase(name, WC_LISTBOX) != 0)
        return FALSE;
    // The window sets its drag flag and answers TRUE, which becomes the result here.
    return static_cast<BOOL>(::SendMessageA(hLB, MakeDragListMessage(), 0, 0));
}

int LBItemFromPt(HWND hLB, POINT pt, BOOL)
{
    POINT client = pt;
    ::ScreenToClient(hLB, &client);
    // The point is packed as two 16-bit halves and unpacked with sign by the handler, so a point
    // left of or above the list stays negative.
    const LRESULT answer = ::SendMessageA(hLB, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
    // The high word is the outside flag, so the nearest item is dropped and -1 returned for a
    // point on no item.
    return HIWORD(answer) ? -1 : static_cast<int>(LOWORD(answer));
}

// The list box draws the mark itself when it repaints. An index of -1 survives the trip through
// WPARAM, because the handler casts it back to int, and hides the mark.
void DrawInsert(HWND, HWND hLB, int nItem)
{
    ::SendMessageA(hLB, DrawInsertMessage(), static_cast<WPARAM>(nItem), 0);
}
