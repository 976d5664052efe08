// Fuzz entry of the block store's readers: a ".blk" block file (read, added
// to, a stock taken out), a catalogue ("block.def", "UsrDefblock.def",
// "UsrDefHot.def", listed and rebuilt at start-up) and a received system
// block package ("sysblock.ini" and "sysblock.dat", converted). The first
// input byte picks the file; for the package the rest is the catalogue up
// to the first 0 byte, then the code file. A block file that reads writes
// back to one that reads the same.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/local/BlockConvertThread.h"
#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"

namespace {

void Prepare()
{
    static const bool done = [] {
        if (!std::getenv("TIDEMARK_ROOT")) {
            // In memory where the system has it: every save is synced to its disk.
            static std::string root = std::string(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                                      "/tidemark-fuzz-blocks-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        auto* market = new CMarketData(0x1100);
        CPtrArray* stocks = market->AllocMarketStocks(2);
        const char* codes[] = {"600000", "600036"};
        for (int i = 0; i < 2; ++i) {
            static_cast<CStockInfo*>(stocks->GetAt(i))->m_code.Set(0x1101, codes[i]);
            market->AddStockKeys(codes[i], "", "", i);
        }
        AddMarket(market);
        CreateFolderPath(GetFolderPath(FOLDER_MARKET_BLOCK), TRUE);
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        return true;
    }();
    (void)done;
}

void WriteFile(const CString& path, const uint8_t* data, size_t size)
{
    std::ofstream out(ToNativePath(path.GetString()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadWhole(const CString& path)
{
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CString Block(const char* name) { return GetFolderPath(FOLDER_MARKET_BLOCK) + name; }

void BlockFile(const uint8_t* data, size_t size)
{
    WriteFile(Block("甲.blk"), data, size);
    // A block that reads writes back to a file that reads again to the same
    // records, and is written again byte for byte the same.
    if (std::vector<StockCode> codes; ReadBlockRecords("甲", codes)) {
        if (!WriteBlockRecords("甲", codes))
            std::abort();
        const std::string written = ReadWhole(Block("甲.blk"));
        std::vector<StockCode> again;
        if (!ReadBlockRecords("甲", again) || again != codes || !WriteBlockRecords("甲", again) ||
            ReadWhole(Block("甲.blk")) != written)
            std::abort();
        WriteFile(Block("甲.blk"), data, size);
    }
    CPublicData store;
    CPtrArray stocks;
    CStringArray names;
    store.LoadUserBlockFile(&stocks, "甲", FALSE, nullptr, nullptr, &names);
    StockCode code{};
    code.Set(0x1101, "600000");
    store.LoadUserBlockFile(nullptr, "甲", TRUE, &code, nullptr, nullptr);
    AppendBlockCodes("甲", {code}, true);
    RemoveBlockRecord("甲", code);
    CStringArray holding;
    store.LoadCategoryStocks(nullptr, nullptr, &code, &holding);
}

void Catalogue(const uint8_t* data, size_t size)
{
    for (const char* name : {"block.def", "UsrDefblock.def", "UsrDefHot.def"})
        WriteFile(Block(name), data, size);
    ::DeleteFile(Block("block.def.def"));
    CPublicData store;
    CStringArray names;
    for (UINT mode : {0xF0u, 0xF1u, 0xF2u, 0xF3u})
        store.LoadBlockDefinitions(mode, &names, nullptr);
    CStringArray sections;
    CPublicData::ReadIniKeys(nullptr, sections, Block("block.def"), Block("UsrDefblock.def"));
    for (INT_PTR i = 0; i < sections.GetSize() && i < 8; ++i)
        CPublicData::ReadIniKeys(sections[i], names, Block("block.def"));
    store.SyncBlockDef();
}

void Package(const uint8_t* data, size_t size)
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t iniSize = end ? static_cast<size_t>(end - data) : size;
    const CString ini = GetFolderPath(FOLDER_SETTING) + "sysblock.ini";
    const CString dat = GetFolderPath(FOLDER_SETTING) + "sysblock.dat";
    WriteFile(ini, data, iniSize);
    WriteFile(dat, data + iniSize + (end ? 1 : 0), size - iniSize - (end ? 1 : 0));
    BlockConvertParams params;
    params.m_strIniPath = ini;
    params.m_strDataPath = dat;
    params.m_strBlockFolder = GetFolderPath(FOLDER_MARKET_BLOCK);
    BlockConvertThread(&params);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    if (size == 0)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: BlockFile(body, length); break;
    case 1: Catalogue(body, length); break;
    default: Package(body, length); break;
    }
    // Whatever the package named, nothing may be left outside the folder.
    const std::filesystem::path root = ToNativePath(GetFolderPath(FOLDER_MARKET_BLOCK).GetString());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    return 0;
}
