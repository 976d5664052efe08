#pragma once
// The one number-to-text rule of every table, grid and figure, the
// placeholder of a missing value, weekday names and the packed date
// converter.

#include <cstdint>

#include "platform/base/CString.h"

// Flags of the number formatting.
constexpr unsigned FORMAT_NO_PLUS = 1;       // a space instead of '+'
constexpr unsigned FORMAT_NO_SIGN = 2;       // always a space as sign
constexpr unsigned FORMAT_PERCENT = 4;       // append "%"
constexpr unsigned FORMAT_BLANK_EMPTY = 8;   // a single space instead of the no-value text
constexpr unsigned FORMAT_NO_MINUS = 0x10;   // a space instead of '-'
// The double form at 0 decimals: the rounded quotient, as the integer form
// prints it, and the no-value text when its whole part is 0.
constexpr unsigned FORMAT_ROUND_WHOLE = 0x20;

// The text of value / divisor after a sign character that compares value
// and reference: negative decimals pad the integer quotient with zeros to
// that many digits, positive ones print that many decimals, 0 prints the
// rounded whole number. A zero value (or zero whole number) gives the
// no-value text. out must hold 64 bytes.
void FormatNumberText(int32_t value, int32_t reference, int32_t divisor, int16_t decimals, char* out, unsigned flags);
// The same for a double; quotients are truncated toward zero where the
// integer form rounds.
void FormatDoubleText(double value, int32_t reference, int32_t divisor, int16_t decimals, char* out, unsigned flags);
// " －": the text of a missing value.
CString GetNoValueText();
// "日" for 1 (Sunday) to "六" for 7; empty otherwise.
CString GetWeekDayName(int day);
// '~', '`' or '^' by number mod 3.
char GetCycleMarkChar(int number);
// Seconds since 1970 (local standard time) of a packed YYYYMMDD, MMDDhhmm
// (current year) or (year - 1990) * 10^8 + MMDDhhmm value; -1 when a field
// is out of range.
int64_t DateValueToTime(int64_t value);
