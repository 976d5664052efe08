#pragma once
// A one-shot window timer of a pane: it fires once on the view's window and
// calls its action. The timer id is a key of a registry of live timers, not
// an address, and the timer dies with its owner, so a timer that is due
// after its pane went finds nothing to call.

#include <cstdint>
#include <functional>

#include "platform/base/WinTypes.h"

class CPaneTimer {
public:
    explicit CPaneTimer(std::function<void()> action);
    ~CPaneTimer();
    CPaneTimer(const CPaneTimer&) = delete;
    CPaneTimer& operator=(const CPaneTimer&) = delete;

    // (Re)starts the timer on the window; a pending one is killed first.
    void Start(HWND window, UINT delay);
    void Stop();
    bool IsPending() const { return m_hWindow != nullptr; }
    uint32_t Key() const { return m_nKey; }

private:
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

    std::function<void()> m_action;
    uint32_t m_nKey;
    HWND m_hWindow = nullptr;
};
