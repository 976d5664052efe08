#pragma once
// What a trading-system test produces: the trades of each stock, one run per
// stock (ExchStockRun), one run per parameter combination (ExchParamRun)
// with its statistics (ExchStatistics: one record per stock and the total),
// and the ".exh" file that saves the settings and the last result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/StockCode.h"
#include "formgate/tools/backtest/ExchRunArena.h"
#include "platform/base/CString.h"

class CArchive;
struct ExchSettings;
struct ExchSharedValues;

// Trade kinds.
enum : int16_t {
    kExchBuy = 100,          // "买入"
    kExchTargetClose = 1,    // "平仓": target-period rule
    kExchSell = 3,           // "卖出": the trading system's EXITLONG
    kExchStopLoss = 4,       // "止损"
    kExchTakeProfit = 5,     // "止赢"
    kExchPullBack = 6,       // "回落"
    kExchSideways = 7,       // "横盘"
    kExchForcedClose = 8,    // "平仓": end of the test
};
// The kind's text; "其它" for any other value.
CString ExchTradeKindText(int16_t kind);

#pragma pack(push, 1)
// One trade (30 bytes).
struct ExchTrade {
    int16_t kind = 0;
    int32_t date = 0;      // YYYYMMDD of the bar
    double price = 0.0;    // yuan per share
    int32_t volume = 0;    // shares
    double profit = 0.0;   // yuan; closing trades only
    // A buy: bars held so far while the position is open. A close: the mean
    // of the held bars of the buys then in the list.
    int32_t heldBars = 0;
};
static_assert(sizeof(ExchTrade) == 30);

// The statistics of one stock run, or the total of a parameter run
// (288 bytes; the file form writes the fields in this order).
struct ExchStatistics {
    // The stock; in a total the first four bytes count the records added
    // and the other four are 0.
    StockCode stock;
    double netProfit = 0;           // 净利润
    double netProfitRate = 0;       // 净利润率 %
    double grossProfit = 0;         // 总盈利
    double grossLoss = 0;           // 总亏损 (<= 0)
    int32_t trades = 0;             // 交易次数 (counted closes)
    double winRate = 0;             // 胜率 %
    double tradesPerYear = 0;       // 年均交易次数
    int32_t winningTrades = 0;
    int32_t losingTrades = 0;
    double largestProfit = 0;       // 最大单次盈利
    double largestLoss = 0;         // 最大单次亏损
    int32_t mostWins = 0;           // longest run of winning trades
    int32_t mostLosses = 0;
    double meanBars = 0;            // 交易平均周期数
    double meanBarsWinning = 0;
    double meanBarsLosing = 0;
    double bestFloating = 0;        // 最大浮动盈利
    double worstFloating = 0;       // 最大浮动亏损
    double funds = 0;               // 总投入
    double positionBase = 0;        // 有效投入
    double annualReturn = 0;        // 年回报率 %
    double effectiveAnnualReturn = 0;  // 年有效回报率 %
    double holdReturn = 0;          // 简单买入持有回报 %
    double holdAnnualReturn = 0;    // 买入持有年回报率 %
    double turnover = 0;            // 总交易额
    double fees = 0;                // 交易费
    int32_t startDate = 0;
    int32_t endDate = 0;
    int32_t bars = 0;               // 测试周期数
    double meanPosition = 0;        // 平均仓位 %
    double largestPosition = 0;     // 最大仓位 %
    double meanVolume = 0;          // of the closing trades
    double largestVolume = 0;
    double successRate = 0;         // 成功率 %
    double buySignals = 0;
    double rise5 = 0;               // % of signals with a higher close 5 bars later
    double rise10 = 0;
    double rise20 = 0;
    double riseTarget = 0;          // ... after the target periods

    int32_t RecordCount() const;
    void SetRecordCount(int32_t count);
};
static_assert(sizeof(ExchStatistics) == 288);
#pragma pack(pop)

// Writes or reads the record field by field (288 bytes).
void SerializeStatistics(CArchive& ar, ExchStatistics& record);

// Everything a stock's record depends on besides its run.
struct ExchStatisticsInputs {
    double funds = 0;        // the shared funds
    double feeRate = 0;
    bool countForced = true; // forced closes count in profit and trades
    int32_t startDate = 0;
    int32_t endDate = 0;
};

using ExchTradeList = std::vector<ExchTrade, ExchRunAllocator<ExchTrade>>;
using ExchStatisticsList = std::vector<ExchStatistics, ExchRunAllocator<ExchStatistics>>;

// One stock in one parameter run.
struct ExchStockRun {
    explicit ExchStockRun(double startFunds = 0.0) : cash(startFunds) {}
    // Stock, counters, prices and floating values 0, the name empty, the cash
    // the funds, no trades.
    void Reset(double startFunds);

    StockCode stock;
    CString name;           // the host's name, or the six code characters
    int32_t shares = 0;     // held
    int32_t closedBuys = 0; // buys up to the last close (closedBuyBars)
    double cash = 0.0;
    ExchTradeList trades;   // in time order
    double firstClose = 0;  // yuan, first bar of the test period
    double lastClose = 0;   // yuan, last bar
    int32_t bars = 0;       // bars in the test period
    int32_t buySignals = 0;
    int32_t successes = 0;
    int32_t rise5 = 0;
    int32_t rise10 = 0;
    int32_t rise20 = 0;
    int32_t riseTarget = 0;
    double boughtAmount = 0;   // price x volume of the buys of the open position
    int32_t signalBars = 0;    // bars with a buy or a close signal
    double bestFloating = 0;   // highest unrealised gain of an open position
    double worstFloating = 0;  // lowest unrealised result
    // The held bars of the buys up to the last close (their count is
    // closedBuys): they no longer change, so a close adds only the open
    // buys' bars to them.
    int64_t closedBuyBars = 0;
};

// Deletes a stock run. One kept in an arena goes with the arena: several
// parameter runs may hold it.
struct ExchStockRunDeleter {
    bool inArena = false;
    ExchStockRunDeleter() = default;
    explicit ExchStockRunDeleter(bool arena) : inArena(arena) {}
    // A stock run made on the heap.
    ExchStockRunDeleter(std::default_delete<ExchStockRun>) {}
    void operator()(ExchStockRun* run) const;
};
using ExchStockRunPtr = std::unique_ptr<ExchStockRun, ExchStockRunDeleter>;
using ExchStockRunList = std::vector<ExchStockRunPtr, ExchRunAllocator<ExchStockRunPtr>>;

// One parameter combination: its values, the total statistics with the list
// of per-stock records, and the stock runs.
struct ExchParamRun {
    // Where the stock runs' trades and the statistics are kept (none: on
    // the heap); it goes after them.
    std::shared_ptr<ExchRunArena> arena;
    int32_t index = 0;  // the combination; 0 for a test without optimisation
    int32_t spare = 0;
    std::vector<double> values;  // one per formula parameter, in order
    ExchStatistics total;
    // In stock-run order. An optimisation keeps only each run's total and
    // the inputs of its records, and StockRecords makes them when they are
    // first read, from the stock runs as they were: hundreds of megabytes
    // fewer for thousands of runs of which a few are ever looked at.
    mutable ExchStatisticsList stockStatistics;
    mutable std::optional<ExchStatisticsInputs> pendingStatistics;
    // An optimisation's walk lists them in the arena too (ListStockRuns).
    ExchStockRunList stocks;

    // The per-stock records, made first when they are pending.
    const ExchStatisticsList& StockRecords() const;

    // A new stock run with these funds, in the arena when the run has one.
    ExchStockRunPtr NewStockRun(double funds) const;
    // Room for `more` stock runs; in the arena when the run has one and
    // lists none yet: thousands of runs' lists are kept like their records.
    void ListStockRuns(size_t more);
    ExchStockRun* FindStock(const StockCode& code) const;
    // A deep copy (values, statistics, stock runs with their trades).
    std::unique_ptr<ExchParamRun> Clone() const;
};

namespace exh_file {

// The ".exh" result: settings blocks, the last run's statistics, its stock
// runs with their trades, the optimisation block. Nothing reads it back.
std::vector<uint8_t> Write(const ExchSettings& settings, const ExchSharedValues& shared, const ExchParamRun& last);

}  // namespace exh_file
