#pragma once
// Time: the Win32 clock and calendar functions, and the class library's
// CTime/CTimeSpan. CTime holds a 64-bit time_t, so dates past 2038 work.
// Local time is the process's time zone (TZ).

#include <compare>
#include <cstdint>
#include <ctime>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Milliseconds since boot (suspend included). The 32-bit form wraps after
// 49.7 days, as the program's interval arithmetic expects.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);  // UTC
void GetSystemTimeAsFileTime(LPFILETIME time);

// Conversions between calendar fields and 100-ns counts since 1601-01-01.
// SystemTimeToFileTime fails on an invalid date or time (wDayOfWeek is ignored);
// FileTimeToSystemTime fails on counts above 0x7FFFFFFFFFFFFFFF.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Between UTC and the process's local time, with the zone offset in force at
// that instant.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);  // -1, 0 or 1

class CTimeSpan {
public:
    constexpr CTimeSpan() noexcept = default;
    constexpr CTimeSpan(int64_t seconds) noexcept : m_span(seconds) {}
    constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept
        : m_span(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    LONGLONG GetDays() const noexcept { return m_span / 86400; }
    LONGLONG GetTotalHours() const noexcept { return m_span / 3600; }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const noexcept { return m_span / 60; }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const noexcept { return m_span; }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    int64_t GetTimeSpan() const noexcept { return m_span; }

    constexpr CTimeSpan operator+(CTimeSpan other) const noexcept { return CTimeSpan(m_span + other.m_span); }
    constexpr CTimeSpan operator-(CTimeSpan other) const noexcept { return CTimeSpan(m_span - other.m_span); }
    constexpr CTimeSpan operator-() const noexcept { return CTimeSpan(-m_span); }
    CTimeSpan& operator+=(CTimeSpan other) noexcept { m_span += other.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) noexcept { m_span -= other.m_span; return *this; }
    friend constexpr auto operator<=>(const CTimeSpan&, const CTimeSpan&) = default;

private:
    int64_t m_span = 0;
};

class CTime {
public:
    constexpr CTime() noexcept = default;
    constexpr CTime(int64_t time) noexcept : m_time(time) {}
    // Local calendar time. Fields out of range are normalised (day 32 of
    // January is February 1); dst < 0 lets the zone decide. A year before
    // 1900 or a time the calendar cannot hold gives -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    // Local time in the fields; a year before 1900 gives time 0.
    CTime(const SYSTEMTIME& time, int dst = -1);
    CTime(const FILETIME& time, int dst = -1);  // UTC 100-ns count

    static CTime GetCurrentTime();

    int64_t GetTime() const noexcept { return m_time; }
    int GetYear() const;
    int GetMonth() const;      // 1..12
    int GetDay() const;        // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
    // Broken-down local (or UTC) time; null when the time cannot be expressed.
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    BOOL GetAsSystemTime(SYSTEMTIME& time) const;

    // strftime forms ("%Y-%m-%d %H:%M:%S"); empty when the time cannot be expressed.
    CString Format(const char* format) const;
    CString FormatGmt(const char* format) const;

    CTime operator+(CTimeSpan span) const noexcept { return CTime(m_time + span.GetTimeSpan()); }
    CTime operator-(CTimeSpan span) const noexcept { return CTime(m_time - span.GetTimeSpan()); }
    CTimeSpan operator-(CTime other) const noexcept { return CTimeSpan(m_time - other.m_time); }
    CTime& operator+=(CTimeSpan span) noexcept { m_time += span.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan span) noexcept { m_time -= span.GetTimeSpan(); return *this; }
    friend constexpr auto operator<=>(const CTime&, const CTime&) = default;

private:
    int64_t m_time = 0;
};
