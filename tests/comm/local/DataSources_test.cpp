/*
 * Builds small foreign data files byte by byte and checks how the two readers index them and turn
 * their records into bars, then runs the generator and reads its output back with one of those
 * readers. Both readers are used alike: Open scans the file and builds an index by stock code,
 * then ReadDayRecords returns converted bars and ReadBlockItems returns the raw 30-byte items. The
 * generator tests derive from the reader fixture, add markets and a source tree of day files, and
 * point the program's settings at that tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comm/local/DataGenerator.h"
#include "comm/local/KeyedRecordFile.h"
#include "comm/local/VbqDataFile.h"
#include "core/DateValues.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/FileSystem.h"
#include "tests/comm/local/LocalTestSupport.h"

using local_test::Code;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the raw bytes of the value, so the argument's type decides the field width. Callers
// spell out int32_t or uint16_t for that reason, and T must be trivially copyable.
template <class T>
void Append(Bytes& b, const T& v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
}

// A data-map block: marker, 8 key characters, 20 unused bytes, then records.
void MapBlock(Bytes& b, const char* key, int records, float base)
{
    Append(b, uint32_t{0xFFFFFFFFu});
    char k[8];
    // Short keys are padded with spaces: SZ0001 becomes eight characters with two trailing blanks.
    std::memset(k, ' ', 8);
    std::memcpy(k, key, std::min<size_t>(8, std::strlen(key)));
    b.insert(b.end(), k, k + 8);
    b.resize(b.size() + 20, 0);
    for (int i = 0; i < records; ++i) {
        // The time lies 3600 seconds after the value for the date, and the reader must still give
        // back the plain date. With the six floats and the closing zero word a record takes 32
        // bytes.
        Append(b, static_cast<uint32_t>(PackedDateToTime(20240506 + i) + 3600));
        // The fractions in the last two values are there to show truncation: 1000.7 is read back
        // as 1000 and 5555.9 as 5555.
        float v[6] = {base + i, base + i + 1, base + i - 1, base + i + 0.5f, 1000.7f, 5555.9f};
        b.insert(b.end(), reinterpret_cast<uint8_t*>(v), reinterpret_cast<uint8_t*>(v) + sizeof(v));
        Append(b, uint32_t{0});
    }
}

// The readers take a raw 28-byte request: 0x10 in the first byte and the 8-byte stock code at
// offset 20.
Bytes KLineRequestFor(const StockCode& code)
{
    Bytes r(28, 0);
    r[0] = 0x10;
    std::memcpy(r.data() + 20, &code, 8);
    return r;
}

class DataSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = GetFolderPath(FOLDER_SETTING) + "sources\\";
        DeleteFolderTree(folder);
        CreateFolderPath(folder, TRUE);
    }
    CString folder;
};

TEST_F(DataSourcesTest, DataMapIndexesTheFirstBlockOfACode)
{
    Bytes b;
    // The preamble means the first block marker is not at offset 0, so the reader has to look for
    // it.
    Append(b, uint32_t{7});
    Append(b, uint32_t{8});  // a preamble of two words
    MapBlock(b, "SH600000", 2, 10.0f);
    MapBlock(b, "SZ600000", 1, 99.0f);
    MapBlock(b, "SZ0001", 3, 20.0f);
    ASSERT_TRUE(ReplaceFileContent(folder + "a.DAD", b));
    CKeyedRecordFile map;
    ASSERT_TRUE(map.Open(folder + "a.DAD", nullptr));
    // Three blocks give two entries, because SH600000 and SZ600000 share the code 600000 and the
    // later one is dropped.
    EXPECT_EQ(map.GetIndexSize(), 2);

    Bytes request = KLineRequestFor(Code(0x1101, "600000"));
    KLineBuffer* bars = map.ReadDayRecords(request.data(), 1000);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->m_nCount, 2) << "the Shanghai block came first";
    EXPECT_EQ(bars->m_pRecords[0].m_nDate, 20240506);
    // Prices come back in thousandths: the second record opens at 10.0 + 1, which is read as
    // 11000.
    EXPECT_EQ(bars->m_pRecords[1].m_nOpen, 11000);
    EXPECT_EQ(bars->m_pRecords[0].m_nVolume, 1000);
    EXPECT_EQ(bars->m_pRecords[0].m_nAmount, 5555);

    request = KLineRequestFor(Code(0x1201, "000001"));
    bars = map.ReadDayRecords(request.data(), 1000);
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->m_nCount, 3) << "SZ0001 is the Shenzhen code 000001";
    int count = 0;
    StockCode shenzhen = Code(0x1201, "000001");
    const uint8_t* items = map.ReadBlockItems(&shenzhen, &count);
    ASSERT_EQ(count, 3);
    int32_t date;
    // Raw items are 30 bytes apart and begin with the date, so offset 30 is the date of the second
    // item, 20240506 + 1.
    std::memcpy(&date, items + 30, 4);
    EXPECT_EQ(date, 20240507);
}

TEST_F(DataSourcesTest, DataMapScanStopsAtAForeignKeyAndRefusesOtherExtensions)
{
    Bytes b;
    MapBlock(b, "SH600000", 1, 10.0f);
    MapBlock(b, "XX600036", 1, 10.0f);
    MapBlock(b, "SH600036", 1, 10.0f);
    ASSERT_TRUE(ReplaceFileContent(folder + "b.dad", b));
    CKeyedRecordFile map;
    ASSERT_TRUE(map.Open(folder + "b.dad", nullptr));
    // The scan ends at the XX key, so the valid SH600036 block behind it is not indexed either.
    EXPECT_EQ(map.GetIndexSize(), 1);
    ASSERT_TRUE(ReplaceFileContent(folder + "b.txt", b));
    // The bytes are the same as in b.dad, so the extension alone causes the refusal.
    EXPECT_FALSE(map.Open(folder + "b.txt", nullptr));
    EXPECT_FALSE(map.Open(folder + "missing.dad", nullptr));
}

// Writes a 16-byte header and one block per entry. The block at index brokenMarker gets 0 in place
// of its -1 marker; the default of -1 matches no index, so all markers are then good.
Bytes VbqFile(const std::vector<std::pair<StockCode, int>>& blocks, int brokenMarker = -1)
{
    Bytes b;
    Append(b, int32_t{12344321});
    Append(b, int32_t{0});
    Append(b, int32_t{static_cast<int32_t>(blocks.size())});
    Append(b, int32_t{4000});
    int index = 0;
    for (const auto& [code, records] : blocks) {
        Append(b, int32_t{index == brokenMarker ? 0 : -1});
        Append(b, code);
        b.resize(b.size() + 12, 0);
        Append(b, static_cast<uint32_t>(records * 30));
        for (int i = 0; i < records; ++i) {
            // The dates are plain counting numbers. In a long block they run past real calendar
            // days (20240101 + 1499 is 20241600), so such a block is good for checking counts, not
            // dates.
            KLineRecord r = local_test::Bar(20240101 + i, i);
            b.insert(b.end(), reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + 28);
            // Two bytes close each 30-byte record. The distinct value lets a test tell whether
            // they were kept.
            Append(b, uint16_t{0x1234});
        }
        ++index;
    }
    return b;
}

TEST_F(DataSourcesTest, VbqFileRecordsBecomeBarsWithoutLevel)
{
    StockCode a = Code(0x1101, "600000"), b = Code(0x1201, "000001");
    ASSERT_TRUE(ReplaceFileContent(folder + "x.VBQ", VbqFile({{a, 3}, {b, 1500}})));
    CVbqDataFile file;
    ASSERT_TRUE(file.Open(folder + "x.VBQ", nullptr));
    Bytes request = KLineRequestFor(a);
    KLineBuffer* bars = file.ReadDayRecords(request.data(), 1000);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->m_nCount, 3);
    EXPECT_EQ(bars->m_pRecords[2].m_nDate, 20240103);
    EXPECT_EQ(bars->m_pRecords[2].m_nClose, 1502);
    // The two closing bytes are not taken as the level: converted bars carry the largest int32
    // there, while the raw items read further down still hold 0x1234.
    EXPECT_EQ(bars->m_pRecords[2].m_nLevel, 2147483647);
    request = KLineRequestFor(b);
    bars = file.ReadDayRecords(request.data(), 1000);
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->m_nCount, 1500) << "a block of 45000 bytes reads back whole";
    int count = 0;
    const uint8_t* raw = file.ReadBlockItems(&a, &count);
    ASSERT_EQ(count, 3);
    uint16_t level;
    std::memcpy(&level, raw + 28, 2);
    EXPECT_EQ(level, 0x1234);
}

TEST_F(DataSourcesTest, VbqFileChecks)
{
    Bytes full = VbqFile({{Code(0x1101, "600000"), 1}});
    // 15 bytes is one short of the 16-byte header.
    ASSERT_TRUE(ReplaceFileContent(folder + "short.vbq", full.data(), 15));
    CVbqDataFile file;
    EXPECT_FALSE(file.Open(folder + "short.vbq", nullptr));
    ASSERT_TRUE(ReplaceFileContent(folder + "x.dad", full));
    EXPECT_FALSE(file.Open(folder + "x.dad", nullptr));
    // The last argument breaks the marker of the third block, at index 2.
    ASSERT_TRUE(ReplaceFileContent(
        folder + "three.vbq",
        VbqFile({{Code(0x1101, "600000"), 1}, {Code(0x1101, "600036"), 1}, {Code(0x1201, "000001"), 1}}, 2)));
    ASSERT_TRUE(file.Open(folder + "three.vbq", nullptr));
    // The third block has no marker: the walk ends there, and the second,
    // which no marker follows, is not taken either.
    EXPECT_EQ(file.GetIndexSize(), 1);
}

// --- the data generation -----------------------------------------------------

TEST(DataFileGenerationDates, CountAndEndStopAtTheFirstInvalidDate)
{
    int32_t today = GetTodayYYYYMMDD();
    CTime now = CTime::GetCurrentTime();
    CTime before(now.GetYear(), now.GetMonth(), now.GetDay() - 1, 0, 0, 0);
    int32_t yesterday = before.GetYear() * 10000 + before.GetMonth() * 100 + before.GetDay();
    // The second argument is a count when small and an end date when it looks like one. Three days
    // from yesterday would include tomorrow, so the list stops after today with two entries.
    EXPECT_EQ(CDataGenerator::ListDates(yesterday, 3), (std::vector<int32_t>{yesterday, today}));
    // The range crosses a leap day, which has to appear in the list.
    EXPECT_EQ(CDataGenerator::ListDates(20240228, 20240302), (std::vector<int32_t>{20240228, 20240229, 20240301, 20240302}));
    // 30 February is no date, so the list ends before its first entry.
    EXPECT_TRUE(CDataGenerator::ListDates(20240230, 3).empty());
}

// Adds three stocks and a source tree to the reader fixture. 600036 gets no day file, so a
// generated file holds two of the three stocks.
class DataFileGenerationTest : public DataSourcesTest {
protected:
    void SetUp() override
    {
        // Comes first because it sets folder, which the paths below are built from.
        DataSourcesTest::SetUp();
        local_test::ResetDataRoot();
        local_test::MakeMarket(0x1100, {{0x1101, "600000"}, {0x1101, "600036"}});
        local_test::MakeMarket(0x1200, {{0x1201, "000001"}});
        // The request has no field set for a source folder; the generator is led to the test files
        // through this setting.
        WriteIniString("数据读取路径", "盘后数据", folder + "root\\", GetFolderPath(FOLDER_SETTING) + "LumoStar.ini");
        CreateFolderPath(folder + "root\\shase\\day\\", TRUE);
        CreateFolderPath(folder + "root\\sznse\\day\\", TRUE);
        CreateFolderPath(folder + "root\\shase\\min\\", TRUE);
        local_test::WriteBars(folder + "root\\shase\\day\\600000.day",
                              {local_test::Bar(20240102, 0), local_test::Bar(20240103, 1)});
        local_test::WriteBars(folder + "root\\sznse\\day\\000001.day", {local_test::Bar(20240103, 5)});
    }
    void TearDown() override
    {
        WriteIniString("数据读取路径", nullptr, nullptr, GetFolderPath(FOLDER_SETTING) + "LumoStar.ini");
        FreeAllMarkets();
    }
    // A folder of the program's (backslashes) as the file system writes it.
    static CString Shown(CString folder)
    {
        folder.Replace('\\', '/');
        return folder;
    }
    // The second argument is passed on as a count or an end date, as in ListDates. Each call uses
    // a new generator and writes to the same out.vbq.
    CString Generate(int32_t start, int32_t count, int minute = 0)
    {
        DataGenerationRequest request;
        request.m_nStartDate = start;
        request.m_nCountOrEnd = count;
        request.m_strOutput = folder + "out.vbq";
        request.m_nMinute = minute;
        CDataGenerator generator;
        return generator.Generate(request);
    }
};

TEST_F(DataFileGenerationTest, SingleDateFileIsReadBackByTheForeignReader)
{
    CString report = Generate(20240103, 1);
    // The report names the file as the file system writes it.
    EXPECT_EQ(report, "^_^ 数据生成成功!\r\n\r\n^_^ 结果文件:" + Shown(folder) + "out.vbq!\r\n\r\n");
    CVbqDataFile file;
    ASSERT_TRUE(file.Open(folder + "out.vbq", nullptr));
    EXPECT_EQ(file.GetIndexSize(), 2);
    Bytes request = KLineRequestFor(Code(0x1201, "000001"));
    KLineBuffer* bars = file.ReadDayRecords(request.data(), 1);
    ASSERT_NE(bars, nullptr);
    // The bar was written with the number 5, and these bars close at 1500 plus their number.
    EXPECT_EQ(bars->m_pRecords[0].m_nClose, 1505);

    // Here the second argument is an end date. A range is reported with a different wording from
    // the single date above.
    report = Generate(20240102, 20240103);
    EXPECT_EQ(report, "^_^ 数据生成成功,结果文件:" + Shown(folder) + "out.vbq\r\n\r\n");
    ASSERT_TRUE(file.Open(folder + "out.vbq", nullptr));
    request = KLineRequestFor(Code(0x1101, "600000"));
    bars = file.ReadDayRecords(request.data(), 1);
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->m_nCount, 2) << "one block per stock holds every date";
}

TEST_F(DataFileGenerationTest, DateWithoutDataLeavesNoOutputAndEmptyPathAsksForOne)
{
    // Makes sure the file is absent beforehand, so finding none afterwards says something about
    // this run.
    DeleteFileA(folder + "out.vbq");
    CString report = Generate(20230103, 1);
    EXPECT_EQ(report, ":-( 没有找到任何数据,生成 " + Shown(folder) + "out.vbq 失败!\r\n\r\n");
    EXPECT_FALSE(PathFileExistsA(folder + "out.vbq"));
    DataGenerationRequest request;
    request.m_nStartDate = 20240103;
    request.m_nCountOrEnd = 1;
    CDataGenerator generator;
    // No output path is set; one text covers both a missing path and an invalid date.
    EXPECT_EQ(generator.Generate(request), "^_^ 请您告诉我您要将结果输出到何处?\r\n\r\n或者您指定的日期为无效日期\r\n\r\n");
}

TEST_F(DataFileGenerationTest, MinuteRecordsOfTheDayAreTaken)
{
    // Dividing by 10000 leaves month and day: 1051030 gives 105 and matches 20240105, while
    // 1061030 gives 106 and is left out.
    std::vector<KLineRecord> minutes{local_test::Bar(1051030, 0), local_test::Bar(1051031, 1),
                                     local_test::Bar(1061030, 2)};
    local_test::WriteBars(folder + "root\\shase\\min\\600000.day", minutes);
    auto items = CDataGenerator::ReadDateRecords(folder + "root\\shase\\min\\600000.day", 20240105, 1);
    EXPECT_EQ(items.size(), 2 * 30u) << "the records whose day part is 105";
}

}  // namespace
