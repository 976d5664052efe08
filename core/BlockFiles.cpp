/*
 * Turns a block name into a file path, reads the file whole into memory and gives its records back
 * as codes or as stock table entries. Loading stocks and reading records accept both file forms,
 * passing an old one through ConvertOldBlock; ReadBlockCodes and AppendBlockCodes accept only the
 * 888 form. Changes are made on the bytes or codes in memory, and the complete result then goes to
 * ReplaceFileContent.
 */
#include "core/BlockFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "platform/base/File.h"
#include "platform/base/ShownPath.h"

namespace {

// Compared as 32 bits before the 16-bit old value is tried. The low half of 888 is 888, not 165,
// so no file can match both.
constexpr int32_t kBlockMagic = 888;
constexpr int16_t kOldBlockMagic = 165;
constexpr size_t kOldRecordSize = 12;

// An empty file is a success with no bytes; a missing file or a failed read gives false. After a
// failed read the buffer may already be sized, so its content must not be used.
bool ReadWholeFile(const CString& path, std::vector<uint8_t>& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    try {
        bytes.resize(static_cast<size_t>(file.GetLength()));
        // Cuts the buffer to what was really read, in case the file is shorter than its reported
        // length.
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
    // Room for the leading value. The result therefore has at least 4 bytes, which callers rely on
    // when they subtract 4 from its size.
    std::vector<uint8_t> converted(4);
    std::memcpy(converted.data(), &kBlockMagic, 4);
    bool complete = true;
    // A 28-byte old file has records at 4 and 16 and becomes 20 bytes when both stocks are found.
    // An incomplete last record is not read.
    for (size_t at = 4; at + kOldRecordSize <= old.size(); at += kOldRecordSize) {
        StockCode code{};
        std::memcpy(code.m_szCode, old.data() + at + 2, 6);
        CStockInfo* stock = FindStockByCode(&code, FALSE);
        if (!stock) {
            complete = false;
            continue;
        }
        // The full code is taken from the stock table, since the old record supplies only the six
        // characters used for the search.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&stock->m_code);
        converted.insert(converted.end(), bytes, bytes + sizeof(StockCode));
    }
    // Replaced whole: a cut-short write keeps the old-form block.
    if (complete)
        ReplaceFileContent(path, converted);
    return converted;
}

}  // namespace

// A null name counts as empty. The name is appended directly, so the folder path has to end in a
// separator.
CString GetBlockFilePath(const char* blockName)
{
    CString name = blockName ? blockName : "";
    name.Trim();
    // A separator would put the file outside the block folder; no file
    // system this program came from takes one in a name.
    if (name.IsEmpty() || name.FindOneOf("\\/") >= 0)
        return CString();
    return GetFolderPath(FOLDER_MARKET_BLOCK, 0) + name + ".blk";
}

int ReadBlockCodes(GlobalBuffer& out, const char* blockName)
{
    CString path = GetBlockFilePath(blockName);
    std::vector<uint8_t> bytes;
    // Stopping at 4 bytes or fewer also keeps the unsigned subtraction below from wrapping.
    if (path.IsEmpty() || !ReadWholeFile(path, bytes) || bytes.size() <= 4)
        return 0;
    int32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    // Integer division drops an incomplete last record: 22 bytes give 18 / 8 = 2 records.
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
    // Folds the -1 of an unreadable block into 0 and drops the reason.
    return std::max(0, LoadBlockStocks(out, blockName, &failure));
}

// The return value and the text are separate signals: -1 comes with a reason, but a count of 0 or
// more can carry one too, for a torn last record. The text is left untouched when there is nothing
// to tell, so pass an empty string.
int LoadBlockStocks(CPtrArray* out, const char* blockName, CString* failure)
{
    CString path = GetBlockFilePath(blockName);
    std::vector<uint8_t> bytes;
    if (path.IsEmpty()) {
        *failure = "板块名称为空";
        return -1;
    }
    if (!ReadWholeFile(path, bytes)) {
        failure->Format("板块文件不存在: %s", ShownPath(path).GetString());
        return -1;
    }
    if (bytes.size() < 4) {
        failure->Format("板块文件已损坏 (长度 %d): %s", static_cast<int>(bytes.size()), ShownPath(path).GetString());
        return -1;
    }
    int32_t magic = 0;
    int16_t shortMagic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    std::memcpy(&shortMagic, bytes.data(), 2);
    if (magic != kBlockMagic) {
        if (shortMagic != kOldBlockMagic) {
            failure->Format("板块文件已损坏 (标志 %d): %s", magic, ShownPath(path).GetString());
            return -1;
        }
        bytes = ConvertOldBlock(path, bytes);
    } else if ((bytes.size() - 4) % sizeof(StockCode) != 0) {
        // No return here: with 23 bytes, 3 are left over and the loop below still reads the two
        // whole records.
        failure->Format("板块文件末尾不完整, 只读完整记录: %s", ShownPath(path).GetString());
    }
    int found = 0;
    for (size_t at = 4; at + sizeof(StockCode) <= bytes.size(); at += sizeof(StockCode)) {
        StockCode code{};
        std::memcpy(&code, bytes.data() + at, sizeof(code));
        // A code without a stock is skipped and not counted, so the result can be smaller than the
        // number of records.
        if (CStockInfo* stock = FindStockByCode(&code, TRUE)) {
            if (out)
                out->Add(stock);
            ++found;
        }
    }
    return found;
}

std::vector<const CStockInfo*> BlockBoardStocks(const char* blockName)
{
    CPtrArray found;
    CString failure;
    LoadBlockStocks(&found, blockName, &failure);
    // Tests the text, not the count, so a block with a torn end is logged and still listed.
    if (!failure.IsEmpty())
        WriteRunLog("报价板块 \"" + CString(blockName) + "\": " + failure);
    std::vector<const CStockInfo*> stocks;
    stocks.reserve(static_cast<size_t>(found.GetSize()));
    for (INT_PTR i = 0; i < found.GetSize(); ++i)
        stocks.push_back(static_cast<const CStockInfo*>(found[i]));
    return stocks;
}

bool ReadBlockRecords(const char* blockName, std::vector<StockCode>& codes)
{
    // Cleared first, so a false return leaves no codes from an earlier call.
    codes.clear();
    const CString path = GetBlockFilePath(blockName);
    std::vector<uint8_t> bytes;
    if (path.IsEmpty() || !ReadWholeFile(path, bytes))
        return false;
    // WriteBlockRecords stores a block without codes as 0 bytes; this is its counterpart.
    if (bytes.empty())
        return true;
    if (bytes.size() < 4)
        return false;
    int32_t magic = 0;
    int16_t shortMagic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    std::memcpy(&shortMagic, bytes.data(), 2);
    if (magic != kBlockMagic) {
        if (shortMagic != kOldBlockMagic)
            return false;
        bytes = ConvertOldBlock(path, bytes);
    }
    // At least 4 bytes are certain here, and the division leaves a torn last record out.
    codes.resize((bytes.size() - 4) / sizeof(StockCode));
    if (!codes.empty())
        std::memcpy(codes.data(), bytes.data() + 4, codes.size() * sizeof(StockCode));
    return true;
}

bool WriteBlockRecords(const char* blockName, const std::vector<StockCode>& codes)
{
    const CString path = GetBlockFilePath(blockName);
    if (path.IsEmpty())
        return false;
    std::vector<uint8_t> bytes;
    // Without codes not even the leading 888 is written, and the file becomes 0 bytes long.
    if (!codes.empty()) {
        bytes.resize(4 + codes.size() * sizeof(StockCode));
        std::memcpy(bytes.data(), &kBlockMagic, 4);
        std::memcpy(bytes.data() + 4, codes.data(), codes.size() * sizeof(StockCode));
    }
    return ReplaceFileContent(path, bytes) != FALSE;
}

// Builds the new content in memory and writes only if it differs in size from what was there.
// Codes already held are passed over, yet they count in the result: three codes offered with two
// present return 3.
int AppendBlockCodes(const char* blockName, const std::vector<StockCode>& codes, bool create)
{
    const CString path = GetBlockFilePath(blockName);
    if (path.IsEmpty())
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        if (!create)
            return 0;
        bytes.clear();
    }
    int32_t magic = 0;
    if (bytes.size() >= 4)
        std::memcpy(&magic, bytes.data(), 4);
    // Files of 3 bytes are refused here as well, because the value stays 0 when fewer than 4 bytes
    // are present.
    if (bytes.size() > 2 && magic != kBlockMagic)
        return 0;
    // A file of 1 or 2 bytes holds no record: it starts again.
    if (bytes.size() < 4) {
        bytes.resize(4);
        std::memcpy(bytes.data(), &kBlockMagic, 4);
    }
    // Taken before the torn end is cut. That cut removes 1 to 7 bytes and each new record adds 8,
    // so the sizes can be equal only if nothing was cut or added.
    const size_t before = bytes.size();
    // Looks at the buffer as it grows, so a code given twice in the same call is stored once.
    const auto holds = [&bytes](const StockCode& code) {
        for (size_t at = 4; at + sizeof(StockCode) <= bytes.size(); at += sizeof(StockCode))
            if (std::memcmp(bytes.data() + at, &code, sizeof(StockCode)) == 0)
                return true;
        return false;
    };
    // Records are whole from here on: a torn last record is dropped.
    bytes.resize(4 + (bytes.size() - 4) / sizeof(StockCode) * sizeof(StockCode));
    for (const StockCode& code : codes) {
        if (holds(code))
            continue;
        const auto* p = reinterpret_cast<const uint8_t*>(&code);
        bytes.insert(bytes.end(), p, p + sizeof(StockCode));
    }
    if (bytes.size() != before && ReplaceFileContent(path, bytes) == FALSE)
        return 0;
    return static_cast<int>(codes.size());
}

// Compares all bytes of the code. Removing the last remaining record leaves a 0-byte file; a code
// that is not in the block gives false and writes nothing.
bool RemoveBlockRecord(const char* blockName, const StockCode& code)
{
    std::vector<StockCode> codes;
    if (!ReadBlockRecords(blockName, codes))
        return false;
    const auto first = std::find_if(codes.begin(), codes.end(),
                                    [&code](const StockCode& c) { return std::memcmp(&c, &code, sizeof code) == 0; });
    if (first == codes.end())
        return false;
    codes.erase(first);
    return WriteBlockRecords(blockName, codes);
}

bool EnsureSelfBlockFile()
{
    constexpr const char* kSelfBlock = "自选板块";
    const CString path = GetBlockFilePath(kSelfBlock);
    // The folder is checked by itself because an empty one would still give a non-empty path, the
    // bare file name.
    if (GetFolderPath(FOLDER_MARKET_BLOCK, 0).IsEmpty() || path.IsEmpty())
        return false;
    // An existing file is left as it is, whatever it holds.
    if (PathFileExistsA(path))
        return true;
    return WriteBlockRecords(kSelfBlock, {});
}
