// Formula engine speed: compiling a 40-line indicator formula, and an
// operator-only formula over 100,000 bars next to a hand-written loop that
// computes the same values (compare the two times for the ratio).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HostAlloc.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"

namespace {

template <int Field>
CalcValue BarField(CExpression* formula, CalcArgList*, ExprResult* result, int32_t*)
{
    CQKDataSource* source = formula && formula->GetDataSource() ? formula->GetDataSource() : GetDefaultDataSource();
    CalcValue* series = source ? source->GetSeries(Field) : nullptr;
    if (!series || !result)
        return kInvalidValue;
    result->Borrow(series, source->GetBarCount());
    return kSeriesMarker;
}

CalcValue ColorRed(CExpression*, CalcArgList*, ExprResult*, int32_t*)
{
    return 255.0;
}

// REF(X,N), enough of a window function for a realistic formula text.
CalcValue Ref(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status)
{
    if (!args || args->GetSize() < 2) {
        *status = 0;
        return kInvalidValue;
    }
    ExprResult x(result);
    const double v = formula->Evaluate(args->GetAt(0), &x);
    ExprResult n(result);
    const int k = static_cast<int>(formula->Evaluate(args->GetAt(1), &n));
    if (!x.series || !result)
        return v;
    result->SetSize(x.count, CalcValue(kInvalidValue));
    for (int32_t i = k; i < x.count; ++i)
        result->series[i].value = x.series[i - k].value;
    return kSeriesMarker;
}

class World {
public:
    explicit World(int bars)
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        SetEngineTables(&m_formulas, &m_shared, &m_builtins);
        Add("C", BarField<kFieldClose>, 0);
        Add("O", BarField<kFieldOpen>, 0);
        Add("H", BarField<kFieldHigh>, 0);
        Add("L", BarField<kFieldLow>, 0);
        Add("V", BarField<kFieldVolume>, 0);
        Add("REF", Ref, 2);
        Add("COLORRED", ColorRed, 0);
        m_bytes.assign(static_cast<size_t>(bars) * kBarRecordSize, 0);
        for (int i = 0; i < bars; ++i) {
            const int32_t close = 1000 + (i * 37) % 200;
            const int32_t fields[8] = {20000101 + i, close - 5, close + 10, close - 12, close, 100000, 5000u + i % 700, 1000};
            std::memcpy(&m_bytes[static_cast<size_t>(i) * kBarRecordSize], fields, sizeof fields);
        }
        m_source.LoadBars(reinterpret_cast<const KLineRecord*>(m_bytes.data()), bars, 1, 1, 0, 100, 2, kFieldAll, 0);
        SetDefaultDataSource(&m_source);
    }
    ~World()
    {
        SetDefaultDataSource(nullptr);
        SetEngineTables(nullptr, nullptr, nullptr);
        CSymbolMap::DeleteAll(&m_builtins, false);
    }
    CQKDataSource& Source() { return m_source; }

private:
    void Add(const char* name, BuiltinRoutine routine, int16_t argc)
    {
        m_builtins.SetAt(name, new CFunExpresion(0xFFFF, name, argc, routine));
    }

    CSymbolMap m_formulas;
    CSymbolMap m_shared;
    CSymbolMap m_builtins;
    CQKDataSource m_source{nullptr, 0};
    std::vector<uint8_t> m_bytes;
};

// A 40-line indicator in the shape users write them.
std::string FortyLines()
{
    std::string text =
        "{40-line indicator}\n"
        "MID:=(H+L+C)/3;\n"
        "TR1:=H-L;\n"
        "TR2:=|H-REF(C,1)|;\n"
        "TR3:=|L-REF(C,1)|;\n"
        "UPPER:=MID+TR1*2;\n"
        "LOWER:=MID-TR1*2;\n";
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        text += "X" + n + ":=(C-REF(C," + std::to_string(i % 5 + 1) + "))/REF(C," + std::to_string(i % 5 + 1) +
                ")*100+MID*" + n + "/(UPPER-LOWER+1);\n";
    }
    text += "SIG:X0>X1 AND X2<X3 OR (X4>=X5);\n";
    text += "LINE1:MID,COLORRED;\n";
    text += "LINE2:UPPER;\n";
    text += "LINE3:LOWER;\n";
    return text;
}

void BM_Compile40LineFormula(benchmark::State& state)
{
    World world(100);
    const CString text(FortyLines());
    for (auto _ : state) {
        CExpression formula;
        const int errors = formula.ParseFormula(text);
        benchmark::DoNotOptimize(errors);
        if (errors != 0)
            state.SkipWithError("the formula does not compile");
    }
}

constexpr const char* kOperatorFormula = "R:(C*2+O)/(H-L+1)-C;";

void BM_OperatorFormula100kBars(benchmark::State& state)
{
    World world(100000);
    CExpression formula;
    if (formula.ParseFormula(kOperatorFormula) != 0) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    CValue* line = formula.GetLocals()->GetOrderAt(0);
    for (auto _ : state) {
        IndicatorLine out;
        line->CalculateLine(&out, 0, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(out.series);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The same values by hand: invalid operands leave the element invalid, a
// zero divisor too, as the evaluator does.
void BM_OperatorLoop100kBars(benchmark::State& state)
{
    World world(100000);
    const CQKDataSource& source = world.Source();
    const CalcValue* c = source.GetSeries(kFieldClose);
    const CalcValue* o = source.GetSeries(kFieldOpen);
    const CalcValue* h = source.GetSeries(kFieldHigh);
    const CalcValue* l = source.GetSeries(kFieldLow);
    const int32_t n = source.GetBarCount();
    for (auto _ : state) {
        std::vector<CalcValue> out(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const double cv = c[i].value, ov = o[i].value, hv = h[i].value, lv = l[i].value;
            if (cv == kInvalidValue || ov == kInvalidValue || hv == kInvalidValue || lv == kInvalidValue)
                continue;
            const double divisor = hv - lv + 1;
            if (divisor == 0.0)
                continue;
            out[static_cast<size_t>(i)].value = (cv * 2 + ov) / divisor - cv;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

BENCHMARK(BM_Compile40LineFormula)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OperatorFormula100kBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OperatorLoop100kBars)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
