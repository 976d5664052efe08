#pragma once
// For use inside the controls layer: scroll bars a control keeps inside its
// client area (child scroll bar controls at the right and bottom edges),
// shown only while the content does not fit.

#include <functional>

#include "platform/controls/WinControls.h"

namespace tidemark::controls::detail {

class EmbeddedScrollBars {
public:
    // What the content needs along one axis, in the control's scroll units:
    // the range is [0, total), `page` units fit in the view, `pos` is the
    // first unit shown.
    struct Axis {
        int total = 0;
        int page = 1;
        int pos = 0;
    };
    // Fills total and page of both axes for a content rectangle.
    using Measure = std::function<void(const RECT& content, Axis& vertical, Axis& horizontal)>;

    // Shows, hides and places the bars for the owner's client area and
    // returns the area left for the content; positions are clamped.
    RECT Layout(HWND owner, Axis& vertical, Axis& horizontal, bool allowVertical, bool allowHorizontal,
                const Measure& measure);

    // A WM_VSCROLL / WM_HSCROLL from one of the bars: the new position.
    static int Scroll(UINT code, int trackPos, const Axis& axis, int line);
    // The same for the bar `lParam` names: the vertical bar moves `top` by
    // `verticalLine` units a line, the horizontal one `left` by
    // `horizontalLine`; false, both left as they are, when the bar is not ours.
    bool ScrollFrom(WPARAM wParam, LPARAM lParam, const Axis& vertical, const Axis& horizontal, int verticalLine,
                    int horizontalLine, int& top, int& left) const;
    HWND VerticalBar() const { return m_vertical; }
    bool Owns(HWND bar) const { return bar && (bar == m_vertical || bar == m_horizontal); }
    bool IsVertical(HWND bar) const { return bar && bar == m_vertical; }
    // Moves the bars' thumbs to the positions.
    void Sync(const Axis& vertical, const Axis& horizontal) const;

    // Removes WS_VSCROLL and WS_HSCROLL from the control (the frame's own
    // bars, which these replace) and says which it had.
    static void TakeOverStyleBars(HWND owner, bool& vertical, bool& horizontal);

private:
    bool m_busy = false;  // making a bar sends the owner messages that may ask again
    RECT m_last{};
    HWND m_vertical = nullptr;
    HWND m_horizontal = nullptr;
    HWND Make(HWND owner, bool vertical);
    static void Set(HWND bar, const Axis& axis);
};

}  // namespace tidemark::controls::detail
