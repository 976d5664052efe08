// Fuzz entry for the finance and ex-rights readers: the input is read as an
// imported "*.FIN" and "*.PWR" file and as a received "curfinance.fin" and
// "exright.dat", and the events read adjust a run of bars.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/local/ReceivedFileInstaller.h"
#include "core/ExRightsTable.h"
#include "core/FileReplace.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    fuzz_support::SetUpFuzzDataRoot();
    const CString folder = GetFolderPath(FOLDER_SETTING);
    ReplaceFileContent(folder + "fuzz.FIN", data, size);
    ReplaceFileContent(folder + "fuzz.PWR", data, size);
    LoadFinanceFile(folder + "fuzz.FIN");
    LoadExRightsFile(folder + "fuzz.PWR");
    WriteFinanceOrExRights(data, static_cast<int>(size), "curfinance.fin");
    WriteFinanceOrExRights(data, static_cast<int>(size), "exright.dat");

    StockCode code{};
    code.Set(0x1101, "600000");
    std::vector<KLineRecord> bars(8);
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i].m_nDate = 20240101 + static_cast<int32_t>(i) * 100;
        bars[i].m_nClose = bars[i].m_nOpen = 10000;
        bars[i].m_nVolume = 1000;
    }
    AdjustBarsForExRights(bars.data(), static_cast<int>(bars.size()), &code, EXRIGHTS_MODE_FORWARD);
    AdjustBarsForExRights(bars.data(), static_cast<int>(bars.size()), &code, EXRIGHTS_MODE_BACKWARD);
    FindFinanceRecord(&code);
    return 0;
}
