#pragma once
// Builds the coarser K-line periods (weeks, months, n-day and n-minute bars)
// from base bars by merging consecutive records. One run fills one of two
// program-wide result holders; the result stays valid until the next run
// that uses the same holder, so callers copy what they keep. Runs must not
// overlap (no lock).
//
// Minute records carry the packed minute time, which no longer fits a signed
// 32-bit value: their day part (date / 10000) and clock time (date % 10000)
// are taken from the unsigned value.

#include <array>
#include <cstdint>
#include <memory>

#include "comm/local/KLineRequest.h"
#include "core/KLineRecord.h"
#include "platform/base/Object.h"

// Selectors of the result holders: 0 and 2 share holder A, 1 uses holder B.
constexpr int MERGE_HOLDER_A = 0;
constexpr int MERGE_HOLDER_B = 1;

class CPeriodMerger : public CObject {
    DECLARE_DYNAMIC(CPeriodMerger)
public:
    CPeriodMerger() = default;
    ~CPeriodMerger() override = default;

    // Merges count records (ascending in time) into the period the
    // description asks for; with exRightsMode set and day bars, the input is
    // first adjusted in place for the stock's ex-rights events. The selected
    // holder, or null for null input, an unknown selector, count 0 or no memory.
    KLineBuffer* MergePeriods(KLineRecord* records, int count, const KLineRequestBody* period, int selector,
                              int exRightsMode);

    static KLineBuffer& HolderA();
    static KLineBuffer& HolderB();

    // Date helpers of the week and month groups (local calendar days).
    static bool IsLeapYear(int yearOrDate);
    // Days to the end of the Monday-to-Sunday week of a day number: Monday 6 ..
    // Sunday 0.
    static int DaysToWeekEnd(int64_t dayNumber);
    static bool IsSameWeek(int32_t dateA, int32_t dateB);
    // Day number (days since 1970-01-01) of a YYYYMMDD date, false when the
    // date is not valid (year 1900..9999, month 1..12, day 1..31).
    static bool DayDateToDays(int32_t date, int64_t& days);

private:
    const KLineRecord* NextMergedRecord(const KLineRecord*& cursor, const KLineRequestBody& period);
    void MergeGroup(const KLineRecord*& cursor, int k);
    int CountMinuteGroup(const KLineRecord* first, const KLineRequestBody& period, int groupLength);
    int CountWeekGroup(const KLineRecord* first) const;
    int CountMonthGroup(const KLineRecord* first) const;
    // Session minute of a clock time hhmm, -1 for none.
    int SessionMinute(uint32_t hhmm) const { return hhmm < 10000 ? m_sessionMinute[hhmm] : -1; }
    void PrepareSessionTable(const StockCode& code);

    int m_nConsumed = 0;
    const KLineRecord* m_pLast = nullptr;
    KLineRecord m_work{};

    // Session minute per clock time hhmm (0..9999), built for the session
    // table of the last run's market and reused while that table is the same.
    std::array<int16_t, 10000> m_sessionMinute{};
    bool m_bSessionsBuilt = false;
    bool m_bHadSessions = false;
    std::array<int32_t, 11> m_sessionKey{};
};

// The mergers kept per thread, one for each use, so that one use's place
// between records is not lost to another's.
enum class MergerUse { kHistory, kFormulaPeriods, kFormulaReference };

// The calling thread's merger for the use, made on the thread's first call: a
// merger is 20 KB, which every thread the program starts would otherwise copy
// in as it starts.
template <MergerUse Use>
CPeriodMerger& ThreadMerger()
{
    thread_local std::unique_ptr<CPeriodMerger> merger;
    if (!merger)
        merger = std::make_unique<CPeriodMerger>();
    return *merger;
}

// Merges through the one program-wide merger, created on first use.
KLineBuffer* ReadHistoryData(KLineRecord* records, int count, const KLineRequestBody* period, int selector,
                             int exRightsMode);
