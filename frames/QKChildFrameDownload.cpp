// "DOWNLOAD_QK_MESSAGE": what the block manager, the block-file conversion
// and the main frame ask of the page frame after they changed files.

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "comm/local/LocalCommHandler.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "draw/base/FormerNames.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "frames/DataJobs.h"
#include "frames/FormulaLibrary.h"
#include "frames/QKChildFrame.h"
#include "frames/ReceivedFiles.h"
#include "frames/RequestSender.h"

namespace {

enum : WPARAM {
    kReloadFinance = 0,
    kReloadExRights = 1,
    kBlocksChanged = 2,
    kImportFormulas = 3,
    kReloadNames = 4,
    kLocalDataStore = 5,
    kHistoryFinanceJob = 6,
    kUnpackBlock = 1000,
};

// The kind of formula file the block manager hands over.
constexpr int16_t kImportKind = 18;
// The import flags of a formula file the server sends.
constexpr int16_t kFormulaFileImport = static_cast<int16_t>(0x8011);

// The history finance download (code 6): a one-file job for the frame's
// data-job worker. One record for the program, kept until the next request.
HistoryFinanceJob& TheHistoryFinanceJob()
{
    static HistoryFinanceJob job;
    return job;
}

// A packed block: 4 bytes, packed length at 4, unpacked length at 8, the
// zlib stream from 12.
constexpr int kPackedLength = 4;
constexpr int kUnpackedLength = 8;
constexpr int kPackedData = 12;
constexpr int32_t kLargestBlock = 64 * 1024 * 1024;

// The last block unpacked for a caller; it stays until the next one.
std::vector<uint8_t>& UnpackedBlock()
{
    static std::vector<uint8_t> block;
    return block;
}

bool MarketTablesLoaded() { return GetMarketInfo(0x1100) || GetMarketInfo(0x1200); }

LRESULT UnpackBlock(const uint8_t* block)
{
    if (!block)
        return 0;
    int32_t packed = 0;
    int32_t unpacked = 0;
    std::memcpy(&packed, block + kPackedLength, 4);
    std::memcpy(&unpacked, block + kUnpackedLength, 4);
    if (packed <= 0 || unpacked <= 0 || unpacked > kLargestBlock)
        return 0;
    std::vector<uint8_t> out(static_cast<size_t>(unpacked));
    uLongf produced = static_cast<uLongf>(unpacked);
    if (uncompress(out.data(), &produced, block + kPackedData, static_cast<uLong>(packed)) != Z_OK ||
        produced != static_cast<uLongf>(unpacked))
        return 0;
    UnpackedBlock() = std::move(out);
    return reinterpret_cast<LRESULT>(UnpackedBlock().data());
}

}  // namespace

void CQKChildFrame::ReloadNamesAndOrder()
{
    LoadFormerNames(0);
    LoadKeyboardOrder();
    GetPublicData()->BuildBlockIndexStocks(GetMarketInfo(MARKET_BLOCK_INDEX));
}

LRESULT CQKChildFrame::OnDownloadMessage(WPARAM code, LPARAM data)
{
    switch (code) {
    case kReloadFinance:
        if (MarketTablesLoaded())
            LoadFinanceFile("");
        return 0;
    case kReloadExRights:
        if (MarketTablesLoaded())
            LoadExRightsFile("");
        return 0;
    case kBlocksChanged:
        GetPublicData()->InitBlockIndexMarket(1);
        ReloadNamesAndOrder();
        return 0;
    case kImportFormulas:
        ImportFormulaFile(reinterpret_cast<const char*>(data), kImportKind);
        return 0;
    case kReloadNames:
        ReloadNamesAndOrder();
        return 0;
    case kHistoryFinanceJob: {
        HistoryFinanceJob& job = TheHistoryFinanceJob();
        job.record.flags = DATA_JOB_ONE_FILE | 0x8000;
        job.record.window = m_hWnd;
        job.record.value = static_cast<int32_t>(data);
        job.record.text = GetFolderPath(FOLDER_SETTING) + "hisfinance.dat";
        std::memset(job.record.options, 0, sizeof job.record.options);
        job.record.options[0] = 3;
        job.start = [frame = this](DataJobRecord* record) { StartDataJob(*frame, record); };
        return reinterpret_cast<LRESULT>(&job);
    }
    case kLocalDataStore:
        return reinterpret_cast<LRESULT>(CLocalCommHandler::FindConnection(GetProgramRequestSender()->GetLocalConnection()));
    case kUnpackBlock:
        return UnpackBlock(reinterpret_cast<const uint8_t*>(data));
    default:
        return 0;
    }
}

void CQKChildFrame::OnExpressFile(const uint8_t* answer, int length)
{
    const CString path = SaveExpressFile(answer, length);
    if (path.GetLength() < 4 || path.Right(4).CompareNoCase(".fun") != 0)
        return;
    ImportFormulaFile(path, kFormulaFileImport);
    ::DeleteFileA(path);
}
