/*
 * Writes a block of bar records to a file, either replacing the content or merging it by date with
 * the bars already there. WriteBarFile validates the block, takes the lock and picks the path;
 * MergeBarRecords does the date work in memory, and the result goes out as one whole-file
 * replacement. DescribeBarWriteFailure turns a failed result into message text.
 */
#include "comm/tools/BarFileWriter.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "comm/local/HistoryFiles.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"

namespace {

uint32_t DateOf(const KLineRecord& record) { return static_cast<uint32_t>(record.m_nDate); }

std::vector<KLineRecord> Records(const uint8_t* data, size_t count)
{
    std::vector<KLineRecord> records(count);
    if (count)
        std::memcpy(records.data(), data, count * sizeof(KLineRecord));
    return records;
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadAll(const CString& path)
{
    try {
        CFile file(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone);
        const ULONGLONG size = file.GetLength();
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // A short read counts as failure, so a partly read file is never merged and written back.
        if (size && file.Read(bytes.data(), static_cast<UINT>(size)) != size)
            return std::nullopt;
        return bytes;
    } catch (CFileException&) {
        return std::nullopt;
    }
}

// The new content beside the old file under a name of this write's own
// (two download dialogs may write one stock's file at once), moved over it.
bool ReplaceFile(const CString& path, const void* bytes, size_t size)
{
    return ReplaceFileContent(path, bytes, size) != FALSE;
}

// One read-merge-write at a time: two dialogs merging into one file would
// otherwise each write the old bars with only their own block.
std::mutex g_writeLock;

}  // namespace

std::optional<std::vector<KLineRecord>> MergeBarRecords(const std::vector<KLineRecord>& oldRecords,
                                                        const std::vector<KLineRecord>& newRecords)
{
    if (oldRecords.empty() || newRecords.empty())
        return std::nullopt;
    // Only the first and last new records are looked at, so the block must be in ascending date
    // order.
    const uint32_t first = DateOf(newRecords.front());
    const uint32_t last = DateOf(newRecords.back());
    if (first > last)
        return std::nullopt;
    std::vector<KLineRecord> merged;
    merged.reserve(oldRecords.size() + newRecords.size());
    // The new block replaces the whole date span it covers, including old bars it has no
    // counterpart for. Old dates 1, 2, 3, 5 merged with new 2, 5 give 1, 2, 5: the old 3 is
    // dropped.
    std::copy_if(oldRecords.begin(), oldRecords.end(), std::back_inserter(merged),
                 [&](const KLineRecord& r) { return DateOf(r) < first; });
    merged.insert(merged.end(), newRecords.begin(), newRecords.end());
    std::copy_if(oldRecords.begin(), oldRecords.end(), std::back_inserter(merged),
                 [&](const KLineRecord& r) { return DateOf(r) > last; });
    return merged;
}

BarWriteResult WriteBarFile(const CString& path, const uint8_t* data, uint32_t length, bool merge)
{
    // Only whole records are accepted, which lets the later divisions by the record size come out
    // exact.
    if (!data || length == 0 || length % sizeof(KLineRecord) != 0)
        return BarWriteResult::BadData;
    std::lock_guard guard(g_writeLock);
    if (!merge || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return ReplaceFile(path, data, length) ? BarWriteResult::Written : BarWriteResult::WriteFailed;

    auto old = ReadAll(path);
    // An existing file that cannot be read is left as it is; writing just the new block would lose
    // its old bars.
    if (!old)
        return BarWriteResult::WriteFailed;
    if (old->size() % sizeof(KLineRecord) != 0)
        return BarWriteResult::MisalignedFile;
    // An empty file passes the size test above, but the merge refuses empty input, so the new
    // block is written directly.
    if (old->empty())
        return ReplaceFile(path, data, length) ? BarWriteResult::Written : BarWriteResult::WriteFailed;
    auto merged = MergeBarRecords(Records(old->data(), old->size() / sizeof(KLineRecord)),
                                  Records(data, length / sizeof(KLineRecord)));
    // Both sides hold records here, so this is reached only when the block's first date is later
    // than its last; the file stays untouched.
    if (!merged)
        return BarWriteResult::Unchanged;
    return ReplaceFile(path, merged->data(), merged->size() * sizeof(KLineRecord)) ? BarWriteResult::Written
                                                                                   : BarWriteResult::WriteFailed;
}

CString DescribeBarWriteFailure(BarWriteResult result)
{
    switch (result) {
    case BarWriteResult::BadData: return "数据长度不对，未写入：";
    case BarWriteResult::MisalignedFile: return "文件长度不对，未合并：";
    case BarWriteResult::WriteFailed: return "文件不能写入：";
    // Results that are not failures, such as Written and Unchanged, give an empty text.
    default: return "";
    }
}
