#pragma once
// The view of the active page that keys and stocks go to: focusing it for a
// key, and carrying its stock into a page the tab strip opens.

#include "platform/base/WinTypes.h"

class CFrameWnd;
class CQKView;
class CStockInfo;
class CWnd;

// The page frame's view that page-level operations act on; the program
// installs the page frames' own rule. Without one, the frame's active view
// when it is a drawing-object view.
using ActivePageViewResolver = CQKView* (*)(CWnd* frame);
void SetActivePageViewResolver(ActivePageViewResolver resolver);
CQKView* ActivePageViewOf(CWnd* frame);

// With a live active page frame whose page view is live and not the frame's
// active view: makes it the active view, focuses it and hands it the key
// message (message, key) with the flags 0xFFFF0000; 1 then, else 0.
int FocusActiveView(UINT message, UINT key);

// The stock the page view of the frame shows; NULL without one.
CStockInfo* CurrentStockOfPage(CWnd* frame);
// Makes the page view of the frame show the stock, keeping its page kind
// and period (a newly opened page given its predecessor's stock); the
// view's answer, 0 when there is no view or no stock.
int ShowStockInPage(CWnd* frame, CStockInfo* stock);
