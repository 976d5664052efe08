/*
 * Turns a stock into a local file path, loads and stores its daily records as one flat block, and
 * folds newly answered records into the stored ones. The functions share no state. The merge takes
 * stored records newest first and returns the same order, so its result can be written out and
 * serve as the stored side of the next merge. The day count stands apart from the file and turns a
 * start date into the size of a request.
 */
#include "views/DailyDataFile.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/FolderTable.h"
#include "platform/base/FileReplace.h"
#include "views/SlashedPath.h"

namespace {

constexpr int kNoStartDays = 32000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

CString DailyDataFileName(const StockCode& code)
{
    // The top nibble and the one below it must both be 1; the low byte is ignored. 0x1101 gives
    // the prefix 1, 0x1201 gives 0.
    const bool shanghai = (code.m_wMarket & 0xF000) == 0x1000 && (code.m_wMarket & 0x0F00) == 0x0100;
    CString name;
    name.Format("%d-%s.dat", shanghai ? 1 : 0, code.GetCode().Left(6).GetString());
    return name;
}

CString DailyDataFilePath(const StockCode& code)
{
    return GetProgramFolder() + "LMEDATA\\" + DailyDataFileName(code);
}

std::vector<DailyDataRecord> ReadDailyDataFile(const CString& path)
{
    FilePtr file(std::fopen(SlashedPath(path).c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return {};
    const long length = std::ftell(file.get());
    // A failed ftell returns -1 and is refused here together with an empty file. 56 bytes are two
    // records; 60 bytes are refused whole, not cut to two.
    if (length <= 0 || length % static_cast<long>(sizeof(DailyDataRecord)) != 0)
        return {};
    std::rewind(file.get());
    std::vector<DailyDataRecord> records(static_cast<size_t>(length) / sizeof(DailyDataRecord));
    if (std::fread(records.data(), sizeof(DailyDataRecord), records.size(), file.get()) != records.size())
        return {};
    return records;
}

bool WriteDailyDataFile(const CString& path, const std::vector<DailyDataRecord>& records)
{
    // The merged file takes the old one's place only once written whole.
    return ReplaceFileContent(path.GetString(), records.data(), records.size() * sizeof(DailyDataRecord)) != FALSE;
}

std::vector<DailyDataRecord> MergeDailyData(const std::vector<DailyDataRecord>& answerOldestFirst,
                                            const std::vector<DailyDataRecord>& fileNewestFirst)
{
    std::vector<DailyDataRecord> merged;
    merged.reserve(answerOldestFirst.size() + fileNewestFirst.size());
    size_t stored = 0;
    // Walking the answer backwards puts both inputs newest first, which the date comparisons need.
    // Stored days 5, 3, 2 and answered days 3, 4 give 5, 4, the answered 3, then 2 from the tail.
    for (auto item = answerOldestFirst.rbegin(); item != answerOldestFirst.rend(); ++item) {
        while (stored < fileNewestFirst.size() && fileNewestFirst[stored].date > item->date)
            merged.push_back(fileNewestFirst[stored++]);
        merged.push_back(*item);
        if (stored < fileNewestFirst.size() && fileNewestFirst[stored].date == item->date)
            ++stored;  // the answer replaces it
    }
    merged.insert(merged.end(), fileNewestFirst.begin() + static_cast<std::ptrdiff_t>(stored), fileNewestFirst.end());
    return merged;
}

int DailyRequestDayCount(int32_t startDate, std::time_t now)
{
    if (startDate == 0)
        return kNoStartDays;
    std::tm midnight{};
    midnight.tm_year = startDate / 10000 - 1900;
    midnight.tm_mon = startDate / 100 % 100 - 1;
    midnight.tm_mday = startDate % 100;
    // A negative value lets mktime work out whether daylight saving applies on that day.
    midnight.tm_isdst = -1;
    const std::time_t start = std::mktime(&midnight);
    // The added second makes 23:59:59 complete the day: 86399 + 1 over 86400 is 1. The absolute
    // value keeps the count positive for a start date in the future.
    const long long days = std::llabs((static_cast<long long>(now) - start + 1) / 86400);
    if (days < 10)
        return 10;
    return days > 32767 ? kNoStartDays : static_cast<int>(days);
}
