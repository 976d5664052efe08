/*
 * Condenses the trades of one stock's run into a statistics record, and merges such records into a
 * total. StockStatistics walks the trades once, gathering sums and streaks, then derives rates
 * from them. TotalStatistics feeds each record to AddStatistics, which only adds up or keeps
 * extremes, and afterwards divides the sums that are meant as means. ExchParamRunFigure picks the
 * number by which optimisation runs are compared. Divisors that may be 0 are replaced by 1
 * throughout, so empty runs give plain figures instead of infinities.
 */
#include "formgate/tools/backtest/ExchStatistics.h"

#include <cmath>

namespace {

// For divisors: with 0 replaced by 1 the division returns its numerator.
double Primed(double value) { return value == 0.0 ? 1.0 : value; }

// The trade and statistics records are packed: their fields are compared by
// value, as std::max and std::min would bind them to misaligned references.
template <class T>
T Larger(T a, T b)
{
    return a < b ? b : a;
}
template <class T>
T Smaller(T a, T b)
{
    return b < a ? b : a;
}

// Bars to years at 250 bars a year, in single precision as the figures
// always were; a test too short to measure counts as one year.
double Years(int32_t bars)
{
    // 500 bars give 2 years. A single bar already gives 0.004, above the limit below, so the
    // fallback to one year is taken for 0 bars.
    float years = static_cast<float>(bars * 0.004);
    if (std::fabs(years) < 0.001F)
        years = 1.0F;
    return years;
}

}  // namespace

ExchStatistics StockStatistics(const ExchStockRun& run, const ExchStatisticsInputs& in)
{
    ExchStatistics r;
    double counted = 0;   // A: buy amounts of counted positions
    double open = 0;      // B: buy amounts of the open position
    double position = 0;  // X: amount of the position since its last counted close
    double largestPosition = 0;
    double volumeSum = 0;
    double winningBars = 0;
    double losingBars = 0;
    double barsSum = 0;
    int streak = 0;
    int wins = 0;
    int losses = 0;
    for (const ExchTrade& trade : run.trades) {
        const double amount = trade.volume * trade.price;
        // Comes before the kind is looked at, so buys, closes and even forced closes left out
        // below add to turnover and fees. An amount of 10000 at a rate of 0.0035 costs 35.
        r.turnover += amount;
        r.fees += amount * in.feeRate;
        if (trade.kind == kExchBuy) {
            position += amount;
            counted += amount;
            open += amount;
            continue;
        }
        // Takes the open position's buys back out of the counted sum: after buys of 1000 and 2000
        // it falls by 3000. The continue keeps this close out of the trade count, profit, volume
        // and streaks.
        if (trade.kind == kExchForcedClose && !in.countForced) {
            counted -= open;
            open = 0;
            continue;
        }
        open = 0;
        largestPosition = Larger(largestPosition, position);
        position = 0;
        volumeSum += trade.volume;
        r.largestVolume = Larger(r.largestVolume, static_cast<double>(trade.volume));
        // A profit of exactly 0 goes to the losing side.
        if (trade.profit > 0) {
            r.grossProfit += trade.profit;
            ++r.winningTrades;
            r.largestProfit = Larger(r.largestProfit, trade.profit);
            winningBars += trade.heldBars;
            // A streak is recorded when the opposite result ends it. For win, win, loss the wins
            // reach 2, and the loss stores that 2 in mostWins before it starts its own count at 1.
            if (streak == -1)
                r.mostLosses = Larger(r.mostLosses, losses);
            wins = streak == 1 ? wins + 1 : 1;
            streak = 1;
        } else {
            r.grossLoss += trade.profit;
            ++r.losingTrades;
            r.largestLoss = Smaller(r.largestLoss, trade.profit);
            losingBars += trade.heldBars;
            if (streak == 1)
                r.mostWins = Larger(r.mostWins, wins);
            losses = streak == -1 ? losses + 1 : 1;
            streak = -1;
        }
        ++r.trades;
        barsSum += trade.heldBars;
    }
    // The last streak has no opposite trade after it, so it is recorded here.
    if (streak == 1)
        r.mostWins = Larger(r.mostWins, wins);
    if (streak == -1)
        r.mostLosses = Larger(r.mostLosses, losses);

    const double n = r.trades ? r.trades : 1;
    const double funds = Primed(in.funds);
    // Average buy amount per trade as a percentage of the funds: 60000 counted over 2 trades with
    // funds of 100000 gives 30.
    r.meanPosition = counted / funds / n * 100;
    r.largestPosition = largestPosition / funds * 100;
    r.meanVolume = volumeSum / n;
    // The largest position including its buying fee is the capital that the profit rates relate
    // to: 50000 at 0.0035 gives 50175, on which a net profit of 5017.5 is 10 percent.
    r.positionBase = largestPosition * (1 + in.feeRate);
    r.bars = run.bars;
    r.startDate = in.startDate;
    r.endDate = in.endDate;
    r.stock = run.stock;
    // The gross loss is zero or negative, hence the addition.
    r.netProfit = r.grossProfit + r.grossLoss;
    const double base = Primed(r.positionBase);
    r.netProfitRate = r.netProfit / base * 100;
    const double years = Years(r.bars);
    r.meanBarsWinning = winningBars / (r.winningTrades ? r.winningTrades : 1);
    r.meanBarsLosing = losingBars / (r.losingTrades ? r.losingTrades : 1);
    r.meanBars = barsSum / n;
    r.tradesPerYear = r.trades / years;
    r.winRate = r.winningTrades * 100.0 / n;
    r.funds = in.funds;
    r.annualReturn = r.netProfitRate / years;
    // Uses the change in cash over the whole run, whereas annualReturn rests on the profits of the
    // counted trades; both share the same base.
    r.effectiveAnnualReturn = (run.cash - in.funds) * 100 / (years * base);
    const double firstClose = Primed(run.firstClose);
    // The result of buying at the first close and holding to the last: from 10 to 12 gives 20
    // percent.
    r.holdReturn = (run.lastClose - firstClose) / firstClose * 100;
    r.holdAnnualReturn = r.holdReturn / years;
    r.bestFloating = run.bestFloating;
    r.worstFloating = run.worstFloating;
    r.buySignals = run.buySignals;
    // The success and rise figures are shares of the buy signals, not of the trades: 3 successes
    // in 4 signals give 75.
    const double signals = Primed(run.buySignals);
    r.successRate = run.successes * 100 / signals;
    r.rise5 = run.rise5 * 100 / signals;
    r.rise10 = run.rise10 * 100 / signals;
    r.rise20 = run.rise20 * 100 / signals;
    r.riseTarget = run.riseTarget * 100 / signals;
    return r;
}

void AddStatistics(ExchStatistics& t, const ExchStatistics& r)
{
    const int32_t added = t.RecordCount();
    // The first record sets both dates; a start date of 0 in a blank total would otherwise win
    // every minimum.
    if (added == 0) {
        t.startDate = r.startDate;
        t.endDate = r.endDate;
    } else {
        t.startDate = Smaller(t.startDate, r.startDate);
        t.endDate = Larger(t.endDate, r.endDate);
    }
    t.SetRecordCount(added + 1);
    t.netProfit += r.netProfit;
    t.netProfitRate += r.netProfitRate;
    t.grossProfit += r.grossProfit;
    t.grossLoss += r.grossLoss;
    t.trades += r.trades;
    // Weighted by trades, so that busy stocks count for more: 4 trades at 50 and 1 at 100 add up
    // to 300, which TotalStatistics divides by 5 to get 60.
    t.winRate += r.trades * r.winRate;  // divided by the total trades at the end
    t.tradesPerYear += r.tradesPerYear;
    t.winningTrades += r.winningTrades;
    t.losingTrades += r.losingTrades;
    t.largestProfit = Larger(t.largestProfit, r.largestProfit);
    t.largestLoss = Smaller(t.largestLoss, r.largestLoss);
    t.mostWins = Larger(t.mostWins, r.mostWins);
    t.mostLosses = Larger(t.mostLosses, r.mostLosses);
    t.meanBars += r.meanBars;
    t.meanBarsWinning += r.meanBarsWinning;
    t.meanBarsLosing += r.meanBarsLosing;
    t.bestFloating = Larger(t.bestFloating, r.bestFloating);
    t.worstFloating = Smaller(t.worstFloating, r.worstFloating);
    t.funds += r.funds;
    t.positionBase += r.positionBase;
    t.annualReturn += r.annualReturn;
    t.effectiveAnnualReturn += r.effectiveAnnualReturn;
    t.holdReturn += r.holdReturn;
    t.holdAnnualReturn += r.holdAnnualReturn;
    t.turnover += r.turnover;
    t.fees += r.fees;
    t.bars += r.bars;
    t.meanPosition += r.meanPosition;
    t.largestPosition = Larger(t.largestPosition, r.largestPosition);
    t.meanVolume += r.meanVolume;
    t.largestVolume = Larger(t.largestVolume, r.largestVolume);
    t.successRate += r.successRate;
    t.buySignals += r.buySignals;
    t.rise5 += r.rise5;
    t.rise10 += r.rise10;
    t.rise20 += r.rise20;
    t.riseTarget += r.riseTarget;
}

ExchStatistics TotalStatistics(std::span<const ExchStatistics> records, bool singleStock)
{
    ExchStatistics t;
    // Must precede the loop, because AddStatistics recognises the first record by a count of 0.
    t.SetRecordCount(0);
    for (const ExchStatistics& record : records)
        AddStatistics(t, record);
    const int32_t count = t.RecordCount() ? t.RecordCount() : 1;
    // In a single-stock test the total keeps the sum of the capital bases; a whole-market test
    // takes their mean.
    if (!singleStock)
        t.positionBase /= count;
    // Field by field: a pointer to a field of the packed record would be misaligned.
    t.netProfitRate /= count;
    t.meanBars /= count;
    t.meanBarsWinning /= count;
    t.meanBarsLosing /= count;
    t.annualReturn /= count;
    t.effectiveAnnualReturn /= count;
    t.holdReturn /= count;
    t.holdAnnualReturn /= count;
    t.meanPosition /= count;
    t.meanVolume /= count;
    t.successRate /= count;
    t.rise5 /= count;
    t.rise10 /= count;
    t.rise20 /= count;
    t.riseTarget /= count;
    t.winRate /= t.trades ? t.trades : 1;
    t.bars /= count;
    return t;
}

double ExchParamRunFigure(const ExchParamRun& run, int figure)
{
    switch (figure) {
    case 0: return run.index;
    case 2: return run.total.annualReturn;
    case 3: return run.total.winRate;
    case 4: return run.total.trades;
    case 5: return run.total.successRate;
    // Figure 1, the profit rate, arrives here together with any unknown number.
    default: return run.total.netProfitRate;
    }
}
