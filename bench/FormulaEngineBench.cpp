// Formula engine speed: compiling a 40-line indicator formula, and an
// operator-only formula over 100,000 bars next to a hand-written loop that
// computes the same values (compare the two times for the ratio). With the
// built-in library linked, the three MACD lines over 100,000 bars next to a
// hand-written loop computing the same three lines.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/HostAlloc.h"
#ifdef TIDEMARK_BENCH_WITH_BUILTINS
#include "bench/BuiltinBenchWorld.h"
#endif
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"

namespace {

// Sets up small engine worlds, compiles formulas against them and times the evaluation next to
// plain loops. World fills a builtin table with the routines defined here and loads generated bars
// into a default data source; the parser finds names in the table, and the field routines fetch
// their series from the source at evaluation. A World must therefore exist before a formula is
// parsed and outlive its evaluation. The optional second half swaps World for BuiltinWorld and
// compares the formula's lines with the hand-written ones before any timing starts.
template <int Field>
CalcValue BarField(CExpression* formula, CalcArgList*, ExprResult* result, int32_t*)
{
    // The formula's own source wins; the default one that World installs serves formulas that have
    // none.
    CQKDataSource* source = formula && formula->GetDataSource() ? formula->GetDataSource() : GetDefaultDataSource();
    CalcValue* series = source ? source->GetSeries(Field) : nullptr;
    if (!series || !result)
        return kInvalidValue;
    result->Borrow(series, source->GetBarCount());
    // The marker tells the caller that the values are in result; any other return is the value
    // itself.
    return kSeriesMarker;
}

CalcValue ColorRed(CExpression*, CalcArgList*, ExprResult*, int32_t*)
{
    return 255.0;
}

// REF(X,N), enough of a window function for a realistic formula text.
CalcValue Ref(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status)
{
    // Too few arguments is reported through status as well as by the return value.
    if (!args || args->GetSize() < 2) {
        *status = 0;
        return kInvalidValue;
    }
    ExprResult x(result);
    const double v = formula->Evaluate(args->GetAt(0), &x);
    ExprResult n(result);
    const int k = static_cast<int>(formula->Evaluate(args->GetAt(1), &n));
    // An argument without a series is a constant, the same on every bar, so shifting it changes
    // nothing and its value is returned as it is.
    if (!x.series || !result)
        return v;
    // Every element starts out invalid, and the loop then fills from k on. REF(C,1) leaves element
    // 0 invalid and puts C[0] into element 1; with k at or past the bar count the loop never runs
    // and the whole line stays invalid.
    result->SetSize(x.count, CalcValue(kInvalidValue));
    for (int32_t i = k; i < x.count; ++i)
        result->series[i].value = x.series[i - k].value;
    return kSeriesMarker;
}

// The tables and the default source are installed through free functions, not passed to each
// formula, so keep one World alive at a time: the destructor of one clears what another would
// still be using.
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
        // The close steps by 37 and wraps at 200: 1000, 1037, 1074 and so on, always within 1000
        // to 1199. High minus low is 22 on every bar, so the divisor H-L+1 does not reach zero.
        for (int i = 0; i < bars; ++i) {
            const int32_t close = 1000 + (i * 37) % 200;
            const int32_t fields[8] = {20000101 + i, close - 5, close + 10, close - 12, close, 100000, static_cast<int32_t>(5000 + i % 700), 1000};
            std::memcpy(&m_bytes[static_cast<size_t>(i) * kBarRecordSize], fields, sizeof fields);
        }
        m_source.LoadBars(reinterpret_cast<const KLineRecord*>(m_bytes.data()), bars, 1, 1, 0, 100, 2, kFieldAll, 0);
        SetDefaultDataSource(&m_source);
    }
    ~World()
    {
        // The engine lets go of the source and the tables before the members behind them are
        // destroyed. The entries made by Add are released last, through the map that holds them.
        SetDefaultDataSource(nullptr);
        SetEngineTables(nullptr, nullptr, nullptr);
        CSymbolMap::DeleteAll(&m_builtins, false);
    }
    CQKDataSource& Source() { return m_source; }

private:
    void Add(const char* name, BuiltinRoutine routine, int16_t argc)
    {
        // The argument count given here has to agree with what the routine reads from its argument
        // list: Ref needs 2, the field routines ignore theirs.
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
    // The shift cycles through 1 to 5, so i = 7 gives
    // X7:=(C-REF(C,3))/REF(C,3)*100+MID*7/(UPPER-LOWER+1). Six statements above, thirty here and
    // four below make the forty.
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
        // A new expression for each pass, so that every parse starts from nothing; its
        // construction and destruction are part of the time.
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
    // The formula has a single statement, R, so its line is the first in order. Parsing is done by
    // now and stays out of the time.
    CValue* line = formula.GetLocals()->GetOrderAt(0);
    for (auto _ : state) {
        // The output line is made anew in each pass, as the hand-written loop makes a new vector,
        // so both times include getting the memory.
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
            // Skipping an element leaves it as the vector constructed it.
            if (cv == kInvalidValue || ov == kInvalidValue || hv == kInvalidValue || lv == kInvalidValue)
                continue;
            const double divisor = hv - lv + 1;
            if (divisor == 0.0)
                continue;
            out[static_cast<size_t>(i)].value = (cv * 2 + ov) / divisor - cv;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Items are bars here and in the formula benchmark, so the two rates compare directly. The
    // number must follow the World size above.
    state.SetItemsProcessed(state.iterations() * 100000);
}

BENCHMARK(BM_Compile40LineFormula)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OperatorFormula100kBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OperatorLoop100kBars)->Unit(benchmark::kMicrosecond);

#ifdef TIDEMARK_BENCH_WITH_BUILTINS

constexpr int kMacdBars = 100000;
constexpr const char* kMacdFormula = "DIF:EMA(C,12)-EMA(C,26); DEA:EMA(DIF,9); MACD:(DIF-DEA)*2;";

// The real built-in table over the same kind of bars as World.
struct BuiltinWorld {
    // The close gains 1 every 1,000 bars and falls back after 50,000: bar 1500 gives 1000 + 100 +
    // 1 = 1101.
    BuiltinBenchTables tables{kMacdBars, [](int i) {
        const int32_t close = 1000 + (i * 37) % 200 + (i / 1000) % 50;
        return std::array<int32_t, 8>{20000101 + i, close - 5, close + 10, close - 12, close, 100000, 5000, 1000};
    }};
    // Declared after tables because its initialiser reads from them.
    std::vector<double> close = tables.Field(kFieldClose);
};

struct MacdLines {
    std::vector<double> dif, dea, macd;
};

// EMA as the built-in computes it: the first valid element seeds the average
// and stays invalid, later invalid elements are passed over.
void HandEma(const std::vector<double>& x, double n, std::vector<double>& out)
{
    // The output is wiped before the input is read, so x and out must be different vectors.
    out.assign(x.size(), kInvalidValue);
    double y = 0.0;
    bool started = false;
    for (size_t i = 0; i < x.size(); ++i) {
        const double xi = x[i];
        if (xi == kInvalidValue)
            continue;
        if (!started) {
            // The seed is worked out as if the previous average were xi itself, which gives xi
            // again. With n = 9 and inputs 10, 20: the seed is (80 + 20) / 10 = 10 and element 0
            // stays invalid, then element 1 is (8 * 10 + 40) / 10 = 12.
            y = (xi * (n - 1.0) + 2.0 * xi) / (n + 1.0);
            started = true;
            continue;
        }
        y = ((n - 1.0) * y + 2.0 * xi) / (n + 1.0);
        out[i] = y;
    }
}

// Each stage loses one more element at the front. With valid closes from bar 0, fast, slow and dif
// are valid from bar 1; dif's bar 1 seeds the next average, so dea and macd are valid from bar 2.
// The caller supplies fast and slow as work space, and their old contents are overwritten.
void HandMacd(const std::vector<double>& close, MacdLines& lines, std::vector<double>& fast, std::vector<double>& slow)
{
    HandEma(close, 12, fast);
    HandEma(close, 26, slow);
    lines.dif.assign(close.size(), kInvalidValue);
    for (size_t i = 0; i < close.size(); ++i) {
        if (fast[i] != kInvalidValue && slow[i] != kInvalidValue)
            lines.dif[i] = fast[i] - slow[i];
    }
    HandEma(lines.dif, 9, lines.dea);
    lines.macd.assign(close.size(), kInvalidValue);
    for (size_t i = 0; i < close.size(); ++i) {
        if (lines.dif[i] != kInvalidValue && lines.dea[i] != kInvalidValue)
            lines.macd[i] = (lines.dif[i] - lines.dea[i]) * 2;
    }
}

// Calculates every output line into fresh lines, as a chart does on a new stock.
std::vector<std::unique_ptr<IndicatorLine>> CalculateAll(CSymbolMap* locals)
{
    std::vector<std::unique_ptr<IndicatorLine>> lines;
    for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
        // Each line is allocated on its own, so its address holds when the vector grows.
        lines.push_back(std::make_unique<IndicatorLine>());
        locals->GetOrderAt(i)->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
    }
    return lines;
}

// The formula's lines must match the hand-written ones, or the ratio means nothing.
bool SameValues(const IndicatorLine& line, const std::vector<double>& expected)
{
    if (!line.series || line.count != static_cast<int32_t>(expected.size()))
        return false;
    for (size_t i = 0; i < expected.size(); ++i) {
        const double a = line.series[i].value;
        const double b = expected[i];
        // Both must be invalid at the same elements; one line starting a bar earlier is already a
        // mismatch.
        if ((a == kInvalidValue) != (b == kInvalidValue))
            return false;
        // The tolerance grows with the value: about 1e-9 near zero and about 1e-6 for an expected
        // 1000.
        if (a != kInvalidValue && std::fabs(a - b) > 1e-9 * (1.0 + std::fabs(b)))
            return false;
    }
    return true;
}

void BM_MacdFormula100kBars(benchmark::State& state)
{
    BuiltinWorld world;
    CExpression formula;
    CSymbolMap* locals = formula.ParseFormula(kMacdFormula) == 0 ? formula.GetLocals() : nullptr;
    // Exactly three lines are required because the check below indexes 0 to 2 as DIF, DEA and
    // MACD, and the timed loop takes the last one.
    if (!locals || locals->GetOrderSize() != 3) {
        state.SkipWithError("the MACD formula does not compile to three lines");
        return;
    }
    {
        // The block frees the comparison data before the timed loop begins.
        MacdLines hand;
        std::vector<double> fast, slow;
        HandMacd(world.close, hand, fast, slow);
        const auto lines = CalculateAll(locals);
        if (!SameValues(*lines[0], hand.dif) || !SameValues(*lines[1], hand.dea) ||
            !SameValues(*lines[2], hand.macd)) {
            state.SkipWithError("the formula's lines differ from the hand-written loop");
            return;
        }
    }
    for (auto _ : state) {
        const auto lines = CalculateAll(locals);
        benchmark::DoNotOptimize(lines.back()->series);
    }
    state.SetItemsProcessed(state.iterations() * kMacdBars);
}

void BM_MacdLoop100kBars(benchmark::State& state)
{
    BuiltinWorld world;
    for (auto _ : state) {
        // All five vectors are made inside the loop, so their allocation is timed, as the fresh
        // lines are in CalculateAll.
        MacdLines lines;
        std::vector<double> fast, slow;
        HandMacd(world.close, lines, fast, slow);
        benchmark::DoNotOptimize(lines.macd.data());
    }
    state.SetItemsProcessed(state.iterations() * kMacdBars);
}

BENCHMARK(BM_MacdFormula100kBars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MacdLoop100kBars)->Unit(benchmark::kMicrosecond);

#endif  // TIDEMARK_BENCH_WITH_BUILTINS

}  // namespace

// Without TIDEMARK_BENCH_WITH_BUILTINS the program runs the first three benchmarks; with it, the
// two MACD ones as well.
BENCHMARK_MAIN();
