/*
 * Works out the part of the main window that bars leave free, and runs page popup menus.
 * GetFreeWorkRect begins with the window's rectangle and lets each visible docked bar shrink what
 * the bars before it left. ShowPageMenuAtCursor publishes its popup through CurrentPopup while the
 * menu is up, which is what GetCurrentPagePopup returns.
 */
#include "frames/WorkRect.h"

#include <algorithm>

#include "frames/FrameCommandActions.h"
#include "platform/base/List.h"
#include "platform/controls/Menu.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

CMenu*& CurrentPopup()
{
    static CMenu* popup = nullptr;
    return popup;
}

// Cuts the bar off the side of the rectangle it is docked to.
void CutOffBar(RECT& free, const RECT& bar)
{
    const int width = bar.right - bar.left;
    const int height = bar.bottom - bar.top;
    // The bar's shape decides the axis, and a square one counts as upright. The nearer edge
    // decides the side: in a width of 0 to 1000 a bar from 0 to 60 has 0 before it and 940 after
    // it, so the left edge moves to 60. Ties go to the left or the top.
    if (height >= width) {
        if (bar.left - free.left <= free.right - bar.right)
            free.left = std::max(free.left, bar.right);
        else
            free.right = std::min(free.right, bar.left);
    } else if (bar.top - free.top <= free.bottom - bar.bottom) {
        // The maximum keeps a bar outside the remaining area from enlarging it again.
        free.top = std::max(free.top, bar.bottom);
    } else {
        free.bottom = std::min(free.bottom, bar.top);
    }
}

}  // namespace

BOOL GetFreeWorkRect(RECT* rect)
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!rect || !main || !::IsWindow(main->m_hWnd))
        return FALSE;
    main->GetWindowRect(rect);
    const int border = ::GetSystemMetrics(SM_CXFRAME);
    rect->left += border;
    rect->right -= border;
    for (POSITION at = main->m_listControlBars.GetHeadPosition(); at;) {
        auto* bar = static_cast<CControlBar*>(main->m_listControlBars.GetNext(at));
        if (!bar || !::IsWindow(bar->m_hWnd) || !bar->IsWindowVisible() || bar->IsFloating())
            continue;
        RECT place{};
        bar->GetWindowRect(&place);
        if (::IsRectEmpty(&place))
            continue;
        if (bar->GetDlgCtrlID() == static_cast<int>(MAIN_STATUS_BAR_ID)) {
            const int frameHeight = ::GetSystemMetrics(SM_CYFRAME);
            // A status bar 22 high with a frame height of 4 takes 22 + 6 = 28 from the bottom,
            // wherever the bar stands.
            rect->bottom -= (place.bottom - place.top) + frameHeight * 3 / 2;
            continue;
        }
        CutOffBar(*rect, place);
    }
    return TRUE;
}

int ShowPageMenuAtCursor(CWnd* page, UINT menuResource)
{
    if (menuResource == 0 || !page)
        return 0;
    CMenu menu;
    if (!menu.LoadMenu(menuResource))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup || popup->GetMenuItemCount() == 0)
        popup = &menu;
    // Changes only the menu loaded here; the resource keeps the item.
    popup->RemoveMenu(26151, MF_BYCOMMAND);
    POINT at{};
    ::GetCursorPos(&at);
    CurrentPopup() = popup;
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, page);
    // TrackPopupMenu returns once the menu is closed. The pointer leads into the local menu, so it
    // must be cleared before that menu is destroyed.
    CurrentPopup() = nullptr;
    return 1;
}

CMenu* GetCurrentPagePopup() { return CurrentPopup(); }
