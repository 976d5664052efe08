/*
 * Tests a screening condition against one stock and keeps what it finds in the item: the lines,
 * the signals and the number of tests that held. The request bytes must be prepared before the
 * first stock. An instant field is then read from the data source and compared as a number, while
 * a formula condition has its bars read and loaded, its outputs calculated and RunComparison
 * applied to the lines. The data source, the formula copies, the next column id and the history
 * mode come from CalcContext. Signals are only ever appended here, so clearing them between stocks
 * is up to the caller.
 */
#include "reports/calc/ConditionEvaluation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "comm/local/KLineRequest.h"
#include "comm/local/QKDisk.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"

namespace {

constexpr uint32_t kRankingKey = kValueOutputLine;  // 0x200000: the output makes a column
constexpr int32_t kFirstQuoteField = 10000;
constexpr int32_t kLastQuoteField = 10151;

bool Valid(double v) { return v != kInvalidValue; }

bool HasValues(const IndicatorLine* line) { return line && line->series && line->count > 0; }

// Only the low byte of the item's type selects the formula type, so 0x0102 gives 2.
uint8_t FormulaType(const ConditionItem& item) { return static_cast<uint8_t>(item.type & 0xFF); }

// The run's own compiled copy of a formula of the table: made at the first
// use in a run, kept until the run clears its groups.
CExpression* RunFormula(const CString& name, uint8_t type)
{
    BatchCalcContext& context = CalcContext();
    CString upper = name;
    upper.MakeUpper();
    if (!context.tables[0])
        return nullptr;
    CString key;
    // The name is upper-cased and joined with the type, so "ma" and "MA" of type 1 share the copy
    // under "MA#1", while type 2 gets its own.
    key.Format("%s#%d", upper.GetString(), static_cast<int>(type));
    if (auto it = context.usedFormulas.find(key); it != context.usedFormulas.end())
        return it->second.get();
    CValue* entry = nullptr;
    CExpValue* value = nullptr;
    CExpression* table = nullptr;
    if (LookupFormula(context.tables[0], upper, type, entry) && (value = CExpValue::FromValue(entry)))
        table = value->GetFormula();
    std::unique_ptr<CExpression> copy;
    if (table) {
        // Copying reads the table's own formula and compiling works against the shared tables, so
        // both happen under the one lock the whole program uses for this.
        std::lock_guard<std::mutex> guard(FormulaCompileLock());
        copy = std::make_unique<CExpression>(context.tables[0], context.tables[1], context.tables[2]);
        copy->CopyFrom(table);
        // A nonzero result from Compile is a failure. A copy without locals has no outputs to
        // bind, so it is dropped in the same way and the caller gets null.
        if (copy->Compile() != 0 || !copy->GetLocals())
            copy.reset();
    }
    // The plain pointer is taken before the move. The context owns the copy, so the pointer is
    // good only until usedFormulas lets go of it.
    CExpression* made = copy.get();
    // A formula that is missing or broken is looked up once per run too.
    context.usedFormulas[key] = std::move(copy);
    return made;
}

// Finds an output by name whatever the case of the name. An empty name gives null, which is how a
// condition without a second line ends up compared with a number.
CValue* OutputNamed(CExpression* formula, const CString& name)
{
    CSymbolMap* locals = formula ? formula->GetLocals() : nullptr;
    if (!locals || name.IsEmpty())
        return nullptr;
    CString upper = name;
    upper.MakeUpper();
    CValue* output = nullptr;
    return locals->Lookup(upper, output) ? output : nullptr;
}

void SendColumnNotice(ResultColumns& columns, int32_t endId, int32_t firstId)
{
    if (!TargetExists())
        return;
    ColumnNotice notice;
    notice.endId = endId;
    notice.firstId = firstId;
    notice.columns = &columns;
    SendToTarget(kCalcNewColumns, reinterpret_cast<LPARAM>(&notice));
}

// The value a formula comparison reads at a bar: the compared line's, or
// the number the condition gives.
double Operand(const IndicatorLine* line, const CString& text, int32_t bar)
{
    // A bound line takes precedence over the text, and a bar outside it is invalid. Without a line
    // the text is read as a number, and an empty text reads as 0.
    if (line)
        return bar >= 0 && bar < line->count ? line->series[bar].value : kInvalidValue;
    return std::atof(text.GetString());
}

const CalcValue* DateSeries()
{
    CQKDataSource* source = CalcContext().source.get();
    return source ? source->GetSeries(kFieldDate) : nullptr;
}

int32_t DateAt(const CalcValue* dates, int32_t bar) { return static_cast<int32_t>(dates[bar].value); }

// The comparison of kinds 0 to 5 at one bar of the main line.
bool CompareAt(int kind, const ConditionItemState& item, int32_t bar)
{
    const ConditionItem& c = *item.condition;
    const double main = item.mainLine->series[bar].value;
    // Both sides must be valid at this bar. kInvalidValue is an ordinary double, and without the
    // check below it would be compared like a price.
    const double v1 = Operand(item.value1Line, c.op.value1, bar);
    if (!Valid(main) || !Valid(v1))
        return false;
    switch (kind) {
    case kCompareAbove: return main > v1;
    case kCompareBelow: return main < v1;
    case kCompareEqual: return main == v1;
    case kCompareBetween: {
        const double v2 = Operand(item.value2Line, c.op.value2, bar);
        // The two bounds may come in either order and are themselves excluded: with 10 and 5, a
        // value of 7 holds but 5 and 10 do not.
        return Valid(v2) && ((v1 < main && main < v2) || (v2 < main && main < v1));
    }
    case kCompareCrossUp:
    case kCompareCrossDown: {
        if (bar < 1)
            return false;
        const double before = item.mainLine->series[bar - 1].value;
        const double v1Before = Operand(item.value1Line, c.op.value1, bar - 1);
        if (!Valid(before) || !Valid(v1Before))
            return false;
        // Both bars are compared strictly. Against a constant 10, a line going from 9 to 11
        // crosses up, but one going from 10 to 11 does not, because it was not below before.
        return kind == kCompareCrossUp ? (before < v1Before && main > v1) : (before > v1Before && main < v1);
    }
    default: return false;
    }
}

bool TrueAt(const IndicatorLine* line, int32_t bar)
{
    if (!HasValues(line) || bar < 0 || bar >= line->count)
        return false;
    const double v = line->series[bar].value;
    // Anything valid and nonzero counts as true, negative values included.
    return Valid(v) && v != 0.0;
}

// How many tests hold at one bar: 0 or 1, kind 9 up to 2 (enter, exit).
int HoldsAt(int kind, const ConditionItemState& item, int32_t bar)
{
    switch (kind) {
    case kCompareFormulaTrue:
    case kCompareFormulaTrueToo: return TrueAt(item.mainLine, bar) ? 1 : 0;
    case kCompareTradingSystem: return (TrueAt(item.mainLine, bar) ? 1 : 0) + (TrueAt(item.value1Line, bar) ? 1 : 0);
    default: return CompareAt(kind, item, bar) ? 1 : 0;
    }
}

// Compares a single number, so there is no line and no earlier bar to look at; the crossing and
// formula kinds fall to the default and never hold.
int CompareInstantField(int kind, ConditionItemState& item, const char* text)
{
    const ConditionItem& c = *item.condition;
    const double value = std::atof(text);
    const double v1 = std::atof(c.op.value1.GetString());
    bool holds = false;
    switch (kind) {
    case kCompareAbove: holds = value > v1; break;
    case kCompareBelow: holds = value < v1; break;
    case kCompareEqual: holds = value == v1; break;
    case kCompareBetween: {
        const double v2 = std::atof(c.op.value2.GetString());
        holds = (v1 < value && value < v2) || (v2 < value && value < v1);
        break;
    }
    default: break;
    }
    if (!holds)
        return 0;
    // Date and bar of -1 mark a signal that belongs to no bar. FindSignalForDate accepts it for
    // every date, and BuildBarSnapshot returns null for it.
    AddSignal(item, -1, -1);
    return 1;
}

// Returns how many tests held: at the last bar only, or summed over the bars in history mode. A
// signal is added for each one when the dates are available.
int CompareFormula(int kind, ConditionItemState& item, int32_t barCount)
{
    ConditionItem& c = *item.condition;
    // The default names must be in place before the evaluation below, since that binds the outputs
    // by name the first time and does not look at the names again.
    if (kind == kCompareTradingSystem) {
        // The enter line drives, the exit line is compared beside it.
        if (c.lineName.IsEmpty())
            c.lineName = "ENTERLONG";
        if (c.op.value1.IsEmpty())
            c.op.value1 = "EXITLONG";
    }
    const int32_t last = EvaluateConditionFormula(item, 0, barCount);
    // The evaluation returns the index of the last bar, or -1 when it fails. A single bar gives 0
    // and is turned away too, so a formula condition needs at least two bars.
    if (last <= 0 || !HasValues(item.mainLine))
        return 0;
    // A value that names an output must have a calculated line. Otherwise Operand would find no
    // values, or for a missing line fall back to reading the output's name as a number.
    if ((item.value1Output && !HasValues(item.value1Line)) || (item.value2Output && !HasValues(item.value2Line)))
        return 0;
    const CalcValue* dates = DateSeries();
    if (!CalcContext().historyMode) {
        if (last >= item.mainLine->count)
            return 0;
        const int holds = HoldsAt(kind, item, last);
        if (holds == 0)
            return 0;
        // A signal needs a date, so none is added without the date series. Only
        // kCompareFormulaTrue still reports a match then.
        if (!dates)
            return kind == kCompareFormulaTrue ? 1 : 0;
        // When the enter and exit lines are both true at the bar, it gets two signals with the
        // same date.
        for (int k = 0; k < holds; ++k)
            AddSignal(item, DateAt(dates, last), last);
        return holds;
    }
    int count = 0;
    // A crossing reads the bar before, so its first possible bar is 1.
    const int32_t first = (kind == kCompareCrossUp || kind == kCompareCrossDown) ? 1 : 0;
    // The end is one past the last bar but never beyond the line: with last at 99 and a line of 80
    // values, bars up to 79 are tested.
    const int32_t end = std::min(last + 1, item.mainLine->count);
    for (int32_t bar = first; bar < end; ++bar) {
        const int holds = HoldsAt(kind, item, bar);
        for (int k = 0; k < holds; ++k) {
            if (dates)
                AddSignal(item, DateAt(dates, bar), bar);
            ++count;
        }
    }
    return count;
}

// The line sized for n bars, every value invalid. An array long enough is
// kept: the stocks of a scan differ a little in their bar counts, and a new
// array per stock costs more than the evaluation of a short formula.
void SizeLine(ConditionItemState& item, size_t index, IndicatorLine& line, int32_t n)
{
    if (item.lineCapacity.size() < item.lines.size())
        item.lineCapacity.resize(item.lines.size(), 0);
    // The capacity is kept apart from the line's count, which shrinks with the stock. After stocks
    // of 300 and 250 bars the count is 250 and the capacity 300, so a stock of 280 reuses the
    // array.
    int32_t& capacity = item.lineCapacity[index];
    if (!line.series || n > capacity) {
        line.ResizeSeries(n, -1);
        // If the resize left no array, 0 is recorded and the next call allocates again.
        capacity = line.series ? line.count : 0;
        return;
    }
    line.count = n;
    // The array still holds the previous stock's values, and the calculation stores only valid
    // ones, so old values would show through wherever this stock has none.
    for (int32_t i = 0; i < n; ++i)
        line.series[i].value = kInvalidValue;
}

// One output over the stock's n bars into the item's line. When the line
// covers all the source's bars, the line gives its array back and takes the
// evaluation's own: no fill before and no copy after, two passes over every
// line of every stock that the plain way costs.
void CalculateOutput(ConditionItemState& item, size_t index, CValue* output, IndicatorLine& line, int32_t n)
{
    const CQKDataSource* source = CalcContext().source.get();
    if (source && source->GetBarCount() == n) {
        line.ResizeSeries(0, line.count);
        output->CalculateLine(&line, 0, 0, nullptr, nullptr);
        // The quick way counts only if the line came back with exactly n values; in any other case
        // the code goes on to the sized way below.
        if (line.series && line.count == n) {
            if (item.lineCapacity.size() < item.lines.size())
                item.lineCapacity.resize(item.lines.size(), 0);
            // The line now has a different array, of n values. If an older, larger capacity stayed
            // recorded, a later SizeLine could keep this array and write past its end.
            item.lineCapacity[index] = n;
            return;
        }
    }
    // A window shorter than the bars, or an output without a series: the
    // line is sized to the window and takes the valid values.
    SizeLine(item, index, line, n);
    output->CalculateLine(&line, 0, n, nullptr, nullptr);
}

OneStockRequest SourceRequest(const ConditionItemState& item)
{
    // The offsets must agree with the writers: PrepareItemRequest fills bytes 0 and 16 and leaves
    // those at 8 zero, and the evaluating functions put the stock code at 32. The bytes are copied
    // because the request is a plain buffer, not a structure.
    OneStockRequest request;
    std::memcpy(&request.type, item.request, 2);
    std::memcpy(&request.current, item.request + 8, sizeof request.current);
    std::memcpy(&request.count, item.request + 16, 2);
    std::memcpy(&request.stock, item.request + 32, sizeof request.stock);
    return request;
}

}  // namespace

std::mutex& FormulaCompileLock()
{
    static std::mutex lock;
    return lock;
}

ThreadSourceScope::ThreadSourceScope(CQKDataSource* source) { SetThreadDataSource(source); }

// The destructor clears the thread's source and does not bring back an earlier one, so scopes must
// not be nested: the outer one would go on without a source.
ThreadSourceScope::~ThreadSourceScope() { SetThreadDataSource(nullptr); }

// ---- result columns ----------------------------------------------------

int32_t ResultColumns::AddColumn(int32_t id, const CString& title)
{
    definitions.push_back({id, title});
    return id;
}

void ResultColumns::SetColumnNumber(int32_t id, double value) { numbers[id].value = value; }

void ResultColumns::SetColumnText(int32_t id, const CString& text) { texts[id] = text; }

// Empties the values but keeps the definitions and the map entries, so the columns stay defined
// while no value carries over to the next use.
void ResultColumns::ResetColumnValues()
{
    for (auto& [id, number] : numbers)
        number = CalcValue();
    for (auto& [id, text] : texts)
        text.Empty();
}

void ResultColumns::ClearColumns()
{
    definitions.clear();
    numbers.clear();
    texts.clear();
}

// Numbers the definitions from the context's next free id and writes the ids back to the caller.
// With the next id at 500, three definitions get 500 to 502, and the notice carries 500 as first
// and 503 as end.
void DefineResultColumns(ResultColumns& columns, std::vector<ResultColumns::Definition>& definitions)
{
    BatchCalcContext& context = CalcContext();
    const int32_t first = context.nextColumnId;
    for (ResultColumns::Definition& definition : definitions) {
        definition.id = context.nextColumnId++;
        columns.AddColumn(definition.id, definition.title);
    }
    SendColumnNotice(columns, context.nextColumnId, first);
}

void DefineReportColumns(ResultColumns& columns, std::vector<ReportColumnDef>& definitions)
{
    std::vector<ResultColumns::Definition> made;
    for (const ReportColumnDef& definition : definitions)
        made.push_back({definition.id, definition.caption});
    DefineResultColumns(columns, made);
    // The ids are returned by position, which relies on the made list having the same order as the
    // caller's.
    for (size_t i = 0; i < definitions.size(); ++i)
        definitions[i].id = made[i].id;
}

// The ids are the caller's own, and the context's next id does not move. An empty list still sends
// a notice, with 0 for both ids.
void DefineResultColumnsKeepIds(ResultColumns& columns, const std::vector<ResultColumns::Definition>& definitions)
{
    for (const ResultColumns::Definition& definition : definitions)
        columns.AddColumn(definition.id, definition.title);
    const int32_t last = definitions.empty() ? 0 : definitions.back().id;
    SendColumnNotice(columns, last, definitions.empty() ? 0 : definitions.front().id);
}

// ---- items ---------------------------------------------------------------

ConditionItemState::ConditionItemState(ConditionItem* item) : condition(item) {}
ConditionItemState::~ConditionItemState() = default;

bool PrepareItemRequest(ConditionItemState& item)
{
    int16_t multiplier = 1;
    uint16_t base = 0;
    if (!item.condition || !GetPeriodInfo(item.condition->period, &multiplier, &base, nullptr, nullptr))
        return false;
    // This also wipes the stock code at byte 32, so a stock has to be written after the
    // preparation. When the period is unknown the function has already returned and the old
    // request is untouched.
    std::memset(item.request, 0, sizeof item.request);
    const uint16_t type = 0x0402;
    const int16_t subField = 3;
    std::memcpy(item.request, &type, 2);
    std::memcpy(item.request + 16, &subField, 2);
    std::memcpy(item.request + 20, &multiplier, 2);
    std::memcpy(item.request + 30, &base, 2);
    item.optionMask = 1;
    return true;
}

bool PrepareItemRequestOrDays(ConditionItemState& item)
{
    constexpr uint16_t kDayPeriod = 6;
    // The result is true if the first preparation worked and false if there is no condition; only
    // an unknown period goes on to the fallback.
    if (PrepareItemRequest(item) || !item.condition)
        return item.condition != nullptr;
    // The fallback is written into the condition itself, so everything that reads its period later
    // sees days as well.
    item.condition->period = kDayPeriod;
    return PrepareItemRequest(item);
}

// With flags 0 this only looks an output up by name. With bit 1 set it also gives the flagged
// outputs their titles and column ids; any nonzero flags set up one line for each output.
CValue* BindFormulaOutput(ConditionItemState& item, const CString& lineName, int flags)
{
    if (!item.condition)
        return nullptr;
    CExpression* formula = RunFormula(item.condition->formulaName, FormulaType(*item.condition));
    item.formula = formula;
    if (!formula)
        return nullptr;
    if (flags == 0)
        return OutputNamed(formula, lineName);
    CSymbolMap* locals = formula->GetLocals();
    const int32_t outputs = locals->GetOrderSize();
    if (outputs <= 0) {
        item.lines.clear();
        return nullptr;
    }
    BatchCalcContext& context = CalcContext();
    // Lines and column ids are both indexed by the output's place in the formula, and 0 means no
    // column. If the first and third of three outputs are flagged and the next id is 11324, the
    // ids are 11324, 0 and 11325.
    item.lines.resize(static_cast<size_t>(outputs));
    item.columnIds.assign(static_cast<size_t>(outputs), 0);
    bool columnsAdded = false;
    const int32_t firstId = context.nextColumnId;
    for (int32_t i = 0; i < outputs; ++i) {
        auto& line = item.lines[static_cast<size_t>(i)];
        if (!line)
            line = std::make_unique<IndicatorLine>();
        line->source = context.source.get();
        CValue* output = locals->GetOrderAt(i);
        if ((flags & 1) && output && (output->GetFlags() & kRankingKey)) {
            const CString name = locals->FindKeyOf(output);
            CString title = formula->GetName();
            // An output DIF of a formula MACD is titled "MACD.DIF"; one named NONE leaves just
            // "MACD".
            if (name.CompareNoCase("NONE") != 0)
                title += "." + name;
            line->name = title;
            if (item.columns) {
                item.columns->AddColumn(context.nextColumnId, title);
                columnsAdded = true;
            }
            // A flagged output uses up an id even when the item has no columns to add it to.
            item.columnIds[static_cast<size_t>(i)] = context.nextColumnId++;
        }
    }
    // One notice after the loop covers all the new columns together.
    if ((flags & 1) && item.columns && columnsAdded)
        SendColumnNotice(*item.columns, context.nextColumnId, firstId);
    if (!lineName.IsEmpty())
        return OutputNamed(formula, lineName);
    // Without a line name, the formula's last output is the main one.
    return locals->GetOrderAt(outputs - 1);
}

void BindConditionFormula(ConditionItemState& item)
{
    if (item.bound || !item.condition)
        return;
    const ConditionItem& c = *item.condition;
    // The main output is bound first, because only this call sets up the lines and column ids; the
    // other two are mere lookups in the same compiled copy.
    item.mainOutput = BindFormulaOutput(item, c.lineName, 1);
    item.value1Output = BindFormulaOutput(item, c.op.value1, 0);
    item.value2Output = BindFormulaOutput(item, c.op.value2, 0);
    // Set even when an output was not found, so a missing formula or name is not looked for again
    // with every stock.
    item.bound = 1;
}

// Calculates the formula over the bars from start and returns the index of the last one within
// that window, or -1 if nothing could be calculated. For 250 bars from 0 the result is 249.
int EvaluateConditionFormula(ConditionItemState& item, int32_t start, int32_t barCount)
{
    BindConditionFormula(item);
    // Cleared first, so that a failed evaluation does not leave the previous stock's lines to be
    // compared.
    item.mainLine = item.value1Line = item.value2Line = nullptr;
    if (!item.mainOutput || !item.formula)
        return -1;
    const int32_t n = barCount - start;
    if (n < 1)
        return -1;
    CSymbolMap* locals = item.formula->GetLocals();
    const int32_t outputs = std::min<int32_t>(locals->GetOrderSize(), static_cast<int32_t>(item.lines.size()));
    for (int32_t i = 0; i < outputs; ++i) {
        IndicatorLine* line = item.lines[static_cast<size_t>(i)].get();
        CValue* output = locals->GetOrderAt(i);
        if (!output)
            continue;
        // These are separate tests rather than a chain, because one output can be the main line
        // and a compared value at once. Outputs that no test reads are calculated too, as they may
        // fill a column.
        if (output == item.mainOutput)
            item.mainLine = line;
        if (output == item.value1Output)
            item.value1Line = line;
        if (output == item.value2Output)
            item.value2Line = line;
        CalculateOutput(item, static_cast<size_t>(i), output, *line, n);
        const int32_t column = i < static_cast<int32_t>(item.columnIds.size()) ? item.columnIds[static_cast<size_t>(i)] : 0;
        if (item.columns && column != 0 && (output->GetFlags() & kRankingKey) && HasValues(line)) {
            const double last = line->series[line->count - 1].value;
            // An invalid last value leaves the column's number as it was, so the columns have to
            // be reset between stocks.
            if (Valid(last))
                item.columns->SetColumnNumber(column, last);
        }
    }
    // The engine's lines borrow the item's: none may keep pointing into them.
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i)
        if (auto* value = CExpValue::FromValue(locals->GetOrderAt(i)))
            value->GetRange() = LineRange{};
    return n - 1;
}

int RunComparison(ConditionItemState& item, const char* valueText, int32_t barCount)
{
    if (!item.condition)
        return 0;
    const int kind = static_cast<int8_t>(item.condition->op.code);
    // Kinds 0 to 5 and 8 to 10 pass. The code is read as a signed byte, so 128 and above turn
    // negative and are refused as well.
    if (kind < 0 || kind > 10 || kind == 6 || kind == 7)
        return 0;
    try {
        if (FormulaType(*item.condition) == kInstantFieldType)
            return valueText ? CompareInstantField(kind, item, valueText) : 0;
        return CompareFormula(kind, item, barCount);
    } catch (...) {
        // An exception during the evaluation counts as no match and goes no further, so the caller
        // can carry on with the next stock.
        return 0;
    }
}

int EvaluateInstantField(ConditionItemState& item, const CStockInfo* stock, bool quoteFields)
{
    item.result = 0;
    BatchCalcContext& context = CalcContext();
    if (!item.condition || !stock || !context.source)
        return 0;
    // The stock must be in the request before SourceRequest copies it out below.
    std::memcpy(item.request + 32, &stock->m_code, sizeof stock->m_code);
    CQKDataSource& source = *context.source;
    ThreadSourceScope scope(&source);
    const OneStockRequest request = SourceRequest(item);
    const int32_t field = std::atoi(item.condition->lineName.GetString());
    source.SetStock(&request, item.condition->period);
    CalcValue value;
    // The line name holds the field's number as text. Fields 10000 to 10151 come from the live
    // quote when the caller allows it; all others are read from the finance block, loaded just
    // before.
    if (quoteFields && field >= kFirstQuoteField && field <= kLastQuoteField) {
        value = source.GetDynaValue(field, 0, nullptr);
    } else {
        source.LoadFinanceBlock(&stock->m_code);
        value = source.GetFinanceItem(field);
    }
    if (value.value == kNoValue)
        return 0;
    CString text;
    // Rounding to three decimals decides what counts as equal: 10.5004 becomes "10.500" and equals
    // a condition value of 10.5.
    text.Format("%.3f", value.value);
    item.result = RunComparison(item, text.GetString(), 0);
    return item.result;
}

int LoadItemBars(ConditionItemState& item, const CStockInfo* stock, const KLineRecord* bars, int count)
{
    BatchCalcContext& context = CalcContext();
    if (!item.condition || !stock || !context.source || !bars || count < 1)
        return 0;
    std::memcpy(item.request + 32, &stock->m_code, sizeof stock->m_code);
    CQKDataSource& source = *context.source;
    uint16_t base = 0;
    std::memcpy(&base, item.request + 30, 2);
    // The source is reused from stock to stock, so both flags are cleared before the one matching
    // the request's base period is set. A base of 0 counts as days.
    source.ClearFlags(kSourceDayBars | kSourceMinuteBars);
    source.SetFlags(base == 0 || base == BASE_PERIOD_DAY ? kSourceDayBars : kSourceMinuteBars);
    const OneStockRequest request = SourceRequest(item);
    source.SetStock(&request, item.condition->period);
    // A source that loads the finance block with the bars would ask the
    // host for it twice: a round trip to the user-interface thread each.
    if (!source.TestRootFlags(kSourceFinance))
        source.LoadFinanceBlock(&stock->m_code);
    const int16_t unit = GetStockPriceUnit(&stock->m_code);
    // A price unit that is zero or negative is replaced by 1.
    source.LoadBars(bars, count, 1, 1, 0, unit > 0 ? unit : 1, GetPriceDecimals(&stock->m_code), kFieldAllOnDemand, 0);
    return count;
}

int EvaluateItemOnBars(ConditionItemState& item, const CStockInfo* stock, const KLineRecord* bars, int count)
{
    item.result = 0;
    if (LoadItemBars(item, stock, bars, count) < 1)
        return 0;
    // The engine finds its data through the thread's source, so it is set for the whole comparison
    // and cleared on return.
    ThreadSourceScope scope(CalcContext().source.get());
    item.result = RunComparison(item, nullptr, count);
    return item.result;
}

int EvaluateConditionItem(ConditionItemState& item, const CStockInfo* stock, bool exactRights)
{
    item.result = 0;
    BatchCalcContext& context = CalcContext();
    if (!item.condition || !stock || !context.source || !context.disk)
        return 0;
    if (FormulaType(*item.condition) == kInstantFieldType)
        return EvaluateInstantField(item, stock, true);
    std::memcpy(item.request + 32, &stock->m_code, sizeof stock->m_code);
    KLineBuffer* bars = context.disk->ReadKLine(item.request, sizeof item.request, 1, exactRights ? kScreenExactRights : 0);
    if (!bars || bars->m_nCount < 1)
        return 0;
    return EvaluateItemOnBars(item, stock, bars->m_pRecords, bars->m_nCount);
}

// Gives the main line's value at the last bar without comparing anything, so the item's result and
// signals stay as they are. Fewer than two bars give kInvalidValue.
double MainValueOnBars(ConditionItemState& item, const CStockInfo* stock, const KLineRecord* bars, int count)
{
    if (LoadItemBars(item, stock, bars, count) < 1)
        return kInvalidValue;
    ThreadSourceScope scope(CalcContext().source.get());
    const int32_t last = EvaluateConditionFormula(item, 0, count);
    if (last <= 0 || !HasValues(item.mainLine) || last >= item.mainLine->count)
        return kInvalidValue;
    return item.mainLine->series[last].value;
}

// ---- signals and bars ----------------------------------------------------

void AddSignal(ConditionItemState& item, int32_t date, int32_t bar) { item.signals.push_back({date, bar}); }

const ConditionSignal* FindSignalForDate(const ConditionSignal& signal, const SignalArray& signals)
{
    // The search runs from the back, so of several signals with the same date the one added last
    // is returned.
    for (auto it = signals.rbegin(); it != signals.rend(); ++it)
        if (it->date == signal.date || (it->date == -1 && it->bar == -1))
            return &*it;
    return nullptr;
}

std::unique_ptr<BarSnapshot> BuildBarSnapshot(const ConditionSignal& signal)
{
    CQKDataSource* source = CalcContext().source.get();
    if (!source || signal.bar < 0 || signal.bar >= source->GetBarCount())
        return nullptr;
    const int32_t fields[] = {kFieldDate, kFieldOpen, kFieldHigh, kFieldLow, kFieldClose, kFieldAmount, kFieldVolume};
    const CalcValue* series[7] = {};
    for (int i = 0; i < 7; ++i)
        if (!(series[i] = source->GetSeries(fields[i])))
            return nullptr;
    auto snapshot = std::make_unique<BarSnapshot>();
    const int32_t bar = signal.bar;
    for (int i = 0; i < 7; ++i)
        snapshot->values[i] = static_cast<float>(series[i][bar].value);
    // Slots 8 and 9 take the close and the high of the bar before. The first bar has none, so they
    // keep the values a new snapshot starts with.
    if (bar > 0) {
        snapshot->values[8] = static_cast<float>(series[4][bar - 1].value);
        snapshot->values[9] = static_cast<float>(series[2][bar - 1].value);
    }
    return snapshot;
}

// The bars must be in ascending date order. For dates 10, 20 and 30, asking for 20 gives 1. Asking
// for 25 gives 1 in mode 0, the bar before, and 2 in other modes, the bar after. Asking for 5
// gives -1 in mode 0 and otherwise 0, and 35 gives -1 in every mode.
int FindBarIndex(int32_t date, int mode, const KLineRecord* bars, int count)
{
    if (!bars || count <= 0)
        return -1;
    const KLineRecord* end = bars + count;
    const KLineRecord* at =
        std::lower_bound(bars, end, date, [](const KLineRecord& bar, int32_t d) { return bar.m_nDate < d; });
    if (at != end && at->m_nDate == date)
        return static_cast<int>(at - bars);
    if (mode == 0)
        return (at == bars || at == end) ? -1 : static_cast<int>(at - bars) - 1;
    if (at == end)
        return -1;
    return static_cast<int>(at - bars);
}

int FindBarLowerBound(int32_t date, const KLineRecord* bars, int count)
{
    if (!bars || count <= 0)
        return -1;
    const KLineRecord* at =
        std::lower_bound(bars, bars + count, date, [](const KLineRecord& bar, int32_t d) { return bar.m_nDate < d; });
    // A date after the last bar gives count itself, which is not a valid index, so the caller must
    // check for it; -1 is returned only when there are no bars.
    return static_cast<int>(at - bars);
}
