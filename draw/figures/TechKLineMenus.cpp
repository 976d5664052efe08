// The K-line figure's context menus: which one a right click brings, and the
// marks and items each shows for the figure's state.
#include "draw/figures/TechKLine.h"
#include "platform/controls/Menu.h"

namespace {

constexpr UINT kMenuInterval = 26005;
constexpr UINT kMenuIndicator = 26006;
constexpr UINT kMenuChartType = 26009;
constexpr UINT kMenuOverlay = 26080;
// The right button release that ends an interval drag.
constexpr int kIntervalRelease = 38;

constexpr UINT kItemInverseRate = 28734;
constexpr UINT kItemFlipAxis = 28736;
constexpr UINT kItem180Minutes = 30063;

// A radio mark on one item alone.
void MarkRadio(CMenu* popup, UINT id) { popup->CheckMenuRadioItem(id, id, id, MF_BYCOMMAND); }

// The position of the command in the popup; -1 when absent.
int PositionOf(const CMenu* popup, UINT id)
{
    const int count = static_cast<int>(popup->GetMenuItemCount());
    for (int i = 0; i < count; ++i)
        if (popup->GetMenuItemID(i) == id)
            return i;
    return -1;
}

}  // namespace

void CDrawTechKLine::PrepareAxisMenu(CMenu* popup, const AxisMenuState& state)
{
    if (!popup)
        return;
    if (!state.forex)
        popup->DeleteMenu(kItemInverseRate, MF_BYCOMMAND);
    popup->CheckMenuItem(AxisMenuCheckedItem(state.axisMode, state.engineStyle), MF_BYCOMMAND | MF_CHECKED);
    if (state.flipped)
        MarkRadio(popup, kItemFlipAxis);
    if (state.forex && state.inverseRate)
        MarkRadio(popup, kItemInverseRate);
}

void CDrawTechKLine::PreparePeriodMenu(CMenu* popup, bool forex)
{
    if (!popup || forex)
        return;
    const int at = PositionOf(popup, kItem180Minutes);
    if (at < 0)
        return;
    popup->DeleteMenu(static_cast<UINT>(at), MF_BYPOSITION);
    // The item stands between two separators: one of them goes with it.
    if (at > 0 && (popup->GetMenuState(static_cast<UINT>(at - 1), MF_BYPOSITION) & MF_SEPARATOR) &&
        (popup->GetMenuState(static_cast<UINT>(at), MF_BYPOSITION) & MF_SEPARATOR))
        popup->DeleteMenu(static_cast<UINT>(at), MF_BYPOSITION);
}

void CDrawTechKLine::PrepareChartTypeMenu(CMenu* popup, UINT chartType)
{
    if (popup && chartType >= CHART_KLINE && chartType <= CHART_CNDEQV)
        popup->CheckMenuRadioItem(CHART_KLINE, CHART_CNDEQV, chartType, MF_BYCOMMAND);
}

UINT CDrawTechKLine::ContextMenuId(int type, bool overlay, const CTechAnalysisObj* indicator)
{
    if (type == 0)
        return 0;
    if (type == kIntervalRelease)
        return kMenuInterval;
    if (overlay)
        return kMenuOverlay;
    return indicator && indicator->IsMainChart() ? kMenuChartType : kMenuIndicator;
}

BOOL CDrawTechKLine::OnMenuCommand(UINT id, int arg)
{
    constexpr UINT kZoomInterval = 28714;
    constexpr UINT kCopyInterval = 28739;
    constexpr uint32_t kIndicatorOwnCommands = 0xE0000000;
    if (id == kZoomInterval) {
        // Only the interval drag's fit record zooms; an older stretch does not.
        if (!m_zoomSink || m_zoom.kind != 1)
            return FALSE;
        m_zoomSink(1025, m_zoom);
        return TRUE;
    }
    if (!m_indicator)
        return FALSE;
    if (id == kCopyInterval)
        return m_indicator->CopyIntervalData(nullptr, m_nPriceDivisor, m_nPriceDecimals);
    const bool titleItemSelected = m_pEngine->m_nSelectedLine >= 0;
    if (titleItemSelected || (m_pEngine->GetStyle() & CHART_HIGHLIGHT) ||
        (m_indicator->m_typeFlags & kIndicatorOwnCommands))
        return m_indicator->OnCommand(id, arg);
    return FALSE;
}
