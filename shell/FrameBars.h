#pragma once
// The bar map of a frame (bar type -> bar) and the one factory that makes
// a frame's bars on first request. The frame owns the bars of its map.

#include "platform/base/Map.h"
#include "pages/ShellBars.h"

class CControlBar;
class CFrameWnd;
class CView;
class CWnd;

// Bar types of the bar map.
constexpr WORD BAR_RIGHT_CHART = 4096;
constexpr WORD BAR_BOTTOM_HUB = 4097;
constexpr WORD BAR_MAIN_TOOLS = 4098;
constexpr WORD BAR_STATUS = 4099;
constexpr WORD BAR_STATUS_SECOND = 4100;
constexpr WORD BAR_INFO_TREE = 4101;
constexpr WORD BAR_PAGE_TABS = 4102;
constexpr WORD BAR_ORDER_ENTRY = 4103;
constexpr WORD BAR_LEVEL2_RIGHT = 4104;
constexpr WORD BAR_LEVEL2_SIMPLE = 4105;

// The bar of the type: the one in the map while its window lives, else a
// new one made, created in the frame and stored; NULL for a NULL map, a
// type outside 4096 to 4105, a type no class is known for, or a failed creation.
CControlBar* CreateFrameBar(CMapWordToPtr* map, CFrameWnd* frame, CView* pageView, UINT type);
// Takes the type out of the map; with `destroy` the bar leaves its dock
// site, releases its content and its window is destroyed.
void RemoveFrameBar(CMapWordToPtr* map, UINT type, BOOL destroy);
void RemoveAllFrameBars(CMapWordToPtr* map, BOOL destroy);

// The bar map of a bar's parent: the main frame's, or a page frame's as the
// page frames' resolver answers; NULL otherwise.
CMapWordToPtr* OwnerBarMapOf(CWnd* parent);
using PageFrameBarMapResolver = CMapWordToPtr* (*)(CWnd* frame);
void SetPageFrameBarMapResolver(PageFrameBarMapResolver resolver);
