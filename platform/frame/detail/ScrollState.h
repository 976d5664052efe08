#pragma once
// The scroll bars of a view's own frame (WS_HSCROLL, WS_VSCROLL): shown
// while the document is larger than the view; the range, page and position
// kept per window for the view and for whoever draws the bars.

#include "platform/controls/WinControls.h"

namespace tidemark::frame::detail {

struct ScrollBarState {
    // Range, page and position of the bar; shows the bar (the window's style
    // bit) when `visible`, hides it otherwise.
    static void Set(HWND hWnd, int nBar, int nMin, int nMax, UINT nPage, int nPos, bool visible);
    static void SetPos(HWND hWnd, int nBar, int nPos);
    static void Hide(HWND hWnd);
    // The state last set (zeros when none).
    static SCROLLINFO Get(HWND hWnd, int nBar);
};

}  // namespace tidemark::frame::detail
