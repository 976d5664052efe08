#pragma once
// A tip of a chart pane (the hover tip and the line tip): a text in a small
// box, shown by a window timer of the view's window 400 ms after it was
// asked for and hidden 3000 ms after it was shown. Timers carry a 32-bit
// key of a registry of live tips, never the tip's address, and a tip kills
// its timers when it goes, so a timer that fires late finds nothing.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CDC;

class CPaneTip {
public:
    static constexpr UINT kShowDelay = 400;
    static constexpr UINT kHideDelay = 3000;

    explicit CPaneTip(UINT style);
    ~CPaneTip();
    CPaneTip(const CPaneTip&) = delete;
    CPaneTip& operator=(const CPaneTip&) = delete;

    // Asks for the tip at the rectangle; it shows after the show delay.
    void Request(HWND window, const CString& text, const RECT& rect);
    // Shows it at once (the cross cursor's labels).
    void ShowNow(const CString& text, const RECT& rect);
    void Hide();
    void Draw(CDC* dc) const;

    bool IsShown() const { return m_bShown; }
    bool IsPending() const { return m_nTimer != 0; }
    const CString& Text() const { return m_text; }
    const RECT& Rect() const { return m_rect; }
    uint32_t Key() const { return m_nKey; }

    // The number of tips alive, for the tests of the panes' clean-up.
    static int LiveCount();

private:
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    void StartTimer(HWND window, UINT delay);
    void StopTimer();

    UINT m_style;
    uint32_t m_nKey;
    HWND m_hTimerWnd = nullptr;
    UINT_PTR m_nTimer = 0;
    CString m_text;
    RECT m_rect{};
    bool m_bShown = false;
};
