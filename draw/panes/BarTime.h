#pragma once
// Bar time arithmetic of the K-line panes: the date forms of the bar records
// by period, the calendar steps of the trading sessions, and the decision
// whether a live quote updates the newest bar or opens the next one.
//
// Times here are civil seconds counted from 1970-01-01 00:00 with no time
// zone: bar dates carry no zone, so none is applied on the way in or out.

#include <cstdint>
#include <span>

#include "core/KLineRecord.h"

namespace bar_time {

// Period codes of the technical-analysis pane.
enum Period : int {
    kMinute1 = 1,
    kMinute5 = 2,
    kMinute15 = 3,
    kMinute30 = 4,
    kMinute60 = 5,
    kDay = 6,
    kWeek = 7,
    kMonth = 8,
    kMultiDay = 9,
    kMinute180 = 10,
};

struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

int64_t ToSeconds(const CivilTime& t);
CivilTime FromSeconds(int64_t seconds);

// 0 Monday .. 6 Sunday.
int Weekday(int year, int month, int day);
int DaysInMonth(int year, int month);
// Moves by whole months; the day stays as it is.
void AddMonths(CivilTime* t, int n);
// Adds days; a Sunday it lands on is skipped by two more days. Returns the
// final weekday.
int AddDays(CivilTime* t, int n);
// The next bar end time of a minute period 1..5.
void AdvanceSessionTime(CivilTime* t, int period);

// The packed minute time, (year - 1990) * 10^8 + MMDDhhmm. It passes 2^31
// in 2012, so it lives in an unsigned 32-bit value; 0 outside 1990..2032.
uint32_t PackMinute(const CivilTime& t);
CivilTime UnpackMinute(uint32_t packed);
// The bar date int of the record for a minute period: the packed time's bits.
inline int32_t MinuteBarDate(uint32_t packed) { return static_cast<int32_t>(packed); }

// Whether bar dates of the period and sub-mode are packed minute times.
bool IsMinuteDated(int period, int subMode);
// Time of a bar date of the period (YYYYMMDD, or packed minute time read as
// unsigned); -1 when the date cannot be a date.
int64_t BarDateToSeconds(int period, int subMode, int32_t date);
// The bar date of a time for the period; 0 outside 1..10.
int32_t TimeToBarDate(int period, int subMode, int64_t seconds);
// |a - b| of two bar dates in seconds; 0 for periods outside 1..9.
int64_t TimeDifference(int period, int32_t a, int32_t b);
// The bar with the date, else the nearest (a later bar wins ties); 0 without bars.
int NearestBarByDate(std::span<const KLineRecord> bars, int period, int32_t date);

// Session pairs (start, end) in minutes of the day, ended by 0xFFFF.
// The clock minute of a count of trading minutes.
int SessionOffset(int marketDate, int minutes, std::span<const uint16_t> sessions);

// What a data holder remembers for the live bar.
struct LiveBarState {
    int64_t lastBarTime = 0;      // end time of the last complete bar, 0 unset
    int32_t lastQuoteVolume = 0;  // day total of the last merged quote
    uint32_t lastQuoteAmount = 0; // its day amount, bits as received (float, or int32 for futures)
};

// TRUE when now lies beyond the current bar; then now and lastBarTime move.
bool AdvanceBarTime(int64_t* now, int64_t barTime, int step, LiveBarState* state,
                    std::span<const KLineRecord> rawBars, int period, int subMode, bool seconds);

// The fields of a live quote the merge reads.
struct LiveQuote {
    int32_t open = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t price = 0;
    int32_t volume = 0;     // day total
    uint32_t amount = 0;    // day total: float bits, or an int32 for class 0x4000
    int32_t lotSize = 0;
    int32_t count = 0;
};

// Everything about the pane and the stock the merge needs.
struct MergeContext {
    int period = kDay;
    int subMode = 0;
    int multiplier = 1;       // base minutes or seconds per bar of period 9
    int priceDivisor = 1000;
    int tradingDate = 0;      // YYYYMMDD of the market
    int clockMinutes = 0;     // the quote's minute of the day
    int quoteSecond = 0;
    uint16_t marketType = 0;
    int volumeUnit = 1;       // the stock's volume unit for the "other" markets
};

enum class MergeResult : int { Updated = 0, NewBar = 1 };

// Folds the quote into *bar (the newest bar), or makes *bar a new bar.
MergeResult MergeQuoteIntoBar(KLineRecord* bar, const LiveQuote& quote, const MergeContext& ctx,
                              LiveBarState* state, std::span<const KLineRecord> rawBars);

}  // namespace bar_time
