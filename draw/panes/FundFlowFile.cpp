#include "draw/panes/FundFlowFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>


#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"

MoneyFlowDayRecord MoneyFlowDayFromLive(const uint8_t* live, int32_t date)
{
    MoneyFlowDayRecord day{};
    day.date = date;
    for (int group = 0; group < 4; ++group) {
        const uint8_t* g = live + 10 + 30 * group;
        const int cls = 3 - group;  // the record starts with 超大
        int32_t a = 0, b = 0;
        float c = 0, d = 0;
        std::memcpy(&a, g, 4);
        std::memcpy(&b, g + 4, 4);
        std::memcpy(&c, g + 8, 4);
        std::memcpy(&d, g + 12, 4);
        day.volumeA[cls] = static_cast<float>(a);
        day.volumeB[cls] = static_cast<float>(b);
        day.amountC[cls] = c * 0.01f;
        day.amountD[cls] = d * 0.01f;
    }
    return day;
}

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
    // The server names the file: only a plain code stays inside the folder.
    if (code[0] == 0 || !std::all_of(code, code + std::strlen(code), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        }))
        return WriteResult::NotWritable;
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

std::vector<uint8_t> DayRecords(const uint8_t* answer, size_t length)
{
    if (answer == nullptr || length < kRecordsOffset)
        return {};
    int32_t n = 0;
    std::memcpy(&n, answer + 16, sizeof n);
    if (n <= 0 || (length - kRecordsOffset) / kRecordSize < static_cast<size_t>(n))
        return {};
    std::map<int32_t, MoneyFlowDayRecord> days;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* record = answer + kRecordsOffset + kRecordSize * static_cast<size_t>(i);
        int32_t date = 0;
        std::memcpy(&date, record, sizeof date);
        days[date] = MoneyFlowDayFromLive(record + 4, date);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(days.size() * sizeof(MoneyFlowDayRecord));
    for (const auto& [date, day] : days) {
        const auto* p = reinterpret_cast<const uint8_t*>(&day);
        bytes.insert(bytes.end(), p, p + sizeof day);
    }
    return bytes;
}

}  // namespace fund_flow
