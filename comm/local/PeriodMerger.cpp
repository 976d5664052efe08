/*
 * Turns base bars in ascending order into coarser ones, one group at a time. MergePeriods picks
 * the result holder, adjusts day bars if asked, copies the input straight through when nothing is
 * to be merged, and otherwise calls NextMergedRecord until every record is consumed. That method
 * sizes the next group by calendar or by session minute, and MergeGroup folds it into m_work and
 * moves the cursor on. m_nConsumed, m_pLast and m_work belong to the current run, so one merger
 * cannot serve two runs at once.
 */
#include "comm/local/PeriodMerger.h"

#include <algorithm>
#include <cstring>

#include "comm/local/ExRightsAdjust.h"
#include "core/SubMarket.h"

IMPLEMENT_DYNAMIC(CPeriodMerger, CObject)

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date; day and month
// overflow carry over as a calendar normalisation would.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as the last months of the year before, which puts the leap day at
    // the end of the counted year. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and
    // doe 135080; 584388 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reads the month out of a YYYYMMDD date; a month outside 1..12 counts as 30 days. CountMonthGroup
// uses the result as the upper limit of its group.
int DaysOfMonth(int32_t date)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = (date / 100) % 100;
    if (month < 1 || month > 12)
        return 30;
    if (month == 2 && CPeriodMerger::IsLeapYear(date))
        return 29;
    return kDays[month - 1];
}

}  // namespace

bool CPeriodMerger::IsLeapYear(int yearOrDate)
{
    // Values above 9999 are taken as YYYYMMDD, so 20240229 and 2024 give the same answer.
    int year = yearOrDate > 9999 ? yearOrDate / 10000 : yearOrDate;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool CPeriodMerger::DayDateToDays(int32_t date, int64_t& days)
{
    int year = date / 10000;
    int month = (date / 100) % 100;
    int day = date % 100;
    // The day is checked against 31 whatever the month, so 20230231 passes and gets the day number
    // of 3 March 2023.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    days = DaysFromCivil(year, month, day);
    return true;
}

int CPeriodMerger::DaysToWeekEnd(int64_t dayNumber)
{
    // 1970-01-01 was a Thursday; w runs 1 (Sunday) .. 7 (Saturday).
    int64_t weekday0 = ((dayNumber % 7) + 7 + 4) % 7;
    // Day 0 gives weekday0 4 and w 5, a Thursday, and so 3 days to Sunday. The 7 added above keeps
    // the remainder from going negative for days before 1970.
    int w = static_cast<int>(weekday0) + 1;
    return w == 1 ? 0 : 8 - w;
}

bool CPeriodMerger::IsSameWeek(int32_t dateA, int32_t dateB)
{
    int64_t a = 0;
    int64_t b = 0;
    if (!DayDateToDays(dateA, a) || !DayDateToDays(dateB, b))
        return false;
    // Expects dateB not to be earlier than dateA, as the difference is only limited upwards. From
    // Thursday 1970-01-01, Sunday the 4th is 3 days off and still inside; Monday the 5th is 4 days
    // off and outside.
    return b - a <= DaysToWeekEnd(a);
}

// The holders are per thread: a merged answer is read by the thread that asked
// for it, and the local data server and formula evaluation merge on threads of
// their own.
KLineBuffer& CPeriodMerger::HolderA()
{
    // Static, so all mergers of a thread share it: the separate mergers that ThreadMerger keeps
    // per use still write into the same two holders.
    thread_local KLineBuffer holder;
    return holder;
}

KLineBuffer& CPeriodMerger::HolderB()
{
    thread_local KLineBuffer holder;
    return holder;
}

// Fills the lookup from clock time to session minute, with -1 outside the sessions. It must run
// before any minute group is counted, since SessionMinute only reads the table.
void CPeriodMerger::PrepareSessionTable(const StockCode& code)
{
    int count = 0;
    TradingSession* sessions = GetSessionTable(code.m_wMarket, &count);
    bool haveSessions = sessions != nullptr && count > 0;
    // Limits the sessions to the size of the key array; further ones are ignored both in the key
    // and in the table.
    count = std::min(count, 11);
    std::array<int32_t, 11> key{};
    // Start goes into the upper and end into the lower 16 bits, so a change of either one forces a
    // rebuild.
    for (int i = 0; haveSessions && i < count; ++i)
        key[static_cast<size_t>(i)] = (sessions[i].m_nStart << 16) | static_cast<uint16_t>(sessions[i].m_nEnd);
    if (m_bSessionsBuilt && m_bHadSessions == haveSessions && m_sessionKey == key)
        return;

    for (int hhmm = 0; hhmm < 10000; ++hhmm) {
        int hh = hhmm / 100;
        int mm = hhmm % 100;
        int s = -1;
        if (haveSessions) {
            int m = hh * 60 + mm;
            int before = 0;
            for (int i = 0; i < count; ++i) {
                int start = sessions[i].m_nStart;
                int end = sessions[i].m_nEnd;
                // Both ends belong to the session, and before carries the length of the sessions
                // already passed. With 570-690 and 780-900, 10:00 is minute 30, 11:30 is 120,
                // 13:00 is again 120 and 13:01 is 121. The fixed hours used without a session
                // table differ here: they give 13:00 minute 121.
                if (start <= m && m <= end) {
                    s = m - start + before;
                    break;
                }
                before += ((end - start) + 1440) % 1440;
            }
        } else if (hhmm >= 930 && hhmm <= 1130) {
            s = hh * 60 + mm - 570;
        } else if (hhmm >= 1300 && hhmm <= 1500) {
            s = hh * 60 + mm - 659;  // 11:30 is minute 120, 13:00 minute 121
        }
        m_sessionMinute[static_cast<size_t>(hhmm)] = static_cast<int16_t>(s);
    }
    m_bSessionsBuilt = true;
    m_bHadSessions = haveSessions;
    m_sessionKey = key;
}

// Groups by fixed session boundaries and not by number of bars, so a missing bar shortens its own
// group without shifting later ones. The first bar's minute is rounded up to a multiple of
// groupLength: with length 30, a first bar at minute 5 gives boundary 30, and one at 35 gives 60.
// A bar at minute 0 has boundary 0 and does not join the bars after it.
int CPeriodMerger::CountMinuteGroup(const KLineRecord* first, const KLineRequestBody& period, int groupLength)
{
    if (period.m_nPeriod <= 1 || groupLength <= 0)
        return 1;
    uint32_t day = first->MinuteTime() / 10000;
    int s = SessionMinute(first->MinuteTime() % 10000);
    if (s < 0)
        return 1;
    int boundary = (s + groupLength - 1) / groupLength * groupLength;
    int count = 0;
    for (const KLineRecord* r = first; r <= m_pLast; ++r) {
        if (r->MinuteTime() / 10000 != day)
            break;
        int t = SessionMinute(r->MinuteTime() % 10000);
        if (t < 0 || t > boundary)
            break;
        ++count;
    }
    // At least 1, so that the caller's loop always moves forward.
    return std::max(count, 1);
}

// The count starts at 1 and the loop tests the first record too, so it ends one too high and is
// lowered on return; the limit of 8 thus allows seven records. If the first date is not valid,
// IsSameWeek fails at once and the record stands alone.
int CPeriodMerger::CountWeekGroup(const KLineRecord* first) const
{
    int count = 1;
    for (const KLineRecord* r = first; r <= m_pLast && count < 8; ++r) {
        if (!IsSameWeek(first->m_nDate, r->m_nDate))
            break;
        ++count;
    }
    return count > 1 ? count - 1 : 1;
}

// Counts like CountWeekGroup, with i one ahead of the records accepted. The group ends where the
// month number changes, or after as many records as the first record's month has days.
int CPeriodMerger::CountMonthGroup(const KLineRecord* first) const
{
    int days = DaysOfMonth(first->m_nDate);
    int month = (first->m_nDate / 100) % 100;
    int i = 1;
    for (const KLineRecord* r = first; r <= m_pLast; ++r) {
        if (i > days || (r->m_nDate / 100) % 100 != month)
            break;
        ++i;
    }
    return i > 1 ? i - 1 : 1;
}

// Open comes from the first record, date, close and level from the last, high and low are the
// extremes, and amount and volume are sums. The group is cut off at m_pLast, so the final one may
// be shorter than k.
void CPeriodMerger::MergeGroup(const KLineRecord*& cursor, int k)
{
    if (k <= 1) {
        // A single record is copied whole and keeps all its fields and flags, whereas a merged one
        // only carries flags over together with an extra value.
        m_work = *cursor;
        ++m_nConsumed;
        ++cursor;
        return;
    }
    const KLineRecord* r = cursor;
    KLineRecord merged{};
    merged.m_nOpen = r->m_nOpen;
    merged.m_nHigh = r->m_nHigh;
    merged.m_nLow = r->m_nLow;
    // Summed as unsigned, so that a large total wraps instead of running into undefined signed
    // overflow.
    uint32_t amount = static_cast<uint32_t>(r->m_nAmount);
    uint32_t volume = static_cast<uint32_t>(r->m_nVolume);
    if (r->m_wFlags & KLINE_FLAG_EXTRA) {
        merged.m_wFlags = r->m_wFlags;
        merged.m_nExtra = r->m_nExtra;
    }
    ++m_nConsumed;
    const KLineRecord* lastTaken = r;
    for (int taken = 1; taken < k && r + 1 <= m_pLast; ++taken) {
        ++r;
        ++m_nConsumed;
        merged.m_nHigh = std::max(merged.m_nHigh, r->m_nHigh);
        merged.m_nLow = std::min(merged.m_nLow, r->m_nLow);
        amount += static_cast<uint32_t>(r->m_nAmount);
        volume += static_cast<uint32_t>(r->m_nVolume);
        // The first non-zero extra value in the group wins; a flagged record whose extra is 0 does
        // not block a later one.
        if (merged.m_nExtra == 0 && (r->m_wFlags & KLINE_FLAG_EXTRA)) {
            merged.m_wFlags = r->m_wFlags;
            merged.m_nExtra = r->m_nExtra;
        }
        lastTaken = r;
    }
    merged.m_nAmount = static_cast<int32_t>(amount);
    merged.m_nVolume = static_cast<int32_t>(volume);
    merged.m_nDate = lastTaken->m_nDate;
    merged.m_nClose = lastTaken->m_nClose;
    merged.m_nLevel = lastTaken->m_nLevel;
    m_work = merged;
    cursor = lastTaken + 1;
}

// The returned pointer is to m_work, which the next call overwrites, so the record has to be
// copied out first. For day bars 30 and 7 mean month and week; other values count records from the
// start of the input, so 10 bars with n 3 give groups of 3, 3, 3 and 1. Five-minute periods are
// turned into minutes, n 2 becoming 10.
const KLineRecord* CPeriodMerger::NextMergedRecord(const KLineRecord*& cursor, const KLineRequestBody& period)
{
    int k = 1;
    int n = period.m_nPeriod;
    switch (period.m_wKind) {
    case BASE_PERIOD_DAY:
        if (n == 30)
            k = CountMonthGroup(cursor);
        else if (n == 7)
            k = CountWeekGroup(cursor);
        else
            k = n;
        break;
    case BASE_PERIOD_FIVE_MINUTE:
        k = CountMinuteGroup(cursor, period, 5 * n);
        break;
    case BASE_PERIOD_ONE_MINUTE:
        k = CountMinuteGroup(cursor, period, n);
        break;
    default:
        break;
    }
    MergeGroup(cursor, k);
    return &m_work;
}

KLineBuffer* CPeriodMerger::MergePeriods(KLineRecord* records, int count, const KLineRequestBody* period,
                                         int selector, int exRightsMode)
{
    if (!records || !period)
        return nullptr;
    KLineBuffer* holder = nullptr;
    if (selector == 0 || selector == 2)
        holder = &HolderA();
    else if (selector == 1)
        holder = &HolderB();
    else
        return nullptr;

    // Has to come before the merging: a week or month bar that spans an event would otherwise take
    // its high, low and close from prices on different scales.
    if (exRightsMode != 0 && period->m_wKind == BASE_PERIOD_DAY && count > 0)
        AdjustKLineForExRights(records, count, &period->m_code, exRightsMode == 1 ? EXRIGHTS_FORWARD : exRightsMode);

    int n = period->m_nPeriod;
    // Five-minute requests with these period numbers are passed on as they came, without grouping;
    // others, such as 2 or 24, go on to the merge below.
    if (period->m_wKind == BASE_PERIOD_FIVE_MINUTE && (n <= 1 || n == 3 || n == 6 || n == 12)) {
        if (!holder->Reserve(count))
            return nullptr;
        std::memcpy(holder->m_pRecords, records, static_cast<size_t>(count) * sizeof(KLineRecord));
        holder->m_nCount = count;
        return holder;
    }
    // Each output record is written whole before it is read, so the holder
    // needs room for count records but no zero fill.
    if (!holder->Reserve(count))
        return nullptr;
    // Periods whose groups are all single records are plain copies.
    bool dayGroups = period->m_wKind == BASE_PERIOD_DAY && n != 7 && n != 30 && n <= 1;
    bool oneMinuteSingles = period->m_wKind == BASE_PERIOD_ONE_MINUTE && n <= 1;
    bool unmerged = period->m_wKind != BASE_PERIOD_DAY && period->m_wKind != BASE_PERIOD_FIVE_MINUTE &&
                    period->m_wKind != BASE_PERIOD_ONE_MINUTE;
    if (dayGroups || oneMinuteSingles || unmerged) {
        std::memcpy(holder->m_pRecords, records, static_cast<size_t>(count) * sizeof(KLineRecord));
        holder->m_nCount = count;
        return holder;
    }
    // Only minute groups look at session minutes, so day bars leave the table untouched.
    if (period->m_wKind == BASE_PERIOD_FIVE_MINUTE || period->m_wKind == BASE_PERIOD_ONE_MINUTE)
        PrepareSessionTable(period->m_code);

    m_nConsumed = 0;
    m_pLast = records + count - 1;
    const KLineRecord* cursor = records;
    int out = 0;
    // Each pass consumes at least one record, so the loop ends and out cannot exceed the count
    // records reserved.
    while (m_nConsumed < count) {
        holder->m_pRecords[out++] = *NextMergedRecord(cursor, *period);
    }
    holder->m_nCount = out;
    return holder;
}

KLineBuffer* ReadHistoryData(KLineRecord* records, int count, const KLineRequestBody* period, int selector,
                             int exRightsMode)
{
    // The merger keeps its place between records: one per thread.
    return ThreadMerger<MergerUse::kHistory>().MergePeriods(records, count, period, selector, exRightsMode);
}
