// A window's own scroll bars (WS_VSCROLL, WS_HSCROLL): their state (range,
// page, position, disabled arrows) kept with the window, the Win32
// functions over it, the bar drawn in the frame from it, and the mouse on
// the bar turned into WM_VSCROLL / WM_HSCROLL. SB_CTL goes to the scroll bar
// control's own messages.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/detail/DisplayPeer.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window::detail;

namespace {

// The shortest thumb in pixels, so a huge range still leaves something to grab; LayoutBar goes
// below it only when the track itself is shorter.
constexpr int kMinThumb = 8;

bool IsFrameBar(int nBar) { return nBar == SB_VERT || nBar == SB_HORZ; }

// Any value but SB_VERT gives the horizontal bar, so callers pass just the two frame bars. The
// reference points into the table's record and is used only while TableMutex is held.
FrameScrollBar& BarOf(WindowRecord& record, int nBar) { return nBar == SB_VERT ? record.vScroll : record.hScroll; }

// The largest position: the last page shows the end of the range.
int MaxPos(const SCROLLINFO& si)
{
    // Pages 0 and 1 both leave nMax reachable. For a range of 0 to 99 a page of 10 gives 99 - 9 =
    // 90. A page larger than the range gives nMin, so the result is never below it.
    const int64_t page = std::max<int64_t>(static_cast<int64_t>(si.nPage) - 1, 0);
    return static_cast<int>(std::max<int64_t>(si.nMin, static_cast<int64_t>(si.nMax) - page));
}

// Range first, then the page within the range, then the position within both.
void Apply(SCROLLINFO& cur, const SCROLLINFO& in)
{
    // A reversed range collapses onto its minimum: 10 to 5 is stored as 10 to 10, which keeps nMax
    // >= nMin for the sums below.
    if (in.fMask & SIF_RANGE) {
        cur.nMin = in.nMin;
        cur.nMax = std::max(in.nMin, in.nMax);
    }
    if (in.fMask & SIF_PAGE)
        cur.nPage = in.nPage;
    // Both ends count, so 0 to 99 holds 100 positions. The sum is 64-bit because a range across
    // all of int would overflow 32 bits.
    const int64_t size = static_cast<int64_t>(cur.nMax) - cur.nMin + 1;
    if (static_cast<int64_t>(cur.nPage) > size)
        cur.nPage = static_cast<UINT>(size);
    if (in.fMask & SIF_POS)
        cur.nPos = in.nPos;
    // Runs whatever the mask says, so a new range or page also pulls the old position in: at 90 in
    // 0 to 99, raising the page from 10 to 30 moves it to 70.
    cur.nPos = std::clamp(cur.nPos, cur.nMin, MaxPos(cur));
}

// Whether the bar has anything to scroll (else it is hidden or disabled).
bool Scrollable(const SCROLLINFO& si)
{
    // The page must be smaller than the count of positions: over 0 to 99 a page of 99 scrolls and
    // a page of 100 does not.
    return si.nMax > si.nMin && static_cast<int64_t>(si.nPage) <= static_cast<int64_t>(si.nMax) - si.nMin;
}

DWORD StyleBit(int nBar) { return nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// Sends WM_NCPAINT with 1, meaning the whole frame. This runs the window procedure, which may call
// back into the functions here, so callers release their mutexes first.
void RepaintBars(HWND hWnd)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE));
    if ((style & (WS_VSCROLL | WS_HSCROLL)) && ::IsWindowVisible(hWnd))
        ::SendMessageA(hWnd, WM_NCPAINT, 1, 0);
}

// Sets or clears the style bits; the frame is laid out again when they change.
bool ShowBars(HWND hWnd, DWORD bits, bool show)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE));
    const DWORD wanted = show ? (style | bits) : (style & ~bits);
    // False tells SetScrollInfo that no new frame was laid out and that it must repaint the bar
    // itself.
    if (wanted == style)
        return false;
    ::SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(wanted));
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

// ---------------------------------------------------------------------------
// Geometry, along the bar's axis, in window coordinates.

struct BarLayout {
    bool vertical = true;
    RECT first{};   // the up / left arrow
    RECT second{};  // the down / right arrow
    int trackStart = 0;
    int trackEnd = 0;
    // While false, thumbStart and thumbLength stay 0 and a press on the track is ignored.
    bool hasThumb = false;
    int thumbStart = 0;
    int thumbLength = 0;
};

BarLayout LayoutBar(int nBar, const RECT& bar, const FrameScrollBar& state)
{
    BarLayout l;
    l.vertical = nBar == SB_VERT;
    const int length = l.vertical ? bar.bottom - bar.top : bar.right - bar.left;
    const int thickness = l.vertical ? bar.right - bar.left : bar.bottom - bar.top;
    // Arrows are square until the bar is shorter than two of them, then each takes half: 16 thick
    // and 20 long gives two arrows of 10 and no track. The outer max covers a bar of negative
    // length.
    const int arrow = std::max(0, std::min(thickness, length / 2));
    if (l.vertical) {
        l.first = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
        l.second = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
        l.trackStart = bar.top + arrow;
        l.trackEnd = bar.bottom - arrow;
    } else {
        l.first = RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
        l.second = RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
        l.trackStart = bar.left + arrow;
        l.trackEnd = bar.right - arrow;
    }
    const SCROLLINFO& si = state.info;
    const int track = l.trackEnd - l.trackStart;
    const int maxPos = MaxPos(si);
    // Leaving here with maxPos <= nMin also keeps the division for thumbStart below from dividing
    // by zero.
    if (state.disabledArrows == ESB_DISABLE_BOTH || maxPos <= si.nMin || track <= 0)
        return l;
    const int64_t size = static_cast<int64_t>(si.nMax) - si.nMin + 1;
    // The thumb takes the page's share of the track: a track of 200, range 0 to 99 and page 10
    // give 200 * 10 / 100 = 20 pixels. Without a page it is as long as the bar is thick.
    int thumb = si.nPage ? static_cast<int>(track * static_cast<int64_t>(si.nPage) / size) : thickness;
    // The lower bound shrinks with the track because clamp needs its bounds in order; a track of 5
    // would otherwise be clamped between 8 and 5.
    thumb = std::clamp(thumb, std::min(kMinThumb, track), track);
    if (thumb >= track)
        return l;
    l.hasThumb = true;
    l.thumbLength = thumb;
    // The position is scaled to the pixels the thumb can travel, not to the whole track. With the
    // numbers above, 180 pixels are free and maxPos is 90, so position 45 puts the thumb 90 pixels
    // into the track.
    l.thumbStart = l.trackStart + static_cast<int>(static_cast<int64_t>(track - thumb) * (si.nPos - si.nMin) /
                                                   (static_cast<int64_t>(maxPos) - si.nMin));
    return l;
}

// The position a thumb starting at `thumbStart` stands for.
int PosFromThumb(const BarLayout& l, const SCROLLINFO& si, int thumbStart)
{
    // The reverse of the thumbStart sum in LayoutBar, over the same free pixels.
    const int free = l.trackEnd - l.trackStart - l.thumbLength;
    if (free <= 0)
        return si.nMin;
    // A mouse dragged past either end of the bar holds the thumb at that end.
    const int offset = std::clamp(thumbStart - l.trackStart, 0, free);
    const int64_t span = static_cast<int64_t>(MaxPos(si)) - si.nMin;
    // Adding half the divisor rounds to the nearest position: 91 of 180 free pixels over a span of
    // 90 is 45.5 and gives 46.
    return si.nMin + static_cast<int>((offset * span + free / 2) / free);
}

// The bar's rectangle in window coordinates and its state; false when the
// window is gone or does not show the bar.
bool BarOfWindow(HWND hWnd, int nBar, RECT* bar, FrameScrollBar* state)
{
    // Rectangle and state are copied out under one lock, so callers can lay out the bar and send
    // messages without holding it.
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record || !IsFrameBar(nBar) || !(record->style & StyleBit(nBar)))
        return false;
    // The bar lies just outside the client area, against its right or bottom edge.
    const RECT& c = record->client;
    *bar = nBar == SB_VERT ? RECT{c.right, c.top, c.right + ::GetSystemMetrics(SM_CXVSCROLL), c.bottom}
                           : RECT{c.left, c.bottom, c.right, c.bottom + ::GetSystemMetrics(SM_CYHSCROLL)};
    *state = BarOf(*record, nBar);
    return true;
}

// ---------------------------------------------------------------------------
// Tracking the mouse on a bar (one bar at a time, as there is one mouse).

struct Tracking {
    // Null means that no bar is being tracked.
    HWND hWnd = nullptr;
    int nBar = SB_VERT;
    UINT code = SB_ENDSCROLL;  // the part pressed: SB_LINEUP ... SB_PAGEDOWN, or SB_THUMBTRACK
    int grab = 0;              // the mouse's offset into the thumb
    // The last position reported for the thumb; it is compared on each move and sent again on
    // release.
    int trackPos = 0;
};

// Guards g_track. Functions here copy or replace it under the lock and let go before sending a
// scroll message, since a handler may re-enter them.
std::mutex g_trackMutex;
Tracking g_track;

// The message has only 16 bits for the position, so 70000 arrives as 4464. A handler with a larger
// range reads nTrackPos through GetScrollInfo instead, which is why SetTrackPos comes before the
// thumb messages.
void SendScroll(HWND hWnd, int nBar, UINT code, int pos)
{
    ::SendMessageA(hWnd, nBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                   MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
}

// Changes nTrackPos alone. nPos, and with it the drawn thumb, moves only when the program answers
// the message by setting a position.
void SetTrackPos(HWND hWnd, int nBar, int pos)
{
    std::lock_guard lock(TableMutex());
    if (WindowRecord* record = Find(hWnd))
        BarOf(*record, nBar).info.nTrackPos = pos;
}

POINT WindowPoint(HWND hWnd, POINT screen)
{
    RECT window{};
    ::GetWindowRect(hWnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

// Expects g_track to be cleared already, so the repaint finds no pressed part. The thumb's final
// position goes out before SB_ENDSCROLL, and either handler may destroy the window, hence the
// check before repainting.
void FinishTracking(const Tracking& t)
{
    if (t.code == SB_THUMBTRACK)
        SendScroll(t.hWnd, t.nBar, SB_THUMBPOSITION, t.trackPos);
    SendScroll(t.hWnd, t.nBar, SB_ENDSCROLL, 0);
    if (::IsWindow(t.hWnd))
        RepaintBars(t.hWnd);
}

}  // namespace

namespace tidemark::window::detail {

// Copies the bar's state and the pressed part under their own locks, one after the other, then
// draws with neither held.
void PaintFrameScrollBar(HWND hWnd, HDC dc, int nBar, const RECT& bar)
{
    FrameScrollBar state;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || !IsFrameBar(nBar))
            return;
        state = BarOf(*record, nBar);
    }
    // SB_ENDSCROLL matches neither arrow's code, so it stands for nothing pressed.
    UINT pressed = SB_ENDSCROLL;
    {
        std::lock_guard lock(g_trackMutex);
        if (g_track.hWnd == hWnd && g_track.nBar == nBar)
            pressed = g_track.code;
    }
    const BarLayout l = LayoutBar(nBar, bar, state);
    // The track a shade lighter than the thumb (the usual face and light
    // dither, as one colour).
    const COLORREF face = ::GetSysColor(COLOR_SCROLLBAR);
    const COLORREF light = ::GetSysColor(COLOR_3DHILIGHT);
    HBRUSH track = ::CreateSolidBrush(RGB((GetRValue(face) + GetRValue(light)) / 2, (GetGValue(face) + GetGValue(light)) / 2,
                                          (GetBValue(face) + GetBValue(light)) / 2));
    ::FillRect(dc, &bar, track);
    ::DeleteObject(track);
    // Draws one arrow, pushed when its code is the tracked one. The rectangle is copied because
    // DrawFrameControl takes a RECT it may write to.
    auto arrow = [&](const RECT& r, UINT kind, UINT disabledBit, UINT code) {
        RECT face = r;
        UINT flags = kind;
        if (state.disabledArrows & disabledBit)
            flags |= DFCS_INACTIVE;
        if (pressed == code)
            flags |= DFCS_PUSHED;
        ::DrawFrameControl(dc, &face, DFC_SCROLL, flags);
    };
    // The up and left variants share their values in Win32, as do down and right, so one code and
    // one disable bit serve both directions.
    arrow(l.first, l.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, ESB_DISABLE_LTUP, SB_LINEUP);
    arrow(l.second, l.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, ESB_DISABLE_RTDN, SB_LINEDOWN);
    if (!l.hasThumb)
        return;
    RECT thumb = l.vertical ? RECT{bar.left, l.thumbStart, bar.right, l.thumbStart + l.thumbLength}
                            : RECT{l.thumbStart, bar.top, l.thumbStart + l.thumbLength, bar.bottom};
    ::FillRect(dc, &thumb, ::GetSysColorBrush(COLOR_3DFACE));
    ::DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

// Finds the pressed part by walking along the bar's axis from its start, so each test can rely on
// the earlier ones having failed. Any hit other than HTVSCROLL is taken as the horizontal bar.
void StartScrollBarTracking(HWND hWnd, int hit, POINT screen)
{
    const int nBar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    RECT bar{};
    FrameScrollBar state;
    if (!BarOfWindow(hWnd, nBar, &bar, &state))
        return;
    const BarLayout l = LayoutBar(nBar, bar, state);
    const POINT pt = WindowPoint(hWnd, screen);
    const int at = l.vertical ? pt.y : pt.x;
    Tracking t;
    t.hWnd = hWnd;
    t.nBar = nBar;
    // Starting from the current position means a thumb released without moving reports the
    // position it already had.
    t.trackPos = state.info.nPos;
    if (at < l.trackStart) {
        // Returns before g_track is stored, so a disabled arrow is neither drawn pushed nor
        // tracked.
        if (state.disabledArrows & ESB_DISABLE_LTUP)
            return;
        t.code = SB_LINEUP;
    } else if (at >= l.trackEnd) {
        if (state.disabledArrows & ESB_DISABLE_RTDN)
            return;
        t.code = SB_LINEDOWN;
    } else if (!l.hasThumb) {
        return;  // nothing to scroll: the track does nothing
    } else if (at < l.thumbStart) {
        t.code = SB_PAGEUP;
    } else if (at >= l.thumbStart + l.thumbLength) {
        t.code = SB_PAGEDOWN;
    } else {
        t.code = SB_THUMBTRACK;
        // Keeps the grabbed point under the mouse: a thumb at 106 pressed at 112 gives 6, which
        // later moves subtract before working out the position.
        t.grab = at - l.thumbStart;
    }
    {
        // Stored before the first message, so a repaint caused by the handler already shows the
        // arrow pushed.
        std::lock_guard lock(g_trackMutex);
        g_track = t;
    }
    // Arrows and the track scroll on the press; the thumb when it moves.
    if (t.code != SB_THUMBTRACK)
        SendScroll(hWnd, nBar, t.code, 0);
    if (::IsWindow(hWnd))
        RepaintBars(hWnd);
}

void EndScrollBarTracking(HWND hWnd)
{
    Tracking t;
    {
        std::lock_guard lock(g_trackMutex);
        // An idle g_track also has a null window, so a null hWnd would match it without the second
        // test.
        if (g_track.hWnd != hWnd || !hWnd)
            return;
        // Taken and cleared in one step under the lock, so a second call for the same press
        // returns early.
        t = std::exchange(g_track, Tracking{});
    }
    // Set before the closing messages so that their handlers can read it in full. For an arrow or
    // page press it simply falls back to the current position.
    SetTrackPos(hWnd, t.nBar, t.code == SB_THUMBTRACK ? t.trackPos : ::GetScrollPos(hWnd, t.nBar));
    FinishTracking(t);
}

// True means a bar owns the mouse, even when nothing scrolls; false leaves the event to the
// caller.
bool ScrollBarTrackingMouse(POINT screen, bool release)
{
    Tracking t;
    {
        std::lock_guard lock(g_trackMutex);
        if (!g_track.hWnd)
            return false;
        // The window was destroyed during the press; dropping the tracking here frees the mouse
        // again.
        if (!::IsWindow(g_track.hWnd)) {
            g_track = Tracking{};
            return false;
        }
        t = g_track;
    }
    if (release) {
        EndScrollBarTracking(t.hWnd);
        return true;
    }
    if (t.code != SB_THUMBTRACK)
        return true;  // a pressed arrow or track page waits for the release
    RECT bar{};
    FrameScrollBar state;
    // A bar hidden during the drag stays tracked until the release, but sends nothing.
    if (!BarOfWindow(t.hWnd, t.nBar, &bar, &state))
        return true;
    // Laid out afresh on each move, as the program may have changed the range or page in answer to
    // the last message.
    const BarLayout l = LayoutBar(t.nBar, bar, state);
    if (!l.hasThumb)
        return true;
    const POINT pt = WindowPoint(t.hWnd, screen);
    const int pos = PosFromThumb(l, state.info, (l.vertical ? pt.y : pt.x) - t.grab);
    // Several pixels can stand for one position; a message goes out only when the position
    // changes.
    if (pos == t.trackPos)
        return true;
    {
        std::lock_guard lock(g_trackMutex);
        // The lock was released since the copy, so the press may have ended or moved to another
        // window meanwhile.
        if (g_track.hWnd != t.hWnd)
            return true;
        g_track.trackPos = pos;
    }
    SetTrackPos(t.hWnd, t.nBar, pos);
    SendScroll(t.hWnd, t.nBar, SB_THUMBTRACK, pos);
    return true;
}

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// The Win32 functions

int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    if (!lpsi)
        return 0;
    if (nBar == SB_CTL)
        return static_cast<int>(::SendMessageA(hWnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                               reinterpret_cast<LPARAM>(lpsi)));
    if (!IsFrameBar(nBar))
        return 0;
    SCROLLINFO now{};
    UINT arrowsBefore = 0;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return 0;
        FrameScrollBar& bar = BarOf(*record, nBar);
        Apply(bar.info, *lpsi);
        // Outside a drag the two positions agree; during one, the next thumb move sets nTrackPos
        // again.
        bar.info.nTrackPos = bar.info.nPos;
        // The rest works on copies after unlocking, because EnableScrollBar takes TableMutex
        // itself and ShowBars lays out the frame again.
        now = bar.info;
        arrowsBefore = bar.disabledArrows;
    }
    bool frameChanged = false;
    // A change of position alone never shows or hides the bar.
    if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar shows while it has something to scroll; SIF_DISABLENOSCROLL
        // keeps it, disabled, instead.
        const bool scrollable = Scrollable(now);
        if (lpsi->fMask & SIF_DISABLENOSCROLL) {
            frameChanged = ShowBars(hWnd, StyleBit(nBar), true);
            const UINT arrows = scrollable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
            if (arrows != arrowsBefore)
                ::EnableScrollBar(hWnd, static_cast<UINT>(nBar), arrows);
        } else {
            frameChanged = ShowBars(hWnd, StyleBit(nBar), scrollable);
        }
    }
    // A frame laid out again by ShowBars needs no second repaint.
    if (redraw && !frameChanged)
        RepaintBars(hWnd);
    // The position after clamping, not the one asked for: 95 in a range of 0 to 99 with page 10
    // returns 90.
    return now.nPos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!lpsi)
        return FALSE;
    if (nBar == SB_CTL)
        return static_cast<BOOL>(::SendMessageA(hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    // A mask that asks for no field fails instead of succeeding with nothing filled in.
    if (!IsFrameBar(nBar) || !(lpsi->fMask & SIF_ALL))
        return FALSE;
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record)
        return FALSE;
    const SCROLLINFO& si = BarOf(*record, nBar).info;
    // Fields whose bit is not set keep the caller's values.
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = si.nMin;
        lpsi->nMax = si.nMax;
    }
    if (lpsi->fMask & SIF_PAGE)
        lpsi->nPage = si.nPage;
    if (lpsi->fMask & SIF_POS)
        lpsi->nPos = si.nPos;
    if (lpsi->fMask & SIF_TRACKPOS)
        lpsi->nTrackPos = si.nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL redraw)
{
    if (nBar == SB_CTL)
        return static_cast<int>(::SendMessageA(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), redraw));
    // Read first, because SetScrollInfo returns the new position and this function returns the old
    // one.
    const int before = GetScrollPos(hWnd, nBar);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &si, redraw);
    return before;
}

int GetScrollPos(HWND hWnd, int nBar)
{
    if (nBar == SB_CTL)
        return static_cast<int>(::SendMessageA(hWnd, SBM_GETPOS, 0, 0));
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    // 0 also stands for failure, so callers cannot tell it from a real position 0.
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL redraw)
{
    if (nBar == SB_CTL) {
        ::SendMessageA(hWnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
        return TRUE;
    }
    // Checked here because the 0 that SetScrollInfo returns on failure may also be a valid
    // position.
    if (!IsFrameBar(nBar) || !::IsWindow(hWnd))
        return FALSE;
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    // Goes through the usual visibility rule, so equal ends hide the bar.
    SetScrollInfo(hWnd, nBar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
    if (!lpMinPos || !lpMaxPos)
        return FALSE;
    if (nBar == SB_CTL) {
        ::SendMessageA(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
        return TRUE;
    }
    // Read into a local first, so a failed query leaves both of the caller's values untouched.
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si))
        return FALSE;
    *lpMinPos = si.nMin;
    *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
    if (!::IsWindow(hWnd))
        return FALSE;
    if (wBar == SB_CTL) {
        ::ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    // Zero marks an unknown bar. The stored range and position are not touched, and a later range
    // or page change decides visibility anew.
    const DWORD bits = wBar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : IsFrameBar(wBar) ? StyleBit(wBar) : 0;
    if (!bits)
        return FALSE;
    ShowBars(hWnd, bits, bShow != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows)
{
    const int which = static_cast<int>(wSBflags);
    if (which == SB_CTL)
        return static_cast<BOOL>(::SendMessageA(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    if (which != SB_BOTH && !IsFrameBar(which))
        return FALSE;
    bool changed = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return FALSE;
        for (int nBar : {SB_HORZ, SB_VERT}) {
            if (which != SB_BOTH && which != nBar)
                continue;
            FrameScrollBar& bar = BarOf(*record, nBar);
            // wArrows names the arrows to disable, so 0 enables both. The or keeps a change found
            // on the first bar when the second has none.
            changed = changed || bar.disabledArrows != (wArrows & ESB_DISABLE_BOTH);
            bar.disabledArrows = wArrows & ESB_DISABLE_BOTH;
        }
    }
    if (changed)
        RepaintBars(hWnd);
    // FALSE also when the arrows were already in the wanted state.
    return changed ? TRUE : FALSE;
}
