#pragma once
// What the benchmarks that run the built program share: the virtual X server
// of the run, demo data roots written once per run, one start of the program
// waited for until the screen shows what the benchmark waits for, and the
// processor time and memory the program took.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/BenchDataRoot.h"
#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"

namespace bench {

using namespace std::chrono_literals;

inline tidemark::testing::VirtualDisplay& ProgramDisplay()
{
    static tidemark::testing::VirtualDisplay display(1280, 1024);
    return display;
}

// A demo data root of `stocks` stocks in the benchmark's own root, written
// once per run under `name` (the generator may take minutes on a loaded
// machine). The larger roots keep one year of bars: what the benchmarks
// time reads the market tables, not history. With TIDEMARK_BENCH_ROOTS
// naming a folder, the roots are kept there across runs: one written whole
// by an earlier run is used again.
inline const std::string& DemoRoot(const std::string& name, int stocks, const std::vector<std::string>& extra = {})
{
    static std::map<std::string, std::string> roots;
    const char* kept = std::getenv("TIDEMARK_BENCH_ROOTS");
    const bool keep = kept && *kept && extra.empty();
    const std::string path = (keep ? std::string(kept) : BenchDataRoot()) + "/" + name + "-" + std::to_string(stocks) + "/";
    if (auto found = roots.find(path); found != roots.end())
        return found->second;
    const std::string written = path + ".written";
    if (keep && std::filesystem::exists(written))
        return roots.emplace(path, path).first->second;
    std::vector<std::string> args{"--root", path, "--stocks", std::to_string(stocks), "--years",
                                  stocks > 6000 ? "1" : "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    e2e::Process generator(ExecutableFolder() + "tidemark_datagen", args, ProgramDisplay().name());
    const auto status = generator.Wait(900s);
    if (!status || *status != 0)
        std::fprintf(stderr, "the demo data root of %d stocks was not written\n", stocks);
    else if (keep)
        std::ofstream{written};
    return roots.emplace(path, path).first->second;
}

// The processor time the process has had so far, all its threads, user and
// system: on a loaded machine the wall time is mostly waiting for a
// processor, and this is what the work itself costs. Read in nanoseconds
// from each live thread's scheduler figures: the process's own figure counts
// whole clock ticks, 10 ms, a tenth of a start.
inline double ProcessorMilliseconds(int pid)
{
    std::error_code error;
    unsigned long long nanoseconds = 0;
    bool read = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long onProcessor = 0;
        if (schedstat >> onProcessor) {
            nanoseconds += onProcessor;
            read = true;
        }
    }
    if (read)
        return static_cast<double>(nanoseconds) / 1e6;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold blanks.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

inline long ResidentKilobytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Looks every 2 ms, leaving the processor to the program in between, until
// `shown` holds, the deadline passes or the program ends: whether it held.
template <class Shown>
bool WaitUntil(e2e::Process& program, std::chrono::steady_clock::time_point deadline, Shown shown)
{
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        if (shown())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// The request to end, as a user's session gives it, and the wait for it.
inline void EndProgram(e2e::Process& program)
{
    program.Signal(SIGTERM);
    program.Wait(60s);
}

// One program run per repetition: the aggregates are the medians and
// spreads of single runs, timed by the benchmark itself.
inline void SingleRuns(benchmark::internal::Benchmark* b, int runs)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs);
}

}  // namespace bench
