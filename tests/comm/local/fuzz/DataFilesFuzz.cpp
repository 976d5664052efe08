// Fuzz entry for the installation sources: the input is opened as a data map
// file, a foreign day-data file and a ZIP archive, and every stock of each
// index is read back.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "comm/local/KeyedRecordFile.h"
#include "comm/local/PackruneLib.h"
#include "comm/local/VbqDataFile.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"

namespace {

void ReadEverything(CKeyedRecordFile& file, const CString& path)
{
    if (!file.Open(path, nullptr))
        return;
    for (const char* code : {"600000", "000001", "600036"}) {
        uint8_t request[28] = {};
        StockCode stock{};
        stock.Set(code[0] == '6' ? 0x1101 : 0x1201, code);
        std::memcpy(request + 20, &stock, 8);
        file.ReadDayRecords(request, 1000);
        int count = 0;
        file.ReadBlockItems(&stock, &count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    fuzz_support::SetUpFuzzDataRoot();
    const CString folder = GetFolderPath(FOLDER_SETTING) + "fuzzfiles\\";
    DeleteFolderTree(folder);
    CreateFolderPath(folder + "out\\", TRUE);
    ReplaceFileContent(folder + "a.dad", data, size);
    ReplaceFileContent(folder + "a.vbq", data, size);
    ReplaceFileContent(folder + "a.zip", data, size);
    CKeyedRecordFile map;
    ReadEverything(map, folder + "a.dad");
    CVbqDataFile vbq;
    ReadEverything(vbq, folder + "a.vbq");
    UnzipFile(folder + "a.zip", folder + "out");
    return 0;
}
