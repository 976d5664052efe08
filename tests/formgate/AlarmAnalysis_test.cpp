// The alarm analysis's filters: hits keep no year, so each is placed in the
// latest year in which its day is not after today; a range across New Year
// then keeps December's hits and January's together.

#include <gtest/gtest.h>

#include <ctime>

#include "formgate/tools/alarm/DlgAlarmAnalysis.h"

namespace {

std::unique_ptr<AlarmHit> Hit(uint32_t time, const char* code, const char* alarm)
{
    auto hit = std::make_unique<AlarmHit>();
    hit->time = time;
    hit->stock.Set(0x1101, code);
    hit->condition = alarm;
    return hit;
}

TEST(AlarmAnalysis, AHitTakesTheLatestYearItsDayIsNotAfterToday)
{
    const struct {
        uint32_t time;
        int32_t today;
        int64_t moment;
    } cases[] = {
        {12310930u, 20270105, 202612310930},  // last December, seen in January
        {1050930u, 20270105, 202701050930},     // today
        {1060930u, 20270105, 202601060930},     // a day after today: last year's
        {3151400u, 20260401, 202603151400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgAlarmAnalysis::HitMoment(c.time, c.today), c.moment) << c.time;
}

TEST(AlarmAnalysis, FiltersByAlarmStockAndRangeWithoutRegardToCase)
{
    AlarmHitList hits;
    hits.push_back(Hit(1010930u, "600000", "Macd系统"));
    hits.push_back(Hit(1020930u, "600036", "KDJ系统"));
    hits.push_back(Hit(1030930u, "600000", "KDJ系统"));
    CDlgAlarmAnalysis dialog(&hits, nullptr, nullptr);
    dialog.FillList("所有条件", "所有股票", -1, -1);
    EXPECT_EQ(dialog.Rows(), (std::vector<int>{0, 1, 2}));
    dialog.FillList("kdj系统", "所有股票", -1, -1);
    EXPECT_EQ(dialog.Rows(), (std::vector<int>{1, 2}));
    dialog.FillList("所有条件", "600000", -1, -1);
    EXPECT_EQ(dialog.Rows(), (std::vector<int>{0, 2}));
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const int32_t today = (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
    const int64_t day = CDlgAlarmAnalysis::HitMoment(1020930u, today) - 930;
    dialog.FillList("所有条件", "所有股票", day, day + 2359);
    EXPECT_EQ(dialog.Rows(), (std::vector<int>{1}));
}

}  // namespace
