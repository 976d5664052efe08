/*
 * Turns a stream of level numbers into the icon the indicator shows. UpdateTrayIcon asks the
 * communication manager how many channels are up, passes that with the level to the one shared
 * state object, and keeps the result for CurrentTrayIcon unless it is Unchanged.
 */
#include "frames/TrayIconState.h"

#include <cmath>

#include "comm/CommDataManager.h"

namespace {

CTrayIconState g_tray;
TrayIconKind g_shown = TrayIconKind::Offline;

}  // namespace

TrayIconKind CTrayIconState::Update(double level, bool anyConnected, bool allConnected)
{
    // NaN equals nothing, not even itself, so it needs its own test. The stored level starts at 0,
    // so a 0 sent first is Unchanged too.
    if (level == m_level || ((std::isnan(level) || level == 0) && m_level == 0))
        return TrayIconKind::Unchanged;
    m_level = level;
    if (!anyConnected)
        return TrayIconKind::Offline;
    if (level == 0)
        return TrayIconKind::First;
    if (level == 1)
        return TrayIconKind::Connected;
    if (level > 0) {
        constexpr TrayIconKind kCycle[] = {TrayIconKind::First, TrayIconKind::Second, TrayIconKind::Idle};
        // Levels 2, 3, 4, 5 give First, Second, Idle, First; a level of 0 or 1 in between does not
        // reset the step.
        const TrayIconKind kind = kCycle[m_step];
        m_step = (m_step + 1) % 3;
        return kind;
    }
    return allConnected ? TrayIconKind::Connected : TrayIconKind::PartlyConnected;
}

void UpdateTrayIcon(double level)
{
    bool any = false;
    bool all = false;
    if (CCommDataManager* comm = GetCommDataManager()) {
        WORD configured = 0;
        const int connected = comm->CountConnected(&configured);
        any = connected > 0;
        all = any && configured == 0;
    }
    const TrayIconKind kind = g_tray.Update(level, any, all);
    if (kind != TrayIconKind::Unchanged)
        g_shown = kind;
}

TrayIconKind CurrentTrayIcon() { return g_shown; }
