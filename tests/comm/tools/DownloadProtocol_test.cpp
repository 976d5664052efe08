// The download request's fields and the answers' checks.

#include <gtest/gtest.h>

#include <cstring>

#include "comm/PacketTypes.h"
#include "comm/tools/DownloadProtocol.h"

namespace {

// Checks the byte layout of the download packets and which inputs are refused.
// ComputeDownloadRange passes day dates through and turns minute ranges into packed times; such
// values fill DownloadRequestFields, BuildDownloadRequest lays them out and ParseDownloadRequest
// reads them back. The answer builders are paired with ParseDownloadAnswer in the same way, with
// shortened packets that must be refused. Fields are read by offset through At, which checks no
// bounds, so the tests assert a packet's size before using it.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    // Copied instead of cast because fields lie at offsets such as 22 and 46, which are not
    // aligned for a four-byte read.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// One row of the range table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores; sentFirst and sentLast are not looked at when accepted
// is false.
struct RangeCase {
    const char* name;
    int item;
    int32_t first;
    int32_t last;
    bool fillAll;
    bool accepted;
    uint32_t sentFirst;
    uint32_t sentLast;
};

class DownloadRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DownloadRangeTest, SendsTheRangeOfTheKind)
{
    const RangeCase& c = GetParam();
    auto range = ComputeDownloadRange(c.item, c.first, c.last, c.fillAll);
    // Fatal on a mismatch, because the lines below dereference the optional.
    ASSERT_EQ(range.has_value(), c.accepted);
    if (!c.accepted)
        return;
    EXPECT_EQ(range->first, c.sentFirst);
    EXPECT_EQ(range->last, c.sentLast);
}

// A minute range runs from 00:00 of the first day to 24:00 of the last, so 20080105 ends at 18 01
// 05 2400 and that whole day is included. Reversed dates are refused, except under fillAll, where
// the dates are ignored and both ends become DOWNLOAD_ALL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRangeTest,
    ::testing::Values(
        RangeCase{"DayDates", DOWNLOAD_ITEM_DAY, 20080102, 20080105, false, true, 20080102, 20080105},
        RangeCase{"OneMinutePacked", DOWNLOAD_ITEM_ONE_MINUTE, 20080102, 20080105, false, true, 1801020000u,
                  1801052400u},
        RangeCase{"FiveMinutePacked", DOWNLOAD_ITEM_FIVE_MINUTE, 20080102, 20080105, false, true, 1801020000u,
                  1801052400u},
        // Past 2011 the packed time passes 2^31 and still orders as a number.
        RangeCase{"MinutesPast2011", DOWNLOAD_ITEM_ONE_MINUTE, 20240506, 20240510, false, true, 3405060000u,
                  3405102400u},
        RangeCase{"FillAll", DOWNLOAD_ITEM_DAY, 20080105, 20080102, true, true, DOWNLOAD_ALL, DOWNLOAD_ALL},
        RangeCase{"OneDay", DOWNLOAD_ITEM_DAY, 20080102, 20080102, false, true, 20080102, 20080102},
        RangeCase{"ReversedDays", DOWNLOAD_ITEM_DAY, 20080105, 20080102, false, false, 0, 0},
        RangeCase{"ReversedMinutes", DOWNLOAD_ITEM_ONE_MINUTE, 20080105, 20080102, false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadProtocolTest, PackedMinuteTimeKeepsTheYearsItCanHold)
{
    EXPECT_EQ(PackMinuteTime(1990, 1, 2, 9, 30), 1020930u);
    // The packed form is (year - 1990) * 100000000 + MMDDhhmm: 2004 gives 14, followed by 12 14 09
    // 35.
    EXPECT_EQ(PackMinuteTime(2004, 12, 14, 9, 35), 1412140935u);
    EXPECT_EQ(PackMinuteTime(1989, 12, 31, 0, 0), 0u) << "a year before 1990 has no packed time";
    // 2090 would need 100 * 100000000, which is more than 32 bits hold, so the answer is 0 as for
    // a year that is too early.
    EXPECT_EQ(PackMinuteTime(2090, 1, 1, 0, 0), 0u);
}

TEST(DownloadProtocolTest, ListRequestIs62BytesOfKind0x80)
{
    auto request = BuildDownloadListRequest(0x12345678);
    // 46 bytes of fields and 16 zero bytes; each code adds 8 between the two.
    ASSERT_EQ(request.size(), 62u);
    EXPECT_EQ(At<uint16_t>(request, 0), PKT_DOWNLOAD_LIST);
    EXPECT_EQ(At<uint32_t>(request, 4), 0x12345678u);
    // The count field is n + 5, so a request without codes holds 5.
    EXPECT_EQ(At<uint16_t>(request, 16), 5);
    EXPECT_EQ(At<uint16_t>(request, 20), DOWNLOAD_REQUEST_LIST);
    for (size_t at : {22u, 26u, 30u, 34u, 42u})
        EXPECT_EQ(At<uint32_t>(request, at), 0u) << "offset " << at;
    EXPECT_EQ(request[38], 0);
}

TEST(DownloadProtocolTest, FileRequestCarriesItsCodesAndFields)
{
    DownloadRequestFields fields;
    fields.kind = DOWNLOAD_REQUEST_FILES;
    fields.owner = 77;
    fields.period = 0xC0;
    fields.first = 1801020000u;
    fields.last = 1801052400u;
    fields.password = 4321;
    fields.flags = DOWNLOAD_FLAGS_FIXED;
    StockCode market{};
    // Only the market is set. The other bytes stay zero from the braces, and the comparison at
    // offset 46 relies on that.
    market.m_wMarket = 0x1100;
    StockCode stock{};
    stock.Set(0x1201, "000001");
    fields.codes = {market, stock};

    auto request = BuildDownloadRequest(fields);
    ASSERT_EQ(request.size(), 62u + 16u);
    EXPECT_EQ(At<uint16_t>(request, 16), 7) << "the count field is n + 5";
    EXPECT_EQ(At<uint16_t>(request, 20), 1);
    EXPECT_EQ(At<uint32_t>(request, 22), 0xC0u);
    EXPECT_EQ(At<uint32_t>(request, 26), 1801020000u);
    EXPECT_EQ(At<uint32_t>(request, 30), 1801052400u);
    EXPECT_EQ(At<uint32_t>(request, 34), 4321u);
    EXPECT_EQ(request[38], 3);
    EXPECT_EQ(At<uint32_t>(request, 42), 2u);
    EXPECT_EQ(At<StockCode>(request, 46), market) << "a market entry travels with an empty code";
    EXPECT_EQ(At<StockCode>(request, 54), stock);
    for (size_t at = 62; at < 78; ++at)
        EXPECT_EQ(request[at], 0) << "the 16 bytes behind the codes are zero";

    auto back = ParseDownloadRequest(request.data(), static_cast<int>(request.size()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->codes.size(), 2u);
    EXPECT_EQ(back->last, 1801052400u);
    // Two codes need 62 + 16 = 78 bytes, so 70 is too short for the count the packet states.
    EXPECT_FALSE(ParseDownloadRequest(request.data(), 70)) << "a request cut inside its codes is refused";
}

TEST(DownloadProtocolTest, AnswersRoundTripAndTruncatedOnesAreRefused)
{
    auto list = BuildDownloadListAnswer(5, {{0x1100, "国内股票-上证证券"}, {0x1200, "国内股票-深证证券"}});
    auto parsed = ParseDownloadAnswer(list.data(), static_cast<int>(list.size()));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->entries.size(), 2u);
    // The second entry is the one checked, as it reads correctly only if builder and parser agree
    // on an entry's size.
    EXPECT_STREQ(parsed->entries[1].name, "国内股票-深证证券");
    EXPECT_EQ(parsed->entries[1].marketType, 0x1200);
    EXPECT_FALSE(ParseDownloadAnswer(list.data(), static_cast<int>(list.size()) - 1));

    StockCode stock{};
    stock.Set(0x1101, "600000");
    uint8_t bars[80] = {};
    auto file = BuildDownloadFileAnswer(5, stock, DOWNLOAD_ANSWER_MERGE, 0x10, bars, sizeof bars);
    parsed = ParseDownloadAnswer(file.data(), static_cast<int>(file.size()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->length, 80u);
    EXPECT_EQ(parsed->stock, stock);
    EXPECT_EQ(parsed->period, 0x10);
    // Taking 40 bytes off leaves the stated length at 80 with fewer bytes behind it, so the parser
    // has to compare the length with the packet's real size.
    EXPECT_FALSE(ParseDownloadAnswer(file.data(), static_cast<int>(file.size()) - 40))
        << "a file answer whose length runs past the packet is never written";

    auto end = BuildDownloadEndAnswer(5);
    parsed = ParseDownloadAnswer(end.data(), static_cast<int>(end.size()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, DOWNLOAD_ANSWER_END);
}

}  // namespace
