#pragma once
// The object action a page view takes with WM_USER+101 and hands on to its
// chart pane: the stock picker, the page frame's Ctrl+selection and a grid's
// dropped row all send this one record.

#include <cstdint>

#include "platform/window/TypedMessage.h"
#include "platform/window/WinUser.h"

class CStockInfo;
class CWnd;

// The record of WM_USER+101 (wParam the command word, lParam this record),
// which the page hands on to its pane: the action's code (1 and 2 switch
// the page to the stock, 11 to 13 act on the page named; 13 overlays the
// stock on the chart), the page and the stock. The frame, the page and the
// panes all read it through ObjectActionMessage.
struct PaneStockCommand {
    int32_t code;
    CWnd* page;
    const CStockInfo* stock;
};
using ObjectActionMessage = tidemark::window::Payload<const PaneStockCommand>;
constexpr UINT kObjectActionMessage = WM_USER + 101;
constexpr int32_t kOverlayStockCommand = 13;
// The page's command word for an overlay: the main chart is its target.
constexpr UINT kOverlayCommandTarget = 0x20000;
