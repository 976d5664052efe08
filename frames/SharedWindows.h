#pragma once
// Windows the page frames share across the program: the left tree bar of
// the main window (reached through the shell's bars), the block-membership
// and linked-analysis windows (one each, made on first use and afterwards
// only shown), the base-view lookup of a window, the library's control
// colours and the placement of a window on the main window.

#include <functional>

#include "platform/base/WinTypes.h"

class CPymBaseDialog;
class CQKBaseView;
class CStockInfo;
class CWnd;

// The page view that belongs to a window: the parent's first child when it
// is a base view, else the window just below the nearest frame window on
// the walk up from `start`, when that is a base view; NULL otherwise.
CQKBaseView* FindChildBaseView(CWnd* parent, CWnd* start);

// Recolours the eight control colour groups from their colour items, remakes
// their brushes and hands the record to the formula library when it is loaded.
void RefreshSchemeColors(int mode);

// The left tree bar (made when `create` and the main window is the main
// frame); NULL without the shell's bars.
CWnd* GetLeftTreeBar(BOOL create);
// The window of the left tree bar's tab with the id; NULL without the bar or tab.
CWnd* GetMainWndData(int id);
// SW_SHOW shows the left tree bar (filled on first use), anything else hides it.
void ShowLeftTreeBar(int ignored, int showCommand, int ignored2);
// TRUE when the left tree bar exists and is visible.
BOOL IsLeftTreeBarVisible();

// The block-membership and linked-analysis windows belong to the block and
// settings tools; those install how they are made. The stock is the one the
// membership window lists the blocks of.
struct SharedWindowMakers {
    std::function<CPymBaseDialog*(CStockInfo* stock, CWnd* parent)> makeBlockInclude;
    std::function<void(CPymBaseDialog* window, CStockInfo* stock)> setBlockIncludeStock;
    std::function<void(CPymBaseDialog* window)> refreshBlockInclude;
    std::function<CPymBaseDialog*(CWnd* parent)> makeUniteAnalysis;
};
void SetSharedWindowMakers(SharedWindowMakers makers);
const SharedWindowMakers& GetSharedWindowMakers();

// Shows the block-membership window for the stock (a NULL stock keeps the
// one it has); NULL while no maker is installed or the making failed.
CPymBaseDialog* ShowBlockIncludeWnd(CStockInfo* stock, CWnd* parent);
CPymBaseDialog* ShowUniteAnalysisWnd(CWnd* parent);
// Forgets both windows (their owners destroyed them).
void ForgetSharedWindows();
// Forgets the linked-analysis window when it is the one kept (its window is
// gone), so the next call makes a new one.
void ForgetUniteAnalysisWnd(CPymBaseDialog* window);

// Places a window on the main window's client area: 0 top-left corner to
// top-left corner, 1 centred, 2 top-left corner to bottom-right corner;
// any other mode moves nothing and answers mode - 2.
int PlaceWindowOnMainWindow(CWnd* window, int mode);

// The frame command table's entries for these windows (left bar toggle,
// linked analysis, block membership).
class CQKChildFrame;
using SharedWindowCommand = std::function<void(CQKChildFrame& frame, UINT id)>;
void ForEachSharedWindowCommand(const std::function<void(UINT id, SharedWindowCommand action)>& add);
