#pragma once
// Loops that run inside a message handler: a popup menu, a modal dialog, a
// drag that holds the mouse capture. Work that destroys windows on its own
// initiative (the program's end on request) must wait until they have
// unwound, or the handlers they run in return into freed objects.

#include <chrono>
#include <functional>

#include "platform/window/WinUser.h"

namespace tidemark::window {

// True while a message handler runs below the calling one on this thread,
// that is when the caller was reached from a loop nested in a handler, or
// while a registered loop runs (one started before the message loop too).
bool InsideNestedLoop();

// Asks every loop nested on this thread to end as Esc ends it: each
// registered loop is cancelled (ended outright when it was asked before and
// still runs) and the window holding the capture gets WM_CANCELMODE. The
// loops end once the caller has returned to them.
void CancelNestedLoops();

// Registers a loop for as long as it runs. `cancel` ends it as Esc would;
// `end`, when given, ends it outright when it is asked a second time (a
// message box without a cancel button ignores Esc).
class NestedLoopScope {
public:
    explicit NestedLoopScope(std::function<void()> cancel, std::function<void()> end = {});
    ~NestedLoopScope();
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;

private:
    friend void CancelNestedLoops();
    std::function<void()> m_cancel;
    std::function<void()> m_end;
    bool m_asked = false;
};

// When a modal loop that shows its dialog on idle shows it at the latest.
// Windows shows it when the queue first empties or at the system's timer
// (WM_SYSTIMER, about twice a second); this layer has no such timer, and a
// queue that never empties (pushes repainting a board while it paints)
// would keep the dialog hidden for ever.
class ShowOnIdleDeadline {
public:
    ShowOnIdleDeadline() : m_at(std::chrono::steady_clock::now() + std::chrono::milliseconds(500)) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= m_at; }

private:
    std::chrono::steady_clock::time_point m_at;
};

// While it stands, the Qt event loop the caller runs next (one level
// deeper than the caller) leaves keyboard and mouse messages queued for the
// loop it returns to: a synchronous call that waits in a loop of its own
// lets no user input through, as a call into another apartment does, so a
// key typed meanwhile still meets PreTranslateMessage afterwards.
class DeferInputScope {
public:
    DeferInputScope();
    ~DeferInputScope();
    DeferInputScope(const DeferInputScope&) = delete;
    DeferInputScope& operator=(const DeferInputScope&) = delete;

private:
    int m_saved;
};

// Held by DispatchMessageA while a message's handler runs.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

}  // namespace tidemark::window
