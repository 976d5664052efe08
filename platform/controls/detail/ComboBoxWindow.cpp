// The combo box: a selection field (an edit child of id 1001 for
// CBS_SIMPLE and CBS_DROPDOWN, drawn by the combo box for CBS_DROPDOWNLIST)
// and a list that drops down in a popup window of class "ComboLBox".
// The window is as tall as its selection field; the height it is given
// beyond that is the height of the dropped list.

#include <algorithm>
#include <utility>

#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ListBoxModel.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Runs a combo box over a ListModel that holds the items and the current selection. Messages to
// the control change the model, then refresh the field and the edit child if there is one.
// DropDown creates a popup whose window procedure, DropProc, finds its combo box through a window
// property and hands painting, mouse and scrolling back to it. While the popup is up, m_hot
// carries the highlight and model.cur stays the committed selection; CloseUp joins the two when
// the choice is accepted. Keys typed in the edit reach the same code through EditHook, which sits
// in front of the edit's own procedure.
constexpr int kEditId = 1001;
constexpr const char* kDropClass = "ComboLBox";

class ComboBoxWindow;

ComboBoxWindow* ComboOf(HWND combo);

// A non-null m_drop is what "dropped" means throughout the class: painting, key handling and
// CB_GETDROPPEDSTATE test it. DropDown sets it and CloseUp clears it, so code that shows or hides
// the list should go through those two. CBS_SIMPLE never gets a popup; its list is painted inside
// the window itself.
class ComboBoxWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    ListModel model;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // The creation height is kept here because OnCreate soon shrinks the window to its
            // field, after which the full height can no longer be read from the window.
            m_dropHeight = cs ? std::max(cs->cy, 0) : 0;
            return Default(message, wParam, lParam);
        }
        case WM_CREATE:
            OnCreate(reinterpret_cast<const CREATESTRUCTA*>(lParam));
            return 0;
        case WM_WINDOWPOSCHANGING: {
            // The height given is that of field and list together; the window keeps the field's.
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // The test against FieldHeight() lets the class's own resizes through without losing
            // the list height. With a 24 pixel field, a caller's height of 200 stores 200 and is
            // cut to 24; a later resize to 24 matches the field and leaves the 200 alone.
            if (pos && !(pos->flags & SWP_NOSIZE) && Kind() != CBS_SIMPLE && pos->cy != FieldHeight()) {
                m_dropHeight = pos->cy;
                pos->cy = FieldHeight();
            }
            return Default(message, wParam, lParam);
        }
        case WM_SIZE:
            LayoutEdit();
            Redraw();
            return 0;
        case WM_SETFONT: {
            Default(message, wParam, lParam);
            if (m_edit)
                ::SendMessageA(m_edit, WM_SETFONT, wParam, lParam);
            // The model's metrics and the field height both derive from the font, so they are
            // worked out after the message has gone to Default. Owner-drawn items keep the height
            // they have. The edit is laid out last because its size depends on the new field
            // height.
            model.fontHeight = FontHeight(Font());
            if (!model.ownerDraw())
                model.itemHeight = model.fontHeight + 1;
            if (Kind() != CBS_SIMPLE)
                ::SetWindowPos(hwnd, nullptr, 0, 0, Client().right, FieldHeight(),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            LayoutEdit();
            return 0;
        }
        case WM_SETTEXT:
            if (m_edit)
                return ::SendMessageA(m_edit, WM_SETTEXT, wParam, lParam);
            {
                // With no edit there is no free text to set, so the text picks the item that
                // matches it exactly. If none matches, the selection stays as it was and the
                // caller gets CB_ERR.
                const int found = model.Find(-1, lParam, true);
                if (found < 0)
                    return CB_ERR;
                model.SetCurSel(found);
                Redraw();
                return TRUE;
            }
        case WM_GETTEXT:
            if (m_edit)
                return ::SendMessageA(m_edit, WM_GETTEXT, wParam, lParam);
            return CopySelectedText(reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            if (m_edit)
                return ::SendMessageA(m_edit, WM_GETTEXTLENGTH, 0, 0);
            return model.cur >= 0 ? model.GetTextLength(model.cur) : 0;
        case CB_ADDSTRING:
            // The model's result, be it an index, a count or an error, goes back to the caller
            // through Changed, which repaints on the way.
            return Changed(model.Add(lParam));
        case CB_INSERTSTRING:
            return Changed(model.Insert(static_cast<int>(wParam), lParam));
        case CB_DELETESTRING:
            return Changed(model.Delete(static_cast<int>(wParam)));
        case CB_RESETCONTENT:
            model.Reset();
            if (m_edit)
                ::SetWindowTextA(m_edit, "");
            Redraw();
            return CB_OKAY;
        case CB_GETCOUNT:
            return model.Count();
        case CB_GETCURSEL:
            return model.cur;
        case CB_SETCURSEL: {
            // A selection set by message refreshes the edit and the field but sends no
            // CBN_SELCHANGE from here; that notification belongs to changes made by the user, in
            // CloseUp and the onUserSelChange callback.
            const int result = model.SetCurSel(static_cast<int>(wParam));
            SyncEdit();
            Redraw();
            return result;
        }
        case CB_GETLBTEXT:
            return model.GetText(static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
        case CB_GETLBTEXTLEN:
            return model.GetTextLength(static_cast<int>(wParam));
        case CB_FINDSTRING:
            return model.Find(static_cast<int>(wParam), lParam, false);
        case CB_FINDSTRINGEXACT:
            return model.Find(static_cast<int>(wParam), lParam, true);
        case CB_SELECTSTRING: {
            const int found = model.Find(static_cast<int>(wParam), lParam, false);
            if (found >= 0) {
                model.SetCurSel(found);
                SyncEdit();
                Redraw();
            }
            return found;
        }
        case CB_GETITEMDATA:
            return model.GetData(static_cast<int>(wParam));
        case CB_SETITEMDATA:
            return model.SetData(static_cast<int>(wParam), static_cast<ULONG_PTR>(lParam));
        case CB_SHOWDROPDOWN:
            if (wParam)
                DropDown();
            else
                CloseUp(false);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return m_drop ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect) {
                // The rectangle spans field and list together, from the top of the field. With the
                // window's top at 100 and a stored height of 200 the bottom is 300, whether or not
                // the list is down. The width is the larger of the window's and m_dropWidth.
                RECT r{};
                ::GetWindowRect(hwnd, &r);
                *rect = RECT{r.left, r.top, r.left + std::max<int>(r.right - r.left, m_dropWidth),
                             r.top + std::max<int>(m_dropHeight, FieldHeight())};
            }
            return TRUE;
        }
        case CB_SETITEMHEIGHT:
            // Index -1 addresses the selection field and any other index an item. A field height
            // of 0 is refused, since m_fieldHeight uses 0 to mean "take it from the font". The new
            // value is stored before the resize, so WM_WINDOWPOSCHANGING sees a height equal to
            // FieldHeight() and leaves m_dropHeight alone.
            if (static_cast<int>(wParam) == -1) {
                if (LOWORD(lParam) == 0)
                    return CB_ERR;
                m_fieldHeight = LOWORD(lParam);
                if (Kind() != CBS_SIMPLE)
                    ::SetWindowPos(hwnd, nullptr, 0, 0, Client().right, FieldHeight(),
                                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                LayoutEdit();
                return 0;
            }
            return model.SetHeight(static_cast<int>(wParam), LOWORD(lParam));
        case CB_GETITEMHEIGHT:
            return static_cast<int>(wParam) == -1 ? FieldHeight() : model.HeightOf(static_cast<int>(wParam));
        case CB_LIMITTEXT:
            if (m_edit)
                ::SendMessageA(m_edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_GETEDITSEL:
            return m_edit ? ::SendMessageA(m_edit, EM_GETSEL, wParam, lParam) : CB_ERR;
        case CB_SETEDITSEL:
            // Start and end arrive as two 16-bit halves and are widened through short, so that
            // 0xFFFF becomes -1, which has a special meaning to EM_SETSEL. A start of 0 with an
            // end of 0xFFFF thus selects the whole text.
            if (!m_edit)
                return CB_ERR;
            ::SendMessageA(m_edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                           static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
            return TRUE;
        case CB_SETEXTENDEDUI:
            m_extendedUi = wParam != 0;
            return CB_OKAY;
        case CB_GETEXTENDEDUI:
            return m_extendedUi ? TRUE : FALSE;
        case CB_SETDROPPEDWIDTH:
            m_dropWidth = static_cast<int>(wParam);
            return m_dropWidth;
        case CB_GETDROPPEDWIDTH:
            return std::max<int>(m_dropWidth, Client().right);
        case CB_GETTOPINDEX:
            return model.top;
        case CB_SETTOPINDEX:
            return model.SetTop(static_cast<int>(wParam));
        case CB_SETHORIZONTALEXTENT:
            model.horizontalExtent = static_cast<int>(wParam);
            return 0;
        case CB_GETHORIZONTALEXTENT:
            return model.horizontalExtent;
        case CB_INITSTORAGE:
            return model.Count() + static_cast<int>(wParam);
        case WM_COMMAND:
            // The edit's notifications are passed on under the combo box's own codes, so the
            // parent hears from one control. Commands from any other window are swallowed.
            if (m_edit && reinterpret_cast<HWND>(lParam) == m_edit) {
                switch (HIWORD(wParam)) {
                case EN_CHANGE: NotifyCommand(CBN_EDITCHANGE); break;
                case EN_UPDATE: NotifyCommand(CBN_EDITUPDATE); break;
                case EN_SETFOCUS: NotifyCommand(CBN_SETFOCUS); break;
                case EN_KILLFOCUS:
                    // The list is closed first, so the parent gets CBN_CLOSEUP and
                    // CBN_SELENDCANCEL before CBN_KILLFOCUS. If no list is down, CloseUp does
                    // nothing.
                    CloseUp(false);
                    NotifyCommand(CBN_KILLFOCUS);
                    break;
                default: break;
                }
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
            // The edit's colours come from the combo box's parent.
            return ::SendMessageA(model.notifyTarget(), message, wParam, reinterpret_cast<LPARAM>(hwnd));
        case WM_GETDLGCODE:
            // A dialog would otherwise take Return and Escape for its default and cancel buttons.
            // Claiming them while the list is down lets them reach OnKey, which accepts or cancels
            // the list; with the list up, the dialog keeps them.
            return DLGC_WANTARROWS | DLGC_WANTCHARS |
                   ((m_drop && lParam && (reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN ||
                                          reinterpret_cast<const MSG*>(lParam)->wParam == VK_ESCAPE))
                        ? DLGC_WANTALLKEYS
                        : 0);
        case WM_SETFOCUS:
            // With an edit, focus is handed on and CBN_SETFOCUS follows from the edit's
            // EN_SETFOCUS. Notifying here as well would tell the parent twice.
            if (m_edit) {
                ::SetFocus(m_edit);
            } else {
                Redraw();
                NotifyCommand(CBN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            // When there is an edit, this window also loses focus by passing it to that edit,
            // which is no reason to close the list or notify. The real loss is then reported
            // through EN_KILLFOCUS.
            if (!m_edit) {
                CloseUp(false);
                Redraw();
                NotifyCommand(CBN_KILLFOCUS);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!m_edit)
                ::SetFocus(hwnd);
            if (Kind() != CBS_SIMPLE) {
                if (m_drop)
                    CloseUp(false);
                else
                    DropDown();
            }
            return 0;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            // OnKey may have scrolled the list to keep the highlight in view, so the thumb has to
            // follow model.top. The key may also have closed the popup, hence the test after the
            // call rather than before.
            if (m_drop)
                SyncDropBar();
            return 0;
        case WM_SYSKEYDOWN:
            // Alt with an arrow toggles the list, and closing it this way accepts the highlighted
            // item, as F4 does. Other system keys go on to Default so that menus keep working.
            if ((wParam == VK_DOWN || wParam == VK_UP) && Kind() != CBS_SIMPLE) {
                m_drop ? CloseUp(true) : DropDown();
                return 0;
            }
            return Default(message, wParam, lParam);
        case WM_CHAR:
            // Typing a character searches only when there is no edit to receive it. Codes below
            // 0x20 are control characters such as Return, Escape and Tab and take no part in the
            // search.
            if (!m_edit && wParam >= 0x20) {
                const int before = model.cur;
                model.TypeChar(static_cast<UINT>(wParam));
                if (model.cur != before)
                    Redraw();
            }
            return 0;
        case WM_MOUSEWHEEL:
            // On a closed combo box one wheel message counts as one arrow key, whatever the size
            // of its delta. While the list is down the popup scrolls instead, through DropWheel.
            if (!m_drop)
                OnKey(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? VK_UP : VK_DOWN);
            return 0;
        case WM_ENABLE:
            if (m_edit)
                ::EnableWindow(m_edit, static_cast<BOOL>(wParam));
            Redraw();
            return 0;
        case WM_DESTROY:
            // The popup is closed while the model still has its items, because CloseUp reads the
            // model and notifies the parent; the model is emptied after that.
            CloseUp(false);
            model.Reset();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = Client();
        const bool list = Kind() == CBS_DROPDOWNLIST;
        HBRUSH brush = ParentBrush(hdc, list ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT, COLOR_WINDOW);
        // The colour is read after ParentBrush because the parent may set the text colour on this
        // DC while it answers the WM_CTLCOLOR message.
        const COLORREF textColor = ::GetTextColor(hdc);
        ::FillRect(hdc, &client, brush);
        if (Kind() == CBS_SIMPLE) {
            RECT listRect = ListRectInWindow();
            model.Paint(hdc, listRect, false, Enabled(), textColor);
            return;
        }
        RECT button = ButtonRect();
        ::DrawFrameControl(hdc, &button, DFC_SCROLL,
                           DFCS_SCROLLCOMBOBOX | (m_drop ? DFCS_PUSHED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
        if (list) {
            RECT field{client.left + 1, client.top + 1, button.left - 1, client.bottom - 1};
            UINT state = ODS_COMBOBOXEDIT | (Enabled() ? 0 : ODS_DISABLED);
            // The field shows the selected look only while the list is closed; once it is down,
            // the highlight in the popup shows where the keys act.
            if (Focused() && !m_drop)
                state |= ODS_SELECTED | ODS_FOCUS;
            // An owner-drawn field is painted even with no selection, with index -1, so that the
            // owner can draw the empty state. Otherwise an empty field shows at most the focus
            // rectangle.
            if (model.cur >= 0 || model.ownerDraw())
                model.PaintItem(hdc, model.cur, field, state, textColor);
            else if (state & ODS_FOCUS)
                ::DrawFocusRect(hdc, &field);
        }
    }

    // --- The dropped list (called by its popup window)

    // The list's area of the popup (less its scroll bar).
    RECT DropContent(const RECT& client) const
    {
        // Painting and hit testing must use the same area, or the mouse would pick a different
        // item from the one drawn under it. DropProc therefore passes this result to both
        // PaintDrop and DropMouse.
        RECT content = client;
        if (m_dropHasBar)
            content.right = std::min(content.right, m_dropContent.right);
        return content;
    }

    bool DropBarAt(POINT pt, const RECT& client) const
    {
        return m_dropHasBar && ::PtInRect(&client, pt) && pt.x >= m_dropContent.right;
    }

    // Shows the list's scroll bar while the items do not fit and moves its thumb.
    void SyncDropBar()
    {
        // m_listV remembers whether the combo box was created with WS_VSCROLL; without it the list
        // gets no bar, however many items it has.
        if (!m_drop || !m_listV)
            return;
        RECT client{};
        ::GetClientRect(m_drop, &client);
        m_dropAxis.pos = model.top;
        EmbeddedScrollBars::Axis horizontal;
        // Layout calls the lambda with a candidate area, and the lambda reports the item count and
        // how many items fit inside the one pixel frame. The page is kept at 1 or more even when
        // not one item fits. The area that Layout returns is what remains for the items.
        m_dropContent = m_dropBars.Layout(m_drop, m_dropAxis, horizontal, true, false,
                                          [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis&) {
                                              RECT inner = area;
                                              ::InflateRect(&inner, -1, -1);
                                              v.total = model.Count();
                                              v.page = std::max(1, model.VisibleCount(inner));
                                          });
        // A content area narrower than the popup means that a bar takes up the right side. Layout
        // may also have changed the position, and the model then takes it over so that thumb and
        // first visible item agree.
        m_dropHasBar = m_dropContent.right < client.right;
        if (m_dropAxis.pos != model.top)
            model.SetTop(m_dropAxis.pos);
    }

    void DropScroll(UINT code, int pos, HWND bar)
    {
        if (!m_dropBars.IsVertical(bar))
            return;
        if (code == SB_ENDSCROLL) {
            // The bar had the mouse; the list takes it back.
            if (m_drop && ::GetCapture() != m_drop)
                ::SetCapture(m_drop);
            return;
        }
        // The axis still holds the range and position of the last SyncDropBar, from which Scroll
        // works out the new top item. Syncing again moves the thumb to wherever the model really
        // ended up.
        model.SetTop(EmbeddedScrollBars::Scroll(code, pos, m_dropAxis, 1));
        SyncDropBar();
        ::InvalidateRect(m_drop, nullptr, FALSE);
    }

    void DropWheel(int delta)
    {
        // One notch of 120 moves three items, and turning the wheel away from the user goes
        // towards the top: a delta of 120 gives -3, one of -240 gives 6. The result is held
        // between 0 and the last index, and an empty list gives 0.
        const int lines = -delta / WHEEL_DELTA * 3;
        model.SetTop(std::max(0, std::min(model.Count() - 1, model.top + lines)));
        SyncDropBar();
        ::InvalidateRect(m_drop, nullptr, FALSE);
    }

    // Null while no bar is shown, so the result also tells DropProc whether there is a bar that
    // might hold the mouse.
    HWND DropBar() const { return m_dropHasBar ? m_dropBars.VerticalBar() : nullptr; }

    void PaintDrop(HDC hdc, const RECT& client)
    {
        ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_WINDOW));
        ::FrameRect(hdc, &client, ::GetSysColorBrush(COLOR_WINDOWFRAME));
        RECT inner = client;
        ::InflateRect(&inner, -1, -1);
        // The DC may belong to a caller who passed it with WM_PAINT, so its font is put back
        // afterwards.
        const int saved = ::SaveDC(hdc);
        ::SelectObject(hdc, Font());
        std::swap(model.cur, m_hot);  // the highlight follows the mouse while the list is down
        model.Paint(hdc, inner, false, true, ::GetSysColor(COLOR_WINDOWTEXT));
        // The swap must be undone before leaving, since model.cur is the committed selection that
        // CB_GETCURSEL reports.
        std::swap(model.cur, m_hot);
        ::RestoreDC(hdc, saved);
    }

    void DropMouse(UINT message, POINT pt, const RECT& client)
    {
        RECT inner = client;
        ::InflateRect(&inner, -1, -1);
        const int index = model.ItemAt(pt, inner);
        switch (message) {
        case WM_MOUSEMOVE:
            // Moving off the items keeps the last highlight, and repainting is limited to real
            // changes so that small movements within an item cost nothing.
            if (index >= 0 && index != m_hot) {
                m_hot = index;
                ::InvalidateRect(m_drop, nullptr, FALSE);
            }
            break;
        case WM_LBUTTONUP:
            // The item is chosen on release, which allows pressing on the field, dragging into the
            // list and letting go. A release that hits no item, such as the end of the click that
            // opened the list, leaves it down.
            if (index >= 0) {
                m_hot = index;
                CloseUp(true);
            }
            break;
        case WM_LBUTTONDOWN:
            // The popup holds the mouse capture, so clicks elsewhere arrive here too and cancel
            // the list. A click on the combo box's own field is among them; since the field
            // doesn't see it, the list isn't opened again at once.
            if (!::PtInRect(&client, pt))
                CloseUp(false);
            break;
        case WM_MOUSEWHEEL:
            break;
        default:
            break;
        }
    }

    void CloseUp(bool accept)
    {
        if (!m_drop)
            return;
        // m_drop is cleared before the capture is released and the window destroyed, because both
        // send messages that can lead back here. A nested or later CloseUp then finds null and
        // returns, so the parent is notified once.
        HWND drop = std::exchange(m_drop, nullptr);
        if (::GetCapture() == drop)
            ::ReleaseCapture();
        ::DestroyWindow(drop);
        // The bars went with the popup.
        m_dropBars = EmbeddedScrollBars{};
        m_dropHasBar = false;
        const int before = model.cur;
        // Items may have been deleted while the list was down, so the highlight is checked against
        // the present count before it becomes the selection.
        if (accept && m_hot >= 0 && m_hot < model.Count()) {
            model.SetCurSel(m_hot);
            SyncEdit();
        }
        Redraw();
        NotifyCommand(CBN_CLOSEUP);
        // The parent hears CBN_CLOSEUP first and the outcome next. Accepting item 5 when item 2
        // was selected sends CBN_SELENDOK and CBN_SELCHANGE; accepting item 2 again sends just
        // CBN_SELENDOK, and cancelling sends CBN_SELENDCANCEL.
        if (accept) {
            NotifyCommand(CBN_SELENDOK);
            if (model.cur != before)
                NotifyCommand(CBN_SELCHANGE);
        } else {
            NotifyCommand(CBN_SELENDCANCEL);
        }
    }

private:
    HWND m_edit = nullptr;
    HWND m_drop = nullptr;
    EmbeddedScrollBars m_dropBars;
    EmbeddedScrollBars::Axis m_dropAxis;
    // In the popup's client coordinates, and meaningful only while m_dropHasBar is true.
    RECT m_dropContent{};
    bool m_dropHasBar = false;
    bool m_listV = false;
    bool m_listH = false;
    // Height of field and list together, as the caller gave it; DropDown subtracts the field to
    // get the list's share.
    int m_dropHeight = 0;
    // A lower limit for the list's width. At 0 the list is as wide as the window.
    int m_dropWidth = 0;
    // Set by CB_SETITEMHEIGHT with index -1; 0 means that FieldHeight() follows the font.
    int m_fieldHeight = 0;
    // Index of the highlighted item in the dropped list, -1 for none.
    int m_hot = -1;
    bool m_extendedUi = false;
    WNDPROC m_editProc = nullptr;

    // The low two bits of the style hold the kind as a number: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and
    // 3 CBS_DROPDOWNLIST. Compare the result with ==, because testing for CBS_SIMPLE with & would
    // also match CBS_DROPDOWNLIST.
    DWORD Kind() const { return Style() & 3; }

    int FieldHeight() const
    {
        if (m_fieldHeight > 0)
            return m_fieldHeight;
        // A font 16 pixels high gives a field of 24. LayoutEdit takes 4 of the extra 8 as margins,
        // which leaves an edit of 20.
        return FontHeight(Font()) + 8;
    }

    RECT ButtonRect() const
    {
        const RECT client = Client();
        const int width = ::GetSystemMetrics(SM_CXVSCROLL);
        return RECT{client.right - width, client.top, client.right, client.bottom};
    }

    RECT ListRectInWindow() const
    {
        const RECT client = Client();
        return RECT{client.left, client.top + FieldHeight(), client.right, client.bottom};
    }

    void OnCreate(const CREATESTRUCTA* cs)
    {
        // WS_VSCROLL belongs to the dropped list, not to the field.
        EmbeddedScrollBars::TakeOverStyleBars(hwnd, m_listV, m_listH);
        model.Configure(hwnd, ListKind::ComboBox, m_notifyParent);
        // Runs for selection changes the model makes on the user's behalf, and does what CloseUp
        // does for the dropped list: update the edit, repaint, tell the parent.
        model.onUserSelChange = [this] {
            SyncEdit();
            Redraw();
            NotifyCommand(CBN_SELCHANGE);
        };
        model.MeasureFixedHeight(Font());
        if (Kind() == CBS_SIMPLE || Kind() == CBS_DROPDOWN) {
            DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
            if (Style() & CBS_AUTOHSCROLL)
                editStyle |= ES_AUTOHSCROLL;
            if (Style() & CBS_UPPERCASE)
                editStyle |= ES_UPPERCASE;
            if (Style() & CBS_LOWERCASE)
                editStyle |= ES_LOWERCASE;
            // A window name can be an ordinal instead of a pointer, in which case its upper bits
            // are zero; such a name must not be read as a string, so the edit starts empty. The 10
            // by 10 size is a placeholder until LayoutEdit runs below.
            m_edit = ::CreateWindowExA(0, WC_EDIT, cs && cs->lpszName && (reinterpret_cast<uintptr_t>(cs->lpszName) >> 16)
                                                       ? cs->lpszName
                                                       : "",
                                       editStyle, 0, 0, 10, 10, hwnd,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
            // The combo box sees the edit's arrow keys first.
            if (m_edit) {
                ::SetPropA(m_edit, "TidemarkComboEdit", hwnd);
                // The edit's former procedure is known only once it has been replaced, so it is
                // stored as a property right after, where the static EditHook can look it up.
                m_editProc = reinterpret_cast<WNDPROC>(
                    ::SetWindowLongPtrA(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditHook)));
                ::SetPropA(m_edit, "TidemarkComboEditProc", reinterpret_cast<HANDLE>(m_editProc));
            }
        }
        if (Kind() != CBS_SIMPLE && cs)
            ::SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        LayoutEdit();
    }

    static LRESULT EditHook(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto proc = reinterpret_cast<WNDPROC>(::GetPropA(edit, "TidemarkComboEditProc"));
        auto combo = static_cast<HWND>(::GetPropA(edit, "TidemarkComboEdit"));
        // Up, Down, the page keys and F4 go to the combo box at all times, Return and Escape only
        // while the list is down. Home and End are not taken, so they still move the caret.
        // Returning 0 keeps a forwarded key from the edit.
        if (message == WM_KEYDOWN && combo &&
            (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_F4 ||
             ((wParam == VK_RETURN || wParam == VK_ESCAPE) && ::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)))) {
            ::SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
            return 0;
        }
        if (message == WM_SYSKEYDOWN && combo && (wParam == VK_UP || wParam == VK_DOWN)) {
            ::SendMessageA(combo, WM_SYSKEYDOWN, wParam, lParam);
            return 0;
        }
        if (message == WM_GETDLGCODE && combo) {
            LRESULT code = proc ? ::CallWindowProcA(proc, edit, message, wParam, lParam) : 0;
            if (::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0))
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        // The properties are removed with the last message the edit gets. The former procedure was
        // already read into proc above, so it still receives this message.
        if (message == WM_NCDESTROY) {
            ::RemovePropA(edit, "TidemarkComboEdit");
            ::RemovePropA(edit, "TidemarkComboEditProc");
        }
        return proc ? ::CallWindowProcA(proc, edit, message, wParam, lParam) : ::DefWindowProcA(edit, message, wParam, lParam);
    }

    void LayoutEdit()
    {
        if (!m_edit)
            return;
        const RECT client = Client();
        // The edit keeps 2 pixels from each side and stops short of the button. In a window 200
        // wide with a 17 pixel button, right is 183 and the edit runs from 2 to 181. Sizes are
        // held at 0 or more for very small windows.
        const int right = Kind() == CBS_SIMPLE ? client.right : ButtonRect().left;
        ::SetWindowPos(m_edit, nullptr, client.left + 2, client.top + 2, std::max<int>(0, right - client.left - 4),
                       std::max<int>(0, std::min<int>(FieldHeight(), client.bottom) - 4), SWP_NOZORDER | SWP_NOACTIVATE);
    }

    LRESULT Changed(LRESULT result)
    {
        Redraw();
        if (m_drop)
            ::InvalidateRect(m_drop, nullptr, FALSE);
        return result;
    }

    void SyncEdit()
    {
        if (!m_edit)
            return;
        // No selection yields a null text and so empties the edit. The new text is fully selected,
        // so the next typed character replaces it.
        const std::string* text = model.TextOf(model.cur);
        ::SetWindowTextA(m_edit, text ? text->c_str() : "");
        ::SendMessageA(m_edit, EM_SETSEL, 0, -1);
    }

    int CopySelectedText(char* buffer, int size) const
    {
        if (!buffer || size <= 0)
            return 0;
        const std::string* text = model.TextOf(model.cur);
        const std::string value = text ? *text : std::string();
        size_t count = std::min(value.size(), static_cast<size_t>(size - 1));
        // Cutting must not split a UTF-8 character, so the end moves back while the first byte
        // left out is a continuation byte. For the bytes 6E C3 A9 and a buffer of 3, count starts
        // at 2, sees A9 and drops to 1; the result is 6E and the terminator.
        while (count > 0 && count < value.size() && (static_cast<unsigned char>(value[count]) & 0xC0) == 0x80)
            --count;
        std::copy_n(value.data(), count, buffer);
        buffer[count] = '\0';
        return static_cast<int>(count);
    }

    void DropDown()
    {
        if (m_drop || Kind() == CBS_SIMPLE || !Enabled())
            return;
        // The parent is told before anything is measured, so that it can fill the list in answer
        // and have the new items counted in the height below.
        NotifyCommand(CBN_DROPDOWN);
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        const int width = std::max<int>(r.right - r.left, m_dropWidth);
        int contentHeight = 2;
        for (int i = 0; i < model.Count(); ++i)
            contentHeight += model.HeightOf(i);
        // At least one item must fit. With a stored height of 200 and a 24 pixel field, 176 is
        // wanted; five items of 17 need 87 with the frame, so the list shrinks to 87, while twenty
        // need 342 and it stays at 176. CBS_NOINTEGRALHEIGHT keeps 176 in both cases.
        const int wanted = std::max(m_dropHeight - FieldHeight(), model.itemHeight + 2);
        const int height = (Style() & CBS_NOINTEGRALHEIGHT) ? wanted : std::min(wanted, std::max(contentHeight, model.itemHeight + 2));
        m_hot = model.cur;
        m_drop = ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kDropClass, "",
                                   WS_POPUP | WS_BORDER, r.left, r.bottom, width, height, hwnd, nullptr, nullptr, nullptr);
        if (!m_drop)
            return;
        ::SetPropA(m_drop, "TidemarkCombo", hwnd);
        // The property is in place before the popup is shown or given the mouse, since DropProc
        // can do little without it. Scrolling to the selection comes before SyncDropBar, which
        // takes the thumb position from model.top. With no selection the first item is brought
        // into view.
        model.EnsureVisible(std::max(0, model.cur), RECT{0, 0, width, height});
        SyncDropBar();
        ::ShowWindow(m_drop, SW_SHOWNA);
        ::SetCapture(m_drop);
        Redraw();
    }

    void OnKey(UINT key)
    {
        if (key == VK_F4 && Kind() != CBS_SIMPLE) {
            // SW_SHOWNA and the popup's WS_EX_NOACTIVATE leave the focus on the field, so list
            // keys arrive here rather than at the popup.
            m_drop ? CloseUp(true) : DropDown();
            return;
        }
        if (m_drop) {
            switch (key) {
            case VK_RETURN:
                CloseUp(true);
                return;
            case VK_ESCAPE:
                CloseUp(false);
                return;
            case VK_UP:
            case VK_DOWN:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_HOME:
            case VK_END: {
                const int n = model.Count();
                // An empty list has no index to move to, and the clamping below would give -1.
                if (n == 0)
                    return;
                int to = m_hot < 0 ? 0 : m_hot;
                if (key == VK_UP) to = std::max(0, to - 1);
                else if (key == VK_DOWN) to = std::min(n - 1, to + 1);
                else if (key == VK_PRIOR) to = std::max(0, to - 8);
                else if (key == VK_NEXT) to = std::min(n - 1, to + 8);
                else if (key == VK_HOME) to = 0;
                else to = n - 1;
                // Only the highlight moves; the selection and the edit stay as they are and the
                // parent hears nothing until CloseUp. Page keys move by 8 and stop at the ends:
                // from 15 in a list of 20, Page Down goes to 19.
                m_hot = to;
                RECT client{};
                ::GetClientRect(m_drop, &client);
                model.EnsureVisible(to, client);
                ::InvalidateRect(m_drop, nullptr, FALSE);
                return;
            }
            default:
                return;
            }
        }
        switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT: {
            const int n = model.Count();
            if (n == 0)
                return;
            // With the list closed each key changes the selection at once, and the page keys act
            // like Home and End. With nothing selected, Up and Down both lead to the first item.
            int to = model.cur;
            if (key == VK_UP) to = to < 0 ? 0 : std::max(0, to - 1);
            else if (key == VK_DOWN) to = std::min(n - 1, to + 1);
            else if (key == VK_HOME || key == VK_PRIOR) to = 0;
            else to = n - 1;
            if (to != model.cur)
                model.Click(to, 0, true);
            return;
        }
        default:
            return;
        }
    }
};

ComboBoxWindow* ComboOf(HWND combo)
{
    // Reads the object pointer from the window's extra bytes at offset 0, so it must be given a
    // combo box window and no other.
    return reinterpret_cast<ComboBoxWindow*>(::GetWindowLongPtrA(combo, 0));
}

LRESULT DropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto combo = static_cast<HWND>(::GetPropA(hwnd, "TidemarkCombo"));
    // Messages sent while CreateWindowExA is still running come before the property is set, so
    // self can be null and each use of it is guarded.
    ComboBoxWindow* self = combo ? ComboOf(combo) : nullptr;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC hdc = wParam ? reinterpret_cast<HDC>(wParam) : ::BeginPaint(hwnd, &ps);  // a DC given: paint into it
        if (self && hdc) {
            RECT client{};
            ::GetClientRect(hwnd, &client);
            self->PaintDrop(hdc, self->DropContent(client));
        }
        if (!wParam)
            ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (self) {
            RECT client{};
            ::GetClientRect(hwnd, &client);
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The popup holds the capture, so the bar would not see the click by itself. The press
            // is passed on in the bar's own coordinates, and mouse moves over the bar leave the
            // highlight alone.
            if (self->DropBarAt(pt, client)) {
                // The list's scroll bar takes the click (and the mouse until it lets go).
                if (message == WM_LBUTTONDOWN) {
                    HWND bar = self->DropBar();
                    POINT at = pt;
                    ::MapWindowPoints(hwnd, bar, &at, 1);
                    ::SendMessageA(bar, WM_LBUTTONDOWN, wParam, MAKELPARAM(at.x, at.y));
                }
                return 0;
            }
            // This can close the list and destroy the popup, so nothing after it may use hwnd.
            self->DropMouse(message, pt, self->DropContent(client));
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (self)
            self->DropWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_VSCROLL:
        if (self)
            self->DropScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        // Another window taking the mouse cancels the list, but the bar may have it during a
        // scroll. The request is posted rather than sent, so the popup is not destroyed while it
        // is still handling this message.
        if (self && reinterpret_cast<HWND>(lParam) != hwnd && reinterpret_cast<HWND>(lParam) != self->DropBar())
            ::PostMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
    case WM_NCDESTROY:
        ::RemovePropA(hwnd, "TidemarkCombo");
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Registers both window classes, the control and its popup; this has to happen before the first
// list is dropped, because DropDown creates the popup by class name. CS_DBLCLKS makes the second
// of two quick clicks arrive as WM_LBUTTONDBLCLK, which the combo box treats like a single click.
void RegisterComboBoxClass()
{
    RegisterControlClass(WC_COMBOBOX, &ControlProc<ComboBoxWindow>, CS_DBLCLKS | CS_PARENTDC);
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &DropProc;
    wc.lpszClassName = kDropClass;
    ::RegisterClassA(&wc);
}

}  // namespace tidemark::controls::detail
