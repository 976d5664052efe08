#include "draw/panes/FundFlowFile.h"

#include <cstring>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"

namespace fund_flow {

WriteResult WriteAnswer(const uint8_t* answer, size_t length, const CString& dataFolder)
{
    if (answer == nullptr || length < kRecordsOffset)
        return WriteResult::NoRecords;
    int32_t n = 0;
    std::memcpy(&n, answer + 16, sizeof n);
    if (n <= 0)
        return WriteResult::NoRecords;
    // The count comes from the wire: never read past what arrived.
    const size_t bytes = static_cast<size_t>(n) * kRecordSize;
    if (length - kRecordsOffset < bytes)
        return WriteResult::Truncated;

    char code[7] = {};
    std::memcpy(code, answer + kRecordsOffset + 6, 6);
    const CString folder = dataFolder + "zjlxday\\";
    if (_access(folder, 0) == -1 && _mkdir(folder) != 0)
        return WriteResult::NoFolder;
    const CString path = folder + code + ".zjlx";

    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return WriteResult::NotWritable;
    try {
        for (int32_t i = 0; i < n; ++i) {
            file.SeekToEnd();
            file.Write(answer + kRecordsOffset + static_cast<size_t>(i) * kRecordSize, kRecordSize);
        }
        file.Close();
    } catch (CFileException&) {
        // A write that fails drops the answer; the answer path goes on.
        file.Abort();
        return WriteResult::NotWritable;
    }
    return WriteResult::Written;
}

}  // namespace fund_flow
