#include "core/BlockFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "platform/base/File.h"

namespace {

constexpr int32_t kBlockMagic = 888;
constexpr int16_t kOldBlockMagic = 165;
constexpr size_t kOldRecordSize = 12;

bool ReadWholeFile(const CString& path, std::vector<uint8_t>& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    try {
        bytes.resize(static_cast<size_t>(file.GetLength()));
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        return true;
    } catch (const CException&) {
        return false;
    }
}

// Converts an old-form block into the 888 form. The file is rewritten only
// when every old code was found in the stock tables; otherwise (tables not
// loaded yet, a stock gone) it is left as it is and the converted records
// are used for this read only, so no code is ever lost.
std::vector<uint8_t> ConvertOldBlock(const CString& path, const std::vector<uint8_t>& old)
{
    std::vector<uint8_t> converted(4);
    std::memcpy(converted.data(), &kBlockMagic, 4);
    bool complete = true;
    for (size_t at = 4; at + kOldRecordSize <= old.size(); at += kOldRecordSize) {
        StockCode code{};
        std::memcpy(code.m_szCode, old.data() + at + 2, 6);
        CStockInfo* stock = FindStockByCode(&code, FALSE);
        if (!stock) {
            complete = false;
            continue;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(&stock->m_code);
        converted.insert(converted.end(), bytes, bytes + sizeof(StockCode));
    }
    // Replaced whole: a cut-short write keeps the old-form block.
    if (complete)
        ReplaceFileContent(path, converted);
    return converted;
}

}  // namespace

CString GetBlockFilePath(const char* blockName)
{
    CString name = blockName ? blockName : "";
    name.Trim();
    if (name.IsEmpty())
        return CString();
    return GetFolderPath(FOLDER_MARKET_BLOCK, 0) + name + ".blk";
}

int ReadBlockCodes(GlobalBuffer& out, const char* blockName)
{
    CString path = GetBlockFilePath(blockName);
    std::vector<uint8_t> bytes;
    if (path.IsEmpty() || !ReadWholeFile(path, bytes) || bytes.size() <= 4)
        return 0;
    int32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    size_t records = (bytes.size() - 4) / sizeof(StockCode);
    if (magic != kBlockMagic || records == 0)
        return 0;
    void* data = out.Allocate(static_cast<int>(records * sizeof(StockCode)));
    if (!data)
        return 0;
    std::memcpy(data, bytes.data() + 4, records * sizeof(StockCode));
    return static_cast<int>(records);
}

int LoadBlockStocks(CPtrArray* out, const char* blockName)
{
    CString failure;
    return std::max(0, LoadBlockStocks(out, blockName, &failure));
}

int LoadBlockStocks(CPtrArray* out, const char* blockName, CString* failure)
{
    CString path = GetBlockFilePath(blockName);
    std::vector<uint8_t> bytes;
    if (path.IsEmpty()) {
        *failure = "板块名称为空";
        return -1;
    }
    if (!ReadWholeFile(path, bytes)) {
        failure->Format("板块文件不存在: %s", path.GetString());
        return -1;
    }
    if (bytes.size() < 4) {
        failure->Format("板块文件已损坏 (长度 %d): %s", static_cast<int>(bytes.size()), path.GetString());
        return -1;
    }
    int32_t magic = 0;
    int16_t shortMagic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    std::memcpy(&shortMagic, bytes.data(), 2);
    if (magic != kBlockMagic) {
        if (shortMagic != kOldBlockMagic) {
            failure->Format("板块文件已损坏 (标志 %d): %s", magic, path.GetString());
            return -1;
        }
        bytes = ConvertOldBlock(path, bytes);
    } else if ((bytes.size() - 4) % sizeof(StockCode) != 0) {
        failure->Format("板块文件末尾不完整, 只读完整记录: %s", path.GetString());
    }
    int found = 0;
    for (size_t at = 4; at + sizeof(StockCode) <= bytes.size(); at += sizeof(StockCode)) {
        StockCode code{};
        std::memcpy(&code, bytes.data() + at, sizeof(code));
        if (CStockInfo* stock = FindStockByCode(&code, TRUE)) {
            if (out)
                out->Add(stock);
            ++found;
        }
    }
    return found;
}
