/*
 * Draws a scroll bar from a skin bitmap and runs its mouse handling itself. Measure turns range,
 * page and position into pixels, and painting, hit testing and dragging all build on that
 * geometry. Mouse input becomes WM_HSCROLL or WM_VSCROLL to the parent, which is expected to
 * answer by setting the position; apart from a drag, the thumb moves only then. m_trackPos holds
 * the dragged position and is -1 otherwise, while m_pressed and two timers drive auto-repeat.
 * CSkinScrollBarEx adds a second target for passed-on scroll messages and wrappers for the system
 * scroll calls.
 */
#include "controls/SkinScrollBar.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNAMIC(CSkinScrollBar, CScrollBar)

BEGIN_MESSAGE_MAP(CSkinScrollBar, CScrollBar)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

namespace {

// The skin is a grid of square cells, nine across, with one row per button state. A picture 153
// pixels wide and 68 high gives cells of 17 pixels and 4 rows.
constexpr int kColumns = 9;
constexpr int kThumbEnd = 3;  // pixels each thumb end takes from its cell
constexpr int kMinThumb = 6;

bool IsArrow(int part) { return part == CSkinScrollBar::kFirstArrow || part == CSkinScrollBar::kSecondArrow; }

// Unsigned division as the geometry wants it; nothing for a zero divisor.
int UDiv(std::int64_t a, std::int64_t b)
{
    // Both operands are reduced to 32 unsigned bits before the division, so a negative one counts
    // as a very large value.
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    return ub ? static_cast<int>(ua / ub) : 0;
}

// The skin selected into a memory DC for the length of a paint.
class SkinDC {
public:
    // A bitmap can be selected into only one memory DC at a time, so two of these objects for the
    // same skin must not overlap in lifetime.
    explicit SkinDC(HBITMAP skin) : m_dc(::CreateCompatibleDC(nullptr)), m_old(::SelectObject(m_dc, skin)) {}
    ~SkinDC()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc);
    }
    SkinDC(const SkinDC&) = delete;
    SkinDC& operator=(const SkinDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    // Must stay declared before m_old: members are initialised in this order, and selecting the
    // skin needs the DC.
    HDC m_dc;
    HGDIOBJ m_old;
};

// Covers `target` with copies of the source rectangle, the last row and column clipped.
void Tile(HDC dc, const CRect& target, HDC source, const CRect& from)
{
    // An empty source would give a step of zero, and the loops below would never end.
    if (from.Width() <= 0 || from.Height() <= 0)
        return;
    // A target 40 pixels wide and a source of 17 give copies of 17, 17 and 6 pixels.
    for (int y = target.top; y < target.bottom; y += from.Height())
        for (int x = target.left; x < target.right; x += from.Width())
            ::BitBlt(dc, x, y, std::min<int>(from.Width(), target.right - x), std::min<int>(from.Height(), target.bottom - y),
                     source, from.left, from.top, SRCCOPY);
}

// A window DC of the bar for painting outside WM_PAINT.
class BarDC {
public:
    explicit BarDC(HWND wnd) : m_wnd(wnd), m_dc(::GetDC(wnd)) {}
    ~BarDC() { ::ReleaseDC(m_wnd, m_dc); }
    BarDC(const BarDC&) = delete;
    BarDC& operator=(const BarDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HWND m_wnd;
    HDC m_dc;
};

}  // namespace

// Takes the skin and returns the bar's rectangle in parent coordinates, with its thickness set to
// one cell. The bar is neither moved nor repainted here; that is left to the caller. Only the
// handle is kept, so the bitmap must outlive its use for painting. A null or unreadable bitmap
// sets the cell size to 0, which turns the drawing off.
CRect CSkinScrollBar::SetBitmap(HBITMAP skin)
{
    m_skin = skin;
    BITMAP info{};
    if (skin && ::GetObjectA(skin, sizeof info, &info)) {
        m_cell = info.bmWidth / kColumns;
        m_skinRows = m_cell ? info.bmHeight / m_cell : 0;
    } else {
        m_cell = 0;
        m_skinRows = 0;
    }
    CRect rect;
    GetWindowRect(&rect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    if (IsVertical())
        rect.right = rect.left + m_cell;
    else
        rect.bottom = rect.top + m_cell;
    return rect;
}

// Computes where the channel starts, how far the thumb is into it and how long the thumb is. With
// length 200, cell 17, range 0 to 99, page 10 and position 45: avail is 166, range 90, thumb 1660
// / 100 = 16, free 150 and offset 150 * 45 / 90 = 75. The thumb then covers pixels 92 to 108.
CSkinScrollBar::Geometry CSkinScrollBar::Measure() const
{
    const int avail = std::max(m_length - 2 * m_cell, 0);
    const std::int64_t range = std::int64_t{m_max} - m_min - m_page + 1;
    int thumb = std::max(UDiv(std::int64_t{m_page} * avail, std::int64_t{m_max} - m_min + 1), kMinThumb);
    // With too little room, or nothing to scroll, there is no thumb; the two page areas then fill
    // the channel.
    if (avail < kMinThumb || range == 0)
        thumb = 0;
    thumb = std::min(thumb, avail);
    const int free = avail - thumb;
    // A bar too short for two full cells is shared by the arrows: a length of 20 gives each of
    // them 10 pixels.
    const int start = avail == 0 ? m_length / 2 : m_cell;
    // During a drag the thumb follows the mouse, whatever position the owner has set meanwhile.
    const int position = m_trackPos != -1 ? m_trackPos : m_pos;
    const int offset = range == 0 ? free / 2 : std::clamp(UDiv(std::int64_t{free} * position, range), 0, free);
    return {start, offset, thumb};
}

// The five parts lie end to end along the bar without gaps, in the same order that HitTest checks
// them. An unknown part gives an empty rectangle.
CRect CSkinScrollBar::GetPartRect(int part) const
{
    const Geometry g = Measure();
    int from = 0, to = 0;
    switch (part) {
    case kFirstArrow: from = 0, to = g.start; break;
    case kPageBefore: from = g.start, to = g.start + g.offset; break;
    case kThumb: from = g.start + g.offset, to = g.start + g.offset + g.thumb; break;
    case kPageAfter: from = g.start + g.offset + g.thumb, to = m_length - g.start; break;
    case kSecondArrow: from = m_length - g.start, to = m_length; break;
    default: return CRect(0, 0, 0, 0);
    }
    return IsVertical() ? CRect(0, from, m_cell, to) : CRect(from, 0, to, m_cell);
}

// Only the coordinate along the bar counts; the one across it is ignored. A point past the far end
// counts as the second arrow, and a negative one as no part, which is what the (-1, -1) of a mouse
// leave relies on.
int CSkinScrollBar::HitTest(int x, int y) const
{
    const int along = IsVertical() ? y : x;
    if (along < 0)
        return kNone;
    const Geometry g = Measure();
    if (along < g.start)
        return kFirstArrow;
    if (along < g.start + g.offset)
        return kPageBefore;
    if (along < g.start + g.offset + g.thumb)
        return kThumb;
    if (along < m_length - g.start)
        return kPageAfter;
    return kSecondArrow;
}

int CSkinScrollBar::ColumnOf(int part) const
{
    // Columns 0 to 3 serve a vertical bar and 4 to 7 a horizontal one, in the order first arrow,
    // second arrow, thumb, channel.
    const int shift = IsVertical() ? 0 : 4;
    switch (part) {
    case kFirstArrow: return shift;
    case kSecondArrow: return shift + 1;
    case kThumb: return shift + 2;
    default: return shift + 3;
    }
}

// A skin with fewer rows than the state asks for shows the normal row: never
// read outside the picture.
void CSkinScrollBar::Blit(HDC dc, const CRect& target, int column, int row, const CRect& inCell) const
{
    if (!m_skin || m_cell <= 0)
        return;
    if (row >= m_skinRows)
        row = kNormal;
    // inCell is relative to the cell's own corner; the offset moves it to the wanted cell of the
    // picture.
    CRect from(inCell);
    from.OffsetRect(column * m_cell, row * m_cell);
    SkinDC skin(m_skin);
    Tile(dc, target, skin, from);
}

void CSkinScrollBar::DrawChannel(HDC dc, const CRect& area)
{
    if (area.IsRectEmpty())
        return;
    Blit(dc, area, ColumnOf(kPageBefore), kNormal, CRect(0, 0, m_cell, m_cell));
}

// Draws the thumb in three slices so that its ends keep their shape at any length: the first and
// last 3 pixels come from the cell's edges, and the middle is tiled. A thumb of 16 is drawn as 3,
// 10 and 3; at the minimum of 6 the middle is empty and nothing is tiled there.
void CSkinScrollBar::DrawThumb(HDC dc, int row)
{
    const CRect thumb = GetPartRect(kThumb);
    if (thumb.IsRectEmpty() || !m_skin)
        return;
    const int d = m_cell;
    const int column = ColumnOf(kThumb);
    if (IsVertical()) {
        Blit(dc, CRect(thumb.left, thumb.top, thumb.right, thumb.top + kThumbEnd), column, row, CRect(0, 0, d, kThumbEnd));
        Blit(dc, CRect(thumb.left, thumb.top + kThumbEnd, thumb.right, thumb.bottom - kThumbEnd), column, row,
             CRect(0, kThumbEnd, d, d - kThumbEnd));
        Blit(dc, CRect(thumb.left, thumb.bottom - kThumbEnd, thumb.right, thumb.bottom), column, row,
             CRect(0, d - kThumbEnd, d, d));
    } else {
        Blit(dc, CRect(thumb.left, thumb.top, thumb.left + kThumbEnd, thumb.bottom), column, row, CRect(0, 0, kThumbEnd, d));
        Blit(dc, CRect(thumb.left + kThumbEnd, thumb.top, thumb.right - kThumbEnd, thumb.bottom), column, row,
             CRect(kThumbEnd, 0, d - kThumbEnd, d));
        Blit(dc, CRect(thumb.right - kThumbEnd, thumb.top, thumb.right, thumb.bottom), column, row,
             CRect(d - kThumbEnd, 0, d, d));
    }
}

void CSkinScrollBar::DrawArrow(int part, int row)
{
    if (!m_skin || m_cell <= 0)
        return;
    const CRect rect = GetPartRect(part);
    if (rect.IsRectEmpty())
        return;
    // Arrows change on mouse events, outside WM_PAINT, so this draws straight to the window.
    BarDC dc(m_hWnd);
    const int column = ColumnOf(part);
    const int sourceRow = row < m_skinRows ? row : kNormal;
    SkinDC skin(m_skin);
    // On a short bar the arrows get less than a full cell, and the picture is squeezed to fit.
    if (rect.Width() == m_cell && rect.Height() == m_cell)
        ::BitBlt(dc, rect.left, rect.top, m_cell, m_cell, skin, column * m_cell, sourceRow * m_cell, SRCCOPY);
    else
        ::StretchBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), skin, column * m_cell, sourceRow * m_cell,
                     m_cell, m_cell, SRCCOPY);
}

void CSkinScrollBar::Notify(int code, int position)
{
    // The position has only the high 16 bits of wParam: 70000 arrives as 4464. The full value can
    // be read as nTrackPos through SBM_GETSCROLLINFO, also while SB_THUMBPOSITION is being
    // handled.
    const bool withPosition = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
    ::SendMessageA(::GetParent(m_hWnd), IsVertical() ? WM_VSCROLL : WM_HSCROLL,
                   MAKEWPARAM(code, withPosition ? position : 0), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!info)
            return 0;
        // Only the fields named in the mask change, and the values are stored as given, without
        // being fitted to the range.
        if (info->fMask & SIF_PAGE)
            m_page = static_cast<int>(info->nPage);
        if (info->fMask & SIF_POS)
            m_pos = info->nPos;
        if (info->fMask & SIF_RANGE) {
            m_min = info->nMin;
            m_max = info->nMax;
        }
        // The arrows do not depend on range or position, so only the channel and the thumb are
        // redrawn.
        if (wParam && m_skin) {
            BarDC dc(m_hWnd);
            DrawChannel(dc, GetPartRect(kPageBefore));
            DrawThumb(dc, kNormal);
            DrawChannel(dc, GetPartRect(kPageAfter));
        }
        return 1;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info)
            return 0;
        if (info->fMask & SIF_PAGE)
            info->nPage = static_cast<UINT>(m_page);
        if (info->fMask & SIF_POS)
            info->nPos = m_pos;
        if (info->fMask & SIF_TRACKPOS)
            info->nTrackPos = m_trackPos;
        if (info->fMask & SIF_RANGE) {
            info->nMin = m_min;
            info->nMax = m_max;
        }
        return 1;
    }
    // The older messages read and write the same values, so the class
    // library's scroll-bar calls agree with the scroll-information ones.
    case SBM_SETPOS: {
        // Read before the nested call overwrites it, because the message returns the previous
        // position.
        const int old = m_pos;
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        // SBM_SETPOS has its redraw flag in lParam, while SBM_SETSCROLLINFO expects it in wParam.
        WindowProc(SBM_SETSCROLLINFO, lParam, reinterpret_cast<LPARAM>(&info));
        return old;
    }
    case SBM_GETPOS:
        return m_pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        WindowProc(SBM_SETSCROLLINFO, message == SBM_SETRANGEREDRAW, reinterpret_cast<LPARAM>(&info));
        return m_pos;
    }
    case SBM_GETRANGE:
        // Either pointer may be null, and that limit is then not written.
        if (auto* minimum = reinterpret_cast<LPINT>(wParam))
            *minimum = m_min;
        if (auto* maximum = reinterpret_cast<LPINT>(lParam))
            *maximum = m_max;
        return 0;
    case WM_LBUTTONDBLCLK:
        return 1;  // a double click is only its button-down
    default:
        return CScrollBar::WindowProc(message, wParam, lParam);
    }
}

void CSkinScrollBar::OnSize(UINT nType, int cx, int cy)
{
    CScrollBar::OnSize(nType, cx, cy);
    // Only the length comes from the window; the thickness drawn is that of the skin cell.
    m_length = IsVertical() ? cy : cx;
}

void CSkinScrollBar::OnPaint()
{
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even without a skin: they validate the window, which would
    // otherwise keep receiving WM_PAINT.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_skin && m_cell > 0) {
        CRect client;
        GetClientRect(&client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        {
        SkinDC skin(m_skin);  // released before the thumb and channel select the skin again
        for (int part : {kFirstArrow, kSecondArrow}) {
            const CRect rect = GetPartRect(part);
            const int x = ColumnOf(part) * m_cell;
            if (rect.Width() == m_cell && rect.Height() == m_cell)
                ::BitBlt(dc, rect.left, rect.top, m_cell, m_cell, skin, x, 0, SRCCOPY);
            else if (!rect.IsRectEmpty())
                ::StretchBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), skin, x, 0, m_cell, m_cell, SRCCOPY);
        }
        }
        // Thumb and channel do not overlap, so their order does not matter here.
        DrawThumb(dc, kNormal);
        DrawChannel(dc, GetPartRect(kPageBefore));
        DrawChannel(dc, GetPartRect(kPageAfter));
    }
    ::EndPaint(m_hWnd, &ps);
}

void CSkinScrollBar::OnLButtonDown(UINT, CPoint point)
{
    // With the capture held, moves and the button-up arrive even when the mouse is outside the
    // bar.
    SetCapture();
    const int part = HitTest(point.x, point.y);
    if (part == kThumb) {
        m_dragging = true;
        m_dragStart = point;
        // Starting the track position at the current one keeps the thumb in place until the mouse
        // moves.
        m_trackPos = m_dragStartPos = m_pos;
        return;
    }
    if (part == kNone)
        return;
    m_pressed = part;
    // Part numbers are sent as scroll codes, so the constants of the arrows and page areas must
    // match the SB_ values. The first step is sent at once; repeats start after 500 ms and then
    // come every 100 ms.
    Notify(part);
    SetTimer(kDelayTimer, 500, nullptr);
    m_outside = false;
    if (IsArrow(part))
        DrawArrow(part, kPressed);
}

// Turns the mouse's distance from the grab point into a position. With range 90, avail 166 and
// thumb 16, a move of 50 pixels gives 90 * 50 / 150 = 30, so a drag begun at 45 reaches 75.
// Counting from the grab point rather than from the last move keeps rounding errors from adding
// up.
void CSkinScrollBar::DragTo(CPoint point)
{
    const int avail = std::max(m_length - 2 * m_cell, 0);
    const int thumb = avail > 5 ? std::max(UDiv(std::int64_t{m_page} * avail, std::int64_t{m_max} - m_min + 1), kMinThumb) : 0;
    const int delta = IsVertical() ? point.y - m_dragStart.y : point.x - m_dragStart.x;
    const std::int64_t range = std::int64_t{m_max} - m_min - m_page + 1;
    // When the thumb fills the channel there is no way to move, and the division would be by zero.
    std::int64_t moved = avail == thumb ? 0 : range * delta / (avail - thumb);
    moved += m_dragStartPos;
    moved = std::max<std::int64_t>(moved, m_min);
    moved = std::min<std::int64_t>(moved, range);
    // Mouse moves too small to change the position cause no drawing and no message.
    if (moved == m_trackPos)
        return;
    const CRect before = GetPartRect(kThumb);
    // Must be set between the two GetPartRect calls, since Measure reads it: the first gives the
    // old thumb, the second the new one.
    m_trackPos = static_cast<int>(moved);
    const CRect after = GetPartRect(kThumb);
    BarDC dc(m_hWnd);
    CRect left;
    // The strip the thumb has left is painted as channel. A thumb going from 92-108 to 142-158
    // leaves 92 to 142 to restore, and the new thumb is then drawn after it.
    if (IsVertical())
        left = after.top > before.top ? CRect(0, before.top, m_cell, after.top) : CRect(0, after.bottom, m_cell, before.bottom);
    else
        left = after.left > before.left ? CRect(before.left, 0, after.left, m_cell) : CRect(after.right, 0, before.right, m_cell);
    DrawChannel(dc, left);
    DrawThumb(dc, kPressed);
    Notify(SB_THUMBTRACK, m_trackPos);
}

void CSkinScrollBar::HoverOver(CPoint point)
{
    const int part = HitTest(point.x, point.y);
    // Redraws only when the mouse enters another part, so moves within one part do not flicker.
    if (part == m_hovered)
        return;
    if (IsArrow(m_hovered))
        DrawArrow(m_hovered, kNormal);
    else if (m_hovered == kThumb) {
        BarDC dc(m_hWnd);
        DrawThumb(dc, kNormal);
    }
    if (IsArrow(part))
        DrawArrow(part, kHot);
    else if (part == kThumb) {
        BarDC dc(m_hWnd);
        DrawThumb(dc, kHot);
    }
    m_hovered = part;
}

void CSkinScrollBar::OnMouseMove(UINT, CPoint point)
{
    // OnMouseLeave calls in with (-1, -1) and the tracking flag cleared. Recognising that call
    // keeps leave tracking from being started again for a mouse that has gone.
    const bool leaving = point.x == -1 && point.y == -1 && !m_trackingLeave;
    if (!m_trackingLeave && !leaving) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        // TrackMouseEvent reports a single leave, so it has to be requested again after each one.
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    if (m_dragging) {
        // The leave point is no real position and would make the thumb jump.
        if (!leaving)
            DragTo(point);
    } else if (m_pressed == kNone) {
        HoverOver(point);
    } else {
        // Leaving the pressed part only pauses the repeat through m_outside; the timer goes on,
        // and stepping resumes when the mouse returns.
        const bool inside = GetPartRect(m_pressed).PtInRect(point) != FALSE;
        m_outside = !inside;
        if (IsArrow(m_pressed))
            DrawArrow(m_pressed, inside ? kPressed : kNormal);
    }
}

void CSkinScrollBar::OnLButtonUp(UINT, CPoint point)
{
    ::ReleaseCapture();
    if (!m_dragging) {
        // The button went down on no part, so no timer is running and there is nothing to redraw.
        if (m_pressed == kNone)
            return;
        // Only one of the two timers can be active, depending on whether the first delay has run
        // out.
        if (m_repeating) {
            KillTimer(kRepeatTimer);
            m_repeating = false;
        } else {
            KillTimer(kDelayTimer);
        }
        if (IsArrow(m_pressed))
            DrawArrow(m_pressed, kNormal);
        m_pressed = kNone;
        return;
    }
    m_dragging = false;
    // Sent before m_trackPos is reset, so that the owner can still read the full position and
    // store it in m_pos.
    Notify(SB_THUMBPOSITION, m_trackPos);
    BarDC dc(m_hWnd);
    // If the owner did not take over the position, the thumb returns to m_pos. Its dragged place
    // has to be cleared while m_trackPos still locates it, so the reset comes after this.
    if (m_trackPos != m_pos)
        DrawChannel(dc, GetPartRect(kThumb));
    m_trackPos = -1;
    DrawThumb(dc, GetPartRect(kThumb).PtInRect(point) ? kHot : kNormal);
}

void CSkinScrollBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kDelayTimer) {
        m_repeating = true;
        KillTimer(kDelayTimer);
        // Started before the first repeat step, because that step may already find its end and
        // stop this timer.
        SetTimer(kRepeatTimer, 100, nullptr);
        RepeatStep();
    } else if (nIDEvent == kRepeatTimer) {
        RepeatStep();
    } else {
        CScrollBar::OnTimer(nIDEvent);
    }
}

void CSkinScrollBar::RepeatStep()
{
    if (m_outside || m_pressed < kFirstArrow || m_pressed > kPageAfter)
        return;
    bool stop = false;
    if (m_pressed == kFirstArrow)
        stop = m_pos == m_min;
    else if (m_pressed == kSecondArrow)
        stop = m_pos == m_max;
    else {
        CPoint mouse;
        ::GetCursorPos(&mouse);
        ScreenToClient(&mouse);
        // Paging ends once the thumb has come under the mouse; otherwise it would run past the
        // point being held.
        stop = GetPartRect(kThumb).PtInRect(mouse) != FALSE;
    }
    if (stop) {
        // m_repeating stays set, so the button-up kills this timer once more, which does no harm.
        KillTimer(kRepeatTimer);
        return;
    }
    Notify(m_pressed);
}

void CSkinScrollBar::OnMouseLeave()
{
    // Cleared before the call, since OnMouseMove takes (-1, -1) as a leave only when this flag is
    // off.
    m_trackingLeave = false;
    OnMouseMove(0, CPoint(-1, -1));
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinScrollBarEx, CSkinScrollBar)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(CSkinScrollBarEx::kPassHScroll, OnPassHScroll)
    ON_MESSAGE(CSkinScrollBarEx::kPassVScroll, OnPassVScroll)
END_MESSAGE_MAP()

int CSkinScrollBarEx::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    return CSkinScrollBar::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CSkinScrollBarEx::OnLButtonDown(UINT nFlags, CPoint point)
{
    CSkinScrollBar::OnLButtonDown(nFlags, point);
    // Runs after the base handling, so the parent has already been told of the first step.
    OnButtonDownHook(nFlags, point.x, point.y);
}

void CSkinScrollBarEx::OnButtonDownHook(UINT, int, int) {}

// The passed-on lParam is this object, not a window handle: targets read it so.
LRESULT CSkinScrollBarEx::OnPassHScroll(WPARAM wParam, LPARAM lParam)
{
    // The message brings the scroll code in wParam and the position in lParam; both are packed
    // into the one wParam of a normal scroll message, which leaves 16 bits for the position.
    if (m_target)
        ::SendMessageA(m_target, WM_HSCROLL, MAKEWPARAM(LOWORD(wParam), LOWORD(lParam)), reinterpret_cast<LPARAM>(this));
    return 0;
}

LRESULT CSkinScrollBarEx::OnPassVScroll(WPARAM wParam, LPARAM lParam)
{
    if (m_target)
        ::SendMessageA(m_target, WM_VSCROLL, MAKEWPARAM(LOWORD(wParam), LOWORD(lParam)), reinterpret_cast<LPARAM>(this));
    return 0;
}

// SB_CTL addresses the bar control itself, not a scroll bar built into a window's frame.
int CSkinScrollBarEx::SetScrollPos(int position, BOOL redraw) { return ::SetScrollPos(m_hWnd, SB_CTL, position, redraw); }

void CSkinScrollBarEx::SetScrollRange(int minimum, int maximum, BOOL redraw)
{
    ::SetScrollRange(m_hWnd, SB_CTL, minimum, maximum, redraw);
}

void CSkinScrollBarEx::ShowScrollBar(BOOL show) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }

BOOL CSkinScrollBarEx::GetScrollInfo(LPSCROLLINFO info, UINT mask)
{
    // The mask argument replaces what the caller put in fMask; the structure's size field is left
    // for the caller to fill.
    if (info)
        info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}

BOOL CSkinScrollBarEx::EnableScrollBar(UINT arrows) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
