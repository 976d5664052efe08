// The K-line maintenance dialog's conversions, labels, edits and upload packet.

#include <gtest/gtest.h>

#include <cstring>

#include "comm/tools/KLineMaintenance.h"

namespace {

// Covers the dialog's working parts without opening it. ReadBarFields and FormatBarFields convert
// between a stored bar and its edit texts, BarTimeLabel renders its time, EditBars applies one
// change to a list, and BuildBarUploadPacket packs the result for sending. Prices are stored as
// integers in a given unit, and minute times are packed with years counted from 1990. Bar makes a
// record with one price throughout and zeros elsewhere, so the date is enough to tell records
// apart.
KLineRecord Bar(int32_t date, int32_t close)
{
    KLineRecord bar{};
    bar.m_nDate = date;
    bar.m_nOpen = bar.m_nHigh = bar.m_nLow = bar.m_nClose = close;
    return bar;
}

// A price as typed, the number of units in 1.00, and the integer that must be stored.
struct PriceCase {
    const char* name;
    const char* text;
    int unit;
    int32_t stored;
};

class BarPriceTest : public ::testing::TestWithParam<PriceCase> {};

// Truncation stored 10.35 as 10349 when the double fell just below; the
// price is rounded to its unit.
TEST_P(BarPriceTest, ReadsThePriceRoundedToItsUnit)
{
    const PriceCase& c = GetParam();
    BarFields fields;
    // The other fields stay at their defaults, so reading a partly filled form must work too.
    fields.close = c.text;
    EXPECT_EQ(ReadBarFields(fields, c.unit).m_nClose, c.stored);
}

// In doubles 4.35 * 100 comes out just below 435, so a plain cast would store 434. The negative
// row checks that rounding also works below zero, and an empty text reads as 0.
INSTANTIATE_TEST_SUITE_P(Cases, BarPriceTest,
                         ::testing::Values(PriceCase{"TenThirtyFive", "10.35", 1000, 10350},
                                           PriceCase{"PointNineNine", "0.29", 1000, 290},
                                           PriceCase{"HundredthUnit", "4.35", 100, 435},
                                           PriceCase{"Negative", "-1.005", 1000, -1005},
                                           PriceCase{"Empty", "", 1000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KLineMaintenanceTest, FieldsRoundTripABar)
{
    KLineRecord bar{};
    bar.m_nDate = 20080102;
    // The prices are multiples of 10 because two decimals are shown for a unit of 1000; 10355
    // would lose its last digit on the way through the text.
    bar.m_nOpen = 10350;
    bar.m_nHigh = 10990;
    bar.m_nLow = 10010;
    bar.m_nClose = 10500;
    bar.m_nAmount = 123456;  // thousands
    // More than a signed 32-bit field can hold, so it is stored as a negative number and must be
    // read back as unsigned.
    bar.m_nVolume = static_cast<int32_t>(3000000000u);
    // Level and flags are nonzero here so that the zeros expected after the round trip prove
    // something.
    bar.m_nLevel = 9;
    bar.m_wFlags = 1;
    const BarFields fields = FormatBarFields(bar, 1000, 2);
    EXPECT_STREQ(fields.date, "20080102");
    EXPECT_STREQ(fields.open, "10.35");
    // The record keeps thousands and the text shows the full amount: 123456 becomes 123456000 and
    // is divided again when read.
    EXPECT_STREQ(fields.amount, "123456000");
    EXPECT_STREQ(fields.volume, "3000000000") << "volume is unsigned";
    const KLineRecord back = ReadBarFields(fields, 1000);
    EXPECT_EQ(back.m_nOpen, 10350);
    EXPECT_EQ(back.m_nHigh, 10990);
    EXPECT_EQ(back.m_nClose, 10500);
    EXPECT_EQ(back.m_nAmount, 123456);
    EXPECT_EQ(static_cast<uint32_t>(back.m_nVolume), 3000000000u);
    EXPECT_EQ(back.m_nLevel, 0) << "the fields not shown are zero";
    EXPECT_EQ(back.m_wFlags, 0);

    EXPECT_STREQ(FormatBarFields(Bar(101, 0), 1000, 2).date, "000101") << "at least six digits";
}

// The date is unsigned here because packed times from 2012 on do not fit a signed 32-bit value;
// the test casts it to the signed type the function takes.
struct LabelCase {
    const char* name;
    int period;
    uint32_t date;
    const char* label;
};

class BarLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(BarLabelTest, LabelsTheRightYear)
{
    const LabelCase& c = GetParam();
    EXPECT_STREQ(BarTimeLabel(c.period, static_cast<int32_t>(c.date)), c.label);
}

// Packed times split as year - 1990, month, day, hour and minute: 503140935 is 5 03 14 09 35, so
// 1995, and 3405100931 starts with 34, so 2024. A period that is not handled gives an empty label.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarLabelTest,
    ::testing::Values(LabelCase{"Day", MAINTAIN_PERIOD_DAY, 20080102, "2008年01月02日"},
                      LabelCase{"Minute2004", MAINTAIN_PERIOD_ONE_MINUTE, 1412140935u, "2004年12月14日-09:35"},
                      // Read as 19050314, the 1990s were labelled 190x.
                      LabelCase{"Minute1995", MAINTAIN_PERIOD_FIVE_MINUTE, 503140935u, "1995年03月14日-09:35"},
                      LabelCase{"Minute2010", MAINTAIN_PERIOD_ONE_MINUTE, 2001041500u, "2010年01月04日-15:00"},
                      LabelCase{"MinutePast2^31", MAINTAIN_PERIOD_ONE_MINUTE, 3405100931u, "2024年05月10日-09:31"},
                      LabelCase{"OtherPeriod", 3, 20080102, ""}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may not contain '^', so MinutePast2^31 is registered as MinutePast231.
        std::erase(name, '^');
        return name;
    });

TEST(KLineMaintenanceTest, EditsChangeInsertBeforeAndDelete)
{
    const std::vector<KLineRecord> bars = {Bar(1, 10), Bar(2, 20), Bar(3, 30)};
    const KLineRecord fresh = Bar(9, 90);
    auto dates = [](const std::vector<KLineRecord>& v) {
        std::vector<int32_t> d;
        for (const auto& b : v)
            d.push_back(b.m_nDate);
        return d;
    };
    // EditBars returns a new list and leaves its input alone, so each line starts again from the
    // dates 1, 2, 3.
    EXPECT_EQ(dates(EditBars(bars, 1, BarEdit::Modify, fresh)), (std::vector<int32_t>{1, 9, 3}));
    EXPECT_EQ(dates(EditBars(bars, 0, BarEdit::Insert, fresh)), (std::vector<int32_t>{9, 1, 2, 3}))
        << "inserting at the first bar shifts every bar by one";
    EXPECT_EQ(dates(EditBars(bars, 2, BarEdit::Delete, fresh)), (std::vector<int32_t>{1, 2}));
    // Index 3 is one past the last bar, and the list comes back unchanged.
    EXPECT_EQ(dates(EditBars(bars, 3, BarEdit::Delete, fresh)), (std::vector<int32_t>{1, 2, 3}));
}

TEST(KLineMaintenanceTest, UploadPacketIsPaddedToEightBytes)
{
    StockCode code{};
    code.Set(0x1101, "600000");
    auto packet = BuildBarUploadPacket(0x0010, code, {Bar(20080102, 1), Bar(20080103, 2)});
    // 20 bytes of body fields, among them the count, kind and code, then two bars of 40.
    const size_t body = 20 + 80;
    // The total rounds up to a multiple of 8. Here 20 + 100 = 120 already is one, so no padding is
    // added.
    ASSERT_EQ(packet.size(), (20 + body + 7) / 8 * 8);
    uint16_t type, all, option, count, kind;
    uint32_t length;
    std::memcpy(&type, packet.data(), 2);
    std::memcpy(&length, packet.data() + 4, 4);
    std::memcpy(&all, packet.data() + 16, 2);
    std::memcpy(&option, packet.data() + 18, 2);
    std::memcpy(&count, packet.data() + 28, 2);
    std::memcpy(&kind, packet.data() + 30, 2);
    EXPECT_EQ(type, 0x0C01);
    // The length field counts the body alone, without the first 20 bytes or any padding.
    EXPECT_EQ(length, body);
    EXPECT_EQ(all, 0xFFFF);
    EXPECT_EQ(option, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kind, 0x0010);
    EXPECT_EQ(std::memcmp(packet.data() + 32, &code, 8), 0);
    KLineRecord second;
    // The bars start at offset 40, so the second is at 80.
    std::memcpy(&second, packet.data() + 40 + 40, 40);
    EXPECT_EQ(second.m_nDate, 20080103);
}

TEST(KLineMaintenanceTest, OnlyTheBasePeriodsAreEdited)
{
    EXPECT_EQ(MaintainHistoryKind(MAINTAIN_PERIOD_ONE_MINUTE), 0x00C0);
    EXPECT_EQ(MaintainHistoryKind(MAINTAIN_PERIOD_FIVE_MINUTE), 0x0030);
    EXPECT_EQ(MaintainHistoryKind(MAINTAIN_PERIOD_DAY), 0x0010);
    // Zero means that bars of this period cannot be maintained.
    EXPECT_EQ(MaintainHistoryKind(3), 0);
    EXPECT_STREQ(MaintainSubfolder(MAINTAIN_PERIOD_DAY), "日线\\");
}

}  // namespace
