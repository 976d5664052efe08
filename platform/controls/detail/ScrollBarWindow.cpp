// The scroll bar control (horizontal, vertical, size box): it reports the
// user's acts to its parent as WM_HSCROLL / WM_VSCROLL and moves only when
// told (SetScrollPos, SetScrollInfo, SBM_*).

#include <algorithm>
#include <tuple>

#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Timer id that WM_TIMER checks for, so a tick from another timer on this window never scrolls.
constexpr UINT_PTR kRepeatTimer = 1;

// Pointer and key input becomes notifications sent through Scroll, and none of it writes m_pos;
// only the SBM_ messages do that, each passing the value through Clamp. A press either starts a
// drag (m_tracking) or an arrow or page repeat (m_repeatCode), and OnButtonUp ends both. Paint and
// the hit test share ArrowRect's sizes and ThumbRect, so what is drawn is what can be clicked.
class ScrollBarWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case SBM_SETPOS: {
            const int old = m_pos;
            // A position outside the range is pulled in rather than refused; the caller gets the
            // previous position back.
            m_pos = Clamp(static_cast<int>(wParam));
            if (lParam)
                Redraw();
            return old;
        }
        case SBM_GETPOS:
            return m_pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            const int old = m_pos;
            m_min = static_cast<int>(wParam);
            m_max = static_cast<int>(lParam);
            // The old position may lie outside the new range, so it is clamped again before
            // anything draws or reports it.
            m_pos = Clamp(m_pos);
            if (message == SBM_SETRANGEREDRAW)
                Redraw();
            return old;
        }
        case SBM_GETRANGE:
            // Either pointer may be null when the caller wants only the other bound.
            if (wParam)
                *reinterpret_cast<int*>(wParam) = m_min;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = m_max;
            return 0;
        case SBM_ENABLE_ARROWS:
            m_disabledArrows = static_cast<UINT>(wParam);
            Redraw();
            return TRUE;
        case SBM_SETSCROLLINFO: {
            const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!info)
                return m_pos;
            // Snapshot for the repaint test below. It is compared after clamping, so asking for
            // 500 when the position already sits at its upper limit counts as no change.
            const auto before = std::make_tuple(m_min, m_max, m_page, m_pos);
            if (info->fMask & SIF_RANGE) {
                m_min = info->nMin;
                m_max = info->nMax;
            }
            if (info->fMask & SIF_PAGE)
                m_page = info->nPage;
            if (info->fMask & SIF_POS)
                m_pos = info->nPos;
            // Clamping waits until range, page and position are all stored, so a position sent
            // together with a wider range is judged by the new limits and not the old ones.
            m_pos = Clamp(m_pos);
            // Only a change repaints: owners set the same values on every
            // message, and a repaint that asks the owner for its colours
            // would otherwise never end.
            if (wParam && before != std::make_tuple(m_min, m_max, m_page, m_pos))
                Redraw();
            return m_pos;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!info)
                return FALSE;
            if (info->fMask & SIF_RANGE) {
                info->nMin = m_min;
                info->nMax = m_max;
            }
            if (info->fMask & SIF_PAGE)
                info->nPage = m_page;
            if (info->fMask & SIF_POS)
                info->nPos = m_pos;
            // During a drag the owner can read the full int position under the pointer here; at
            // other times it gets the settled one.
            if (info->fMask & SIF_TRACKPOS)
                info->nTrackPos = m_tracking ? m_trackPos : m_pos;
            return TRUE;
        }
        case WM_GETDLGCODE:
            // Without this a dialog would take the arrow keys to move the focus, and WM_KEYDOWN
            // would not see them.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so the second press of a quick pair arrives as a double click;
        // handled as a plain press, fast clicking keeps scrolling.
        case WM_LBUTTONDBLCLK:
            OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_MOUSEMOVE:
            if (m_tracking)
                OnThumbMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp();
            return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture ends the gesture just as a release does. OnButtonUp clears both
            // states before it lets go of the capture, so the message that ReleaseCapture causes
            // stops at this test.
            if (m_tracking || m_repeatCode >= 0)
                OnButtonUp();
            return 0;
        case WM_TIMER:
            // A tick already queued can still arrive after KillTimer, hence the check that a
            // repeat is running.
            if (wParam == kRepeatTimer && m_repeatCode >= 0)
                Scroll(static_cast<UINT>(m_repeatCode), 0);
            return 0;
        case WM_KEYDOWN:
            switch (wParam) {
            case VK_UP:
            // The line, page and end codes have the same values for both directions, so one set
            // serves horizontal and vertical bars. SB_ENDSCROLL follows each step to make a key
            // press a complete gesture.
            case VK_LEFT: Scroll(SB_LINEUP, 0); Scroll(SB_ENDSCROLL, 0); break;
            case VK_DOWN:
            case VK_RIGHT: Scroll(SB_LINEDOWN, 0); Scroll(SB_ENDSCROLL, 0); break;
            case VK_PRIOR: Scroll(SB_PAGEUP, 0); Scroll(SB_ENDSCROLL, 0); break;
            case VK_NEXT: Scroll(SB_PAGEDOWN, 0); Scroll(SB_ENDSCROLL, 0); break;
            case VK_HOME: Scroll(SB_TOP, 0); Scroll(SB_ENDSCROLL, 0); break;
            case VK_END: Scroll(SB_BOTTOM, 0); Scroll(SB_ENDSCROLL, 0); break;
            default: break;
            }
            return 0;
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        const RECT client = Client();
        // A size box has no arrows, track or thumb, so painting ends here for it.
        if (Style() & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
            ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
            if (Style() & SBS_SIZEGRIP) {
                RECT grip = client;
                ::DrawFrameControl(hdc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
            }
            return;
        }
        HBRUSH brush = ParentBrush(hdc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
        ::FillRect(hdc, &client, brush);
        const bool vertical = Vertical();
        RECT first = ArrowRect(true);
        RECT second = ArrowRect(false);
        // With a single position there is nothing to scroll: both arrows are drawn inactive and
        // the thumb is left out.
        const bool active = Enabled() && m_max > m_min;
        ::DrawFrameControl(hdc, &first, DFC_SCROLL,
                           (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
                               ((!active || (m_disabledArrows & ESB_DISABLE_LTUP)) ? DFCS_INACTIVE : 0) |
                               (m_repeatCode == SB_LINEUP ? DFCS_PUSHED : 0));
        ::DrawFrameControl(hdc, &second, DFC_SCROLL,
                           (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) |
                               ((!active || (m_disabledArrows & ESB_DISABLE_RTDN)) ? DFCS_INACTIVE : 0) |
                               (m_repeatCode == SB_LINEDOWN ? DFCS_PUSHED : 0));
        if (active && ThumbSize() > 0) {
            // While dragging, the thumb follows the pointer even if the owner has not moved m_pos;
            // after the release it is drawn at m_pos again.
            RECT thumb = ThumbRect(m_tracking ? m_trackPos : m_pos);
            ::FillRect(hdc, &thumb, ::GetSysColorBrush(COLOR_BTNFACE));
            ::DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
        }
    }

private:
    int m_min = 0;
    int m_max = 100;
    // Zero means no page size: Clamp then allows positions up to m_max, and ThumbSize falls back
    // to a square thumb.
    UINT m_page = 0;
    int m_pos = 0;
    // Meaningful only while m_tracking is set; kept apart from m_pos because the owner decides
    // whether the drag takes effect.
    int m_trackPos = 0;
    bool m_tracking = false;
    // Distance from the thumb's leading edge to the pointer at the press, so the thumb does not
    // jump under the pointer.
    int m_grabOffset = 0;
    // SB_ code being repeated, or -1 for none; zero cannot mean idle because SB_LINEUP is 0.
    int m_repeatCode = -1;
    UINT m_disabledArrows = 0;

    bool Vertical() const { return (Style() & SBS_VERT) != 0; }

    // The highest position is the one whose page ends on m_max: range 0 to 100 with page 10 stops
    // at 91. A page larger than the range would put that below m_min, so the upper limit is raised
    // to m_min, which std::clamp needs and which leaves m_min as the only position.
    int Clamp(int pos) const
    {
        const int top = m_page > 0 ? m_max - static_cast<int>(m_page) + 1 : m_max;
        return std::clamp(pos, m_min, std::max(m_min, top));
    }

    int Length() const
    {
        const RECT c = Client();
        return Vertical() ? c.bottom - c.top : c.right - c.left;
    }

    int Breadth() const
    {
        const RECT c = Client();
        return Vertical() ? c.right - c.left : c.bottom - c.top;
    }

    // Arrows are square until the bar gets too short, then they share it: 17 wide and 20 long
    // gives two arrows of 10 and no track.
    int ArrowSize() const { return std::min(Breadth(), Length() / 2); }

    RECT ArrowRect(bool first) const
    {
        const RECT c = Client();
        const int a = ArrowSize();
        if (Vertical())
            return first ? RECT{c.left, c.top, c.right, c.top + a} : RECT{c.left, c.bottom - a, c.right, c.bottom};
        return first ? RECT{c.left, c.top, c.left + a, c.bottom} : RECT{c.right - a, c.top, c.right, c.bottom};
    }

    int TrackLength() const { return std::max(0, Length() - 2 * ArrowSize()); }

    // The thumb is never smaller than kMinThumb, however long the range;
    // a track too short for that has no thumb (clicks in it page).
    static constexpr int kMinThumb = 8;

    // The thumb takes the share of the track that the page takes of the range: track 200, range 0
    // to 99, page 10 gives 20. The product is formed in 64 bits, since a large page times the
    // track can exceed an int. The early return also keeps the clamp's lower limit from passing
    // its upper one.
    int ThumbSize() const
    {
        if (TrackLength() < kMinThumb)
            return 0;
        const int range = m_max - m_min + 1;
        int size = m_page > 0 && range > 0 ? static_cast<int>(static_cast<long long>(TrackLength()) * m_page / range)
                                           : Breadth();
        return std::clamp(size, kMinThumb, TrackLength());
    }

    // Maps a position to an offset along the bar, first arrow included. With the ThumbSize
    // example, span is 90 and room is 180, so position 45 lies 90 past the arrow. A span or room
    // of zero or less would break the division or the scale, so the thumb then rests against the
    // arrow.
    int ThumbStart(int pos) const
    {
        const int span = m_max - m_min - (m_page > 0 ? static_cast<int>(m_page) - 1 : 0);
        const int room = TrackLength() - ThumbSize();
        if (span <= 0 || room <= 0)
            return ArrowSize();
        return ArrowSize() + static_cast<int>(static_cast<long long>(room) * (pos - m_min) / span);
    }

    RECT ThumbRect(int pos) const
    {
        const RECT c = Client();
        const int start = ThumbStart(pos);
        if (Vertical())
            return RECT{c.left, c.top + start, c.right, c.top + start + ThumbSize()};
        return RECT{c.left + start, c.top, c.left + start + ThumbSize(), c.bottom};
    }

    // Reverses ThumbStart: 90 past the arrow gives 90 * 90 / 180 = 45. A pointer dragged beyond
    // the track yields a value outside the range, which Clamp brings back to the nearest end.
    int PosFromOffset(int offset) const
    {
        const int span = m_max - m_min - (m_page > 0 ? static_cast<int>(m_page) - 1 : 0);
        const int room = TrackLength() - ThumbSize();
        if (room <= 0 || span <= 0)
            return m_min;
        return Clamp(m_min + static_cast<int>(static_cast<long long>(offset - ArrowSize()) * span / room));
    }

    void Scroll(UINT code, int pos) { NotifyScroll(Vertical(), code, pos); }

    void OnButtonDown(POINT pt)
    {
        if (!Enabled() || m_max <= m_min)
            return;
        const int along = Vertical() ? pt.y : pt.x;
        const RECT thumb = ThumbRect(m_pos);
        const int thumbStart = Vertical() ? thumb.top : thumb.left;
        const int thumbEnd = Vertical() ? thumb.bottom : thumb.right;
        ::SetCapture(hwnd);
        // Arrows are tested before the track. With no thumb, thumbStart equals thumbEnd, so a
        // click in the track always falls into one of the page branches and never starts a drag.
        if (along < ArrowSize()) {
            m_repeatCode = SB_LINEUP;
        } else if (along >= Length() - ArrowSize()) {
            m_repeatCode = SB_LINEDOWN;
        } else if (along < thumbStart) {
            m_repeatCode = SB_PAGEUP;
        } else if (along >= thumbEnd) {
            m_repeatCode = SB_PAGEDOWN;
        } else {
            m_tracking = true;
            m_trackPos = m_pos;
            m_grabOffset = along - thumbStart;
            Redraw();
            return;
        }
        // The first step is sent at once, and the timer repeats it every 100 ms until OnButtonUp.
        Scroll(static_cast<UINT>(m_repeatCode), 0);
        ::SetTimer(hwnd, kRepeatTimer, 100, nullptr);
        Redraw();
    }

    void OnThumbMove(POINT pt)
    {
        const int along = (Vertical() ? pt.y : pt.x) - m_grabOffset;
        const int pos = PosFromOffset(along);
        // Pointer moves that map to the same position are dropped, so the owner hears only of real
        // changes.
        if (pos != m_trackPos) {
            m_trackPos = pos;
            Redraw();
            Scroll(SB_THUMBTRACK, pos);
        }
    }

    void OnButtonUp()
    {
        if (m_tracking) {
            // Cleared before the notification goes out, so a capture change caused by the owner's
            // handler does not report the drag's end a second time.
            m_tracking = false;
            Scroll(SB_THUMBPOSITION, m_trackPos);
        }
        if (m_repeatCode >= 0) {
            ::KillTimer(hwnd, kRepeatTimer);
            m_repeatCode = -1;
        }
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        Scroll(SB_ENDSCROLL, 0);
        Redraw();
    }
};

}  // namespace

void RegisterScrollBarClass()
{
    RegisterControlClass(WC_SCROLLBAR, &ControlProc<ScrollBarWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
