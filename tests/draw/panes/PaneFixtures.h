#pragma once
// Generated bars and answers for the pane tests, the same on every run:
// day bars of 2023-2024 and five-minute bars of 2022 and later, whose
// packed dates lie above 2^31.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "draw/panes/BarTime.h"

namespace pane_fixtures {

inline StockCode Code600000()
{
    StockCode code{};
    code.Set(0x1101, "600000");
    return code;
}

// Weekday day bars from the date on, a random walk around 10.00.
inline std::vector<KLineRecord> DayBars(int count, int y = 2023, int m = 3, int d = 1, uint32_t seed = 99)
{
    std::vector<KLineRecord> bars;
    bar_time::CivilTime t{y, m, d};
    int close = 10000;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    while (static_cast<int>(bars.size()) < count) {
        if (bar_time::Weekday(t.year, t.month, t.day) < 5) {
            KLineRecord b{};
            b.m_nDate = t.year * 10000 + t.month * 100 + t.day;
            b.m_nOpen = std::max(1000, close + next(201) - 100);
            b.m_nClose = std::max(1000, b.m_nOpen + next(601) - 300);
            b.m_nHigh = std::max(b.m_nOpen, b.m_nClose) + next(150);
            b.m_nLow = std::min(b.m_nOpen, b.m_nClose) - next(150);
            b.m_nVolume = 100000 + next(900000);
            b.m_nAmount = b.m_nVolume / 10;
            close = b.m_nClose;
            bars.push_back(b);
        }
        bar_time::AddDays(&t, 1);
    }
    return bars;
}

// Five-minute bars of the trading sessions from the day on.
inline std::vector<KLineRecord> FiveMinuteBars(int count, int y = 2022, int m = 3, int d = 1)
{
    std::vector<KLineRecord> bars;
    bar_time::CivilTime t{y, m, d, 9, 35};
    int price = 20000;
    for (int i = 0; i < count; ++i) {
        KLineRecord b{};
        b.m_nDate = bar_time::MinuteBarDate(bar_time::PackMinute(t));
        b.m_nOpen = price;
        price += (i * 37 % 11) - 5;
        b.m_nClose = price;
        b.m_nHigh = std::max(b.m_nOpen, b.m_nClose) + 3;
        b.m_nLow = std::min(b.m_nOpen, b.m_nClose) - 3;
        b.m_nVolume = 500 + i % 7 * 100;
        bars.push_back(b);
        bar_time::AdvanceSessionTime(&t, bar_time::kMinute5);
    }
    return bars;
}

// A history answer (0x0402) carrying the bars' 32-byte items.
inline std::vector<uint8_t> HistoryAnswer(const StockCode& code, uint8_t serial, uint32_t owner,
                                          const std::vector<KLineRecord>& bars)
{
    std::vector<uint8_t> answer(20 + 32 * bars.size());
    const uint16_t type = 0x0402;
    const auto n = static_cast<int32_t>(bars.size());
    std::memcpy(answer.data(), &type, 2);
    answer[2] = serial;
    std::memcpy(answer.data() + 4, &owner, 4);
    std::memcpy(answer.data() + 8, &code, 8);
    std::memcpy(answer.data() + 16, &n, 4);
    for (size_t i = 0; i < bars.size(); ++i)
        std::memcpy(answer.data() + 20 + 32 * i, &bars[i], 32);
    return answer;
}

}  // namespace pane_fixtures
