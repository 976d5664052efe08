// The alarm monitor's files: "AlarmCondition.dat" and "AlarmInfo.dat" with
// their fields at their offsets, written and read back, damaged files
// refused whole (nothing taken, the period in force kept), and the hit
// time's text.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/StockInfo.h"
#include "formgate/tools/alarm/AlarmFiles.h"
#include "tests/support/TempDir.h"

namespace {

// Stocks the "host" resolves stored codes to.
struct Stocks {
    // The alarms built or read here hold the addresses of these two records, so the Stocks object
    // must outlive them.
    CStockInfo a;
    CStockInfo b;
    Stocks()
    {
        a.m_code.Set(0x1101, "600000");
        b.m_code.Set(0x1201, "000001");
    }
    // Matches on the six code characters alone and ignores the market, which is enough because the
    // two codes differ. An unknown code gives null. The lambda keeps this, so it must not be
    // called after the Stocks object is gone.
    AlarmStockResolver Resolver()
    {
        return [this](const StockCode& code) -> CStockInfo* {
            if (std::memcmp(code.m_szCode, a.m_code.m_szCode, 6) == 0)
                return &a;
            if (std::memcmp(code.m_szCode, b.m_code.m_szCode, 6) == 0)
                return &b;
            return nullptr;
        };
    }
};

// Copies the bytes because a field after a string may sit at an unaligned offset. There is no
// bounds check: at + 4 must not exceed the size.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Sets up the single kind: one item, explicit stocks, a sound and no block name. The offsets
// worked out in the tests below depend on that empty block name and on the short strings.
std::unique_ptr<AlarmCondition> SingleAlarm(Stocks& stocks)
{
    auto alarm = std::make_unique<AlarmCondition>();
    alarm->name = "XGJY系统";
    alarm->flags = 0x400F;
    alarm->soundFile = "ding.wav";
    alarm->stocks.Add(&stocks.a);
    alarm->stocks.Add(&stocks.b);
    auto item = std::make_unique<ConditionItem>();
    item->formulaName = "XGJY";
    item->type = 2;
    item->period = 64;
    item->op.code = 8;
    alarm->SetItem(std::move(item));
    alarm->kind = kAlarmSingle;
    return alarm;
}

// The counterpart with a block name and no stocks or sound, its item nested in a union inside a
// list. Each object is filled before it is moved into its owner, since the local pointer is null
// afterwards.
std::unique_ptr<AlarmCondition> UnionAlarm()
{
    auto alarm = std::make_unique<AlarmCondition>();
    alarm->name = "组合";
    alarm->blockName = "自选股";
    alarm->flags = 0x0001;
    alarm->kind = kAlarmCombined;
    auto list = std::make_unique<ConditionUnionList>();
    list->name = "双底";
    auto entry = std::make_unique<ConditionUnion>();
    entry->mode = 1;
    auto item = std::make_unique<ConditionItem>();
    item->formulaName = "MACD";
    item->type = 1;
    item->lineName = "DIF";
    item->op.code = 4;
    item->op.value1 = "DEA";
    entry->items.push_back(std::move(item));
    list->unions.push_back(std::move(entry));
    alarm->SetUnion(std::move(list));
    return alarm;
}

// AlarmCalcPeriod returns a reference to a program-wide value. It is reset on both sides of a test
// so that a period written or loaded by one does not reach the next.
class AlarmFilesTest : public ::testing::Test {
protected:
    void SetUp() override { AlarmCalcPeriod() = 5; }
    void TearDown() override { AlarmCalcPeriod() = 5; }
    Stocks stocks;
};

// Checks the raw layout first and the reading second, so an error made alike by writer and reader
// cannot hide in the round trip.
TEST_F(AlarmFilesTest, AnAlarmFileHoldsItsFieldsInOrderAndReadsBackWhole)
{
    AlarmCalcPeriod() = 30;
    auto single = SingleAlarm(stocks);
    auto combined = UnionAlarm();
    const std::vector<uint8_t> bytes = alarm_file::Write({single.get(), combined.get()});
    // i32 count, then the first alarm's name as an archive string (GBK
    // length-prefixed), the block name, the flags and the period.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(Int32At(bytes, 0), 2);
    const uint8_t nameLength = bytes[4];
    // The length counts bytes, not characters: four letters plus two characters of two bytes each.
    // The block name's length is therefore at 13, the flags at 14 and the period at 16.
    EXPECT_EQ(nameLength, 8u) << "XGJY + two GBK characters";
    const size_t afterName = 5 + nameLength;
    EXPECT_EQ(bytes[afterName], 0u) << "empty block name";
    uint16_t flags = 0;
    std::memcpy(&flags, bytes.data() + afterName + 1, 2);
    EXPECT_EQ(flags, 0x400F);
    EXPECT_EQ(Int32At(bytes, afterName + 3), 30) << "the program-wide period";

    // Moved away from 30 before the read, so the 30 expected below can only have come from the
    // file.
    AlarmCalcPeriod() = 5;
    CString error;
    std::optional<AlarmList> alarms = alarm_file::Read(bytes, stocks.Resolver(), &error);
    ASSERT_TRUE(alarms) << error.GetString();
    ASSERT_EQ(alarms->size(), 2u);
    EXPECT_EQ(AlarmCalcPeriod(), 30);
    const AlarmCondition& a = *(*alarms)[0];
    EXPECT_EQ(a.name, "XGJY系统");
    EXPECT_EQ(a.flags, 0x400F);
    EXPECT_EQ(a.soundFile, "ding.wav");
    ASSERT_EQ(a.stocks.GetSize(), 2);
    // Compares addresses: the list must hold the very records the resolver returned, not copies of
    // them.
    EXPECT_EQ(a.stocks[0], &stocks.a);
    EXPECT_EQ(a.stocks[1], &stocks.b);
    EXPECT_EQ(a.kind, kAlarmSingle);
    ASSERT_TRUE(a.item);
    EXPECT_EQ(a.item->formulaName, "XGJY");
    EXPECT_EQ(a.item->op.code, 8);
    EXPECT_FALSE(a.unions);
    EXPECT_EQ(a.hitCount, 0);
    const AlarmCondition& b = *(*alarms)[1];
    EXPECT_EQ(b.blockName, "自选股");
    EXPECT_EQ(b.kind, kAlarmCombined);
    ASSERT_TRUE(b.unions);
    ASSERT_EQ(b.unions->unions.size(), 1u);
    EXPECT_EQ(b.unions->unions[0]->mode, 1);
    EXPECT_EQ(b.unions->unions[0]->items[0]->op.value1, "DEA");
    EXPECT_FALSE(b.item);
    // Written again, the same bytes.
    EXPECT_EQ(alarm_file::Write({(*alarms)[0].get(), (*alarms)[1].get()}), bytes);
}

// The kind says combined although no union was ever set, so a reader must go by the stored
// presence value and not by the kind.
TEST_F(AlarmFilesTest, AnAlarmWithoutConditionLoadsWithItsKindAndFlagsAndNoObject)
{
    AlarmCondition empty;
    empty.name = "空";
    empty.flags = 0xC04E;
    empty.kind = kAlarmCombined;
    const std::vector<uint8_t> bytes = alarm_file::Write({&empty});
    // The last four bytes are read as one integer, so this also shows that nothing follows the
    // presence value.
    EXPECT_EQ(Int32At(bytes, bytes.size() - 4), 0) << "presence 0 ends the record";
    std::optional<AlarmList> alarms = alarm_file::Read(bytes, stocks.Resolver());
    ASSERT_TRUE(alarms);
    const AlarmCondition& a = *alarms->front();
    EXPECT_EQ(a.kind, kAlarmCombined);
    EXPECT_EQ(a.flags, 0xC04E);
    EXPECT_FALSE(a.unions);
    EXPECT_FALSE(a.item);
}

TEST_F(AlarmFilesTest, TheLastAlarmReadSetsThePeriod)
{
    auto first = SingleAlarm(stocks);
    AlarmCalcPeriod() = 12;
    std::vector<uint8_t> one = alarm_file::Write({first.get()});
    AlarmCalcPeriod() = 40;
    std::vector<uint8_t> two = alarm_file::Write({first.get()});
    // Two alarms whose records carry 12 and 40.
    std::vector<uint8_t> both = one;
    // Skips the second file's own four-byte count so that its record follows the first directly.
    // The count at the front is then raised to 2 to match.
    both.insert(both.end(), two.begin() + 4, two.end());
    const int32_t count = 2;
    std::memcpy(both.data(), &count, 4);
    AlarmCalcPeriod() = 5;
    ASSERT_TRUE(alarm_file::Read(both, stocks.Resolver()));
    EXPECT_EQ(AlarmCalcPeriod(), 40);
}

// Damages a good file of two alarms in several ways, each of which must give no list, an error
// text and an untouched period.
TEST_F(AlarmFilesTest, ADamagedAlarmFileIsRefusedWholeAndKeepsThePeriod)
{
    auto single = SingleAlarm(stocks);
    auto combined = UnionAlarm();
    AlarmCalcPeriod() = 30;
    const std::vector<uint8_t> good = alarm_file::Write({single.get(), combined.get()});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The cuts fall inside the count, inside the first name (bytes 5 to 12), in the middle, and
    // one byte before the end. The last comes after the period fields of both records, so a reader
    // that applied them as it went would be caught.
    for (size_t cut : {size_t{2}, size_t{9}, good.size() / 2, good.size() - 1})
        cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
    std::vector<uint8_t> negative = good;
    const int32_t minus = -1;
    std::memcpy(negative.data(), &minus, 4);
    cases.push_back({"negative count", negative});
    std::vector<uint8_t> many = good;
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(many.data(), &huge, 4);
    cases.push_back({"count past the data", many});
    std::vector<uint8_t> stockCount = good;
    // The first alarm's stock count: after name, block, flags, period, sound.
    const size_t at = 4 + 1 + stockCount[4] + 1 + 2 + 4 + 1 + stockCount[4 + 1 + stockCount[4] + 1 + 2 + 4];
    // With an 8-byte name and an empty block name the sound's length byte is at 4 + 1 + 8 + 1 + 2
    // + 4 = 20. It holds 8 for ding.wav, so the stock count starts at 20 + 1 + 8 = 29.
    std::memcpy(stockCount.data() + at, &huge, 4);
    cases.push_back({"stock count past the data", stockCount});
    for (const Case& c : cases) {
        // 7 differs from the 30 stored in the file and from the fixture's 5, so either one leaking
        // in would show.
        AlarmCalcPeriod() = 7;
        CString error;
        EXPECT_FALSE(alarm_file::Read(c.bytes, stocks.Resolver(), &error)) << c.what;
        EXPECT_FALSE(error.IsEmpty()) << c.what;
        EXPECT_EQ(AlarmCalcPeriod(), 7) << c.what;
    }
}

TEST_F(AlarmFilesTest, HitsGoInOnlyWithTheSaveOptionAndLoadAsSeen)
{
    AlarmHitList hits;
    auto hit = std::make_unique<AlarmHit>();
    hit->time = 3151432;  // 03-15 14:32
    hit->stock.Set(0x1101, "600000");
    hit->description = "1.下列条件同时成立\r\n";
    hit->condition = "XGJY系统";
    hit->alarmIndex = 2;
    hit->values = {1.5, 2.25};
    hit->flags = 1;
    hits.push_back(std::move(hit));

    // Bit 0 of the options decides whether hits are written. It is clear in 0x0002 and set in
    // 0x0003 further down.
    const std::vector<uint8_t> off = hit_file::Write(0x0002, hits);
    EXPECT_EQ(off, (std::vector<uint8_t>{0x02, 0x00})) << "two option bytes, nothing more";
    std::optional<hit_file::Content> read = hit_file::Read(off);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->options, 0x0002);
    EXPECT_TRUE(read->hits.empty());

    const std::vector<uint8_t> on = hit_file::Write(0x0003, hits);
    // Writing changes the caller's list: bit 0 is cleared in the hit in memory, not just in the
    // bytes. The other fields are compared after the reload.
    EXPECT_EQ(hits.front()->flags & 1, 0) << "the new mark is cleared before it is written";
    // The options take bytes 0 and 1, the hit count 2 to 5, and the first hit's time starts at 6.
    EXPECT_EQ(Int32At(on, 2), 1);
    EXPECT_EQ(Int32At(on, 6), 3151432);
    read = hit_file::Read(on);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->hits.size(), 1u);
    const AlarmHit& h = *read->hits.front();
    EXPECT_EQ(h.time, 3151432u);
    EXPECT_EQ(h.stock.m_wMarket, 0x1101);
    EXPECT_EQ(h.stock.GetCode(), "600000");
    EXPECT_EQ(h.description, "1.下列条件同时成立\r\n");
    EXPECT_EQ(h.condition, "XGJY系统");
    EXPECT_EQ(h.alarmIndex, 2);
    EXPECT_EQ(h.values, (std::vector<double>{1.5, 2.25}));
    EXPECT_EQ(h.flags, 0);
    EXPECT_EQ(h.run, nullptr);
}

// The options have bit 0 set so that the three hits are really in the file. The damage is an
// impossible value count at offset 26, a missing last byte, and a file of one byte, too short even
// for the options.
TEST_F(AlarmFilesTest, ADamagedHitFileIsRefusedWhole)
{
    AlarmHitList hits;
    for (int i = 0; i < 3; ++i) {
        auto hit = std::make_unique<AlarmHit>();
        hit->stock.Set(0x1101, "600000");
        hit->condition = "A";
        hits.push_back(std::move(hit));
    }
    const std::vector<uint8_t> good = hit_file::Write(0x0001, hits);
    std::vector<uint8_t> values = good;
    const int32_t huge = 0x7FFFFFF0;
    // The first hit's value count: options, count, time, market, code(7), description(1), index, name(2).
    std::memcpy(values.data() + 2 + 4 + 4 + 2 + 7 + 1 + 4 + 2, &huge, 4);
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>(good.begin(), good.end() - 1), std::vector<uint8_t>(good.begin(), good.begin() + 1),
          values}) {
        CString error;
        EXPECT_FALSE(hit_file::Read(bytes, &error));
        EXPECT_FALSE(error.IsEmpty());
    }
}

TEST_F(AlarmFilesTest, MissingFilesAreToldApartFromDamagedOnes)
{
    testing_support::TempDir dir;
    const CString missingPath = (dir.str() + "/AlarmCondition.dat").c_str();
    bool missing = false;
    EXPECT_FALSE(alarm_file::ReadFile(missingPath, stocks.Resolver(), &missing));
    EXPECT_TRUE(missing);
    // The temporary stream closes at the end of the statement, so the byte is on disk before the
    // next read. One byte is less than the four of the count, which makes the file damaged.
    std::ofstream(missingPath.GetString(), std::ios::binary) << "\x05";
    EXPECT_FALSE(alarm_file::ReadFile(missingPath, stocks.Resolver(), &missing));
    // The flag still held true from the first read, so this shows that ReadFile clears it and does
    // not only set it.
    EXPECT_FALSE(missing);
    auto single = SingleAlarm(stocks);
    // Writes over the damaged file at the same path, and the read after it must find the one alarm
    // whole.
    ASSERT_TRUE(alarm_file::WriteFile(missingPath, {single.get()}));
    std::optional<AlarmList> alarms = alarm_file::ReadFile(missingPath, stocks.Resolver(), &missing);
    ASSERT_TRUE(alarms);
    EXPECT_EQ(alarms->size(), 1u);
}

TEST(AlarmTime, ReadsAsMonthDayHourMinuteWithTwoDigitsEach)
{
    // A month below ten has no leading zero in the number: 3051405 splits into 3, 05, 14 and 05,
    // and the text has to pad the month.
    EXPECT_EQ(FormatAlarmTime(3051405), "03-05 14:05");
    EXPECT_EQ(FormatAlarmTime(12310900), "12-31 09:00");
}

}  // namespace
