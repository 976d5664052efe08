#include "draw/panes/MinuteSeries.h"

#include <algorithm>

namespace minute_series {

void MinuteSeries::Resize(int capacity)
{
    m_count = 0;
    m_capacity = std::max(capacity, 0);
    const auto n = static_cast<size_t>(m_capacity);
    m_prices.assign(n, 0);
    m_volumes.assign(n, 0);
    m_averages.assign(n, 0);
    m_ratios.assign(n, 0);
}

int32_t MinuteSeries::VolumeRatio(int capacity, double u, int k, int32_t f)
{
    if (f == 0)
        return 0;
    return static_cast<int32_t>((capacity - 1) * u * 100.0 / ((k + 1) * static_cast<double>(f)));
}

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
        return static_cast<int32_t>(m_v / m_u + 0.5);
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
        const uint32_t volume = VolumeOf(item.cumulativeVolume, cls);
        m_volumes[i] = static_cast<int32_t>(volume);
        int32_t price;
        if ((volume > 0 && cls != kClassForex) || item.price > 0)
            price = item.price;
        else if (k > 0)
            price = m_prices[i - 1];
        else
            price = facts.quoteOpen > 0 ? facts.quoteOpen : facts.previousClose;
        m_v += static_cast<double>(volume) * price;
        if (fullDayRules && cls == kClassSecurities && !averaged && item.price > 0 && facts.quoteOpen > 0)
            price = facts.quoteOpen;
        m_prices[i] = price;
        if (m_u > 0 && cls != kClassForex) {
            m_averages[i] = static_cast<int32_t>(m_v / m_u + 0.5);
            averaged = true;
        } else if (fullDayRules && m_u == 0 && cls == kClassSecurities && item.price > 0) {
            m_averages[i] = price;
        } else {
            m_averages[i] = facts.quoteOpen > 0 ? facts.quoteOpen : facts.previousClose;
        }
        m_ratios[i] = VolumeRatio(m_capacity, m_u, k, facts.fiveDayVolume);
    }
}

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
            m_volumes[i] += static_cast<int32_t>(d);
        }
    } else if (!existing && at > 0) {
        m_prices[i] = m_prices[i - 1];
    }
    m_averages[i] = (m_u > 0 && facts.marketClass != kClassForex) ? static_cast<int32_t>(m_v / m_u + 0.5)
                                                                    : facts.previousClose;
    m_ratios[i] = VolumeRatio(m_capacity, m_u, at, facts.fiveDayVolume);
    return true;
}

}  // namespace minute_series
