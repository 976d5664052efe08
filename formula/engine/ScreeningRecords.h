#pragma once
// The records a screening crosses the program and the formula library with:
// the request a screening dialog or a report grid hands to the host, and the
// progress and hit records the host's calculation sends back per stock. Both
// deliverables are built from this header, so the fields keep their order
// but take the platform's natural alignment.

#include <cstdint>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CExpression;
class CStockInfo;
struct CalcValue;
struct ConditionItem;
struct ConditionUnionList;
struct KLineRecord;
struct StockCode;

// Flag word of a ScreeningRequest.
enum : uint16_t {
    kScreenExactRights = 0x0020,     // the bar reads adjust exactly for ex-rights
    kScreenKeepSignals = 0x0040,     // one group: keep each selected stock's signals
    kScreenEndOnOrAfter = 0x0080,    // technical sort: the end bar is the first on or after the date
    kScreenSingle = 0x0100,          // the condition is `condition`
    kScreenUnions = 0x0200,          // the conditions are `unions`
    kScreenTechSort = 0x0400,        // technical sort
    kScreenHistory = 0x1000,         // conditions test every bar of the window
    kScreenSector = 0x2000,          // sector statistics
    kScreenValueScan = 0x4000,       // formula value scan
    kScreenIntelligent = 0x8000,     // intelligent selection
};

struct ScreeningRequest {
    uint16_t flags = 0;
    CPtrArray* ranges = nullptr;            // StockRangeItem*: the stock ranges and blocks
    void* job = nullptr;                    // the result block's name (CString*), the frame's statistics
                                            // job, or (sector statistics) the sector table
    ConditionItem* condition = nullptr;     // kScreenSingle
    ConditionUnionList* unions = nullptr;   // kScreenUnions
    int32_t date = 0;                       // end date, YYYYMMDD
    int32_t days = 0;                       // window before the end date; 0 = none
    void* parameters = nullptr;             // technical sort and sector statistics
    uint8_t options = 0;                    // bit 0: no message for an empty range
    uint8_t reserved = 0;
};

// Twelve values of one bar: date, open, high, low, close, amount, volume, 0,
// the previous close and high (0 at the first bar), 0, 0.
struct BarSnapshot {
    float values[12] = {};
};

// The result of one stock (or block) of a scan.
struct ScreeningHit {
    double value = 2147483647.0;            // the invalid value when there is none
    CPtrArray* columns = nullptr;           // ResultColumns* of the scan
    CStockInfo* stock = nullptr;
    CPtrArray* hits = nullptr;              // the progress record's hits
    int32_t reserved = 0;
    BarSnapshot* bar = nullptr;             // the bar of the stock's first signal
};

// lParam of the per-stock messages 4 and 99.
struct ScreeningProgress {
    int32_t reserved[4] = {};
    int32_t selected = 0;                   // stocks selected up to and including this one
    CStockInfo* stock = nullptr;
    int32_t total = 0;
    int32_t index = 0;
    ScreeningHit* hit = nullptr;
    CPtrArray* hits = nullptr;              // CStockInfo*: the stocks selected so far
};

// lParam of the formula value scan's message 15: the stock's place in the
// list, then one value per condition in group and item order and the
// stock's tradable capital. index = stock count + 2 marks the end.
struct ValueRow {
    int32_t index = 0;
    CArray<double, double> values;
};

// Where the trading test puts its series. Every count is in and out: on the
// way in the room of its buffer in values, on the way out the values copied.
// The buffers are the caller's.
struct TradingTestResults {
    int32_t* mainRecord = nullptr;          // [2]: the main buffer's count
    int32_t reserved[2] = {};
    CalcValue* main = nullptr;
    int32_t* value1Count = nullptr;
    CalcValue* value1 = nullptr;
    int32_t* value2Count = nullptr;
    CalcValue* value2 = nullptr;
};

// lParam of the trading test ("Compile Data" 66 to the page frame): one
// stock's formula lines over a date window.
struct TradingTestRequest {
    const StockCode* stock = nullptr;
    CExpression* formula = nullptr;         // its name and type name the formula of the table
    CString lineName;                       // the main line
    CString value1;                         // further outputs, as in a condition
    CString value2;
    int32_t endDate = 0;                    // YYYYMMDD
    int32_t startDate = 0;                  // YYYYMMDD
    int32_t unread[2] = {};
    int32_t loadOption = 0;
    int32_t period = 0;                     // period kind
    const KLineRecord* firstBar = nullptr;  // out: the window's first bar, valid until the next test
    TradingTestResults* results = nullptr;
    int32_t readOption = 0;                 // the K-line read's option flag
    // The combination's parameter values in the formula's order, evaluated
    // in place of the formula's own (none: the formula's own values).
    const double* params = nullptr;
    int32_t paramCount = 0;
};

// The host's trading test on any thread, the address it answers "Compile
// Data" 73 with (0: only 66, on its own thread). A lane is one thread's
// calculation state: its reader, data source and compiled copy of the
// request's formula, made by `open` from a request like the ones `run` will
// get (the formula is read there, once); `run` answers as 66 does, with the
// request's parameter values; `close` frees the lane. Lanes share nothing,
// so each may run on its own thread at the same time.
struct TradingTestLanes {
    void* (*open)(const TradingTestRequest* model) = nullptr;
    int (*run)(void* lane, TradingTestRequest* request) = nullptr;
    void (*close)(void* lane) = nullptr;
};

// The key under which the intelligent batch writes a selected stock into
// "IntelligentSelect.ini" and the dialog reads it back: the market type as
// four hex digits, then the six code characters ("1101600000"). A key of
// six characters alone (an older file) has no market: false.
CString IntelligentSelectKey(const StockCode& code);
bool ParseIntelligentSelectKey(const CString& key, StockCode& code);
