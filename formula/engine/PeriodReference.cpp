#include "formula/engine/PeriodReference.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "comm/local/PeriodMerger.h"
#include "formula/engine/DataSource.h"
#include "platform/base/CString.h"

namespace {

// Period codes as the chart passes them to the data source.
enum : int32_t {
    kPeriodMinute1 = 1,
    kPeriodMinute5 = 2,
    kPeriodMinute15 = 3,
    kPeriodMinute30 = 4,
    kPeriodMinute60 = 5,
    kPeriodDay = 6,
    kPeriodWeek = 7,
    kPeriodMonth = 8,
};

struct PeriodKeyword {
    const char* keyword;
    int32_t code;
    int32_t minutes;  // 0 for days and longer
};

constexpr PeriodKeyword kKeywords[] = {
    {"MIN1", kPeriodMinute1, 1},   {"MIN5", kPeriodMinute5, 5},   {"MIN15", kPeriodMinute15, 15},
    {"MIN30", kPeriodMinute30, 30}, {"MIN60", kPeriodMinute60, 60}, {"DAY", kPeriodDay, 0},
    {"WEEK", kPeriodWeek, 0},      {"MONTH", kPeriodMonth, 0},
};

std::optional<PeriodKeyword> KeywordOf(const CString& text)
{
    for (const PeriodKeyword& k : kKeywords) {
        if (text.CompareNoCase(k.keyword) == 0)
            return k;
    }
    return std::nullopt;
}

// The period of the base bars: the code the chart stored, or days for a
// source that only carries the day-bar flag (the batch calculation stores 0).
std::optional<PeriodKeyword> BasePeriod(const CQKDataSource& base)
{
    const int32_t code = base.GetPeriodCode();
    for (const PeriodKeyword& k : kKeywords) {
        if (k.code == code)
            return k;
    }
    if (code == 0 && base.TestRootFlags(kSourceDayBars) && !base.TestRootFlags(kSourceMinuteBars))
        return kKeywords[5];
    return std::nullopt;
}

// The merge description for a period made from the base period; nullopt
// when the merge cannot make it.
std::optional<KLineRequestBody> MergeRequest(const PeriodKeyword& from, const PeriodKeyword& to)
{
    KLineRequestBody body{};
    // Months group their members by the month of their dates, so weeks (each
    // dated by its last day) make months as days do.
    const bool monthOfWeeks = from.code == kPeriodWeek && to.code == kPeriodMonth;
    if ((from.code == kPeriodDay && (to.code == kPeriodWeek || to.code == kPeriodMonth)) || monthOfWeeks) {
        body.m_wKind = BASE_PERIOD_DAY;
        body.m_nPeriod = static_cast<int16_t>(to.code == kPeriodWeek ? 7 : 30);
        return body;
    }
    // Minutes group by the session minute, whatever the base bars' length.
    if (from.minutes > 0 && to.minutes > from.minutes && to.minutes % from.minutes == 0) {
        body.m_wKind = BASE_PERIOD_ONE_MINUTE;
        body.m_nPeriod = static_cast<int16_t>(to.minutes);
        return body;
    }
    return std::nullopt;
}

// A packed minute time ((year - 1990) * 100000000 + MMDDhhmm) past eight
// digits; a day date (YYYYMMDD) otherwise.
constexpr uint32_t kLargestDayDate = 99999999u;

// The YYYYMMDD date of a packed minute time.
uint32_t DayOfMinuteTime(uint32_t time) { return (time / 100000000u + 1990u) * 10000u + time % 100000000u / 10000u; }

// The bars [first, first + count) merged into one by the data layer's merge
// (first open, highest high, lowest low, last close, summed volume and
// amount). Groups of 7 and 30 mean weeks and months to the merge, so such
// a run is merged as its first bars and then the last one.
std::optional<KLineRecord> MergeRun(CPeriodMerger& merger, const KLineRecord* first, int32_t count)
{
    auto merge = [&merger](KLineRecord* records, int32_t n) -> std::optional<KLineRecord> {
        KLineRequestBody body{};
        body.m_wKind = BASE_PERIOD_DAY;
        body.m_nPeriod = static_cast<int16_t>(n);
        const KLineBuffer* merged = merger.MergePeriods(records, n, &body, MERGE_HOLDER_B, 0);
        if (!merged || merged->m_nCount != 1)
            return std::nullopt;
        return merged->m_pRecords[0];
    };
    std::vector<KLineRecord> run(first, first + count);
    if (count != 7 && count != 30)
        return merge(run.data(), count);
    const std::optional<KLineRecord> head = merge(run.data(), count - 1);
    if (!head)
        return std::nullopt;
    KLineRecord pair[2] = {*head, run.back()};
    return merge(pair, 2);
}

// Minute bars merged into day bars, a day at a time, each dated by its day.
bool MergeMinutesIntoDays(const KLineRecord* bars, int32_t count, std::vector<KLineRecord>& days)
{
    // The merger and its holders are per thread (see the data layer).
    CPeriodMerger& merger = ThreadMerger<MergerUse::kFormulaPeriods>();
    for (int32_t first = 0; first < count;) {
        const uint32_t day = bars[first].MinuteTime() / 10000u;
        int32_t next = first + 1;
        while (next < count && bars[next].MinuteTime() / 10000u == day)
            ++next;
        // A run longer than a merge group can be is no day of minute bars.
        if (next - first > 32767)
            return false;
        std::optional<KLineRecord> merged = MergeRun(merger, bars + first, next - first);
        if (!merged)
            return false;
        merged->m_nDate = static_cast<int32_t>(DayOfMinuteTime(bars[next - 1].MinuteTime()));
        days.push_back(*merged);
        first = next;
    }
    return !days.empty();
}

}  // namespace

bool MergeIntoPeriod(const CQKDataSource& base, const CString& keyword, PeriodBars& out)
{
    const KLineRecord* bars = base.GetBars();
    const int32_t count = base.GetBarCount();
    const std::optional<PeriodKeyword> to = KeywordOf(keyword);
    const std::optional<PeriodKeyword> from = BasePeriod(base);
    if (!bars || count <= 0 || !to || !from)
        return false;
    out.periodCode = to->code;
    out.periodFlags = to->minutes > 0 ? kSourceMinuteBars : kSourceDayBars;
    if (to->code == from->code) {
        out.samePeriod = true;
        return true;
    }
    // Days from minute bars: each day's bars merged into one; weeks and
    // months from minute bars are then made of those days.
    std::vector<KLineRecord> input;
    PeriodKeyword mergedFrom = *from;
    if (from->minutes > 0 && to->minutes == 0) {
        if (!MergeMinutesIntoDays(bars, count, input))
            return false;
        if (to->code == kPeriodDay) {
            out.bars = std::move(input);
            return true;
        }
        mergedFrom = kKeywords[5];
    } else {
        // The merge may adjust its input in place: it gets a copy.
        input.assign(bars, bars + count);
    }
    std::optional<KLineRequestBody> request = MergeRequest(mergedFrom, *to);
    if (!request)
        return false;
    if (const OneStockRequest* stock = base.GetRequest())
        request->m_code = stock->stock;
    // The merger and its holders are per thread (see the data layer).
    CPeriodMerger& merger = ThreadMerger<MergerUse::kFormulaReference>();
    const KLineBuffer* merged = merger.MergePeriods(input.data(), static_cast<int32_t>(input.size()), &*request,
                                                    MERGE_HOLDER_B, 0);
    if (!merged || merged->m_nCount <= 0)
        return false;
    out.bars.assign(merged->m_pRecords, merged->m_pRecords + merged->m_nCount);
    return true;
}

std::vector<int32_t> PeriodBarOfEachBar(const CQKDataSource& base, const std::vector<KLineRecord>& periodBars)
{
    const int32_t count = base.GetBarCount();
    std::vector<int32_t> owner(static_cast<size_t>(std::max(count, 0)), -1);
    const KLineRecord* bars = base.GetBars();
    if (!bars)
        return owner;
    // Minute bars against day bars compare by their day.
    const bool periodDays = !periodBars.empty() && periodBars.back().MinuteTime() <= kLargestDayDate;
    size_t p = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t date = bars[i].MinuteTime();
        if (periodDays && date > kLargestDayDate)
            date = DayOfMinuteTime(date);
        while (p < periodBars.size() && periodBars[p].MinuteTime() < date)
            ++p;
        if (p < periodBars.size())
            owner[static_cast<size_t>(i)] = static_cast<int32_t>(p);
    }
    return owner;
}
