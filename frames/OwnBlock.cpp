/*
 * Toggles one stock in a block file. CPublicData decides whether the stock is in the block and
 * does the saving, while StoredCodes reads the raw records here so that the list can be edited and
 * written back whole. The grids' set of marked codes is refreshed only after a successful save.
 */
#include "frames/OwnBlock.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/FolderTable.h"
#include "core/StockCode.h"
#include "draw/base/PublicData.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/PathMap.h"

namespace {

constexpr int32_t kBlockMagic = 888;

// The codes stored in the block file, in file order (none when it is
// missing or not of the current form).
std::vector<StockCode> StoredCodes(const CString& blockName)
{
    const CString path = GetFolderPath(FOLDER_MARKET_BLOCK) + blockName + ".blk";
    std::ifstream in(ToNativePath(static_cast<const char*>(path)), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<StockCode> codes;
    int32_t magic = 0;
    // The size test comes first, so a missing or very short file never reaches the four-byte copy.
    if (bytes.size() < 4 || (std::memcpy(&magic, bytes.data(), 4), magic != kBlockMagic))
        return codes;
    // Only whole records are taken; leftover bytes at the end are ignored.
    for (size_t at = 4; at + sizeof(StockCode) <= bytes.size(); at += sizeof(StockCode)) {
        StockCode code;
        std::memcpy(&code, bytes.data() + at, sizeof code);
        codes.push_back(code);
    }
    return codes;
}

}  // namespace

CString OwnBlockName()
{
    const CString name = GetPublicData()->GetFavoriteBlockName();
    return name.IsEmpty() ? CString("自选板块") : name;
}

OwnBlockChange ToggleOwnBlockStock(const CString& blockName, const StockCode& code)
{
    if (blockName.IsEmpty())
        return OwnBlockChange::None;
    CPublicData* data = GetPublicData();
    // The find also brings a block of the old form to the current one.
    const bool inBlock = data->LoadUserBlockFile(nullptr, blockName, TRUE, &code, nullptr, nullptr) == 1;
    // This must follow the find above: read earlier, an old-form block would give no codes, and
    // adding would then save a list holding just the new one.
    std::vector<StockCode> codes = StoredCodes(blockName);
    OwnBlockChange change = OwnBlockChange::Added;
    if (inBlock) {
        auto first = std::find_if(codes.begin(), codes.end(), [&code](const StockCode& stored) {
            return std::memcmp(&stored, &code, sizeof code) == 0;
        });
        // Without a byte-identical record there is nothing to erase, so the file is left
        // unwritten.
        if (first == codes.end())
            return OwnBlockChange::None;
        codes.erase(first);
        change = OwnBlockChange::Removed;
    } else {
        codes.push_back(code);
    }
    if (!data->SaveBlockFile(blockName, codes))
        return OwnBlockChange::None;
    RefreshSelfBlockCodeSet(blockName);
    return change;
}
