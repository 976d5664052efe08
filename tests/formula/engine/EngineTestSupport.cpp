/*
 * Builds the small world the engine tests run in: raw bar records, a handful of built-in
 * functions, and helpers that compile a formula and return its lines as plain doubles. Closing
 * prices become Bar values, then packed bytes, then series in the fixture's data source, which the
 * CLOSE and OPEN routines read back. A routine either returns a number, or puts a series into its
 * result record and returns kSeriesMarker. Run computes a compiled formula's locals in order and
 * copies each line out before the line objects are freed.
 */
#include "tests/formula/engine/EngineTestSupport.h"

#include <cstring>

#include "core/HostAlloc.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"

namespace engine_test {

// Each field is a 4-byte word at a fixed offset, date at 0 up to net value at 28. The buffer
// starts zeroed, so any bytes of a record beyond these words stay 0.
std::vector<uint8_t> MakeBars(const std::vector<Bar>& bars)
{
    std::vector<uint8_t> bytes(bars.size() * kBarRecordSize, 0);
    for (size_t i = 0; i < bars.size(); ++i) {
        uint8_t* out = bytes.data() + i * kBarRecordSize;
        const Bar& b = bars[i];
        std::memcpy(out + 0, &b.date, 4);
        std::memcpy(out + 4, &b.open, 4);
        std::memcpy(out + 8, &b.high, 4);
        std::memcpy(out + 12, &b.low, 4);
        std::memcpy(out + 16, &b.close, 4);
        std::memcpy(out + 20, &b.amount, 4);
        std::memcpy(out + 24, &b.volume, 4);
        std::memcpy(out + 28, &b.netValue, 4);
    }
    return bytes;
}

// A null series gives an empty vector whatever the count, so callers need no check of their own.
std::vector<double> Values(const CalcValue* series, int32_t count)
{
    std::vector<double> out;
    for (int32_t i = 0; series && i < count; ++i)
        out.push_back(series[i].value);
    return out;
}

namespace {

// The source in the result record wins over the formula's own, and the default source is the last
// resort. It may be null too, so Field checks for that.
CQKDataSource* SourceOf(CExpression* formula, ExprResult* result)
{
    if (result && result->source)
        return result->source;
    if (formula && formula->GetDataSource())
        return formula->GetDataSource();
    return GetDefaultDataSource();
}

CalcValue Field(CExpression* formula, ExprResult* result, int32_t type)
{
    CQKDataSource* source = SourceOf(formula, result);
    CalcValue* series = source ? source->GetSeries(type) : nullptr;
    // A series can only be handed back through the result record, so without one the answer is
    // invalid even if the data exists.
    if (!series || !result)
        return kInvalidValue;
    // In single-bar mode the caller wants one number, so the bar index is checked against the bar
    // count and that element is returned instead of the series.
    if (result->TestFlags(kResultSingleBar)) {
        if (result->barIndex < 0 || result->barIndex >= source->GetBarCount())
            return kInvalidValue;
        return series[result->barIndex].value;
    }
    result->Borrow(series, source->GetBarCount());
    return kSeriesMarker;
}

CalcValue CloseRoutine(CExpression* f, CalcArgList*, ExprResult* r, int32_t*) { return Field(f, r, kFieldClose); }
CalcValue OpenRoutine(CExpression* f, CalcArgList*, ExprResult* r, int32_t*) { return Field(f, r, kFieldOpen); }
CalcValue TwoRoutine(CExpression*, CalcArgList*, ExprResult*, int32_t*) { return 2.0; }
CalcValue ColorRoutine(CExpression*, CalcArgList*, ExprResult*, int32_t*) { return 255.0; }

// A status of 0 signals refusal. The 5.0 is returned all the same, so a caller that ignores the
// status gives itself away.
CalcValue RefuseRoutine(CExpression*, CalcArgList*, ExprResult*, int32_t* status)
{
    *status = 0;
    return 5.0;
}

CalcValue ArgCountRoutine(CExpression*, CalcArgList* args, ExprResult*, int32_t*)
{
    return static_cast<double>(args ? args->GetSize() : 0);
}

CalcValue FirstRoutine(CExpression* f, CalcArgList* args, ExprResult* r, int32_t* status)
{
    if (!args || args->GetSize() == 0) {
        *status = 0;
        return kInvalidValue;
    }
    // The argument is evaluated straight into the caller's record, so a series result passes
    // through without further work.
    return f->Evaluate(args->GetAt(0), r);
}

CalcValue SumOfRoutine(CExpression* f, CalcArgList* args, ExprResult* r, int32_t* status)
{
    if (!args || args->GetSize() == 0) {
        *status = 0;
        return kInvalidValue;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < args->GetSize(); ++i) {
        // Each operand gets a record of its own, derived from the caller's, so that evaluating one
        // cannot leave a series in r or disturb the next.
        ExprResult operand(r);
        sum += f->Evaluate(args->GetAt(i), &operand);
    }
    return sum;
}

// A plain moving average, worked out afresh for each bar. For closes 10 to 14 and a length of 3,
// the first two bars are invalid and the rest are 33 / 3 = 11, then 12 and 13.
CalcValue MaRoutine(CExpression* f, CalcArgList* args, ExprResult* r, int32_t* status)
{
    if (!args || args->GetSize() < 2) {
        *status = 0;
        return kInvalidValue;
    }
    ExprResult x(r);
    const double v = f->Evaluate(args->GetAt(0), &x);
    ExprResult nRecord(r);
    const int n = static_cast<int>(f->Evaluate(args->GetAt(1), &nRecord));
    // An operand without a series is a plain number, whose average is itself. This comes before
    // the check of n, so the length does not matter in that case.
    if (!x.series)
        return v;
    if (!r || n < 1)
        return kInvalidValue;
    // Every element starts out invalid, which is what the first n - 1 bars keep. If n exceeds the
    // count, the loop never runs and the whole series stays invalid.
    r->SetSize(x.count, CalcValue(kInvalidValue));
    for (int32_t i = n - 1; r->series && i < x.count; ++i) {
        double sum = 0.0;
        bool valid = true;
        for (int k = 0; k < n; ++k) {
            const double e = x.series[i - k].value;
            // One invalid element spoils only the windows that contain it. The sum starts again
            // for each bar, so nothing carries over to later ones.
            valid = valid && e != kInvalidValue;
            sum += e;
        }
        if (valid)
            r->series[i].value = sum / n;
    }
    return kSeriesMarker;
}

// A series of three elements 1, 2, 3, shorter than the bars.
CalcValue Short3Routine(CExpression*, CalcArgList*, ExprResult* r, int32_t*)
{
    if (!r)
        return kInvalidValue;
    r->SetSize(3, CalcValue(kInvalidValue));
    // The series pointer is tested because SetSize may have failed to provide memory.
    for (int32_t i = 0; r->series && i < 3; ++i)
        r->series[i].value = i + 1;
    return kSeriesMarker;
}

// The table stores the pointer, so setting the flag after SetAt still changes the registered
// entry.
void Register(CSymbolMap* table, uint16_t id, const char* name, int16_t argc, BuiltinRoutine routine,
              bool variable = false)
{
    auto* entry = new CFunExpresion(id, name, argc, routine);
    table->SetAt(name, entry);
    if (variable)
        entry->SetFlags(kValueVariableArgs);
}

}  // namespace

void RegisterTestBuiltins(CSymbolMap* table)
{
    // Both names get the same id and routine but separate entries, so either spelling reads the
    // close.
    Register(table, 210, "CLOSE", 0, CloseRoutine);
    Register(table, 210, "C", 0, CloseRoutine);
    Register(table, 216, "O", 0, OpenRoutine);
    Register(table, 359, "TWO", 0, TwoRoutine);
    Register(table, 246, "MA", 2, MaRoutine);
    Register(table, 0xFFFF, "SUMOF", 1, SumOfRoutine, true);
    Register(table, 282, "FIRST", 1, FirstRoutine);
    Register(table, 418, "COLORRED", 0, ColorRoutine);
    // An entry with a null routine lets tests look up a name that has nothing to call.
    Register(table, 0xFFFF, "NOROUTINE", 0, nullptr);
    Register(table, 0xFFFF, "REFUSE", 0, RefuseRoutine);
    Register(table, 0xFFFF, "ARGCOUNT", 0, ArgCountRoutine, true);
    Register(table, 0xFFFF, "SHORT3", 0, Short3Routine);
}

void EngineTest::SetUp()
{
    // The lambda adapts the table reference that the installer passes to the plain pointer
    // RegisterTestBuiltins takes.
    InstallEngineTables([](CSymbolMap*& table) { RegisterTestBuiltins(table); });
    LoadCloses({10, 11, 12, 13, 14});
}

void EngineTest::TearDown() { RemoveEngineTables(); }

// Dates simply count up from 20240101, so they are real calendar days for up to 31 closes. A close
// of 10 gets open 9, high 11 and low 8, and the divisors of 1 leave these numbers unscaled.
void EngineTest::LoadCloses(const std::vector<int32_t>& closes)
{
    std::vector<Bar> bars;
    for (size_t i = 0; i < closes.size(); ++i) {
        Bar b;
        b.date = 20240101 + static_cast<int32_t>(i);
        // The other prices follow the close; an invalid close keeps them invalid.
        const bool invalid = closes[i] == kInvalidInt;
        b.open = invalid ? kInvalidInt : closes[i] - 1;
        b.high = invalid ? kInvalidInt : closes[i] + 1;
        b.low = invalid ? kInvalidInt : closes[i] - 2;
        b.close = closes[i];
        bars.push_back(b);
    }
    // The bytes are kept in a member, so they outlive this call along with the source that was
    // loaded from them.
    m_bars = MakeBars(bars);
    m_source->LoadBars(AsBars(m_bars), static_cast<int32_t>(closes.size()), 1, 1, 0, 1, 0, kFieldAll, 0);
}

// The formula is returned even if parsing failed; callers find out through the compile error list.
std::unique_ptr<CExpression> EngineTest::Compile(const std::string& text)
{
    auto formula = std::make_unique<CExpression>();
    formula->ParseFormula(CString(text));
    return formula;
}

std::vector<int> EngineTest::ErrorCodes() const
{
    std::vector<int> codes;
    for (int i = 0; i < GetCompileErrorCount(); ++i)
        codes.push_back(GetCompileError(i)->code);
    return codes;
}

std::map<std::string, std::vector<double>> EngineTest::Run(CExpression& formula)
{
    std::map<std::string, std::vector<double>> out;
    CSymbolMap* locals = formula.GetLocals();
    if (!locals)
        return out;
    // The lines are held together until the end, so those of earlier locals still exist while
    // later ones are computed.
    std::vector<std::unique_ptr<IndicatorLine>> lines;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        CValue* value = locals->GetOrderAt(i);
        lines.push_back(std::make_unique<IndicatorLine>());
        value->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
        // The map sorts by name and loses the order of calculation, which is why LastLine looks up
        // the last local's key separately.
        out[locals->FindKeyOf(value).str()] = Values(lines.back()->series, lines.back()->count);
    }
    // The ranges are cleared while the lines still exist, so none left by this run outlasts the
    // line objects freed on return.
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        if (auto* value = DYNAMIC_DOWNCAST(CExpValue, locals->GetOrderAt(i)))
            value->GetRange() = LineRange{};
    }
    return out;
}

std::vector<double> EngineTest::LastLine(const std::string& text)
{
    auto formula = Compile(text);
    // This check does not stop the function, since a fatal assertion needs a void return type. The
    // null checks below therefore have to cope with a formula that failed to compile.
    EXPECT_EQ(GetCompileErrorCount(), 0) << "compiling " << text;
    if (!formula->GetLocals() || !formula->GetLocals()->GetLastInOrder())
        return {};
    const auto lines = Run(*formula);
    const CString key = formula->GetLocals()->FindKeyOf(formula->GetLocals()->GetLastInOrder());
    auto it = lines.find(key.str());
    return it == lines.end() ? std::vector<double>{} : it->second;
}

// Only the source text is stored; nothing is parsed here. Name and type are set before GetKey is
// called, and the returned pointer is the same formula that the table entry holds.
CExpression* EngineTest::AddFormula(const std::string& name, uint8_t type, const std::string& source)
{
    auto* formula = new CExpression;
    formula->SetName(CString(name));
    formula->SetType(type);
    formula->SetSource(CString(source));
    auto* entry = new CExpValue;
    entry->SetData(formula);
    m_formulas->AddFormula(formula->GetKey(), entry);
    return formula;
}

}  // namespace engine_test
