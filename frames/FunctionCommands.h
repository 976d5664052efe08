#pragma once
// The page frame's function commands: every menu item, tool button and
// shortcut of the main menu's range reaches the active page frame as one
// command id. The route of an id is fixed: some ids do nothing, most go to
// the active page view unchanged, and the rest have an own action. An own
// action is either built in here or lives in a subsystem that installs it
// through RegisterFunctionCommand; until it does, the command does nothing.

#include <functional>

#include "formula/engine/SharedRecords.h"
#include "platform/base/WinTypes.h"

class CObject;
class CPtrArray;
class CQKChildFrame;

// The main range of function commands and its neighbours that the frame
// routes through the dispatch.
constexpr UINT FUNCTION_COMMAND_FIRST = 30004;
constexpr UINT FUNCTION_COMMAND_LAST = 30504;
constexpr UINT FINANCE_CHART_FIRST = 30858;
constexpr UINT FINANCE_CHART_LAST = 30864;
constexpr UINT INDEX_TREND_FIRST = 28464;
constexpr UINT INDEX_TREND_LAST = 28489;
// The K-line maintenance of a chart page.
constexpr UINT KLINE_MAINTENANCE_ID = 28729;
// 分析 → 多分时组合: the multi-chart page of a stock's last days' minute
// trends, beside 多股票组合 and 多周期组合.
constexpr UINT MULTI_DAY_TREND_ID = 30510;

enum class FunctionCommandRoute {
    Nothing,         // no action, not forwarded
    ToView,          // WM_COMMAND to the active page view when it is a cut page
    Own,             // an own action
    OwnThenToView,   // an own action, then forwarded as well
};

// The route of an id of the main range or its neighbours (ids outside all of
// them: Nothing).
FunctionCommandRoute GetFunctionCommandRoute(UINT id);

// An own action: the frame the command came to and the id.
using FunctionCommandHandler = std::function<void(CQKChildFrame& frame, UINT id)>;

// The one registration point of own actions. A registered handler takes
// precedence over the built-in action of the id; an empty handler removes
// the registration (the built-in action, if any, comes back).
void RegisterFunctionCommand(UINT id, FunctionCommandHandler handler);
void RegisterFunctionCommandRange(UINT first, UINT last, const FunctionCommandHandler& handler);
bool IsFunctionCommandRegistered(UINT id);
// Runs the registered action of an id (any id: the information menus' tools
// register here too); false when none is registered.
bool RunRegisteredCommand(CQKChildFrame& frame, UINT id);
// Built-in actions the frames themselves provide (connection, display
// options, keys to the view, ex-rights, full screen, ...).
bool HasBuiltInFunctionCommand(UINT id);

// Runs one command on the frame as its route says.
void DispatchFunctionCommand(CQKChildFrame& frame, UINT id);

// --- what the actions share ----------------------------------------------------

// True when the object's class, or one it derives from, has the name (the
// page view classes live above the frames, which know them only by name).
bool IsKindOfClassName(const CObject* object, const char* className);

// Set to 1 while a command sends a generated key or double-click to a view.
int& GeneratedInputFlag();

// The stock list screening and back-test requests act on (the host side of
// the library's data requests reads and fills it); NULL until one is made.
CPtrArray*& SharedStockRange();

// Opens a window of the formula library for a request type (with its text,
// data, argument and owning frame); NULL when the library is not there.
HWND OpenFormulaRequest(int type, const char* text = nullptr, ExpressData data = nullptr, int argument = 0,
                        HWND owner = nullptr);

// The formula engine's calculation options the ex-rights commands switch.
constexpr uint32_t CALC_EXRIGHTS_FORWARD = 0x20000;
constexpr uint32_t CALC_EXRIGHTS_BACKWARD = 0x40000;
uint32_t& FormulaCalcOptions();

// Bits of the display option word the commands switch.
constexpr uint32_t DISPLAY_RIGHT_INFO_BAR = 0x80;
constexpr uint32_t DISPLAY_FULL_SCREEN = 0x100;
constexpr uint32_t DISPLAY_VIEW_OPTION = 0x200;
constexpr uint32_t DISPLAY_EXRIGHTS_AUTO = 0x40000;
constexpr uint32_t DISPLAY_EXRIGHTS_BACKWARD = 0x80000;
constexpr uint32_t DISPLAY_RIGHT_INFO_COPY = 0x20000000;
