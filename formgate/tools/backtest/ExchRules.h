#pragma once
// The trading rules of one walk: the buy and close checks, the trades they
// make, the cash, the per-bar update of an open position and the signal
// counts. A walk works on one parameter run; everything it changes (the
// runs' trades and cash, the working funds of a whole-market test, the
// held codes) lives here or in that run, so walks of different runs never
// share state.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchRecords.h"
#include "formgate/tools/backtest/ExchSettings.h"

// The rise bits of a buy signal's bar: the close 5, 10, 20 and the target
// periods later is higher, and by more than the take-profit percentage.
enum : uint8_t {
    kExchRise5 = 1,
    kExchRise10 = 2,
    kExchRise20 = 4,
    kExchRiseTarget = 8,
    kExchRiseSuccess = 16,
};

// The bars where a stock's buy condition holds, one bit each: a walk finds
// the next signal a word of 64 bars at a time.
class ExchSignals {
public:
    // `bars` bars, none with a signal.
    void Reset(size_t bars)
    {
        m_bars = bars;
        m_words.assign((bars + 63) / 64, 0);
    }
    size_t size() const { return m_bars; }
    bool operator[](size_t j) const { return (m_words[j >> 6] >> (j & 63)) & 1; }
    // Adds `bits` (bit 0 for bar j) to bars j on; they end before the
    // word of j does.
    void Add(size_t j, uint64_t bits) { m_words[j >> 6] |= bits << (j & 63); }
    // The first bar with a signal from `from` on, before `end`; `end` when none.
    size_t Next(size_t from, size_t end) const
    {
        for (size_t word = from >> 6; from < end; from = ++word << 6) {
            const uint64_t bits = m_words[word] >> (from & 63);
            if (bits)
                return std::min(end, from + static_cast<size_t>(std::countr_zero(bits)));
        }
        return end;
    }

private:
    size_t m_bars = 0;
    std::vector<uint64_t> m_words;
};

class ExchRules {
public:
    // `funds` is the market part's funds: each stock's cash in a
    // single-stock test, the common pool in a whole-market test.
    ExchRules(const ExchSettings& settings, double feeRate, double funds, int testStocks);

    // 1 when the buy condition holds at bar j.
    int IsBuy(const ExchStockData& data, int j) const;
    // IsBuy of every bar of the stock, in one pass: the condition depends
    // on the series alone, not on what the walk did.
    void BuySignals(const ExchStockData& data, ExchSignals& signals) const;
    // The close kind the rules give at bar j (1, 3, 4, 5, 6, 7) or -1.
    int IsSell(const ExchStockData& data, const ExchStockRun& run, int j) const
    {
        // Without a trading system's exit line, only an open position closes.
        if (!m_tradingSystem && !HasOpenBuy(run))
            return -1;
        return CheckClose(data, run, j);
    }
    // A buying trade at bar j's close: 1 when one was made.
    int Buy(ExchStockRun& run, const ExchStockData& data, int j, bool first);
    // Sells every share held at bar j's close with that kind: 1 when done.
    int Close(ExchStockRun& run, const ExchStockData& data, int j, int16_t kind);
    // Held bars and floating results of the open position at this bar.
    static void UpdatePosition(ExchStockRun& run, const KLineRecord& bar, int32_t divisor);
    // The same, the floating results folded into `best` and `worst`, which a
    // walk keeps at hand bar after bar and stores in the run at its end; the
    // bar's prices in yuan are worked out only for an open position.
    static void UpdatePosition(ExchStockRun& run, const KLineRecord& bar, int32_t divisor, double& best, double& worst)
    {
        if (HasOpenBuy(run))
            UpdateOpenPosition(run, Yuan(bar.m_nHigh, divisor), Yuan(bar.m_nLow, divisor), best, worst);
    }
    // The highest high and the lowest low of `bars`, in yuan: the same as
    // the largest and smallest of each bar's in yuan, as a division keeps
    // the order of the prices (a negative divisor turns it).
    static std::pair<double, double> HighLow(std::span<const KLineRecord> bars, int32_t divisor);
    // kind 1 buy (pool -= x(1+r)), 2 set (pool = x), other a sale (pool += x(1-r)).
    void UpdateCash(ExchStockRun& run, double amount, int kind);
    double AvailableFunds(const ExchStockRun& run) const { return (1 - m_fee) * (m_single ? run.cash : m_workingFunds); }
    // What a buy signal at each bar adds to the rise counters (kExchRise*
    // bits). It depends on the closes and the close-out settings alone, so
    // a walk works it out once per stock, not per signal.
    void SignalRises(std::span<const KLineRecord> bars, std::vector<uint8_t>& rises) const;
    // A buy signal at a bar with these rises: signal and rise counters.
    static void CountSignal(ExchStockRun& run, uint8_t rises);
    // A price in yuan: the bar's integer price over the market's divisor.
    static double Yuan(int32_t price, int32_t divisor) { return static_cast<double>(price) / (divisor ? divisor : 1); }
    // The run's first close (first) or last close and bar count.
    static int MarkPrices(ExchStockRun& run, const KLineRecord& bar, bool first, int barCount, int32_t divisor);

    // Only a buy signal changes anything on a bar without an open position:
    // no exit line of a trading system is read.
    bool IdleWithoutPosition(const ExchStockRun& run) const { return !m_tradingSystem && !HasOpenBuy(run); }
    // Bars from j on, before `end` (the next buy signal), that only hold the
    // open position: without an exit line and price rules nothing but the
    // target period closes it. Their count before the first that may close
    // it; 0 without a position, or when bar j may close it.
    int HoldingBars(const ExchStockRun& run, int j, int end) const;
    // UpdatePosition over `bars` bars at once, `high` and `low` the highest
    // high and lowest low among them: the same held bars and floating
    // results, as a buy's floating result only grows with the price.
    static void HoldFor(ExchStockRun& run, int bars, double high, double low, double& best, double& worst)
    {
        for (auto trade = run.trades.rbegin(); trade != run.trades.rend() && trade->kind == kExchBuy; ++trade) {
            trade->heldBars += bars;
            best = std::max(best, trade->volume * (high - trade->price));
            worst = std::min(worst, trade->volume * (low - trade->price));
        }
    }
    bool SingleStock() const { return m_single; }
    double WorkingFunds() const { return m_workingFunds; }
    void SetWorkingFunds(double funds) { m_workingFunds = funds; }
    size_t HoldingCount() const { return m_holdings.size(); }
    bool Holds(const StockCode& code) const;
    int32_t LastTradeCount() const { return m_lastTradeCount; }

private:
    // The last trade is a buy: a position is open. Asked on every bar.
    static bool HasOpenBuy(const ExchStockRun& run) { return !run.trades.empty() && run.trades.back().kind == kExchBuy; }
    // Asked on every bar a position is open: what needs no price is
    // decided here, the rules that read prices out of line.
    int CheckClose(const ExchStockData& data, const ExchStockRun& run, int j) const
    {
        if (j < 0 || !data.bars || static_cast<size_t>(j) >= data.bars->size())
            return -1;
        if (m_tradingSystem && ExitAt(data, j))
            return kExchSell;
        const ExchTrade* last = run.trades.empty() ? nullptr : &run.trades.back();
        const int held = last && last->kind == kExchBuy ? last->heldBars : -1;
        // The rules judge the open position against its own entry price;
        // without a position there is nothing to close.
        if (held < 0 || run.shares <= 0)
            return -1;
        const ExchCloseSet& rules = m_settings.close;
        if (rules.targetRule && held >= rules.targetPeriods)
            return kExchTargetClose;
        if (!rules.takeProfitRule && !rules.stopLossRule && !rules.pullBackRule && !rules.sidewaysRule)
            return -1;
        return CheckPriceRules(data, run, j, held);
    }
    // The trading system's exit line at bar j.
    static bool ExitAt(const ExchStockData& data, int j);
    // Take-profit, stop-loss, pull-back and sideways, for a position held
    // `held` bars.
    int CheckPriceRules(const ExchStockData& data, const ExchStockRun& run, int j, int held) const;
    static void UpdateOpenPosition(ExchStockRun& run, double high, double low, double& best, double& worst)
    {
        for (auto trade = run.trades.rbegin(); trade != run.trades.rend() && trade->kind == kExchBuy; ++trade) {
            ++trade->heldBars;
            best = std::max(best, trade->volume * (high - trade->price));
            worst = std::min(worst, trade->volume * (low - trade->price));
        }
    }
    double& Pool(ExchStockRun& run) { return m_single ? run.cash : m_workingFunds; }

    // An operand is a number or names a line: decided once, not per bar.
    struct Operand {
        bool number = false;
        double value = 0;
    };
    static Operand ParseOperand(const CString& text);

    const ExchSettings& m_settings;
    // Only the target period may close a position (HoldingBars).
    bool m_targetOnly = false;
    Operand m_first;
    Operand m_second;
    bool m_tradingSystem = false;
    double m_fee;
    bool m_single;
    int m_slots;  // position slots a fund mode divides the funds among
    double m_workingFunds;
    std::unordered_set<uint64_t> m_holdings;
    int32_t m_lastTradeCount = 0;
};
