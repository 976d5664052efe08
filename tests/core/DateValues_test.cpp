/*
 * Checks the conversions between packed integer dates, packed minute stamps and CTime, with the
 * calendar rules and weekday stepping built on them. One integer argument can carry several forms,
 * and its size or sign decides how it is read. The tests therefore concentrate on the borders
 * between forms, on the limits of 32 bits and on the differing answers to bad input: -1, 0, a
 * clamped field or false.
 */
#include <gtest/gtest.h>

#include "core/DateValues.h"

namespace {

int32_t DateOf(const CTime& t) { return t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay(); }

TEST(DateValuesTest, PackedMinuteTimeIsUnsignedPast2012)
{
    uint32_t packed = MakePackedMinuteTime(2024, 12, 31, 15, 0);
    // The digits are years since 1990, month, day, hour and minute: 34 12 31 15 00.
    EXPECT_EQ(packed, 3412311500u) << "above 2^31: kept in 32 bits as unsigned";
    EXPECT_EQ(PackedTimeToDate(packed), 20241231);
    EXPECT_EQ(PackedDateToTime(packed), CTime(2024, 12, 31, 15, 0, 0).GetTime());
    EXPECT_EQ(PackedTimeToDate(MakePackedMinuteTime(2005, 6, 15, 15, 30)), 20050615);
    EXPECT_EQ(PackedTimeToDate(MakePackedMinuteTime(1995, 3, 1, 9, 30)), 19950301);
    // The last year the 32 bits can hold, then refusal instead of wrapping.
    EXPECT_EQ(PackedDateToTime(MakePackedMinuteTime(2032, 12, 31, 23, 59)), CTime(2032, 12, 31, 23, 59, 0).GetTime());
    // 2033 would need 4301010000, more than the 4294967295 that 32 bits hold; 2032 still fits with
    // 4212312359.
    EXPECT_EQ(MakePackedMinuteTime(2033, 1, 1, 0, 0), 0u);
    // Dates past 2038.
    EXPECT_EQ(PackedDateToTime(20400229), CTime(2040, 2, 29, 0, 0, 0).GetTime());
    EXPECT_EQ(TimeToYYYYMMDD(CTime(2039, 1, 1, 12, 0, 0).GetTime()), 20390101);
}

TEST(DateValuesTest, PackedDateToTimeForms)
{
    int year = CTime::GetCurrentTime().GetYear();
    EXPECT_EQ(PackedDateToTime(20240506), CTime(2024, 5, 6, 0, 0, 0).GetTime());
    EXPECT_EQ(PackedDateToTime(1151030), CTime(year, 1, 15, 10, 30, 0).GetTime()) << "short stamp MMDDhhmm";
    // Padded to eight digits this is 00 15 10 30, so the month is 0.
    EXPECT_EQ(PackedDateToTime(151030), -1) << "month 0";
    EXPECT_EQ(PackedDateToTime(20241301), -1);
    EXPECT_EQ(PackedDateToTime(12311260), -1) << "minute 60";
}

TEST(DateValuesTest, MakeTimeClampsFields)
{
    CTime t;
    MakeTime(&t, 2024, 5, 0, 9, 30, 0);
    EXPECT_EQ(DateOf(t), 20240501);
    MakeTime(&t, 2024, 13, 32, 0, 0, 0);
    // A month or day that is too large goes to 1, not to the nearest valid value.
    EXPECT_EQ(DateOf(t), 20240101);
    MakeTime(&t, 1960, 2, 3, 0, 0, 0);
    EXPECT_EQ(t.GetYear(), CTime::GetCurrentTime().GetYear());
    MakeTime(&t, 2050, 2, 3, 0, 0, 0);
    EXPECT_EQ(DateOf(t), 20500203);
}

TEST(DateValuesTest, CalendarRules)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_TRUE(IsLeapYear(20240101)) << "a date value";
    EXPECT_EQ(DaysInMonth(2023, 1), 28);
    // Months count from 0 here, so 1 is February and 11 December; a month outside that range gives
    // 30 days.
    EXPECT_EQ(DaysInMonth(2024, 1), 29);
    EXPECT_EQ(DaysInMonth(2024, 11), 31);
    EXPECT_EQ(DaysInMonth(2024, 12), 30);
    EXPECT_EQ(DaysInMonth(2024, -1), 30);

    EXPECT_FALSE(IsValidDate(19700101));
    EXPECT_FALSE(IsValidDate(20230229));
    EXPECT_TRUE(IsValidDate(20240229));
    EXPECT_TRUE(IsValidDate(GetTodayYYYYMMDD()));
    CTime tomorrow = CTime::GetCurrentTime() + CTimeSpan(1, 0, 0, 0);
    // A date later than today is not valid, even if the calendar has it.
    EXPECT_FALSE(IsValidDate(DateOf(tomorrow)));

    CTime t;
    EXPECT_EQ(DateValueToCTime(&t, 20240506).GetTime(), CTime(2024, 5, 6, 0, 0, 0).GetTime());
    EXPECT_EQ(DateValueToCTime(&t, 20241332).GetTime(), 0);
}

TEST(DateValuesTest, TradingDaysAndStepping)
{
    EXPECT_EQ(PreviousTradingDay(20240506), 20240503) << "Monday";
    EXPECT_EQ(PreviousTradingDay(20240505), 20240503) << "Sunday";
    EXPECT_EQ(PreviousTradingDay(20240504), 20240503) << "Saturday";
    // Stepping skips weekends and knows no holidays: 1 May 2024 was a Wednesday and counts.
    EXPECT_EQ(PreviousTradingDay(20240502), 20240501);
    EXPECT_EQ(PreviousTradingDay(20240101), 20231229) << "across the year";
    EXPECT_EQ(PreviousTradingDay(20241301), -1);
    EXPECT_EQ(PreviousTradingDay(18991231), -1);

    CTime t;
    // Even zero steps move a Sunday back to the Friday before it.
    EXPECT_EQ(DateOf(StepBackWeekdays(&t, 0, 20240505)), 20240503);
    EXPECT_EQ(DateOf(StepBackWeekdays(&t, 0, 20240506)), 20240506);
    // The sign of the step is ignored: -1 and 5 both go back.
    EXPECT_EQ(DateOf(StepBackWeekdays(&t, -1, 20240506)), 20240503);
    EXPECT_EQ(DateOf(StepBackWeekdays(&t, 5, 20240506)), 20240429);
    // 23 is four weeks and three days: 8 April, then back over the 5th and 4th to the 3rd.
    EXPECT_EQ(DateOf(StepBackWeekdays(&t, 23, 20240506)), 20240403) << "whole weeks and a rest";
    EXPECT_EQ(DateOf(StepBackWeekdays(&t, 3, 20380120)), 20380115) << "past 2038";
    EXPECT_EQ(StepBackWeekdays(&t, 99999999, 20240506).GetTime(), 0) << "out of range ends quickly";
}

TEST(DateValuesTest, DateToTimeForms)
{
    CTime t;
    int year = CTime::GetCurrentTime().GetYear();
    EXPECT_EQ(DateToTime(&t, 1151030, 0).GetTime(), CTime(year, 1, 15, 10, 30, 0).GetTime());
    EXPECT_EQ(DateToTime(&t, 20240506, 0).GetTime(), CTime(2024, 5, 6, 0, 0, 0).GetTime());
    EXPECT_EQ(DateToTime(&t, 20241340, 0).GetTime(), CTime(2024, 1, 1, 0, 0, 0).GetTime()) << "month and day to 1";
    EXPECT_EQ(DateToTime(&t, 20500101, 0).GetTime(), CTime(2050, 1, 1, 0, 0, 0).GetTime()) << "no 2037 ceiling";
    // A small negative value is a weekday offset from the base date: from Monday the 6th over
    // Friday to Thursday the 2nd.
    EXPECT_EQ(DateOf(DateToTime(&t, -2, 20240506)), 20240502);
    EXPECT_EQ(DateOf(DateToTime(&t, -2, 120240506)), 20240502) << "base reduced modulo 100000000";
    EXPECT_EQ(DateOf(t), 20240502) << "out is written";
}

TEST(DateValuesTest, FormatDateTimeText)
{
    EXPECT_EQ(FormatDateTimeText(20240506, 93000), CString("2024年05月06日09:30:00"));
    // A negative time leaves out the time part, and the date 19710101 below leaves out the date
    // part.
    EXPECT_EQ(FormatDateTimeText(20240506, -1), CString("2024年05月06日"));
    EXPECT_EQ(FormatDateTimeText(19710101, 0), CString("00:00:00"));
}

}  // namespace
