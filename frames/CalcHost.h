#pragma once
// The host's side of the formula library's calculations: screenings, block
// statistics, reports and counts run by the calculation module, the
// progress windows the frame keeps for them, and the dialogs of the block
// manager, the range picker and the quote alarm. The calculation module,
// the report pages and those dialogs belong to other subsystems; each
// installs itself here. Without them the frame still answers as it would
// (a calculation that cannot start answers 0).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SharedRecords.h"

class CWnd;
class CQKChildFrame;

constexpr uint16_t SCREENING_BLOCK_STATISTICS = 0x4000;

// The job slots filled before every start of a calculation.
struct CalcJobSlots {
    CWnd* requester = nullptr;
    ScreeningRequest* request = nullptr;
    void* alarmMap = nullptr;
};

// The period of an analysis report as its date dialog edits it: option
// bits (0x20 exact ex-rights), the end date (YYYYMMDD, 0 none) and the
// days from the start date to the end date (0: a single date).
struct ReportPeriod {
    uint8_t options = 0;
    int32_t endDate = 0;
    int32_t days = 0;
};

// A progress window of the frame (screenings and reports, or block
// statistics and imports): what it shows, as the frame last set it.
struct CalcProgress {
    bool live = false;
    CWnd* owner = nullptr;
    int state = 0;  // 3 stops at once, 4 and 6 ask first
    bool stoppedWithoutAsking = false;
    CString text;
    double position = 0.0;
};
CalcProgress& GetScreeningProgress();
CalcProgress& GetStatisticsProgress();

struct CalcHooks {
    // The calculation module: start the batch calculation of the slots (1
    // when it started), stop it, stop the resident alarm scan, evaluate one
    // request on the calling thread, free the buffers a calculation left.
    std::function<int(const CalcJobSlots& slots)> runBatch;
    std::function<void()> stopBatch;
    std::function<LRESULT(void* request, const CalcJobSlots& slots)> evaluate;
    // The same evaluation on any thread (TradingTestLanes), or null.
    std::function<const void*()> evaluateLanes;
    std::function<void()> releaseBuffers;
    // The selected-stock list of a range list (mode 0), when the block
    // subsystem installs one; otherwise the frame collects the user blocks
    // named by the ranges.
    std::function<CPtrArray*(const CPtrArray* ranges, int mode)> stocksOfRanges;
    // Modal dialogs: the block manager (mode, parent) and the range picker.
    std::function<void(uint32_t mode, CWnd* parent)> blockManager;
    std::function<void(CWnd* parent)> rangePicker;
    // An analysis report's dates and ranges ("设置更改"): IDOK when the
    // period or the ranges changed, which then hold the new ones.
    std::function<int(ReportPeriod& period, std::vector<StockRangeItem>& ranges)> periodSettings;
    // The progress windows on screen (text, bar 0..1, state); close.
    std::function<void(const CalcProgress& progress)> showProgress;
    std::function<void(const CalcProgress& progress)> closeProgress;
    // The report pages: the grid of a report page of the frame (NULL when
    // the frame's active page is none), and a report page opened for the
    // context (template 26024) with its grid.
    std::function<CWnd*(CQKChildFrame& frame)> reportGrid;
    // 区间分析报表 (30128): the stage-sort dialog over the frame, preset
    // with the interval report's ranges when the frame shows it.
    std::function<void(CQKChildFrame& frame)> intervalSettings;
    // The screening window's result grid made in the parent (code 37);
    // its rows replaced by a list of stocks (code 21).
    std::function<CWnd*(CWnd* parent, CWnd* screening)> makeResultGrid;
    std::function<void(CWnd* grid, const CPtrArray* stocks)> showResultStocks;
    // The quote alarm: its list window (made on first use), shown; the
    // settings sheet "预警设置" over the parent; whether the alarm runs.
    std::function<CWnd*(CQKChildFrame& frame)> alarmList;
    std::function<void(CWnd* parent)> alarmSettings;
    std::function<bool()> alarmRunning;
};
void SetCalcHooks(CalcHooks hooks);
// A progress window shown or closed through the hooks; without them its
// text goes to the frames' please-wait prompt.
void ShowCalcProgress(const CalcProgress& progress);
void CloseCalcProgress(const CalcProgress& progress);
const CalcHooks& GetCalcHooks();

// The library's screening window (stored by the library through the
// request that opened it) and the result grid inside it.
CWnd*& ScreeningWindow();
CWnd*& ResultGrid();

// Range codes of a StockRangeItem besides the sub-market types (0x1101):
// the block the text names, the one stock whose code the text is.
inline constexpr int32_t kBlockRange = -1;
inline constexpr int32_t kSingleStockRange = -2;

// The stocks of the range list, once each: the program-wide selected-stock
// list, replaced on every call; a NULL list keeps the last one.
CPtrArray* BuildStockListFromBlocks(const CPtrArray* ranges, int mode);
// The list the last call built (NULL before the first).
CPtrArray* GetSelectedStocks();

// The library's formula-alarm manager window (set by "Compile Data" 28).
CWnd* GetAlarmManagerWindow();
