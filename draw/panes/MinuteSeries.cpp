/*
 * Turns the volumes of full answers and pushed quotes into per-point prices, volumes, averages and
 * volume ratios, held in four vectors that share one index. The vectors are m_capacity long, and
 * the first m_count points are filled. AccumulateFullDay builds a single day and leaves the
 * running volume m_u and amount m_v behind, from which ApplyPush carries on. InsertHistoryDay lays
 * out several days, past ones first, and sets the same sums from today's answer. ApplyPush refuses
 * a series without points, so an answer has to come first.
 */
#include "draw/panes/MinuteSeries.h"

#include <algorithm>

#include "draw/base/PacketFields.h"

namespace minute_series {

// Drops all points and past days. The running sums are left alone: AccumulateFullDay zeroes them,
// and pushes are refused while m_count is 0.
void MinuteSeries::Resize(int capacity)
{
    m_count = 0;
    m_pastDays.clear();
    m_capacity = std::max(capacity, 0);
    const auto n = static_cast<size_t>(m_capacity);
    m_prices.assign(n, 0);
    m_volumes.assign(n, 0);
    m_averages.assign(n, 0);
    m_ratios.assign(n, 0);
}

// With a capacity of 241, a volume of 1000 at point 59 and f of 4000, the result is 240 x 1000 x
// 100 / (60 x 4000) = 100, a ratio of 1.00.
int32_t MinuteSeries::VolumeRatio(int capacity, double u, int k, int32_t f)
{
    if (f == 0)
        return 0;
    // The volumes are the server's: a ratio beyond int stays at its bound.
    return ClampToInt<int32_t>((capacity - 1) * u * 100.0 / ((k + 1) * static_cast<double>(f)));
}

// The class decides what c means. Forex values pass through without touching m_u, Hong Kong values
// are added to it, and the others are running totals whose difference from m_u is the volume.
// Totals of 100, 250, 240 and 300 give 100, 150, 0 and 50, since the drop to 240 leaves m_u at
// 250.
uint32_t MinuteSeries::VolumeOf(uint32_t c, uint16_t cls)
{
    if (c == 0)
        return 0;
    if (cls == kClassForex)
        return c;
    if (cls == kClassHongKong) {
        m_u += c;
        return c;
    }
    if (cls == kClassSecurities || c > m_u) {
        const double d = c - m_u;
        if (d < 0)
            return 0;  // a drop keeps the running sum
        m_u = c;
        return static_cast<uint32_t>(d);
    }
    return 0;
}

int32_t MinuteSeries::AverageOrFallback(const StockFacts& facts) const
{
    if (m_u > 0 && facts.marketClass != kClassForex)
        return ClampToInt<int32_t>(m_v / m_u + 0.5);
    return facts.quoteOpen > 0 ? facts.quoteOpen : facts.previousClose;
}

void MinuteSeries::AccumulateFullDay(std::span<const Item> items, const StockFacts& facts, bool fullDayRules)
{
    m_u = 0.0;
    m_v = 0.0;
    m_count = std::min(static_cast<int>(items.size()), m_capacity);
    bool averaged = false;
    const uint16_t cls = facts.marketClass;
    for (int k = 0; k < m_count; ++k) {
        const Item& item = items[static_cast<size_t>(k)];
        const auto i = static_cast<size_t>(k);
        // This moves m_u, so it has to come before the average and the ratio below, which divide
        // by or scale the new sum.
        const uint32_t volume = VolumeOf(item.cumulativeVolume, cls);
        m_volumes[i] = static_cast<int32_t>(volume);
        int32_t price;
        if ((volume > 0 && cls != kClassForex) || item.price > 0)
            price = item.price;
        else if (k > 0)
            price = m_prices[i - 1];
        else
            price = facts.quoteOpen > 0 ? facts.quoteOpen : facts.previousClose;
        // The amount takes the item's own price, before the opening price may replace it below.
        // That replacement changes the shown point but not the later averages.
        m_v += static_cast<double>(volume) * price;
        // Applies up to and including the first point that has a volume-based average; averaged
        // turns true only further down in that same pass.
        if (fullDayRules && cls == kClassSecurities && !averaged && item.price > 0 && facts.quoteOpen > 0)
            price = facts.quoteOpen;
        m_prices[i] = price;
        if (m_u > 0 && cls != kClassForex) {
            // Volume-weighted average, with 0.5 added for rounding: 100 at 1000 and then 300 at
            // 1010 give 403000 / 400 + 0.5 = 1008.
            m_averages[i] = ClampToInt<int32_t>(m_v / m_u + 0.5);
            averaged = true;
        } else if (fullDayRules && m_u == 0 && cls == kClassSecurities && item.price > 0) {
            m_averages[i] = price;
        } else {
            m_averages[i] = facts.quoteOpen > 0 ? facts.quoteOpen : facts.previousClose;
        }
        m_ratios[i] = VolumeRatio(m_capacity, m_u, k, facts.fiveDayVolume);
    }
}

// Fills the points from m_count up to, but not including, a, as minutes without trades: price and
// average carry over and the volume is 0. The ratio is worked out anew because its divisor grows
// with the index. The caller must have checked a against m_capacity.
void MinuteSeries::FillGapTo(int a, const StockFacts& facts)
{
    while (m_count < a) {
        const auto i = static_cast<size_t>(m_count);
        m_prices[i] = m_count > 0 ? m_prices[i - 1] : facts.previousClose;
        m_volumes[i] = 0;
        m_averages[i] = m_count > 0 ? m_averages[i - 1] : facts.previousClose;
        m_ratios[i] = VolumeRatio(m_capacity, m_u, m_count, facts.fiveDayVolume);
        ++m_count;
    }
}

bool MinuteSeries::ApplyPush(int minute, int32_t price, uint32_t cumulativeVolume, const StockFacts& facts,
                             int offset)
{
    const int a = minute + offset;
    if (a < 0 || a >= m_capacity || m_count < 1)
        return false;
    const bool existing = a < m_count;
    // A push for a minute already covered goes to the newest point, not to its own index. With 31
    // points, minute 28 changes point 30, while minute 33 fills 31 and 32, adds point 33 and makes
    // the count 34.
    const int at = existing ? m_count - 1 : a;
    if (!existing) {
        FillGapTo(a, facts);
        m_volumes[static_cast<size_t>(a)] = 0;
        ++m_count;
    }
    const auto i = static_cast<size_t>(at);
    if (price > 0) {
        const int32_t before = existing ? m_prices[i] : (at > 0 ? m_prices[i - 1] : 0);
        m_prices[i] = price;
        // The volume traded since the last known total, including any that earlier pushes missed.
        // It is all credited to this point at the pushed price; a total that did not rise leaves
        // the volume and both sums as they are.
        const double d = static_cast<double>(cumulativeVolume) - m_u;
        if (facts.marketClass == kClassForex) {
            // Forex volumes count the price changes of the minute.
            if (!existing)
                m_volumes[i] = 1;
            else if (price != before)
                m_volumes[i] += 1;
        } else if (d > 0) {
            m_v += price * d;
            m_u = cumulativeVolume;
            m_volumes[i] = ClampToInt<int32_t>(m_volumes[i] + d);
        }
    } else if (!existing && at > 0) {
        m_prices[i] = m_prices[i - 1];
    }
    m_averages[i] = (m_u > 0 && facts.marketClass != kClassForex) ? ClampToInt<int32_t>(m_v / m_u + 0.5)
                                                                    : facts.previousClose;
    m_ratios[i] = VolumeRatio(m_capacity, m_u, at, facts.fiveDayVolume);
    return true;
}

// Inserts at the same index in all four series, so they stay parallel. m_count is not changed
// here; InsertHistoryDay sets it at its end.
void MinuteSeries::GrowAt(int at, int add)
{
    if (add <= 0)
        return;
    at = std::clamp(at, 0, m_capacity);
    for (std::vector<int32_t>* series : {&m_prices, &m_volumes, &m_averages, &m_ratios})
        series->insert(series->begin() + at, static_cast<size_t>(add), 0);
    m_capacity += add;
}

// Works with local sums, so filling a past day does not disturb m_u and m_v. A day that would not
// fit the capacity is not written at all, and the result is 0.
double MinuteSeries::FillDay(int at, std::span<const Item> items, int32_t previousClose, int pointsPerDay)
{
    const int n = std::min(static_cast<int>(items.size()), pointsPerDay);
    if (n <= 0 || at < 0 || at + n > m_capacity)
        return 0.0;
    uint32_t previousCumulative = 0;
    double amount = 0;
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<size_t>(at + k);
        const Item& item = items[static_cast<size_t>(k)];
        const int64_t delta = static_cast<int64_t>(item.cumulativeVolume) - previousCumulative;
        const int32_t volume = delta > 0 ? static_cast<int32_t>(delta) : 0;
        // Follows the total down as well, unlike VolumeOf: totals of 100, 250, 240 and 300 give
        // 100, 150, 0 and 60.
        previousCumulative = item.cumulativeVolume;
        int32_t price = item.price;
        if (!(volume > 0 || item.price >= 1))
            price = k > 0 ? m_prices[i - 1] : previousClose;
        amount += static_cast<double>(volume) * price;
        m_prices[i] = price;
        m_volumes[i] = volume;
        m_averages[i] = item.cumulativeVolume > 0 ? ClampToInt<int32_t>(amount / item.cumulativeVolume + 0.5)
                                                  : previousClose;
        m_ratios[i] = 0;
    }
    return amount;
}

// Capacity and count shrink by the same number of points. Dropping one of three past days of 241
// points from a count of 800 leaves 559.
void MinuteSeries::DropOldestDays(int days, int pointsPerDay)
{
    days = std::min(days, static_cast<int>(m_pastDays.size()));
    if (days <= 0 || pointsPerDay <= 0)
        return;
    const int n = std::min(days * pointsPerDay, m_capacity);
    for (std::vector<int32_t>* series : {&m_prices, &m_volumes, &m_averages, &m_ratios})
        series->erase(series->begin(), series->begin() + n);
    m_capacity -= n;
    m_count = std::max(0, m_count - n);
    m_pastDays.erase(m_pastDays.begin(), m_pastDays.begin() + days);
}

void MinuteSeries::InsertHistoryDay(int32_t date, int32_t marketDate, std::span<const Item> items,
                                    int32_t previousClose, int extraDays, int pointsPerDay)
{
    if (items.empty())
        return;
    const int p = std::max(pointsPerDay, 0);
    if (date < 1)
        date = marketDate;
    // Today's points so far (pushes included); the past days are always whole.
    int today = std::max(0, m_count - p * static_cast<int>(m_pastDays.size()));
    auto held = std::find(m_pastDays.begin(), m_pastDays.end(), date);
    int g;
    if (held != m_pastDays.end()) {
        // A day already held is refilled in its own block, so nothing moves.
        g = p * static_cast<int>(held - m_pastDays.begin());
    } else if (date < marketDate) {
        int j = static_cast<int>(std::find_if(m_pastDays.begin(), m_pastDays.end(),
                                              [date](int32_t d) { return d > date; }) -
                                 m_pastDays.begin());
        g = p * j;
        if (static_cast<int>(m_pastDays.size()) < extraDays) {
            GrowAt(g, p);
        } else if (!m_pastDays.empty()) {
            // The oldest day goes: the days before the new one move a day to the front.
            if (g > p)
                for (std::vector<int32_t>* series : {&m_prices, &m_volumes, &m_averages, &m_ratios})
                    std::copy(series->begin() + p, series->begin() + g, series->begin());
            // Block and list position both move back by one day, as the oldest is gone. With three
            // days held and a new one between the second and third, j goes from 2 to 1; the second
            // day now fills block 0, the new one block 1, and the third stays in block 2.
            g = std::max(0, g - p);
            j = std::max(0, j - 1);
            m_pastDays.erase(m_pastDays.begin());
        }
        m_pastDays.insert(m_pastDays.begin() + std::min<int>(j, static_cast<int>(m_pastDays.size())), date);
    } else {
        // Today stands behind all past days, and the series grow only by what is lacking for a
        // whole day there.
        g = p * static_cast<int>(m_pastDays.size());
        if (m_pastDays.empty())
            Resize(p);
        else if (m_capacity < g + p)
            GrowAt(g, g + p - m_capacity);
        today = std::min(static_cast<int>(items.size()), p);
    }
    // Clears the block first, so an answer shorter than the day leaves zeros and not the points of
    // the day that stood there. The bounds keep the fill inside the series.
    for (std::vector<int32_t>* series : {&m_prices, &m_volumes, &m_averages})
        std::fill_n(series->begin() + std::min(g, m_capacity), std::min(p, m_capacity - std::min(g, m_capacity)), 0);
    const double amount = FillDay(g, items, previousClose, p);
    // Today's pushes go on from its last cumulative volume and amount.
    if (date >= marketDate && today > 0) {
        m_u = items[static_cast<size_t>(today - 1)].cumulativeVolume;
        m_v = amount;
    }
    // Counted as whole past days and today's points: a day that replaces the
    // oldest adds none.
    m_count = std::min(m_capacity, p * static_cast<int>(m_pastDays.size()) + today);
}

}  // namespace minute_series
