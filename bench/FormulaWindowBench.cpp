// Window functions over 200,000 bars at a short window (5) and a long one
// (50,000): each window must cost the same whatever its length, so the long
// window's time should stay within 1.5x of the short one's. SUMBARS takes a
// threshold instead: reached after about five bars, and never reached, over
// members that only grow the sum and over changes of the close (negative
// members, the sum going back never reaches a million). LONGCROSS compares
// with a level the close stays below, so every window is wholly below.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/BuiltinBenchWorld.h"

namespace {

constexpr int kBars = 200000;

BuiltinBenchTables& TheWorld()
{
    static BuiltinBenchTables tables{kBars, [](int i) {
        const int32_t close = 1000 + (i * 37) % 200 + (i / 1000) % 50;
        return std::array<int32_t, 8>{20000101, close - 5 + (i % 11), close + 10, close - 12,
                                      close,    100000 + (i * 7) % 1000, 5000,  1000};
    }};
    return tables;
}

void RunWindow(benchmark::State& state, const std::string& text)
{
    TheWorld();
    RunFormulaRoot(state, text.c_str(), kBars);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const functions[] = {"MA", "SUM", "STD", "WMA", "HHV", "AVEDEV", "SLOPE", "HHVBARS"};
    for (const char* name : functions) {
        for (int n : {5, 50000}) {
            const std::string text = std::string(name) + "(C," + std::to_string(n) + ")";
            benchmark::RegisterBenchmark(("BM_Window/" + text).c_str(),
                                         [text](benchmark::State& s) { RunWindow(s, text); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (int n : {5, 50000}) {
        // VOLKX halves its periods: 2N + 1 gives a window of N bars.
        for (const std::string& text : {"LONGCROSS(C,2000," + std::to_string(n) + ")",
                                        "VOLKX(25," + std::to_string(2 * n + 1) + ")"}) {
            benchmark::RegisterBenchmark(("BM_Window/" + text).c_str(),
                                         [text](benchmark::State& s) { RunWindow(s, text); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const char* text : {"SUMBARS(V,500000)", "SUMBARS(V,1000000000000000)", "SUMBARS(C-REF(C,1),1000000)",
                             "SUMBARS(C-REF(C,1),30)"}) {
        const std::string t = text;
        benchmark::RegisterBenchmark(("BM_Window/" + t).c_str(), [t](benchmark::State& s) { RunWindow(s, t); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
