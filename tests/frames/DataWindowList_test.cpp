/*
 * Checks the order in which a broadcast reaches the registered windows, and that null, destroyed
 * and just removed windows are passed over. The test windows run DataWindowProc, which logs the
 * receiving handle in g_order, so the log shows both who was reached and in what order. That log
 * is shared by the whole test and has to be cleared before a new broadcast is judged.
 */
#include "frames/DataWindowList.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

std::vector<HWND> g_order;
CWnd* g_unregisterOnReceipt = nullptr;

LRESULT CALLBACK DataWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CommDataMessage()) {
        g_order.push_back(window);
        // Runs in the middle of a broadcast, so the list shrinks while it is being walked.
        if (g_unregisterOnReceipt)
            UnregisterDataWindow(g_unregisterOnReceipt);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow()
{
    AfxWinInit();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DataWindowProc;
    wc.lpszClassName = "FramesDataWindow";
    ::RegisterClassA(&wc);
    return ::CreateWindowExA(0, "FramesDataWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(DataWindowList, BroadcastsToLiveWindowsLastFirst)
{
    CWnd first, second, dead;
    first.Attach(MakeWindow());
    second.Attach(MakeWindow());
    HWND gone = MakeWindow();
    dead.Attach(gone);
    RegisterDataWindow(&first);
    RegisterDataWindow(&dead);
    RegisterDataWindow(&second);
    RegisterDataWindow(nullptr);
    ::DestroyWindow(dead.Detach());

    g_order.clear();
    BroadcastCommData(0, 0);
    EXPECT_EQ(g_order, (std::vector<HWND>{second.GetSafeHwnd(), first.GetSafeHwnd()}));

    // A window that takes another out while handling: the other is skipped.
    g_order.clear();
    g_unregisterOnReceipt = &first;
    BroadcastCommData(0, 0);
    g_unregisterOnReceipt = nullptr;
    EXPECT_EQ(g_order, std::vector<HWND>{second.GetSafeHwnd()});

    EXPECT_EQ(UnregisterDataWindow(&second), 1);
    // A destroyed window stays listed until it is taken out, hence 1 here; first gives 0 because
    // the handler already removed it.
    EXPECT_EQ(UnregisterDataWindow(&dead), 1);
    EXPECT_EQ(UnregisterDataWindow(&first), 0);
    EXPECT_EQ(UnregisterDataWindow(nullptr), 0);
    g_order.clear();
    BroadcastCommData(0, 0);
    EXPECT_TRUE(g_order.empty());
    ::DestroyWindow(first.Detach());
    ::DestroyWindow(second.Detach());
}

} // namespace
