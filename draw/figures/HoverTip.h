#pragma once
// A text in a coloured box near the mouse: the chart panes' cross-cursor
// tips of the time axis (box open at the top) and of the value axis (open
// at the sides), and delayed tips shown only when the mouse has rested for
// 400 ms and hidden 3 seconds later.

#include "draw/base/QKBase.h"

constexpr UINT HOVER_TIP_DELAYED = 0x1000;
constexpr UINT HOVER_TIP_TIME_AXIS = 0x2000;
constexpr UINT HOVER_TIP_VALUE_AXIS = 0x4000;
constexpr UINT HOVER_TIP_RIGHT = 0x2;
constexpr UINT HOVER_TIP_SHOW_DELAY = 400;
constexpr UINT HOVER_TIP_HIDE_DELAY = 3000;

class CHoverTip : public CQKDrawObj {
public:
    explicit CHoverTip(const RECT* rect, UINT style = 0);
    ~CHoverTip() override;

    // Places the tip at the rectangle, measured to its text. Without a view
    // the tip is erased from its own view's window. A delayed tip is hidden
    // and waits for the mouse to rest.
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void Draw(CDC* dc, const RECT* area) override;

    // The two timers of a delayed tip: shown when the mouse has not moved,
    // then hidden.
    void OnShowCheck();
    void OnHide();

    CString m_strText;

private:
    // The text's box from the rectangle's top-left corner.
    RECT Measure(CDC* dc, RECT r) const;
    void StartTimer(UINT elapse);
    void StopTimer();

    POINT m_savedCursor{};
    HWND m_hTimerWnd = nullptr;
};
