// "DOWNLOAD_QK_MESSAGE": what the block manager, the block-file conversion
// and the main frame ask of the page frame after they changed files.

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "comm/local/LocalCommHandler.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/MarketTable.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"

namespace {

enum : WPARAM {
    kReloadFinance = 0,
    kReloadExRights = 1,
    kLocalDataStore = 5,
    kUnpackBlock = 1000,
};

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
    case kLocalDataStore:
        return reinterpret_cast<LRESULT>(CLocalCommHandler::FindConnection(GetProgramRequestSender()->GetLocalConnection()));
    case kUnpackBlock:
        return UnpackBlock(reinterpret_cast<const uint8_t*>(data));
    default:
        return 0;
    }
}
