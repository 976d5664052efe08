// The small cell's daily-data file: its name, the merge of an answer into
// the stored records, reading and writing the file, and the day count.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "views/DailyDataFile.h"

namespace {

// Checks the small cell's daily-data helpers with records that carry only a date and a close. A
// server answer runs oldest first while the stored file runs newest first, and the merge must
// bring both into the file's order. The merge and the day count are fed from tables of cases, so a
// new case is one more row. Reading and writing go through a real scratch file, which the test
// removes itself.
DailyDataRecord Day(int32_t date, float close = 1)
{
    DailyDataRecord r;
    r.date = date;
    r.close = close;
    return r;
}

std::vector<int32_t> Dates(const std::vector<DailyDataRecord>& records)
{
    std::vector<int32_t> dates;
    for (const DailyDataRecord& r : records)
        dates.push_back(r.date);
    return dates;
}

std::time_t LocalMidnight(int y, int m, int d)
{
    // The tm fields count years from 1900 and months from 0, so 2024, 1, 10 becomes 124, 0, 10.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // With -1 mktime works out daylight saving itself; a fixed 0 would put a summer midnight an
    // hour off.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

CString Scratch(const char* name)
{
    // The process id keeps test runs going at the same time off each other's files.
    return CString((::testing::TempDir() + "views30-" + std::to_string(::getpid()) + "-" + name).c_str());
}

}  // namespace

TEST(DailyDataFile, FileNameByMarket)
{
    StockCode sh, sz;
    sh.Set(0x1101, "600000");
    sz.Set(0x1201, "000001");
    EXPECT_STREQ(DailyDataFileName(sh).GetString(), "1-600000.dat");
    EXPECT_STREQ(DailyDataFileName(sz).GetString(), "0-000001.dat");
    // Only the tail of the path is checked, since the folder before it depends on the data root.
    EXPECT_NE(DailyDataFilePath(sh).Find("LMEDATA\\1-600000.dat"), -1);
}

TEST(DailyDataFile, MergeKeepsNewestFirstAndReplacesADate)
{
    struct Case {
        const char* what;
        std::vector<int32_t> answer;  // oldest first
        std::vector<int32_t> file;    // newest first
        std::vector<int32_t> merged;
    };
    // In the interleaved case the answer 2, 4 is turned round to 4, 2 and woven into 5, 3, 1,
    // giving 5, 4, 3, 2, 1.
    const Case cases[] = {
        {"overlap on the oldest stored date", {20240103, 20240104, 20240105}, {20240103, 20240102},
         {20240105, 20240104, 20240103, 20240102}},
        {"answer older than the file", {20230101, 20230102}, {20240105, 20240104},
         {20240105, 20240104, 20230102, 20230101}},
        {"answer newer than the file", {20240110}, {20240105, 20240104}, {20240110, 20240105, 20240104}},
        {"interleaved", {20240102, 20240104}, {20240105, 20240103, 20240101},
         {20240105, 20240104, 20240103, 20240102, 20240101}},
        {"no file", {20240102, 20240103}, {}, {20240103, 20240102}},
    };
    for (const Case& c : cases) {
        std::vector<DailyDataRecord> answer, file;
        for (int32_t d : c.answer)
            answer.push_back(Day(d, 2));
        for (int32_t d : c.file)
            file.push_back(Day(d, 1));
        const std::vector<DailyDataRecord> merged = MergeDailyData(answer, file);
        EXPECT_EQ(Dates(merged), c.merged) << c.what;
    }
    // The answer's values win on a shared date.
    const auto merged = MergeDailyData({Day(20240103, 2)}, {Day(20240103, 1)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].close, 2.0f);
}

TEST(DailyDataFile, ReadAndWrite)
{
    const CString path = Scratch("daily.dat");
    const std::vector<DailyDataRecord> records{Day(20240105, 10.5f), Day(20240104, 10.25f)};
    ASSERT_TRUE(WriteDailyDataFile(path, records));
    const std::vector<DailyDataRecord> back = ReadDailyDataFile(path);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].date, 20240104);
    // 10.25 has an exact binary form, so plain equality holds after the round trip.
    EXPECT_EQ(back[1].close, 10.25f);

    // A file of 29 bytes counts as empty.
    std::FILE* odd = std::fopen(path.GetString(), "ab");
    ASSERT_NE(odd, nullptr);
    // One stray byte after two good records makes the reader give back nothing at all, not the two
    // records.
    std::fputc(0, odd);
    std::fclose(odd);
    EXPECT_TRUE(ReadDailyDataFile(path).empty());
    EXPECT_TRUE(ReadDailyDataFile(Scratch("missing.dat")).empty());
    std::remove(path.GetString());
    // The writer reports failure when the folder does not exist; it does not create it.
    EXPECT_FALSE(WriteDailyDataFile(Scratch("no-such-folder/x.dat"), records));
}

TEST(DailyDataFile, DayCount)
{
    const std::time_t start = LocalMidnight(2024, 1, 10);
    struct Case {
        int32_t startDate;
        std::time_t now;
        int days;
    };
    // A start date of 0 asks for the full 32000 days. Five days give the minimum of 10, 400 days
    // and an hour give 400, and 1900, some 45,000 days back, is held at 32000.
    const Case cases[] = {
        {0, start, 32000},
        {20240110, start + 5 * 86400 + 3600, 10},
        {20240110, start + 400 * 86400 + 3600, 400},
        {19000101, start, 32000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DailyRequestDayCount(c.startDate, c.now), c.days) << c.startDate;
}
