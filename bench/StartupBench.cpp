// Start-up of the program to its painted board (the menu bar drawn on the
// screen and the board's rows showing their rises and falls) on demo data
// roots of 6,000 and 20,000 stocks, against a plain Qt main window started
// the same way to its menu bar, both on a virtual X server of the
// benchmark's own. Reports the resident memory after start-up too, and the
// processor time the program took to get there.
//
// Each repetition is one start, so the aggregates are the medians and
// spreads of single starts; --benchmark_enable_random_interleaving mixes the
// programs' starts. With TIDEMARK_STARTUP_BASELINE naming the folder of
// another build, that build's program starts on the same 6,000-stock root
// in the same run (BM_BaselineToFirstPaint), for a comparison that the
// machine's load moves alike.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ProgramBench.h"

// Last: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using bench::ProgramDisplay;

// One connection for the whole run: the X server starts afresh whenever its
// last client leaves, and a connection opened while it does fails.
::Display* Connection()
{
    static ::Display* const x = ProgramDisplay().ok() ? XOpenDisplay(ProgramDisplay().name().c_str()) : nullptr;
    return x;
}

const std::string& DemoRoot(int stocks) { return bench::DemoRoot("demo", stocks); }

// A menu bar at the top of the screen: dark text on a light band.
bool MenuBarPainted(::Display* x)
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, 400, 80, AllPlanes, ZPixmap);
    if (!image)
        return false;
    int dark = 0, light = 0;
    for (int y = 0; y < 80; ++y)
        for (int i = 0; i < 400; ++i) {
            const unsigned long p = XGetPixel(image, i, y);
            const int l = static_cast<int>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
            dark += l < 90;
            light += l > 200;
        }
    XDestroyImage(image);
    return dark > 150 && light > 4000;
}

// The board's price columns: red rises and green falls in the rows under
// the header, left of where the tip of the day may stand.
bool BoardPainted(::Display* x)
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), 260, 120, 640, 200, AllPlanes, ZPixmap);
    if (!image)
        return false;
    int ink = 0;
    for (int y = 0; y < 200; ++y)
        for (int i = 0; i < 640; ++i) {
            const unsigned long p = XGetPixel(image, i, y);
            const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF);
            ink += (r > 180 && g < 90) || (g > 150 && r < 90);
        }
    XDestroyImage(image);
    return ink > 400;
}

void Blank(::Display* x)
{
    // The screen starts black for every run, so an earlier picture never counts.
    XClearWindow(x, DefaultRootWindow(x));
    XSync(x, False);
}

using Painted = bool (*)(::Display*);

bool MenuAndBoardPainted(::Display* x) { return MenuBarPainted(x) && BoardPainted(x); }

void RunStartup(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
                Painted painted = &MenuBarPainted)
{
    ::Display* x = Connection();
    if (!x) {
        state.SkipWithError("no virtual X server");
        return;
    }
    long resident = 0;
    double processor = 0.0;
    for (auto _ : state) {
        Blank(x);
        const auto start = std::chrono::steady_clock::now();
        e2e::Process process(program, args, ProgramDisplay().name());
        const bool shown = bench::WaitUntil(process, start + 60s, [&] { return painted(x); });
        const auto end = std::chrono::steady_clock::now();
        if (!shown) {
            state.SkipWithError("no painted frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        resident = bench::ResidentKilobytes(process.pid());
        processor += bench::ProcessorMilliseconds(process.pid());
        bench::EndProgram(process);
    }
    state.counters["resident_MB"] = static_cast<double>(resident) / 1024.0;
    state.counters["process_cpu_ms"] = state.iterations() > 0 ? processor / static_cast<double>(state.iterations()) : 0.0;
}

// Argument: the stocks in the data root.
void BM_ProgramToFirstPaint(benchmark::State& state)
{
    RunStartup(state, ExecutableFolder() + "tidemark", {"--root", DemoRoot(static_cast<int>(state.range(0)))},
               &MenuAndBoardPainted);
}

void BM_PlainQtWindowToFirstPaint(benchmark::State& state)
{
    RunStartup(state, ExecutableFolder() + "bench_plain_qt_window", {});
}

// Argument: the stocks in the data root.
void BM_BaselineToFirstPaint(benchmark::State& state, const std::string& folder)
{
    RunStartup(state, folder + "/tidemark", {"--root", DemoRoot(static_cast<int>(state.range(0)))},
               &MenuAndBoardPainted);
}

constexpr int kStarts = 11;

void Single(benchmark::internal::Benchmark* b) { bench::SingleRuns(b, kStarts); }

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Single(benchmark::RegisterBenchmark("BM_ProgramToFirstPaint", &BM_ProgramToFirstPaint)->Arg(6000)->Arg(20000));
    Single(benchmark::RegisterBenchmark("BM_PlainQtWindowToFirstPaint", &BM_PlainQtWindowToFirstPaint));
    if (const char* baseline = std::getenv("TIDEMARK_STARTUP_BASELINE"); baseline && *baseline)
        Single(benchmark::RegisterBenchmark("BM_BaselineToFirstPaint", &BM_BaselineToFirstPaint, std::string(baseline))
                   ->Arg(6000));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
