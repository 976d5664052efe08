/*
 * Holds the window handle that installation progress is reported to, sends the reports and gives
 * atomic access to the continue flag, so that threads can share both without a lock.
 */
#include <atomic>
#include <cstdint>

#include "comm/local/InstallRequest.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/window/WinUser.h"

namespace {
std::atomic<HWND> g_window{nullptr};
}

HWND GetInstallationWindow() { return g_window.load(); }

void SetInstallationWindow(HWND window) { g_window.store(window); }

LRESULT SendInstallProgress(HWND window, int32_t code, int32_t a, int32_t b)
{
    if (!window || !IsWindow(window))
        return 0;
    // The record can live on the stack because SendMessage returns only after the window has
    // handled it.
    InstallProgress progress{code, a, b};
    return SendMessage(window, RWM_PYM_DOWNLOADDATA_MSG, INSTALL_MSG_PROGRESS, reinterpret_cast<LPARAM>(&progress));
}

int32_t ReadContinueFlag(const int32_t* flag)
{
    return flag ? __atomic_load_n(flag, __ATOMIC_SEQ_CST) : 0;
}

void WriteContinueFlag(int32_t* flag, int32_t value)
{
    if (flag)
        __atomic_store_n(flag, value, __ATOMIC_SEQ_CST);
}
