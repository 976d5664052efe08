/*
 * Keeps one process-wide IShellBars pointer, null until SetShellBars stores one.
 */
#include "ui/pages/ShellBars.h"

namespace {
IShellBars* g_shellBars = nullptr;
}

void SetShellBars(IShellBars* bars) { g_shellBars = bars; }
IShellBars* GetShellBars() { return g_shellBars; }
