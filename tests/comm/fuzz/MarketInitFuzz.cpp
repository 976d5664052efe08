// Fuzz entry for the market-initialisation answer (0x0101): the input is
// handled as the worker handles a queued answer (market tables, intraday
// files, cache files, run log). It writes only market cache files, intraday
// files and the settings it owns; every cache file it saves loads and saves
// again to the same bytes; no market holds more stocks than its block has
// entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "comm/InitPacketWorker.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/FileReplace.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "tests/core/fuzz/CoreFuzzRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

class CountingFrame : public CInitPacketFrame {
public:
    void LoadKeyboardOrder() override { ++calls; }
    int calls = 0;
};

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Where the worker may write: cache files, intraday files, the run log and
// the menu ids of the index sub-markets.
bool IsOwnedFile(const std::string& file)
{
    if (file.rfind("InitDat/", 0) == 0)
        return EndsWith(file, ".int");
    if (file.rfind("FenshiDat/", 0) == 0)
        return EndsWith(file, ".fen");
    return file == "Setting/runlog.dat" || file == "Setting/Formgate.INI";
}

std::vector<uint8_t> FileBytes(const CString& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFileBytes(path, bytes);
    return bytes;
}

void CheckCacheRoundTrip(uint16_t type)
{
    const CString path = GetMarketFilePath(type);
    const std::vector<uint8_t> saved = FileBytes(path);
    CMarketData reread(type);
    if (!LoadMarketFile(&reread))
        return;  // saved without stocks
    FUZZ_CHECK(SaveMarketFile(&reread));
    FUZZ_CHECK(FileBytes(path) == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string& root = fuzz_support::SetUpCoreFuzzRoot();
    CloseAllIntradayFiles();
    FreeAllMarkets();
    const std::set<std::string> before = fuzz_support::FilesBelow(root);

    CountingFrame frame;
    InitQueueRecord record;
    record.m_packet.assign(data, data + size);
    record.m_pFrame = &frame;
    const int loaded = ProcessInitPacket(record);
    FUZZ_CHECK(record.m_event.m_nState == INIT_RECORD_DONE);
    FUZZ_CHECK(loaded >= -1 && frame.calls == (loaded >= 0 ? 1 : 0));

    for (const std::string& file : fuzz_support::FilesBelow(root))
        FUZZ_CHECK(before.count(file) || IsOwnedFile(file));

    CPtrArray markets;
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &markets);
    for (void* p : markets) {
        auto* market = static_cast<CMarketData*>(p);
        FUZZ_CHECK(static_cast<size_t>(market->GetMarketStockCount()) * sizeof(InitStockEntry) <= size);
        CheckCacheRoundTrip(market->m_wMarketType);
    }
    CloseAllIntradayFiles();
    FreeAllMarkets();
    return 0;
}
