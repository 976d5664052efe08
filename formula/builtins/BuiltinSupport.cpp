/*
 * Shared groundwork for the built-in routines: it settles which data source a call reads, turns
 * bar date codes into calendar time, averages volume, and spreads traded volume over a grid of
 * price buckets. The volume ratio rests on the five-bar average, and both check their index
 * through Readable before touching the series. The grid functions belong together: sizing and
 * distribution must be given the same high and low, or bucket numbers no longer match. No state is
 * kept between calls, and the bucket array is the caller's. Failure is reported through the return
 * value.
 */
#include "formula/builtins/BuiltinSupport.h"

#include <algorithm>
#include <cmath>

#include "formula/builtins/RoutineKit.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"

CQKDataSource* ResolveDataSource(ExprResult* result, CExpression* formula)
{
    if (result && result->source)
        return result->source;
    if (formula) {
        if (CQKDataSource* held = formula->GetDataSource())
            return held;
    }
    return GetDefaultDataSource();
}

int32_t FirstValidIndex(const CalcValue* series, int32_t count)
{
    if (!series || count <= 0)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (series[i].value != kInvalidValue)
            return i;
    }
    return count;
}

uint32_t DateCodeOf(double value)
{
    // The cast goes through 64 bits so that a negative number wraps instead of being lost:
    // -2091816266 becomes 2203151030, which DateCodeToTime reads as 15 March 2012, 10:30.
    return static_cast<uint32_t>(static_cast<uint64_t>(builtin::TruncSat(value)) & 0xFFFFFFFFu);
}

time_t DateCodeToTime(uint32_t code)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    if (code > 99999999u) {
        year = static_cast<int>(code / 100000000u) + 1990;
        month = static_cast<int>(code % 100000000u / 1000000u);
        day = static_cast<int>(code % 1000000u / 10000u);
        hour = static_cast<int>(code % 10000u / 100u);
        minute = static_cast<int>(code % 100u);
    } else if (code / 10000u >= 1900u) {
        // 20240315 / 10000 is 2024, so it is a full date. A code without a year cannot land here,
        // since even 12312359 / 10000 is only 1231.
        year = static_cast<int>(code / 10000u);
        month = static_cast<int>(code / 100u % 100u);
        day = static_cast<int>(code % 100u);
    } else {
        const time_t now = std::time(nullptr);
        struct tm local {};
        if (!localtime_r(&now, &local))
            return -1;
        year = local.tm_year + 1900;
        month = static_cast<int>(code / 1000000u);
        day = static_cast<int>(code / 10000u % 100u);
        hour = static_cast<int>(code % 10000u / 100u);
        minute = static_cast<int>(code % 100u);
    }
    // mktime would carry an out-of-range field into the next unit, turning month 13 into January
    // of the following year, so such codes are refused first.
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59)
        return -1;
    struct tm moment {};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    // 0 makes mktime take the fields as standard time instead of working out daylight saving
    // itself.
    moment.tm_isdst = 0;
    return std::mktime(&moment);
}

int32_t WeekdayOf(time_t t)
{
    struct tm local {};
    if (!localtime_r(&t, &local))
        return -1;
    return local.tm_wday;
}

int64_t Readable(const CalcValue* series, int32_t bars)
{
    return series ? std::min<int64_t>(bars, CalcValueArrayCount(series)) : 0;
}

CalcValue AverageVolume5(CQKDataSource* source, int32_t index)
{
    if (!source)
        return kInvalidValue;
    // Also keeps the window's start, index - 4, from going below 0, and catches the index of -1
    // that VolumeRatio passes for the first bar.
    if (index < 5)
        return 0.0;
    const CalcValue* volume = source->GetSeries(kFieldVolume);
    const int32_t bars = source->GetBarCount();
    if (!volume || bars <= 5 || index >= Readable(volume, bars))
        return kInvalidValue;
    double sum = 0.0;
    for (int32_t k = index; k > index - 5; --k)
        sum += volume[k].value;
    return sum * 0.2;
}

CalcValue VolumeRatio(CQKDataSource* source, int32_t index)
{
    // The mean ends one bar earlier, so a bar is not measured against itself. The first index that
    // can have a ratio is therefore 6.
    const double mean = AverageVolume5(source, index - 1).value;
    if (mean == kInvalidValue || mean <= 0.0 || std::fabs(mean) <= 0.0001)
        return 0.0;
    // A mean exists only when the volume series does and index - 1 is a bar;
    // index itself may be one past the last bar.
    const CalcValue* volume = source->GetSeries(kFieldVolume);
    if (!volume || index >= Readable(volume, source->GetBarCount()))
        return kInvalidValue;
    return volume[index].value / mean;
}

int32_t PriceGridSize(float high, float low, float* scale)
{
    // The wider the range, the coarser the buckets. High 25 and low 10 give d = 15, scale 50 and
    // 15 * 50 + 10 = 760 buckets; the 10 leaves spare room at the top. With high below low the
    // count can be 0 or less, so callers must test it.
    const float d = high - low;
    float s = 0.01f;
    if (d < 10.0f)
        s = 100.0f;
    else if (d < 20.0f)
        s = 50.0f;
    else if (d < 40.0f)
        s = 20.0f;
    else if (d < 100.0f)
        s = 10.0f;
    else if (d < 1000.0f)
        s = 1.0f;
    if (scale)
        *scale = s;
    return builtin::Trunc32(d * s + 10.0f);
}

void HighLowRange(const CalcValue* highs, const CalcValue* lows, int32_t n, float* highest, float* lowest)
{
    if (!highest || !lowest)
        return;
    for (int32_t i = 0; i < n; ++i) {
        if (highs && static_cast<float>(highs[i].value) > *highest)
            *highest = static_cast<float>(highs[i].value);
        if (lows && static_cast<float>(lows[i].value) < *lowest)
            *lowest = static_cast<float>(lows[i].value);
    }
    *highest = std::min(*highest, 200000.0f);
    *lowest = std::max(*lowest, 0.001f);
}

void DistributeBarVolume(const double* barHigh, const double* barLow, const double* volume, float* buckets,
                         float total, float gridHigh, float gridLow, bool byVolume, float factor)
{
    if (!barHigh || !barLow || !volume || !buckets)
        return;
    float scale = 0.0f;
    const int32_t count = PriceGridSize(gridHigh, gridLow, &scale);
    if (count <= 0)
        return;
    // Buckets are numbered from the grid's low. With grid 10 to 25 (scale 50) base is 500; a bar
    // from 12 to 13 has lowIndex 600 and n = 50, so it fills buckets 100 to 149.
    const int64_t base = builtin::TruncSat(gridLow * scale);
    if (*volume <= 0.0 || total == 0.0f || gridHigh < *barHigh)
        return;
    const int64_t lowIndex = builtin::TruncSat(*barLow * scale + 0.5);
    const int64_t n = builtin::TruncSat((*barHigh - *barLow) * scale + 0.5);
    if (n <= 0)
        return;
    const int64_t start = std::max(lowIndex, base) - base;
    // Without byVolume the whole total is laid over the bar's range, as for the first bar of a
    // grid; with it, only the bar's own volume is.
    const float add = byVolume ? static_cast<float>(factor * *volume / static_cast<double>(n))
                               : total / static_cast<float>(n);
    // Volume 20 of a total of 100 keeps 0.8 of each bucket. Volume above the total would make this
    // negative, hence the floor at 0.
    float keep = static_cast<float>(1.0 - factor * *volume / total);
    if (keep < 0.0f)
        keep = 0.0f;
    if (keep >= 1.0f)
        return;
    for (int32_t k = 0; k < count; ++k)
        buckets[k] *= keep;
    // The bar's buckets are kept inside the grid.
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t last = std::min<int64_t>(start + n, count);
    for (int64_t k = first; k < last; ++k)
        buckets[k] += add;
    // Clipping at the grid's edge, the floor on keep and float rounding can all shift the sum.
    // Volume 150 of a total of 100 leaves 150 in the buckets, and norm 2/3 brings it back to 100.
    float sum = 0.0f;
    for (int32_t k = 0; k < count; ++k)
        sum += buckets[k];
    if (sum <= 0.0f)
        return;
    const float norm = total / sum;
    for (int32_t k = 0; k < count; ++k)
        buckets[k] *= norm;
}

int32_t ValidateParamBlock(const ForeignParamBlock& block)
{
    int32_t nonZero = 0;
    for (float v : block.values) {
        // Returns at once, so a block that also has a wrong count still reports 32.
        if (v != 0.0f && v < 0.0000001f)
            return 32;
        if (v != 0.0f)
            ++nonZero;
    }
    return nonZero != block.count ? 1 : 0;
}

bool IsKindNine(const int32_t* header)
{
    return header && header[0] == 9;
}

namespace builtin {

double SingleBarValue(CExpression* formula, ExprNode* node, const ExprResult* request)
{
    if (!formula || !node)
        return kInvalidValue;
    ExprResult record(request);
    record.SetFlags(kResultSingleBar);
    record.barIndex = request ? request->barIndex : 0;
    const double value = formula->Evaluate(node, &record);
    // A routine may answer with a whole series even when asked for one bar; the element wanted is
    // then picked out, and an index outside the series gives an invalid value.
    if (value == kSeriesMarker && record.series) {
        const int32_t i = record.barIndex;
        return (i >= 0 && i < record.count) ? record.series[i].value : kInvalidValue;
    }
    return value;
}

CalcExtra* AttachRecord(CalcValue& element, uint8_t kind)
{
    CalcExtra* extra = element.ResetExtra(nullptr, true);
    if (extra)
        extra->kind = kind;
    return extra;
}

const CString* LiteralText(const ExprNode* node)
{
    constexpr uint8_t kLiteral = kNodeOwnsText | kNodeStringLiteral;
    // Comparing with the full mask demands both flags; a plain non-zero test would accept a node
    // with just one.
    if (!node || node->type != kNodeName || (node->flags & kLiteral) != kLiteral)
        return nullptr;
    return node->GetText();
}

}  // namespace builtin
