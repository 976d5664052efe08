/*
 * Makes up a year of daily order-flow records for the stock named in a request. The answer builder
 * lists the weekdays up to the last day, then fills one record for each from a pure function of
 * class and date. Nothing is stored, so the same class and date give the same figures in each
 * call, and a test can compute what it expects.
 */
#include "apps/loopback_server/FundFlowDaysAnswer.h"

#include <chrono>
#include <cstring>

namespace loopback {

namespace {

constexpr size_t kCodeAt = 20;
constexpr size_t kRecordsAt = 20;
constexpr int kDaysBack = 366;

template <typename T>
void Put(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

int32_t DateOf(const std::chrono::year_month_day& day)
{
    return static_cast<int32_t>(static_cast<int>(day.year()) * 10000 + static_cast<unsigned>(day.month()) * 100 +
                                static_cast<unsigned>(day.day()));
}

}  // namespace

// Class 0 on 20240105 has s = 5: the counts are 100 and 100 + 20 * 6 = 220, the amounts 60000 and
// 60000 - 5000 = 55000.
FundFlowDayClass FundFlowDayFigures(int cls, int32_t date)
{
    const int s = date % 100;
    FundFlowDayClass figures;
    figures.firstCount = 100 * (cls + 1);
    figures.secondCount = figures.firstCount + (cls % 2 ? -1 : 1) * 20 * (1 + s % 9);
    figures.firstAmount = static_cast<float>(10000 * (cls + 1 + s % 7));
    // 超大 nets an inflow and 散户 an outflow every day; the classes between
    // change sides with the day.
    const int outflow = cls == 0 ? -1 : cls == 3 ? 1 : (s % 2 ? 1 : -1);
    figures.secondAmount = figures.firstAmount + static_cast<float>(outflow * 5000 * (1 + (s + cls) % 5));
    return figures;
}

std::vector<uint8_t> AnswerFundFlowDays(const uint8_t* request, int length, int32_t lastDay)
{
    if (!request || length < static_cast<int>(kCodeAt + sizeof(StockCode)))
        return {};
    using namespace std::chrono;
    const year_month_day last{year{lastDay / 10000}, month{static_cast<unsigned>(lastDay / 100 % 100)},
                              day{static_cast<unsigned>(lastDay % 100)}};
    // A date such as 20240230 splits into three numbers but is no calendar day, and gets no
    // answer.
    if (!last.ok())
        return {};
    StockCode code;
    std::memcpy(&code, request + kCodeAt, sizeof code);
    std::vector<int32_t> dates;
    const sys_days end{last};
    // Both ends are included, so 367 calendar days are looked at. Weekends are left out, holidays
    // are not.
    for (sys_days d = end - days{kDaysBack}; d <= end; d += days{1}) {
        const weekday w{d};
        if (w != Saturday && w != Sunday)
            dates.push_back(DateOf(year_month_day{d}));
    }
    std::vector<uint8_t> answer(kRecordsAt + dates.size() * kFundFlowDayBytes, 0);
    std::memcpy(answer.data(), request, 16);
    answer[3] = 0;
    Put(answer.data() + 16, static_cast<int32_t>(dates.size()));
    for (size_t i = 0; i < dates.size(); ++i) {
        uint8_t* record = answer.data() + kRecordsAt + i * kFundFlowDayBytes;
        Put(record, dates[i]);
        std::memcpy(record + 4, &code, sizeof code);
        for (int cls = 0; cls < 4; ++cls) {
            const FundFlowDayClass f = FundFlowDayFigures(cls, dates[i]);
            // The four figures take 16 of a group's 30 bytes; the rest stays zero. The last group
            // starts at 14 + 90 = 104.
            uint8_t* group = record + 14 + 30 * cls;
            Put(group, f.firstCount);
            Put(group + 4, f.secondCount);
            Put(group + 8, f.firstAmount);
            Put(group + 12, f.secondAmount);
        }
    }
    return answer;
}

}  // namespace loopback
