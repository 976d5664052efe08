// The technical-analysis pane's left presses on its figures: the figures'
// own regions and whole-history drag, the active figure, and dragging a
// figure into another group with the mouse.

#include <algorithm>

#include "draw/panes/CutTechAnalysis.h"
#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

namespace {

// A press's action codes the figures answer with or are asked with.
constexpr uint8_t kNoAction = 255;
constexpr uint8_t kTitleItem = CDrawTechKLine::kActionTitleItem;
constexpr uint8_t kAxisOrTitleRow = CDrawTechKLine::kActionAxisOrTitleRow;
constexpr uint8_t kTitleArea = CDrawTechKLine::kActionTitleArea;
constexpr uint8_t kPlainClick = CDrawTechKLine::kActionPlainClick;
constexpr uint8_t kWholeHistoryClick = CDrawTechKLine::kActionWholeHistoryClick;

// Selection, trading and colour-bar formulas are not moved between groups.
constexpr uint32_t kFixedIndicators = TECH_SELECTION | TECH_TRADING | TECH_COLOR_KLINE;

// The strip of a group's edge that means "a new group here".
constexpr int kInsertBand = 20;

// Within the rectangle (right and bottom exclusive).
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

BOOL CCutTechAnalysis::PressFigures(UINT, int x, int y)
{
    const RECT axis = TimeAxisRect();
    const bool onTimeAxis = Inside(axis, x, y);
    CDrawTechKLine* figure = FindFigureAt(x, y);
    if (figure == nullptr && onTimeAxis && !m_groups.empty() && !m_groups.back().members.empty())
        figure = FindFigure(m_groups.back().members.back().id);  // the pane draws the bottom figure's time axis
    if (figure == nullptr)
        return FALSE;
    const UINT id = figure->GetObjectId();
    bool taken = false;
    if (!onTimeAxis) {
        uint8_t action = kNoAction;
        const BOOL handled = RunFigureHandler([&] { return figure->OnLButtonDown(1, x, y, &action); });
        if (handled) {
            Repaint();
            // The figure may be gone (its close box): only its id is used from here.
            CDrawTechKLine* still = FindFigure(id);
            if (action == kTitleItem || still == nullptr)
                return TRUE;
            const CTechAnalysisObj* indicator = still->GetIndicator();
            if (action != kAxisOrTitleRow && action != kTitleArea) {
                // A press on one of its lines: a sub-chart of an ordinary
                // indicator follows the mouse to another group. The main
                // chart stays; a click that does not move places the cross
                // cursor as any press on the plot does.
                const bool movable = id != kFigureMain && indicator != nullptr &&
                                     (indicator->m_typeFlags & kFixedIndicators) == 0;
                if (movable)
                    return DragFigure(id, x, y) != 0 ? TRUE : FALSE;
                // In the pan state the main chart's press pans (below).
                if (!TestActiveStyle(CDrawTechKLine::kActivePanStyle))
                    return FALSE;
            } else {
                taken = true;
            }
        }
    }
    if (!taken) {
        // The place decides the second offer: the time axis drags the whole
        // history, a plain click does so only while the view pans.
        uint8_t action = onTimeAxis ? kWholeHistoryClick : kPlainClick;
        taken = RunFigureHandler([&] { return figure->OnLButtonDown(1, x, y, &action); }) != FALSE;
        if (taken)
            Repaint();
    }
    if (CDrawTechKLine* still = FindFigure(id); still != nullptr && !onTimeAxis) {
        RECT strip{};
        const auto* engine = still->GetEngine();
        if (engine != nullptr)
            engine->GetAxisRect(&strip, (engine->GetStyle() & CHART_RIGHT_STRIP) ? CHART_RIGHT_STRIP : CHART_LEFT_STRIP);
        if (Inside(strip, x, y)) {
            // The main group's axis speaks for the bottom figure.
            UINT active = id;
            if (GroupOf(id) == 0 && !m_groups.back().members.empty())
                active = m_groups.back().members.back().id;
            SetActiveFigure(active);
        } else {
            Repaint();
        }
    }
    return taken ? TRUE : FALSE;
}

int CCutTechAnalysis::HitTestDropTarget(int x, int y, UINT sourceId, bool* asOwnGroup) const
{
    if (asOwnGroup != nullptr)
        *asOwnGroup = false;
    const CDrawTechKLine* source = FindFigure(sourceId);
    const int last = static_cast<int>(m_groups.size()) - 1;
    // The group above which a new group goes: the one before when the
    // source is already at or below this group's top.
    const auto insertAbove = [&](int g) {
        const int at = (source != nullptr && source->m_rect.top >= m_groups[static_cast<size_t>(g)].rect.top) ? g - 1 : g;
        if (at < 0 || at > last || m_groups[static_cast<size_t>(at)].members.empty())
            return -1;
        if (asOwnGroup != nullptr)
            *asOwnGroup = true;
        return static_cast<int>(m_groups[static_cast<size_t>(at)].members.front().id);
    };
    for (int g = 0; g <= last; ++g) {
        const Group& group = m_groups[static_cast<size_t>(g)];
        if (group.members.empty())
            continue;
        const CDrawTechKLine* first = FindFigure(group.members.front().id);
        if (first == nullptr || !Inside(first->m_rect, x, y))
            continue;
        const RECT& r = first->m_rect;
        const int firstId = static_cast<int>(group.members.front().id);
        const bool topBand = y < r.top + kInsertBand;
        if (g == 0)
            return topBand ? -100 : firstId;
        if (group.members.front().id == sourceId)
            return firstId;
        if (g == last && y >= r.bottom - kInsertBand)
            return -200;
        return topBand ? insertAbove(g) : firstId;
    }
    return -1;
}

int CCutTechAnalysis::DragFigure(UINT id, int x, int y)
{
    const HWND window = ViewWindow();
    if (!IsVisible() || window == nullptr || FindFigure(id) == nullptr)
        return 0;
    RECT client{};
    ::GetClientRect(window, &client);
    if (m_pView != nullptr)
        m_pView->DeviceToLogicalRect(&client);
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
    ::SetCapture(window);
    POINT at{x, y};
    bool moved = false;
    bool cancelled = false;
    bool done = false;
    MSG msg{};
    while (!done && ::GetCapture() == window && ::GetMessage(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case WM_KEYDOWN:
            cancelled = cancelled || msg.wParam == VK_ESCAPE;
            done = cancelled;
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (m_pView != nullptr)
                m_pView->DeviceToLogicalPoint(&p);
            moved = moved || p.x != x || p.y != y;
            at = p;
            if (msg.message == WM_LBUTTONUP) {
                done = true;
                break;
            }
            bool own = false;
            const bool nowhere = HitTestDropTarget(p.x, p.y, id, &own) == -1 || !Inside(client, p.x, p.y);
            ::SetCursor(::LoadCursor(nullptr, nowhere ? IDC_NO : IDC_SIZEALL));
            break;
        }
        case WM_RBUTTONDOWN: done = true; break;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
            break;
        }
    }
    if (::GetCapture() == window)
        ::ReleaseCapture();
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    if (cancelled || !moved)
        return 0;
    if (Inside(client, at.x, at.y)) {
        bool own = false;
        const int target = HitTestDropTarget(at.x, at.y, id, &own);
        if (target == -1 || target == static_cast<int>(id))
            return 0;
        MoveFigureToGroup(id, target, own);
    } else if (DeleteFigure(id, 0) == 0) {
        return 0;
    }
    Repaint();
    return 1;
}
