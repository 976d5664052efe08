#pragma once
// The memo files of a stock: "Memo\<code>\<code>.idx", a plain array of
// 335-byte index records, and one body file "Memo\<code>\<id>.cnt" per memo
// (GBK text as typed). The folder is named by the six code characters
// only, so the record keeps the market type of its stock in its first two
// bytes (0 in files of older writers: such a memo belongs to every market).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"

#pragma pack(push, 1)
struct MemoIndexRecord {
    uint16_t market = 0;   // the stock's market type; 0 any
    int8_t state = 0;      // 0 saved, 1 modified, -1 new (memory only)
    uint8_t reserved1[2] = {};
    char title[190] = {};  // GBK, NUL-terminated, at most 64 bytes
    int32_t date = 0;      // YYYYMMDD
    int32_t id = 0;        // creation time, seconds since 1970: names the body file
    uint8_t reserved2[132] = {};

    CString Title() const;
    void SetTitle(const CString& utf8);
    bool BelongsTo(const StockCode& code) const { return market == 0 || market == code.m_wMarket; }
};
#pragma pack(pop)
static_assert(sizeof(MemoIndexRecord) == 335);

constexpr int MEMO_TITLE_BYTES = 64;

// The stock's memo folder (with its trailing separator); "default" for a
// stock without code characters.
CString MemoFolder(const StockCode& code);
CString MemoIndexPath(const StockCode& code);
CString MemoBodyPath(const StockCode& code, int32_t id);

// Every whole record of the index bytes, states set to 0.
std::vector<std::unique_ptr<MemoIndexRecord>> ParseMemoIndex(const uint8_t* bytes, size_t size);
// Reads the index file; false when it cannot be opened (records untouched).
bool ReadMemoIndexFile(const CString& path, std::vector<std::unique_ptr<MemoIndexRecord>>& records);
// Writes the records, each with state 0; false when the file cannot be made.
bool WriteMemoIndexFile(const CString& path, const std::vector<MemoIndexRecord*>& records);

// A memo's body file (GBK) as text; empty when it cannot be read.
CString ReadMemoBody(const CString& path);

// An id not yet used by the records and without a body file in the
// folder: `now`, or the next free second after it.
int32_t UniqueMemoId(const StockCode& code, const std::vector<const MemoIndexRecord*>& records, int32_t now);

// The first 64 bytes (GBK) of the body, cut before its first CR.
CString MemoTitleFromBody(const CString& body);
