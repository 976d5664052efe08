#pragma once
// The data tools the page frames open (download, data sheets, ex-rights,
// transfer windows) and the seams between those tools, the report boards
// and the active page frame: where data jobs, ex-rights changes and the
// boards' quote requests go.

#include <functional>
#include <map>

#include "frames/FunctionCommands.h"

// The tool commands' built-in actions, added to the frames' table.
void AddFrameToolCommands(std::map<UINT, FunctionCommandHandler>& table);

// Connects the tools and the report boards to the page frames: data jobs
// and ex-rights changes to the active page frame, the download dialog's
// keyboard wizard, and the boards' requests to the program's sending road.
// Called once at start (again is harmless).
void InstallFrameTools();
// Ends the tools' threads and windows: at the program's end.
void EndFrameTools();

class CStockInfo;
class CWnd;
class CQKBaseView;
// The program's one modeless finance and ex-rights window ("高级复权"),
// made on first use under the parent, else switched to the stock and shown;
// the window, NULL when it cannot be made.
CWnd* ShowExRightsWindow(CWnd* parent, CStockInfo* stock);
// Takes the modeless window away when it stands: every page view's end
// does, whichever page made it.
void CloseExRightsWindow();

// Stamps every ex-rights event of the stock with kind (1 takes part in the
// adjustment, 0 not), hands the events to the view's notify operation with
// "Compile Update Data" minus 1 and redraws the view: its charts adjust
// their bars again by the program's ex-rights mode. 0 done; 3 no view; -1
// no stock, -2 no events (the view is only redrawn).
int ApplyExRightsToView(CQKBaseView* view, CStockInfo* stock, BYTE kind);

// The active page frame's window, NULL when no page is open.
HWND ActivePageFrameWindow();

class CCommDataManager;
// The channel whose transport settings the communication-settings command
// opens: the quote channel when the manager has it, else the lowest number
// it has; 0 when it has none.
int CommSettingsChannel(const CCommDataManager& manager);

class CQKBaseView;
class CWnd;
class KLineMaintenanceTarget;
constexpr UINT KLINE_MAINTENANCE_COMMAND = KLINE_MAINTENANCE_ID;
// Where the K-line maintenance finds the chart pane of a page (the chart
// side installs it); NULL from it, or no source, opens nothing.
using KLineTargetSource = std::function<KLineMaintenanceTarget*(CQKBaseView* page)>;
void SetKLineTargetSource(KLineTargetSource source);
// Opens the maintenance window over the page's chart pane (one at a time:
// a second command brings the open one forward). The window, or NULL.
CWnd* OpenKLineMaintenance(CQKChildFrame& frame);
