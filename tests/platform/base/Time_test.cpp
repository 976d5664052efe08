/*
 * Checks the conversions between calendar fields, FILETIME counts and CTime, together with the
 * clocks and the span arithmetic. A FILETIME counts units of 100 ns from the start of 1601 in two
 * 32-bit halves, which Ticks joins for comparison. Tests whose result depends on local time first
 * fix the zone with ZoneGuard, because the zone belongs to the whole process and would otherwise
 * differ between machines. Expected values are written out as numbers or derived by hand, so an
 * error shared by both directions of a conversion still shows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/Time.h"

namespace {

// Sets a fixed POSIX zone for one test and puts the process's zone back after.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone now; changing the variable alone isn't enough
        // for each of its time functions.
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ wasn't set at all, which is different from TZ set to an empty string; the
    // destructor then unsets it.
    std::optional<std::string> m_old;
};

constexpr const char* kChina = "CST-8";                       // UTC+8, no daylight saving
constexpr const char* kEastern = "EST5EDT,M3.2.0,M11.1.0";    // UTC-5, daylight saving in summer
// 3600 seconds of 10,000,000 ticks each.
constexpr uint64_t kTicksPerHour = 36'000'000'000ULL;

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

TEST(Time, SystemTimeAndFileTimeConvertBothWays)
{
    struct Case {
        const char* name;
        SYSTEMTIME st;  // wDayOfWeek holds the expected weekday (0 = Sunday)
        uint64_t ticks;
    };
    // The second row is three days after 1 January 1970, written as that day's count plus 3 * 24
    // hours of ticks.
    const Case cases[] = {
        {"origin", {1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {"unix epoch", {1970, 1, 0, 4, 0, 0, 0, 0}, 116444736000000000ULL + 3 * 24 * kTicksPerHour},
        {"century eve", {1999, 12, 5, 31, 23, 59, 59, 0}, 125911583990000000ULL},
        {"leap day past 2038", {2040, 2, 3, 29, 12, 34, 56, 789}, 138586052967890000ULL},
    };
    for (const auto& c : cases) {
        FILETIME ft{};
        SYSTEMTIME in = c.st;
        // None of the rows falls on a Saturday, so the weekday that comes back must have been
        // worked out from the date.
        in.wDayOfWeek = 6;  // ignored on input
        ASSERT_TRUE(SystemTimeToFileTime(&in, &ft)) << c.name;
        EXPECT_EQ(Ticks(ft), c.ticks) << c.name;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back)) << c.name;
        // The record is eight 16-bit fields without padding, so comparing raw bytes compares each
        // field.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0)
            << c.name << ": " << back.wYear << "-" << back.wMonth << "-" << back.wDay << " dow " << back.wDayOfWeek;
    }
}

TEST(Time, InvalidCalendarFieldsAreRefused)
{
    // Each row breaks one rule. The fields run year, month, weekday, day, then the time. 2100 is
    // no leap year, since centuries need to divide by 400, and 1600 lies before the first
    // countable year.
    const SYSTEMTIME bad[] = {
        {2023, 13, 0, 1, 0, 0, 0, 0}, {2023, 0, 0, 1, 0, 0, 0, 0},   {2023, 2, 0, 29, 0, 0, 0, 0},
        {2100, 2, 0, 29, 0, 0, 0, 0}, {2023, 4, 0, 31, 0, 0, 0, 0},  {2023, 1, 0, 1, 24, 0, 0, 0},
        {2023, 1, 0, 1, 0, 60, 0, 0}, {2023, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0},
    };
    for (const auto& st : bad) {
        // Marker values that show whether a refused conversion wrote to the result.
        FILETIME ft{0xAAAA, 0xBBBB};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(ft.dwLowDateTime, 0xAAAAu);
    }
    const SYSTEMTIME leap2000{2000, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap2000, &ft));
    // With the top bit set the count would be negative as a signed 64-bit number, and it is
    // refused.
    const FILETIME tooLarge{0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(Time, CompareFileTimeOrdersFullCounts)
{
    // The two counts are neighbours, 0x1FFFFFFFF and 0x200000000. The smaller one has the larger
    // low half, so comparing the low halves first would give the wrong order.
    const FILETIME low{0xFFFFFFFFu, 1}, high{0, 2};
    EXPECT_EQ(CompareFileTime(&low, &high), -1);
    EXPECT_EQ(CompareFileTime(&high, &low), 1);
    EXPECT_EQ(CompareFileTime(&low, &low), 0);
}

TEST(Time, LocalFileTimeUsesTheOffsetOfThatInstant)
{
    ZoneGuard zone(kEastern);
    const SYSTEMTIME winter{2024, 1, 0, 15, 12, 0, 0, 0}, summer{2024, 7, 0, 15, 12, 0, 0, 0};
    // The same zone is 5 hours behind UTC in January and 4 in July, so an offset taken from
    // today's date would fail one of the two.
    for (const auto& [st, hours] : {std::pair{winter, 5}, std::pair{summer, 4}}) {
        FILETIME utc, local, again;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(Ticks(utc) - Ticks(local), hours * kTicksPerHour) << "month " << st.wMonth;
        // The way back has only the local count to go by and must arrive at the same offset.
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
        EXPECT_EQ(Ticks(again), Ticks(utc)) << "month " << st.wMonth;
    }
}

TEST(Time, ClockFunctionsAgreeWithEachOther)
{
    ZoneGuard zone(kChina);
    const ULONGLONG before = GetTickCount64();
    const DWORD tick = GetTickCount();
    const ULONGLONG after = GetTickCount64();
    EXPECT_LE(before, after);
    // The unsigned 32-bit subtraction stays right across a wrap: from 0xFFFFFFFF to 0 it gives 1.
    EXPECT_LE(static_cast<DWORD>(tick - static_cast<DWORD>(before)), after - before);  // wraps with the 64-bit count

    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME utcFt, localFt;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFt));
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localFt));
    // The unsigned difference is made signed before the 8 hours come off, so a small shortfall
    // becomes a small negative number and not a huge one.
    const int64_t diff = static_cast<int64_t>(Ticks(localFt) - Ticks(utcFt)) - static_cast<int64_t>(8 * kTicksPerHour);
    // The two clocks are read one after the other, so up to 10 seconds of difference is allowed.
    EXPECT_LT(std::llabs(diff), 10LL * 10'000'000) << "local time is UTC+8 in CST-8";

    const int64_t now = static_cast<int64_t>(time(nullptr));
    EXPECT_LE(std::llabs(CTime::GetCurrentTime().GetTime() - now), 5);
}

TEST(CTime, FieldsFormatAndRoundTripPast2038)
{
    ZoneGuard zone(kChina);
    // Lies beyond January 2038, where a signed 32-bit count of seconds ends.
    const CTime t(2040, 2, 29, 13, 45, 30);
    EXPECT_EQ(t.GetTime(), 2214107130LL);  // 05:45:30 UTC
    EXPECT_EQ(t.GetYear(), 2040);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetMinute(), 45);
    EXPECT_EQ(t.GetSecond(), 30);
    EXPECT_EQ(t.GetDayOfWeek(), 4);  // Wednesday, counting Sunday as 1
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2040-02-29 13:45:30");
    EXPECT_EQ(t.FormatGmt("%H:%M"), "05:45");
    EXPECT_EQ(t.Format(""), "");

    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2040);
    // The same Wednesday as above, but SYSTEMTIME counts Sunday as 0.
    EXPECT_EQ(st.wDayOfWeek, 3);
    EXPECT_EQ(st.wHour, 13);
    EXPECT_EQ(CTime(st), t);

    FILETIME utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));  // st is local; as a UTC count it is 8 h late
    // CTime takes a FILETIME as UTC, so 13:45:30 is not moved from local time as the SYSTEMTIME
    // constructor does.
    EXPECT_EQ(CTime(utc).GetTime(), t.GetTime() + 8 * 3600);
    FILETIME trueUtc;
    ASSERT_TRUE(LocalFileTimeToFileTime(&utc, &trueUtc));
    EXPECT_EQ(CTime(trueUtc), t);
}

TEST(CTime, ConstructorNormalisesAndRejectsEarlyYears)
{
    ZoneGuard zone(kChina);
    // Fields out of range carry over: day 32 of January is 1 February, day 0 of March is the last
    // of February, and hour 24 is midnight of the next day.
    EXPECT_EQ(CTime(2024, 1, 32, 0, 0, 0), CTime(2024, 2, 1, 0, 0, 0));
    EXPECT_EQ(CTime(2024, 3, 0, 0, 0, 0), CTime(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(CTime(2023, 12, 31, 24, 0, 0), CTime(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(CTime(1899, 1, 1, 0, 0, 0).GetTime(), -1);
    const SYSTEMTIME early{1601, 1, 1, 1, 0, 0, 0, 0};
    // Unlike the constructor from separate fields, which gives -1, a SYSTEMTIME that is too early
    // gives 0.
    EXPECT_EQ(CTime(early).GetTime(), 0);
}

TEST(CTime, SpansAndArithmetic)
{
    // One day, two hours, three minutes and four seconds: 86400 + 7200 + 180 + 4 = 93784. The
    // plain getters give what is left below the next larger unit, the total getters the whole
    // span, so 2 hours against 26.
    const CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetTotalMinutes(), 1563);
    EXPECT_EQ(span.GetSeconds(), 4);
    // Each part carries the sign, because the divisions round towards zero; rounding down would
    // give -2 days.
    const CTimeSpan back = -span;
    EXPECT_EQ(back.GetDays(), -1);
    EXPECT_EQ(back.GetHours(), -2);
    EXPECT_EQ(back.GetSeconds(), -4);

    const CTime start(1'000'000'000);
    CTime later = start + span;
    EXPECT_EQ(later - start, span);
    EXPECT_EQ(later - span, start);
    later -= CTimeSpan(0, 0, 0, 4);
    // A single argument is a number of seconds, so the span ends at 93784 - 4 + 10 = 93790.
    later += CTimeSpan(10);
    EXPECT_EQ((later - start).GetTotalSeconds(), 93790);
    EXPECT_LT(start, later);
    EXPECT_GT(later, start);
    EXPECT_EQ(span + span - span, span);
}

}  // namespace
