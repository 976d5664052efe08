/*
 * Asks the local server for quote lists, sorted pages, masked fields, stored files and the index
 * pair, and checks the answers byte by byte. Tests first write quote images with PutQuote and,
 * where a change is needed, a previous close with SetPrevClose; AnswerOf then sends the request
 * through the handler and returns the single answer or an empty packet. An empty packet is how
 * these tests see a refused request. The snapshot test skips the packets and calls
 * GetStockSnapshot directly.
 */
#include <gtest/gtest.h>

#include "comm/local/MassDataFile.h"
#include "comm/local/QuoteAnswers.h"
#include "core/FileReplace.h"
#include "core/RunLog.h"
#include "tests/comm/local/QuoteServerFixture.h"

using namespace data2_test;

namespace {

// Bytes reserved per requested item, with one item to spare in list and page answers. Rows are
// packed closer than this: a 0x1101 row takes 192 + 112 = 304 bytes, so lengths are computed with
// 456 and row offsets with 304.
constexpr size_t kItem = 456;

class QuoteAnswersTest : public QuoteServerFixture {
protected:
    // The number of codes goes into the header count and the 8-byte codes follow from offset 20,
    // so three codes make a request of 44 bytes.
    static Bytes CodeList(const std::vector<StockCode>& codes)
    {
        Bytes r = Request(0x0201, static_cast<int16_t>(codes.size()), 20 + 8 * codes.size());
        for (size_t i = 0; i < codes.size(); ++i)
            Put<StockCode>(r, 20 + 8 * i, codes[i]);
        return r;
    }
    // A sorted-page request over the listed codes.
    static Bytes Page(const std::vector<StockCode>& codes, int16_t first, int16_t count, bool descending,
                      uint16_t column)
    {
        // The header count stays 3 whatever the list holds; the number of codes has its own field
        // at 32. Offsets 22 and 24 carry the first row and the number of rows, 26 the direction
        // and 28 the sort column.
        Bytes r = Request(0x0203, 3, 36 + 8 * codes.size());
        Put<uint16_t>(r, 20, 0x0800);
        Put<int16_t>(r, 22, first);
        Put<int16_t>(r, 24, count);
        r[26] = descending ? 1 : 0;
        Put<uint16_t>(r, 28, column);
        Put<int16_t>(r, 32, static_cast<int16_t>(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i)
            Put<StockCode>(r, 36 + 8 * i, codes[i]);
        return r;
    }
};

TEST_F(QuoteAnswersTest, CodeListKeepsEveryCodeAndALengthOfTheRequestedCount)
{
    PutQuote(pf, {1, 2, 3, 4, 5, 6}, {10100, 10500, 9800, 10200});
    PutQuote(cmb, {7}, {3000});
    StockCode unknown = Code(0x1101, "699999");
    Bytes answer = AnswerOf(CodeList({pf, unknown, cmb}));
    // Three codes give 4 * 456 + 20 = 1844 bytes, although the rows end at 20 + 3 * 304 = 932. The
    // length must not be used to count rows.
    ASSERT_EQ(answer.size(), 4 * kItem + 20);
    EXPECT_EQ(Get<uint16_t>(answer, 0), 0x0201);
    EXPECT_EQ(answer[2], 9) << "the serial is echoed";
    EXPECT_EQ(Get<int16_t>(answer, 16), 3);
    EXPECT_EQ(Get<StockCode>(answer, 20), pf);
    EXPECT_EQ(Get<int32_t>(answer, 28), 1);
    EXPECT_EQ(Get<int32_t>(answer, 20 + 192 + 12), 10200) << "P3 of the market block";
    const size_t second = 20 + 192 + 112;
    EXPECT_EQ(Get<StockCode>(answer, second), unknown);
    EXPECT_EQ(Get<int32_t>(answer, second + 8), 0) << "a stock without entry keeps only its code";
    EXPECT_EQ(Get<StockCode>(answer, second + 304), cmb);
    EXPECT_EQ(Get<int32_t>(answer, second + 304 + 192), 3000);
}

TEST_F(QuoteAnswersTest, CodeOfUnknownClassIsOverwrittenByTheNext)
{
    PutQuote(cmb, {7}, {3000});
    // The row position does not advance for a code of class 0x3101, so cmb lands at offset 20. The
    // length still counts both requested codes: 3 * 456 + 20 = 1388.
    Bytes answer = AnswerOf(CodeList({Code(0x3101, "ABC"), cmb}));
    ASSERT_EQ(answer.size(), 3 * kItem + 20);
    EXPECT_EQ(Get<StockCode>(answer, 20), cmb);
}

TEST_F(QuoteAnswersTest, PageIsCutToTheSelection)
{
    PutQuote(pf, {}, {0, 0, 0, 10200});
    // One code repeated 25 times counts as 25 rows. From row 10 only 15 remain, so the 20 asked
    // for are cut to 15.
    std::vector<StockCode> codes(25, pf);
    Bytes answer = AnswerOf(Page(codes, 10, 20, true, 10049));
    ASSERT_EQ(Get<int16_t>(answer, 16), 15);
    EXPECT_EQ(answer.size(), 15 * kItem + kItem + 20);
    EXPECT_TRUE(AnswerOf(Page(codes, 30, 5, true, 10049)).empty()) << "a page beyond the selection";
    EXPECT_TRUE(AnswerOf(Page(codes, 0, 5, true, 10058)).empty()) << "a column the page cannot be sorted by";
}

TEST_F(QuoteAnswersTest, DescendingChangeSortsStocksWithoutPreviousCloseLast)
{
    PutQuote(pf, {}, {0, 0, 0, 10200});   // +2%
    PutQuote(cmb, {}, {0, 0, 0, 3300});   // +10%
    PutQuote(bShare, {}, {0, 0, 0, 500}); // no previous close
    SetPrevClose(pf, 10000);
    SetPrevClose(cmb, 3000);
    // bShare is listed first but has no previous close. It still names the header, which is filled
    // before sorting, and goes to the end in both directions. Its stored price of 500 is not sent.
    Bytes answer = AnswerOf(Page({bShare, pf, cmb}, 0, 3, true, 10057));
    ASSERT_EQ(Get<int16_t>(answer, 16), 3);
    EXPECT_EQ(Get<StockCode>(answer, 8), bShare) << "the header names the first row built";
    EXPECT_EQ(Get<StockCode>(answer, 20), cmb);
    EXPECT_EQ(Get<StockCode>(answer, 20 + 304), pf);
    const size_t last = 20 + 2 * 304;
    EXPECT_EQ(Get<StockCode>(answer, last), bShare);
    EXPECT_EQ(Get<int32_t>(answer, last + 192 + 12), 0) << "an invalid row carries only its code";

    Bytes ascending = AnswerOf(Page({bShare, pf, cmb}, 0, 3, false, 10057));
    EXPECT_EQ(Get<StockCode>(ascending, 20), pf);
    EXPECT_EQ(Get<StockCode>(ascending, 20 + 2 * 304), bShare);
}

TEST_F(QuoteAnswersTest, MaskedFieldsPackTheSetBits)
{
    PutQuote(pf, {11, 12, 13}, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113});
    PutQuote(cmb, {21, 22}, {200, 201, 202, 203});
    Bytes r = Request(0x0202, 3, 44);  // a count of 3 covers the 24 body bytes
    Put<uint32_t>(r, 20, 0x1009);  // P0, P3 and bit 12 (no value)
    Put<uint32_t>(r, 24, 0x3);     // C0, C1
    Put<uint16_t>(r, 28, 0x1101);  // the market type
    Bytes answer = AnswerOf(r);
    // One row is the code (8), three market values (12) and two common values (8), 28 bytes in
    // all. Bit 12 keeps its slot and yields 0, although 112 was stored at that position; dropping
    // the slot would shift C0 and C1.
    const size_t u = 8 + 12 + 8;
    ASSERT_EQ(answer.size(), 28 + 2 * u);
    EXPECT_EQ(Get<uint32_t>(answer, 24), 2 * u);
    EXPECT_EQ(Get<StockCode>(answer, 28), pf);
    EXPECT_EQ(Get<int32_t>(answer, 36), 100);
    EXPECT_EQ(Get<int32_t>(answer, 40), 103);
    EXPECT_EQ(Get<int32_t>(answer, 44), 0);
    EXPECT_EQ(Get<int32_t>(answer, 48), 11);
    EXPECT_EQ(Get<int32_t>(answer, 52), 12);
    EXPECT_EQ(Get<StockCode>(answer, 28 + u), cmb);
    EXPECT_EQ(Get<int32_t>(answer, 28 + u + 12), 203);

    // 000001 has no quote written in this test but still gets a row, so selection goes by market
    // type and not by stored data.
    Put<uint16_t>(r, 28, 0x1301);  // A shares of both markets
    EXPECT_EQ(AnswerOf(r).size(), 28 + 3 * u) << "600000, 600036 and 000001";
    Put<uint16_t>(r, 28, 0x1105);
    EXPECT_TRUE(AnswerOf(r).empty()) << "nothing selected";
}

TEST_F(QuoteAnswersTest, GenFileIsAnsweredWhenItsLengthIsWhole)
{
    Bytes file(40, 0xAB);
    // The ending 5 matches the value put at offset 26 of the request, which picks the file.
    CString path = GetMassDataPath(0x1101, 0x0205) + "5";
    ASSERT_TRUE(ReplaceFileContent(path, file));
    Bytes r = Request(0x0205, 0, 28);
    Put<uint16_t>(r, 20, 0x1101);
    Put<int16_t>(r, 22, 1);
    Put<int16_t>(r, 24, 3);
    Put<int16_t>(r, 26, 5);
    Bytes answer = AnswerOf(r);
    ASSERT_EQ(answer.size(), 40u);
    // The file consists of 0xAB bytes, so the type at offset 0 shows that a header was written
    // over its start.
    EXPECT_EQ(Get<uint16_t>(answer, 0), 0x0205);
    EXPECT_EQ(answer[16], 0xAB) << "the file behind its first 16 bytes";

    // One extra byte makes the length 41, and the whole file is refused and logged instead of
    // being cut.
    file.push_back(0);
    ASSERT_TRUE(ReplaceFileContent(path, file));
    EXPECT_TRUE(AnswerOf(r).empty());
    Bytes log;
    ReadWholeFileBytes(GetRunLogPath(), log);
    EXPECT_NE(std::string(log.begin(), log.end()).find("81文件长度不合法"), std::string::npos);
}

TEST_F(QuoteAnswersTest, IndexPairAfterMarketInitialisation)
{
    std::vector<int32_t> block(20, 0);
    block[3] = 0x0A0B0C0D;   // market-block bytes 12
    // Little-endian, so the low half 1 sits at byte 24 and the high half 2 at byte 26; they
    // reappear at offsets 40 and 42. The second index follows 32 bytes after the first, at 52.
    block[6] = 0x00020001;   // bytes 24, 26
    PutQuote(shIndex, {}, block);
    PutQuote(szIndex, {}, {0, 0, 0, 77});
    Bytes answer = AnswerOf(Request(0x0101, 0, 20));
    ASSERT_EQ(answer.size(), 84u);
    EXPECT_EQ(Get<uint16_t>(answer, 0), 0x0A02);
    EXPECT_EQ(Get<uint32_t>(answer, 4), 0u) << "nothing of the request is copied";
    EXPECT_EQ(Get<uint16_t>(answer, 16), 2);
    EXPECT_EQ(Get<StockCode>(answer, 20), shIndex);
    EXPECT_EQ(Get<int32_t>(answer, 28), 0x0A0B0C0D);
    EXPECT_EQ(Get<uint16_t>(answer, 40), 1);
    EXPECT_EQ(Get<uint16_t>(answer, 42), 2);
    EXPECT_EQ(Get<StockCode>(answer, 52), szIndex);
    EXPECT_EQ(Get<int32_t>(answer, 60), 77);
}

TEST_F(QuoteAnswersTest, SnapshotJoinsStockQuoteAndFinance)
{
    PutQuote(pf, {119, 5}, {10100, 10500, 9800, 10200});
    SetPrevClose(pf, 10000, 2000);
    ResetFinanceTable();
    FinanceRecord record{};
    record.m_nValid = 1;
    // The snapshot holds this value times 100, so 50 becomes 5000, while the 0.5 below is passed
    // on unscaled.
    record.m_fValues[8] = 50.0f;   // 流通A股
    record.m_fValues[34] = 0.5f;   // 每股收益
    AddFinanceRecord("600000", record);

    StockSnapshot* s = GetStockSnapshot(&pf);
    ASSERT_NE(s, nullptr);
    // The code and the previous close are copied out from byte offsets 4 and 44, which pins the
    // layout of the record as well as its values.
    const auto* bytes = reinterpret_cast<const uint8_t*>(s);
    StockCode code;
    std::memcpy(&code, bytes + 4, 8);
    EXPECT_EQ(code, pf);
    int32_t prev;
    std::memcpy(&prev, bytes + 44, 4);
    EXPECT_EQ(prev, 10000);
    EXPECT_EQ(s->m_common[0], 119);
    EXPECT_EQ(s->m_market[3], 10200);
    EXPECT_EQ(+s->m_dCirculatingShares, 5000.0);  // + reads the packed field by value
    EXPECT_EQ(+s->m_dEarningsPerShare, 0.5);
    EXPECT_EQ(+s->m_nMinutesPerDay, 241);
    StockCode missing = Code(0x1101, "699999");
    EXPECT_EQ(GetStockSnapshot(&missing), nullptr);
}

}  // namespace
