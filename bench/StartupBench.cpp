// Start-up of the program to its painted board (the menu bar drawn on the
// screen and the board's rows showing their rises and falls) on demo data
// roots of 6,000 and 20,000 stocks, against a plain Qt main window started
// the same way to its menu bar, both on a virtual X server of the
// benchmark's own. Reports the resident memory after start-up too, and the
// processor time the program took to get there.
//
// Each repetition is one start, so the aggregates are the medians and
// spreads of single starts; --benchmark_enable_random_interleaving mixes the
// programs' starts. BM_ProgramOverPlainWindow starts the program and the
// plain window back to back in every repetition and reports the ratio of
// each pair: on a loaded machine that ratio is the figure to read. With
// TIDEMARK_STARTUP_BASELINE naming the folder of another build, that
// build's program starts on the same roots in the same run
// (BM_BaselineToFirstPaint, BM_BaselineOverPlainWindow), for a comparison
// that the machine's load moves alike.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <optional>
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

// A pixel of a grab. The screen is looked at every few milliseconds while a
// program starts: read from the grab's own bytes where they are plain
// 32-bit pixels in this machine's order, the look costs the processor a
// fraction of a call per pixel, which would otherwise be taken from the
// start it times.
unsigned long Pixel(XImage* image, int x, int y)
{
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        std::uint32_t p;
        std::memcpy(&p, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + x * 4, sizeof p);
        return p;
    }
    return XGetPixel(image, x, y);
}

// A menu bar at the top of the screen: dark text on a light band.
bool MenuBarPainted(::Display* x)
{
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, 400, 80, AllPlanes, ZPixmap);
    if (!image)
        return false;
    int dark = 0, light = 0;
    for (int y = 0; y < 80; ++y)
        for (int i = 0; i < 400; ++i) {
            const unsigned long p = Pixel(image, i, y);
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
            const unsigned long p = Pixel(image, i, y);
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

struct Start {
    double seconds = 0.0;
    double processorMs = 0.0;
    long residentKb = 0;
};

// One start of `program`, timed from its launch until `painted` holds; ends
// the program afterwards. Empty when nothing was painted within a minute.
std::optional<Start> StartOnce(::Display* x, const std::string& program, const std::vector<std::string>& args,
                               Painted painted)
{
    Blank(x);
    const auto start = std::chrono::steady_clock::now();
    e2e::Process process(program, args, ProgramDisplay().name());
    const bool shown = bench::WaitUntil(process, start + 60s, [&] { return painted(x); });
    const auto end = std::chrono::steady_clock::now();
    if (!shown)
        return std::nullopt;
    Start measured{std::chrono::duration<double>(end - start).count(), bench::ProcessorMilliseconds(process.pid()),
                   bench::ResidentKilobytes(process.pid())};
    bench::EndProgram(process);
    return measured;
}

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
        const std::optional<Start> measured = StartOnce(x, program, args, painted);
        if (!measured) {
            state.SkipWithError("no painted frame");
            break;
        }
        state.SetIterationTime(measured->seconds);
        resident = measured->residentKb;
        processor += measured->processorMs;
    }
    state.counters["resident_MB"] = static_cast<double>(resident) / 1024.0;
    state.counters["process_cpu_ms"] = state.iterations() > 0 ? processor / static_cast<double>(state.iterations()) : 0.0;
}

// The program and the plain window started back to back in each repetition,
// in turns which goes first: the load of the machine moves both starts of a
// pair alike, so the pair's ratio (the counter "ratio", whose median the
// aggregates give) spreads far less than the ratio of two separate medians.
// The iteration time is the program's start.
void RunPaired(benchmark::State& state, const std::string& program, const std::vector<std::string>& args)
{
    ::Display* x = Connection();
    if (!x) {
        state.SkipWithError("no virtual X server");
        return;
    }
    static int turn = 0;
    double ratio = 0.0, processorRatio = 0.0;
    for (auto _ : state) {
        const bool plainFirst = (turn++ % 2) == 0;
        std::optional<Start> plain, own;
        if (plainFirst)
            plain = StartOnce(x, ExecutableFolder() + "bench_plain_qt_window", {}, &MenuBarPainted);
        own = StartOnce(x, program, args, &MenuAndBoardPainted);
        if (!plainFirst)
            plain = StartOnce(x, ExecutableFolder() + "bench_plain_qt_window", {}, &MenuBarPainted);
        if (!plain || !own || plain->seconds <= 0.0) {
            state.SkipWithError("no painted frame");
            break;
        }
        state.SetIterationTime(own->seconds);
        ratio += own->seconds / plain->seconds;
        processorRatio += plain->processorMs > 0.0 ? own->processorMs / plain->processorMs : 0.0;
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["ratio"] = ratio / n;
    state.counters["cpu_ratio"] = processorRatio / n;
}

// Argument: the stocks in the data root.
void BM_ProgramToFirstPaint(benchmark::State& state)
{
    RunStartup(state, ExecutableFolder() + "tidemark", {"--root", DemoRoot(static_cast<int>(state.range(0)))},
               &MenuAndBoardPainted);
}

// Argument: the stocks in the data root.
void BM_ProgramOverPlainWindow(benchmark::State& state)
{
    RunPaired(state, ExecutableFolder() + "tidemark", {"--root", DemoRoot(static_cast<int>(state.range(0)))});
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

// The other build's program against the plain window, paired as above.
void BM_BaselineOverPlainWindow(benchmark::State& state, const std::string& folder)
{
    RunPaired(state, folder + "/tidemark", {"--root", DemoRoot(static_cast<int>(state.range(0)))});
}

constexpr int kStarts = 11;
// The pairs' ratios spread wide on a loaded machine: their median needs more.
constexpr int kPairs = 21;

void Single(benchmark::internal::Benchmark* b) { bench::SingleRuns(b, kStarts); }
void Paired(benchmark::internal::Benchmark* b) { bench::SingleRuns(b, kPairs); }

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Single(benchmark::RegisterBenchmark("BM_ProgramToFirstPaint", &BM_ProgramToFirstPaint)->Arg(6000)->Arg(20000));
    Single(benchmark::RegisterBenchmark("BM_PlainQtWindowToFirstPaint", &BM_PlainQtWindowToFirstPaint));
    Paired(benchmark::RegisterBenchmark("BM_ProgramOverPlainWindow", &BM_ProgramOverPlainWindow)->Arg(6000)->Arg(20000));
    if (const char* baseline = std::getenv("TIDEMARK_STARTUP_BASELINE"); baseline && *baseline) {
        Single(benchmark::RegisterBenchmark("BM_BaselineToFirstPaint", &BM_BaselineToFirstPaint, std::string(baseline))
                   ->Arg(6000)->Arg(20000));
        Paired(benchmark::RegisterBenchmark("BM_BaselineOverPlainWindow", &BM_BaselineOverPlainWindow,
                                            std::string(baseline))
                   ->Arg(6000)->Arg(20000));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
