// The up-down control ("msctls_updown32"): two arrow buttons that move a
// position inside a range. Each step first asks the parent with
// UDN_DELTAPOS (a nonzero answer refuses it), then moves, shows the
// position in the buddy window (UDS_SETBUDDYINT) and sends WM_VSCROLL or
// WM_HSCROLL with SB_THUMBPOSITION. UDS_ARROWKEYS makes the buddy's arrow
// keys act too; UDS_ALIGNRIGHT/LEFT places the control beside the buddy.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// The press timer's id. OnButtonDown starts it at 400 ms and each tick sets it again at 50 ms.
// SetTimer with the same window and id replaces the running timer, so there is one timer per
// control and one KillTimer ends it.
constexpr UINT_PTR kRepeatTimer = 1;
// Window properties kept on the buddy: its previous window procedure, and the up-down control that
// now gets its arrow keys. BuddyProc has only the buddy's handle to go by, so it finds both
// through these names.
constexpr char kBuddyProcProp[] = "tm.updown.buddyproc";
constexpr char kBuddyOwnerProp[] = "tm.updown.owner";

LRESULT BuddyProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Clicks, timer ticks and arrow keys all end in Step, which takes the current position from
// CurrentPos, asks the parent, stores the result in m_pos and writes it back through ShowInBuddy.
// While the buddy shows a number, its text takes precedence over m_pos, so a number the user typed
// is where the next step starts. SetBuddy and ReleaseBuddy put BuddyProc over the buddy's
// procedure and take it off again.
class UpDownWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CREATE: {
            const LRESULT result = Default(message, wParam, lParam);
            // With UDS_AUTOBUDDY the buddy is the window just before this one in Z order. When
            // there is none, SetBuddy receives null and the control simply has no buddy.
            if (Style() & UDS_AUTOBUDDY)
                SetBuddy(::GetWindow(hwnd, GW_HWNDPREV));
            return result;
        }
        case WM_DESTROY:
            // The buddy may outlive the control, so its own procedure is put back while this
            // window handle can still be compared with the owner property.
            ReleaseBuddy();
            return Default(message, wParam, lParam);
        case UDM_SETRANGE:
            // Both ends are signed 16-bit values, the upper one in the low word. The cast to short
            // keeps negatives: 0xFFFF becomes -1, not 65535. The upper end may be the smaller
            // number.
            m_upper = static_cast<short>(LOWORD(lParam));
            m_lower = static_cast<short>(HIWORD(lParam));
            m_pos = Clamp(m_pos);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(m_upper), static_cast<WORD>(m_lower));
        case UDM_SETRANGE32:
            m_lower = static_cast<int>(wParam);
            m_upper = static_cast<int>(lParam);
            m_pos = Clamp(m_pos);
            return 0;
        case UDM_GETRANGE32:
            // Either pointer may be null when the caller wants only one end.
            if (wParam)
                *reinterpret_cast<int*>(wParam) = m_lower;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = m_upper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            // The old position must be read first: CurrentPos takes it from the buddy's text and
            // also writes m_pos, so a later call would return or store the wrong value.
            const int old = CurrentPos(nullptr);
            m_pos = Clamp(message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam));
            ShowInBuddy();
            return message == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
        }
        case UDM_GETPOS: {
            bool error = false;
            const int pos = CurrentPos(&error);
            // The low word carries the position cut to 16 bits, the high word is 1 when the
            // buddy's text was no number or lay outside the range.
            return MAKELONG(static_cast<WORD>(pos), error ? 1 : 0);
        }
        case UDM_GETPOS32: {
            bool error = false;
            const int pos = CurrentPos(&error);
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
            return pos;
        }
        case UDM_SETBUDDY: {
            const HWND old = m_buddy;
            SetBuddy(reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(m_buddy);
        case UDM_SETACCEL: {
            const auto* accel = reinterpret_cast<const UDACCEL*>(lParam);
            if (!accel || wParam == 0)
                return FALSE;
            m_accel.assign(accel, accel + wParam);
            return TRUE;
        }
        case UDM_GETACCEL: {
            auto* accel = reinterpret_cast<UDACCEL*>(lParam);
            // Copies no more than the caller's array holds, yet returns the full table size, so a
            // call with a null array tells how much room is needed.
            const size_t n = std::min<size_t>(wParam, m_accel.size());
            if (accel)
                std::copy_n(m_accel.begin(), n, accel);
            return static_cast<LRESULT>(m_accel.size());
        }
        case UDM_SETBASE: {
            // Bases other than 10 and 16 are refused with 0, which cannot be mistaken for an old
            // base.
            if (wParam != 10 && wParam != 16)
                return 0;
            const int old = m_base;
            m_base = static_cast<int>(wParam);
            ShowInBuddy();
            return old;
        }
        case UDM_GETBASE:
            return m_base;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // Losing the capture ends a press just as releasing the button does. The test keeps
            // OnButtonUp from running when no press is under way.
            if (m_pressed != 0)
                OnButtonUp();
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer && m_pressed != 0) {
                // Counted before the step, so Increment already sees this tick.
                ++m_repeats;
                Step(m_pressed);
                ::SetTimer(hwnd, kRepeatTimer, 50, nullptr);
            }
            return 0;
        case WM_KEYDOWN:
            if (OnArrowKey(static_cast<UINT>(wParam)))
                return 0;
            return Default(message, wParam, lParam);
        case WM_KEYUP:
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)
                EndScroll();
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = Client();
        ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        RECT up = ButtonRect(+1);
        RECT down = ButtonRect(-1);
        const UINT inactive = Enabled() ? 0 : DFCS_INACTIVE;
        ::DrawFrameControl(hdc, &up, DFC_SCROLL,
                           (Horizontal() ? DFCS_SCROLLRIGHT : DFCS_SCROLLUP) | inactive | (m_pressed > 0 ? DFCS_PUSHED : 0));
        ::DrawFrameControl(hdc, &down, DFC_SCROLL,
                           (Horizontal() ? DFCS_SCROLLLEFT : DFCS_SCROLLDOWN) | inactive | (m_pressed < 0 ? DFCS_PUSHED : 0));
    }

    // The buddy's arrow keys (UDS_ARROWKEYS).
    bool OnArrowKey(UINT key)
    {
        // False means the key was not used, and the caller passes it on to the normal handling.
        if (!(Style() & UDS_ARROWKEYS) || !Enabled())
            return false;
        int direction = 0;
        if (key == VK_UP || (Horizontal() && key == VK_RIGHT))
            direction = +1;
        else if (key == VK_DOWN || (Horizontal() && key == VK_LEFT))
            direction = -1;
        if (direction == 0)
            return false;
        Step(direction);
        return true;
    }
    void EndScroll() { Scroll(SB_ENDSCROLL, CurrentPos(nullptr)); }

private:
    int m_lower = 100;  // the system's default range runs from 100 down to 0
    int m_upper = 0;
    int m_pos = 0;
    int m_base = 10;
    HWND m_buddy = nullptr;
    // One entry: from second 0 on, steps of 1.
    std::vector<UDACCEL> m_accel{{0, 1}};
    int m_pressed = 0;  // +1 the up (right) button, -1 the down (left) one
    // Timer ticks in the current press; OnButtonDown sets it back to 0 and Increment turns it into
    // seconds.
    int m_repeats = 0;

    bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }

    // std::clamp needs its low bound first, and m_lower may be the larger number, as in the
    // default range.
    int Clamp(int pos) const { return std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper)); }

    RECT ButtonRect(int which) const
    {
        const RECT c = Client();
        if (Horizontal()) {
            // The halves share mid as a border. With an odd size the extra pixel goes to the up or
            // right button's opposite when vertical: a height of 21 gives 10 rows to up and 11 to
            // down.
            const int mid = (c.left + c.right) / 2;
            return which > 0 ? RECT{mid, c.top, c.right, c.bottom} : RECT{c.left, c.top, mid, c.bottom};
        }
        const int mid = (c.top + c.bottom) / 2;
        return which > 0 ? RECT{c.left, c.top, c.right, mid} : RECT{c.left, mid, c.right, c.bottom};
    }

    bool BuddyShowsNumber() const
    {
        // Buddies of other window classes are neither read nor written; the position then lives in
        // m_pos alone.
        if (!m_buddy || !::IsWindow(m_buddy) || !(Style() & UDS_SETBUDDYINT))
            return false;
        char name[32] = {};
        ::GetClassNameA(m_buddy, name, sizeof name);
        return CompareNoCase(name, "Edit") == 0 || CompareNoCase(name, "Static") == 0 || CompareNoCase(name, "RichEdit20A") == 0;
    }

    // The position; with a number in the buddy, the buddy's number.
    int CurrentPos(bool* error)
    {
        if (error)
            *error = false;
        if (!BuddyShowsNumber())
            return m_pos;
        char text[64] = {};
        ::GetWindowTextA(m_buddy, text, sizeof text);
        // Drops the separators that ShowInBuddy inserts, since strtol would stop at the first
        // comma: "1,234" is read as 1234. In base 16 strtol also accepts the "0x" prefix, so
        // "0x1F" gives 31.
        std::string digits;
        for (const char* p = text; *p; ++p)
            if (*p != ',' && *p != ' ')
                digits += *p;
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, m_base);
        // Text left over after the number, as in "12a", makes the whole text invalid, and the last
        // known position is used.
        if (digits.empty() || (end && *end)) {
            if (error)
                *error = true;
            return m_pos;
        }
        // A number outside the range is pulled to the nearest end and still reported as an error:
        // "150" in 0 to 100 returns 100. The result is stored, so reading the position can change
        // m_pos.
        const int clamped = Clamp(static_cast<int>(value));
        if (error && clamped != value)
            *error = true;
        m_pos = clamped;
        return m_pos;
    }

    void ShowInBuddy()
    {
        if (!BuddyShowsNumber())
            return;
        char text[64];
        if (m_base == 16) {
            std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(m_pos));
        } else {
            std::snprintf(text, sizeof text, "%d", m_pos);
            if (!(Style() & UDS_NOTHOUSANDS)) {
                std::string digits = text;
                // The sign is taken off before grouping; otherwise "-123", four characters long,
                // would become "-,123". Commas go in from the right, so the earlier insert
                // positions stay valid: 1234567 becomes 1234,567 and then 1,234,567.
                const bool negative = !digits.empty() && digits[0] == '-';
                if (negative)
                    digits.erase(0, 1);
                for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
                    digits.insert(static_cast<size_t>(i), ",");
                std::snprintf(text, sizeof text, "%s%s", negative ? "-" : "", digits.c_str());
            }
        }
        ::SetWindowTextA(m_buddy, text);
    }

    void SetBuddy(HWND buddy)
    {
        // The old buddy is released first, even if the same window is set again, so that its
        // procedure is restored before it is read below.
        ReleaseBuddy();
        m_buddy = buddy && ::IsWindow(buddy) ? buddy : nullptr;
        if (!m_buddy)
            return;
        if (Style() & UDS_ARROWKEYS) {
            const LONG_PTR old = ::GetWindowLongPtrA(m_buddy, GWLP_WNDPROC);
            // BuddyProc may already be in place, for instance for another up-down control. Storing
            // it as the previous procedure would make it call itself without end, so then only the
            // owner changes.
            if (old != reinterpret_cast<LONG_PTR>(&BuddyProc)) {
                ::SetPropA(m_buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(old));
                ::SetWindowLongPtrA(m_buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc));
            }
            ::SetPropA(m_buddy, kBuddyOwnerProp, reinterpret_cast<HANDLE>(hwnd));
        }
        if (Style() & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))
            AlignToBuddy();
        ShowInBuddy();
    }

    void ReleaseBuddy()
    {
        if (!m_buddy || !::IsWindow(m_buddy)) {
            m_buddy = nullptr;
            return;
        }
        // Another up-down control may have taken this buddy over since; its hook is then left
        // alone.
        if (::GetPropA(m_buddy, kBuddyOwnerProp) == reinterpret_cast<HANDLE>(hwnd)) {
            ::RemovePropA(m_buddy, kBuddyOwnerProp);
            // Our procedure stays in place when another one was put over it;
            // it passes everything on once it has no owner.
            if (::GetWindowLongPtrA(m_buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyProc)) {
                if (HANDLE old = ::GetPropA(m_buddy, kBuddyProcProp)) {
                    ::SetWindowLongPtrA(m_buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
                    ::RemovePropA(m_buddy, kBuddyProcProp);
                }
            }
        }
        m_buddy = nullptr;
    }

    // Puts the control inside the right (left) edge of the buddy, the buddy
    // narrower by the control's width.
    void AlignToBuddy()
    {
        // The rectangles below are in the parent's coordinates, so both windows must be its
        // children.
        HWND parent = ::GetParent(hwnd);
        if (!parent || ::GetParent(m_buddy) != parent)
            return;
        RECT buddy{};
        ::GetWindowRect(m_buddy, &buddy);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddy), 2);
        RECT self{};
        ::GetWindowRect(hwnd, &self);
        // Example: a buddy from 10 to 110 and a control 16 wide. The buddy becomes 100 - 16 + 2 =
        // 86 wide. Aligned right, it spans 10 to 96 and the control 94 to 110; aligned left, the
        // control spans 10 to 26 and the buddy 24 to 110.
        const int width = std::max(1, static_cast<int>(self.right - self.left));
        const int height = buddy.bottom - buddy.top;
        // The control covers the buddy's 2-pixel border on that side.
        const int overlap = 2;
        if (Style() & UDS_ALIGNLEFT) {
            ::SetWindowPos(hwnd, nullptr, buddy.left, buddy.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            ::SetWindowPos(m_buddy, nullptr, buddy.left + width - overlap, buddy.top, buddy.right - buddy.left - width + overlap,
                           height, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            ::SetWindowPos(m_buddy, nullptr, buddy.left, buddy.top, buddy.right - buddy.left - width + overlap, height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            ::SetWindowPos(hwnd, nullptr, buddy.right - width, buddy.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    int Increment() const
    {
        // The acceleration table: after nSec seconds of holding, nInc a step
        // (the repeat timer runs at about 20 steps a second).
        int inc = 1;
        // The last entry whose time has passed wins, so the table must be in rising order of nSec.
        // With {0,1} and {2,5}, tick 39 still steps by 1 and tick 40 by 5.
        const int seconds = m_repeats / 20;
        for (const UDACCEL& accel : m_accel)
            if (seconds >= static_cast<int>(accel.nSec))
                inc = static_cast<int>(accel.nInc);
        return inc;
    }

    void Scroll(UINT code, int pos) { NotifyScroll(!Horizontal(), code, pos); }

    // One step up (+1) or down (-1).
    void Step(int direction)
    {
        const int from = CurrentPos(nullptr);
        int delta = direction * Increment();
        // The up button moves towards m_upper, whichever end is larger. In the default range of
        // 100 down to 0 it therefore lowers the number.
        if (m_upper < m_lower)
            delta = -delta;
        NMUPDOWN nm{};
        nm.iPos = from;
        nm.iDelta = delta;
        if (Notify(nm.hdr, UDN_DELTAPOS) != 0)
            return;
        // The parent may have changed iDelta in its answer, so it is read back. The range is also
        // read only now, after the parent has run.
        delta = nm.iDelta;
        const int low = std::min(m_lower, m_upper);
        const int high = std::max(m_lower, m_upper);
        int to = from + delta;
        // Wrapping jumps to the opposite end and does not carry the remainder: in 0 to 100, 98
        // plus 5 gives 0, not 2.
        if (to > high || to < low) {
            if (Style() & UDS_WRAP)
                to = to > high ? low : high;
            else
                to = std::clamp(to, low, high);
        }
        // At an end without wrapping nothing moves, so the parent gets no scroll message.
        if (to == from)
            return;
        m_pos = to;
        ShowInBuddy();
        Scroll(SB_THUMBPOSITION, m_pos);
    }

    void OnButtonDown(POINT pt)
    {
        if (!Enabled())
            return;
        const RECT up = ButtonRect(+1);
        m_pressed = ::PtInRect(&up, pt) ? +1 : -1;
        m_repeats = 0;
        ::SetCapture(hwnd);
        // With the focus in the buddy, the user can type or use the arrow keys there right after a
        // click.
        if (m_buddy && ::IsWindow(m_buddy) && ::IsWindowEnabled(m_buddy))
            ::SetFocus(m_buddy);
        Redraw();
        Step(m_pressed);
        // Step runs the parent's handlers, which may take the capture away and so end the press;
        // the repeat timer must not start then.
        if (m_pressed != 0)
            ::SetTimer(hwnd, kRepeatTimer, 400, nullptr);
    }

    void OnButtonUp()
    {
        ::KillTimer(hwnd, kRepeatTimer);
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to Handle. With
        // m_pressed still set, that would enter OnButtonUp a second time and send SB_ENDSCROLL
        // twice.
        m_pressed = 0;
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        EndScroll();
        Redraw();
    }
};

// Runs in place of the buddy's own procedure. Up and down keys go to the owner, and whatever the
// owner does not use goes on to the previous procedure.
LRESULT BuddyProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both are read at the start, so the previous procedure can still be called at the end when
    // WM_NCDESTROY has removed the properties.
    const auto old = reinterpret_cast<WNDPROC>(::GetPropA(hWnd, kBuddyProcProp));
    HWND owner = static_cast<HWND>(::GetPropA(hWnd, kBuddyOwnerProp));
    if (owner && ::IsWindow(owner) && (message == WM_KEYDOWN || message == WM_KEYUP) &&
        (wParam == VK_UP || wParam == VK_DOWN)) {
        if (auto* self = reinterpret_cast<UpDownWindow*>(::GetWindowLongPtrA(owner, 0))) {
            if (message == WM_KEYDOWN && self->OnArrowKey(static_cast<UINT>(wParam)))
                return 0;
            if (message == WM_KEYUP && (self->Style() & UDS_ARROWKEYS)) {
                self->EndScroll();
                return 0;
            }
        }
    }
    if (message == WM_GETDLGCODE && owner && ::IsWindow(owner)) {
        // The buddy's own answer is kept and the arrows added; otherwise a dialog would use them
        // to move the focus and the buddy would not see them.
        const LRESULT code = old ? ::CallWindowProcA(old, hWnd, message, wParam, lParam) : 0;
        return code | DLGC_WANTARROWS;
    }
    if (message == WM_NCDESTROY) {
        ::RemovePropA(hWnd, kBuddyProcProp);
        ::RemovePropA(hWnd, kBuddyOwnerProp);
    }
    return old ? ::CallWindowProcA(old, hWnd, message, wParam, lParam) : ::DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

void RegisterUpDownClass()
{
    // CS_DBLCLKS turns the second of two quick clicks into WM_LBUTTONDBLCLK, which is why Handle
    // treats that message as a press too.
    RegisterControlClass(UPDOWN_CLASSA, &ControlProc<UpDownWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
