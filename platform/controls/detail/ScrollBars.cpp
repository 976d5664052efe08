/*
 * Keeps up to two child scroll bar controls along the right and bottom edges of an owner window
 * and does the arithmetic between content size, page and position. Layout measures through the
 * caller's callback, creates bars when first needed, places them and loads their ranges. Scroll
 * messages from the bars go through ScrollFrom, which only computes a position; the caller stores
 * it and hands it back through Sync or a new Layout. Layout, Set and Scroll use the same limit of
 * total minus page, so they have to change together.
 */
#include "platform/controls/detail/ScrollBars.h"

#include <algorithm>

#include "platform/gdi/WinUserDraw.h"

namespace tidemark::controls::detail {

// The bar starts without WS_VISIBLE and with zero size; Layout gives it a place and shows it.
HWND EmbeddedScrollBars::Make(HWND owner, bool vertical)
{
    return ::CreateWindowExA(0, WC_SCROLLBAR, "", WS_CHILD | (vertical ? SBS_VERT : SBS_HORZ), 0, 0, 0, 0, owner,
                             nullptr, nullptr, nullptr);
}

void EmbeddedScrollBars::Set(HWND bar, const Axis& axis)
{
    if (!bar)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, hence total - 1. With total 100 and page 20 the range is 0 to 99 and
    // the thumb stops at 99 - 20 + 1 = 80, the same limit Layout and Scroll clamp to.
    info.nMax = std::max(0, axis.total - 1);
    info.nPage = static_cast<UINT>(std::max(0, axis.page));
    info.nPos = axis.pos;
    ::SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
}

RECT EmbeddedScrollBars::Layout(HWND owner, Axis& vertical, Axis& horizontal, bool allowVertical,
                                bool allowHorizontal, const Measure& measure)
{
    // A nested call gets the rectangle of the last finished layout, which is all zeros before the
    // first one finishes.
    if (m_busy)
        return m_last;
    m_busy = true;
    RECT client{};
    ::GetClientRect(owner, &client);
    const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    bool showV = false;
    bool showH = false;
    RECT content = client;
    // Showing one bar can make the other needed: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        content = client;
        if (showV)
            content.right = std::max(content.left, content.right - barWidth);
        if (showH)
            content.bottom = std::max(content.top, content.bottom - barHeight);
        measure(content, vertical, horizontal);
        // A bar takes room from the other axis, so the need is judged again on the reduced
        // rectangle. If only the height overflows in round one, round two measures a narrower view
        // and may find the width overflowing too.
        const bool needV = allowVertical && vertical.total > vertical.page;
        const bool needH = allowHorizontal && horizontal.total > horizontal.page;
        if (needV == showV && needH == showH)
            break;
        showV = needV;
        showH = needH;
    }
    // Runs after the last measurement because a grown view lowers the limit: total 50 and page 10
    // allow 0 to 40. A page below 1 counts as 1.
    for (Axis* axis : {&vertical, &horizontal})
        axis->pos = std::clamp(axis->pos, 0, std::max(0, axis->total - std::max(1, axis->page)));
    if (showV && !m_vertical)
        m_vertical = Make(owner, true);
    if (showH && !m_horizontal)
        m_horizontal = Make(owner, false);
    // A bar that is no longer needed is hidden, not destroyed, and its range is still kept up to
    // date.
    if (m_vertical) {
        ::SetWindowPos(m_vertical, nullptr, content.right, client.top, barWidth, content.bottom - client.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | (showV ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        Set(m_vertical, vertical);
    }
    if (m_horizontal) {
        ::SetWindowPos(m_horizontal, nullptr, client.left, content.bottom, content.right - client.left, barHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE | (showH ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        Set(m_horizontal, horizontal);
    }
    m_last = content;
    m_busy = false;
    return content;
}

int EmbeddedScrollBars::Scroll(UINT code, int trackPos, const Axis& axis, int line)
{
    // Last position that still fills the view. With total 100, page 20 and position 75, a page
    // down reaches 95 and is clamped to 80.
    const int last = std::max(0, axis.total - std::max(1, axis.page));
    int pos = axis.pos;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= std::max(1, axis.page); break;
    case SB_PAGEDOWN: pos += std::max(1, axis.page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = trackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = last; break;
    // Other codes, such as SB_ENDSCROLL, keep the position apart from the clamp.
    default: break;
    }
    return std::clamp(pos, 0, last);
}

bool EmbeddedScrollBars::ScrollFrom(WPARAM wParam, LPARAM lParam, const Axis& vertical, const Axis& horizontal,
                                    int verticalLine, int horizontalLine, int& top, int& left) const
{
    HWND bar = reinterpret_cast<HWND>(lParam);
    // Scroll bar controls pass their handle in lParam, while a window's own frame bars pass null,
    // which Owns refuses.
    if (!Owns(bar))
        return false;
    const UINT code = LOWORD(wParam);
    const int trackPos = static_cast<short>(HIWORD(wParam));
    if (IsVertical(bar))
        top = Scroll(code, trackPos, vertical, verticalLine);
    else
        left = Scroll(code, trackPos, horizontal, horizontalLine);
    return true;
}

// Moves the thumbs without touching range or page, so after a change of content size Layout is
// needed instead.
void EmbeddedScrollBars::Sync(const Axis& vertical, const Axis& horizontal) const
{
    if (m_vertical)
        ::SendMessageA(m_vertical, SBM_SETPOS, static_cast<WPARAM>(vertical.pos), TRUE);
    if (m_horizontal)
        ::SendMessageA(m_horizontal, SBM_SETPOS, static_cast<WPARAM>(horizontal.pos), TRUE);
}

void EmbeddedScrollBars::TakeOverStyleBars(HWND owner, bool& vertical, bool& horizontal)
{
    // The flags are read before the bits are cleared. A second call finds neither bit and reports
    // false twice, so the caller has to keep the first answer.
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(owner, GWL_STYLE));
    vertical = (style & WS_VSCROLL) != 0;
    horizontal = (style & WS_HSCROLL) != 0;
    if (vertical || horizontal) {
        ::SetWindowLongA(owner, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
        ::SetWindowPos(owner, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace tidemark::controls::detail
