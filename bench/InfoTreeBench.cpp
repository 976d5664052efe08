// The information-tree answer written out into the settings files: one
// section of many keys (each section goes to its file in one write, so the
// time grows with the answer, not with its square), and many sections of a
// few keys each (one write per section).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchDataRoot.h"
#include "core/FolderTable.h"
#include "core/InfoTreeLoader.h"
#include "platform/base/DataRoot.h"
#include "platform/base/TextEncoding.h"

namespace {

void SetUpRoot()
{
    static const bool ready = [] {
        bench::BenchDataRoot();
        return CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
    }();
    (void)ready;
}

// An answer whose body is the ini text, as the information service sends it (GBK).
std::vector<uint8_t> Answer(int sections, int keysPerSection)
{
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[个股资讯" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < keysPerSection; ++k)
            text += "公告" + std::to_string(k) + "=F10\\gg\\" + std::to_string(s) + "_" + std::to_string(k) + ".txt\r\n";
    }
    const std::string body = Utf8ToGbk(text);
    std::vector<uint8_t> answer(INFO_ANSWER_BODY + body.size(), 0);
    const uint16_t kind = INFO_ANSWER_TREE;
    const int32_t length = static_cast<int32_t>(body.size());
    std::memcpy(answer.data(), &kind, sizeof kind);
    std::memcpy(answer.data() + INFO_ANSWER_LENGTH, &length, sizeof length);
    std::memcpy(answer.data() + INFO_ANSWER_BODY, body.data(), body.size());
    return answer;
}

void Distribute(benchmark::State& state, int sections, int keysPerSection)
{
    SetUpRoot();
    const std::vector<uint8_t> answer = Answer(sections, keysPerSection);
    for (auto _ : state) {
        const int done = DistributeInfoTree(answer.data(), static_cast<int>(answer.size()), nullptr, nullptr,
                                            nullptr, nullptr);
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * sections * keysPerSection);
}

void BM_InfoTreeOneSection(benchmark::State& state) { Distribute(state, 1, static_cast<int>(state.range(0))); }
BENCHMARK(BM_InfoTreeOneSection)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_InfoTreeManySections(benchmark::State& state)
{
    Distribute(state, static_cast<int>(state.range(0)), 10);
}
BENCHMARK(BM_InfoTreeManySections)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
