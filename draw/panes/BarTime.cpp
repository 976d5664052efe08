/*
 * Converts between bar dates, calendar fields and seconds, steps bar times through the trading
 * sessions and folds live quotes into the newest bar. MergeQuoteIntoBar turns the trading date and
 * clock into seconds, decides by period whether a new bar starts, and dates the bar through
 * TimeToBarDate. AdvanceBarTime makes that decision for the minute and second steps. Quotes carry
 * day totals, so LiveBarState has to stay with its series between calls: it holds the totals that
 * the next merge subtracts.
 */
#include "draw/panes/BarTime.h"

#include "draw/base/PacketFields.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace bar_time {

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kDaySeconds = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d)
{
    // Years run from March here, which puts the leap day at the very end and lets one formula give
    // the days before each month. 1970-01-01 becomes year 1969, era 4, day 135080 of the era, and
    // 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    // Integer division cuts towards zero, so negative years are shifted first to land in the era
    // below.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year; January and February therefore get
// their year back by adding 1 at the end.
void CivilFromDays(int64_t z, int* y, int* m, int* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

// As a signed 16-bit value the test holds for 0x8000 to 0x8FFF only: 0x9000 is exactly -0x7000 and
// fails.
bool IsIndexClass(uint16_t marketType) { return static_cast<int16_t>(marketType) < -0x7000; }

// An exchange index of Shanghai or Shenzhen.
bool IsDomesticIndex(uint16_t type)
{
    // 0x1100 passes, 0x1000 fails for its zero second digit, and 0x110A fails on the last digit,
    // which leaves it to its own branch in MergeQuoteIntoBar.
    return (type & 0xF000) == 0x1000 && (type & 0x0F00) != 0 && ((type & 0x000F) == 0 || (type & 0x000F) == 0xE);
}

// The default covers the one-minute period. Day, week, month and multi-day periods get 1 too, but
// the merge does not use the step for them.
int StepMinutes(int period)
{
    switch (period) {
    case kMinute5: return 5;
    case kMinute15: return 15;
    case kMinute30: return 30;
    case kMinute60: return 60;
    case kMinute180: return 180;
    default: return 1;
    }
}

// The ten-digit text of five two-digit fields read as a number with 32-bit
// wrap-around: the same bits as the unsigned value.
int32_t FiveFields(int a, int b, int c, int d, int e)
{
    // The sum is made unsigned because a year field of 22 already passes 2^31, and signed overflow
    // would be undefined.
    const uint32_t v = static_cast<uint32_t>(a) * 100000000u + static_cast<uint32_t>(b) * 1000000u +
                       static_cast<uint32_t>(c) * 10000u + static_cast<uint32_t>(d) * 100u + static_cast<uint32_t>(e);
    return static_cast<int32_t>(v);
}

float AmountAsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

struct SessionRow {
    int step, first, lastBeforeBreak, firstAfterBreak, last;  // minutes of the day
};

// Rows follow the period codes 1 to 5, so AdvanceSessionTime indexes them with period - 1; a
// reordering of either breaks the lookup.
constexpr SessionRow kSessionRows[] = {
    {1, 9 * 60 + 31, 11 * 60 + 29, 13 * 60, 14 * 60 + 59},
    {5, 9 * 60 + 35, 11 * 60 + 25, 13 * 60, 15 * 60},
    {15, 9 * 60 + 45, 11 * 60 + 15, 13 * 60, 15 * 60},
    {30, 10 * 60, 11 * 60, 13 * 60, 15 * 60},
    {60, 10 * 60 + 30, 10 * 60 + 30, 13 * 60, 15 * 60},
};

}  // namespace

int64_t ToSeconds(const CivilTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * kDaySeconds + t.hour * 3600 + t.minute * kMinute + t.second;
}

CivilTime FromSeconds(int64_t seconds)
{
    int64_t days = seconds / kDaySeconds;
    int64_t rest = seconds % kDaySeconds;
    // Times before 1970 leave a negative remainder. For -1 second, day 0 and rest -1 become day -1
    // and rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kDaySeconds;
        --days;
    }
    CivilTime t;
    CivilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

int Weekday(int y, int m, int d)
{
    // The formula needs January and February as months 13 and 14 of the year before. 1970-01-01
    // becomes month 13 of 1969 and sums to 2481, and 2481 % 7 = 3, a Thursday.
    if (m < 3) {
        m += 12;
        --y;
    }
    return (d + 2 * m + (3 * m + 3) / 5 + y + y / 4 - y / 100 + y / 400) % 7;
}

int DaysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 30;
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return kDays[m - 1];
}

void AddMonths(CivilTime* t, int n)
{
    const auto index = static_cast<int16_t>(t->month - 1 + n);
    int years = index / 12;
    int month = index % 12;
    // One month back from January gives index -1, so years 0 and month -1; the correction turns
    // that into month 11, December, of the year before.
    if (month < 0) {
        month += 12;
        --years;
    }
    t->year += years;
    t->month = month + 1;
}

int AddDays(CivilTime* t, int n)
{
    int64_t days = DaysFromCivil(t->year, t->month, t->day) + n;
    CivilFromDays(days, &t->year, &t->month, &t->day);
    int weekday = Weekday(t->year, t->month, t->day);
    while (weekday == 6) {
        days += 2;
        CivilFromDays(days, &t->year, &t->month, &t->day);
        weekday = Weekday(t->year, t->month, t->day);
    }
    return weekday;
}

void AdvanceSessionTime(CivilTime* t, int period)
{
    if (period < 1 || period > 5)
        return;
    const SessionRow& row = kSessionRows[period - 1];
    const int now = t->hour * 60 + t->minute;
    int next;
    // The breaks are found by exact match, so the time passed in has to be one of the period's own
    // bar times. With five-minute bars 11:25 goes to 13:00 and 15:00 to 09:35 of the next day; any
    // other time just moves by the step.
    if (now == row.last) {
        AddDays(t, 1);
        next = row.first;
    } else if (now == row.lastBeforeBreak) {
        next = row.firstAfterBreak;
    } else {
        next = now + row.step;
    }
    t->hour = next / 60;
    t->minute = next % 60;
}

uint32_t PackMinute(const CivilTime& t)
{
    // The limit keeps the value within 32 bits: 2032 gives at most 4212312359, while a year field
    // of 43 would pass 2^32. As an example, 2024-03-05 09:35 packs to 3403050935.
    if (t.year < 1990 || t.year > 2032)
        return 0;
    return static_cast<uint32_t>(t.year - 1990) * 100000000u + static_cast<uint32_t>(t.month) * 1000000u +
           static_cast<uint32_t>(t.day) * 10000u + static_cast<uint32_t>(t.hour) * 100u +
           static_cast<uint32_t>(t.minute);
}

// Nothing is checked here: a packed 0 comes back as 1990 with month 0 and day 0, which
// BarDateToSeconds then rejects.
CivilTime UnpackMinute(uint32_t packed)
{
    CivilTime t;
    t.year = static_cast<int>(packed / 100000000u) + 1990;
    t.month = static_cast<int>(packed / 1000000u % 100u);
    t.day = static_cast<int>(packed / 10000u % 100u);
    t.hour = static_cast<int>(packed / 100u % 100u);
    t.minute = static_cast<int>(packed % 100u);
    return t;
}

bool IsMinuteDated(int period, int subMode)
{
    return (period >= 1 && period <= 5) || period == kMinute180 || (period == kMultiDay && subMode == 1);
}

int64_t BarDateToSeconds(int period, int subMode, int32_t date)
{
    CivilTime t;
    if (IsMinuteDated(period, subMode)) {
        t = UnpackMinute(static_cast<uint32_t>(date));
    } else {
        // Only calendar dates may be refused by sign, since packed minute times from 2012 on are
        // negative as a signed int.
        if (date <= 0)
            return -1;
        t.year = date / 10000;
        t.month = date / 100 % 100;
        t.day = date % 100;
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59)
        return -1;
    return ToSeconds(t);
}

int32_t TimeToBarDate(int period, int subMode, int64_t seconds)
{
    const CivilTime t = FromSeconds(seconds);
    if ((period >= 1 && period <= 5) || period == kMinute180)
        return FiveFields(t.year - 1990, t.month, t.day, t.hour, t.minute);
    if (period >= kDay && period <= kMultiDay) {
        if (subMode == 1)
            return FiveFields(t.year - 1990, t.month, t.day, t.hour, t.minute);
        // The seconds form has no room for the year: March 5, 09:30:15 becomes 305093015.
        // MergeQuoteIntoBar therefore takes the day from the trading date when it reads such a bar
        // back.
        if (subMode == 2)
            return FiveFields(t.month, t.day, t.hour, t.minute, t.second);
        return t.year * 10000 + t.month * 100 + t.day;
    }
    return 0;
}

int64_t TimeDifference(int period, int32_t a, int32_t b)
{
    int64_t ta, tb;
    if (period >= kDay && period <= kMultiDay) {
        ta = BarDateToSeconds(kDay, 0, a);
        tb = BarDateToSeconds(kDay, 0, b);
    } else if (period >= 1 && period <= 5) {
        ta = BarDateToSeconds(kMinute1, 0, a);
        tb = BarDateToSeconds(kMinute1, 0, b);
    } else {
        return 0;
    }
    return std::llabs(ta - tb);
}

int NearestBarByDate(std::span<const KLineRecord> bars, int period, int32_t date)
{
    int best = 0;
    // -1 means nothing has been compared yet; real differences are never negative.
    int64_t bestDiff = -1;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].m_nDate == date)
            return static_cast<int>(i);
        const int64_t diff = TimeDifference(period, bars[i].m_nDate, date);
        if (bestDiff < 0 || diff <= bestDiff) {
            bestDiff = diff;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int SessionOffset(int marketDate, int minutes, std::span<const uint16_t> sessions)
{
    if (marketDate <= 0 || sessions.empty())
        return 0;
    int lastEnd = 0;
    // Each session that is too short is taken off the count. With sessions 570-690 and 780-900,
    // 150 minutes leave 30 after the first and give 810, or 13:30. Exactly 120 stays at 690, the
    // end of the first session, and a count beyond the last session gives its end. At most 11
    // pairs are read.
    for (size_t i = 0; i + 1 < sessions.size() && i / 2 < 11; i += 2) {
        if (sessions[i] == 0xFFFF || sessions[i + 1] == 0xFFFF)
            break;
        const int start = sessions[i];
        const int end = sessions[i + 1];
        if (minutes >= 0 && end - start >= minutes)
            return start + minutes;
        minutes -= end - start;
        lastEnd = end;
    }
    return lastEnd;
}

bool AdvanceBarTime(int64_t* now, int64_t barTime, int step, LiveBarState* state,
                    std::span<const KLineRecord> rawBars, int period, int subMode, bool seconds)
{
    if (state == nullptr || step <= 0)
        return false;
    // On first use the reference is the last bar but one, because the newest is still being
    // formed. With fewer than three bars, or a date that cannot be read, the newest bar's time
    // serves.
    if (state->lastBarTime == 0) {
        if (rawBars.size() > 2) {
            const int64_t t = BarDateToSeconds(period, subMode, rawBars[rawBars.size() - 2].m_nDate);
            state->lastBarTime = t >= 0 ? t : barTime;
        } else {
            state->lastBarTime = barTime;
        }
    }
    const int64_t reference = state->lastBarTime;
    const int64_t diff = *now - reference;
    const int64_t span = seconds ? step : step * kMinute;
    // The start is excluded and the end included, so a quote exactly on the end time still belongs
    // to the current bar.
    if (*now > reference && *now <= reference + span)
        return false;
    int64_t n;
    if (seconds) {
        if (diff < step)
            return false;
        n = diff / step;
    } else {
        if (diff <= 0)
            return false;
        n = diff / kMinute / step;
    }
    // Counts up to the step, and 2 in any case, move by a single step; a larger gap is crossed
    // whole. With step 5 and reference 11:30, a quote at 13:01 gives 91 / 5 = 18 steps and lands
    // on 13:00.
    if (n == 0 || n == 2 || n <= step)
        n = 1;
    if (seconds) {
        // The state has to take the quote's time before the next line overwrites it with the
        // stepped time.
        state->lastBarTime = *now;
        *now = reference + n * step;
    } else {
        state->lastBarTime = reference + n * step * kMinute;
        *now = state->lastBarTime;
    }
    return true;
}

MergeResult MergeQuoteIntoBar(KLineRecord* bar, const LiveQuote& quote, const MergeContext& ctx,
                              LiveBarState* state, std::span<const KLineRecord> rawBars)
{
    // Such input leaves the bar and the state untouched, although the result still reads Updated.
    if (bar == nullptr || state == nullptr || ctx.tradingDate <= 0)
        return MergeResult::Updated;
    const int period = ctx.period;
    const int step = StepMinutes(period);

    CivilTime day{ctx.tradingDate / 10000, ctx.tradingDate / 100 % 100, ctx.tradingDate % 100, 0, 0, 0};
    int64_t now = ToSeconds(day) + static_cast<int64_t>(ctx.clockMinutes) * kMinute;
    if (period >= kDay && period <= kMultiDay && !(period == kMultiDay && ctx.subMode == 1))
        now += ctx.quoteSecond;

    const uint16_t type = ctx.marketType;
    const uint16_t cls = type & 0xF000;
    const bool index = IsIndexClass(type);
    int divisor = ctx.volumeUnit;
    double scale = 1.0;
    if (index) {
        divisor = 1;
    } else if (IsDomesticIndex(type)) {
        divisor = 1;
        scale = 100.0;
    } else if (type == 0x110A) {
        divisor = quote.lotSize;
    }
    // A volume unit or lot size of 0 would otherwise divide by zero below.
    if (divisor == 0)
        divisor = 1;

    // A date of 0 marks an empty bar, which is filled as a new one without comparing times.
    bool newBar = bar->m_nDate == 0;
    bool calendar = false;
    if (!newBar) {
        int64_t barTime;
        // These dates hold month, day, hour, minute and second, so only the clock part is read:
        // 305093015 gives 9, 30 and 15.
        if (period == kMultiDay && ctx.subMode == 2) {
            const int32_t d = bar->m_nDate;
            barTime = ToSeconds(day) + (d / 10000 % 100) * 3600 + (d % 10000 / 100) * kMinute + d % 100;
        } else {
            barTime = BarDateToSeconds(period, ctx.subMode, bar->m_nDate);
        }
        const CivilTime q = FromSeconds(now);
        const CivilTime b = FromSeconds(barTime);
        switch (period) {
        case kDay:
            calendar = true;
            newBar = q.day != b.day || q.month != b.month;
            break;
        case kMonth:
            calendar = true;
            newBar = q.month != b.month;
            break;
        case kWeek:
            calendar = true;
            // The bar carries the date of its latest quote. For a bar dated Wednesday, Thursday
            // stays in the week, Monday starts a new one by its lower weekday, and the next
            // Wednesday does so by the seven-day limit.
            newBar = !(Weekday(q.year, q.month, q.day) >= Weekday(b.year, b.month, b.day) &&
                       now < barTime + 7 * kDaySeconds);
            break;
        case kMultiDay:
            if (ctx.subMode == 1 || ctx.subMode == 2)
                newBar = AdvanceBarTime(&now, barTime, ctx.multiplier, state, rawBars, period, ctx.subMode,
                                        ctx.subMode == 2);
            else
                calendar = true;
            break;
        default:
            newBar = AdvanceBarTime(&now, barTime, step, state, rawBars, period, ctx.subMode, false);
            break;
        }
    }

    // A remembered volume of 0 means there is no earlier total to subtract from.
    const bool volumeMoved = state->lastQuoteVolume != 0 && state->lastQuoteVolume != quote.volume;
    const auto intAmount = static_cast<int32_t>(quote.amount);
    // Futures remember the amount as a float, the other int-amount class as received.
    const double lastIntAmount = cls == 0x4000 ? AmountAsFloat(state->lastQuoteAmount)
                                               : static_cast<int32_t>(state->lastQuoteAmount);
    // This has to follow the period switch, because AdvanceBarTime may have moved now to the start
    // of a step. While a bar is only updated, its date follows the quote's clock.
    bar->m_nDate = TimeToBarDate(period, ctx.subMode, now);
    if (newBar) {
        // The quote's open, high and low cover the whole day, so only bars of a day or longer may
        // start from them; shorter bars start flat at the price.
        if (period == kDay || period == kWeek || period == kMonth || (period == kMultiDay && ctx.subMode == 0)) {
            bar->m_nOpen = quote.open;
            bar->m_nHigh = quote.high;
            bar->m_nLow = quote.low;
        } else {
            bar->m_nOpen = bar->m_nHigh = bar->m_nLow = quote.price;
        }
        bar->m_nClose = quote.price;
        if (!index) {
            if (volumeMoved)
                bar->m_nVolume = (quote.volume - state->lastQuoteVolume) / divisor;
            if (cls == 0x4000 || cls == 0x5000)
                bar->m_nAmount = static_cast<int32_t>(intAmount - lastIntAmount);
            else if (AmountAsFloat(state->lastQuoteAmount) > 0)
                bar->m_nAmount = ClampToInt<int32_t>(
                    (AmountAsFloat(quote.amount) - AmountAsFloat(state->lastQuoteAmount)) * scale * 0.001);
        }
    } else {
        bar->m_nClose = quote.price;
        // The day bar covers the same span as the quote's own range and copies it, while other
        // bars can only widen theirs by the price.
        if (period == kDay) {
            bar->m_nHigh = quote.high;
            bar->m_nLow = quote.low;
        } else {
            bar->m_nHigh = std::max(bar->m_nHigh, quote.price);
            bar->m_nLow = std::min(bar->m_nLow, quote.price);
        }
        if (!calendar || index) {
            if (!index) {
                // Only the growth since the last quote is added: from 12000 to 12500 with divisor
                // 100 the bar gains 5.
                if (volumeMoved)
                    bar->m_nVolume += (quote.volume - state->lastQuoteVolume) / divisor;
                if (cls == 0x4000)
                    bar->m_nAmount = static_cast<int32_t>(intAmount - lastIntAmount);
                else if (AmountAsFloat(state->lastQuoteAmount) > 0)
                    // An index's day amount passes int: the bar keeps the top, never wraps below zero.
                    bar->m_nAmount = ClampToInt<int32_t>(
                        bar->m_nAmount +
                        (AmountAsFloat(quote.amount) - AmountAsFloat(state->lastQuoteAmount)) * scale * 0.001);
            }
        } else if (period == kDay) {
            // The day bar takes the totals outright, so quotes missed in between do not matter.
            bar->m_nVolume = quote.volume / divisor;
            bar->m_nAmount = cls == 0x4000 ? intAmount
                                           : ClampToInt<int32_t>(scale * AmountAsFloat(quote.amount) /
                                                                 std::max(1, ctx.priceDivisor));
        }
    }
    if (!index) {
        // The state changes only after the differences above are taken. For class 0x4000 the
        // amount is stored as float bits, the form in which lastIntAmount reads it back at the
        // next merge.
        state->lastQuoteVolume = quote.volume;
        state->lastQuoteAmount =
            cls == 0x4000 ? std::bit_cast<uint32_t>(static_cast<float>(intAmount)) : quote.amount;
        // The count is the server's: ten times it may pass int.
        bar->m_nLevel = ClampToInt<int32_t>(quote.count * 10.0);
    }
    return newBar ? MergeResult::NewBar : MergeResult::Updated;
}

}  // namespace bar_time
