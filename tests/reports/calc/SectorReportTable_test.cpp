// The sector report's file "BlockReport.dat": its bytes, the round trip,
// damaged files refused with the table unchanged, and the hour of clock
// time a saved run stays fresh.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "reports/calc/SectorReportTable.h"

namespace {

// The entry shared by these tests. Its cells cover both values of the second field and both empty
// and filled last texts, and its short name is shorter than its field, so the zero padding is
// exercised too.
SectorEntry Bank()
{
    SectorEntry entry;
    entry.marketType = 0x1401;
    entry.code = "BK0001";
    entry.name = "银行板块";
    std::memcpy(entry.shortName.data(), "YHBK", 4);  // the rest stays zero bytes
    entry.cells = {{11364, 0, "2.50", ""}, {11367, 0, "1.50", "亿"}, {11371, 1, "浦发银行", ""}};
    return entry;
}

std::filesystem::path TempFile(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + name);
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(SectorReportFile, SavedBytesFollowTheArchiveLayoutAndReadBackWhole)
{
    SectorReportTable table;
    table.AddSector(Bank());
    const auto path = TempFile("BlockReport.dat");
    // Saving goes before the byte checks because they compare the file with the date and time the
    // table holds afterwards.
    ASSERT_EQ(table.SaveAs(path.c_str()), 1);
    const std::vector<uint8_t> bytes = ReadAll(path);

    ASSERT_GE(bytes.size(), 34u);
    const uint8_t magic[] = {0xE9, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes.data(), magic, 4), 0);
    int32_t date = 0;
    std::memcpy(&date, bytes.data() + 4, 4);
    // The date is one decimal number, year then month then day, so 10 May 2024 is 20240510 and
    // plain comparison orders days.
    EXPECT_EQ(date, table.date);
    EXPECT_GT(date, 20200101);
    // words 4 and 5, the empty index list, one entry.
    const uint8_t middle[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Offsets 12 to 27: two zero words, the index count at 20 and the entry count at 24.
    EXPECT_EQ(std::memcmp(bytes.data() + 12, middle, sizeof middle), 0);
    // The entry: market type, "BK0001" with its one-byte length, the name,
    // and the short-name field as 16 bytes with its zeros.
    const uint8_t head[] = {0x01, 0x14, 6, 'B', 'K', '0', '0', '0', '1', 12};
    // The market type 0x1401 is stored low byte first. The closing 12 is the name's length in
    // bytes: four characters of three bytes each in UTF-8.
    EXPECT_EQ(std::memcmp(bytes.data() + 28, head, sizeof head), 0);
    // 28 + 10 + 12 = 50, where the short name's length byte stands; its 16 bytes follow, so the
    // cell count begins at 67.
    const size_t field = 28 + sizeof head + 12;
    EXPECT_EQ(bytes[field], 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + field + 1), 16), std::string("YHBK") + std::string(12, '\0'));

    SectorReportTable read;
    ASSERT_EQ(read.OpenFrom(path.c_str()), 1);
    EXPECT_TRUE(read.Loaded());
    EXPECT_EQ(read.magic, 1001);
    EXPECT_EQ(read.time, table.time);
    ASSERT_NE(read.FindSector("BK0001"), nullptr);
    EXPECT_EQ(*read.FindSector("BK0001"), Bank());
    EXPECT_TRUE(read.IsValid()) << "saved just now";
    std::filesystem::remove(path);
}

// A one-byte length cannot express 300, so 0xFF announces a 16-bit length, stored low byte first:
// 300 is 0x012C, hence 2C 01.
TEST(SectorReportFile, ALongCellTextTakesTheArchivesWideLength)
{
    SectorReportTable table;
    SectorEntry entry = Bank();
    entry.cells = {{1, 1, std::string(300, 'x'), ""}};
    table.AddSector(entry);
    const std::vector<uint8_t> bytes = table.ToBytes();
    SectorReportTable read;
    ASSERT_TRUE(read.FromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(read.FindSector("BK0001")->cells.front().number.size(), 300u);
    // 0xFF then 300 as 16 bits before the text.
    const std::string marker = std::string("\xFF\x2C\x01", 3) + "xxx";
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(marker), std::string::npos);
}

// Every damaged file is refused and the table keeps its rows.
TEST(SectorReportFile, DamagedFilesAreRefusedAndTheTableKeepsItsRows)
{
    SectorReportTable good;
    good.AddSector(Bank());
    // Set by hand because ToBytes is called here without SaveAs.
    good.magic = 1001;
    const std::vector<uint8_t> whole = good.ToBytes();

    // Overwrites one 32-bit word in a copy, leaving the file's size and other bytes as they were,
    // so each case has a single defect.
    auto withWord = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = whole;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The counts sit at 20 for the index list, 24 for the entries and 67 for the first entry's
    // cells. With two entries announced, the first one reads completely before the data runs out,
    // so the refusal must also discard what was already parsed.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 10)},
        {"last byte missing", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"index count beyond the file", withWord(20, 0x40000000)},
        {"entry count beyond the file", withWord(24, 0xFFFFFFFF)},
        {"two entries, one there", withWord(24, 2)},
        {"cell count beyond the file", withWord(28 + 10 + 12 + 17, 0x7FFFFFFF)},
    };
    for (const auto& c : cases) {
        SectorReportTable table;
        table.AddSector(Bank());
        // A marker unlike the file's 1001. The row count alone would not reveal a partial load,
        // since the table and the file both hold one entry.
        table.magic = 7;
        EXPECT_FALSE(table.FromBytes(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(table.Count(), 1) << c.what;
        EXPECT_EQ(table.magic, 7) << c.what;
    }
    SectorReportTable table;
    EXPECT_EQ(table.OpenFrom(TempFile("no-such-report.dat").c_str()), 0);
    EXPECT_FALSE(table.Loaded());
}

// Times are packed as hours, minutes and seconds, so they need converting before subtraction:
// 112959 is 59 minutes 59 seconds after 103000 and fresh, though the plain difference is 9959. At
// 113000 the full 60 minutes have passed and the run is stale. Another date is stale whatever the
// time, even an earlier date with the same clock time.
TEST(SectorReportFile, ASavedRunIsFreshForAnHourOfClockTimeOnItsOwnDay)
{
    SectorReportTable table;
    table.date = 20240510;
    table.time = 103000;
    const struct {
        int32_t date, now;
        bool stale;
    } cases[] = {
        {20240510, 103000, false}, {20240510, 112959, false}, {20240510, 113000, true},
        {20240510, 115459, true},  {20240511, 103001, true},  {20240509, 103000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.IsStale(60, c.date, c.now), c.stale) << c.date << " " << c.now;
}
