/*
 * Runs short lists of day and minute bars through ReadHistoryData and checks where one merged bar
 * ends and the next begins. DayBars and MinuteBars give their records a volume of 1, so a merged
 * bar's volume is its number of inputs, and GroupSizes turns a result into such numbers. Merge
 * copies the answer out of the returned buffer, because a later call on the same thread can refill
 * it. Minute tests depend on the market table as well: MakeMarket has to come before the merge for
 * the lunch break to be skipped.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "comm/local/ExRightsAdjust.h"
#include "comm/local/PeriodMerger.h"
#include "core/DateValues.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

// Zeroed first, so whatever is not set here stays zero. In these tests base 16 goes with day bars,
// 192 with one-minute bars and 48 with five-minute bars; Period(5, 192) asks for five-minute bars
// built from one-minute ones.
KLineRequestBody Period(int16_t multiplier, uint16_t base, StockCode code = Code(0x1101, "600000"))
{
    KLineRequestBody body{};
    body.m_nPeriod = multiplier;
    body.m_wKind = base;
    body.m_code = code;
    return body;
}

// The list is taken by value, so changes the call makes to its records do not reach the caller's
// list. A null answer comes back as an empty list.
std::vector<KLineRecord> Merge(std::vector<KLineRecord> input, const KLineRequestBody& period, int selector = 0)
{
    KLineBuffer* out = ReadHistoryData(input.data(), static_cast<int>(input.size()), &period, selector, 0);
    if (!out)
        return {};
    return std::vector<KLineRecord>(out->m_pRecords, out->m_pRecords + out->m_nCount);
}

// Valid only for inputs with volume 1; with other volumes the sums are no longer counts. The
// second argument has no influence, so callers pass {}.
std::vector<int> GroupSizes(const std::vector<KLineRecord>& merged, const std::vector<KLineRecord>& input)
{
    // Each merged bar's volume is the sum of 1s: the number of inputs in it.
    std::vector<int> sizes;
    for (const KLineRecord& r : merged)
        sizes.push_back(r.m_nVolume);
    (void)input;
    return sizes;
}

std::vector<KLineRecord> DayBars(const std::vector<int32_t>& dates)
{
    std::vector<KLineRecord> bars;
    int i = 0;
    for (int32_t d : dates) {
        KLineRecord r = Bar(d, i++);
        r.m_nVolume = 1;
        bars.push_back(r);
    }
    return bars;
}

// Minute bars stamped with the packed minute time of each clock time.
std::vector<KLineRecord> MinuteBars(int year, int month, int day, const std::vector<int>& hhmm)
{
    std::vector<KLineRecord> bars;
    int i = 0;
    for (int t : hhmm) {
        // The date 0 is replaced on the next line: 1305 gives hour 1305 / 100 = 13 and minute 1305
        // % 100 = 5. The packed time may exceed the int32_t range, so m_nDate holds its bits and
        // MinuteTime() reads them back unsigned.
        KLineRecord r = Bar(0, i++);
        r.m_nDate = static_cast<int32_t>(MakePackedMinuteTime(year, month, day, t / 100, t % 100));
        r.m_nVolume = 1;
        bars.push_back(r);
    }
    return bars;
}

// Counts in minutes of the day so that 959 is followed by 1000: minute 571 becomes 9 * 100 + 31 =
// 931. Both halves hold 120 stamps, 240 together, and start one minute after the session opens.
std::vector<int> TradingMinutes()
{
    std::vector<int> times;
    for (int m = 9 * 60 + 31; m <= 11 * 60 + 30; ++m)
        times.push_back(m / 60 * 100 + m % 60);
    for (int m = 13 * 60 + 1; m <= 15 * 60; ++m)
        times.push_back(m / 60 * 100 + m % 60);
    return times;
}

class PeriodMergerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDataRoot(); }
    void TearDown() override { FreeAllMarkets(); }
};

TEST_F(PeriodMergerTest, MonthBarsFromDayBars)
{
    std::vector<int32_t> dates;
    for (int d = 2; d <= 31; ++d)
        dates.push_back(20240100 + d);
    for (int d = 1; d <= 28; ++d)
        dates.push_back(20240200 + d);
    auto input = DayBars(dates);
    // Both extremes sit inside January, away from its first and last bar, so a merge that took
    // high or low from an end bar would fail.
    input[5].m_nHigh = 99999;
    input[7].m_nLow = -5;
    auto out = Merge(input, Period(30, 16));
    ASSERT_EQ(out.size(), 2u);
    const KLineRecord& jan = out[0];
    EXPECT_EQ(jan.m_nOpen, input[0].m_nOpen);
    EXPECT_EQ(jan.m_nClose, input[29].m_nClose);
    EXPECT_EQ(jan.m_nDate, 20240131);
    EXPECT_EQ(jan.m_nHigh, 99999);
    EXPECT_EQ(jan.m_nLow, -5);
    EXPECT_EQ(jan.m_nVolume, 30);
    int amount = 0;
    for (int i = 0; i < 30; ++i)
        amount += input[static_cast<size_t>(i)].m_nAmount;
    EXPECT_EQ(jan.m_nAmount, amount);
    EXPECT_EQ(jan.m_nLevel, input[29].m_nLevel) << "the level value is the last bar's";
    EXPECT_EQ(out[1].m_nVolume, 28);
}

TEST_F(PeriodMergerTest, WeekBars)
{
    struct Case {
        const char* name;
        std::vector<int32_t> dates;
        std::vector<int> sizes;
    };
    // 20240506 is a Monday, so 20240512 is the Sunday that closes its week. 20241399 has month 13
    // and splits two days that would otherwise share a week. 20231229 is a Friday and 20240102 the
    // Tuesday after it, so the cut there comes from the week, not from the year.
    const Case cases[] = {
        {"Monday to Friday", {20240506, 20240507, 20240508, 20240509, 20240510, 20240513}, {5, 1}},
        {"a Sunday joins the Monday of its week", {20240506, 20240512, 20240513}, {2, 1}},
        {"a group starting on a Sunday holds one bar", {20240512, 20240513, 20240514}, {1, 2}},
        {"an invalid date stands alone", {20240506, 20241399, 20240507}, {1, 1, 1}},
        {"across a year end", {20231229, 20240102, 20240103}, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupSizes(Merge(DayBars(c.dates), Period(7, 16)), {}), c.sizes) << c.name;
}

// Groups are cut by number of records and not by calendar: twelve consecutive dates, weekend
// included, give 5, 5 and a remainder of 2.
TEST_F(PeriodMergerTest, NDayBarsCountRecords)
{
    std::vector<int32_t> dates;
    for (int d = 1; d <= 12; ++d)
        dates.push_back(20240300 + d);
    EXPECT_EQ(GroupSizes(Merge(DayBars(dates), Period(5, 16)), {}), (std::vector<int>{5, 5, 2}));
    EXPECT_EQ(GroupSizes(Merge(DayBars(dates), Period(1, 16)), {}), std::vector<int>(12, 1));
}

TEST_F(PeriodMergerTest, FiveMinuteBarsFromOneMinuteBarsAcrossTheLunchBreak)
{
    MakeMarket(0x1100, {{0x1101, "600000"}});
    // 2024 packed minute times lie above 2^31: read as unsigned they still
    // split into day and clock time.
    auto input = MinuteBars(2024, 5, 6, TradingMinutes());
    // Guards the premise of the test: stamps below 2^31 would no longer exercise the sign bit of
    // m_nDate.
    ASSERT_GT(input[0].MinuteTime(), 0x80000000u);
    auto out = Merge(input, Period(5, 192));
    ASSERT_EQ(out.size(), 48u);
    for (const KLineRecord& r : out)
        EXPECT_EQ(r.m_nVolume, 5);
    EXPECT_EQ(out[23].MinuteTime() % 10000, 1130u) << "11:30 closes the last morning bar";
    EXPECT_EQ(out[24].MinuteTime() % 10000, 1305u) << "13:01 to 13:05 form one bar";
    EXPECT_EQ(out[47].MinuteTime() % 10000, 1500u);
}

// No MakeMarket here, so the afternoon counts one minute further: 13:01 is minute 122 and 13:04 is
// minute 125, a multiple of 5, which closes a bar of four. 15:00 becomes minute 241 and is left
// over after the bar ending at 240.
TEST_F(PeriodMergerTest, UnknownMarketShiftsAfternoonBoundaries)
{
    auto input = MinuteBars(2024, 5, 6, TradingMinutes());
    auto out = Merge(input, Period(5, 192, Code(0x1101, "600000")));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().m_nVolume, 1) << "15:00 forms a bar of its own";
    EXPECT_EQ(out.back().MinuteTime() % 10000, 1500u);
    EXPECT_EQ(out[24].m_nVolume, 4) << "13:01 to 13:04 end at minute 125";
}

TEST_F(PeriodMergerTest, MinuteGroupsEndAtDayChangeAndOutsideSessions)
{
    MakeMarket(0x1100, {{0x1101, "600000"}});
    auto day1 = MinuteBars(2024, 5, 6, {1457, 1458, 1459, 1500});
    auto day2 = MinuteBars(2024, 5, 7, {931, 932, 2000, 2001});
    day1.insert(day1.end(), day2.begin(), day2.end());
    // The first four bars end with their day. 09:31 and 09:32 stay together until 20:00, which
    // lies outside the sessions; 20:00 and 20:01 then stand alone although they are adjacent.
    EXPECT_EQ(GroupSizes(Merge(day1, Period(15, 192)), {}), (std::vector<int>{4, 2, 1, 1}));
}

TEST_F(PeriodMergerTest, FiveMinuteFilePeriodsPassUnchanged)
{
    auto input = MinuteBars(2024, 5, 6, {935, 940, 945, 950});
    for (int16_t multiplier : {0, 1, 3, 6, 12}) {
        auto out = Merge(input, Period(multiplier, 48));
        ASSERT_EQ(out.size(), input.size()) << multiplier;
        // Compared byte for byte, so a merge that summed, cleared or restamped any field would
        // show up, even with the right number of bars.
        EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(KLineRecord)), 0);
    }
}

TEST_F(PeriodMergerTest, ExtraValueComesFromTheFirstFlaggedBar)
{
    auto input = DayBars({20240102, 20240103, 20240104});
    input[1].m_wFlags = KLINE_FLAG_EXTRA;
    input[1].m_nExtra = 77;
    input[2].m_wFlags = KLINE_FLAG_EXTRA;
    input[2].m_nExtra = 88;
    // Set only to show that the merge clears it: the result must hold 0, not the first bar's 5.
    input[0].m_wReserved = 5;
    auto out = Merge(input, Period(3, 16));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_wFlags, KLINE_FLAG_EXTRA);
    EXPECT_EQ(out[0].m_nExtra, 77);
    EXPECT_EQ(out[0].m_wReserved, 0);
}

TEST_F(PeriodMergerTest, FailuresAndHolders)
{
    auto input = DayBars({20240102});
    KLineRequestBody period = Period(1, 16);
    EXPECT_EQ(ReadHistoryData(input.data(), 0, &period, 0, 0), nullptr);
    EXPECT_EQ(ReadHistoryData(nullptr, 1, &period, 0, 0), nullptr);
    EXPECT_EQ(ReadHistoryData(input.data(), 1, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ReadHistoryData(input.data(), 1, &period, 3, 0), nullptr);
    // The returned pointer names a holder that is used again, not a fresh allocation. A caller
    // needing two answers at once on one thread must use selectors with different holders, such as
    // 0 and 1.
    KLineBuffer* a = ReadHistoryData(input.data(), 1, &period, 0, 0);
    KLineBuffer* b = ReadHistoryData(input.data(), 1, &period, 1, 0);
    EXPECT_EQ(ReadHistoryData(input.data(), 1, &period, 2, 0), a) << "selectors 0 and 2 share a holder";
    EXPECT_NE(a, b);
}

TEST_F(PeriodMergerTest, AMergeOnAnotherThreadLeavesThisThreadsAnswerAlone)
{
    // The local data server and formula evaluation merge on threads of their
    // own; each reads its answer after the call.
    auto days = DayBars({20240506, 20240507, 20240508, 20240509, 20240510, 20240513});
    KLineRequestBody week = Period(7, 16);
    KLineBuffer* mine = ReadHistoryData(days.data(), static_cast<int>(days.size()), &week, 0, 0);
    ASSERT_NE(mine, nullptr);
    // A deep copy taken before the other thread runs, since the pointer alone would show whatever
    // the holder contains later.
    const std::vector<KLineRecord> before(mine->m_pRecords, mine->m_pRecords + mine->m_nCount);

    std::thread other([] {
        auto one = DayBars({20240102});
        KLineRequestBody day = Period(1, 16);
        ReadHistoryData(one.data(), 1, &day, 0, 0);
    });
    // Joined before the checks, so the other merge has finished. With one holder for all threads,
    // mine would now show a count of 1 instead of 2.
    other.join();

    ASSERT_EQ(mine->m_nCount, static_cast<int>(before.size()));
    EXPECT_EQ(GroupSizes(std::vector<KLineRecord>(mine->m_pRecords, mine->m_pRecords + mine->m_nCount), {}),
              (std::vector<int>{5, 1}));
    const int32_t firstDate = mine->m_pRecords[0].m_nDate;
    const int32_t firstDateBefore = before[0].m_nDate;
    EXPECT_EQ(firstDate, firstDateBefore);
}

// Globals, so that the adjuster lambda below can report its arguments without capturing anything.
int g_adjustedCount = 0;
int g_adjustMode = 0;

TEST_F(PeriodMergerTest, ExRightsAdjustmentOnlyForDayBars)
{
    SetExRightsAdjuster([](KLineRecord* bars, int count, const StockCode*, int mode) {
        g_adjustedCount = count;
        g_adjustMode = mode;
        // Halving the closes leaves a visible trace in the answer, which proves that the adjusted
        // bars are the ones returned and not just that the adjuster ran.
        for (int i = 0; i < count; ++i)
            bars[i].m_nClose /= 2;
        return count;
    });
    auto input = DayBars({20240102, 20240103});
    KLineRequestBody day = Period(1, 16);
    KLineBuffer* out = ReadHistoryData(input.data(), 2, &day, 0, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(g_adjustedCount, 2);
    EXPECT_EQ(g_adjustMode, EXRIGHTS_FORWARD) << "mode 1 stands for the forward bit";
    EXPECT_EQ(out->m_pRecords[0].m_nClose, Bar(0, 0).m_nClose / 2);
    // Cleared so that a count of 0 after the minute merge means no call, although its mode is not
    // zero.
    g_adjustedCount = 0;
    KLineRequestBody minute = Period(1, 192);
    ReadHistoryData(input.data(), 2, &minute, 0, 0x40000);
    EXPECT_EQ(g_adjustedCount, 0);
    // The adjuster outlives the test body, so it is removed before other tests merge day bars.
    SetExRightsAdjuster(nullptr);
}

TEST(PeriodMergerDatesTest, WeekAndLeapRules)
{
    EXPECT_TRUE(CPeriodMerger::IsSameWeek(20240506, 20240512));   // Monday, Sunday
    EXPECT_FALSE(CPeriodMerger::IsSameWeek(20240506, 20240513));  // next Monday
    EXPECT_TRUE(CPeriodMerger::IsSameWeek(20240512, 20240512));
    EXPECT_FALSE(CPeriodMerger::IsSameWeek(20240512, 20240513));
    // A date can fail to match even itself: 18991231 is rejected before the weeks are compared, so
    // equal arguments do not guarantee TRUE.
    EXPECT_FALSE(CPeriodMerger::IsSameWeek(18991231, 18991231));
    // Takes a full date as well as a bare year. 20000229 leaves a remainder of 1 when divided by
    // 4, so the result is right only if the year 2000 is split off first.
    EXPECT_TRUE(CPeriodMerger::IsLeapYear(20000229));
    EXPECT_FALSE(CPeriodMerger::IsLeapYear(1900));
    EXPECT_TRUE(CPeriodMerger::IsLeapYear(2024));
}

}  // namespace
