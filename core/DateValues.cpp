/*
 * Converts between CTime, YYYYMMDD integers and a packed minute value, and steps dates back over
 * weekends. The integers hold their fields as groups of decimal digits, so division and remainder
 * take them apart. Trading days here are simply Monday to Friday; no holidays are considered.
 * Functions that return a CTime also store it through the out pointer when there is one.
 */
#include "core/DateValues.h"

namespace {

int CurrentYear() { return CTime::GetCurrentTime().GetYear(); }

bool IsWeekday(const CTime& t)
{
    int dow = t.GetDayOfWeek();  // 1 Sunday .. 7 Saturday
    return dow >= 2 && dow <= 6;
}

// The same clock time one calendar day earlier (robust against DST changes).
CTime PreviousDay(const CTime& t)
{
    // On the first of a month the day becomes 0, and CTime has to carry that into the last day of
    // the month before.
    return CTime(t.GetYear(), t.GetMonth(), t.GetDay() - 1, t.GetHour(), t.GetMinute(), t.GetSecond());
}

int32_t ToDateValue(const CTime& t)
{
    if (t.GetTime() < 0)
        return 0;
    return t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay();
}

}  // namespace

uint32_t MakePackedMinuteTime(int year, int month, int day, int hour, int minute)
{
    if (year < 1990 || year > PACKED_MINUTE_LAST_YEAR)
        return 0;  // would wrap
    // 2024-03-15 09:30 becomes 34 * 100000000 + 3 * 1000000 + 15 * 10000 + 930 = 3403150930, which
    // needs the unsigned 32-bit range. Only the year is checked; the other fields must already be
    // valid.
    return static_cast<uint32_t>(year - 1990) * 100000000u + static_cast<uint32_t>(month) * 1000000u +
           static_cast<uint32_t>(day) * 10000u + static_cast<uint32_t>(hour) * 100u + static_cast<uint32_t>(minute);
}

int64_t PackedDateToTime(uint32_t v)
{
    int year, month, day, hour = 0, minute = 0;
    // The size of the value selects the layout: 3403150930 is a packed time in 2024, 20240315 a
    // plain date at midnight, and 3150930 means 15 March 09:30 of the current year.
    if (v > 99999999u) {
        year = static_cast<int>(v / 100000000u) + 1990;
        month = static_cast<int>((v % 100000000u) / 1000000u);
        day = static_cast<int>((v / 10000u) % 100u);
        hour = static_cast<int>((v % 10000u) / 100u);
        minute = static_cast<int>(v % 100u);
    } else if (v / 10000u >= 1900u) {
        year = static_cast<int>(v / 10000u);
        month = static_cast<int>((v % 10000u) / 100u);
        day = static_cast<int>(v % 100u);
    } else {
        month = static_cast<int>(v / 1000000u);
        day = static_cast<int>((v / 10000u) % 100u);
        hour = static_cast<int>((v % 10000u) / 100u);
        minute = static_cast<int>(v % 100u);
        year = CurrentYear();
    }
    // The fields come from an unsigned value, so hour and minute need only an upper bound.
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59)
        return -1;
    return CTime(year, month, day, hour, minute, 0).GetTime();
}

int32_t TimeToYYYYMMDD(int64_t time)
{
    struct tm parts {};
    if (!CTime(time).GetLocalTm(&parts))
        return 0;
    // struct tm counts years from 1900 and months from 0.
    return (parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday;
}

// Dropping the four clock digits leaves years since 1990 followed by month and day: 3403150930
// gives 340315, and adding 19900000 makes 20240315.
int32_t PackedTimeToDate(uint32_t packed) { return static_cast<int32_t>(packed / 10000u + 19900000u); }

CTime* MakeTime(CTime* out, int year, int month, int day, int hour, int minute, int second, int dst)
{
    // A day, month or year out of range is replaced rather than refused, each on its own. Hour,
    // minute and second go through unchecked.
    if (day < 1 || day > 31)
        day = 1;
    if (month < 1 || month > 12)
        month = 1;
    if (year < 1970 || year > 9999)
        year = CurrentYear();
    if (out)
        *out = CTime(year, month, day, hour, minute, second, dst);
    return out;
}

int32_t GetTodayYYYYMMDD() { return ToDateValue(CTime::GetCurrentTime()); }

int32_t GetNowHHMMSS()
{
    CTime now = CTime::GetCurrentTime();
    return now.GetHour() * 10000 + now.GetMinute() * 100 + now.GetSecond();
}

BOOL IsLeapYear(int year)
{
    // A larger number is taken as a whole YYYYMMDD date, so 20240315 is tested as 2024.
    if (year > 9999)
        year /= 10000;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int monthIndex)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month counts from 0, so February is 1; an index outside the year gets 30 days.
    if (monthIndex < 0 || monthIndex > 11)
        return 30;
    return monthIndex == 1 ? 28 + IsLeapYear(year) : kDays[monthIndex];
}

BOOL IsValidDate(int32_t date)
{
    int year = date / 10000, month = date / 100 % 100, day = date % 100;
    if (year < 1971 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month - 1))
        return FALSE;
    // Future dates are refused. Today passes, since its midnight is not later than now.
    return CTime(year, month, day, 0, 0, 0) <= CTime::GetCurrentTime();
}

CTime DateValueToCTime(CTime* out, int32_t date)
{
    CTime result(0);
    if (IsValidDate(date))
        result = CTime(date / 10000, date / 100 % 100, date % 100, 0, 0, 0);
    if (out)
        *out = result;
    return result;
}

CString FormatDateTimeText(int32_t date, int32_t time)
{
    CString text;
    // The comparison is strict, so 19710101 itself prints no date. A negative time leaves out the
    // clock part, and 93005 prints as 09:30:05.
    if (date > 19710101)
        text.Format("%04d年%02d月%02d日", date / 10000, date / 100 % 100, date % 100);
    if (time >= 0)
        text.AppendFormat("%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
    return text;
}

int32_t PreviousTradingDay(int32_t date)
{
    int year = date / 10000, month = date / 100 % 100, day = date % 100;
    if (year < 1900 || month > 12 || day < 1 || day > 31)
        return -1;
    CTime t(year, month, day, 0, 0, 0);
    // One day back suits Tuesday to Saturday; Sunday and Monday need more to reach Friday.
    int back = 1;
    switch (t.GetDayOfWeek()) {
    case 2:  // Monday
        back = 3;
        break;
    case 1:  // Sunday
        back = 2;
        break;
    default:
        break;
    }
    // The day may fall to zero or below, and CTime carries it over: Monday 2024-07-01 gives day -2
    // of July, which is Friday 28 June.
    return ToDateValue(CTime(year, month, day - back, 0, 0, 0));
}

CTime StepBackWeekdays(CTime* out, int count, int32_t date)
{
    CTime t = date != 0 ? CTime(date / 10000, date / 100 % 100, date % 100, 0, 0, 0) : CTime::GetCurrentTime();
    // Widening before the negation keeps the lowest int value from overflowing.
    long long n = count < 0 ? -static_cast<long long>(count) : count;
    if (n > 5) {
        // Whole weeks at once: each holds five weekdays wherever it starts.
        long long weeks = (n - 1) / 5;
        long long days = weeks * 7;
        if (days > 4000000)
            days = 4000000;  // far before any representable date: fails below
        t = CTime(t.GetYear(), t.GetMonth(), t.GetDay() - static_cast<int>(days), t.GetHour(), t.GetMinute(),
                  t.GetSecond());
        n -= weeks * 5;
    }
    if (t.GetTime() < 0) {
        t = CTime(0);
    } else if (n == 0) {
        // A count of 0 keeps a weekday as it is and moves a Saturday or Sunday back to Friday.
        while (!IsWeekday(t))
            t = PreviousDay(t);
    } else {
        // The test for a negative time ends the walk at the epoch, where the result becomes
        // CTime(0).
        while (n > 0 && t.GetTime() >= 0) {
            t = PreviousDay(t);
            if (IsWeekday(t))
                --n;
        }
        if (t.GetTime() < 0)
            t = CTime(0);
    }
    if (out)
        *out = t;
    return t;
}

CTime DateToTime(CTime* out, int32_t value, int32_t baseDate)
{
    // The remainder keeps the sign, which matters below: a positive value is a date, while 0 or
    // less is a count of weekdays back from baseDate, so -3 means three weekdays earlier.
    value %= 100000000;
    CTime result(0);
    if (value > 0) {
        int c = value / 10000;
        int year, month, day, hour = 0, minute = 0;
        // Leading digits below 1970 cannot be a year here, so 3150930 is read as 15 March 09:30 of
        // the current year, whereas 20240315 is a full date at midnight.
        if (c < 1970) {
            month = c / 100;
            day = c % 100;
            hour = value % 10000 / 100;
            minute = value % 100;
            year = CurrentYear();
        } else {
            year = c;
            month = value / 100 % 100;
            day = value % 100;
        }
        if (day < 1 || day > 31)
            day = 1;
        if (month < 1 || month > 12)
            month = 1;
        result = CTime(year, month, day, hour, minute, 0);
        if (result.GetTime() < 0)
            result = CTime(0);
    } else {
        // A base date of 0 makes the count start from the current time.
        result = StepBackWeekdays(nullptr, -value, baseDate % 100000000);
    }
    if (out)
        *out = result;
    return result;
}
