/*
 * Checks how a stock code, a kind number and a period turn into a history file path, and how
 * K-line files are read back through those paths. Fixtures first reset the data root, so expected
 * paths are built from the root read right after it. The reader tests write numbered bars to the
 * path the lookup returns, then ask CQKDisk for them with raw request bytes and compare bar
 * numbers. Table-driven cases also cover market folder names, futures code shortening and amount
 * scaling.
 */
#include <gtest/gtest.h>

#include "comm/local/FuturesCode.h"
#include "comm/local/MarketFolderName.h"
#include "comm/local/QKDisk.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

class HistoryFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before the root is read, because the tests build their expected
        // paths from this value.
        ResetDataRoot();
        root = GetAfterCloseRoot();
    }
    CString root;
};

TEST_F(HistoryFilesTest, PathsByKindPeriodAndMode)
{
    const CString sh = "国内股票-上证证券\\";
    const CString sz = "国内股票-深证证券\\";
    struct Case {
        const char* name;
        StockCode code;
        int kind;
        int mode;
        int16_t period;
        const char* folder;
        CString expected;
    };
    const StockCode pf = Code(0x1101, "600000");
    const StockCode gree = Code(0x1201, "000651");
    // The period counts different units per kind. For 0x0030 it counts five-minute steps, so 3
    // gives min15 and 24 gives min120, while for 0x0010 it counts days, so 7, 30 and 90 select
    // week, month and season. A day count without a file of its own, such as 8, falls back to the
    // day file. Mode 1 shortens the name to the last four characters: 000651 becomes 0651.
    const Case cases[] = {
        {"day", pf, 0x0010, 0, 1, "", sh + "day\\600000.day"},
        {"week", pf, 0x0010, 0, 7, "", sh + "week\\600000.week"},
        {"eight days read the day file", pf, 0x0010, 0, 8, "", sh + "day\\600000.day"},
        {"month", pf, 0x0010, 0, 30, "", sh + "month\\600000.month"},
        {"quarter", pf, 0x0010, 0, 90, "", sh + "season\\600000.season"},
        {"15 minutes", pf, 0x0030, 0, 3, "", sh + "min15\\600000.15"},
        {"120 minutes", pf, 0x0030, 0, 24, "", sh + "min120\\600000.120"},
        {"5 minutes", pf, 0x0030, 0, 1, "", sh + "min\\600000.nmn"},
        {"1 minute", pf, 0x00C0, 0, 1, "", sh + "min1\\600000.nmn"},
        {"trend", pf, 0x0304, 0, 0, "", sh + "tend\\600000.ten"},
        {"ticks", pf, 0x0305, 0, 0, "", sh + "TICK\\600000.tik"},
        {"detail", pf, 0x0602, 0, 0, "", sh + "tend\\600000.bso"},
        {"finance", pf, 0x0802, 0, 0, "", sh + "FINANCE\\600000.fin"},
        {"short name", gree, 0x0010, 1, 1, "", sz + "day\\0651.day"},
        {"code list ignores the stock", gree, 0x0B02, 0, 0, "", "szNew.txt"},
        {"notice", pf, 0x0505, 0, 0, "", "notice.txt"},
        {"mass-data folder", pf, 0x0901, 0, 0, "", sh + "OTHER\\"},
    };
    for (const Case& c : cases) {
        CString path = GetHistoryFilePath(&c.code, c.kind, c.mode, c.folder, &c.period);
        EXPECT_EQ(path, root + c.expected) << c.name;
    }
}

TEST_F(HistoryFilesTest, GivenFolderKeepsTheNameWithoutExtensionUnlessCreating)
{
    const StockCode pf = Code(0x1101, "600000");
    int16_t period = 1;
    // With a caller's folder, mode 0 expects a day file directly in it under the bare code, while
    // mode 2 builds the usual day subfolder and extension below it. The trend kind keeps its .ten
    // extension even in mode 0 but gets no subfolder.
    CString folder = root + "import\\";
    EXPECT_EQ(GetHistoryFilePath(&pf, 0x0010, 0, folder, &period), folder + "600000");
    EXPECT_EQ(GetHistoryFilePath(&pf, 0x0010, 2, folder, &period), folder + "day\\600000.day");
    EXPECT_EQ(GetHistoryFilePath(&pf, 0x0304, 0, folder, nullptr), folder + "600000.ten");
}

TEST_F(HistoryFilesTest, UnknownKindsAndMissingCodesGiveNoPath)
{
    const StockCode pf = Code(0x1101, "600000");
    EXPECT_TRUE(GetHistoryFilePath(&pf, 0x0777, 0, "", nullptr).IsEmpty());
    EXPECT_TRUE(GetHistoryFilePath(nullptr, 0x0010, 0, "", nullptr).IsEmpty());
}

TEST_F(HistoryFilesTest, CodesThatWouldLeaveTheFolderGiveNoPath)
{
    int16_t period = 1;
    // The code becomes part of a file name, so separators, a drive colon, a bare \"..\" and six
    // blanks must give an empty path from both the building and the finding function.
    for (const char* code : {"..\\..\\", "../etc", "..", "a:b", "ab/cd", "      "}) {
        StockCode c = Code(0x1101, code);
        EXPECT_TRUE(GetHistoryFilePath(&c, 0x0010, 0, "", &period).IsEmpty()) << code;
        EXPECT_TRUE(FindHistoryFilePath(&c, 0x0802, 0, "", nullptr).IsEmpty()) << code;
    }
    StockCode dotted = Code(0x1101, "..5");
    EXPECT_FALSE(GetHistoryFilePath(&dotted, 0x0010, 0, "", &period).IsEmpty()) << "dots inside a name are fine";
}

TEST(MarketFolderNameTest, NamesAndUnknownTypes)
{
    EXPECT_EQ(GetMarketFolderName(0x1101), "国内股票-上证证券");
    EXPECT_EQ(GetMarketFolderName(0x4420), "期货-lme电子盘");
    EXPECT_EQ(GetMarketFolderName(0x5B00), "外盘-SICOM");
    EXPECT_EQ(GetMarketFolderName(0x51B0), "国际指数-马来西亚");
    EXPECT_EQ(GetMarketFolderName(0x5F40), "外盘-纽约交易所");
    EXPECT_EQ(GetMarketFolderName(0x7300), "7300");
    // Eight bytes hold two three-byte UTF-8 characters and a terminator; a third character would
    // need nine bytes before the terminator. Building a string of at most eight bytes keeps the
    // comparison inside the buffer.
    char small[8];
    GetMarketFolderName(0x1100, small, sizeof(small));
    EXPECT_STREQ(std::string(small, 8).c_str(), "国内") << "cut on whole characters";
}

TEST(FuturesCodeTest, NormalisationPerExchange)
{
    struct Case {
        uint16_t type;
        const char* in;
        const char* out;  // null: not converted
    };
    // The number of digits dropped depends on the type and the code's length: CU808 loses two
    // digits under 0x4201 and becomes CU8, while SR711 loses one under 0x4301 and becomes SR11.
    // Some contracts also gain a trailing A, as in A0805 to A05A, although A0905 gives plain A05.
    const Case cases[] = {
        {0x4101, "A0805", "A05A"}, {0x4101, "M0809", "M09"},  {0x4101, "A0905", "A05"},
        {0x4201, "CU0808", "CU08"}, {0x4201, "CU808", "CU8"}, {0x4301, "WS809", "WS09A"},
        {0x4301, "SR711", "SR11"}, {0x4611, "AB1234", "AB34"},
        {0x4101, "ABCDEF", nullptr}, {0x1101, "600000", nullptr}, {0x4401, "AU0808", nullptr},
    };
    for (const Case& c : cases) {
        StockCode in = Code(c.type, c.in);
        StockCode out{};
        BOOL converted = NormalizeFuturesCode(&in, &out);
        if (!c.out) {
            EXPECT_FALSE(converted) << c.in;
            continue;
        }
        ASSERT_TRUE(converted) << c.in;
        // The code field may fill all six characters without a terminator, hence the bounded
        // length.
        EXPECT_EQ(std::string(out.m_szCode, strnlen(out.m_szCode, 6)), c.out) << c.in;
        EXPECT_EQ(out.m_wMarket, c.type);
    }
}

TEST(ScaleKLineAmountsTest, TruncatesTowardZero)
{
    KLineRecord bars[2] = {Bar(20240102, 0), Bar(20240103, 0)};
    bars[0].m_nAmount = 12345678;
    bars[1].m_nAmount = -1999;
    // Dividing by 1000 gives 12345.678 and -1.999. The second value tells truncation from rounding
    // down, which would give -2.
    ScaleKLineAmounts(bars, 2, 1000.0);
    EXPECT_EQ(bars[0].m_nAmount, 12345);
    EXPECT_EQ(bars[1].m_nAmount, -1);
    ScaleKLineAmounts(nullptr, 2, 1000.0);  // nothing happens
}

// Adds a day file of 50 bars for one stock, numbered 1 (oldest) to 50 (newest), so an expected
// window can be written as a range of numbers.
class ReadKLineTest : public HistoryFilesTest {
protected:
    void SetUp() override
    {
        // The base part runs first because it resets the data root; a file written before that
        // could be lost.
        HistoryFilesTest::SetUp();
        int16_t period = 1;
        path = GetHistoryFilePath(&pf, 0x0010, 0, "", &period);
        std::vector<KLineRecord> bars;
        for (int i = 1; i <= 50; ++i)
            bars.push_back(Bar(20240101 + i, i));
        WriteBars(path, bars);
    }
    // The bar numbers (open - 1000) of a result.
    static std::vector<int> Numbers(const KLineBuffer* result)
    {
        std::vector<int> n;
        // A null result yields an empty list, so the cases expecting {} accept both no buffer and
        // a buffer without bars.
        for (int i = 0; result && i < result->m_nCount; ++i)
            n.push_back(result->m_pRecords[i].m_nOpen - 1000);
        return n;
    }
    static std::vector<int> Range(int first, int last)
    {
        std::vector<int> n;
        for (int i = first; i <= last; ++i)
            n.push_back(i);
        return n;
    }
    StockCode pf = Code(0x1101, "600000");
    CString path;
    CQKDisk reader;
};

TEST_F(ReadKLineTest, WindowsByCountAndSkip)
{
    struct Case {
        const char* name;
        uint16_t want;
        uint16_t skip;
        std::vector<int> expected;
    };
    // Skip is taken off the newest end first, then the count reaches back from there. Ten bars
    // after a skip of 5 end at 50 - 5 = 45 and start at 36; a count that reaches past the oldest
    // bar is cut at bar 1.
    const Case cases[] = {
        {"the newest ten", 10, 0, Range(41, 50)},
        {"more than there are, after a skip", 100, 10, Range(1, 40)},
        {"ten before the newest five", 10, 5, Range(36, 45)},
        {"a huge count", 65535, 0, Range(1, 50)},
        {"skip everything", 10, 50, {}},
        {"count zero", 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto request = KLineRequest(pf, 1, 0x0010, c.want, c.skip);
        EXPECT_EQ(Numbers(reader.ReadKLine(request.data(), 40, 0, 0)), c.expected) << c.name;
    }
}

TEST_F(ReadKLineTest, WholeFileModes)
{
    auto request = KLineRequest(pf, 1, 0x0010, 10, 0);
    EXPECT_EQ(Numbers(reader.ReadKLine(request.data(), 40, 2, 0)), Range(1, 50)) << "mode 2 reads every bar";
    auto skipped = KLineRequest(pf, 1, 0x0010, 10, 3);
    EXPECT_EQ(reader.ReadKLine(skipped.data(), 40, 2, 0), nullptr) << "mode 2 refuses bars left out";
    // Mode 1 ignores both the count of 10 and the skip of 3, where mode 2 turns the same request
    // down.
    EXPECT_EQ(Numbers(reader.ReadKLine(skipped.data(), 40, 1, 0)), Range(1, 50));
}

TEST_F(ReadKLineTest, BadFilesAndRequestsReadNothing)
{
    auto request = KLineRequest(pf, 1, 0x0010, 10, 0);
    EXPECT_EQ(reader.ReadKLine(request.data(), 39, 0, 0), nullptr) << "request shorter than its body";
    auto twoItems = request;
    int16_t two = 2;
    std::memcpy(twoItems.data() + 16, &two, 2);
    EXPECT_EQ(reader.ReadKLine(twoItems.data(), 40, 0, 0), nullptr) << "count 2 holds no 20-byte body";

    // 41 is prime, so the file cannot be a whole number of multi-byte records shorter than itself.
    std::vector<uint8_t> odd(41, 1);
    WriteFile(path, odd.data(), odd.size());
    EXPECT_EQ(reader.ReadKLine(request.data(), 40, 0, 0), nullptr) << "41 bytes are not whole records";
    EXPECT_EQ(ReadFile(path), odd) << "the file is left as it was";

    StockCode missing = Code(0x1101, "600999");
    auto other = KLineRequest(missing, 1, 0x0010, 10);
    EXPECT_EQ(reader.ReadKLine(other.data(), 40, 0, 0), nullptr);
}

TEST_F(ReadKLineTest, WeekRequestReadsTheWeekFile)
{
    int16_t week = 7;
    WriteBars(GetHistoryFilePath(&pf, 0x0010, 0, "", &week), {Bar(20240105, 900), Bar(20240112, 901)});
    auto request = KLineRequest(pf, 7, 0x0010, 10);
    EXPECT_EQ(Numbers(reader.ReadKLine(request.data(), 40, 0, 0)), (std::vector<int>{900, 901}));
}

TEST_F(ReadKLineTest, LoadStockDayDataReadsEveryDayBar)
{
    CStockInfo stock;
    stock.m_code = pf;
    EXPECT_EQ(Numbers(reader.LoadStockDayData(&stock)), Range(1, 50));
}

TEST_F(ReadKLineTest, ReadDayRecordsUsesTheImportFolder)
{
    CString folder = root + "import\\";
    CreateFolderPath(folder, TRUE);
    // The import folder follows the given-folder rule for day bars: bare code, no extension.
    WriteBars(folder + "600000", {Bar(20240102, 7), Bar(20240103, 8)});
    std::vector<uint8_t> request(28, 0);
    uint16_t kind = 0x0010;
    std::memcpy(request.data(), &kind, 2);
    std::memcpy(request.data() + 20, &pf, 8);
    SetHistoryImportFolder(folder);
    EXPECT_EQ(Numbers(reader.ReadDayRecords(request.data(), 1)), (std::vector<int>{7, 8}));
    // The import folder outlives this reader, so it is put back for the tests that follow.
    SetHistoryImportFolder("");
}

}  // namespace
