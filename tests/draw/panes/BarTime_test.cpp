/*
 * Checks the calendar and bar-date arithmetic behind live charts, and the merging of a quote into
 * the last bar. Times travel as civil fields, as seconds, or as a packed integer stored in the
 * bar, and the tests convert between these forms. A merge takes the bar, the quote, a context with
 * period, date and clock, and a state that carries the last bar time and quote totals between
 * calls; it either updates the bar or opens a new one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "draw/panes/BarTime.h"

namespace {

using namespace bar_time;

int64_t At(int y, int mo, int d, int h, int mi, int s = 0) { return ToSeconds({y, mo, d, h, mi, s}); }

TEST(BarTimeCalendar, WeekdaysMonthsAndDaySteps)
{
    // Weekdays count from Monday as 0, so Sunday is 6.
    EXPECT_EQ(Weekday(2013, 1, 1), 1);  // Tuesday
    EXPECT_EQ(Weekday(2024, 2, 29), 3);
    EXPECT_EQ(Weekday(2023, 1, 1), 6);
    EXPECT_EQ(DaysInMonth(2012, 1), 31);
    EXPECT_EQ(DaysInMonth(2012, 2), 29);
    // A century year is a leap year only when 400 divides it, hence 28 days in 1900 and 29 in
    // 2000.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);

    struct Case {
        CivilTime from;
        int n;
        int y, m, d, weekday;
    };
    const Case cases[] = {
        {{2013, 1, 31}, 1, 2013, 2, 1, 4},
        {{2013, 6, 15}, 1, 2013, 6, 18, 1},  // Saturday + 1 lands on Sunday: skipped to Tuesday
        {{2023, 12, 31}, 1, 2024, 1, 1, 0},
        {{2024, 2, 28}, 1, 2024, 2, 29, 3},
    };
    for (const Case& c : cases) {
        CivilTime t = c.from;
        // The step changes the date in place and returns the weekday it ends on.
        EXPECT_EQ(AddDays(&t, c.n), c.weekday);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.m);
        EXPECT_EQ(t.day, c.d);
    }

    CivilTime t{2013, 11, 30};
    // Months carry into the year in both directions: November 2013 plus three is February 2014,
    // and two back from there is December 2013. The kept day can give a date that does not exist,
    // such as 30 February.
    AddMonths(&t, 3);
    EXPECT_EQ(t.year, 2014);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 30);  // the day is not adjusted
    AddMonths(&t, -2);
    EXPECT_EQ(t.year, 2013);
    EXPECT_EQ(t.month, 12);
}

TEST(BarTimeCalendar, SessionStepsCrossTheBreakAndTheClose)
{
    CivilTime t{2013, 6, 14, 10, 30};  // a Friday
    // The same time is stepped on through the whole list. From 11:00, half an hour would reach the
    // break at 11:30, so 13:00 comes next; after the close at 15:00 the next step is 10:00 on the
    // following day.
    const int expected[][2] = {{11, 0}, {13, 0}, {13, 30}, {14, 0}, {14, 30}, {15, 0}, {10, 0}};
    for (const auto& e : expected) {
        AdvanceSessionTime(&t, kMinute30);
        EXPECT_EQ(t.hour, e[0]);
        EXPECT_EQ(t.minute, e[1]);
    }
    EXPECT_EQ(t.day, 15);  // Saturday is not skipped, only Sunday is

    CivilTime m{2013, 6, 14, 9, 59};
    AdvanceSessionTime(&m, kMinute1);
    EXPECT_EQ(m.hour, 10);
    EXPECT_EQ(m.minute, 0);
}

TEST(BarTimeDates, MinuteDatesAreUnsignedFromTwentyTwelveOn)
{
    struct Case {
        CivilTime t;
        uint32_t packed;
    };
    // The year is packed as its distance from 1990, followed by two digits each for month, day,
    // hour and minute: 2013-01-04 09:31 gives 23 01 04 09 31. From 2012 on the number exceeds
    // INT32_MAX, so it has to be compared and unpacked as uint32_t.
    const Case cases[] = {
        {{2011, 12, 30, 15, 0}, 2112301500u},
        {{2013, 1, 4, 9, 31}, 2301040931u},
        {{2022, 3, 1, 10, 5}, 3203011005u},
        {{2024, 12, 31, 15, 0}, 3412311500u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackMinute(c.t), c.packed);
        const int32_t date = TimeToBarDate(kMinute5, 0, ToSeconds(c.t));
        EXPECT_EQ(static_cast<uint32_t>(date), c.packed);
        // The stored date reads back to the same time, with no shift.
        EXPECT_EQ(BarDateToSeconds(kMinute5, 0, date), ToSeconds(c.t));
        const CivilTime back = UnpackMinute(static_cast<uint32_t>(date));
        EXPECT_EQ(back.year, c.t.year);
        EXPECT_EQ(back.month, c.t.month);
    }
    EXPECT_LT(TimeToBarDate(kMinute1, 0, At(2013, 5, 6, 10, 0)), 0);  // the stored int wraps negative
    EXPECT_EQ(TimeToBarDate(kDay, 0, At(2023, 7, 3, 14, 0)), 20230703);
    // This form holds month, day, hour, minute and second without a year: 7 03 14 05 09.
    EXPECT_EQ(TimeToBarDate(kMultiDay, 2, At(2023, 7, 3, 14, 5, 9)), 703140509);
    // A period the conversion does not handle gives 0 as its date.
    EXPECT_EQ(TimeToBarDate(11, 0, At(2023, 7, 3, 14, 0)), 0);
    // 30 February does not exist, and -1 reports a date that cannot be converted.
    EXPECT_EQ(BarDateToSeconds(kDay, 0, 20230230), -1);
}

TEST(BarTimeDates, NearestBarPrefersTheLaterOfTwoEqualGaps)
{
    std::vector<KLineRecord> bars(3, KLineRecord{});
    bars[0].m_nDate = 20230703;
    bars[1].m_nDate = 20230705;
    bars[2].m_nDate = 20230710;
    EXPECT_EQ(NearestBarByDate(bars, kDay, 20230705), 1);
    EXPECT_EQ(NearestBarByDate(bars, kDay, 20230704), 1);  // a tie: the later bar
    EXPECT_EQ(NearestBarByDate(bars, kDay, 20230709), 2);
    // An empty list also gives 0, the same as a match on the first bar, so a caller must check for
    // bars before using the index.
    EXPECT_EQ(NearestBarByDate({}, kDay, 20230709), 0);
    EXPECT_EQ(TimeDifference(kDay, 20230703, 20230705), 2 * 86400);
    EXPECT_EQ(TimeDifference(kMinute5, MinuteBarDate(3207031000u), MinuteBarDate(3207031005u)), 300);
}

TEST(BarTimeDates, SessionOffsetWalksThePairs)
{
    // Pairs of start and end in minutes after midnight, closed by 0xFFFF: 9:30 to 11:30 and 13:00
    // to 15:00.
    const uint16_t sessions[] = {570, 690, 780, 900, 0xFFFF, 0};
    struct Case {
        int minutes, clock;
    };
    // Minute 120 still belongs to the first session and gives its end, 690. Minute 121 is one
    // minute into the second, 780 + 1 = 781. Anything past the 240 trading minutes stays at the
    // last close, 900.
    const Case cases[] = {{0, 570}, {120, 690}, {121, 781}, {240, 900}, {300, 900}};
    for (const Case& c : cases)
        EXPECT_EQ(SessionOffset(20230703, c.minutes, sessions), c.clock) << c.minutes;
    // A date of 0 gives 0 without using the sessions.
    EXPECT_EQ(SessionOffset(0, 5, sessions), 0);
}

// A five-minute chart whose last complete bar ends at 10:05.
struct FiveMinuteCase {
    int quoteMinute;  // minutes after 10:00
    MergeResult result;
    int barHour, barMinute;
    int lastBarMinute;  // lastBarTime afterwards, minutes after 10:00
};

class MergeFiveMinutes : public ::testing::TestWithParam<FiveMinuteCase> {};

TEST_P(MergeFiveMinutes, UpdatesOrOpensByTheSpanOfTheBar)
{
    const FiveMinuteCase& c = GetParam();
    MergeContext ctx;
    ctx.period = kMinute5;
    ctx.tradingDate = 20230703;
    ctx.clockMinutes = 10 * 60 + c.quoteMinute;
    ctx.marketType = 0x1101;
    LiveBarState state;
    // The reference for the span is this remembered time, set here to the same 10:05 that the
    // bar's own date holds.
    state.lastBarTime = At(2023, 7, 3, 10, 5);
    KLineRecord bar{};
    bar.m_nDate = MinuteBarDate(3307031005u);
    bar.m_nOpen = bar.m_nHigh = bar.m_nLow = bar.m_nClose = 10000;
    LiveQuote quote;
    quote.price = 10100;
    EXPECT_EQ(MergeQuoteIntoBar(&bar, quote, ctx, &state, {}), c.result);
    const CivilTime t = UnpackMinute(static_cast<uint32_t>(bar.m_nDate));
    EXPECT_EQ(t.year, 2023);
    EXPECT_EQ(t.hour, c.barHour);
    EXPECT_EQ(t.minute, c.barMinute);
    // An update leaves the remembered time at 10:05 although the bar's date follows the quote;
    // only a new bar moves it.
    EXPECT_EQ(state.lastBarTime, At(2023, 7, 3, 10, c.lastBarMinute));
    EXPECT_EQ(bar.m_nClose, 10100);
}

// Up to five minutes after 10:05 the quote updates the bar and stamps it with its own time. At
// 10:12 and 10:25 a new bar opens one span on, at 10:10, whereas after the long gap to 10:50 the
// new bar takes the quote's own time.
INSTANTIATE_TEST_SUITE_P(Quotes, MergeFiveMinutes,
                         ::testing::Values(FiveMinuteCase{7, MergeResult::Updated, 10, 7, 5},
                                           FiveMinuteCase{12, MergeResult::NewBar, 10, 10, 10},
                                           FiveMinuteCase{50, MergeResult::NewBar, 10, 50, 50},
                                           FiveMinuteCase{25, MergeResult::NewBar, 10, 10, 10},
                                           FiveMinuteCase{10, MergeResult::Updated, 10, 10, 5}));

TEST(BarTimeMerge, OneMinuteGapOfTwoAdvancesOneMinute)
{
    LiveBarState state;
    state.lastBarTime = At(2022, 1, 4, 10, 0);
    int64_t now = At(2022, 1, 4, 10, 2);
    // The time is rewritten in place: the quote came at 10:02, but the new bar is the one right
    // after the last, 10:01.
    EXPECT_TRUE(AdvanceBarTime(&now, state.lastBarTime, 1, &state, {}, kMinute1, 0, false));
    EXPECT_EQ(now, At(2022, 1, 4, 10, 1));
    // A quote at or before the reference never opens a bar backwards.
    int64_t early = At(2022, 1, 4, 9, 58);
    EXPECT_FALSE(AdvanceBarTime(&early, state.lastBarTime, 1, &state, {}, kMinute1, 0, false));
    EXPECT_FALSE(AdvanceBarTime(&early, state.lastBarTime, 0, &state, {}, kMinute1, 0, false));
}

TEST(BarTimeMerge, DayBarTakesDayTotalsAndTheNextDayOpensABar)
{
    MergeContext ctx;
    ctx.period = kDay;
    ctx.tradingDate = 20230703;
    ctx.clockMinutes = 14 * 60;
    ctx.marketType = 0x1101;
    ctx.volumeUnit = 1;
    LiveBarState state;
    KLineRecord bar{};
    bar.m_nDate = 20230703;
    bar.m_nOpen = 9000;
    bar.m_nHigh = 9500;
    bar.m_nLow = 8900;
    // The amount is a float carried as its raw 32 bits, hence the bit_cast. Divided by 1000, 5.0e7
    // becomes the 50000 checked below.
    LiveQuote q{9100, 9800, 8800, 9700, 123456, std::bit_cast<uint32_t>(5.0e7f), 100, 3};
    EXPECT_EQ(MergeQuoteIntoBar(&bar, q, ctx, &state, {}), MergeResult::Updated);
    EXPECT_EQ(bar.m_nHigh, 9800);
    EXPECT_EQ(bar.m_nLow, 8800);
    EXPECT_EQ(bar.m_nClose, 9700);
    EXPECT_EQ(bar.m_nVolume, 123456);
    EXPECT_EQ(bar.m_nAmount, 50000);  // amount / price divisor
    EXPECT_EQ(bar.m_nLevel, 30);
    EXPECT_EQ(state.lastQuoteVolume, 123456);

    ctx.tradingDate = 20230704;
    LiveQuote next{9750, 9760, 9600, 9650, 1000, std::bit_cast<uint32_t>(1.0e6f), 100, 1};
    // The new bar is written into the same record, replacing the finished day, so a caller that
    // wants to keep the old bar must have its own copy.
    EXPECT_EQ(MergeQuoteIntoBar(&bar, next, ctx, &state, {}), MergeResult::NewBar);
    EXPECT_EQ(bar.m_nDate, 20230704);
    EXPECT_EQ(bar.m_nOpen, 9750);
    EXPECT_EQ(bar.m_nHigh, 9760);
    EXPECT_EQ(bar.m_nLow, 9600);
    EXPECT_EQ(bar.m_nClose, 9650);
}

TEST(BarTimeMerge, WeekBarsFollowTheWeekday)
{
    struct Case {
        int barDate, tradingDate;
        MergeResult result;
    };
    // 7 July 2023 is a Friday and 10 July a Monday, so the weekday falls from 4 to 0 and a new
    // week begins. From Tuesday to Thursday it rises, and the bar stays.
    const Case cases[] = {
        {20230707, 20230710, MergeResult::NewBar},   // Friday bar, Monday quote
        {20230704, 20230706, MergeResult::Updated},  // Tuesday bar, Thursday quote
    };
    for (const Case& c : cases) {
        MergeContext ctx;
        ctx.period = kWeek;
        ctx.tradingDate = c.tradingDate;
        ctx.clockMinutes = 600;
        ctx.marketType = 0x1101;
        LiveBarState state;
        KLineRecord bar{};
        bar.m_nDate = c.barDate;
        EXPECT_EQ(MergeQuoteIntoBar(&bar, LiveQuote{1, 2, 1, 2, 0, 0, 0, 0}, ctx, &state, {}), c.result)
            << c.barDate;
    }
}

TEST(BarTimeMerge, IndexesKeepVolumeAndRememberedTotals)
{
    MergeContext ctx;
    ctx.period = kMinute1;
    ctx.tradingDate = 20230703;
    ctx.clockMinutes = 600;
    ctx.marketType = 0x8100;
    LiveBarState state;
    state.lastBarTime = At(2023, 7, 3, 9, 59);
    KLineRecord bar{};
    bar.m_nDate = MinuteBarDate(3307030959u);
    bar.m_nVolume = 7;
    // The quote brings a volume and an amount, yet for this market type neither reaches the bar's
    // volume or the remembered totals.
    LiveQuote q{1, 2, 1, 2, 5000, std::bit_cast<uint32_t>(9.0e5f), 1, 4};
    MergeQuoteIntoBar(&bar, q, ctx, &state, {});
    EXPECT_EQ(bar.m_nVolume, 7);
    EXPECT_EQ(state.lastQuoteVolume, 0);
    EXPECT_EQ(state.lastQuoteAmount, 0u);
}

// An exchange index's quote counts its amount in hundreds of yuan: the day
// bar takes it in thousands, and a minute bar whose amount passes int keeps
// the top instead of turning negative.
TEST(BarTimeMerge, ExchangeIndexAmountsStayWholeAndNeverWrap)
{
    struct Case {
        int period;
        int barDate;          // 0: the quote opens the bar
        float lastAmount;     // remembered total (hundreds of yuan)
        int32_t barAmount;    // before the quote
        float quoteAmount;    // the day's total so far
        int32_t expected;
    };
    const uint32_t minuteBar = MinuteBarDate(3307031000u);
    // The day bar gets 3.6e9 * 100 / 1000 = 360000000. A minute bar adds the growth since the
    // remembered total, divided by ten: 2048 / 10 gives 204 with the fraction dropped, on top of
    // 100. In the third case the growth of 1.0e9 adds 100000000 to a bar only 5 below the limit,
    // so it stops at INT32_MAX.
    const Case cases[] = {
        {kDay, 20230703, 0.0f, 0, 3.6e9f, 360000000},                     // 3,600 亿 yuan
        {kMinute1, 0, 1.0f, 0, 3.6e11f, INT32_MAX},                         // a new bar past int
        {kMinute1, static_cast<int>(minuteBar), 1.0e9f, INT32_MAX - 5, 2.0e9f, INT32_MAX},  // growing past int
        {kMinute1, static_cast<int>(minuteBar), 1.0e9f, 100, 1.0e9f + 2048.0f, 100 + 204},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoteAmount);
        MergeContext ctx;
        ctx.period = c.period;
        ctx.tradingDate = 20230703;
        ctx.clockMinutes = 10 * 60;
        ctx.marketType = 0x1100;
        ctx.volumeUnit = 1;
        LiveBarState state;
        state.lastBarTime = At(2023, 7, 3, 9, 59);
        state.lastQuoteVolume = 1;
        state.lastQuoteAmount = std::bit_cast<uint32_t>(c.lastAmount);
        KLineRecord bar{};
        bar.m_nDate = c.barDate;
        bar.m_nAmount = c.barAmount;
        const LiveQuote q{6800000, 6900000, 6700000, 6850000, 2, std::bit_cast<uint32_t>(c.quoteAmount), 0, 0};
        MergeQuoteIntoBar(&bar, q, ctx, &state, {});
        EXPECT_EQ(bar.m_nAmount, c.expected);
    }
}

}  // namespace
