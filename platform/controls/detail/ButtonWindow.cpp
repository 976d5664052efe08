// The button control: push, default, check, three-state, radio, group box,
// user and owner-drawn buttons.

#include <algorithm>

#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Turns mouse, space bar and BM_ messages into two pieces of state, the check mark and the pushed
// look, and draws the button from them. A press sets m_pushed through SetPushed; a release over
// the button, a space key release or BM_CLICK ends in Click, which updates automatic check and
// radio buttons before it sends BN_CLICKED. The type is read from the window style on each use, so
// BM_SETSTYLE can change a button's kind while it lives. Radio buttons clear the others of their
// group by messages, not by shared data.
class ButtonWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case BM_GETCHECK:
            // m_check outlives a change of style, so a button that is no longer checkable still
            // reports unchecked.
            return IsCheckable() ? m_check : BST_UNCHECKED;
        case BM_SETCHECK:
            SetCheck(static_cast<UINT>(wParam));
            return 0;
        case BM_GETSTATE:
            return (IsCheckable() ? m_check : 0) | (m_pushed ? BST_PUSHED : 0) | (Focused() ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Notifies only on a real change; presses by mouse or space go through SetPushed,
            // which sends no hilite notices.
            if (m_pushed != (wParam != 0)) {
                m_pushed = wParam != 0;
                Redraw();
                if (Type() == BS_USERBUTTON || (Style() & BS_NOTIFY))
                    NotifyCommand(m_pushed ? BN_HILITE : BN_UNHILITE);
            }
            return 0;
        case BM_SETSTYLE: {
            // Only the low 16 bits, the button styles, are replaced: 0x50010003 with a wParam of
            // 0x0002 becomes 0x50010002, keeping WS_CHILD, WS_VISIBLE and WS_TABSTOP.
            const DWORD style = (Style() & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
            ::SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
            if (LOWORD(lParam))
                Redraw();
            return 0;
        }
        case BM_CLICK:
            if (Enabled())
                Click();
            return 0;
        case BM_SETIMAGE: {
            HANDLE old = m_image;
            m_image = reinterpret_cast<HANDLE>(lParam);
            m_imageType = static_cast<UINT>(wParam);
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return wParam == m_imageType ? reinterpret_cast<LRESULT>(m_image) : 0;
        case WM_GETDLGCODE:
            return DialogCode();
        case WM_NCHITTEST:
            // A group box frames the controls inside it: a click there is theirs.
            if (Type() == BS_GROUPBOX)
                return HTTRANSPARENT;
            return Default(message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Where no double-click notice applies, the second click falls through and counts as
            // an ordinary press, so quick clicks on an automatic check box each toggle it.
            if (message == WM_LBUTTONDBLCLK && IsNotifyingDoubleClick()) {
                NotifyCommand(BN_DOUBLECLICKED);
                return 0;
            }
            if (Type() != BS_GROUPBOX) {
                ::SetFocus(hwnd);
                ::SetCapture(hwnd);
                m_tracking = true;
                SetPushed(true);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (m_tracking) {
                const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                const RECT client = Client();
                // Dragging off the button raises it and dragging back pushes it again, while
                // tracking goes on; the state at release decides the click.
                SetPushed(::PtInRect(&client, pt) != FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (m_tracking) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that
                // handler would otherwise take this as a cancelled press. The pushed state is read
                // first because SetPushed(false) wipes it.
                m_tracking = false;
                const bool click = m_pushed;
                SetPushed(false);
                ::ReleaseCapture();
                if (click)
                    Click();
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (m_tracking) {
                m_tracking = false;
                SetPushed(false);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && Type() != BS_GROUPBOX)
                SetPushed(true);
            return 0;
        case WM_KEYUP:
            // Requires a press seen by this button, so space pressed in another control and
            // released here does not click.
            if (wParam == VK_SPACE && m_pushed) {
                SetPushed(false);
                Click();
            }
            return 0;
        case WM_CHAR:
            return 0;
        case WM_SETFOCUS:
            Redraw();
            if (Style() & BS_NOTIFY)
                NotifyCommand(BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // A space press ends here without a click, since the key release will go elsewhere. A
            // mouse press is left to the capture messages.
            if (m_pushed && !m_tracking)
                SetPushed(false);
            Redraw();
            if (Style() & BS_NOTIFY)
                NotifyCommand(BN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            if (!wParam && m_tracking) {
                // Tracking ends before ReleaseCapture so that WM_CAPTURECHANGED does nothing; the
                // Redraw below shows both changes.
                m_tracking = false;
                m_pushed = false;
                ::ReleaseCapture();
            }
            Redraw();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        switch (Type()) {
        case BS_OWNERDRAW:
            PaintOwnerDraw(hdc);
            break;
        case BS_GROUPBOX:
            PaintGroupBox(hdc);
            break;
        default:
            if (IsCheckable() && !(Style() & BS_PUSHLIKE))
                PaintCheck(hdc);
            else
                PaintPush(hdc);
            break;
        }
    }

private:
    UINT m_check = BST_UNCHECKED;
    bool m_pushed = false;
    // True from button down to release or loss of capture. m_pushed can be false meanwhile, when
    // the mouse has left the button.
    bool m_tracking = false;
    HANDLE m_image = nullptr;
    UINT m_imageType = IMAGE_BITMAP;

    DWORD Type() const { return Style() & BS_TYPEMASK; }
    bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
    bool IsCheckable() const
    {
        switch (Type()) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
        }
    }
    bool IsNotifyingDoubleClick() const
    {
        return (Style() & BS_NOTIFY) || IsRadio() || Type() == BS_OWNERDRAW || Type() == BS_USERBUTTON;
    }

    // The dialog manager uses these codes to find the default button and to move among radio
    // buttons; UncheckGroupSiblings also relies on DLGC_RADIOBUTTON to know a radio button.
    UINT DialogCode() const
    {
        switch (Type()) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_USERBUTTON:
        case BS_PUSHBOX:
        case BS_OWNERDRAW:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    }

    void SetCheck(UINT check)
    {
        if (!IsCheckable())
            return;
        // Values the type cannot show become plain checked: 5 on a check box, or 2 (indeterminate)
        // on a two-state one, turns into 1.
        if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && Type() != BS_3STATE && Type() != BS_AUTO3STATE))
            check = check ? BST_CHECKED : BST_UNCHECKED;
        if (m_check == check)
            return;
        m_check = check;
        // A checked radio button is the tab stop of its group.
        if (IsRadio()) {
            const DWORD style = Style();
            const DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
            if (wanted != style)
                ::SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wanted));
        }
        Redraw();
    }

    void SetPushed(bool pushed)
    {
        if (m_pushed == pushed)
            return;
        m_pushed = pushed;
        Redraw();
    }

    // The radio buttons of this button's group (WS_GROUP starts a group).
    void UncheckGroupSiblings()
    {
        HWND parent = Parent();
        std::vector<HWND> siblings;
        for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            siblings.push_back(child);
        auto it = std::find(siblings.begin(), siblings.end(), hwnd);
        if (it == siblings.end())
            return;
        // With A (WS_GROUP), B, C, D (WS_GROUP) and this button C, start goes from 2 to 0; the
        // loop below covers A, B and C and stops at D. Without any WS_GROUP the walk back ends at
        // the first child.
        size_t start = static_cast<size_t>(it - siblings.begin());
        while (start > 0 && !(::GetWindowLongA(siblings[start], GWL_STYLE) & static_cast<LONG>(WS_GROUP)))
            --start;
        for (size_t i = start; i < siblings.size(); ++i) {
            HWND other = siblings[i];
            if (i > start && (::GetWindowLongA(other, GWL_STYLE) & static_cast<LONG>(WS_GROUP)))
                break;
            if (other == hwnd)
                continue;
            // Asking for the dialog code first avoids sending BM_SETCHECK to unrelated controls in
            // the group, where the number could mean something else.
            if (::SendMessageA(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                ::SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }

    // The check changes before BN_CLICKED goes out, so an owner that reads BM_GETCHECK in its
    // handler sees the new value. Types without automatic behaviour only notify; their owner sets
    // the check.
    void Click()
    {
        switch (Type()) {
        case BS_AUTOCHECKBOX:
            SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            break;
        case BS_AUTO3STATE:
            // Unchecked 0, checked 1, indeterminate 2, then (2 + 1) % 3 = 0 again.
            SetCheck((m_check + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            SetCheck(BST_CHECKED);
            UncheckGroupSiblings();
            break;
        default:
            break;
        }
        NotifyCommand(BN_CLICKED);
    }

    UINT TextFormat() const
    {
        const DWORD style = Style();
        UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask; with neither bit
        // set, the default case picks by type. BS_VCENTER below works likewise.
        switch (style & BS_CENTER) {
        case BS_LEFT: format |= DT_LEFT; break;
        case BS_RIGHT: format |= DT_RIGHT; break;
        case BS_CENTER: format |= DT_CENTER; break;
        default:
            format |= (IsCheckable() && !(style & BS_PUSHLIKE)) ? DT_LEFT : DT_CENTER;
            break;
        }
        switch (style & BS_VCENTER) {
        case BS_TOP: format |= DT_TOP; break;
        case BS_BOTTOM: format |= DT_BOTTOM; break;
        default: format |= DT_VCENTER; break;
        }
        return format;
    }

    void DrawLabel(HDC hdc, RECT rect, UINT format)
    {
        if (m_image) {
            DrawImage(hdc, rect);
            return;
        }
        const std::string text = Text();
        ::SetBkMode(hdc, TRANSPARENT);
        // Disabled text is drawn twice, a light copy one pixel down and right and then grey on
        // top, for an engraved look.
        if (!Enabled()) {
            RECT shadow = rect;
            ::OffsetRect(&shadow, 1, 1);
            ::SetTextColor(hdc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
            ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &shadow, format);
            ::SetTextColor(hdc, ::GetSysColor(COLOR_GRAYTEXT));
        }
        ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    }

    void DrawImage(HDC hdc, const RECT& rect)
    {
        DrawControlImage(hdc, m_image, m_imageType == IMAGE_ICON, SIZE{32, 32}, rect, true);
    }

    void PaintPush(HDC hdc)
    {
        RECT rect = Client();
        HBRUSH brush = ParentBrush(hdc, WM_CTLCOLORBTN, COLOR_BTNFACE);
        const COLORREF textColor = ::GetTextColor(hdc);
        ::FillRect(hdc, &rect, brush);
        const bool pressed = m_pushed || (IsCheckable() && m_check == BST_CHECKED);
        const bool isDefault = Type() == BS_DEFPUSHBUTTON;
        if (isDefault) {
            ::FrameRect(hdc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            ::InflateRect(&rect, -1, -1);
        }
        if (Style() & BS_FLAT) {
            ::FrameRect(hdc, &rect, ::GetSysColorBrush(COLOR_WINDOWFRAME));
        } else {
            RECT edge = rect;
            ::DrawFrameControl(hdc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        }
        // For a default button of 75 by 23, rect is now (1,1)-(74,22) and the label (4,4)-(71,19);
        // pressed, the label moves to (5,5)-(72,20) while the focus rectangle stays.
        RECT label = rect;
        ::InflateRect(&label, -3, -3);
        if (pressed)
            ::OffsetRect(&label, 1, 1);
        ::SetTextColor(hdc, textColor);
        DrawLabel(hdc, label, TextFormat());
        if (Focused()) {
            RECT focus = rect;
            ::InflateRect(&focus, -3, -3);
            ::DrawFocusRect(hdc, &focus);
        }
    }

    void PaintCheck(HDC hdc)
    {
        const RECT client = FillWithParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        const int box = 13;
        const bool leftText = (Style() & BS_LEFTTEXT) != 0;
        RECT mark{};
        // In a client area 20 high the 13-pixel box runs from (20 - 13) / 2 = 3 to 16.
        mark.top = (client.top + client.bottom - box) / 2;
        mark.bottom = mark.top + box;
        mark.left = leftText ? client.right - box : client.left;
        mark.right = mark.left + box;
        UINT state = IsRadio() ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (Type() == BS_3STATE || Type() == BS_AUTO3STATE)
            state = m_check == BST_INDETERMINATE ? (DFCS_BUTTON3STATE | DFCS_CHECKED) : DFCS_BUTTONCHECK;
        if (m_check)
            state |= DFCS_CHECKED;
        if (m_pushed)
            state |= DFCS_PUSHED;
        if (!Enabled())
            state |= DFCS_INACTIVE;
        ::DrawFrameControl(hdc, &mark, DFC_BUTTON, state);
        RECT label = client;
        if (leftText)
            label.right = mark.left - 4;
        else
            label.left = mark.right + 4;
        DrawLabel(hdc, label, TextFormat());
        if (Focused() && !Text().empty()) {
            // DT_CALCRECT only measures, so the focus rectangle fits the text with one pixel to
            // spare. A box without text shows none.
            RECT measure = label;
            const std::string text = Text();
            ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
            RECT focus{label.left - 1, (client.top + client.bottom - (measure.bottom - measure.top)) / 2 - 1,
                       label.left + (measure.right - measure.left) + 1,
                       (client.top + client.bottom + (measure.bottom - measure.top)) / 2 + 1};
            ::DrawFocusRect(hdc, &focus);
        }
    }

    void PaintGroupBox(HDC hdc)
    {
        const RECT client = Client();
        HBRUSH brush = ParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        const std::string text = Text();
        TEXTMETRICA tm{};
        ::GetTextMetricsA(hdc, &tm);
        RECT frame = client;
        // The frame starts half a text line down so its top edge meets the caption's middle: 8 for
        // a height of 16. The caption's fill must come after the edge, as it blanks the line
        // behind the text.
        frame.top += tm.tmHeight / 2;
        ::DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            SIZE size = MeasureText(hdc, text);
            RECT label{client.left + 8, client.top, client.left + 8 + size.cx + 4, client.top + tm.tmHeight};
            ::FillRect(hdc, &label, brush);
            label.left += 2;
            DrawLabel(hdc, label, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
    }

    void PaintOwnerDraw(HDC hdc)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (m_pushed ? ODS_SELECTED : 0) | (Focused() ? ODS_FOCUS : 0) | (Enabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = Client();
        // The structure lives on this stack frame, which is enough because SendMessage returns
        // only after the owner has handled it. Without a target nothing is painted.
        HWND parent = NotifyTarget();
        if (parent)
            ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
};

}  // namespace

// Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and Handle depends on it for
// BN_DOUBLECLICKED.
void RegisterButtonClass() { RegisterControlClass(WC_BUTTON, &ControlProc<ButtonWindow>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace tidemark::controls::detail
