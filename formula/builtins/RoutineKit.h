#pragma once
// What every built-in routine is made of: the argument guard, arguments
// evaluated into records of their own, safe element reads, truncations that
// never overflow, and the result series. Internal to the built-in library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "formula/builtins/BuiltinSupport.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/Expression.h"

namespace builtin {

inline constexpr double X = kInvalidValue;

inline bool Valid(double v) { return v != kInvalidValue; }
// A condition value is true when it is neither invalid nor 0.
inline bool IsTrue(double v) { return v != kInvalidValue && v != 0.0; }

// Truncation toward zero into a 64-bit integer, saturating far outside any
// series index (NaN gives 0), so window and index arithmetic never overflows.
inline int64_t TruncSat(double v)
{
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    if (std::isnan(v))
        return 0;
    if (v >= kLimit)
        return static_cast<int64_t>(kLimit);
    if (v <= -kLimit)
        return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(v);
}

// Truncation to a 32-bit integer as the processor gives it: values outside
// the range (and NaN) become the indefinite integer -2147483648.
inline int32_t Trunc32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The number stored "as a byte": truncated toward zero, low 8 bits kept.
inline uint8_t AsByte(double v) { return static_cast<uint8_t>(static_cast<uint64_t>(TruncSat(v)) & 0xFF); }

// "Truncated true": not invalid, and the truncated integer's low 32 bits are not 0.
inline bool IsTruncatedTrue(double v)
{
    return v != kInvalidValue && (static_cast<uint64_t>(TruncSat(v)) & 0xFFFFFFFFu) != 0;
}

// The argument guard of the calling convention: an absent list, or one with
// fewer than minimum arguments, sets the status to 0. True when the call may go on.
inline bool GuardArguments(const CalcArgList* args, int32_t minimum, int32_t* status)
{
    if (args && args->GetSize() > 0 && args->GetSize() >= minimum)
        return true;
    if (status)
        *status = 0;
    return false;
}

inline ExprNode* ArgumentAt(const CalcArgList* args, int32_t i) { return args ? args->GetAt(i) : nullptr; }

// One argument evaluated into a temporary record made from the call's record
// (same data source and stock, no flags); the record frees what it owns when
// the routine returns.
class Operand {
public:
    explicit Operand(const ExprResult* parent) : m_record(parent) {}
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    double Evaluate(CExpression* formula, ExprNode* node)
    {
        m_value = (formula && node) ? formula->Evaluate(node, &m_record) : kInvalidValue;
        return m_value;
    }

    // An argument that is not there reads as the number 0.
    void SetNumber(double v) { m_value = v; }
    double Value() const { return m_value; }
    bool IsSeries() const { return m_record.series != nullptr; }
    const CalcValue* Series() const { return m_record.series; }
    int32_t Count() const { return m_record.series ? m_record.count : 0; }
    // Element i, or invalid outside the series: a shorter series (or none)
    // is never read past its end.
    double At(int64_t i) const
    {
        return (m_record.series && i >= 0 && i < m_record.count) ? m_record.series[i].value : kInvalidValue;
    }
    // Element i of the series, or the number itself when there is no series.
    double ValueAt(int64_t i) const { return IsSeries() ? At(i) : m_value; }
    // The value the library calls the "last value": the last element of a
    // series of at least two elements, otherwise the scalar.
    double LastValue() const { return Count() >= 2 ? m_record.series[m_record.count - 1].value : m_value; }
    int32_t FirstValid() const { return FirstValidIndex(Series(), Count()); }

    // Turns a number into a series of n equal elements, so that a number
    // given where a series is read stands for that number at every bar.
    bool Broadcast(int32_t n)
    {
        if (IsSeries() || n <= 0)
            return IsSeries();
        m_record.SetSize(n, CalcValue(m_value));
        return IsSeries();
    }

    ExprResult& Record() { return m_record; }

private:
    ExprResult m_record;
    double m_value = kInvalidValue;
};

// Sizes the call's result series to n invalid elements; false when there is
// no record or nothing could be allocated.
inline bool MakeSeries(ExprResult* result, int64_t n)
{
    if (!result || n <= 0 || n > std::numeric_limits<int32_t>::max())
        return false;
    result->SetSize(static_cast<int32_t>(n), CalcValue(kInvalidValue));
    return result->series != nullptr;
}

// Sizes the call's result series to n elements that the routine then
// writes, every one of them: no invalid fill first.
inline bool MakeSeriesToWrite(ExprResult* result, int64_t n)
{
    if (!result || n <= 0 || n > std::numeric_limits<int32_t>::max())
        return false;
    return result->SetSizeToWrite(static_cast<int32_t>(n));
}

// The two arguments of a window function: X and N evaluated in that order,
// at least one of them a series, the call's series sized to the longer (its
// length in count). A number X given with a series N stands for that number
// at every bar. False when there is nothing to compute. With toWrite the
// series is not filled first: the routine writes every element.
inline bool EvaluateWindowPair(CExpression* formula, ExprNode* xNode, ExprNode* nNode, ExprResult* result,
                               Operand& x, Operand& n, int32_t& count, bool toWrite = false)
{
    x.Evaluate(formula, xNode);
    n.Evaluate(formula, nNode);
    if (!x.IsSeries() && !n.IsSeries())
        return false;
    count = std::max(x.Count(), n.Count());
    if (!x.IsSeries() && !x.Broadcast(count))
        return false;
    return toWrite ? MakeSeriesToWrite(result, count) : MakeSeries(result, count);
}

// Running count of members that are valid and not 0: any window in one step.
// A window reaching past the series counts only the members it holds.
class TrueCounts {
public:
    explicit TrueCounts(const Operand& x) : m_prefix(static_cast<size_t>(x.Count()) + 1, 0)
    {
        for (int32_t k = 0; k < x.Count(); ++k)
            m_prefix[static_cast<size_t>(k) + 1] =
                m_prefix[static_cast<size_t>(k)] + (IsTrue(x.Series()[k].value) ? 1 : 0);
    }
    // The true members of [a, b].
    int64_t In(int64_t a, int64_t b) const
    {
        const int64_t last = std::min<int64_t>(b, static_cast<int64_t>(m_prefix.size()) - 2);
        const int64_t first = std::max<int64_t>(a, 0);
        return last < first ? 0 : m_prefix[static_cast<size_t>(last) + 1] - m_prefix[static_cast<size_t>(first)];
    }

private:
    std::vector<int64_t> m_prefix;
};

// The value of a routine that built (or meant to build) its series: the
// marker when the record holds one, else invalid, so that a marker never
// stands for a series that is not there.
inline CalcValue SeriesResult(const ExprResult* result)
{
    return (result && result->series) ? CalcValue(kSeriesMarker) : CalcValue(kInvalidValue);
}

// The value of one bar for a single-bar request: the argument is evaluated
// with the request's flag and bar; a node that still answers with a series
// gives its element at that bar.
double SingleBarValue(CExpression* formula, ExprNode* node, const ExprResult* request);

inline bool IsSingleBar(const ExprResult* result) { return result && result->TestFlags(kResultSingleBar); }

// Frees the element's attachment and attaches a fresh all-zero one of the
// kind; nullptr (and no attachment) when the host gives none.
CalcExtra* AttachRecord(CalcValue& element, uint8_t kind);

// The string of a quoted text argument ('...'), nullptr for any other node.
const CString* LiteralText(const ExprNode* node);

}  // namespace builtin
