// The loopback server's formula alarm feed over a generated data root: the
// latest daily bars of each asked stock, as many as asked, in the items the
// program's answer road walks; a stock without bars gets no item.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "apps/loopback_server/AlarmFeedAnswer.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/MarketIntradayFile.h"
#include "apps/loopback_server/LoopbackServer.h"
#include "tests/apps/loopback_server/ServedRoot.h"
#include "core/MarketTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"

namespace {

using loopback_test::At;
using loopback_test::Bytes;
using loopback_test::Code;

// The program's 0x8000 request: owner at 4, first code at 8, the period
// at 22, the count at 28, the codes from 32.
Bytes FeedRequest(const std::vector<StockCode>& codes, uint16_t period)
{
    Bytes r(32 + 8 * codes.size() + 16, 0);
    const uint16_t type = 0x8000;
    const auto count = static_cast<uint32_t>(codes.size());
    std::memcpy(r.data(), &type, 2);
    std::memcpy(r.data() + 22, &period, 2);
    std::memcpy(r.data() + 28, &count, 4);
    for (size_t i = 0; i < codes.size(); ++i)
        std::memcpy(r.data() + 32 + 8 * i, &codes[i], 8);
    return r;
}

Bytes DayFile(const StockCode& code)
{
    const int16_t period = 1;
    std::ifstream in(
        ToNativePath(FindHistoryFilePath(&code, HISTORY_KIND_DAY, HISTORY_PATH_CODE, nullptr, &period).GetString()),
        std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class AlarmFeedAnswerTest : public loopback_test::ServedRootTest {
protected:
    static void SetUpTestSuite() { GenerateSmallRoot(); }
};

TEST_F(AlarmFeedAnswerTest, EachKnownStockGetsItsLatestBarsAsManyAsAsked)
{
    const StockCode known = Code(0x1101, "600000");
    const Bytes file = DayFile(known);
    ASSERT_GE(file.size(), 40u * 10) << "the root holds the stock's day bars";
    const Bytes request = FeedRequest({Code(0x1101, "699999"), known}, 5);
    const Bytes answer = loopback::AnswerAlarmFeed(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(At<uint16_t>(answer, 0), 0x8000);
    EXPECT_EQ(At<int32_t>(answer, 20), 1) << "the unknown stock has no item";
    ASSERT_EQ(answer.size(), 24u + 12 + 40 * 6) << "five bars and the empty record after them";
    EXPECT_EQ(At<int32_t>(answer, 24), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data() + 24 + 6), 6), "600000");
    EXPECT_EQ(std::memcmp(answer.data() + 24 + 12, file.data() + file.size() - 5 * 40, 5 * 40), 0)
        << "the file's last five bars";
}

TEST_F(AlarmFeedAnswerTest, APeriodOutsideTheRangeAsksForSeventyBars)
{
    const StockCode known = Code(0x1101, "600000");
    const size_t bars = DayFile(known).size() / 40;
    for (uint16_t period : {uint16_t{0}, uint16_t{151}}) {
        const Bytes request = FeedRequest({known}, period);
        const Bytes answer = loopback::AnswerAlarmFeed(request.data(), static_cast<int>(request.size()));
        EXPECT_EQ(At<int32_t>(answer, 24), static_cast<int32_t>(std::min<size_t>(bars, 70))) << period;
    }
    // A request cut before its codes gets nothing.
    const Bytes shortRequest(20, 0);
    EXPECT_TRUE(loopback::AnswerAlarmFeed(shortRequest.data(), 20).empty());
}

}  // namespace
