// Cached ini reads against a plain in-memory map of the same keys.
//
// The file has 2,000 lines (100 sections of 19 keys); each iteration looks up
// 1,024 keys in a fixed pseudo-random order. BM_IniVersusMap times both in
// one loop and reports profile_ns / map_ns as "ratio". A cached read makes
// one system call: a non-blocking read of the folder watcher's queue, so that
// a change another program completed is never answered from the stale copy;
// news of changes marks the parsed copy stale. Where that news cannot come
// (a folder that cannot be watched) each read checks the file's status with
// one stat() call instead; BM_FileStatusCheck shows what one such call costs
// on the machine at hand.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Profile.h"

namespace {

constexpr int kSections = 100;
constexpr int kKeysPerSection = 19;
constexpr int kLookups = 1024;

struct Fixture {
    std::string file;
    std::vector<std::pair<std::string, std::string>> lookups;  // section, key
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> map;

    Fixture()
    {
        char folder[] = "/tmp/tidemark-ini-bench-XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        file = std::string(folder) + "/bench.ini";
        std::ofstream out(file, std::ios::binary);
        for (int s = 0; s < kSections; ++s) {
            const std::string section = "Section" + std::to_string(s);
            out << '[' << section << "]\r\n";
            for (int k = 0; k < kKeysPerSection; ++k) {
                const std::string key = "Key" + std::to_string(k);
                const std::string value = "value-" + std::to_string(s) + "-" + std::to_string(k);
                out << key << '=' << value << "\r\n";
                map[section][key] = value;
            }
        }
        uint32_t seed = 7;
        for (int i = 0; i < kLookups; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int s = static_cast<int>((seed >> 8) % kSections);
            const int k = static_cast<int>((seed >> 20) % kKeysPerSection);
            lookups.emplace_back("Section" + std::to_string(s), "Key" + std::to_string(k));
        }
    }
    ~Fixture() { std::filesystem::remove_all(std::filesystem::path(file).parent_path()); }

    size_t ReadAllFromProfile(char* buffer, DWORD size) const
    {
        size_t total = 0;
        for (const auto& [section, key] : lookups)
            total += GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, size, file.c_str());
        return total;
    }

    size_t ReadAllFromMap(char* buffer, size_t size) const
    {
        size_t total = 0;
        for (const auto& [section, key] : lookups) {
            const auto s = map.find(section);
            const std::string* value = nullptr;
            if (s != map.end()) {
                const auto k = s->second.find(key);
                if (k != s->second.end())
                    value = &k->second;
            }
            const size_t n = value ? std::min(value->size(), size - 1) : 0;
            if (value)
                std::memcpy(buffer, value->data(), n);
            buffer[n] = '\0';
            total += n;
        }
        return total;
    }
};

const Fixture& TheFixture()
{
    static const Fixture fixture;
    return fixture;
}

void BM_IniLookup(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    char buffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(f.ReadAllFromProfile(buffer, sizeof buffer));
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_IniLookup);

void BM_MapLookup(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    char buffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(f.ReadAllFromMap(buffer, sizeof buffer));
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_MapLookup);

void BM_IniVersusMap(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Fixture& f = TheFixture();
    char buffer[256];
    f.ReadAllFromProfile(buffer, sizeof buffer);  // parse once: the figure is for cached reads
    Clock::duration inMap{}, inProfile{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(f.ReadAllFromMap(buffer, sizeof buffer));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(f.ReadAllFromProfile(buffer, sizeof buffer));
        const auto t2 = Clock::now();
        inMap += t1 - t0;
        inProfile += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations()) * kLookups;
    const double mapNs = std::chrono::duration<double, std::nano>(inMap).count() / n;
    const double profileNs = std::chrono::duration<double, std::nano>(inProfile).count() / n;
    state.counters["map_ns"] = mapNs;
    state.counters["profile_ns"] = profileNs;
    state.counters["ratio"] = profileNs / mapNs;
}
BENCHMARK(BM_IniVersusMap);

void BM_FileStatusCheck(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    struct stat st {};
    for (auto _ : state)
        benchmark::DoNotOptimize(::stat(f.file.c_str(), &st));
}
BENCHMARK(BM_FileStatusCheck);

} // namespace

BENCHMARK_MAIN();
