// Writes the seed corpora of the answer-reader fuzz entries from the
// project's own packet writers: the loopback quote server, serving a
// generated data root, answers the requests each reader makes, and its
// replay of the trading day gives the pushed quotes (0x0A01).
//
//   answer_fuzz_seeds <corpus folder>
// writes <folder>/draw_tables, <folder>/draw_panes, <folder>/grid and the
// download answers of <folder>/view_answers.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "apps/loopback_server/LoopbackServer.h"
#include "apps/loopback_server/QuoteReplay.h"
#include "comm/Packet.h"
#include "comm/local/HistoryFiles.h"
#include "comm/tools/DownloadProtocol.h"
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


// The answers a Hong Kong or futures table takes for its stock, which the
// loopback server (of Shanghai's markets alone) does not serve: a quote
// list of the stock's item (market part of block bytes, 108 or 96), the
// summary answers 0x0301 and 0x0305 with the block where the tables read it,
// the push of the item, and the market's own answers (the Hong Kong static
// answer and broker queue; the futures day answer and depth push).
std::vector<std::vector<uint8_t>> OtherMarketAnswers(const StockCode& code, int32_t price, size_t block)
{
    auto put32 = [](std::vector<uint8_t>& p, size_t at, int32_t v) { std::memcpy(p.data() + at, &v, 4); };
    auto header = [&](uint16_t type, size_t size) {
        std::vector<uint8_t> p(size, 0);
        std::memcpy(p.data(), &type, 2);
        std::memcpy(p.data() + 8, &code, 8);
        return p;
    };
    auto fillBlock = [&](std::vector<uint8_t>& p, size_t at) {
        for (size_t k = 0; k < 4; ++k)
            put32(p, at + 4 * k, price + static_cast<int32_t>(k));
        put32(p, at + 16, 150000);
        put32(p, at + 24, price - 1);
        put32(p, at + 28, price + 1);
        for (size_t k = 36; k + 4 <= block && k < 96; k += 4)
            put32(p, at + k, 200 + static_cast<int32_t>(k));
    };
    std::vector<std::vector<uint8_t>> answers;
    for (uint16_t type : {uint16_t(0x0201), uint16_t(0x0A01)}) {
        auto p = header(type, 20 + 192 + block);
        put32(p, 16, 1);
        std::memcpy(p.data() + 20, &code, 8);
        put32(p, 20 + 8 + 16, 321);
        fillBlock(p, 20 + 192);
        answers.push_back(std::move(p));
    }
    auto summary = header(0x0301, 200 + block);
    fillBlock(summary, 200);
    answers.push_back(std::move(summary));
    auto ticks = header(0x0305, 40 + block + 8);
    fillBlock(ticks, 40);
    answers.push_back(std::move(ticks));
    if (block == 108) {
        auto statics = header(0x0609, 80);
        for (size_t k = 16; k < 80; k += 4)
            put32(statics, k, 1000 + static_cast<int32_t>(k));
        answers.push_back(std::move(statics));
        auto queue = header(0x0A05, 20 + 20 + 8 * 3);
        put32(queue, 16, 1);
        std::memcpy(queue.data() + 20, &code, 8);
        put32(queue, 36, 3);
        for (int k = 0; k < 3; ++k) {
            std::memcpy(queue.data() + 40 + 8 * k, "1234", 4);
            queue[40 + 8 * k + 4] = static_cast<uint8_t>(k & 1);
            queue[40 + 8 * k + 6] = static_cast<uint8_t>(k + 1);
        }
        answers.push_back(std::move(queue));
    } else {
        auto day = header(0x0304, 138);
        put32(day, 16, 20240506);
        put32(day, 20, price);
        fillBlock(day, 24);
        answers.push_back(std::move(day));
        auto depth = header(0x0A0A, 20 + 88);
        put32(depth, 16, 1);
        std::memcpy(depth.data() + 20, &code, 8);
        for (size_t k = 28; k + 4 <= 20 + 88; k += 4)
            put32(depth, k, 3000 + static_cast<int32_t>(k));
        answers.push_back(std::move(depth));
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
        for (int kind = 0; kind < 10; ++kind)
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
    // The detail page's tables: 600000's ticks for the trades and the price
    // distribution, 000001's minutes for the index minutes (by the grid
    // entry's mode byte: owner key, then the table in bits 1-2).
    for (const auto& [type, market, number, modes] :
         {std::tuple<uint16_t, uint16_t, const char*, std::vector<uint8_t>>{0x0601, 0x1101, "600000", {3, 5}},
          {0x0605, 0x1100, "000001", {7, 15}}}) {
        RequestHeader header{};
        header.m_wType = type;
        header.m_bySerial = NextRequestSerial(1);
        header.m_dwOwner = 0x1234;
        header.m_stock.Set(market, number);
        header.m_nCount = 1;
        std::vector<uint8_t> request(sizeof header + sizeof(StockCode));
        std::memcpy(request.data(), &header, sizeof header);
        std::memcpy(request.data() + sizeof header, &header.m_stock, sizeof(StockCode));
        for (const auto& answer : server.Answer(request.data(), static_cast<int>(request.size())))
            for (uint8_t mode : modes) {
                Write(out / "grid", Prefixed({mode}, answer));
                ++written;
            }
    }
    // The Hong Kong and futures tables, for the fuzz market's share,
    // warrant and contract.
    for (int kind = 10; kind < answer_fuzz::kTableKinds; ++kind)
        for (uint8_t flags = 0; flags < 4; flags += 2) {
            if (kind >= 16 && flags)
                continue;
            StockCode other;
            if (kind >= 16)
                other.Set(0x4501, "IF2406");
            else
                other.Set(flags ? 0x2103 : 0x2101, flags ? "12345" : "00700");
            for (const auto& answer : OtherMarketAnswers(other, 3000, kind >= 16 ? 96 : 108))
                for (uint8_t history = 0; history < 2; ++history) {
                    Write(out / "draw_tables", Prefixed({static_cast<uint8_t>(kind), uint8_t(flags | history)}, answer));
                    ++written;
                }
        }
    // The data download's answers: the market list, 600000's whole day file
    // and its merge, and the end.
    {
        std::vector<std::vector<uint8_t>> answers = server.Answer(BuildDownloadListRequest(7).data(), 62);
        DownloadRequestFields fields;
        fields.kind = DOWNLOAD_REQUEST_FILES;
        fields.owner = 7;
        fields.period = HISTORY_KIND_DAY;
        fields.first = DOWNLOAD_ALL;
        fields.last = DOWNLOAD_ALL;
        fields.flags = DOWNLOAD_FLAGS_FIXED;
        StockCode day;
        day.Set(0x1101, "600000");
        fields.codes.push_back(day);
        const std::vector<uint8_t> request = BuildDownloadRequest(fields);
        for (auto& answer : server.Answer(request.data(), static_cast<int>(request.size())))
            answers.push_back(std::move(answer));
        for (const auto& answer : answers) {
            if (auto parsed = ParseDownloadAnswer(answer.data(), static_cast<int>(answer.size()));
                parsed && parsed->kind == DOWNLOAD_ANSWER_WHOLE_FILE) {
                // The same bars as a merge, cut to a few.
                const uint32_t bars = std::min<uint32_t>(parsed->length, 32 * 8);
                Write(out / "view_answers",
                      Prefixed({4, 0}, BuildDownloadFileAnswer(7, parsed->stock, DOWNLOAD_ANSWER_MERGE, parsed->period,
                                                               parsed->data, bars)));
                ++written;
            }
            Write(out / "view_answers", Prefixed({4, 0}, answer));
            ++written;
        }
    }
    // Pushes: the first few of the replay's packets, whole.
    for (size_t i = 0; i < pushes.size() && i < 3; ++i) {
        Write(out / "draw_tables", Prefixed({0, 0}, pushes[i]));
        Write(out / "draw_tables", Prefixed({3, 0}, pushes[i]));
        Write(out / "draw_panes", Prefixed({0, 0}, pushes[i]));
        Write(out / "draw_panes", Prefixed({2, 0}, pushes[i]));
        Write(out / "grid", Prefixed({0}, pushes[i]));
        Write(out / "grid", Prefixed({2}, pushes[i]));
        Write(out / "grid", Prefixed({6}, pushes[i]));
        written += 7;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::printf("wrote %d seeds\n", written);
    return written > 0 ? 0 : 1;
}
