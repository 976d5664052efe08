// The minute chart's interval: the release that ends its trend figure's
// interval drag brings the interval menu, and the page asks the pane for
// the selected times of day to show the trades' statistics.
#include <algorithm>

#include "core/StockInfo.h"
#include "draw/base/QKView.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

constexpr UINT kIntervalRelease = 38;  // the view's release that ends a figure's interval drag
constexpr UINT kIntervalMenu = 26005;
constexpr int kRightButton = 2;        // the figure's right-button drag
constexpr int kTookGesture = 4;        // the drag ended over more than one point
constexpr UINT kZoomItem = 28714;      // "放大": nothing to zoom on a day of minutes
constexpr UINT kCopyItem = 28739;      // "区间数据复制"
constexpr UINT kRemoveOverlayItem = 28722;  // "删除叠加"
constexpr uint32_t kNoMenuStyles = 0x800000 | 0x4000;  // the history window and the compact charts

}  // namespace

BOOL CCutStockTrend::OnRButtonDown(UINT, int x, int y, void*, void*)
{
    if (!m_trend || !m_pView || !m_pStock || m_series.Count() == 0 || TestStyle(kNoMenuStyles) != 0)
        return FALSE;
    const RECT prices = PriceRect();
    const HWND window = ViewWindow();
    if (!window || !::PtInRect(&prices, POINT{x, y}))
        return FALSE;
    // The figure has no pane of its own to tell: the pane sends the release
    // that ends the drag, as the day chart's figure does.
    if (m_trend->TrackMouse(window, kRightButton, POINT{x, y}, nullptr) != kTookGesture)
        return FALSE;
    ::SendMessage(window, WM_RBUTTONUP, kIntervalRelease, 0);
    return TRUE;
}

BOOL CCutStockTrend::OnRButtonUp(UINT flags, int x, int y, void*, void*)
{
    if (!m_trend || !m_pView || !m_pStock || TestStyle(kNoMenuStyles) != 0)
        return FALSE;
    if (flags != kIntervalRelease)
        return OnOverlayLegendRelease(x, y);
    CMenu menu;
    if (!menu.LoadMenu(kIntervalMenu))
        return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    const HWND window = ViewWindow();
    CWnd* owner = window ? CWnd::FromHandle(window) : nullptr;
    if (!popup || !owner)
        return FALSE;
    popup->DeleteMenu(kZoomItem, MF_BYCOMMAND);
    popup->DeleteMenu(kCopyItem, MF_BYCOMMAND);
    POINT at{x, y};
    m_pView->LogicalToDevicePoint(&at);
    ::ClientToScreen(window, &at);
    const UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, owner));
    if (command != 0)
        OnMenuCommand(command, 0);
    return TRUE;
}

BOOL CCutStockTrend::OnOverlayLegendRelease(int x, int y)
{
    // A release on an overlaid stock's name in the title row selects it and
    // offers to take it away.
    if (m_overlays.empty() || IsMultiDay() || !HitOverlayLegends(x, y))
        return FALSE;
    CMenu menu;
    const HWND window = ViewWindow();
    if (!window || !menu.CreatePopupMenu())
        return FALSE;
    menu.AppendMenu(MF_STRING, kRemoveOverlayItem, "删除叠加\t(Del键删除所有叠加)");
    POINT at{x, y};
    m_pView->LogicalToDevicePoint(&at);
    ::ClientToScreen(window, &at);
    const UINT command =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, CWnd::FromHandle(window)));
    if (command != 0)
        OnMenuCommand(command, 0);
    return TRUE;
}

BOOL CCutStockTrend::GetIntervalStats(IntervalStatsRecord* record) const
{
    if (!record || !m_trend)
        return FALSE;
    const int limit = ChartPoints();
    int first = 0;
    int last = -1;
    if (record->fromDate == -1 && record->toDate == -1) {
        if (!m_trend->GetDraggedInterval(&first, &last))
            return FALSE;
    } else {
        return FALSE;  // only the dragged interval is asked for by the pages
    }
    first = std::clamp(first, 0, std::max(limit - 1, 0));
    last = std::clamp(last, 0, std::max(limit - 1, 0));
    if (last < first)
        return FALSE;
    record->stock = m_pStock->m_code;
    record->barCount = last - first + 1;
    const auto hhmm = [this](int point) {
        const int minutes = PointClockMinutes(point);
        return minutes / 60 * 100 + minutes % 60;
    };
    if (record->callerInts[0] < 0)
        record->callerInts[0] = hhmm(first);
    if (record->callerInts[1] < 0)
        record->callerInts[1] = hhmm(last);
    return TRUE;
}
