// What the durable replacement of a file costs: BM_ReplaceSynced is the
// program's path (the new file written beside the target, synced, renamed,
// the folder synced); BM_ReplaceUnsynced is the same without the two syncs,
// as the files were replaced before. The difference is what a save pays so
// that a power cut cannot leave an empty file. BM_SweepFolders is the
// start's sweep for temporaries of killed saves over a tree of folders
// (TIDEMARK_SWEEP_ROOT names a real data root to sweep instead).
// BM_ProfileKeys writes 200 keys of an ini as a settings dialog's OK does:
// one synced replacement per key (range 0), or in one burst (range 1), as
// the message dispatch holds one around every handler.
//
// The files go below TIDEMARK_BENCH_FOLDER, else the system's temporary
// folder: run it on the disk the data root lies on.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/FileReplace.h"
#include "platform/base/Profile.h"
#include "platform/base/ProfileBurst.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder(const char* name)
{
    const char* base = std::getenv("TIDEMARK_BENCH_FOLDER");
    const fs::path folder = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                            (std::string("tidemark-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void ReplaceUnsynced(const std::string& target, const std::string& bytes)
{
    const std::string temp = target + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        std::abort();
}

void BM_ReplaceSynced(benchmark::State& state)
{
    const fs::path folder = BenchFolder("replace-synced");
    const std::string target = (folder / "HqAlarm.Dat").string();
    const std::string bytes(static_cast<size_t>(state.range(0)), 'x');
    std::string replaced;
    for (auto _ : state)
        if (!tidemark::ReplaceNativeFile(target, bytes, replaced))
            std::abort();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_ReplaceSynced)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReplaceUnsynced(benchmark::State& state)
{
    const fs::path folder = BenchFolder("replace-unsynced");
    const std::string target = (folder / "HqAlarm.Dat").string();
    const std::string bytes(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
        ReplaceUnsynced(target, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_ReplaceUnsynced)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A tree like a data root's: state.range(0) folders of 20 files each, two
// levels deep, with no temporaries to remove (the usual start).
void BM_SweepFolders(benchmark::State& state)
{
    const char* given = std::getenv("TIDEMARK_SWEEP_ROOT");
    fs::path root;
    if (given && *given) {
        root = given;
    } else {
        root = BenchFolder("sweep");
        for (int64_t f = 0; f < state.range(0); ++f) {
            const fs::path sub = root / ("market" + std::to_string(f % 8)) / ("folder" + std::to_string(f));
            fs::create_directories(sub);
            for (int i = 0; i < 20; ++i)
                std::ofstream(sub / ("600" + std::to_string(i) + ".day"));
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tidemark::SweepDeadReplacements(root.string(), 6));
    if (!given || !*given)
        fs::remove_all(root);
}
BENCHMARK(BM_SweepFolders)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ProfileKeys(benchmark::State& state)
{
    const fs::path folder = BenchFolder("profile-keys");
    const std::string file = (folder / "Formgate.INI").string();
    std::ofstream(file) << "[Keys]\r\n";
    const bool burst = state.range(0) != 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::optional<tidemark::ProfileWriteBurst> scope;
        if (burst)
            scope.emplace();
        for (int k = 0; k < 200; ++k) {
            const std::string key = "Key" + std::to_string(k);
            const std::string value = std::to_string(round * 1000 + k);
            if (!WritePrivateProfileStringA("Keys", key.c_str(), value.c_str(), file.c_str()))
                std::abort();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
    fs::remove_all(folder);
}
BENCHMARK(BM_ProfileKeys)->ArgName("burst")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
