/*
 * Decides from one remembered press whether the next completes a double click, then forgets or
 * replaces it.
 */
#include "platform/window/detail/DoubleClick.h"

#include <cstdlib>

namespace tidemark::window::detail {

bool DoubleClickTracker::Press(HWND window, int button, QPoint screen, std::uint64_t timeMs,
                               std::uint32_t intervalMs, QSize box)
{
    // The order check keeps the unsigned subtraction from wrapping; halves round down, so a box
    // width of 5 allows 2 pixels either way.
    const bool twice = m_first && m_first->window == window && m_first->button == button &&
                       timeMs >= m_first->timeMs && timeMs - m_first->timeMs <= intervalMs &&
                       std::abs(screen.x() - m_first->screen.x()) <= box.width() / 2 &&
                       std::abs(screen.y() - m_first->screen.y()) <= box.height() / 2;
    // A press that fails to pair becomes the new first press.
    if (twice)
        m_first.reset();
    else
        m_first = First{window, button, screen, timeMs};
    return twice;
}

}  // namespace tidemark::window::detail
