/*
 * Keeps the scroll range, page and position of windows in a map keyed by window and bar, and
 * switches the matching style bits. Set and Hide change the map under g_mutex, then call ShowBar
 * with the lock released. SetPos and Get touch the map only.
 */
#include "platform/frame/detail/ScrollState.h"

#include <map>
#include <mutex>
#include <utility>

namespace tidemark::frame::detail {
namespace {

std::mutex g_mutex;
std::map<std::pair<HWND, int>, SCROLLINFO>& States()
{
    static std::map<std::pair<HWND, int>, SCROLLINFO> states;
    return states;
}

void ShowBar(HWND hWnd, int nBar, bool visible)
{
    const DWORD bit = nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE));
    // Repeated calls with the same visibility stop here and cause no frame recalculation.
    if (((style & bit) != 0) == visible)
        return;
    ::SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(visible ? (style | bit) : (style & ~bit)));
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

void ScrollBarState::Set(HWND hWnd, int nBar, int nMin, int nMax, UINT nPage, int nPos, bool visible)
{
    if (!hWnd)
        return;
    {
        std::lock_guard lock(g_mutex);
        SCROLLINFO& info = States()[{hWnd, nBar}];
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        info.nMin = nMin;
        info.nMax = nMax;
        info.nPage = nPage;
        info.nPos = nPos;
        info.nTrackPos = nPos;
    }
    // Called after the lock is released: SetWindowPos can send messages, and a handler calling Get
    // would block on g_mutex, which is not recursive.
    ShowBar(hWnd, nBar, visible);
}

void ScrollBarState::SetPos(HWND hWnd, int nBar, int nPos)
{
    std::lock_guard lock(g_mutex);
    auto it = States().find({hWnd, nBar});
    // A position for a bar that was never Set is dropped instead of creating an entry without a
    // range.
    if (it != States().end())
        it->second.nPos = it->second.nTrackPos = nPos;
}

void ScrollBarState::Hide(HWND hWnd)
{
    if (!hWnd)
        return;
    {
        std::lock_guard lock(g_mutex);
        States().erase({hWnd, SB_HORZ});
        States().erase({hWnd, SB_VERT});
    }
    ShowBar(hWnd, SB_HORZ, false);
    ShowBar(hWnd, SB_VERT, false);
}

SCROLLINFO ScrollBarState::Get(HWND hWnd, int nBar)
{
    std::lock_guard lock(g_mutex);
    auto it = States().find({hWnd, nBar});
    return it == States().end() ? SCROLLINFO{} : it->second;
}

}  // namespace tidemark::frame::detail
