/*
 * Keeps one process-wide list of windows and delivers data packets to them through a registered
 * message. Both walks use a snapshot and look each entry up in the live list before calling it, so
 * handlers may register or unregister windows meanwhile; a window added during a walk is first
 * reached by the next one.
 */
#include "frames/DataWindowList.h"

#include <algorithm>
#include <vector>

#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"

namespace {

std::vector<CWnd*>& DataWindows()
{
    static std::vector<CWnd*> windows;
    return windows;
}

} // namespace

UINT CommDataMessage()
{
    static const UINT message = RegisterWindowMessageA("PYM Comm Data");
    return message;
}

void RegisterDataWindow(CWnd* window)
{
    if (window)
        DataWindows().push_back(window);
}

int UnregisterDataWindow(CWnd* window)
{
    if (!window)
        return 0;
    auto& windows = DataWindows();
    // Registration does not filter duplicates, so this removes every entry of the window and may
    // return more than 1.
    auto removed = std::erase(windows, window);
    return static_cast<int>(removed);
}

void BroadcastCommData(WPARAM wParam, LPARAM lParam)
{
    // A receiver may unregister itself (or others) while handling the
    // packet, so walk a copy and check each entry is still listed.
    const std::vector<CWnd*> snapshot = DataWindows();
    // Newest registration first, whereas ForEachDataWindow goes oldest first.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const auto& now = DataWindows();
        if (std::find(now.begin(), now.end(), *it) == now.end())
            continue;
        HWND hwnd = (*it)->GetSafeHwnd();
        if (hwnd && ::IsWindow(hwnd))
            ::SendMessageA(hwnd, CommDataMessage(), wParam, lParam);
    }
}

void ForEachDataWindow(const std::function<void(CWnd*)>& visit)
{
    const std::vector<CWnd*> snapshot = DataWindows();
    for (CWnd* window : snapshot) {
        const auto& now = DataWindows();
        HWND hwnd = window->GetSafeHwnd();
        if (std::find(now.begin(), now.end(), window) != now.end() && hwnd && ::IsWindow(hwnd))
            visit(window);
    }
}
