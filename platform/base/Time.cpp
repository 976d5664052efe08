/*
 * Converts between the system clocks, FILETIME tick counts, calendar fields and CTime's Unix
 * seconds. The FILETIME and SYSTEMTIME conversions do their own integer arithmetic, with Unix
 * seconds and whole days since 1970 as the middle steps, and ask the C library only for the zone
 * offset. The CTime methods go through the C library's struct tm instead. Counts before 1970 are
 * negative in those middle steps, so they are split with FloorDiv rather than plain division. The
 * functions here keep no state of their own; local results depend on the process's time zone.
 */
#include "platform/base/Time.h"

#include <limits>
#include <string>

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;           // FILETIME counts 100 ns
constexpr int64_t kUnixEpochTicks = 116444736000000000;  // 1970-01-01 in FILETIME ticks
constexpr int64_t kSecondsPerDay = 86400;

// Plain division rounds towards zero; this takes one off when there is a remainder and the signs
// differ. FloorDiv(-1, 86400) is -1, so the second before 1970 falls in day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: March 1 gives 0 and February 29 gives 337 + 28 = 365.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term counts only on the final day
    // of an era: doe 146096 gives 145999 / 365 = 399, where without it the year would come out as
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 is March and mp 10 is January, so the last two months move back to 1 and 2 and the year
    // below gains the one that DaysFromCivil took off.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
unsigned DaysInMonth(int64_t y, unsigned m)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

int64_t ToTicks(const FILETIME& ft)
{
    const uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Counts that do not fit a signed 64-bit value become -1, which callers test for as a negative
    // result.
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(v);
}

FILETIME FromTicks(int64_t ticks)
{
    const auto v = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// Seconds of UTC offset of the process's zone at the given instant.
int64_t ZoneOffsetAt(int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    // tm_gmtoff already includes daylight saving time and is positive east of Greenwich. An
    // instant the C library cannot express is treated as having no offset.
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

void FillSystemTime(const struct tm& tm, WORD milliseconds, SYSTEMTIME& out)
{
    out.wYear = static_cast<WORD>(tm.tm_year + 1900);
    out.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out.wDay = static_cast<WORD>(tm.tm_mday);
    out.wHour = static_cast<WORD>(tm.tm_hour);
    out.wMinute = static_cast<WORD>(tm.tm_min);
    out.wSecond = static_cast<WORD>(tm.tm_sec);
    out.wMilliseconds = milliseconds;
}

struct timespec Now(clockid_t clock)
{
    struct timespec ts {};
    clock_gettime(clock, &ts);
    return ts;
}

CString FormatTm(const struct tm* tm, const char* format)
{
    if (!tm || !format || !*format)
        return CString();
    // strftime gives 0 both for "too small" and for an empty result, so grow a
    // few times and then settle for empty.
    for (size_t size = 128; size <= 65536; size *= 4) {
        // The sizes tried are 128, 512, 2048, 8192 and 32768, so a result longer than 32767 bytes
        // comes back empty.
        std::string out(size, '\0');
        const size_t n = std::strftime(out.data(), size, format, tm);
        if (n > 0) {
            out.resize(n);
            return CString(std::move(out));
        }
    }
    return CString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock

ULONGLONG GetTickCount64()
{
    const struct timespec ts = Now(CLOCK_BOOTTIME);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1'000'000);
}

// Keeps the low 32 bits. Unsigned subtraction still measures across the wrap: from 0xFFFFFFF0 to
// 0x10 is 0x20, or 32 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void GetSystemTimeAsFileTime(LPFILETIME time)
{
    if (!time)
        return;
    const struct timespec ts = Now(CLOCK_REALTIME);
    *time = FromTicks(kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100);
}

void GetSystemTime(LPSYSTEMTIME time)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    if (time)
        FileTimeToSystemTime(&ft, time);
}

void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    const struct timespec ts = Now(CLOCK_REALTIME);
    struct tm local {};
    // When the conversion fails, the caller's structure is left as it was.
    if (localtime_r(&ts.tv_sec, &local))
        FillSystemTime(local, static_cast<WORD>(ts.tv_nsec / 1'000'000), *time);
}

// ---------------------------------------------------------------------------
// Calendar conversions

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    if (!st || !ft)
        return FALSE;
    // The month is checked before DaysInMonth uses it as an index. From 1601 on the tick count
    // cannot be negative, and all of year 30827 still fits in a signed 64-bit count.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return FALSE;
    const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    const int64_t seconds = days * kSecondsPerDay + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    *ft = FromTicks(kUnixEpochTicks + seconds * kTicksPerSecond + st->wMilliseconds * 10'000);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    if (!ft || !st)
        return FALSE;
    const int64_t ticks = ToTicks(*ft);
    if (ticks < 0)
        return FALSE;
    const int64_t sinceEpoch = ticks - kUnixEpochTicks;
    // Half a second before 1970 is -5000000 ticks: seconds and days both floor to -1, secondOfDay
    // is 86399 and the milliseconds come to 500, which reads 23:59:59.500 on December 31.
    const int64_t seconds = FloorDiv(sinceEpoch, kTicksPerSecond);
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // days % 7 can be as low as -6, so adding 11 keeps the sum positive. Day 0 gives 11 % 7 = 4,
    // Thursday, and day -1 gives 3, Wednesday.
    st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st->wHour = static_cast<WORD>(secondOfDay / 3600);
    st->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    st->wSecond = static_cast<WORD>(secondOfDay % 60);
    st->wMilliseconds = static_cast<WORD>((sinceEpoch - seconds * kTicksPerSecond) / 10'000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local)
{
    if (!ft || !local)
        return FALSE;
    const int64_t ticks = ToTicks(*ft);
    if (ticks < 0)
        return FALSE;
    const int64_t offset = ZoneOffsetAt(FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond));
    const int64_t result = ticks + offset * kTicksPerSecond;
    // A zone west of Greenwich can push a time early in 1601 below zero, which a FILETIME cannot
    // hold.
    if (result < 0)
        return FALSE;
    *local = FromTicks(result);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft)
{
    if (!local || !ft)
        return FALSE;
    const int64_t ticks = ToTicks(*local);
    if (ticks < 0)
        return FALSE;
    // The offset depends on the UTC instant we are looking for: guess with the
    // local clock reading, then correct once with the offset at the guess.
    const int64_t localSeconds = FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
    // At UTC+8, a local reading of 08:00 is first looked up as if it were 08:00 UTC, then again at
    // 00:00 UTC, the instant it stands for.
    int64_t offset = ZoneOffsetAt(localSeconds);
    offset = ZoneOffsetAt(localSeconds - offset);
    const int64_t result = ticks - offset * kTicksPerSecond;
    if (result < 0)
        return FALSE;
    *ft = FromTicks(result);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // A null pointer compares as count 0. The values stay unsigned, so counts that ToTicks refuses
    // are still ordered correctly here.
    const uint64_t va = a ? (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime : 0;
    const uint64_t vb = b ? (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime : 0;
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

// ---------------------------------------------------------------------------
// CTime

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    if (year < 1900) {
        m_time = -1;
        return;
    }
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // mktime takes a negative flag as "look it up in the zone", while 0 and 1 state that standard
    // or daylight time is meant.
    tm.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
    m_time = static_cast<int64_t>(mktime(&tm));
}

// Milliseconds are dropped because CTime holds whole seconds, and wDayOfWeek is not read.
CTime::CTime(const SYSTEMTIME& time, int dst)
{
    if (time.wYear < 1900)
        m_time = 0;
    else
        *this = CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst);
}

CTime::CTime(const FILETIME& time, int /*dst*/)
{
    // The count is UTC already, so no zone enters; the dst hint has nothing to decide.
    const int64_t ticks = ToTicks(time);
    // A count too large for ToTicks gives time 0. Fractions round down, also before 1970.
    m_time = ticks < 0 ? 0 : FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<int64_t>(::time(nullptr))); }

// Fills the caller's buffer and returns that same pointer, so no static buffer is shared between
// threads.
struct tm* CTime::GetLocalTm(struct tm* out) const
{
    if (!out)
        return nullptr;
    const time_t t = static_cast<time_t>(m_time);
    return localtime_r(&t, out);
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    if (!out)
        return nullptr;
    const time_t t = static_cast<time_t>(m_time);
    return gmtime_r(&t, out);
}

namespace {

// Breaks the time down afresh on each call and picks one field. A time that cannot be expressed
// gives 0, which is no valid month, day or day of week but is a possible hour, minute or second.
template <class Field>
int LocalField(const CTime& time, Field field)
{
    struct tm tm {};
    return time.GetLocalTm(&tm) ? field(tm) : 0;
}

}  // namespace

int CTime::GetYear() const { return LocalField(*this, [](const tm& t) { return t.tm_year + 1900; }); }
int CTime::GetMonth() const { return LocalField(*this, [](const tm& t) { return t.tm_mon + 1; }); }
int CTime::GetDay() const { return LocalField(*this, [](const tm& t) { return t.tm_mday; }); }
int CTime::GetHour() const { return LocalField(*this, [](const tm& t) { return t.tm_hour; }); }
int CTime::GetMinute() const { return LocalField(*this, [](const tm& t) { return t.tm_min; }); }
int CTime::GetSecond() const { return LocalField(*this, [](const tm& t) { return t.tm_sec; }); }
int CTime::GetDayOfWeek() const { return LocalField(*this, [](const tm& t) { return t.tm_wday + 1; }); }

BOOL CTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    struct tm tm {};
    // The year range is the one SystemTimeToFileTime accepts. On FALSE the output is not touched.
    if (!GetLocalTm(&tm) || tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827)
        return FALSE;
    FillSystemTime(tm, 0, time);
    return TRUE;
}

CString CTime::Format(const char* format) const
{
    struct tm tm {};
    // A failed conversion passes null on, and FormatTm turns that into an empty string.
    return FormatTm(GetLocalTm(&tm), format);
}

CString CTime::FormatGmt(const char* format) const
{
    struct tm tm {};
    return FormatTm(GetGmtTm(&tm), format);
}
