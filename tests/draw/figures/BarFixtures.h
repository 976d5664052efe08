#pragma once
// Generated bars and the MACD of their closes, the same on every run, for
// the figure tests and the painting benchmark.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/KLineRecord.h"
#include "formula/engine/CalcValue.h"

namespace bar_fixtures {

// A random walk of daily bars around 10.00 (prices in thousandths).
inline std::vector<KLineRecord> MakeBars(int count, uint32_t seed = 12345)
{
    std::vector<KLineRecord> bars(static_cast<size_t>(count));
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    int close = 10000;
    for (int i = 0; i < count; ++i) {
        KLineRecord& b = bars[static_cast<size_t>(i)];
        b = KLineRecord{};
        b.m_nDate = 20240101 + i;
        b.m_nOpen = std::max(1000, close + next(201) - 100);
        b.m_nClose = std::max(1000, b.m_nOpen + next(601) - 300);
        b.m_nHigh = std::max(b.m_nOpen, b.m_nClose) + next(150);
        b.m_nLow = std::min(b.m_nOpen, b.m_nClose) - next(150);
        b.m_nVolume = 1000 + next(5000);
        close = b.m_nClose;
    }
    return bars;
}

struct Macd {
    std::vector<CalcValue> dif, dea, macd;
};

// DIF = EMA12 - EMA26 of the close, DEA = EMA9 of DIF, MACD = 2 (DIF - DEA).
inline Macd MakeMacd(const std::vector<KLineRecord>& bars)
{
    Macd m;
    double e12 = 0, e26 = 0, dea = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
        const double c = bars[i].m_nClose;
        e12 = i == 0 ? c : (2 * c + 11 * e12) / 13;
        e26 = i == 0 ? c : (2 * c + 25 * e26) / 27;
        const double dif = e12 - e26;
        dea = i == 0 ? dif : (2 * dif + 8 * dea) / 10;
        m.dif.emplace_back(dif);
        m.dea.emplace_back(dea);
        m.macd.emplace_back(2 * (dif - dea));
    }
    return m;
}

}  // namespace bar_fixtures
