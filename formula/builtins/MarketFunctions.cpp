// Values that do not come from the evaluated stock's bars: its share
// capital, real-time and finance values, the market index of its exchange,
// date texts, the sound signal, and the finance statements of a stock or of
// a user block.

#include <cstring>

#include "core/DateValues.h"
#include "core/FolderTable.h"
#include "formula/builtins/ExtensionRoutines.h"
#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/SoundSignal.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/StatementQueries.h"
#include "platform/base/PathMap.h"

namespace builtin {

namespace {

constexpr uint16_t kIndexRequestType = 0x0412;
constexpr const char* kDefaultIndexCode = "1A0001";

// DYNAINFO and FINANCE: one number argument, truncated toward zero.
bool NumberArgument(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, int32_t& n)
{
    if (!GuardArguments(args, 1, status))
        return false;
    ExprNode* node = args->GetAt(0);
    if (!node)
        return false;
    Operand value(result);
    n = Trunc32(value.Evaluate(formula, node));
    return true;
}

// The market index's field, aligned to the dates of the call's source: a
// data source of its own, made and destroyed per call.
CalcValue IndexField(CExpression* formula, ExprResult* result, int32_t fieldType)
{
    CQKDataSource* base = ResolveDataSource(result, formula);
    if (!base || !result)
        return X;
    OneStockRequest request{};
    request.type = kIndexRequestType;
    request.stock.Set(0, kDefaultIndexCode);
    CQKDataSource index(&request, kSourceDefaultOptions);
    // Shenzhen stocks read their own exchange's index.
    index.AttachIndexSource(base);
    index.LoadReferenceBars(CString());
    const CalcValue* series = index.GetSeries(fieldType);
    if (!series)
        return X;
    const int32_t count = index.GetBarCount();
    if (IsSingleBar(result)) {
        const int32_t i = result->barIndex;
        return (i >= 0 && i < count) ? series[i].value : X;
    }
    if (!MakeSeries(result, count))
        return X;
    for (int32_t i = 0; i < count; ++i)
        result->series[i].value = series[i].value;
    return kSeriesMarker;
}

// The text of a node that holds one (a quoted argument), or empty.
CString NodeText(const ExprNode* node)
{
    const CString* text = node ? node->GetText() : nullptr;
    return text ? *text : CString();
}

// The six code characters of a stock record.
CString CodeOf(const StockCode& stock)
{
    CString code = stock.GetCode();
    code.TrimRight();
    return code;
}

// An optional whole-number argument (0 when absent).
int32_t WholeArgument(CExpression* formula, CalcArgList* args, int32_t i, Operand& record)
{
    ExprNode* node = args->GetAt(i);
    return node ? Trunc32(record.Evaluate(formula, node)) : 0;
}

}  // namespace

TM_BUILTIN(FnCapital)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    return source ? source->GetTradableCapital() : CalcValue(X);
}

TM_BUILTIN(FnDynaInfo)
{
    int32_t n = 0;
    if (!NumberArgument(formula, args, result, status, n))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    return source ? source->GetDynaValue(n, 0, nullptr) : CalcValue(X);
}

TM_BUILTIN(FnFinance)
{
    int32_t n = 0;
    if (!NumberArgument(formula, args, result, status, n))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    return source ? source->GetFinanceValue(n) : CalcValue(X);
}

TM_BUILTIN(FnIndexA) { return IndexField(formula, result, kFieldAmount); }
TM_BUILTIN(FnIndexC) { return IndexField(formula, result, kFieldClose); }
TM_BUILTIN(FnIndexH) { return IndexField(formula, result, kFieldHigh); }
TM_BUILTIN(FnIndexL) { return IndexField(formula, result, kFieldLow); }
TM_BUILTIN(FnIndexO) { return IndexField(formula, result, kFieldOpen); }
TM_BUILTIN(FnIndexV) { return IndexField(formula, result, kFieldVolume); }

TM_BUILTIN(FnDateToStr)
{
    if (!GuardArguments(args, 1, status))
        return X;
    ExprNode* datesNode = args->GetAt(0);
    ExprNode* formatNode = args->GetAt(1);
    if (!formula || !result || !ResolveDataSource(result, formula) || !datesNode || !formatNode)
        return X;
    Operand dates(result);
    dates.Evaluate(formula, datesNode);
    const CString* format = LiteralText(formatNode);
    if (!format || !dates.IsSeries())
        return X;
    const int32_t count = dates.Count();
    if (!MakeSeries(result, count))
        return X;
    for (int32_t i = dates.FirstValid(); i < count; ++i) {
        const double v = dates.At(i);
        // A bar without a date gets no text (it would read as a date far off).
        if (!Valid(v))
            continue;
        CalcValue& element = result->series[i];
        CalcExtra* extra = element.ResetExtra(nullptr, true);
        if (!extra)
            continue;
        element.value = v;
        const auto code = static_cast<int32_t>(DateCodeOf(v) % 100000000u);
        const CTime time = DateToTime(nullptr, code, 0);
        if (time.GetTime() > 0)
            extra->SetText(time.Format(format->GetString()));
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnPlaySound)
{
    if (!GuardArguments(args, 2, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    ExprNode* conditionNode = args->GetAt(0);
    ExprNode* fileNode = args->GetAt(1);
    if (!source || !formula || !conditionNode || !fileNode || !result)
        return X;
    Operand condition(result);
    Operand file(result);
    condition.Evaluate(formula, conditionNode);
    file.Evaluate(formula, fileNode);
    const int32_t n = condition.Count();
    const CalcValue* open = source->GetSeries(kFieldOpen);
    const int32_t bars = source->GetBarCount();
    // A field loaded on its own may hold fewer elements than there are bars.
    if (n <= 0 || !open || bars <= 0 || CalcValueArrayCount(open) < bars || !IsTruncatedTrue(condition.At(n - 1)))
        return X;
    MakeSeries(result, n);
    const CString code = result->stock ? CodeOf(result->stock->stock) : CString();
    if (CheckSoundRepeat(open[bars - 1].value, source->GetPeriodCode(), code)) {
        const CString name = NodeText(fileNode);
        if (!name.IsEmpty())
            PlaySoundFile(CString(ToNativePath((GetFolderPath(FOLDER_SETTING) + name).str()).c_str()));
    }
    return X;
}

TM_BUILTIN(FnProfFinOn)
{
    if (!GuardArguments(args, 1, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || !formula || !result)
        return X;
    const CString item = NodeText(args->GetAt(0));
    Operand fromRecord(result), toRecord(result), dates(result), yearsRecord(result);
    int32_t from = WholeArgument(formula, args, 1, fromRecord);
    int32_t to = WholeArgument(formula, args, 2, toRecord);
    if (ExprNode* node = args->GetAt(3))
        dates.Evaluate(formula, node);
    const int32_t years = WholeArgument(formula, args, 4, yearsRecord);
    CString code = NodeText(args->GetAt(5));
    CString block;
    if (const StockRecord* stock = result->stock) {
        from = stock->first;
        to = stock->second;
        code = CodeOf(stock->stock);
        block = stock->GetName();
    }
    if (!block.IsEmpty())
        QueryBlockStatementItem(*source, item, block, from, to, &dates.Record(), years, result, 0);
    else
        QueryStatementItem(*source, item, code, from, to, &dates.Record(), years, result);
    // A query that found nothing leaves no series: the value is then
    // invalid, never a marker that stands for no series.
    return SeriesResult(result);
}

TM_BUILTIN(FnBlockCalc)
{
    if (!GuardArguments(args, 1, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || !formula || !result)
        return X;
    const CString item = NodeText(args->GetAt(0));
    CString block = NodeText(args->GetAt(1));
    const StockRecord* stock = result->stock;
    if (block.IsEmpty() && stock)
        block = stock->GetName();
    Operand fromRecord(result), toRecord(result), dates(result), yearsRecord(result), optionRecord(result);
    int32_t from = WholeArgument(formula, args, 2, fromRecord);
    int32_t to = WholeArgument(formula, args, 3, toRecord);
    if (stock) {
        from = stock->first;
        to = stock->second;
    }
    if (ExprNode* node = args->GetAt(4))
        dates.Evaluate(formula, node);
    const int32_t years = WholeArgument(formula, args, 5, yearsRecord);
    const int32_t option = WholeArgument(formula, args, 6, optionRecord);
    if (block.IsEmpty())
        return X;
    QueryBlockStatementItem(*source, item, block, from, to, &dates.Record(), years, result, option);
    return SeriesResult(result);
}

}  // namespace builtin
