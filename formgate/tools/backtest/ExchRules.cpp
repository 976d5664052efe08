/*
 * Decides for each bar whether to buy, how much, and when to close, and books the result in a
 * stock run. The constructor turns the settings into operands, fund slots and flags that the other
 * methods read. Buy and Close keep trades, shares, bought amount and cash in step, and must be
 * called in time order, because both read the latest trades from the end of the list. In a
 * whole-market test the holdings are shared between stocks, entered at a first buy and removed at
 * a close. Signals and rises are worked out per bar and do not depend on any run.
 */
#include "formgate/tools/backtest/ExchRules.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/KLineRecord.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/Expression.h"

namespace {

// Both bounds are exclusive. Buy, Close and MarkPrices leave the run untouched on a bar whose date
// fails this.
bool ValidDate(int32_t date) { return date > 19700101 && date < 22000101; }

bool Valid(double value) { return value != kInvalidValue; }

double At(const ExchSeries& series, int j)
{
    // Any bar outside the series reads as invalid, so callers may ask for j - 1 at bar 0 or go
    // past a series shorter than the bars.
    return j >= 0 && static_cast<size_t>(j) < series.size() ? series[static_cast<size_t>(j)] : kInvalidValue;
}

uint64_t CodeKey(const StockCode& code)
{
    // The six characters: a held code counts whatever its market.
    uint64_t key = 0;
    // Buy, Close and Holds must all use this key. The bytes not covered by the code stay 0, so
    // equal codes give equal keys.
    std::memcpy(&key, code.m_szCode, sizeof code.m_szCode);
    return key;
}

// The price the open position was entered at: its bought amount over its
// shares (the buy's price when it was bought at once).
double EntryPrice(const ExchStockRun& run)
{
    // For example 1,000 shares at 10 and 1,000 at 12 give 22,000 / 2,000 = 11. With no shares the
    // result is -1, which the price rules rule out by asking for an entry above 0.
    return run.shares > 0 ? run.boughtAmount / run.shares : -1.0;
}

// The host's series are read where it wrote them, one CalcValue apart.
constexpr size_t kHostStride = sizeof(CalcValue);

template <size_t Stride>
const double* ValueAt(const std::byte* values, int j)
{
    return reinterpret_cast<const double*>(values + static_cast<size_t>(j) * Stride);
}

// Signals added bar after bar, gathered in a register until their word is
// done: a write to the same word in memory every bar would wait for the last.
class SignalWriter {
public:
    explicit SignalWriter(ExchSignals& signals) : m_signals(signals) {}
    // The last word reaches the signals only here, so they are complete once the writer has gone
    // out of scope.
    ~SignalWriter() { Flush(); }
    SignalWriter(const SignalWriter&) = delete;
    SignalWriter& operator=(const SignalWriter&) = delete;

    // `bits` (bit 0 for bar j) end before the word of j does.
    void Add(size_t j, uint64_t bits)
    {
        // Bars are expected in rising order: bar 130 belongs to word 2 at bit 2, and moving on to
        // it first writes out the word before.
        if (j >> 6 != m_word) {
            Flush();
            m_word = j >> 6;
        }
        m_bits |= bits << (j & 63);
    }

private:
    void Flush()
    {
        // A word without signals is not written at all, which relies on the signals having been
        // cleared beforehand.
        if (m_bits)
            m_signals.Add(m_word << 6, m_bits);
        m_bits = 0;
    }
    ExchSignals& m_signals;
    size_t m_word = 0;
    uint64_t m_bits = 0;
};

// The buy signals of "above x", "below x" and the crosses of x over `lines`
// values `Stride` bytes apart.
template <size_t Stride>
void CompareWithNumber(const std::byte* values, int lines, double x, bool above, bool cross, ExchSignals& signals)
{
    SignalWriter out(signals);
    // The invalid value is told by its bits: one compare of integers, where
    // a compare of doubles also weighs the not-a-number case.
    constexpr uint64_t invalid = std::bit_cast<uint64_t>(kInvalidValue);
    const auto valid = [](double v) { return std::bit_cast<uint64_t>(v) != invalid; };
    if (!cross) {
        for (int j = 0; j < lines; ++j) {
            const double v = *ValueAt<Stride>(values, j);
            // The single & evaluates both sides and so avoids a branch that would depend on the
            // data.
            out.Add(static_cast<size_t>(j), valid(v) & (above ? v > x : v < x));
        }
        return;
    }
    // On the far side now, strictly on the near side the bar before.
    const auto one = [&](int j, auto far) {
        // Both comparisons are strict. With x = 10 the values 9, 10, 11 never count as a cross
        // upwards: at 10 the line is not above x, and at 11 the bar before was not below it.
        const double v = *ValueAt<Stride>(values, j);
        const double b = *ValueAt<Stride>(values, j - 1);
        out.Add(static_cast<size_t>(j), (v != kInvalidValue) & (b != kInvalidValue) & far(v, b));
    };
    // Each bar reads its own value and the one before, two bars at a time
    // where the processor compares pairs, from an even bar so that a pair
    // never straddles two words; the invalid value is a plain number, told
    // apart by comparing it as one.
    const auto walk = [&](auto far, [[maybe_unused]] auto farPair) {
        // Bar 0 has no bar before it and can never be a cross.
        if (lines < 2)
            return;
        // Bar 1 is done singly so that the pairs start at the even bar 2. With 7 values the pairs
        // are 2-3 and 4-5, and bar 6 is left for the loop at the end.
        one(1, far);
        int j = 2;
#if defined(__SSE2__)
        const __m128d invalidPair = _mm_set1_pd(kInvalidValue);
        // The pair before is the last pair's second value and this one's first.
        __m128d last = _mm_load_sd(ValueAt<Stride>(values, 1));
        // Only the upper half is used by the first shuffle; it has to hold the value of bar 1.
        last = _mm_unpacklo_pd(last, last);
        for (; j + 1 < lines; j += 2) {
            __m128d v;
            if constexpr (Stride == sizeof(double))
                v = _mm_loadu_pd(ValueAt<Stride>(values, j));
            else
                v = _mm_loadh_pd(_mm_load_sd(ValueAt<Stride>(values, j)), ValueAt<Stride>(values, j + 1));
            // Takes the upper value of the last pair and the lower one of this pair: for j = 2, v
            // holds bars 2 and 3 and b holds bars 1 and 2.
            const __m128d b = _mm_shuffle_pd(last, v, 1);
            last = v;
            const __m128d ok = _mm_and_pd(_mm_cmpneq_pd(v, invalidPair), _mm_cmpneq_pd(b, invalidPair));
            // The mask has bit 0 for bar j and bit 1 for bar j + 1, the order in which Add expects
            // them.
            out.Add(static_cast<size_t>(j), static_cast<uint64_t>(_mm_movemask_pd(_mm_and_pd(ok, farPair(v, b)))));
        }
#endif
        // Takes the odd bar left over, or every bar from 2 on where there are no pair
        // instructions.
        for (; j < lines; ++j)
            one(j, far);
    };
#if defined(__SSE2__)
    const __m128d xPair = _mm_set1_pd(x);
    const auto abovePair = [xPair](__m128d v, __m128d b) { return _mm_and_pd(_mm_cmpgt_pd(v, xPair), _mm_cmplt_pd(b, xPair)); };
    const auto belowPair = [xPair](__m128d v, __m128d b) { return _mm_and_pd(_mm_cmplt_pd(v, xPair), _mm_cmpgt_pd(b, xPair)); };
#else
    const int abovePair = 0;
    const int belowPair = 0;
#endif
    if (above)
        walk([x](double v, double b) { return (v > x) & (b < x); }, abovePair);
    else
        walk([x](double v, double b) { return (v < x) & (b > x); }, belowPair);
}

}  // namespace

// An operand beginning with a digit is a number; any other text names a
// line, whose value the host put into the operand's series.
ExchRules::Operand ExchRules::ParseOperand(const CString& text)
{
    Operand operand;
    operand.number = !text.IsEmpty() && std::isdigit(static_cast<unsigned char>(text[0]));
    operand.value = operand.number ? std::atof(text.GetString()) : 0;
    return operand;
}

ExchRules::ExchRules(const ExchSettings& settings, double feeRate, double funds, int testStocks)
    : m_settings(settings),
      m_first(ParseOperand(settings.buy.condition.first)),
      m_second(ParseOperand(settings.buy.condition.second)),
      m_tradingSystem(settings.method.formula && settings.method.formula->GetType() == kFormulaTradingSystem),
      m_fee(feeRate),
      m_single(settings.market.singleStock != 0),
      m_workingFunds(funds)
{
    const ExchCloseSet& close = settings.close;
    // True when no price rule or exit line can end a position, so that its length follows from the
    // target periods alone. HoldingBars relies on this.
    m_targetOnly = !m_tradingSystem && !close.takeProfitRule && !close.stopLossRule && !close.pullBackRule &&
                   !close.sidewaysRule;
    m_slots = 1;
    if (!m_single) {
        m_slots = settings.market.maxHoldings;
        // Funds are split over no more slots than there are stocks: 10 holdings with 3 test stocks
        // give 3 slots. A count of 0 does not limit them.
        if (testStocks != 0 && testStocks < m_slots)
            m_slots = testStocks;
        // The slots are a divisor in Buy, so there is at least one.
        m_slots = std::max(m_slots, 1);
    }
}

int ExchRules::HoldingBars(const ExchStockRun& run, int j, int end) const
{
    // The result is the number of bars from j on, j included, on which the position surely stays
    // open; 0 means that nothing can be said beforehand.
    if (!m_targetOnly || !HasOpenBuy(run) || end <= j)
        return 0;
    const ExchCloseSet& rules = m_settings.close;
    // CheckClose closes bar j + k once the held bars, k + 1 more than now,
    // reach the target periods (compared as it compares them).
    const int32_t held = run.trades.back().heldBars;
    if (!rules.targetRule || run.shares <= 0)
        return end - j;
    if (held + 1 >= rules.targetPeriods)
        return 0;
    // Held bars are whole numbers, so a target of 4.5 is reached at 5.
    const double closing = std::ceil(static_cast<double>(rules.targetPeriods));
    // Written as a negated "less than" so that a not-a-number target takes this way out too. It
    // also keeps the conversion to int below within range.
    if (!(closing < static_cast<double>(end - j) + held + 1))
        return end - j;  // not before `end` (nor ever, for a target that is not a number)
    // With a target of 5 and 2 bars held the result is 5 - 2 - 1 = 2: bars j and j + 1 are kept
    // and bar j + 2 brings the held bars to 5.
    return std::min(end - j, static_cast<int>(closing) - held - 1);
}

int ExchRules::IsBuy(const ExchStockData& data, int j) const
{
    const ExchSeries series = data.Line();
    const double line = At(series, j);
    // An invalid line gives no signal under any condition, the default case included.
    if (!Valid(line))
        return 0;
    const ExchBuyCondition& condition = m_settings.buy.condition;
    // A number stays the same for all bars, while a named line is read at the bar being tested.
    const double x = m_first.number ? m_first.value : At(data.First(), j);
    const double y = m_second.number ? m_second.value : At(data.Second(), j);
    switch (condition.op) {
    case kExchAbove: return Valid(x) && line > x;
    case kExchBelow: return Valid(x) && line < x;
    // Compares the values themselves: -5 is not equal to 5.
    case kExchEqual: return Valid(x) && std::fabs(line - x) < 0.0001;
    case kExchBetween: return Valid(x) && Valid(y) && x < line && line < y;
    case kExchCrossUp: {
        const double before = At(series, j - 1);
        return Valid(x) && j >= 1 && Valid(before) && line > x && before < x;
    }
    case kExchCrossDown: {
        const double before = At(series, j - 1);
        return Valid(x) && j >= 1 && Valid(before) && line < x && before > x;
    }
    case kExchRiseAfter:
    case kExchFallAfter: {
        // x is a count of bars and y the level. With x = 3 and y = 10, the values 8, 9, 10 ending
        // at bar j are a rise: the last reaches 10 and the two before are strictly below. Bars
        // earlier than x never qualify, and an x below 2 looks at no earlier bar.
        if (!Valid(x) || !Valid(y) || j < x)
            return 0;
        const bool rise = condition.op == kExchRiseAfter;
        if (rise ? !(line >= y) : !(line <= y))
            return 0;
        const int span = static_cast<int>(std::trunc(x));
        for (int k = 1; k < span; ++k) {
            const double before = At(series, j - k);
            if (!Valid(before) || (rise ? !(before < y) : !(before > y)))
                return 0;
        }
        return 1;
    }
    // Here the line is itself the signal. It is cut to a whole number first, so 0.5 counts as
    // none.
    case kExchScreening:
    case kExchTradingSystem:
    case kExchColourKLine: return std::trunc(line) != 0.0;
    default: return 1;
    }
}

void ExchRules::BuySignals(const ExchStockData& data, ExchSignals& signals) const
{
    const int n = static_cast<int>(data.Bars().size());
    // Cleared first: the fast comparisons only ever add signals, and bars beyond the end of the
    // line must stay without one.
    signals.Reset(static_cast<size_t>(n));
    const ExchSeries series = data.Line();
    const int lines = std::min(n, static_cast<int>(series.size()));
    const ExchBuyCondition& condition = m_settings.buy.condition;
    const bool simple = m_first.number && (condition.op == kExchAbove || condition.op == kExchBelow ||
                                           condition.op == kExchCrossUp || condition.op == kExchCrossDown);
    const auto each = [&](int bars) {
        for (int j = 0; j < bars; ++j)
            signals.Add(static_cast<size_t>(j), static_cast<uint64_t>(IsBuy(data, j) != 0));
    };
    // Everything else goes through IsBuy bar by bar. The fast way must give the same signals as
    // IsBuy, so a change to one of these four comparisons has to be made in both.
    if (!simple || !Valid(m_first.value))
        return each(n);
    // The common comparisons with a number: the switch taken once, not per
    // bar, and each value read and compared once, branch-free.
    const bool above = condition.op == kExchAbove || condition.op == kExchCrossUp;
    // The distance between values is chosen once and compiled into the loop as a constant; an
    // unexpected distance falls back to IsBuy.
    const bool cross = condition.op == kExchCrossUp || condition.op == kExchCrossDown;
    // The record's own copy, or the host's room read in place.
    if (series.stride == sizeof(double))
        CompareWithNumber<sizeof(double)>(series.values, lines, m_first.value, above, cross, signals);
    else if (series.stride == kHostStride)
        CompareWithNumber<kHostStride>(series.values, lines, m_first.value, above, cross, signals);
    else
        each(lines);
}

bool ExchRules::ExitAt(const ExchStockData& data, int j)
{
    // The exit line arrives in the series of the first operand, and like a buy line it counts only
    // when its whole part is not 0.
    const double exit = At(data.First(), j);
    return Valid(exit) && std::trunc(exit) != 0.0;
}

int ExchRules::CheckPriceRules(const ExchStockData& data, const ExchStockRun& run, int j, int held) const
{
    // The rules are tried in a fixed order and the first that applies names the trade: take
    // profit, stop loss, pull-back, sideways. -1 means that none applies.
    const ExchCloseSet& rules = m_settings.close;
    const double entry = EntryPrice(run);
    const KLineRecord& bar = data.Bars()[static_cast<size_t>(j)];
    const double close = Yuan(bar.m_nClose, data.divisor);
    if (rules.takeProfitRule && entry > 0 && (close - entry) / entry > rules.takeProfitPercent / 100.0)
        return kExchTakeProfit;
    if (rules.stopLossRule && entry > 0 && (close - entry) / entry < -(rules.stopLossPercent / 100.0))
        return kExchStopLoss;
    const auto highestClose = [&]() {
        int32_t highest = -1;
        // Covers the last `held` bars up to and including j: with j = 10 and 3 held, bars 8 to 10.
        // Callers make sure that j - held is not negative, so the first index is valid.
        for (int k = j - held + 1; k <= j; ++k)
            highest = std::max(highest, data.Bars()[static_cast<size_t>(k)].m_nClose);
        return highest;
    };
    // Watches only the first pullBackDays held bars; a position older than that is no longer
    // closed by this rule.
    if (rules.pullBackRule && j - held >= 0 && held <= rules.pullBackDays) {
        const int32_t highest = held == 0 ? -1 : highestClose();
        // The raw prices are enough because the divisor cancels out of the ratio. A highest close
        // of 1200 and a close of 1080 give -0.1, which meets a 10 percent rule.
        if (highest > 0 && static_cast<double>(bar.m_nClose - highest) / highest <= -(rules.pullBackPercent / 100.0))
            return kExchPullBack;
    }
    // Tested on one bar only, when the held bars equal sidewaysDays. A highest close of 10.5 over
    // an entry of 10 is about 4.8 percent of 10.5 and would close under a 5 percent limit.
    if (rules.sidewaysRule && held == rules.sidewaysDays && j - held >= 0) {
        const int32_t highest = held == 0 ? -1 : highestClose();
        if (highest > 0) {
            const double m = Yuan(highest, data.divisor);
            if (std::fabs((m - entry) / m) < rules.sidewaysPercent / 100.0)
                return kExchSideways;
        }
    }
    return -1;
}

int ExchRules::Buy(ExchStockRun& run, const ExchStockData& data, int j, bool first)
{
    if (j < 0 || static_cast<size_t>(j) >= data.Bars().size())
        return 0;
    const KLineRecord& bar = data.Bars()[static_cast<size_t>(j)];
    if (!ValidDate(bar.m_nDate))
        return 0;
    const ExchBuySet& buy = m_settings.buy;
    const double available = AvailableFunds(run);
    double price = Yuan(bar.m_nClose, data.divisor);
    // Keeps the divisions below finite. The trade is then also booked at 1.0.
    if (price <= 0.0001)
        price = 1.0;
    int64_t quantity = 0;
    const ExchTrade* last = run.trades.empty() ? nullptr : &run.trades.back();
    // A repeated buy is sized by the amount of the last one, not by the fund mode. After 10,000
    // with a step of 20 percent, "less" aims at 8,000 and "more" at 12,000, each capped by the
    // available funds.
    if (!first && last && last->kind == kExchBuy) {
        const double before = last->volume * last->price;
        const double step = buy.stepPercent / 100.0;
        switch (buy.repeatMode) {
        case kExchSameAgain: quantity = static_cast<int64_t>(std::min(before, available) / price); break;
        case kExchLessAgain: quantity = static_cast<int64_t>(std::min(before * (1 - step), available) / price); break;
        case kExchMoreAgain: quantity = static_cast<int64_t>(std::min(before * (1 + step), available) / price); break;
        default: quantity = 0; break;
        }
    } else {
        // Each mode gives one slot's share: 100,000 available at a price of 10 with 4 slots makes
        // 2,500 shares in all-funds mode. The two fixed modes require the whole amount to be
        // available before dividing it.
        switch (buy.fundMode) {
        case kExchAllFunds: quantity = static_cast<int64_t>(available / price) / m_slots; break;
        case kExchPartFunds:
            quantity = static_cast<int64_t>(buy.amount * available / 100.0 / m_slots / price);
            break;
        case kExchFixedMoney:
            quantity = buy.amount <= available ? static_cast<int64_t>(buy.amount / m_slots / price) : 0;
            break;
        case kExchFixedShares:
            quantity = buy.amount * price <= available ? static_cast<int64_t>(buy.amount / m_slots) : 0;
            break;
        default: break;
        }
    }
    // Rounds down to whole lots of 100, so 2,599 becomes 2,500 and anything below 100 means no
    // buy.
    quantity = quantity / 100 * 100;
    if (quantity <= 0 || quantity > INT32_MAX)
        return 0;
    ExchTrade trade;
    trade.kind = kExchBuy;
    trade.date = bar.m_nDate;
    trade.price = price;
    trade.volume = static_cast<int32_t>(quantity);
    run.trades.push_back(trade);
    const double amount = quantity * price;
    UpdateCash(run, amount, 1);
    // Kept without the fee, although the cash is charged with it; Close adds the buying fee when
    // it works out the profit.
    run.boughtAmount += amount;
    run.shares += static_cast<int32_t>(quantity);
    // A repeated buy is for a stock already entered. A test of a single stock keeps no holdings.
    if (first && !m_single)
        m_holdings.insert(CodeKey(run.stock));
    return 1;
}

int ExchRules::Close(ExchStockRun& run, const ExchStockData& data, int j, int16_t kind)
{
    // Always closes the whole position; without shares nothing is booked, so a second close on the
    // same bar returns 0.
    if (j < 0 || static_cast<size_t>(j) >= data.Bars().size() || run.shares <= 0)
        return 0;
    const KLineRecord& bar = data.Bars()[static_cast<size_t>(j)];
    if (!ValidDate(bar.m_nDate))
        return 0;
    const double price = Yuan(bar.m_nClose, data.divisor);
    const double amount = run.shares * price;
    ExchTrade trade;
    trade.kind = kind;
    trade.date = bar.m_nDate;
    trade.price = price;
    trade.volume = run.shares;
    // Both fees are counted. With 1,000 shares bought at 10 and closed at 11 and a fee rate of
    // 0.001, this is 10,989 - 10,010 = 979.
    trade.profit = amount * (1 - m_fee) - run.boughtAmount * (1 + m_fee);
    // The mean of the held bars of every buy in the list.
    int64_t heldSum = run.closedBuyBars;
    int32_t buys = run.closedBuys;
    // Walks back over the buys since the last close, so it has to run before this close is
    // appended. With 2 earlier buys totalling 10 bars and open ones of 3 and 5, the mean is 18 /
    // 4, cut to 4.
    for (auto open = run.trades.rbegin(); open != run.trades.rend() && open->kind == kExchBuy; ++open) {
        heldSum += open->heldBars;
        ++buys;
    }
    trade.heldBars = static_cast<int32_t>(heldSum / (buys ? buys : 1));
    run.trades.push_back(trade);
    run.closedBuyBars = heldSum;
    run.closedBuys = buys;
    m_lastTradeCount = static_cast<int32_t>(run.trades.size());
    // Cleared only after the volume, amount and profit have been taken from the run.
    run.shares = 0;
    UpdateCash(run, amount, 0);
    run.boughtAmount = 0;
    if (!m_single)
        m_holdings.erase(CodeKey(run.stock));
    return 1;
}

void ExchRules::UpdatePosition(ExchStockRun& run, const KLineRecord& bar, int32_t divisor)
{
    if (HasOpenBuy(run))
        UpdateOpenPosition(run, Yuan(bar.m_nHigh, divisor), Yuan(bar.m_nLow, divisor), run.bestFloating,
                           run.worstFloating);
}

std::pair<double, double> ExchRules::HighLow(std::span<const KLineRecord> bars, int32_t divisor)
{
    // Extremes are sought among the raw integers and converted once at the end. For an empty span
    // these starting values are converted, which gives no real price.
    int32_t high = INT32_MIN;
    int32_t low = INT32_MAX;
    int32_t lowestHigh = INT32_MAX;
    int32_t highestLow = INT32_MIN;
    if (divisor >= 0) {
        for (const KLineRecord& bar : bars) {
            high = std::max(high, bar.m_nHigh);
            low = std::min(low, bar.m_nLow);
        }
        return {Yuan(high, divisor), Yuan(low, divisor)};
    }
    // Over a negative divisor the lowest high is the highest in yuan.
    for (const KLineRecord& bar : bars) {
        lowestHigh = std::min(lowestHigh, bar.m_nHigh);
        highestLow = std::max(highestLow, bar.m_nLow);
    }
    return {Yuan(lowestHigh, divisor), Yuan(highestLow, divisor)};
}

void ExchRules::UpdateCash(ExchStockRun& run, double amount, int kind)
{
    // Kind 1 pays for a buy, 2 sets the pool to the amount, and any other value credits a sale. At
    // a fee rate of 0.001, an amount of 10,000 takes off 10,010 or adds 9,990.
    const auto apply = [&](double& pool) {
        if (kind == 1)
            pool -= amount * (1 + m_fee);
        else if (kind == 2)
            pool = amount;
        else
            pool += amount * (1 - m_fee);
    };
    apply(Pool(run));
    // A whole-market test keeps each stock's own figure moving with the pool.
    if (!m_single)
        apply(run.cash);
}

void ExchRules::SignalRises(std::span<const KLineRecord> bars, std::vector<uint8_t>& rises) const
{
    const int n = static_cast<int>(bars.size());
    // A bar too near the end to look ahead keeps the flag at 0, so it counts as no rise.
    rises.assign(bars.size(), 0);
    const auto close = [&](int k) { return bars[static_cast<size_t>(k)].m_nClose; };
    const double target = m_settings.close.targetPeriods;
    const int targetBars = static_cast<int>(std::trunc(target));
    const double takeProfit = m_settings.close.takeProfitPercent;
    for (int j = 0; j < n; ++j) {
        uint8_t bits = 0;
        if (j + 5 < n && close(j) < close(j + 5))
            bits |= kExchRise5;
        if (j + 10 < n && close(j) < close(j + 10))
            bits |= kExchRise10;
        if (j + 20 < n && close(j) < close(j + 20))
            bits |= kExchRise20;
        // The bound uses the target as given and the index its whole part: 4.5 needs j + 4.5 below
        // n but reads bar j + 4. The second test keeps a negative target from reading before the
        // first bar.
        if (j + target < n && j + targetBars >= 0) {
            const int32_t later = close(j + targetBars);
            if (close(j) < later) {
                bits |= kExchRiseTarget;
                // The gain is measured against the later close, not the signal's: from 100 to 125
                // it is 20 percent, not 25.
                if (static_cast<double>(later - close(j)) / later * 100.0 > takeProfit)
                    bits |= kExchRiseSuccess;
            }
        }
        rises[static_cast<size_t>(j)] = bits;
    }
}

void ExchRules::CountSignal(ExchStockRun& run, uint8_t rises)
{
    ++run.buySignals;
    // Each comparison adds 0 or 1. The counters share buySignals as their base, so each signal
    // must pass through here once.
    run.rise5 += (rises & kExchRise5) != 0;
    run.rise10 += (rises & kExchRise10) != 0;
    run.rise20 += (rises & kExchRise20) != 0;
    run.riseTarget += (rises & kExchRiseTarget) != 0;
    run.successes += (rises & kExchRiseSuccess) != 0;
}

int ExchRules::MarkPrices(ExchStockRun& run, const KLineRecord& bar, bool first, int barCount, int32_t divisor)
{
    if (!ValidDate(bar.m_nDate))
        return 0;
    // The first bar sets only the opening close; bars and lastClose stay as they are until a later
    // call with `first` false.
    if (first) {
        run.firstClose = Yuan(bar.m_nClose, divisor);
    } else {
        run.bars = barCount;
        run.lastClose = Yuan(bar.m_nClose, divisor);
    }
    return 1;
}

bool ExchRules::Holds(const StockCode& code) const { return m_holdings.count(CodeKey(code)) != 0; }
