// The track bar ("msctls_trackbar32", the slider): a thumb on a channel
// between a minimum and a maximum, tick marks, an optional selection range.
// The user's acts go to the parent as WM_HSCROLL / WM_VSCROLL with the TB_
// codes (the thumb moves first); TBM_SETPOS moves it without notice.

#include <algorithm>
#include <set>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Turns slider messages into a position, pixels and notices to the parent. Handle reads and
// changes the fields, and Paint draws from them; Offset maps a position to pixels and PosAt maps
// pixels back, so drawing and mouse handling share one scale. A press on the thumb starts a drag,
// a press elsewhere pages towards that point by timer, and both finish in OnButtonUp. Keys and
// paging go through MoveTo, which stores the new position before it notifies. m_pos is put back
// into the range whenever the range changes.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kThumbBreadth = 20;  // across the channel
constexpr int kThumbLength = 10;   // along it
constexpr int kMargin = 8;         // from the ends to the channel

class TrackBarWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TBM_GETPOS:
            return m_pos;
        case TBM_SETPOS:
            // A position outside the range is stored as the nearest end: 150 in 0..100 becomes
            // 100.
            m_pos = Clamp(static_cast<int>(lParam));
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETRANGEMIN:
            return m_min;
        case TBM_GETRANGEMAX:
            return m_max;
        case TBM_SETRANGE:
            // The casts to short keep the sign, so 0xFFCE is -50. Ends beyond 16 bits need
            // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            m_min = static_cast<short>(LOWORD(lParam));
            m_max = static_cast<short>(HIWORD(lParam));
            RangeChanged(wParam != 0);
            return 0;
        case TBM_SETRANGEMIN:
            m_min = static_cast<int>(lParam);
            RangeChanged(wParam != 0);
            return 0;
        case TBM_SETRANGEMAX:
            m_max = static_cast<int>(lParam);
            RangeChanged(wParam != 0);
            return 0;
        case TBM_SETTICFREQ:
            // The frequency divides in AutoTics and steps the loop in PaintTics, so a 0 would fail
            // in one and hang the other.
            m_ticFreq = std::max(1, static_cast<int>(wParam));
            Redraw();
            return 0;
        case TBM_SETTIC:
            // The two ends are refused because PaintTics draws them itself. A tick set twice is
            // stored once and still answers TRUE.
            if (static_cast<int>(lParam) <= m_min || static_cast<int>(lParam) >= m_max)
                return FALSE;
            m_tics.insert(static_cast<int>(lParam));
            Redraw();
            return TRUE;
        case TBM_GETTIC: {
            // Indexes count the stored ticks in ascending order, so 0 is the lowest tick inside
            // the range, not the minimum.
            if (wParam >= m_tics.size())
                return -1;
            auto it = m_tics.begin();
            std::advance(it, static_cast<long>(wParam));
            return *it;
        }
        case TBM_CLEARTICS:
            m_tics.clear();
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETNUMTICS:
            if (Style() & TBS_NOTICKS)
                return 0;
            // The 2 stands for the ticks at both ends. A range of 0..100 with frequency 10 gives 2
            // + 9 = 11.
            return static_cast<LRESULT>(2 + ((Style() & TBS_AUTOTICKS) ? AutoTics() : static_cast<int>(m_tics.size())));
        case TBM_GETTICPOS: {
            if (wParam >= m_tics.size())
                return -1;
            auto it = m_tics.begin();
            std::advance(it, static_cast<long>(wParam));
            return Offset(*it);
        }
        case TBM_SETSEL:
            m_selStart = static_cast<short>(LOWORD(lParam));
            m_selEnd = static_cast<short>(HIWORD(lParam));
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETSELSTART:
            m_selStart = static_cast<int>(lParam);
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETSELEND:
            m_selEnd = static_cast<int>(lParam);
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETSELSTART:
            return m_selStart;
        case TBM_GETSELEND:
            return m_selEnd;
        case TBM_CLEARSEL:
            // -1 in both fields stands for no selection.
            m_selStart = m_selEnd = -1;
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETPAGESIZE: {
            // Read before the change, so the caller gets the size that was in effect, even the
            // derived one: 20 for 0..100. Storing a negative size brings the derived one back.
            const int old = PageSize();
            m_pageSize = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETPAGESIZE:
            return PageSize();
        case TBM_SETLINESIZE: {
            const int old = m_lineSize;
            m_lineSize = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETLINESIZE:
            return m_lineSize;
        case TBM_GETTHUMBRECT:
            if (auto* rect = reinterpret_cast<RECT*>(lParam))
                *rect = ThumbRect(m_pos);
            return 0;
        case TBM_GETCHANNELRECT:
            if (auto* rect = reinterpret_cast<RECT*>(lParam)) {
                // Given in horizontal terms, as the system does.
                *rect = ChannelRect();
            }
            return 0;
        case TBM_SETTHUMBLENGTH:
            // ChannelRect places the channel by this breadth too, so a new value moves the channel
            // as well as resizing the thumb.
            m_thumbBreadth = std::max(4, static_cast<int>(wParam));
            Redraw();
            return 0;
        case TBM_GETTHUMBLENGTH:
            return m_thumbBreadth;
        case WM_GETDLGCODE:
            // Without this a dialog would take the arrow keys to move the focus between controls.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A quick second press arrives as WM_LBUTTONDBLCLK; sharing the case lets fast clicks
            // page each time.
            OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_MOUSEMOVE:
            if (m_dragging)
                OnDrag(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // OnButtonUp releases the capture, which sends WM_CAPTURECHANGED back here at once. By
            // then both marks are cleared, so the end is reported once.
            if (m_dragging || m_repeatCode >= 0)
                OnButtonUp();
            return 0;
        case WM_TIMER:
            // Once the thumb has reached the target, further ticks do nothing while the button
            // stays down.
            if (wParam == kRepeatTimer && m_repeatCode >= 0)
                PageTowards(m_repeatTarget);
            return 0;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_KEYUP:
            // The codes from VK_PRIOR to VK_DOWN are consecutive and are just the keys OnKey acts
            // on: paging, End, Home and the arrows.
            if (wParam >= VK_PRIOR && wParam <= VK_DOWN)
                Scroll(TB_ENDTRACK, m_pos);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            Redraw();
            return Default(message, wParam, lParam);
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        // Painting goes from back to front, so the thumb covers the channel.
        const RECT client = FillWithParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        RECT channel = ChannelRect();
        ::DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT);
        if ((Style() & TBS_ENABLESELRANGE) && m_selStart >= 0 && m_selEnd > m_selStart) {
            RECT sel = channel;
            ::InflateRect(&sel, -2, -2);
            if (Vertical()) {
                sel.top = Offset(m_selStart);
                sel.bottom = Offset(m_selEnd);
            } else {
                sel.left = Offset(m_selStart);
                sel.right = Offset(m_selEnd);
            }
            ::FillRect(hdc, &sel, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        if (!(Style() & TBS_NOTICKS))
            PaintTics(hdc);
        if (!(Style() & TBS_NOTHUMB)) {
            RECT thumb = ThumbRect(m_pos);
            ::FillRect(hdc, &thumb, ::GetSysColorBrush(m_dragging ? COLOR_3DLIGHT : COLOR_BTNFACE));
            ::DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
        }
        if (Focused()) {
            RECT focus = client;
            ::DrawFocusRect(hdc, &focus);
        }
    }

private:
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_ticFreq = 1;
    // Sorted and without duplicates, which gives TBM_GETTIC its ascending order.
    std::set<int> m_tics;
    int m_selStart = -1;
    int m_selEnd = -1;
    int m_pageSize = -1;  // -1: a fifth of the range
    int m_lineSize = 1;
    int m_thumbBreadth = kThumbBreadth;
    bool m_dragging = false;
    // Pixels from the thumb's centre to the point where it was grabbed; OnDrag subtracts them so
    // the thumb does not jump to the mouse.
    int m_grab = 0;
    // -1 while no paging runs. Zero cannot mark that, because TB_LINEUP is 0 and the tests accept
    // codes from 0 up.
    int m_repeatCode = -1;
    int m_repeatTarget = 0;

    bool Vertical() const { return (Style() & TBS_VERT) != 0; }
    // std::clamp needs its low bound not above its high one. With the ends reversed, as when they
    // are set one by one, the result is m_min.
    int Clamp(int pos) const { return std::clamp(pos, m_min, std::max(m_min, m_max)); }
    // At least 1 when derived, so that a range such as 0..3, whose fifth is 0, can still be paged.
    // A stored 0 is used as it is.
    int PageSize() const { return m_pageSize >= 0 ? m_pageSize : std::max(1, (m_max - m_min) / 5); }
    // The - 1 leaves out a tick on the maximum: 0..100 by 10 gives 99 / 10 = 9, the ticks 10 to
    // 90.
    int AutoTics() const { return m_max > m_min ? std::max(0, (m_max - m_min - 1) / m_ticFreq) : 0; }

    void RangeChanged(bool redraw)
    {
        m_pos = Clamp(m_pos);
        if (redraw)
            Redraw();
    }

    int Along() const
    {
        const RECT c = Client();
        return Vertical() ? c.bottom - c.top : c.right - c.left;
    }

    // The channel: along the whole length less the margins, centred across
    // (or to the side away from the ticks).
    RECT ChannelRect() const
    {
        const RECT c = Client();
        const int breadth = Vertical() ? c.right - c.left : c.bottom - c.top;
        int centre = breadth / 2;
        // Ticks on one side push the channel to the other. With a thumb breadth of 20 the centre
        // lies 12 pixels from the top, or with TBS_TOP in a height of 40 at 40 - 10 - 2 = 28.
        if (!(Style() & (TBS_BOTH | TBS_NOTICKS)))
            centre = (Style() & TBS_TOP) ? breadth - m_thumbBreadth / 2 - 2 : m_thumbBreadth / 2 + 2;
        // Keeps the channel's far edge inside a thin control: in a breadth of 10 the centre drops
        // from 12 to 8.
        centre = std::min(centre, breadth - 2);
        if (Vertical())
            return RECT{c.left + centre - 2, c.top + kMargin, c.left + centre + 2, c.bottom - kMargin};
        return RECT{c.left + kMargin, c.top + centre - 2, c.right - kMargin, c.top + centre + 2};
    }

    // Pixel offset along the control of a position.
    int Offset(int pos) const
    {
        // A control 216 long leaves 200 between the margins, so position 50 of 0..100 lies at 8 +
        // 100 = 108.
        const int length = Along() - 2 * kMargin;
        // An empty range or a control shorter than its margins has no scale; the test also keeps
        // the division below from a zero divisor.
        if (m_max <= m_min || length <= 0)
            return kMargin;
        // Multiplied in 64 bits, since length times a wide range can pass the limits of int.
        return kMargin + static_cast<int>(static_cast<long long>(length) * (pos - m_min) / (m_max - m_min));
    }

    // The inverse of Offset, rounded to the nearest position: at length 200 and range 0..100,
    // offset 109 gives (10100 + 100) / 200 = 51. Division cuts towards zero, so the half is
    // subtracted for points before the channel. The clamp then handles points beyond either end.
    int PosAt(int offset) const
    {
        const int length = Along() - 2 * kMargin;
        if (m_max <= m_min || length <= 0)
            return m_min;
        const long long scaled = static_cast<long long>(offset - kMargin) * (m_max - m_min);
        return Clamp(m_min + static_cast<int>((scaled + (scaled >= 0 ? length / 2 : -length / 2)) / length));
    }

    RECT ThumbRect(int pos) const
    {
        // The thumb is centred on the channel across and on the position along, so at offset 108
        // it spans 103 to 113.
        const RECT channel = ChannelRect();
        const int at = Offset(pos);
        if (Vertical()) {
            const int centre = (channel.left + channel.right) / 2;
            return RECT{centre - m_thumbBreadth / 2, at - kThumbLength / 2, centre + m_thumbBreadth / 2, at + kThumbLength / 2};
        }
        const int centre = (channel.top + channel.bottom) / 2;
        return RECT{at - kThumbLength / 2, centre - m_thumbBreadth / 2, at + kThumbLength / 2, centre + m_thumbBreadth / 2};
    }

    void PaintTic(HDC hdc, int pos, int length)
    {
        // Just the edges across the channel are used, and these are the same for every position;
        // m_min is merely a convenient one.
        const RECT thumb = ThumbRect(m_min);
        const int at = Offset(pos);
        const bool both = (Style() & TBS_BOTH) != 0;
        const bool before = (Style() & TBS_TOP) != 0;  // TBS_LEFT for vertical ones
        if (Vertical()) {
            if (both || !before) {
                ::MoveToEx(hdc, thumb.right + 2, at, nullptr);
                ::LineTo(hdc, thumb.right + 2 + length, at);
            }
            if (both || before) {
                ::MoveToEx(hdc, thumb.left - 2, at, nullptr);
                ::LineTo(hdc, thumb.left - 2 - length, at);
            }
        } else {
            if (both || !before) {
                ::MoveToEx(hdc, at, thumb.bottom + 2, nullptr);
                ::LineTo(hdc, at, thumb.bottom + 2 + length);
            }
            if (both || before) {
                ::MoveToEx(hdc, at, thumb.top - 2, nullptr);
                ::LineTo(hdc, at, thumb.top - 2 - length);
            }
        }
    }

    void PaintTics(HDC hdc)
    {
        HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
        // The old pen is put back before the new one is deleted, since a pen should not be deleted
        // while a device context holds it.
        HGDIOBJ old = ::SelectObject(hdc, pen);
        PaintTic(hdc, m_min, 4);
        PaintTic(hdc, m_max, 4);
        if (Style() & TBS_AUTOTICKS) {
            // Starts one step in and stops short of the maximum, as both ends are already drawn,
            // and longer.
            for (int pos = m_min + m_ticFreq; pos < m_max; pos += m_ticFreq)
                PaintTic(hdc, pos, 3);
        } else {
            for (int pos : m_tics)
                PaintTic(hdc, pos, 3);
        }
        ::SelectObject(hdc, old);
        ::DeleteObject(pen);
    }

    void Scroll(UINT code, int pos) { NotifyScroll(Vertical(), code, pos); }

    // The parent is told even when the position stays put, so a Right key at the maximum still
    // sends TB_LINEDOWN.
    void MoveTo(int pos, UINT code)
    {
        pos = Clamp(pos);
        if (pos != m_pos) {
            m_pos = pos;
            Redraw();
        }
        Scroll(code, m_pos);
    }

    void OnKey(UINT key)
    {
        if (!Enabled())
            return;
        switch (key) {
        case VK_LEFT:
        case VK_UP: MoveTo(m_pos - m_lineSize, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: MoveTo(m_pos + m_lineSize, TB_LINEDOWN); break;
        case VK_PRIOR: MoveTo(m_pos - PageSize(), TB_PAGEUP); break;
        case VK_NEXT: MoveTo(m_pos + PageSize(), TB_PAGEDOWN); break;
        case VK_HOME: MoveTo(m_min, TB_TOP); break;
        case VK_END: MoveTo(m_max, TB_BOTTOM); break;
        default: break;
        }
    }

    // Moves one page but not past the target: from 30 to 65 with a page of 20 the stops are 50 and
    // 65.
    void PageTowards(int target)
    {
        if (target < m_pos)
            MoveTo(std::max(target, m_pos - PageSize()), TB_PAGEUP);
        else if (target > m_pos)
            MoveTo(std::min(target, m_pos + PageSize()), TB_PAGEDOWN);
    }

    void OnButtonDown(POINT pt)
    {
        if (!Enabled())
            return;
        ::SetFocus(hwnd);
        ::SetCapture(hwnd);
        const RECT thumb = ThumbRect(m_pos);
        const int along = Vertical() ? pt.y : pt.x;
        if (::PtInRect(&thumb, pt)) {
            m_dragging = true;
            // With the centre at 108 and the press at 111 this is 3, and the thumb stays 3 pixels
            // behind the mouse.
            m_grab = along - Offset(m_pos);
            Redraw();
            return;
        }
        m_repeatCode = along < Offset(m_pos) ? TB_PAGEUP : TB_PAGEDOWN;
        m_repeatTarget = PosAt(along);
        // The first page is immediate; the timer set next repeats it every 200 ms while the button
        // is held.
        PageTowards(m_repeatTarget);
        ::SetTimer(hwnd, kRepeatTimer, 200, nullptr);
    }

    void OnDrag(POINT pt)
    {
        const int pos = PosAt((Vertical() ? pt.y : pt.x) - m_grab);
        // Mouse moves within the same position send nothing.
        if (pos != m_pos) {
            m_pos = pos;
            Redraw();
            Scroll(TB_THUMBTRACK, m_pos);
        }
    }

    void OnButtonUp()
    {
        // Kept in a local because the marks must be cleared before ReleaseCapture, which calls
        // back into Handle.
        const bool dragged = m_dragging;
        m_dragging = false;
        if (m_repeatCode >= 0) {
            ::KillTimer(hwnd, kRepeatTimer);
            m_repeatCode = -1;
        }
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        // A drag ends with TB_THUMBPOSITION and then TB_ENDTRACK; paging sends just the latter.
        if (dragged)
            Scroll(TB_THUMBPOSITION, m_pos);
        Scroll(TB_ENDTRACK, m_pos);
        NMHDR nm{};
        Notify(nm, NM_RELEASEDCAPTURE);
        Redraw();
    }
};

}  // namespace

void RegisterTrackBarClass()
{
    RegisterControlClass(TRACKBAR_CLASSA, &ControlProc<TrackBarWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
