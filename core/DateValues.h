#pragma once
// The program's integer date forms and their conversions, in local time.
//
// - Date value YYYYMMDD and time value hhmmss: signed 32-bit.
// - Packed minute time (year - 1990) * 100000000 + MMDDhhmm: from 2012 on it
//   is above 2^31, so it is kept in 32 bits and always read as unsigned.
// - Short minute stamp MMDDhhmm of the current year.
// Time values are seconds since 1970 in 64 bits, so dates past 2038 work.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/Time.h"

// --- packed and short forms ------------------------------------------------

// The last year the packed form can hold in 32 unsigned bits (42 * 10^8 + ...).
constexpr int PACKED_MINUTE_LAST_YEAR = 2032;
// 0 for a year outside 1990..2032.
uint32_t MakePackedMinuteTime(int year, int month, int day, int hour, int minute);
// Time value of a packed minute time, a YYYYMMDD date or a short minute
// stamp; -1 when a field is out of range.
int64_t PackedDateToTime(uint32_t value);
// YYYYMMDD of the local date of a time value; fields that cannot be
// computed count 0.
int32_t TimeToYYYYMMDD(int64_t time);
// YYYYMMDD of a packed minute time.
int32_t PackedTimeToDate(uint32_t packed);
// Builds a local time; a day or month out of range becomes 1, a year before
// 1970 or after 9999 the current year.
CTime* MakeTime(CTime* out, int year, int month, int day, int hour, int minute, int second, int dst = -1);

// --- date and time values --------------------------------------------------

int32_t GetTodayYYYYMMDD();
int32_t GetNowHHMMSS();
// Gregorian leap year; a value above 9999 is taken as a date value.
BOOL IsLeapYear(int year);
// Days of the month at index 0..11; an index outside gives 30.
int DaysInMonth(int year, int monthIndex);
// A real calendar date from 1971 on, not later than the present moment.
BOOL IsValidDate(int32_t date);
// Midnight of a valid date, else the time value 0.
CTime DateValueToCTime(CTime* out, int32_t date);
// "YYYY年MM月DD日" when the date is after 19710101, followed directly by
// "hh:mm:ss" when the time value is 0 or more.
CString FormatDateTimeText(int32_t date, int32_t time);
// The weekday before the date (Friday from a Monday, Sunday or Saturday);
// -1 for a year before 1900, a month above 12 or a day outside 1..31.
int32_t PreviousTradingDay(int32_t date);
// Steps back |count| weekdays from midnight of the date (the present moment
// for 0); count 0 gives the start itself, or the Friday before a weekend day.
CTime StepBackWeekdays(CTime* out, int count, int32_t date);
// A date value, a minute stamp of the current year, or (0 or less) a number
// of weekdays back from the base date.
CTime DateToTime(CTime* out, int32_t value, int32_t baseDate);
