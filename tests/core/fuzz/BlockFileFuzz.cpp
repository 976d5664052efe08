// Fuzz entry of the ".blk" block files and their conversion from the old
// form: the input is the file of one block, read for its codes and for its
// stocks. Properties: the codes read are the file's own records; a file in
// the current form is never changed; an old-form file is either left as it
// was (a code the tables do not know) or rewritten once into the current
// form holding every stock it named, which then reads to the same stocks and
// stays as it is.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BlockFiles.h"
#include "core/DataBuffer.h"
#include "core/FileReplace.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "tests/core/MarketTestSupport.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

constexpr const char* kBlock = "fuzz";
constexpr int32_t kBlockMagic = 888;
constexpr int16_t kOldBlockMagic = 165;

void SetUpMarkets()
{
    static const bool done = [] {
        fuzz_support::ScratchFolder();
        const struct {
            uint16_t key;
            std::vector<std::pair<uint16_t, const char*>> stocks;
        } markets[] = {
            {0x1100, {{0x1100, "1A0001"}, {0x1101, "600000"}, {0x1101, "600036"}}},
            {0x1200, {{0x1200, "2A01  "}, {0x1201, "000001"}}},
        };
        for (const auto& m : markets) {
            auto* market = new CMarketData(m.key);
            market->m_wType = m.key;
            market->m_nTradeDate = 20240506;
            CPtrArray* stocks = market->AllocMarketStocks(static_cast<int>(m.stocks.size()));
            for (size_t i = 0; i < m.stocks.size(); ++i) {
                auto* stock = static_cast<CStockInfo*>(stocks->GetAt(static_cast<INT_PTR>(i)));
                stock->m_code.Set(m.stocks[i].first, m.stocks[i].second);
                market->AddStockKeys(stock->GetCode(), "", "", static_cast<int>(i));
                EnterSubMarket(market, m.stocks[i].first, static_cast<int>(i), 240);
            }
            AddMarket(market);
        }
        return true;
    }();
    (void)done;
}

std::vector<uint8_t> ReadBlockFile()
{
    std::vector<uint8_t> bytes;
    ReadWholeFileBytes(GetBlockFilePath(kBlock), bytes);
    return bytes;
}

std::vector<CStockInfo*> LoadStocks(int& count)
{
    CPtrArray array;
    count = LoadBlockStocks(&array, kBlock);
    std::vector<CStockInfo*> stocks;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        stocks.push_back(static_cast<CStockInfo*>(array.GetAt(i)));
    return stocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    SetUpMarkets();
    const std::vector<uint8_t> input(data, data + size);
    FUZZ_CHECK(ReplaceFileContent(GetBlockFilePath(kBlock), input));
    int32_t magic = 0;
    int16_t shortMagic = 0;
    if (size >= 4) {
        std::memcpy(&magic, data, 4);
        std::memcpy(&shortMagic, data, 2);
    }

    GlobalBuffer codes;
    const int records = ReadBlockCodes(codes, kBlock);
    const size_t expected = magic == kBlockMagic && size > 4 ? (size - 4) / sizeof(StockCode) : 0;
    FUZZ_CHECK(static_cast<size_t>(records) == expected);
    if (records > 0) {
        const void* held = LockMovableMemory(codes.handle);
        FUZZ_CHECK(std::memcmp(held, data + 4, expected * sizeof(StockCode)) == 0);
        UnlockMovableMemory(codes.handle);
    }
    codes.Free();

    int count = 0;
    const std::vector<CStockInfo*> stocks = LoadStocks(count);
    FUZZ_CHECK(static_cast<size_t>(count) == stocks.size());
    const std::vector<uint8_t> after = ReadBlockFile();
    const bool oldForm = size >= 4 && magic != kBlockMagic && shortMagic == kOldBlockMagic;
    if (!oldForm || after == input) {
        FUZZ_CHECK(after == input);
        if (!oldForm && magic != kBlockMagic)
            FUZZ_CHECK(count == 0);
        return 0;
    }
    // Rewritten: every old record became the code of its stock.
    const size_t oldRecords = (size - 4) / 12;
    FUZZ_CHECK(after.size() == 4 + oldRecords * sizeof(StockCode));
    int32_t newMagic = 0;
    std::memcpy(&newMagic, after.data(), 4);
    FUZZ_CHECK(newMagic == kBlockMagic);
    FUZZ_CHECK(stocks.size() == oldRecords);
    for (size_t i = 0; i < oldRecords; ++i)
        FUZZ_CHECK(std::memcmp(after.data() + 4 + i * sizeof(StockCode), &stocks[i]->m_code, sizeof(StockCode)) == 0);
    int again = 0;
    FUZZ_CHECK(LoadStocks(again) == stocks && again == count);
    FUZZ_CHECK(ReadBlockFile() == after);
    return 0;
}
