#pragma once
// The engine's link to its host: the shared symbol tables, the host's default
// data source and hooks, taken once from the host window's answer to
// "Compile Data" code 0, and the window that answers the data requests.

#include <cstdint>

#include "formula/engine/CalcValue.h"
#include "platform/base/WinTypes.h"

class CPtrArray;
class CQKDataSource;
class CSymbolMap;

// Request codes of "Compile Data" (wParam); lParam points at the input.
enum : int32_t {
    COMPILE_DATA_GET_HOST_LINKS = 0,
    COMPILE_DATA_STOCK_BY_CODE = 0x10001,
    COMPILE_DATA_PRICE_UNIT = 0x10002,
    COMPILE_DATA_DECIMALS = 0x10003,
    COMPILE_DATA_BARS = 0x10004,
    COMPILE_DATA_FINANCE = 0x10005,
    COMPILE_DATA_INT_LIST = 0x10006,
    COMPILE_DATA_QUOTE = 0x10007,
    COMPILE_DATA_CODE_INFO = 0x10008,
};

// Items of the host's FormulaHostLinks array (a CPtrArray the host owns).
enum : int {
    kLinkFormulaTable = 0,
    kLinkSharedTable = 1,
    kLinkBuiltinTable = 2,
    kLinkNotify = 3,
    kLinkDefaultSource = 4,
    kLinkAfterSource = 5,
    kLinkImageList = 6,
    kLinkColumnGroups = 7,
    kLinkAllocHook = 8,
    kLinkFreeHook = 9,
    kLinkCodeMapAddress = 10,
    kHostLinkCount = 11,
};

// The host's notification function (four 32-bit arguments, result unused).
using HostNotifyFn = void (*)(int32_t, int32_t, int32_t, int32_t);
// Fills the built-in table; given the address of the variable that holds it.
using RegisterBuiltinsFn = void (*)(CSymbolMap** builtinTable);

// The engine's three table globals; every lookup of the compiler goes here.
CSymbolMap* GetFormulaTable();
CSymbolMap* GetSharedTable();
CSymbolMap* GetBuiltinTable();
void SetEngineTables(CSymbolMap* formulas, CSymbolMap* shared, CSymbolMap* builtins);

// The host's default data source (item 4), used when neither the result
// record nor the formula names one. The main program sets its own.
CQKDataSource* GetDefaultDataSource();
void SetDefaultDataSource(CQKDataSource* source);
// A worker thread's own default source, which stands before the host's on
// that thread only (null gives the host's back): a batch calculation
// evaluates beside the charts of the user-interface thread.
void SetThreadDataSource(CQKDataSource* source);

// Threads that evaluate side by side (the lanes of a scan) share the host's
// answers, each valid only until the host's next one: such a thread marks
// itself, and then asks the host and reads the answer in its turn. Other
// threads, the user-interface thread among them, take no turn.
void SetSharedHostAnswers(bool shared);
class HostAnswerTurn {
public:
    HostAnswerTurn();
    ~HostAnswerTurn();
    HostAnswerTurn(const HostAnswerTurn&) = delete;
    HostAnswerTurn& operator=(const HostAnswerTurn&) = delete;

private:
    bool m_held;
};

// The window the data requests go to; empty until the host answered the set-up.
HWND GetDataRequestTarget();
void SetDataRequestTarget(HWND window);
HWND GetHostWindow();

// The remaining items as the set-up took them (null when not given).
HostNotifyFn GetHostNotify();
void* GetHostAfterSource();
void* GetHostImageList();
void* GetHostColumnGroups();
void* GetHostCodeMap();

// The library's set-up of the host link: remembers the host window (null
// reuses the one remembered); returns at once when the tables are set;
// otherwise asks the host with code 0 and takes the items, or makes three
// empty tables; then fills the built-in table once through registerBuiltins
// (when given). Returns the formula table.
CSymbolMap* SetupHostLinks(HWND hostWindow, RegisterBuiltinsFn registerBuiltins);

// Forgets the set-up (the tables it made itself are deleted); for the
// library's unload and for tests.
void ResetHostLinks();
