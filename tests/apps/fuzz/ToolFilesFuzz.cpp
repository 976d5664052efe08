// Fuzz entry of the readers of the tools' own files: the first byte picks
// the floating profit calculator's ".ykh" book (even) or a stock's memo
// index (odd); the rest is the file. What reads must write back to bytes
// that read again the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/MemFile.h"
#include "settings/tools/DlgFloatProfitCalc.h"
#include "settings/tools/MemoFiles.h"

namespace {

std::vector<uint8_t> Written(const ProfitBook& book)
{
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        WriteProfitHistory(ar, book);
        ar.Close();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(memory.GetLength()));
    memory.SeekToBegin();
    memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

bool Read(const std::vector<uint8_t>& bytes, ProfitBook& book)
{
    CMemFile memory(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&memory, CArchive::load);
        ReadProfitHistory(ar, book);
        return true;
    } catch (CException&) {
        return false;
    }
}

void MemoIndex(const std::vector<uint8_t>& bytes)
{
    const auto records = ParseMemoIndex(bytes.data(), bytes.size());
    if (records.size() != bytes.size() / sizeof(MemoIndexRecord))
        std::abort();
    std::vector<uint8_t> written;
    for (const auto& record : records) {
        (void)record->Title();
        const auto* raw = reinterpret_cast<const uint8_t*>(record.get());
        written.insert(written.end(), raw, raw + sizeof(MemoIndexRecord));
    }
    if (ParseMemoIndex(written.data(), written.size()).size() != records.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        MemoIndex(bytes);
        return 0;
    }
    ProfitBook book;
    if (!Read(bytes, book))
        return 0;
    const std::vector<uint8_t> written = Written(book);
    ProfitBook again;
    // Compared as bytes: a NaN read back is the same NaN but never equal.
    if (!Read(written, again) || again.holdings.size() != book.holdings.size() || Written(again) != written)
        std::abort();
    return 0;
}
