#pragma once
// CExchCalcMain: the trading-system test engine. It owns the test settings,
// walks every test stock bar by bar for every combination of the optimised
// formula parameters on a worker thread, applies the trading rules, keeps one
// ExchParamRun per combination with its statistics, and reports to a window
// with "Compile Data" (codes below). The host evaluates the formula for each
// stock ("Compile Data" 66 on its window's thread, or through the lanes it
// answers 73 with on the engine's own threads); the engine reads no history
// file itself.
//
// Threads: StartExchTest returns as soon as the worker exists; the worker's
// notifications are SendMessage'd, so handlers run on the user-interface
// thread while the worker waits. Starting while a test runs stops it, and the
// new worker (not the caller) waits for the old one to let go of the engine;
// so a handler may start the next test, as the selection run does. Only
// destroying an engine whose test runs waits, handling the worker's sends.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/KLineRecord.h"
#include "formgate/tools/backtest/ExchRecords.h"
#include "formgate/tools/backtest/ExchSettings.h"
#include "formgate/tools/backtest/ExchTradeStore.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CExpression;
class CImageList;
class CListCtrl;
class CStockInfo;
class ExchWalkCache;
class CWnd;
struct ExchHostLane;
struct KLineRecord;
struct TradingTestLanes;
struct TradingTestRequest;

// Engine to its notification target (wParam of "Compile Data").
enum : WPARAM {
    COMPILE_DATA_EXCH_PROGRESS = 7770,       // lParam percent 0..100
    COMPILE_DATA_EXCH_STARTED = 7771,        // the worker begins
    COMPILE_DATA_EXCH_CLEARED = 7772,        // (selection run only)
    COMPILE_DATA_EXCH_FAILED = 7773,         // lParam the failure code
    COMPILE_DATA_EXCH_FINISHED = 7774,       // every combination walked, or stopped between two
    COMPILE_DATA_EXCH_BATCH_STARTED = 7775,  // selection run
    COMPILE_DATA_EXCH_BATCH_STOPPED = 7776,
    COMPILE_DATA_EXCH_BATCH_DONE = 7778,
    COMPILE_DATA_EXCH_FORMULA = 7779,        // page "选择方法": lParam the chosen formula
};

// Engine to host.
enum : WPARAM {
    COMPILE_DATA_EXCH_CALC = 66,            // lParam a TradingTestRequest
    COMPILE_DATA_MARKET_PRICE_UNIT = 68,    // lParam the market type: the price divisor
    COMPILE_DATA_VIEW_STOCK = 71,           // the host's current stock record
    COMPILE_DATA_EXCH_CALC_LANES = 73,      // answer: the host's TradingTestLanes, or 0
};

// Failure codes of a test (lParam of 7773).
enum : int {
    kExchUnknownFailure = 1,   // exception, or a parameter value could not be set
    kExchNoData = 100,         // no engine, formula, market or optimisation record, or no stock with bars
    kExchNoMemory = 104,
    kExchNoStatistics = 105,
    kExchStopped = 106,        // stopped by the user inside a walk
};

// Engine state: -1 idle, 0 start or stop requested, 1 running.
enum : int { kExchIdle = -1, kExchRequested = 0, kExchRunning = 1 };

// Figures of a parameter run (ExchParamRunFigure).
enum : int {
    kExchFigureIndex = 0,
    kExchFigureProfitRate = 1,
    kExchFigureAnnualReturn = 2,
    kExchFigureWinRate = 3,
    kExchFigureTrades = 4,
    kExchFigureSuccessRate = 5,
};

// A series as a walk reads it: `count` values `stride` bytes apart, the
// record's own copy or the host's room read where the host wrote it.
struct ExchSeries {
    const std::byte* values = nullptr;
    size_t count = 0;
    size_t stride = sizeof(double);

    static ExchSeries Of(const std::vector<double>& own)
    {
        return {reinterpret_cast<const std::byte*>(own.data()), own.size(), sizeof(double)};
    }
    size_t size() const { return count; }
    double operator[](size_t j) const { return *reinterpret_cast<const double*>(values + j * stride); }
};

// One stock's evaluated data for a walk: its bars of the test period and
// the three series (0 the condition's line, 1 and 2 the operand lines), the
// engine's own copies so that nothing depends on the host's buffers; or,
// for a walk that follows the evaluation at once, the host's answer read
// where the host left it.
struct ExchStockData {
    StockCode code;
    CString name;  // the host's name, or the six code characters
    int32_t divisor = 1;
    // Shared between the combinations of one test: the bars do not change
    // with the parameters. With `host` set it still stands for the stock's
    // bars (their count, and the key of what is kept for them).
    std::shared_ptr<const std::vector<KLineRecord>> bars;
    std::vector<double> line;     // series 0; kInvalidValue marks a missing value
    std::vector<double> first;    // series 1
    std::vector<double> second;   // series 2
    // The host's answer in its own buffers, valid until the host's next
    // request on the same lane: bars equal to `bars`, which the host has
    // just read, and the series in the lane's room. No copy is made, and
    // the walk reads what is still in the processor's cache. Unset (no
    // bars): the record's own copies above.
    struct HostAnswer {
        const KLineRecord* bars = nullptr;
        ExchSeries series[3];
    } host;
    // The combination's parameter values, in the formula's order. An
    // evaluation that runs on any thread reads these: the formula's own
    // values follow the combinations the worker has reached, not the ones
    // evaluated ahead.
    std::span<const double> params;

    std::span<const KLineRecord> Bars() const
    {
        if (!bars)
            return {};
        return {host.bars ? host.bars : bars->data(), bars->size()};
    }
    ExchSeries Line() const { return host.bars ? host.series[0] : ExchSeries::Of(line); }
    ExchSeries First() const { return host.bars ? host.series[1] : ExchSeries::Of(first); }
    ExchSeries Second() const { return host.bars ? host.series[2] : ExchSeries::Of(second); }
    // Ready for the stock's next evaluation, which sets the bars and the
    // series again (a failed one drops the bars). An optimisation fills the
    // same records combination after combination: emptied series would
    // have every value zeroed before it is written, and dropping the bars
    // would change their count twice while the walk threads read them.
    void ReadyForEvaluation()
    {
        code = StockCode{};
        name.Empty();
        divisor = 1;
        params = {};
        host = {};
    }
};

// One test's stop request and end, shared by its worker and the engine: a
// stop asked for is never lost, whatever the worker is doing.
struct ExchRunControl {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};  // the worker no longer touches the engine
    std::atomic<bool> notified{false};  // and its last notice was handled
};

class CExchCalcMain {
public:
    // Default settings, then "exchsetting.cfg" read; the new engine is the
    // program-wide one.
    CExchCalcMain();
    // Waits for its running test to end, writes "exchsetting.cfg", deletes
    // the runs.
    virtual ~CExchCalcMain();
    CExchCalcMain(const CExchCalcMain&) = delete;
    CExchCalcMain& operator=(const CExchCalcMain&) = delete;

    // ---- settings ----
    ExchSettings& Settings() { return m_settings; }
    const ExchSettings& Settings() const { return m_settings; }
    // Reads and writes "exchsetting.cfg" of the settings folder. A missing
    // or damaged file leaves the settings as they are (damage is logged).
    void ReadSettings();
    void WriteSettings() const;
    // Copies a page's part over the engine's part of the same kind: 1 when
    // copied or when the settings are locked (nothing copied), 0 for an
    // unknown kind. The market part also sets the shared funds and working
    // funds; the buy part the shared count-forced-closes value.
    int ApplySettings(const ExchSettingPart& part);
    // Page records are applied only while editable; the sheet clears it
    // while a test runs.
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    // The method's formula; 0 for none.
    int SetFormula(CExpression* formula);
    CExpression* Formula() const { return m_settings.method.formula; }
    // The optimisation set from the method's formula, every parameter
    // flagged `optimise`; 0 without a formula.
    int InitOptimizeFromFormula(bool optimise);
    // Default buy condition for a newly chosen formula: "大于" "5" "5", and
    // the line the name of the formula's last output line (the fallback for
    // a line without a name or a formula without lines).
    void ResetBuyCondition(CExpression* formula, const CString& fallbackLine);
    // Keep and give back the formula's current parameter values around a test
    // (none: the method's formula); Restore answers 0 when the counts differ.
    void SaveFormulaParams(CExpression* formula = nullptr);
    int RestoreFormulaParams(CExpression* formula = nullptr);

    // ---- notifications ----
    void SetNotifyTarget(HWND window, UINT message) { m_notifyWindow = window; m_notifyMessage = message; }
    void EnableNotify(bool enabled) { m_notifyEnabled = enabled; }
    // SendMessage to the target; 1 when disabled or the window is gone.
    LRESULT Notify(WPARAM code, LPARAM value);

    // ---- results ----
    // Deletes every parameter run; answers 1.
    int ClearData();
    int RunCount() const { return static_cast<int>(m_runs.size()); }
    ExchParamRun* RunAt(int position) const;
    // The run whose index is `index`; the current (last) run for -1.
    ExchParamRun* FindRun(int index) const;
    ExchParamRun* CurrentRun() const { return m_runs.empty() ? nullptr : m_runs.back().get(); }
    // The host's name of the stock (code 19, asked once per test), or its
    // six code characters.
    CString StockName(const StockCode& code);
    // A new run for combination `index` (-1: a test without optimisation),
    // appended as the current run; null without formula or optimisation set.
    ExchParamRun* NewParamRun(int index, const ExchParamRun* source, int value);
    // The run's values into the formula's parameters; 0 when the counts differ.
    int ApplyParamRun(const ExchParamRun* run);
    // The values of combination i into the run: optimised parameters from
    // the last (fastest) to the first; others keep the formula's value.
    bool SetCombinationValues(int64_t combination, ExchParamRun* run) const;
    // Asks for a file name and writes the ".exh" result: 0 when written, 1
    // otherwise. WriteResultFile writes a chosen path (false when it cannot).
    int SaveResult(CWnd* parent);
    bool WriteResultFile(const CString& path) const;

    // ---- test stocks ----
    CStockInfo* TestStock(int i) const;
    int TestStockCount() const { return static_cast<int>(m_settings.market.stocks.size()); }

    // ---- statistics (ExchStatistics.cpp) ----
    // Per-stock records of the current run and its total, by the market
    // record's single-stock flag; 0 without a run.
    int MakeStatistics();
    // The same for any run: the optimisation's walk threads finish theirs.
    static void MakeStatistics(ExchParamRun& run, bool singleStock);
    // An optimisation's: the total, the per-stock records left pending
    // (ExchParamRun::StockRecords); the records of the walk thread's kept
    // stock runs come through its cache.
    static void MakeTotalStatistics(ExchParamRun& run, bool singleStock, ExchWalkCache& cache);
    ExchParamRun* BestParamRun(int figure) const;
    // 1, 0 or -1 as a's figure is larger, equal or smaller (missing a: 1,
    // missing b: -1).
    int CompareParamRuns(int a, int b, int figure) const;
    // "(5,10.5,100)" or "无参数".
    static CString RunValuesText(const ExchParamRun& run);
    // The method formula's current values, "(12,26,9)".
    CString CurrentValuesText() const;
    // The report's parameter text: with `ranges` and optimisation on, the
    // current values with the optimised ones marked "-"; else the values of
    // run `runIndex` (when >= 0 and found) or the current values.
    CString ParamText(int ranges, int runIndex) const;
    // "技术指标", "条件选股", "交易系统", "五彩Ｋ线" or empty.
    static CString FormulaTypeName(int type);

    // ---- list rows (result window, optimisation page) ----
    void SetupStatisticsList(CListCtrl* list) const;
    void FillStatisticsList(CListCtrl* list, const ExchParamRun* run) const;
    void SetupTradeList(CListCtrl* list) const;
    // The trades of stock run `stockIndex`, or of all stock runs by date.
    void FillTradeList(CListCtrl* list, const ExchParamRun* run, int stockIndex) const;
    // Deletes every row and column and sets up the parameter-run columns.
    int SetupRunList(CListCtrl* list) const;
    // One row per run (item data its index); 0 and the list unchanged while
    // a test runs.
    int FillRunList(CListCtrl* list) const;

    // ---- the walk (ExchCalcWalk.cpp); public for the worker ----
    // Evaluates and walks the current run: 0, or a failure code.
    int TestSingle(int64_t combination, int64_t combinations);
    int TestMarket(int64_t combination, int64_t combinations);
    // Every test stock through the host, with progress from base over span;
    // 0, or kExchStopped when a stop came.
    int EvaluateStocks(std::vector<ExchStockData>& out, double base, double span);
    // The test stocks in order with the stop checks and progress of their
    // evaluation; `evaluate` (none: the stocks were evaluated ahead) fills
    // one stock's record.
    int PassStocks(double base, double span, const std::function<void(const CStockInfo&)>& evaluate);
    // The worker's body; answers 0 or the failure code (already notified).
    int RunTest(ExchRunControl& control);

    // ---- state of the running test ----
    bool StopRequested() const
    {
        const ExchRunControl* control = m_active.load(std::memory_order_acquire);
        return control && control->stop.load(std::memory_order_relaxed);
    }
    int State() const { return m_state.load(); }

protected:
    friend int StartExchTest(CExchCalcMain* engine);
    friend int StopExchTest();
    // Evaluates one stock through the host; 0 with `data` filled, else the
    // host's code (the stock is then skipped). Virtual so that a caller can
    // evaluate without a host window.
    virtual int Evaluate(const StockCode& code, ExchStockData& data);
    // An evaluation that reads only its stock and `params`, and may run on
    // several threads at once, answers true: an optimisation then evaluates
    // and walks whole combinations on every core ahead of the worker, which
    // hands out their runs and progress in order. The host's does when it
    // answers 73 with lanes (asked at each optimisation's start): each
    // thread then evaluates through a lane of its own; otherwise on the
    // host window's thread, one request after the other.
    virtual bool EvaluatesOnAnyThread() const { return m_hostLanes != nullptr; }
    // Waits for the worker while handling the messages it sends.
    void WaitForWorker();

private:
    int FinishWithError(ExchRunControl& control, int code);
    // An optimisation of n combinations evaluated ahead on every core;
    // `hosts` (empty, or one per thread) the threads' host lanes.
    int RunAhead(ExchRunControl& control, int64_t n, std::vector<std::shared_ptr<void>> hosts);
    // ---- the host's evaluation ----
    // The room of each series, in bars, and a request of the test's settings.
    int SeriesCapacity() const;
    void FillRequest(TradingTestRequest& request) const;
    int EvaluateOnLane(ExchHostLane& lane, const StockCode& code, ExchStockData& data);
    const TradingTestLanes* AskHostLanes() const;
    int32_t HostDivisor(const StockCode& code) const;
    // `count` lanes opened here, on the worker, where the formula is read;
    // none when the host has none or one could not be opened.
    std::vector<std::shared_ptr<void>> OpenHostLanes(int count) const;
    // The result lists' images (bitmap 7121: 0 a loss or a sale, 1 a gain
    // or a buy), made on the first list set up.
    CImageList* ResultImages() const;
    // The last notification of a test: the worker lets go of the engine
    // first, so the handler may start another test or end the engine.
    void FinalNotify(ExchRunControl& control, WPARAM code, LPARAM value);

    ExchSettings m_settings;
    mutable std::unique_ptr<CImageList> m_images;
    std::vector<std::unique_ptr<ExchParamRun>> m_runs;
    std::vector<double> m_keptParams;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    bool m_notifyEnabled = true;
    bool m_editable = true;
    std::map<uint64_t, CString> m_names;  // by code, for the test running
    std::map<uint64_t, std::shared_ptr<const std::vector<KLineRecord>>> m_bars;
    std::mutex m_barsLock;  // the threads' first evaluation of a stock ahead
    std::atomic<int> m_state{kExchIdle};
    const TradingTestLanes* m_hostLanes = nullptr;   // of the running optimisation
    std::shared_ptr<ExchRunControl> m_control;       // the test started last
    std::atomic<ExchRunControl*> m_active{nullptr};  // the one walking now
};

class ExchRules;

// What one thread's walks work out once per stock, for every combination
// of a test: the bars, and the settings, stay the same from one to the next.
class ExchWalkCache {
public:
    // What a walk reads of a stock's bars besides the bars themselves.
    struct Stock {
        std::vector<uint8_t> rises;  // what a buy signal counts there (kExchRise*)
    };
    const Stock& Of(const ExchRules& rules, const ExchStockData& data);
    // The stock run an optimisation's walk fills, new for the stock with
    // these funds: the same record stock after stock, its trades' room kept.
    ExchStockRun& Walked(const ExchStockData& data, double funds);
    // Room for a run's per-stock records while its total is made.
    std::vector<ExchStatistics>& Records() { return m_records; }
    // The walked run of the stock at `position` as its parameter run keeps
    // it, in the arena: an equal one kept before for the stock (first the
    // one this cache kept there last, which a neighbouring combination most
    // often equals), else a copy with its trades laid over an equal list
    // kept before (ExchTradeStore); through the store shared by the test's
    // walk threads, or else the cache's own.
    ExchStockRunPtr Keep(const ExchStockData& data, size_t position, ExchStockRun& walked,
                         const std::shared_ptr<ExchRunArena>& arena);
    // The record of the stock run at `position` (StockStatistics): for the
    // run this cache kept there last, the one made for it before, if any.
    ExchStatistics StockRecord(size_t position, const ExchStockRun& run, const ExchStatisticsInputs& inputs);
    void ShareStore(ExchTradeStore* store) { m_store = store; }

private:
    struct Entry {
        std::shared_ptr<const std::vector<KLineRecord>> bars;  // keeps the key's bars alive
        int32_t divisor = 0;
        Stock stock;
    };
    // What was kept last at a stock's position, and its record.
    struct Last {
        const ExchStockRun* run = nullptr;
        const ExchStockRun* counted = nullptr;
        ExchStatistics record;
    };
    ExchTradeStore* m_store = nullptr;
    std::unique_ptr<ExchTradeStore> m_own;
    // The arena of the last walk, held: the own store's records and the
    // ones `m_last` points to stay while the cache knows them.
    std::shared_ptr<ExchRunArena> m_arena;
    std::vector<Last> m_last;
    std::optional<ExchStatisticsInputs> m_inputs;  // of the records in `m_last`
    std::unordered_map<const void*, Entry> m_entries;
    ExchStockRun m_walked;
    std::vector<ExchStatistics> m_records;
};

// The walks of one combination over evaluated stocks, into the run (its
// stock runs are made here). They read the settings only, so walks of
// different runs may go side by side, each thread with its own cache (none:
// one for this walk).
// `ready` (when given) fills stock i's record just before its walk, while
// its bars and series stay at hand for it.
void ExchWalkSingle(const ExchSettings& settings, double feeRate, ExchParamRun& run,
                    const std::vector<ExchStockData>& stocks, ExchWalkCache* cache = nullptr,
                    const std::function<void(size_t)>& ready = nullptr);
// kExchNoData when no stock has bars.
int ExchWalkMarket(const ExchSettings& settings, double feeRate, ExchParamRun& run,
                   const std::vector<ExchStockData>& stocks, ExchWalkCache* cache = nullptr);

// Walks the combinations of an optimisation on worker threads while the
// engine's worker evaluates the next ones.
class ExchWalkPool {
public:
    ExchWalkPool(const ExchSettings& settings, double feeRate, int threads);
    ~ExchWalkPool();
    // Waits while enough jobs are queued.
    void Submit(ExchParamRun* run, std::vector<ExchStockData> stocks);
    // The stock records of a combination already walked, to be filled for
    // the next one (empty when none is free yet).
    std::vector<ExchStockData> Spare();
    // Walks what is queued, ends the threads; the first failure code or 0.
    int Finish();

private:
    struct Job {
        ExchParamRun* run = nullptr;
        std::vector<ExchStockData> stocks;
    };
    void Work();

    const ExchSettings& m_settings;
    double m_feeRate;
    const std::shared_ptr<ExchTradeStore> m_store = std::make_shared<ExchTradeStore>();
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<Job> m_jobs;
    std::vector<std::vector<ExchStockData>> m_spare;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;           // threads waiting for a job
    int m_waitingForRoom = 0;    // Submit waiting for the queue to shorten
    bool m_closing = false;
    int m_error = 0;
};

// The engine constructed last (null when it was destroyed), and during a
// test the one the worker runs for.
CExchCalcMain* ExchEngine();
// Starts a test on the engine (stopping a running one first): 0 when the
// worker was started, 1 when it could not be.
int StartExchTest(CExchCalcMain* engine);
// Asks the running test to stop (it ends with 7773 106 inside a walk, or
// 7774 between combinations); returns at once, answers 0.
int StopExchTest();
