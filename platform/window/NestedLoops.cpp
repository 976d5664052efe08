#include "platform/window/NestedLoops.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tidemark::window {

namespace {

thread_local int t_dispatchDepth = 0;
thread_local std::vector<NestedLoopScope*> t_loops;

}  // namespace

// A registered loop counts even when it runs outside any handler (a message
// box of the start-up, before the message loop): what it dispatches still
// returns into it.
bool InsideNestedLoop() { return t_dispatchDepth > 1 || !t_loops.empty(); }

void CancelNestedLoops()
{
    // Innermost first; a cancel may end a loop (and unregister it) at once.
    const std::vector<NestedLoopScope*> loops(t_loops.rbegin(), t_loops.rend());
    for (NestedLoopScope* loop : loops) {
        if (std::find(t_loops.begin(), t_loops.end(), loop) == t_loops.end())
            continue;
        if (std::exchange(loop->m_asked, true) && loop->m_end)
            loop->m_end();
        else if (loop->m_cancel)
            loop->m_cancel();
    }
    // Drags run loops of their own: losing the capture ends them.
    if (HWND capture = ::GetCapture())
        ::PostMessageA(capture, WM_CANCELMODE, 0, 0);
}

NestedLoopScope::NestedLoopScope(std::function<void()> cancel, std::function<void()> end)
    : m_cancel(std::move(cancel)), m_end(std::move(end))
{
    t_loops.push_back(this);
}

NestedLoopScope::~NestedLoopScope() { std::erase(t_loops, this); }

DispatchScope::DispatchScope() { ++t_dispatchDepth; }

DispatchScope::~DispatchScope() { --t_dispatchDepth; }

}  // namespace tidemark::window
