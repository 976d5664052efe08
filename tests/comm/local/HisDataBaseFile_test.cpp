/*
 * Exercises a file that keeps up to 250 days of items behind a 24-byte header and a fixed index of
 * day slots. Writers store whole days and readers fetch a window of one day's items, chosen by
 * date or by counting back. Items carry running numbers, so a block that was moved, overwritten or
 * mixed up shows as a wrong sequence. Most tests write through one object, let it go out of scope,
 * and read through a second one, so what they compare has gone through the file. Some patch the
 * bytes in between to imitate a damaged index.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "comm/local/HisDataBaseFile.h"
#include "platform/base/PathMap.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

// count 24-byte tick items numbered from first.
std::vector<uint8_t> Ticks(int count, int first)
{
    // An item's number sits in its first 4 bytes and the other 20 stay zero.
    std::vector<uint8_t> items(static_cast<size_t>(count) * 24, 0);
    for (int i = 0; i < count; ++i) {
        int32_t n = first + i;
        std::memcpy(items.data() + static_cast<size_t>(i) * 24, &n, 4);
    }
    return items;
}

// Reads back the numbers written by Ticks. An incomplete item at the end is ignored.
std::vector<int> Numbers(const std::vector<uint8_t>& items, int itemSize = 24)
{
    std::vector<int> n;
    for (size_t at = 0; at + itemSize <= items.size(); at += itemSize)
        n.push_back(At<int32_t>(items, at));
    return n;
}

// Both ends are included, so Range(16, 25) holds ten numbers.
std::vector<int> Range(int first, int last)
{
    std::vector<int> n;
    for (int i = first; i <= last; ++i)
        n.push_back(i);
    return n;
}

class HisDataBaseFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDataRoot();
        path = GetAfterCloseRoot() + "test.tik";
    }
    // Writes each day (date, item count, first number) through one writer.
    void WriteDays(std::initializer_list<std::tuple<int32_t, int, int>> days, int32_t format = HISDB_TICK)
    {
        CHisDataBaseFile db(path, format);
        // An ASSERT in a helper leaves the helper and not the calling test, which then goes on and
        // fails at its own comparisons.
        ASSERT_TRUE(db.Open(TRUE));
        for (auto [date, count, first] : days)
            ASSERT_TRUE(db.WriteDay(Ticks(count, first).data(), count, nullptr, date));
    }
    // An empty result can mean that the file did not open, that the day was not found or that it
    // has no items. today is passed in, so days counted back do not depend on the clock.
    std::vector<int> Read(int32_t day, int skip, int count, int32_t today = 20240510)
    {
        CHisDataBaseFile db(path, HISDB_TICK, false);
        std::vector<uint8_t> items;
        if (!db.Open(FALSE) || !db.ReadDay(&items, nullptr, day, skip, count, today))
            return {};
        return Numbers(items);
    }
    CString path;
};

TEST_F(HisDataBaseFileTest, NewFileHasHeaderAndEmptyIndex)
{
    {
        CHisDataBaseFile db(path, HISDB_TREND);
        ASSERT_TRUE(db.Open(TRUE));
    }
    auto bytes = ReadFile(path);
    // The whole index is laid out at creation: 24 + 250 * 140 = 35024 bytes before the first day
    // is stored.
    ASSERT_EQ(bytes.size(), 24u + 250 * 140);
    EXPECT_EQ(At<int32_t>(bytes, 0), HISDB_TREND);
    EXPECT_EQ(At<int32_t>(bytes, 8), 2003);
    // Offset 12 holds the number of used days, 16 the item size, 18 the slot size and 20 the
    // number of slots. Trend files use 20-byte items and 140-byte slots, tick files 24 and 16.
    EXPECT_EQ(At<int32_t>(bytes, 12), 0);
    EXPECT_EQ(At<uint16_t>(bytes, 16), 20);
    EXPECT_EQ(At<uint16_t>(bytes, 18), 140);
    EXPECT_EQ(At<int32_t>(bytes, 20), 250);
}

TEST_F(HisDataBaseFileTest, DaysByDateCountBackAndWindow)
{
    WriteDays({{20240508, 5, 100}, {20240506, 25, 1}, {20240509, 3, 200}});
    EXPECT_EQ(Read(20240506, 0, 10), Range(16, 25)) << "ten with none left out";
    // The skip counts from the day's end: of items 1 to 25 the last 5 are left out, and the ten
    // before them are 11 to 20.
    EXPECT_EQ(Read(20240506, 5, 10), Range(11, 20));
    EXPECT_EQ(Read(20240506, -1, 0), Range(1, 25)) << "-1 reads every item";
    // 25 - 20 - 10 would start at -5. The start is held at the first item and the count stays ten,
    // so 1 to 10 are returned.
    EXPECT_EQ(Read(20240506, 20, 10), Range(1, 10)) << "never before the day's first item";
    EXPECT_EQ(Read(-1, -1, 0), Range(200, 202)) << "newest day older than today";
    EXPECT_EQ(Read(-1, -1, 0, 20240509), Range(100, 104)) << "newest day is today: the day before";
    // Negative days count back through the days older than today: -1 is 20240509, -2 is 20240508
    // and -3 is 20240506. A fourth does not exist, so -4 finds nothing.
    EXPECT_EQ(Read(-3, -1, 0), Range(1, 25)) << "sorted by date, whatever the order written";
    EXPECT_EQ(Read(-4, -1, 0), std::vector<int>{});
    EXPECT_EQ(Read(0, -1, 0, 20240508), Range(100, 104)) << "day 0 is today";
    EXPECT_EQ(Read(20240507, -1, 0), std::vector<int>{});
}

TEST_F(HisDataBaseFileTest, GrowingADayMovesItsBlockAndKeepsTheOthers)
{
    WriteDays({{20240506, 20, 1}, {20240507, 4, 500}, {20240508, 6, 900}});
    int64_t before = GetFileSizeOf(path);
    WriteDays({{20240506, 30, 1000}});
    EXPECT_EQ(Read(20240506, -1, 0), Range(1000, 1029));
    EXPECT_EQ(Read(20240507, -1, 0), Range(500, 503));
    EXPECT_EQ(Read(20240508, -1, 0), Range(900, 905));
    // The day grows from 20 to 30 items, so the file may gain just 10 * 24 = 240 bytes. The blocks
    // behind the old one must have moved up and their slots must follow, which the two reads above
    // confirm.
    EXPECT_EQ(GetFileSizeOf(path), before - 20 * 24 + 30 * 24) << "the old block is not left behind";

    // The newest block grows where it stands.
    int64_t size = GetFileSizeOf(path);
    // The regrown block is now the last in the file, so one more item adds exactly 24 bytes.
    WriteDays({{20240506, 31, 2000}});
    EXPECT_EQ(GetFileSizeOf(path), size + 24);
    EXPECT_EQ(Read(20240506, -1, 0), Range(2000, 2030));
    EXPECT_EQ(Read(20240507, -1, 0), Range(500, 503));

    // Fewer items fit in the room the day has.
    WriteDays({{20240507, 2, 700}});
    EXPECT_EQ(Read(20240507, -1, 0), Range(700, 701));
    EXPECT_EQ(Read(20240508, -1, 0), Range(900, 905));
}

TEST_F(HisDataBaseFileTest, AGivenDayHeaderCannotClaimRoomTheBlockLacks)
{
    WriteDays({{20240506, 2, 1}, {20240507, 3, 500}});
    {
        // A header whose room field claims far more than the 2 items reserved.
        uint8_t header[16] = {};
        // The room field is the 16-bit value at offset 14 of a slot.
        uint16_t claimed = 1000;
        std::memcpy(header + 14, &claimed, 2);
        CHisDataBaseFile db(path, HISDB_TICK);
        ASSERT_TRUE(db.Open(TRUE));
        ASSERT_TRUE(db.WriteDay(Ticks(2, 10).data(), 2, header, 20240506));
        // Twenty items need 480 bytes and the block has 48. If the claimed room of 1000 were
        // believed, they would be written in place over the day behind it.
        ASSERT_TRUE(db.WriteDay(Ticks(20, 100).data(), 20, nullptr, 20240506));
    }
    EXPECT_EQ(Read(20240506, -1, 0), Range(100, 119));
    EXPECT_EQ(Read(20240507, -1, 0), Range(500, 502)) << "the day behind the grown block is intact";
}

// A damaged index can place a day's block before the data area (over the
// index or another day's block) or past the end of the file. Storing that
// day again gives it a fresh block at the end: the other day keeps its
// items and the file grows by the day's items only.
TEST_F(HisDataBaseFileTest, ADayWhoseBlockLiesOutsideTheDataIsStoredAtTheEnd)
{
    // The data area starts at 24 + 250 * 16 = 4024. The first day fills 48 bytes there, so the
    // second day's true offset is 4072. The last case keeps that offset and spoils the room alone.
    const struct {
        const char* name;
        int32_t offset;
        uint16_t room;
    } cases[] = {{"over the index", 24, 2}, {"over the other day", 24 + 250 * 16, 2},
                 {"past the end", 0x7FFF0000, 2}, {"room past the end", 24 + 250 * 16 + 48, 60000}};
    for (const auto& c : cases) {
        // Each case starts from a new file, so damage from the case before cannot carry over.
        std::remove(ToNativePath(path.GetString()).c_str());
        WriteDays({{20240506, 2, 1}, {20240507, 2, 500}});
        std::vector<uint8_t> bytes = ReadFile(path);
        // The second slot's offset (+8) and room (+14).
        std::memcpy(bytes.data() + 24 + 16 + 8, &c.offset, 4);
        std::memcpy(bytes.data() + 24 + 16 + 14, &c.room, 2);
        WriteFile(path, bytes.data(), bytes.size());

        WriteDays({{20240507, 3, 700}});
        EXPECT_EQ(Read(20240507, -1, 0), Range(700, 702)) << c.name;
        EXPECT_EQ(Read(20240506, -1, 0), Range(1, 2)) << c.name;
        // The file grows by the full 3 * 24 = 72 bytes, since nothing is reclaimed from a block
        // whose place cannot be relied on.
        EXPECT_EQ(GetFileSizeOf(path), static_cast<int64_t>(bytes.size()) + 3 * 24) << c.name;
    }
}

TEST_F(HisDataBaseFileTest, TheDayAfterAFullIndexReplacesTheOldest)
{
    {
        CHisDataBaseFile db(path, HISDB_TICK);
        ASSERT_TRUE(db.Open(TRUE));
        int32_t date = 20200101;
        // The dates are counted up as plain numbers, ending at 20200350. Only their order matters
        // to the index.
        for (int day = 0; day < 250; ++day, ++date)
            ASSERT_TRUE(db.WriteDay(Ticks(2, day * 10).data(), 2, nullptr, date));
        ASSERT_TRUE(db.WriteDay(Ticks(3, 99000).data(), 3, nullptr, 20250101));
        // The count stays at the capacity because the new day takes over a slot instead of adding
        // one.
        EXPECT_EQ(db.GetUsedDays(), 250);
    }
    EXPECT_EQ(Read(20200101, -1, 0), std::vector<int>{}) << "the oldest day is gone";
    EXPECT_EQ(Read(20200102, -1, 0), (std::vector<int>{10, 11}));
    EXPECT_EQ(Read(20250101, -1, 0), Range(99000, 99002));
    EXPECT_EQ(Read(-1, -1, 0, 20250102), Range(99000, 99002));
}

TEST_F(HisDataBaseFileTest, TrendDayHeadersKeepTheirExtraBytes)
{
    uint8_t header[140] = {};
    int32_t date = 20240506;
    // Offset 16 of a trend slot repeats the date. The byte at 100 is an arbitrary mark that must
    // survive the round trip.
    std::memcpy(header + 16, &date, 4);
    header[100] = 0x5A;
    {
        CHisDataBaseFile db(path, HISDB_TREND);
        ASSERT_TRUE(db.Open(TRUE));
        std::vector<uint8_t> items(20 * 3, 7);
        ASSERT_TRUE(db.WriteDay(items.data(), 3, header, date));
    }
    CHisDataBaseFile db(path, HISDB_TREND, false);
    ASSERT_TRUE(db.Open(FALSE));
    uint8_t read[140] = {};
    // Null items ask for the day header alone.
    ASSERT_TRUE(db.ReadDay(nullptr, read, date, -1, 0, date));
    EXPECT_EQ(read[100], 0x5A);
    // The header was passed in with zeros at offsets 4 and 12, and comes back with the date and
    // the item count there.
    EXPECT_EQ(At<int32_t>(std::vector<uint8_t>(read, read + 140), 4), date);
    EXPECT_EQ(At<uint16_t>(std::vector<uint8_t>(read, read + 140), 12), 3);
}

// Counting back accepts a trend day if its header repeats the date at offset 16 and holds a
// positive value at 136. Reading by date is less strict: the test above finds its day with a zero
// at 136.
TEST_F(HisDataBaseFileTest, CountingBackNeedsAWholeTrendDayHeader)
{
    struct Case {
        const char* name;
        int32_t dateAt16;
        int32_t valueAt136;
        bool found;
    };
    const int32_t date = 20240506;
    for (const Case& c : {Case{"whole header", date, 5, true}, Case{"no date repeated", 0, 5, false},
                          Case{"no positive tail", date, 0, false}}) {
        std::remove(ToNativePath(path.GetString()).c_str());
        uint8_t header[140] = {};
        std::memcpy(header + 16, &c.dateAt16, 4);
        std::memcpy(header + 136, &c.valueAt136, 4);
        {
            CHisDataBaseFile db(path, HISDB_TREND);
            ASSERT_TRUE(db.Open(TRUE));
            std::vector<uint8_t> items(20 * 2, 7);
            ASSERT_TRUE(db.WriteDay(items.data(), 2, header, date));
        }
        CHisDataBaseFile db(path, HISDB_TREND, false);
        ASSERT_TRUE(db.Open(FALSE));
        std::vector<uint8_t> items;
        // With today one past the stored date, -1 can mean just this day, so a header that is not
        // whole leaves nothing to find.
        EXPECT_EQ(db.ReadDay(&items, nullptr, -1, -1, 0, date + 1) != FALSE, c.found) << c.name;
    }
}

TEST_F(HisDataBaseFileTest, AnotherFormatIsEmptiedByWritersOnly)
{
    WriteDays({{20240506, 3, 1}}, HISDB_TICK16);
    auto before = ReadFile(path);
    {
        CHisDataBaseFile reader(path, HISDB_TICK, false);
        // The file holds HISDB_TICK16 data, so opening it as HISDB_TICK fails for a reader, which
        // may not change it.
        EXPECT_FALSE(reader.Open(FALSE));
    }
    EXPECT_EQ(ReadFile(path), before) << "a reader leaves the file as it is";
    // A writer that meets the other format empties the file and starts anew, so the earlier day is
    // gone afterwards.
    WriteDays({{20240507, 2, 50}});
    EXPECT_EQ(Read(20240506, -1, 0), std::vector<int>{});
    EXPECT_EQ(Read(20240507, -1, 0), (std::vector<int>{50, 51}));
}

TEST_F(HisDataBaseFileTest, MissingFilesAndGarbage)
{
    CHisDataBaseFile missing(GetAfterCloseRoot() + "none.tik", HISDB_TICK, false);
    EXPECT_FALSE(missing.Open(FALSE));
    EXPECT_FALSE(PathFileExistsA(GetAfterCloseRoot() + "none.tik")) << "a reader creates nothing";

    // The file ends right after the index, and the header claims three used days whose slots are
    // all 0xFF, so neither their dates nor their offsets lead anywhere.
    std::vector<uint8_t> garbage(24 + 250 * 16, 0xFF);
    HisDataBaseHeader header{HISDB_TICK, 0, 2003, 3, 24, 16, 250};
    std::memcpy(garbage.data(), &header, sizeof(header));
    WriteFile(path, garbage.data(), garbage.size());
    EXPECT_EQ(Read(-1, -1, 0), std::vector<int>{}) << "slots pointing nowhere read nothing";
    EXPECT_EQ(Read(20240506, -1, 0), std::vector<int>{});

    CHisDataBaseFile unknown(path, 12345);
    // A format number the class does not know is refused even for a writer.
    EXPECT_FALSE(unknown.Open(TRUE));
}

}  // namespace
