// Report tab lines: the fields of a value, the line written back into the
// page, and the market lists of the foreign-index pseudo markets.

#include <gtest/gtest.h>

#include "pages/ReportTabRecord.h"

namespace {

// One value and what parsing it should give. The name becomes part of the test's name, so it may
// hold only letters and digits; for a refused value the remaining members are not looked at.
struct LineCase {
    const char* name;
    const char* value;
    bool valid;
    int fields;
    int32_t kind;
    uint32_t flags;
    uint16_t market;
    uint16_t list0;
    uint16_t list1;
    const char* text;
    uint32_t type;
};

// The numbers in a value are hexadecimal without a prefix. One market goes into the market field,
// while a comma list fills the list and leaves that field 0. An empty piece in the middle counts
// as a field, as in WebTab with its six, but nothing after a final semicolon does, so MarketList
// has three.
const LineCase kLines[] = {
    {"Ordinary", "82;200;1101;B", true, 4, 0x82, 0x200, 0x1101, 0, 0, "B", 0},
    {"MarketList", "82;100;1101,1102;", true, 3, 0x82, 0x100, 0, 0x1101, 0x1102, "", 0},
    {"FixedItem", "82;100;1100;沪深;2", true, 5, 0x82, 0x100, 0x1100, 0, 0, "沪深", 2},
    {"WebTab", "82;0;1101;;800;http://x/", true, 6, 0x82, 0, 0x1101, 0, 0, "", 0x800},
    {"TooShort", "82;200", false, 0, 0, 0, 0, 0, 0, "", 0},
    {"Empty", "", false, 0, 0, 0, 0, 0, 0, "", 0},
};

class ReportTabLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReportTabLineTest, ReadsTheFields)
{
    const LineCase& c = GetParam();
    ReportTabLine line;
    ASSERT_EQ(ParseReportTabValue(c.value, &line), c.valid) << c.value;
    if (!c.valid)
        return;
    EXPECT_EQ(line.fieldCount, c.fields);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.flags, c.flags);
    EXPECT_EQ(line.marketType, c.market);
    // The third entry must be 0 in every case, which shows that the list ends after the markets
    // that were given.
    EXPECT_EQ(line.marketList[0], c.list0);
    EXPECT_EQ(line.marketList[1], c.list1);
    EXPECT_EQ(line.marketList[2], 0);
    EXPECT_STREQ(line.text.GetString(), c.text);
    EXPECT_EQ(line.type, c.type);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReportTabLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportTabRecordTest, LineWrittenIntoThePageReadsBackAsTheSameTab)
{
    ReportTabRecord record;
    record.SetName("  自选股 ");
    record.request.kind = 0x82;
    record.request.flags = 0x8300;
    record.request.stock.m_wMarket = 0x1101;
    record.SetText("自选股");
    const CString line = FormatReportTabLine(record);
    EXPECT_STREQ(line.GetString(), "自选股=82;8300;1101;自选股");

    ReportTabLine read;
    // The parser takes only the value, so the name and the equals sign are cut off first. The type
    // was 0 and was not written, and a missing field reads back as 0.
    ASSERT_TRUE(ParseReportTabValue(line.Mid(line.Find('=') + 1), &read));
    EXPECT_EQ(read.kind, 0x82);
    EXPECT_EQ(read.flags, 0x8300u);
    EXPECT_EQ(read.marketType, 0x1101);
    EXPECT_EQ(read.type, 0u);
}

TEST(ReportTabRecordTest, LongNamesAreCutOnWholeCharacters)
{
    ReportTabRecord record;
    // Each of the 20 characters takes three bytes in UTF-8. The eleventh would need bytes 31 to
    // 33, so it is dropped whole instead of leaving one stray byte.
    record.SetName("一二三四五六七八九十一二三四五六七八九十");  // 60 bytes
    EXPECT_EQ(record.GetName().GetLength(), 30);  // ten whole characters fit in 31 bytes
}

TEST(ReportTabRecordTest, ForeignIndexPseudoMarketsFillTheirTwelveMarkets)
{
    ReportRequestParam request;
    request.stock.m_wMarket = 0x5110;
    NormalizeMarketList(request);
    // The entries rise in steps of 0x10 from the market itself: the twelfth is 0x5110 + 11 * 0x10
    // = 0x51C0.
    EXPECT_EQ(request.marketList[0], 0x5110);
    EXPECT_EQ(request.marketList[1], 0x5120);
    EXPECT_EQ(request.marketList[11], 0x51C0);
    request.stock.m_wMarket = 0x5210;
    NormalizeMarketList(request);
    EXPECT_EQ(request.marketList[11], 0x52C0);
    // The same request is reused on purpose: an ordinary market has to clear the twelve entries
    // left by the call before.
    request.stock.m_wMarket = 0x1101;
    NormalizeMarketList(request);
    EXPECT_EQ(request.marketList[0], 0);
    EXPECT_EQ(request.marketList[11], 0);
}

TEST(ReportTabRecordTest, SectionsAndCaptionsTurnIntoEachOther)
{
    EXPECT_STREQ(ReportTabSection(0x2101).GetString(), "2000");
    EXPECT_STREQ(ReportTabSectionCaption("4000").GetString(), "国内期货");
    EXPECT_STREQ(ReportTabCaptionSection("外汇市场").GetString(), "8000");
    // A caption with no section number of its own comes back unchanged and serves as the section
    // name.
    EXPECT_STREQ(ReportTabCaptionSection("股票风格").GetString(), "股票风格");
}

}  // namespace
