#pragma once
// Which presses of a mouse button make a double click. A press pairs with the
// one before it only when it is on the same window, with the same button,
// within the double-click time and inside the double-click box centred on
// the first press; a press that completes a double click ends the sequence,
// so a third quick press starts a new one instead of making another.

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <optional>

#include "platform/window/WinUser.h"

namespace tidemark::window::detail {

class DoubleClickTracker {
public:
    // Records a press (`timeMs` on any clock that never runs back) and says
    // whether it completes a double click.
    bool Press(HWND window, int button, QPoint screen, std::uint64_t timeMs, std::uint32_t intervalMs, QSize box);
    void Reset() { m_first.reset(); }
    HWND FirstWindow() const { return m_first ? m_first->window : nullptr; }

private:
    struct First {
        HWND window;
        int button;
        QPoint screen;
        std::uint64_t timeMs;
    };
    std::optional<First> m_first;
};

}  // namespace tidemark::window::detail
