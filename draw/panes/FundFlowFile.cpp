#include "draw/panes/FundFlowFile.h"

#include <cstring>

#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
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

    // The day file is replaced only when written whole: a write that fails
    // drops the answer and keeps the file as it was; the answer path goes on.
    if (!ReplaceFileContent(path.GetString(), answer + kRecordsOffset, bytes))
        return WriteResult::NotWritable;
    return WriteResult::Written;
}

}  // namespace fund_flow
