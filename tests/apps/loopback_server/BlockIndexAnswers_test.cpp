// The loopback server's block-index market over a generated data root: one
// quoted pseudo-stock per block file, numbered as the client numbers them,
// in sorted pages and in code-list answers the boards can walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "apps/loopback_server/BlockIndexAnswers.h"
#include "apps/loopback_server/LoopbackServer.h"
#include "tests/apps/loopback_server/ServedRoot.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"

namespace {

using loopback_test::At;
using loopback_test::Bytes;
using loopback_test::Code;

// The block folder must exist before this runs, because a stream that fails to open reports
// nothing and the block would simply be absent. The file is a four-byte 888 followed by the raw
// stock codes, without a count, so its length alone tells how many members it has.
void WriteBlock(const std::string& name, const std::vector<StockCode>& codes)
{
    std::ofstream out(ToNativePath((GetFolderPath(FOLDER_MARKET_BLOCK) + name.c_str() + ".blk").GetString()),
                      std::ios::binary);
    const int32_t magic = 888;
    out.write(reinterpret_cast<const char*>(&magic), 4);
    for (const StockCode& c : codes)
        out.write(reinterpret_cast<const char*>(&c), sizeof c);
}

// A sorted page (0x0203) of the block-index list: first row, rows, order, column.
Bytes SortedPageRequest(int16_t first, int16_t count, bool descending, uint16_t column)
{
    // Every byte not set below stays zero. The fields sit at fixed offsets: the list's type at 20,
    // the first row at 22, the row count at 24, the order flag at 26 and the sort column at 28.
    Bytes r(40, 0);
    const uint16_t type = 0x0203;
    const uint16_t list = 0x1401;
    std::memcpy(r.data(), &type, 2);
    std::memcpy(r.data() + 20, &list, 2);
    std::memcpy(r.data() + 22, &first, 2);
    std::memcpy(r.data() + 24, &count, 2);
    r[26] = descending ? 1 : 0;
    std::memcpy(r.data() + 28, &column, 2);
    return r;
}

// Builds a code-list request (0x0201): the count is at 16 and the codes follow from 20, eight
// bytes each, so two codes make a request of 36 bytes.
Bytes QuoteRequest(const std::vector<StockCode>& codes)
{
    Bytes r(20 + 8 * codes.size(), 0);
    const uint16_t type = 0x0201;
    const auto count = static_cast<int16_t>(codes.size());
    std::memcpy(r.data(), &type, 2);
    std::memcpy(r.data() + 16, &count, 2);
    for (size_t i = 0; i < codes.size(); ++i)
        std::memcpy(r.data() + 20 + 8 * i, &codes[i], 8);
    return r;
}

// Bytes of one answer item, 304 in two parts. The previous price is read from the first part, at 8
// + 16 = 24, and the last price from the second, at 192 + 12 = 204.
constexpr size_t kItem = 192 + 112;

// The fields of an answer item that the tests compare, with prices kept as the integers the packet
// holds.
struct Row {
    std::string code;
    int32_t last;
    int32_t previous;
};

// Reads the items behind the 20-byte header. The count at 16 is followed only as far as whole
// items fit: a 324-byte answer gives one row even if it claims three. Tests must therefore check
// the row count before indexing.
std::vector<Row> Rows(const Bytes& answer)
{
    std::vector<Row> rows;
    const int n = At<int16_t>(answer, 16);
    for (int i = 0; i < n && 20 + (i + 1) * kItem <= answer.size(); ++i) {
        const size_t at = 20 + i * kItem;
        rows.push_back({std::string(reinterpret_cast<const char*>(answer.data() + at + 2), 6),
                        At<int32_t>(answer, at + 192 + 12), At<int32_t>(answer, at + 8 + 16)});
    }
    return rows;
}

// The data root is generated once for the suite, while the block files are written again before
// each test. 银行 and 白酒 are ordinary blocks; 条件选股 is there to show that a screening result is left
// out.
class BlockIndexAnswersTest : public loopback_test::ServedRootTest {
protected:
    static void SetUpTestSuite() { GenerateSmallRoot(); }
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from that function; the macro makes
        // this one stop too, before block files are written without a prepared root.
        ASSERT_NO_FATAL_FAILURE(ServedRootTest::SetUp());
        CreateFolderPath(GetFolderPath(FOLDER_MARKET_BLOCK), TRUE);
        WriteBlock("银行", {Code(0x1101, "600000"), Code(0x1201, "000001"), Code(0x1101, "600036")});
        WriteBlock("白酒", {Code(0x1101, "600519"), Code(0x1201, "000858")});
        WriteBlock("条件选股", {Code(0x1101, "600000")});
    }
    // Goes through the server's own dispatch. No answer, or more than one, becomes an empty
    // packet, which the callers' size checks then report.
    Bytes AnswerOf(const Bytes& request)
    {
        auto answers = server->Answer(request.data(), static_cast<int>(request.size()));
        return answers.size() == 1 ? answers[0] : Bytes{};
    }

};

// The position in this list decides a block's code in the other tests: the first name is BK0001
// and the second, 白酒, is BK0002.
TEST_F(BlockIndexAnswersTest, BlocksAreNumberedAsTheClientNumbersThemWithTheFavouritesFirst)
{
    const std::vector<std::string> names = loopback::BlockIndexNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "自选板块");
    // By name after it, without the screening results.
    EXPECT_EQ(names[1], "白酒");
    EXPECT_EQ(names[2], "银行");
}

// Both directions are tried because the favourites must stay at the end in each, which simply
// reversing one sorted list would not give.
TEST_F(BlockIndexAnswersTest, ASortedPageRanksTheBlocksByChangeAndTellsTheWholeList)
{
    struct Case {
        const char* name;
        bool descending;
    };
    for (const Case& c : {Case{"descending", true}, Case{"ascending", false}}) {
        SCOPED_TRACE(c.name);
        const Bytes answer = AnswerOf(SortedPageRequest(0, 10, c.descending, 10057));
        ASSERT_GE(answer.size(), 20u);
        EXPECT_EQ(At<uint16_t>(answer, 0), 0x0203);
        EXPECT_EQ(At<uint16_t>(answer, 18), 3) << "the whole list's length";
        const std::vector<Row> rows = Rows(answer);
        ASSERT_EQ(rows.size(), 3u);
        // The favourites have no members: no trade, last either way.
        EXPECT_EQ(rows[2].code, "BK0001");
        EXPECT_EQ(rows[2].last, 0);
        const auto change = [](const Row& r) { return r.last - r.previous; };
        EXPECT_EQ(rows[0].previous, 1000);
        EXPECT_GT(rows[0].last, 0);
        // Equal changes are accepted in either direction, since two blocks may move by the same
        // amount.
        EXPECT_TRUE(c.descending ? change(rows[0]) >= change(rows[1]) : change(rows[0]) <= change(rows[1]));
    }
    // A page past the first row starts there.
    const std::vector<Row> second = Rows(AnswerOf(SortedPageRequest(1, 1, true, 10057)));
    // The full list is the reference: a one-row page starting at row 1 must show the same block as
    // row 1 of the full page.
    const std::vector<Row> all = Rows(AnswerOf(SortedPageRequest(0, 3, true, 10057)));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].code, all[1].code);
}

// A block moves by its members' average change, so it stays within them.
TEST_F(BlockIndexAnswersTest, ACodeListOfBlocksCarriesEachBlocksQuoteWithinItsMembersChanges)
{
    // These two stocks are the members written into 白酒, which is block BK0002, so their own quotes
    // bound what the block may show.
    const Bytes members = AnswerOf(QuoteRequest({Code(0x1101, "600519"), Code(0x1201, "000858")}));
    const Bytes blocks = AnswerOf(QuoteRequest({Code(0x1401, "BK0002"), Code(0x1401, "BK0001")}));
    // Exactly its items: the boards take an even division of the answer as the item size.
    ASSERT_EQ(blocks.size(), 20 + 2 * kItem);
    const std::vector<Row> rows = Rows(blocks);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, "BK0002");
    EXPECT_EQ(rows[1].last, 0) << "a block without members has no trade";
    // The limits start far outside real price ratios, so a low still at 1e9 after the loop means
    // that no member item was read.
    double low = 1e9;
    double high = -1e9;
    // An item whose market type is zero ends the walk, as does the end of the answer.
    for (size_t at = 20; at + kItem <= members.size() && At<uint16_t>(members, at) != 0; at += kItem) {
        const double ratio = static_cast<double>(At<int32_t>(members, at + 192 + 12)) / At<int32_t>(members, at + 24);
        low = std::min(low, ratio);
        high = std::max(high, ratio);
    }
    ASSERT_LT(low, 1e9) << "no member quotes";
    // An average lies between its smallest and largest member, scaled here to the block's base of
    // 1000. One unit of slack allows for rounding: ratios of 0.98 and 1.01 admit a last price from
    // 979 to 1011.
    EXPECT_GE(rows[0].last, static_cast<int32_t>(1000 * low) - 1);
    EXPECT_LE(rows[0].last, static_cast<int32_t>(1000 * high) + 1);
}

}  // namespace
