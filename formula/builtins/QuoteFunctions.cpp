// Quote and time functions: the bar fields of the data source (lent, never
// copied), the fields of the bar date codes, and real-time quote values.

#include <optional>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

// A bar field: one element for a single-bar request, else the source's own
// cached series lent to the result record.
CalcValue FieldRoutine(CExpression* formula, ExprResult* result, int32_t fieldType, bool wholeNumber)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source)
        return X;
    // The returned array belongs to the source, so nothing on this path may write to its elements.
    CalcValue* series = source->GetSeries(fieldType);
    if (!series || !result)
        return X;
    const int32_t bars = source->GetBarCount();
    if (IsSingleBar(result)) {
        // A single-bar request is answered with the plain value itself, not the series marker, and
        // an index outside the source's bars gives X before the array is read.
        const int32_t i = result->barIndex;
        if (i < 0 || i >= bars)
            return X;
        const double v = series[i].value;
        // The validity test keeps the invalid mark from being truncated into an ordinary number.
        // The whole-number cut touches this one value only; the lent series below goes out with
        // its elements as stored.
        return (wholeNumber && Valid(v)) ? static_cast<double>(TruncSat(v)) : v;
    }
    result->Borrow(series, bars);
    return kSeriesMarker;
}

// The value a time function takes from a whole date code; nullopt: none.
using TimeField = std::optional<double> (*)(double code, uint32_t k, uint32_t rootFlags);

// A time function: needs its period flag on the root source; without it the
// answer is 0 at every bar.
CalcValue TimeRoutine(CExpression* formula, ExprResult* result, uint32_t neededFlags, TimeField field)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source)
        return X;
    const CalcValue* dates = source->GetSeries(kFieldDate);
    const int32_t bars = source->GetBarCount();
    if (!dates || bars <= 0 || !result)
        return X;
    // Both period flags are asked for, not just the needed ones, because MonthField picks its
    // digits by which of them is set.
    const uint32_t rootFlags = source->TestRootFlags(kSourceDayBars | kSourceMinuteBars);
    // One matching flag is enough, which is how FnMonth serves day and minute sources alike.
    const bool flagged = (rootFlags & neededFlags) != 0;
    // The field function gets the code twice: as stored, for DateField, and as an unsigned integer
    // whose decimal digits the others cut apart. A nullopt from it becomes X.
    auto valueOf = [&](double code) -> double {
        const std::optional<double> v = field(code, DateCodeOf(code), rootFlags);
        return v ? *v : X;
    };
    if (IsSingleBar(result)) {
        const int32_t i = result->barIndex;
        if (i < 0 || i >= bars || !Valid(dates[i].value))
            return X;
        return flagged ? valueOf(dates[i].value) : 0.0;
    }
    if (!MakeSeries(result, bars))
        return X;
    CalcValue* out = result->series;
    // With the flag set, a bar whose date is invalid is not written here and keeps the invalid
    // value MakeSeries left in it.
    for (int32_t i = 0; i < bars; ++i) {
        if (!flagged)
            out[i].value = 0.0;
        else if (Valid(dates[i].value))
            out[i].value = valueOf(dates[i].value);
    }
    return kSeriesMarker;
}

std::optional<double> DateField(double code, uint32_t, uint32_t) { return code; }
// Day codes read YYYYMMDD: 20240315 % 100 is 15, and YearField's 20240315 / 10000 is 2024.
std::optional<double> DayField(double, uint32_t k, uint32_t) { return k % 100; }
std::optional<double> YearField(double, uint32_t k, uint32_t) { return k / 10000; }
// Minute codes end in MMDDHHMM: for 2403151430, k / 100 is 24031514 and % 100 leaves hour 14,
// while TimeField6 gives 151430.
std::optional<double> HourField(double, uint32_t k, uint32_t) { return k / 100 % 100; }
std::optional<double> MinuteField(double, uint32_t k, uint32_t) { return k % 100; }
// Day, hour and minute digits: DDHHMM.
std::optional<double> TimeField6(double, uint32_t k, uint32_t) { return k % 1000000; }

// The month sits at a different place in each layout: 2403151430 / 1000000 % 100 is 3 for minute
// bars, 20240315 / 100 % 100 is 3 for day bars. The minute flag is tested first, so it decides
// when both are set.
std::optional<double> MonthField(double, uint32_t k, uint32_t rootFlags)
{
    if (rootFlags & kSourceMinuteBars)
        return k / 1000000 % 100;
    if (rootFlags & kSourceDayBars)
        return k / 100 % 100;
    return 0.0;
}

std::optional<double> WeekdayField(double, uint32_t k, uint32_t)
{
    // A code that cannot be turned into a time comes back as -1 and must stop here, or it would be
    // given the weekday of an unrelated moment.
    const time_t t = DateCodeToTime(k);
    if (t == -1)
        return std::nullopt;
    return WeekdayOf(t);
}

// Real-time field numbers of the three order-book levels.
struct BookFields {
    int32_t level[3];
};

// Evaluates the single argument as a book level from 1 to 3 and answers with one real-time value
// for it, never a series.
CalcValue BookRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                      const BookFields& fields)
{
    if (!GuardArguments(args, 1, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    ExprNode* node = args->GetAt(0);
    if (!source || !node || !formula)
        return X;
    Operand level(result);
    // A series as level answers with the series marker and so no level.
    const int32_t n = Trunc32(level.Evaluate(formula, node));
    // This range test also protects the array index below: level 2 reads fields.level[1], which is
    // field 35 for FnAskPrice, and level 0 or 4 gives X.
    if (n < 1 || n > 3)
        return X;
    return source->GetDynaValue(fields.level[n - 1], 0, nullptr);
}

CalcValue QuoteValue(CExpression* formula, ExprResult* result, int32_t field)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    return source ? source->GetDynaValue(field, 0, nullptr) : CalcValue(X);
}

}  // namespace

TM_BUILTIN(FnOpen) { return FieldRoutine(formula, result, kFieldOpen, false); }
TM_BUILTIN(FnHigh) { return FieldRoutine(formula, result, kFieldHigh, false); }
TM_BUILTIN(FnLow) { return FieldRoutine(formula, result, kFieldLow, false); }
TM_BUILTIN(FnClose) { return FieldRoutine(formula, result, kFieldClose, false); }
TM_BUILTIN(FnVol) { return FieldRoutine(formula, result, kFieldVolume, false); }
TM_BUILTIN(FnAmount) { return FieldRoutine(formula, result, kFieldAmount, false); }
TM_BUILTIN(FnNetValue) { return FieldRoutine(formula, result, kFieldNetValue, false); }
// Reads the same date series as FnDate but needs no period flag, so it also gives codes where
// FnDate answers 0.
TM_BUILTIN(FnCurrentDate) { return FieldRoutine(formula, result, kFieldDate, true); }

TM_BUILTIN(FnDate) { return TimeRoutine(formula, result, kSourceDayBars, DateField); }
TM_BUILTIN(FnDay) { return TimeRoutine(formula, result, kSourceDayBars, DayField); }
TM_BUILTIN(FnYear) { return TimeRoutine(formula, result, kSourceDayBars, YearField); }
TM_BUILTIN(FnWeekday) { return TimeRoutine(formula, result, kSourceDayBars, WeekdayField); }
TM_BUILTIN(FnHour) { return TimeRoutine(formula, result, kSourceMinuteBars, HourField); }
TM_BUILTIN(FnMinute) { return TimeRoutine(formula, result, kSourceMinuteBars, MinuteField); }
TM_BUILTIN(FnTime) { return TimeRoutine(formula, result, kSourceMinuteBars, TimeField6); }
TM_BUILTIN(FnMonth) { return TimeRoutine(formula, result, kSourceMinuteBars | kSourceDayBars, MonthField); }

// The numbers stand in level order, level 1 first, since BookRoutine indexes them by level minus
// one.
TM_BUILTIN(FnAskPrice) { return BookRoutine(formula, args, result, status, {{34, 35, 36}}); }
TM_BUILTIN(FnAskVol) { return BookRoutine(formula, args, result, status, {{31, 32, 33}}); }
TM_BUILTIN(FnBidPrice) { return BookRoutine(formula, args, result, status, {{28, 29, 30}}); }
TM_BUILTIN(FnBidVol) { return BookRoutine(formula, args, result, status, {{25, 26, 27}}); }
TM_BUILTIN(FnBuyVol) { return QuoteValue(formula, result, 23); }
TM_BUILTIN(FnSellVol) { return QuoteValue(formula, result, 22); }

}  // namespace builtin
