#pragma once
// The panels of the right small-chart view: their tab texts and long names,
// and the tabs that fit a stock's market class and the active page's
// display kind, in strip order.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The panels that are windows of their own rather than main-pane pages.
inline constexpr UINT kPanelFinance = 40030;
inline constexpr UINT kPanelPlacing = 40032;
inline constexpr UINT kPanelValue = 40034;
inline constexpr UINT kPanelCost = 40008;
inline constexpr UINT kPanelWeb = 40007;

// The tab text (short) or the long name of a panel; empty for an unknown id.
CString GetRightPanelName(UINT panelId, BOOL shortName);

// What decides the tab set.
struct RightTabContext {
    bool isIndex = false;
    int displayKind = 0;
    uint16_t marketType = 0;
    // The chart draws the cost distribution itself (chart option 0x200000).
    bool costInChart = false;
    // "右边小图只显示ie页面": the strip holds the web tab alone.
    bool webOnly = false;
};

// The panel ids of the strip, in order.
std::vector<UINT> RightPanelTabIds(const RightTabContext& context);

// Whether two contexts give the same tab set without rebuilding: the same
// display kind and market class.
bool SameRightTabSet(int kindA, uint16_t marketA, int kindB, uint16_t marketB);
