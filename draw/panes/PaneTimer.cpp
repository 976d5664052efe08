/*
 * Runs a pane's action once after a delay, through a window timer whose id is looked up in a
 * registry of live objects. The constructor registers the key and the destructor removes it, so a
 * late callback finds no entry.
 */
#include "draw/panes/PaneTimer.h"

#include <map>

#include "platform/window/WinUser.h"

namespace {

std::map<uint32_t, CPaneTimer*>& Timers()
{
    static std::map<uint32_t, CPaneTimer*> timers;
    return timers;
}

// After a wrap-around, 0 and keys still in use are skipped.
uint32_t NextKey()
{
    static uint32_t next = 0x9000;
    do {
        ++next;
    } while (next == 0 || Timers().contains(next));
    return next;
}

}  // namespace

CPaneTimer::CPaneTimer(std::function<void()> action) : m_action(std::move(action)), m_nKey(NextKey())
{
    Timers()[m_nKey] = this;
}

CPaneTimer::~CPaneTimer()
{
    Stop();
    Timers().erase(m_nKey);
}

void CPaneTimer::Start(HWND window, UINT delay)
{
    Stop();
    if (window != nullptr && ::SetTimer(window, m_nKey, delay, &CPaneTimer::OnTimer) != 0)
        m_hWindow = window;
}

void CPaneTimer::Stop()
{
    if (m_hWindow != nullptr)
        ::KillTimer(m_hWindow, m_nKey);
    m_hWindow = nullptr;
}

void CALLBACK CPaneTimer::OnTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    // Each timer fires once.
    ::KillTimer(window, id);
    auto it = Timers().find(static_cast<uint32_t>(id));
    if (it == Timers().end())
        return;
    CPaneTimer* timer = it->second;
    // Cleared before the action runs, so the action may call Start again and the new timer stays
    // pending.
    timer->m_hWindow = nullptr;
    if (timer->m_action)
        timer->m_action();
}
