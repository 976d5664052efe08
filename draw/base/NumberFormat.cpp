/*
 * Writes numbers as a sign character followed by digits in a fixed 64-byte buffer, and converts
 * packed dates to seconds. Both formatters choose the sign by comparing the value with a
 * reference, then print the absolute quotient, so the sign tells a rise or fall and not whether
 * the value is negative. The sign of the decimals argument selects the layout.
 */
#include "draw/base/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A space and the full-width minus sign.
constexpr const char* kNoValueText = " \xEF\xBC\x8D";
constexpr size_t kOutSize = 64;

char SignOf(double value, double reference, unsigned flags)
{
    if (flags & FORMAT_NO_SIGN)
        return ' ';
    if (value > reference)
        return (flags & FORMAT_NO_PLUS) ? ' ' : '+';
    if (value == reference)
        return ' ';
    return (flags & FORMAT_NO_MINUS) ? ' ' : '-';
}

void WritePlaceholder(char* out, unsigned flags)
{
    std::snprintf(out, kOutSize, "%s", (flags & FORMAT_BLANK_EMPTY) ? " " : kNoValueText);
}

void AppendPercent(char* out, unsigned flags)
{
    if (flags & FORMAT_PERCENT)
        std::strncat(out, "%", kOutSize - std::strlen(out) - 1);
}

// Bounds the width or precision so that padding alone cannot fill the 64-byte buffer.
int ClampDigits(int n) { return n > 30 ? 30 : n; }

}  // namespace

void FormatNumberText(int32_t value, int32_t reference, int32_t divisor, int16_t decimals, char* out, unsigned flags)
{
    if (!out)
        return;
    // A zero divisor means no scaling.
    if (divisor == 0)
        divisor = 1;
    if (value == 0 || divisor < 0) {
        WritePlaceholder(out, flags);
        return;
    }
    // The value 1050 with reference 1100, divisor 100 and 2 decimals gives "-10.50"; with
    // reference 1000 it gives "+10.50".
    out[0] = SignOf(value, reference, flags);
    // Widened before taking the absolute value, since the lowest int32_t has no positive
    // counterpart in 32 bits.
    int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    char* digits = out + 1;
    size_t room = kOutSize - 1;
    if (decimals < 0) {
        // With decimals of -6, a quotient of 93000 prints as "093000" after the sign.
        std::snprintf(digits, room, "%0*lld", ClampDigits(-decimals), static_cast<long long>(magnitude / divisor));
    } else if (decimals > 0) {
        // Whole-number mode tests the truncated quotient but prints the rounded one: 170 / 100
        // gives "2", while 70 / 100 gives the placeholder.
        std::snprintf(digits, room, "%.*f", ClampDigits(decimals), static_cast<double>(magnitude) / divisor);
    } else if (magnitude / divisor != 0) {
        std::snprintf(digits, room, "%.0f", static_cast<double>(magnitude) / divisor);
    } else {
        WritePlaceholder(out, flags);
    }
    AppendPercent(out, flags);
}

void FormatDoubleText(double value, int32_t reference, int32_t divisor, int16_t decimals, char* out, unsigned flags)
{
    if (!out)
        return;
    if (divisor == 0)
        divisor = 1;
    // Infinities and NaN have no usable digits and are shown as missing.
    if (value == 0.0 || divisor <= 0 || !std::isfinite(value)) {
        WritePlaceholder(out, flags);
        return;
    }
    out[0] = SignOf(value, reference, flags);
    double quotient = std::fabs(value) / divisor;
    char* digits = out + 1;
    size_t room = kOutSize - 1;
    if (decimals < 0) {
        std::snprintf(digits, room, "%0*.0f", ClampDigits(-decimals), std::trunc(quotient));
    } else if (decimals > 0) {
        std::snprintf(digits, room, "%.*f", ClampDigits(decimals), quotient);
    } else if (flags & FORMAT_ROUND_WHOLE) {
        // A quotient of 1.7 prints "2" with this flag and "1" without it; 0.4 gives the
        // placeholder with it and "0" without.
        if (std::trunc(quotient) == 0.0) {
            WritePlaceholder(out, flags);
            return;
        }
        std::snprintf(digits, room, "%.0f", quotient);
    } else if (quotient != 0.0) {
        std::snprintf(digits, room, "%.0f", std::trunc(quotient));
    } else {
        WritePlaceholder(out, flags);
    }
    AppendPercent(out, flags);
}

CString GetNoValueText() { return CString(kNoValueText); }

CString GetWeekDayName(int day)
{
    static const char* const kNames[] = {"日", "一", "二", "三", "四", "五", "六"};
    if (day < 1 || day > 7)
        return CString();
    return CString(kNames[day - 1]);
}

// A negative number that is not a multiple of 3 leaves a negative remainder and so gives '^'.
char GetCycleMarkChar(int number)
{
    int r = number % 3;
    if (r == 0)
        return '~';
    if (r == 1)
        return '`';
    return '^';
}

// Tells the three packed forms apart by size, then checks the fields and lets mktime convert them
// as local time.
int64_t DateValueToTime(int64_t value)
{
    char text[32];
    int digits = std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    int64_t hour = (value % 10000) / 100;
    int64_t minute = value % 100;
    // For example, 3401021530 gives year 34 + 1990 = 2024, month 1, day 2 and 15:30.
    if (digits > 8) {
        year = value / 100000000 + 1990;
        month = (value / 1000000) % 100;
        day = (value / 10000) % 100;
    } else if (value / 10000 >= 1900) {
        year = value / 10000;
        month = (value / 100) % 100;
        day = value % 100;
        hour = 0;
        minute = 0;
    } else {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        year = local.tm_year + 1900;
        month = value / 1000000;
        day = (value / 10000) % 100;
    }
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return -1;
    std::tm t{};
    // The tm structure counts years from 1900 and months from 0.
    t.tm_year = static_cast<int>(year - 1900);
    t.tm_mon = static_cast<int>(month - 1);
    t.tm_mday = static_cast<int>(day);
    t.tm_hour = static_cast<int>(hour);
    t.tm_min = static_cast<int>(minute);
    t.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&t));
}
