// Fuzz entry for the market cache files ("InitDat\<type>.int"): the input is
// read as the cache file of Shanghai, Shenzhen and the block indices (long
// records), and as the files found at start-up. Whatever a cache file loads
// is saved again; that file loads and saves to the same bytes. A file of
// another version is emptied.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "tests/core/fuzz/CoreFuzzRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

std::vector<uint8_t> FileBytes(const CString& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFileBytes(path, bytes);
    return bytes;
}

void RoundTrip(uint16_t type, const uint8_t* data, size_t size)
{
    const CString path = GetMarketFilePath(type);
    FUZZ_CHECK(ReplaceFileContent(path, data, size));
    CMarketData first(type);
    if (!LoadMarketFile(&first)) {
        int32_t version = 0;
        if (size > 8)
            std::memcpy(&version, data, sizeof(version));
        if (size > 8 && version != MARKET_CACHE_VERSION)
            FUZZ_CHECK(FileBytes(path).empty());
        return;
    }
    FUZZ_CHECK(first.GetMarketStockCount() > 0);
    FUZZ_CHECK(SaveMarketFile(&first));
    const std::vector<uint8_t> saved = FileBytes(path);
    const size_t recordSize = sizeof(MarketCacheRecord) + (type == MARKET_BLOCK_INDEX ? MARKET_CACHE_LONG_NAME : 0);
    FUZZ_CHECK(saved.size() == 8 + sizeof(MarketInfo) + static_cast<size_t>(first.GetMarketStockCount()) * recordSize);

    CMarketData second(type);
    FUZZ_CHECK(LoadMarketFile(&second));
    FUZZ_CHECK(second.GetMarketStockCount() == first.GetMarketStockCount());
    FUZZ_CHECK(SaveMarketFile(&second));
    FUZZ_CHECK(FileBytes(path) == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    fuzz_support::SetUpCoreFuzzRoot();
    for (uint16_t type : {MARKET_SHANGHAI, MARKET_SHENZHEN, MARKET_BLOCK_INDEX})
        RoundTrip(type, data, size);

    // As found at start-up: both markets registered, numbered and listed.
    FreeAllMarkets();
    ReplaceFileContent(GetMarketFilePath(MARKET_SHANGHAI), data, size);
    ReplaceFileContent(GetMarketFilePath(MARKET_SHENZHEN), data, size);
    ReadStockByFile(nullptr);
    for (uint16_t type : {MARKET_SHANGHAI, MARKET_SHENZHEN}) {
        if (CMarketData* market = GetMarketInfo(type)) {
            for (int i = 0; i < market->GetMarketStockCount(); ++i)
                FUZZ_CHECK(market->GetMarketStock(i) != nullptr);
        }
    }
    FreeAllMarkets();
    return 0;
}
