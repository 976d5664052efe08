// Sector routines over a 100-member block, and extension indicators over
// 100,000 bars, each next to a hand-written loop that computes the same
// values from plain arrays where one is simple to write (compare the two
// times for the ratio). The loops are the best plain ones (queues for
// window extremes, running totals), keep their buffers, and each pair's
// values are checked equal once before the timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BuiltinBenchWorld.h"
#include "core/HostAlloc.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/builtins/SectorQuote.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"

namespace {

// Times sector routines and formulas against plain loops over one shared World, which the first
// call of TheWorld builds. RunSector finds a routine through World::Entry and hands it the member
// list as its only argument, while the hand versions walk the same members directly. Formula
// benchmarks go through RunFormulaRoot. RunChecked first runs the matching hand loop outside the
// timing, so one function serves both as the reference and as the timed rival.
constexpr int kBars = 100000;
constexpr int kMembers = 100;
// Marks a missing value in the hand loops: a zero high-low range, bars before a result can start,
// or a sector where no member has a price.
constexpr double kInvalid = 2147483647.0;

class World {
public:
    World()
    {
        // Sized once up front, because pointers keeps the address of each element and a later
        // growth would move them.
        members.resize(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            members[i].stock.Set(0x1101, std::to_string(600000 + i).c_str());
            members[i].basePrice = 10000 + i * 10;
            // Members 0, 10, 20 and so on get price 0, so the hand loops leave out 10 of the 100.
            // Member 1 gets 10000 + 73 - 700 = 9373 against a base of 10010.
            members[i].lastPrice = i % 10 == 0 ? 0 : 10000 + (i * 73) % 1500 - 700;
            members[i].volume = 100000u + static_cast<uint32_t>(i) * 1000u;
            members[i].amount = 1.0e6f + static_cast<float>(i);
            pointers.push_back(&members[i]);
        }
        // Borrows the storage of pointers, so that vector must not grow after this line.
        list = HostPointerList{pointers.data(), kMembers};
    }

    // Gives nullptr for an unregistered name and also for an entry that is not a CFunExpresion.
    CFunExpresion* Entry(const char* name)
    {
        CValue* value = nullptr;
        return m_tables.Builtins()->Lookup(CString(name), value) ? DYNAMIC_DOWNCAST(CFunExpresion, value) : nullptr;
    }

    CQKDataSource& Source() { return m_tables.Source(); }

private:
    // Declared before the price vectors because members are initialised in declaration order and
    // those read from it. Bar 1 has close 1000 + 37 = 1037, so its other prices are 1033, 1047 and
    // 1025. Close + 10 and close - 12 always enclose the close.
    BuiltinBenchTables m_tables{kBars, [](int i) {
        const int32_t close = 1000 + (i * 37) % 200 + (i / 1000) % 50;
        return std::array<int32_t, 8>{20000101, close - 5 + (i % 11), close + 10, close - 12,
                                      close,    100000 + i % 777,     5000,       1000};
    }};

public:
    std::vector<double> open = m_tables.Field(kFieldOpen);
    std::vector<double> high = m_tables.Field(kFieldHigh);
    std::vector<double> low = m_tables.Field(kFieldLow);
    std::vector<double> close = m_tables.Field(kFieldClose);
    std::vector<SectorMemberQuote> members;
    std::vector<void*> pointers;
    HostPointerList list{};
};

World& TheWorld()
{
    // Built on the first call. The runners call this before their timing loops, so the setup is
    // not measured.
    static World world;
    return world;
}

// ---- sector routines, called as the sector report calls them ----

class ReportFormula : public CExpression {
public:
    // The base class gets the address of m_source, not its value, so the slot lives exactly as
    // long as this object.
    explicit ReportFormula(CQKDataSource* source) : m_source(source) { SetSourceSlot(&m_source); }

private:
    CQKDataSource* m_source;
};

void RunSector(benchmark::State& state, const char* name)
{
    World& world = TheWorld();
    CFunExpresion* entry = world.Entry(name);
    ExprNode node;
    node.object = &world.list;
    CalcArgList args;
    args.Add(&node);
    ReportFormula formula(&world.Source());
    for (auto _ : state) {
        // Result and value start afresh in each iteration, so nothing carries over from the
        // previous call.
        ExprResult record(0u);
        double value = 0.0;
        benchmark::DoNotOptimize(entry->Call(&formula, &args, &record, &value));
        benchmark::DoNotOptimize(value);
    }
    // The list belongs to the shared World and later benchmarks need it, so the node drops the
    // borrowed pointer before it is destroyed.
    node.object = nullptr;
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// Averages the percent changes with equal weight. Member 1 adds (9373 - 10010) * 100 / 10010,
// about -6.36. Members without a price count neither in the sum nor in the divisor.
double HandSectorChange(const World& world)
{
    double sum = 0.0;
    int taken = 0;
    for (const SectorMemberQuote& m : world.members) {
        if (m.lastPrice <= 0)
            continue;
        // A zero base divides by 1 instead of by zero.
        const double base = m.basePrice == 0 ? 1.0 : m.basePrice;
        sum += (static_cast<double>(m.lastPrice) - m.basePrice) * 100.0 / base;
        ++taken;
    }
    return taken ? sum / taken : kInvalid;
}

// Adds the volumes of members that have a price. Without a positive volumeUnit the volume is
// divided by 100, so 101000 counts as 1010.
double HandSectorVolume(const World& world)
{
    double sum = 0.0;
    for (const SectorMemberQuote& m : world.members) {
        if (m.lastPrice > 0)
            sum += m.volumeUnit > 0 ? m.volume : m.volume / 100u;
    }
    return sum;
}

template <class Loop>
void RunHandSector(benchmark::State& state, Loop loop)
{
    const World& world = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(loop(world));
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// ---- extension indicators ----

void RunFormula(benchmark::State& state, const char* text, const std::vector<double>* expected = nullptr)
{
    // Called only for its effect: the World and its tables must exist before the formula runs, and
    // RunFormulaRoot is not handed them.
    TheWorld();
    RunFormulaRoot(state, text, kBars, expected);
}

template <class Loop>
void RunHand(benchmark::State& state, Loop loop)
{
    RunHandLoop(state, TheWorld(), loop, kBars);
}

template <class Loop>
std::vector<double> HandValues(Loop loop)
{
    std::vector<double> out;
    loop(TheWorld(), out);
    return out;
}

// Working storage kept between calls, so repeated runs can reuse its capacity. The two window
// passes share one queue because they run one after the other.
struct StochasticBuffers {
    std::vector<double> hh, ll, rsv, k;
    std::vector<size_t> queue;
};

// VOLKJ(9,9,9): the D line of the stochastic over windows of 4 bars.
void HandVolkJ(const World& w, std::vector<double>& out)
{
    static StochasticBuffers b;
    HandWindow<true>(w.high, 4, b.hh, b.queue);
    HandWindow<false>(w.low, 4, b.ll, b.queue);
    b.rsv.assign(w.close.size(), kInvalid);
    for (size_t i = 0; i < b.rsv.size(); ++i) {
        // High 1100, low 1000 and close 1075 give 75. Equal extremes leave kInvalid in place,
        // which avoids dividing by zero.
        if (b.hh[i] != b.ll[i])
            b.rsv[i] = (w.close[i] - b.ll[i]) / (b.hh[i] - b.ll[i]) * 100.0;
    }
    // The second smoothing reads the finished result of the first, so the order matters.
    HandSma(b.rsv, 4, 1, b.k);
    HandSma(b.k, 4, 1, out);
}

// VOLKAU(21): the close's distance below the 10-bar high, in percent of the range.
void HandVolkAU(const World& w, std::vector<double>& out)
{
    static StochasticBuffers b;
    HandWindow<true>(w.high, 10, b.hh, b.queue);
    HandWindow<false>(w.low, 10, b.ll, b.queue);
    out.assign(w.close.size(), kInvalid);
    for (size_t i = 0; i < out.size(); ++i) {
        // Measured from the high, so the same 1100, 1000 and 1075 give 25 here.
        if (b.hh[i] != b.ll[i])
            out[i] = (b.hh[i] - w.close[i]) / (b.hh[i] - b.ll[i]) * 100.0;
    }
}

// Divides the five-bar change by the current close, not the earlier one, and scales by 10: from
// 1000 to 1100 gives 100 / 1100 * 10, about 0.91.
void HandVolkE(const World& w, std::vector<double>& out)
{
    out.assign(w.close.size(), kInvalid);
    // Starting at 5 keeps the unsigned index i - 5 from wrapping.
    for (size_t i = 5; i < out.size(); ++i)
        out[i] = (w.close[i] - w.close[i - 5]) / w.close[i] * 10.0;
}

// VOLKAV(5): the 89-bar close average from bar 90 on, as a running total.
void HandVolkAV5(const World& w, std::vector<double>& out)
{
    out.assign(w.close.size(), kInvalid);
    double sum = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        sum += w.close[i];
        // Once bar i is added, dropping bar i - 89 leaves bars i - 88 to i, which is 89 values.
        if (i >= 89)
            sum -= w.close[i - 89];
        // The sum already spans 89 bars at index 88, but indexes 88 and 89 stay kInvalid because
        // output begins at 90.
        if (i >= 90)
            out[i] = sum / 89;
    }
}

template <class Loop>
void RunChecked(benchmark::State& state, const char* text, Loop loop)
{
    // Must outlive the RunFormula call, which receives only its address.
    const std::vector<double> expected = HandValues(loop);
    RunFormula(state, text, &expected);
}

void BM_Sector_Change_Routine(benchmark::State& state) { RunSector(state, "BK_ZHANGDIEFUDU"); }
void BM_Sector_Change_Hand(benchmark::State& state) { RunHandSector(state, HandSectorChange); }
void BM_Sector_Volume_Routine(benchmark::State& state) { RunSector(state, "BK_VOL"); }
void BM_Sector_Volume_Hand(benchmark::State& state) { RunHandSector(state, HandSectorVolume); }
void BM_Sector_WeightedChange_Routine(benchmark::State& state) { RunSector(state, "BK_Q_ZHANGDIEFUDU"); }
void BM_Sector_Leader_Routine(benchmark::State& state) { RunSector(state, "BK_LINGZHANG"); }

void BM_VOLKJ_Formula(benchmark::State& state) { RunChecked(state, "VOLKJ(9,9,9)", HandVolkJ); }
void BM_VOLKJ_Hand(benchmark::State& state) { RunHand(state, HandVolkJ); }
void BM_VOLKAU_Formula(benchmark::State& state) { RunChecked(state, "VOLKAU(21)", HandVolkAU); }
void BM_VOLKAU_Hand(benchmark::State& state) { RunHand(state, HandVolkAU); }
void BM_VOLKE_Formula(benchmark::State& state) { RunChecked(state, "VOLKE", HandVolkE); }
void BM_VOLKE_Hand(benchmark::State& state) { RunHand(state, HandVolkE); }
void BM_VOLKAV5_Formula(benchmark::State& state) { RunChecked(state, "VOLKAV(5)", HandVolkAV5); }
void BM_VOLKAV5_Hand(benchmark::State& state) { RunHand(state, HandVolkAV5); }
// From here on the formulas have no hand loop, so they run without expected values.
void BM_VOLKQ_Formula(benchmark::State& state) { RunFormula(state, "VOLKQ"); }
void BM_VOLKX_Formula(benchmark::State& state) { RunFormula(state, "VOLKX(25,9)"); }
// The last period halves to 1 here, where the 9 above halves to 4.
void BM_VOLKX_FromStart_Formula(benchmark::State& state) { RunFormula(state, "VOLKX(25,3)"); }
void BM_VOLKAS_Formula(benchmark::State& state) { RunFormula(state, "VOLKAS(9,5,5,4)"); }
void BM_VOLKAZ_Formula(benchmark::State& state) { RunFormula(state, "VOLKAZ(21,2,1)"); }
void BM_VOLKAG_Formula(benchmark::State& state) { RunFormula(state, "VOLKAG"); }

}  // namespace

BENCHMARK(BM_Sector_Change_Routine);
BENCHMARK(BM_Sector_Change_Hand);
BENCHMARK(BM_Sector_Volume_Routine);
BENCHMARK(BM_Sector_Volume_Hand);
BENCHMARK(BM_Sector_WeightedChange_Routine);
BENCHMARK(BM_Sector_Leader_Routine);
BENCHMARK(BM_VOLKJ_Formula);
BENCHMARK(BM_VOLKJ_Hand);
BENCHMARK(BM_VOLKAU_Formula);
BENCHMARK(BM_VOLKAU_Hand);
BENCHMARK(BM_VOLKE_Formula);
BENCHMARK(BM_VOLKE_Hand);
BENCHMARK(BM_VOLKAV5_Formula);
BENCHMARK(BM_VOLKAV5_Hand);
BENCHMARK(BM_VOLKQ_Formula);
BENCHMARK(BM_VOLKX_Formula);
BENCHMARK(BM_VOLKX_FromStart_Formula);
BENCHMARK(BM_VOLKAS_Formula);
BENCHMARK(BM_VOLKAZ_Formula);
BENCHMARK(BM_VOLKAG_Formula);

BENCHMARK_MAIN();
