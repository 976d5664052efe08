// Sector routines over a 100-member block, and extension indicators over
// 100,000 bars, each next to a hand-written loop that computes the same
// values from plain arrays where one is simple to write (compare the two
// times for the ratio).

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

constexpr int kBars = 100000;
constexpr int kMembers = 100;
constexpr double kInvalid = 2147483647.0;

class World {
public:
    World()
    {
        members.resize(kMembers);
        for (int i = 0; i < kMembers; ++i) {
            members[i].stock.Set(0x1101, std::to_string(600000 + i).c_str());
            members[i].basePrice = 10000 + i * 10;
            members[i].lastPrice = i % 10 == 0 ? 0 : 10000 + (i * 73) % 1500 - 700;
            members[i].volume = 100000u + static_cast<uint32_t>(i) * 1000u;
            members[i].amount = 1.0e6f + static_cast<float>(i);
            pointers.push_back(&members[i]);
        }
        list = HostPointerList{pointers.data(), kMembers};
    }

    CFunExpresion* Entry(const char* name)
    {
        CValue* value = nullptr;
        return m_tables.Builtins()->Lookup(CString(name), value) ? DYNAMIC_DOWNCAST(CFunExpresion, value) : nullptr;
    }

    CQKDataSource& Source() { return m_tables.Source(); }

private:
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
    static World world;
    return world;
}

// ---- sector routines, called as the sector report calls them ----

class ReportFormula : public CExpression {
public:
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
        ExprResult record(0u);
        double value = 0.0;
        benchmark::DoNotOptimize(entry->Call(&formula, &args, &record, &value));
        benchmark::DoNotOptimize(value);
    }
    node.object = nullptr;
    state.SetItemsProcessed(state.iterations() * kMembers);
}

double HandSectorChange(const World& world)
{
    double sum = 0.0;
    int taken = 0;
    for (const SectorMemberQuote& m : world.members) {
        if (m.lastPrice <= 0)
            continue;
        const double base = m.basePrice == 0 ? 1.0 : m.basePrice;
        sum += (static_cast<double>(m.lastPrice) - m.basePrice) * 100.0 / base;
        ++taken;
    }
    return taken ? sum / taken : kInvalid;
}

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

void RunFormula(benchmark::State& state, const char* text)
{
    TheWorld();
    RunFormulaRoot(state, text, kBars);
}

template <class Loop>
void RunHand(benchmark::State& state, Loop loop)
{
    const World& world = TheWorld();
    for (auto _ : state) {
        std::vector<double> out = loop(world);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// Window extremes rescanned at every bar, as the indicators were first written.
std::vector<double> HandWindow(const std::vector<double>& x, int n, bool highest)
{
    std::vector<double> out(x.size(), kInvalid);
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t a = i + 1 >= static_cast<size_t>(n) ? i + 1 - static_cast<size_t>(n) : 0;
        double best = x[a];
        for (size_t k = a + 1; k <= i; ++k)
            best = highest ? std::max(best, x[k]) : std::min(best, x[k]);
        out[i] = best;
    }
    return out;
}

std::vector<double> HandSmooth(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), kInvalid);
    double y = 0.0;
    bool started = false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == kInvalid)
            continue;
        y = started ? ((n - 1) * y + x[i]) / n : x[i];
        started = true;
        out[i] = y;
    }
    return out;
}

// VOLKJ(9,9,9): the D line of the stochastic over windows of 4 bars.
std::vector<double> HandVolkJ(const World& w)
{
    const std::vector<double> hh = HandWindow(w.high, 4, true);
    const std::vector<double> ll = HandWindow(w.low, 4, false);
    std::vector<double> rsv(w.close.size(), kInvalid);
    for (size_t i = 0; i < rsv.size(); ++i) {
        if (hh[i] != ll[i])
            rsv[i] = (w.close[i] - ll[i]) / (hh[i] - ll[i]) * 100.0;
    }
    return HandSmooth(HandSmooth(rsv, 4), 4);
}

// VOLKAU(21): the close's distance below the 10-bar high, in percent of the range.
std::vector<double> HandVolkAU(const World& w)
{
    const std::vector<double> hh = HandWindow(w.high, 10, true);
    const std::vector<double> ll = HandWindow(w.low, 10, false);
    std::vector<double> out(w.close.size(), kInvalid);
    for (size_t i = 0; i < out.size(); ++i) {
        if (hh[i] != ll[i])
            out[i] = (hh[i] - w.close[i]) / (hh[i] - ll[i]) * 100.0;
    }
    return out;
}

std::vector<double> HandVolkE(const World& w)
{
    std::vector<double> out(w.close.size(), kInvalid);
    for (size_t i = 5; i < out.size(); ++i)
        out[i] = (w.close[i] - w.close[i - 5]) / w.close[i] * 10.0;
    return out;
}

// VOLKAV(5): the 89-bar close average from bar 90 on.
std::vector<double> HandVolkAV5(const World& w)
{
    std::vector<double> out(w.close.size(), kInvalid);
    for (size_t i = 90; i < out.size(); ++i) {
        double sum = 0.0;
        for (size_t k = i - 88; k <= i; ++k)
            sum += w.close[k];
        out[i] = sum / 89;
    }
    return out;
}

void BM_Sector_Change_Routine(benchmark::State& state) { RunSector(state, "BK_ZHANGDIEFUDU"); }
void BM_Sector_Change_Hand(benchmark::State& state) { RunHandSector(state, HandSectorChange); }
void BM_Sector_Volume_Routine(benchmark::State& state) { RunSector(state, "BK_VOL"); }
void BM_Sector_Volume_Hand(benchmark::State& state) { RunHandSector(state, HandSectorVolume); }
void BM_Sector_WeightedChange_Routine(benchmark::State& state) { RunSector(state, "BK_Q_ZHANGDIEFUDU"); }
void BM_Sector_Leader_Routine(benchmark::State& state) { RunSector(state, "BK_LINGZHANG"); }

void BM_VOLKJ_Formula(benchmark::State& state) { RunFormula(state, "VOLKJ(9,9,9)"); }
void BM_VOLKJ_Hand(benchmark::State& state) { RunHand(state, HandVolkJ); }
void BM_VOLKAU_Formula(benchmark::State& state) { RunFormula(state, "VOLKAU(21)"); }
void BM_VOLKAU_Hand(benchmark::State& state) { RunHand(state, HandVolkAU); }
void BM_VOLKE_Formula(benchmark::State& state) { RunFormula(state, "VOLKE"); }
void BM_VOLKE_Hand(benchmark::State& state) { RunHand(state, HandVolkE); }
void BM_VOLKAV5_Formula(benchmark::State& state) { RunFormula(state, "VOLKAV(5)"); }
void BM_VOLKAV5_Hand(benchmark::State& state) { RunHand(state, HandVolkAV5); }
void BM_VOLKQ_Formula(benchmark::State& state) { RunFormula(state, "VOLKQ"); }
void BM_VOLKX_Formula(benchmark::State& state) { RunFormula(state, "VOLKX(25,9)"); }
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
