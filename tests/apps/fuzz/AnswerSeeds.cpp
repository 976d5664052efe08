// Writes the seed corpora of the answer-reader fuzz entries from the
// project's own packet writers: the loopback quote server, serving a
// generated data root, answers the requests each reader makes, and its
// replay of the trading day gives the pushed quotes (0x0A01).
//
//   answer_fuzz_seeds <corpus folder>
// writes <folder>/draw_tables, <folder>/draw_panes and <folder>/grid.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "apps/loopback_server/LoopbackServer.h"
#include "apps/loopback_server/QuoteReplay.h"
#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "platform/base/DataRoot.h"
#include "platform/base/WinTypes.h"
#include "tests/apps/fuzz/AnswerReaders.h"

namespace fs = std::filesystem;

namespace {

// A short stable name from the bytes (FNV-1a).
std::string NameOf(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "seed-%016llx", static_cast<unsigned long long>(h));
    return name;
}

void Write(const fs::path& folder, std::vector<uint8_t> bytes)
{
    fs::create_directories(folder);
    std::ofstream out(folder / NameOf(bytes), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Prefixed(std::vector<uint8_t> prefix, const std::vector<uint8_t>& packet)
{
    prefix.insert(prefix.end(), packet.begin(), packet.end());
    return prefix;
}

// The requests the object makes for its stock, answered by the server.
std::vector<std::vector<uint8_t>> AnswersTo(CQKBase& object, CStockInfo* stock, loopback::LoopbackServer& server)
{
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    short length = 0;
    CStockInfo* asked = stock;
    const BYTE serial = NextRequestSerial(1);
    if (void* main = object.MakeRequest(&asked, serial, &length, 0, &extra, &packets, &lengths)) {
        packets.Add(main);
        lengths.Add(static_cast<WORD>(length));
    }
    std::vector<std::vector<uint8_t>> answers;
    for (INT_PTR i = 0; i < packets.GetSize(); ++i) {
        auto* request = static_cast<uint8_t*>(packets[i]);
        const int size = i < lengths.GetSize() ? lengths[i] : 0;
        if (request && size > 0)
            for (auto& answer : server.Answer(request, size))
                answers.push_back(std::move(answer));
        FreeRequestPacket(request);
    }
    return answers;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const fs::path root = fs::temp_directory_path() / ("tidemark-seeds-" + std::to_string(::getpid()));
    fs::create_directories(root);
    SetDataRoot(root.string() + "/");
    GetPublicData()->InitDefaults();
    DataGenOptions options;
    options.stocks = 20;
    options.years = 1;
    std::string error;
    if (!GenerateDataRoot(options, nullptr, &error)) {
        std::fprintf(stderr, "data root: %s\n", error.c_str());
        return 1;
    }
    loopback::ServerOptions serverOptions;
    serverOptions.dataRoot = root.string() + "/";
    loopback::LoopbackServer server(serverOptions);
    if (!server.ServeDataRoot()) {
        std::fprintf(stderr, "the data root has no markets\n");
        return 1;
    }
    loopback::QuoteReplay replay;
    replay.Load();
    const std::vector<std::vector<uint8_t>> pushes = replay.StepTo(30);

    int written = 0;
    StockCode code;
    for (int index = 0; index < 2; ++index) {
        code.Set(index ? 0x1100 : 0x1101, index ? "000001" : "600000");
        CStockInfo* stock = FindStockByCodeOnly(&code);
        if (!stock)
            continue;
        const uint8_t flags = static_cast<uint8_t>(index ? 2 : 0);
        for (int kind = 0; kind < answer_fuzz::kTableKinds; ++kind)
            for (uint8_t history = 0; history < 2; ++history) {
                std::unique_ptr<CQKBase> table = answer_fuzz::MakeTable(kind, stock, history != 0);
                for (const auto& answer : AnswersTo(*table, stock, server)) {
                    Write(out / "draw_tables", Prefixed({static_cast<uint8_t>(kind), uint8_t(flags | history)}, answer));
                    // The tick table reads trade lists and quotes too, and
                    // the board every quote list.
                    Write(out / "draw_tables", Prefixed({0, uint8_t(flags | history)}, answer));
                    Write(out / "grid", Prefixed({1}, answer));
                    written += 3;
                }
            }
        for (int kind = 0; kind < answer_fuzz::kPaneKinds; ++kind) {
            std::unique_ptr<CQKBase> pane = answer_fuzz::MakePane(kind, stock);
            for (const auto& answer : AnswersTo(*pane, stock, server)) {
                Write(out / "draw_panes", Prefixed({static_cast<uint8_t>(kind), flags}, answer));
                Write(out / "grid", Prefixed({1}, answer));
                written += 2;
            }
        }
    }
    // Pushes: the first few of the replay's packets, whole.
    for (size_t i = 0; i < pushes.size() && i < 3; ++i) {
        Write(out / "draw_tables", Prefixed({0, 0}, pushes[i]));
        Write(out / "draw_tables", Prefixed({3, 0}, pushes[i]));
        Write(out / "draw_panes", Prefixed({0, 0}, pushes[i]));
        Write(out / "draw_panes", Prefixed({2, 0}, pushes[i]));
        Write(out / "grid", Prefixed({0}, pushes[i]));
        written += 5;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::printf("wrote %d seeds\n", written);
    return written > 0 ? 0 : 1;
}
