// Fuzz entry for the loopback quote server: the input is the whole input of
// one connection (handled by a plain and by a compressing server), a request
// packet answered directly, and a market cache file of its data root.
// Properties: the server only ever sends whole, well-formed frames of the
// kinds it may send; the compressing server's packets inflate to the plain
// server's; a market block read from a cache file has the size its counts
// give.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/loopback_server/LoopbackServer.h"
#include "apps/loopback_server/MarketInitAnswer.h"
#include "comm/PacketUnpack.h"
#include "core/MarketInfo.h"
#include "core/MarketTableLoader.h"
#include "tests/support/FuzzCheck.h"

using relaywire::Frame;
using relaywire::FrameKind;
using relaywire::FrameReader;

namespace {

// Starts the file afresh on each call. ReadCacheFile writes the same path for each input, so bytes
// of a longer earlier input must not trail a shorter one.
void WriteBytes(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A cache file of Shanghai with one sub-market and two stocks, so that the
// market initialisation has a block to answer with.
std::vector<uint8_t> ShanghaiCacheFile()
{
    // Zeroed first because the name copies below bring no terminator of their own; the fields not
    // set here stay zero as well.
    MarketInfo info{};
    std::memcpy(info.m_szName, "SH", 2);
    info.m_wType = 0x1100;
    info.m_nTradeDate = 20240506;
    info.m_nSubMarkets = 1;
    std::memcpy(info.m_subMarkets[0].m_szName, "A", 1);
    info.m_subMarkets[0].m_wType = 0x1101;
    info.m_subMarkets[0].m_nStockCount = 2;
    int32_t version = MARKET_CACHE_VERSION;
    int32_t count = 2;
    // Layout: version at 0, the MarketInfo at 4, the record count at 4 + sizeof(info), and the
    // records from 8 + sizeof(info) on. The count must stay equal to the two records the size
    // allows for.
    std::vector<uint8_t> file(4 + sizeof(info) + 4 + 2 * sizeof(MarketCacheRecord), 0);
    std::memcpy(file.data(), &version, 4);
    std::memcpy(file.data() + 4, &info, sizeof(info));
    std::memcpy(file.data() + 4 + sizeof(info), &count, 4);
    for (int i = 0; i < 2; ++i) {
        MarketCacheRecord record{};
        record.m_code.Set(0x1101, i == 0 ? "600000" : "600036");
        std::memcpy(file.data() + 8 + sizeof(info) + i * sizeof(record), &record, sizeof(record));
    }
    return file;
}

const std::filesystem::path& DataRoot()
{
    // Built on the first call and shared by later inputs, so the process makes one folder and
    // fills it once.
    static const std::filesystem::path root = [] {
        char pattern[] = "/tmp/tidemark-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            std::abort();
        // Static so that the exit handler can use it without a capture. It is constructed before
        // the handler is registered, so it is destroyed after the handler has run.
        static std::string folder = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        std::filesystem::create_directories(std::filesystem::path(folder) / "InitDat");
        const std::vector<uint8_t> shanghai = ShanghaiCacheFile();
        // 4352 is 0x1100 in decimal, the m_wType that the file itself carries; change both
        // together.
        WriteBytes(std::filesystem::path(folder) / "InitDat" / "4352.int", shanghai.data(), shanghai.size());
        return std::filesystem::path(folder);
    }();
    return root;
}

std::vector<Frame> CutReply(const std::vector<uint8_t>& reply)
{
    FrameReader reader;
    reader.Feed(reply.data(), reply.size());
    std::vector<Frame> frames;
    Frame frame;
    FrameReader::Result result;
    while ((result = reader.Next(frame)) == FrameReader::Result::Frame) {
        FUZZ_CHECK(frame.kind == FrameKind::Welcome || frame.kind == FrameKind::Refused || frame.kind == FrameKind::Data ||
              frame.kind == FrameKind::Pong);
        frames.push_back(std::move(frame));
    }
    // The loop stops at the first result that is not a frame. NeedMore with nothing buffered means
    // that the reply ended exactly on a frame boundary; leftover bytes would be a cut frame.
    FUZZ_CHECK(result == FrameReader::Result::NeedMore && reader.Buffered() == 0);
    return frames;
}

// Feeds the same bytes to two servers that differ only in compression, then compares their replies
// frame by frame. Both must agree on whether the connection stays alive and on the number, order
// and kinds of frames.
void ServeConnection(const uint8_t* data, size_t size)
{
    loopback::ServerOptions plainOptions;
    plainOptions.dataRoot = DataRoot().string();
    plainOptions.quiet = true;
    loopback::ServerOptions packingOptions = plainOptions;
    packingOptions.compress = true;
    loopback::LoopbackServer plain(plainOptions);
    loopback::LoopbackServer packing(packingOptions);
    std::vector<uint8_t> plainReply;
    std::vector<uint8_t> packedReply;
    const bool plainAlive = plain.Serve(data, size, plainReply);
    const bool packedAlive = packing.Serve(data, size, packedReply);
    FUZZ_CHECK(plainAlive == packedAlive);

    const std::vector<Frame> plainFrames = CutReply(plainReply);
    const std::vector<Frame> packedFrames = CutReply(packedReply);
    FUZZ_CHECK(plainFrames.size() == packedFrames.size());
    for (size_t i = 0; i < plainFrames.size(); ++i) {
        const Frame& a = plainFrames[i];
        const Frame& b = packedFrames[i];
        FUZZ_CHECK(a.kind == b.kind);
        // Equal payloads need no unpacking, which covers frames that compression left as they
        // were. Where they differ, the frame must be Data and must inflate to the plain payload.
        if (a.payload == b.payload)
            continue;
        FUZZ_CHECK(a.kind == FrameKind::Data);
        std::vector<uint8_t> inflated;
        FUZZ_CHECK(InflatePacket(b.payload.data(), static_cast<int>(b.payload.size()), inflated) == UnpackCheck::Ok);
        FUZZ_CHECK(inflated == a.payload);
    }
}

void ReadCacheFile(const uint8_t* data, size_t size)
{
    // Lies beside InitDat, not in it, so the Shanghai file stays as DataRoot wrote it.
    const std::filesystem::path path = DataRoot() / "fuzz.int";
    WriteBytes(path, data, size);
    const std::vector<uint8_t> block = loopback::ReadMarketBlock(path.string());
    // An empty block means that the input was not taken as a cache file, which is a valid outcome.
    // Otherwise the counts are read back from the block, and the size they give must match its
    // length.
    if (block.empty())
        return;
    int subMarkets = 0;
    int stocks = 0;
    FUZZ_CHECK(ReadMarketBlockCounts(block.data(), block.size(), &subMarkets, &stocks));
    FUZZ_CHECK(subMarkets > 0 && subMarkets < MAX_SUB_MARKETS && stocks >= 0);
    FUZZ_CHECK(MarketBlockSize(subMarkets, stocks) == static_cast<long long>(block.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 262144 bytes are skipped, which also keeps the cast of size to int below in
    // range.
    if (size > (1u << 18))
        return 0;
    ServeConnection(data, size);
    loopback::ServerOptions options;
    options.dataRoot = DataRoot().string();
    loopback::LoopbackServer server(options);
    for (const auto& answer : server.Answer(data, static_cast<int>(size)))
        FUZZ_CHECK(!answer.empty());
    ReadCacheFile(data, size);
    return 0;
}
