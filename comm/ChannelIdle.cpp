#include "comm/ChannelIdle.h"

LRESULT RunChannelIdle()
{
    // Counted across waits, as the thread's own idle loop counts, until a
    // message resets it.
    static LONG idleCount = 0;
    CWinThread* thread = AfxGetThread();
    if (!thread)
        return 0;
    MSG msg;
    while (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!thread->OnIdle(idleCount++))
            break;
    }
    if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        thread->PumpMessage();
        idleCount = 0;
        return 1;
    }
    return 0;
}

