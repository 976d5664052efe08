// Weekly folding of daily bars: WEEKA folds a price series into one value
// per week, WEEKT spreads a week series back over the bars of each week.

#include <vector>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

constexpr int32_t kPeriodWeekly = 7;
constexpr int32_t kPeriodMonthly = 8;

// Calendar time and weekday of every bar, and where the weeks end.
class WeekCalendar {
public:
    WeekCalendar(const CalcValue* dates, int32_t bars, int32_t n) : m_time(n), m_weekday(n)
    {
        for (int32_t k = 0; k < n; ++k) {
            const double code = k < bars ? dates[k].value : kInvalidValue;
            m_time[k] = DateCodeToTime(DateCodeOf(code));
            m_weekday[k] = m_time[k] == -1 ? -1 : WeekdayOf(m_time[k]);
        }
    }

    int32_t Weekday(int32_t k) const { return m_weekday[k]; }

    // Bar k ends a week when it is the last bar, when the next bar's weekday
    // is earlier, or when the next bar lies 7 days or more later.
    bool EndsWeek(int32_t k) const
    {
        const int32_t n = static_cast<int32_t>(m_time.size());
        if (k == n - 1)
            return true;
        if (m_weekday[k] > m_weekday[k + 1])
            return true;
        const int64_t seconds = static_cast<int64_t>(m_time[k + 1]) - static_cast<int64_t>(m_time[k]);
        return seconds > 0 && seconds / 86400 >= 7;
    }

private:
    std::vector<time_t> m_time;
    std::vector<int32_t> m_weekday;
};

enum class PriceKind { High, Open, Low, Close, None };

// Which of the source's price series X is: a kind drops out at the first bar
// where it differs from X; the comparison stops once the dropped counts,
// summed bar after bar, reach 3. The first kind left standing wins.
PriceKind FindPriceKind(const Operand& x, const CalcValue* const prices[4], int32_t bars)
{
    bool standing[4] = {true, true, true, true};
    const int32_t n = x.Count();
    int64_t total = 0;
    for (int32_t k = 1; k < n && total < 3; ++k) {
        int dropped = 0;
        for (int kind = 0; kind < 4; ++kind) {
            const double price = k < bars ? prices[kind][k].value : kInvalidValue;
            if (standing[kind] && price != x.At(k))
                standing[kind] = false;
            dropped += standing[kind] ? 0 : 1;
        }
        total += dropped;
    }
    for (int kind = 0; kind < 4; ++kind) {
        if (standing[kind])
            return static_cast<PriceKind>(kind);
    }
    return PriceKind::None;
}

// The common start of both: the source's date codes and X, the result sized
// to X with X's elements from bar 1 copied in.
struct WeekStart {
    CQKDataSource* source = nullptr;
    const CalcValue* dates = nullptr;
};

bool BeginWeeks(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Operand& x,
                WeekStart& start)
{
    if (!GuardArguments(args, 1, status))
        return false;
    ExprNode* node = args->GetAt(0);
    start.source = ResolveDataSource(result, formula);
    if (!start.source || start.source->GetBarCount() <= 0 || !formula || !node || !result)
        return false;
    start.dates = start.source->GetSeries(kFieldDate);
    if (!start.dates)
        return false;
    x.Evaluate(formula, node);
    if (!x.IsSeries() || !MakeSeries(result, x.Count()))
        return false;
    return true;
}

void CopyFromBarOne(const Operand& x, ExprResult* result)
{
    for (int32_t k = 1; k < x.Count(); ++k)
        result->series[k].value = x.At(k);
}

}  // namespace

TM_BUILTIN(FnWeekA)
{
    Operand x(result);
    WeekStart start;
    if (!BeginWeeks(formula, args, result, status, x, start))
        return X;
    CQKDataSource* source = start.source;
    const CalcValue* const prices[4] = {source->GetSeries(kFieldHigh), source->GetSeries(kFieldOpen),
                                        source->GetSeries(kFieldLow), source->GetSeries(kFieldClose)};
    if (!prices[0] || !prices[1] || !prices[2] || !prices[3])
        return X;
    const int32_t n = x.Count();
    const PriceKind kind = n < 2 ? PriceKind::High : FindPriceKind(x, prices, source->GetBarCount());
    if (kind == PriceKind::None)
        return X;
    CopyFromBarOne(x, result);
    const int32_t period = source->GetPeriodCode();
    if (period == kPeriodWeekly || period == kPeriodMonthly)
        return kSeriesMarker;

    const WeekCalendar calendar(start.dates, source->GetBarCount(), n);
    CalcValue* out = result->series;
    // A week whose lows all exceed the starting 10000 reports 10000.
    const double reset = kind == PriceKind::Low ? 10000.0 : 0.0;
    double v = reset;
    int32_t p = 1;
    int32_t weekStart = 1;
    for (int32_t k = 1; k < n; ++k) {
        const double xk = x.At(k);
        switch (kind) {
        case PriceKind::High:
            v = xk >= v ? xk : v;
            break;
        case PriceKind::Low:
            v = xk <= v ? xk : v;
            break;
        case PriceKind::Close:
            v = xk;
            break;
        default:
            break;
        }
        if (calendar.EndsWeek(k)) {
            if (kind == PriceKind::Open)
                v = x.At(weekStart);
            out[p++].value = v;
            v = reset;
            weekStart = k + 1;
        }
    }
    for (int32_t k = p; k < n; ++k)
        out[k].value = 0.0;
    return kSeriesMarker;
}

TM_BUILTIN(FnWeekT)
{
    Operand x(result);
    WeekStart start;
    if (!BeginWeeks(formula, args, result, status, x, start))
        return X;
    CopyFromBarOne(x, result);
    const int32_t period = start.source->GetPeriodCode();
    if (period == kPeriodWeekly || period == kPeriodMonthly)
        return kSeriesMarker;

    const int32_t n = x.Count();
    const WeekCalendar calendar(start.dates, start.source->GetBarCount(), n);
    CalcValue* out = result->series;
    int32_t weekdays = 0;
    int32_t week = 1;
    int32_t lastEnd = 0;
    for (int32_t k = 1; k < n; ++k) {
        const int32_t w = calendar.Weekday(k);
        if (w >= 1 && w <= 5)
            ++weekdays;
        if (calendar.EndsWeek(k)) {
            for (int32_t j = 1; j <= weekdays; ++j) {
                if (lastEnd + j < n)
                    out[lastEnd + j].value = x.At(week);
            }
            ++week;
            weekdays = 0;
            lastEnd = k;
        }
    }
    return kSeriesMarker;
}

}  // namespace builtin
