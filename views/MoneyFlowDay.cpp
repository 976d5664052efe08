/*
 * Reads one day of money flow from a stock's history file or a live record and derives what the
 * charts show from it. FindMoneyFlowDay scans the file for the date and hands the rest of the
 * matching record to LoadMoneyFlowRecord, the same path a live record takes. MoneyFlowChartValues
 * then reduces the day to one net value per class.
 */
#include "views/MoneyFlowDay.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "views/SlashedPath.h"

namespace {

template <typename T>
T ReadAt(const uint8_t* bytes, size_t offset)
{
    // Copied rather than cast, because the offset need not be aligned for T; T must be trivially
    // copyable.
    T value{};
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

const std::array<const char*, 4>& MoneyFlowClassLabels()
{
    static const std::array<const char*, 4> labels{"散户", "中户", "大户", "超大"};
    return labels;
}

std::optional<MoneyFlowDayRecord> LoadMoneyFlowRecord(const uint8_t* record, size_t length, int32_t date)
{
    if (!record || length < kMoneyFlowLiveSize)
        return std::nullopt;
    return MoneyFlowDayFromLive(record, date);
}

std::optional<MoneyFlowDayRecord> FindMoneyFlowDay(const CString& path, int32_t date)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(SlashedPath(path).c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::array<uint8_t, kMoneyFlowHistorySize> record{};
    // Only whole records are accepted, so a truncated record at the end of the file finishes the
    // scan.
    while (std::fread(record.data(), record.size(), 1, file.get()) == 1) {
        if (ReadAt<int32_t>(record.data(), 0) == date)
            return LoadMoneyFlowRecord(record.data() + 4, kMoneyFlowLiveSize, date);
    }
    MoneyFlowDayRecord zeroed{};
    zeroed.date = date;
    return zeroed;
}

std::vector<float> MoneyFlowChartValues(const MoneyFlowDayRecord& day, int pageKind)
{
    std::vector<float> values;
    // The values follow the class order of MoneyFlowClassLabels; for kind 118, amounts of 5 in C
    // and 2 in D give 3.
    for (size_t cls = 0; cls < 4; ++cls) {
        if (pageKind == 118)
            values.push_back(day.amountC[cls] - day.amountD[cls]);
        else if (pageKind == 119)
            values.push_back(day.volumeB[cls] - day.volumeA[cls]);
    }
    return values;
}

CString MoneyFlowTitle(int pageKind)
{
    switch (pageKind) {
    case 118:
        return "沃澜实时监控";
    case 119:
        return "沃澜分类统计";
    case 120:
        return "指标实时解盘";
    default:
        return {};
    }
}
