/*
 * Checks the files and texts made from chart data: fund-flow answers stored per stock, the same
 * answers turned into day records, and the tab-separated export of K-line bars. FundFlowAnswer
 * builds the answer bytes, the function under test writes below a temporary folder, and ReadAll
 * brings the file back for comparison. Besides the layout, the tests hold the rule that a refused
 * or failed answer reports its reason and leaves an earlier file whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/panes/FundFlowFile.h"
#include "draw/panes/KLineExport.h"
#include "draw/tables/TableShared.h"
#include "platform/base/TextEncoding.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a 20-byte header, with the type at 0 and the record count at 16, and n records of 160
// bytes: three make 500 bytes. The code must have at least six bytes. Dates count up from
// 20230703, so they are calendar days only while n stays below 30.
std::vector<uint8_t> FundFlowAnswer(const char* code, int32_t n, uint8_t fill)
{
    std::vector<uint8_t> answer(20 + 160 * static_cast<size_t>(std::max(n, 0)));
    const uint16_t type = 0x0B0D;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 16, &n, 4);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* rec = answer.data() + 20 + 160 * static_cast<size_t>(i);
        // The fill differs from record to record, so swapped or shifted records show in a
        // comparison. Date and code are written over it afterwards.
        std::memset(rec, fill + i, 160);
        const int32_t date = 20230703 + i;
        std::memcpy(rec, &date, 4);
        std::memcpy(rec + 6, code, 6);
    }
    return answer;
}

// Reads in binary, so line ends compare as written. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FundFlowFile, AnswerRecordsBecomeTheStockFile)
{
    testing_support::TempDir dir;
    const CString data = CString(dir.str().c_str());
    const std::vector<uint8_t> answer = FundFlowAnswer("600000", 3, 0x40);
    ASSERT_EQ(fund_flow::WriteAnswer(answer.data(), answer.size(), data), fund_flow::WriteResult::Written);
    const std::string file = ReadAll(dir.str() + "zjlxday/600000.zjlx");
    ASSERT_EQ(file.size(), 480u);
    // The file is the records alone, byte for byte, without the header: 500 - 20 = 480.
    EXPECT_EQ(0, std::memcmp(file.data(), answer.data() + 20, 480));

    // A second answer of one record replaces the file; another stock stands beside it.
    const std::vector<uint8_t> one = FundFlowAnswer("600000", 1, 0x50);
    ASSERT_EQ(fund_flow::WriteAnswer(one.data(), one.size(), data), fund_flow::WriteResult::Written);
    // 160 bytes show that the file was replaced; appending would have made 480 + 160 = 640.
    EXPECT_EQ(ReadAll(dir.str() + "zjlxday/600000.zjlx").size(), 160u);
    const std::vector<uint8_t> other = FundFlowAnswer("000001", 2, 0x60);
    ASSERT_EQ(fund_flow::WriteAnswer(other.data(), other.size(), data), fund_flow::WriteResult::Written);
    EXPECT_EQ(ReadAll(dir.str() + "zjlxday/000001.zjlx").size(), 320u);
    EXPECT_EQ(ReadAll(dir.str() + "zjlxday/600000.zjlx").size(), 160u);
}

TEST(FundFlowFile, EmptyOrShortAnswersWriteNothing)
{
    testing_support::TempDir dir;
    const CString data = CString(dir.str().c_str());
    const std::vector<uint8_t> first = FundFlowAnswer("600000", 2, 0x40);
    ASSERT_EQ(fund_flow::WriteAnswer(first.data(), first.size(), data), fund_flow::WriteResult::Written);

    // A bare header with count 0, which is told apart from a truncated answer.
    const std::vector<uint8_t> none = FundFlowAnswer("600000", 0, 0);
    EXPECT_EQ(fund_flow::WriteAnswer(none.data(), none.size(), data), fund_flow::WriteResult::NoRecords);
    // A count larger than the bytes that came: refused, the old file stays whole.
    std::vector<uint8_t> cut = FundFlowAnswer("600000", 3, 0x70);
    // The count still says three, which needs 500 bytes, but only 340 are left.
    cut.resize(20 + 160 * 2);
    EXPECT_EQ(fund_flow::WriteAnswer(cut.data(), cut.size(), data), fund_flow::WriteResult::Truncated);
    EXPECT_EQ(ReadAll(dir.str() + "zjlxday/600000.zjlx").size(), 320u);
}

// A data folder where the file folder cannot be made, or a disk that fills
// up while writing: the answer is dropped and the answer path goes on.
TEST(FundFlowFile, AFolderThatCannotBeMadeOrAFullDiskDropsTheAnswer)
{
    testing_support::TempDir dir;
    const CString data = CString(dir.str().c_str());
    const std::vector<uint8_t> answer = FundFlowAnswer("600000", 3, 0x40);
    {
        std::ofstream blocker(dir.str() + "zjlxday");  // a file where the folder belongs
    }
    EXPECT_EQ(fund_flow::WriteAnswer(answer.data(), answer.size(), data), fund_flow::WriteResult::NoFolder);

    testing_support::TempDir full;
    const std::vector<uint8_t> earlier = FundFlowAnswer("600000", 1, 0x50);
    // Written before the limit below is set, so that there is an earlier file to lose.
    ASSERT_EQ(fund_flow::WriteAnswer(earlier.data(), earlier.size(), CString(full.str().c_str())),
              fund_flow::WriteResult::Written);
    // The earlier 160 bytes fit under 200, the new 480 do not. The limit lasts to the end of the
    // test, so the export of 1000 characters fails too.
    pane_fixtures::FileSizeLimit limit(200);
    EXPECT_EQ(fund_flow::WriteAnswer(answer.data(), answer.size(), CString(full.str().c_str())),
              fund_flow::WriteResult::NotWritable);
    // A writer that emptied the old file before writing the new records would fail here.
    EXPECT_EQ(ReadAll(full.str() + "zjlxday/600000.zjlx"), std::string(reinterpret_cast<const char*>(earlier.data()) + 20, 160))
        << "the earlier day file stays whole";
    EXPECT_FALSE(kline_export::WriteText((full.str() + "k.txt").c_str(), std::string(1000, 'x')));
}

// A code the server sends names the file: anything but a plain code would
// write beside or above the folder.
TEST(FundFlowFile, ACodeThatIsNoPlainCodeWritesNoFile)
{
    testing_support::TempDir dir;
    const CString data = CString(dir.str().c_str());
    for (const char* code : {"../../", "..\\..", "a/b   ", "\0\0\0\0\0\0"}) {
        std::vector<uint8_t> answer = FundFlowAnswer("600000", 1, 0x40);
        // Offset 26 is the 20-byte header plus the code's place at 6 in the first record. Six
        // bytes are always copied, so the five-character code brings its closing zero along.
        std::memcpy(answer.data() + 26, code, 6);
        EXPECT_EQ(fund_flow::WriteAnswer(answer.data(), answer.size(), data), fund_flow::WriteResult::NotWritable)
            << code;
    }
    EXPECT_FALSE(std::ifstream(dir.str() + ".zjlx").good());
}

// The days of an answer as money-flow day records: sorted by date, the
// classes turned round (散户 first), counts as floats, amounts in whole units.
TEST(FundFlowFile, TheAnswersDaysBecomeDayRecordsSortedByDate)
{
    std::vector<uint8_t> answer = FundFlowAnswer("600000", 3, 0);
    // Out of order on purpose: the earliest date sits in the second record.
    const int32_t dates[] = {20230705, 20230703, 20230704};
    for (size_t i = 0; i < 3; ++i) {
        uint8_t* rec = answer.data() + 20 + 160 * i;
        // FundFlowAnswer filled record i with the value i, so the class fields have to be cleared
        // before the other classes can be expected to be zero.
        std::memset(rec + 14, 0, 120);
        std::memcpy(rec, &dates[i], 4);
        // 超大 (the first class): counts 7 and 9, amounts 250 and 50 hundredths.
        const int32_t a = 7 + static_cast<int32_t>(i), b = 9;
        const float c = 250, d = 50;
        std::memcpy(rec + 14, &a, 4);
        std::memcpy(rec + 18, &b, 4);
        std::memcpy(rec + 22, &c, 4);
        std::memcpy(rec + 26, &d, 4);
    }
    const std::vector<uint8_t> bytes = fund_flow::DayRecords(answer.data(), answer.size());
    ASSERT_EQ(bytes.size(), 3 * sizeof(MoneyFlowDayRecord));
    MoneyFlowDayRecord days[3];
    // Copied into real records, as the byte vector is not an array of them.
    std::memcpy(days, bytes.data(), bytes.size());
    EXPECT_EQ(days[0].date, 20230703);
    EXPECT_EQ(days[1].date, 20230704);
    EXPECT_EQ(days[2].date, 20230705);
    // The second record has i = 1, so its first count is 7 + 1 = 8. The answer's first class lands
    // at index 3, as the order is turned round.
    EXPECT_EQ(days[0].volumeA[3], 8.0f) << "the day of 20230703 came second";
    EXPECT_EQ(days[0].volumeB[3], 9.0f);
    // Hundredths become whole units: (250 - 50) / 100 = 2.
    EXPECT_FLOAT_EQ(days[0].amountC[3] - days[0].amountD[3], 2.0f);
    EXPECT_EQ(days[0].volumeA[0], 0.0f) << "散户 stands first";

    std::vector<uint8_t> cut = answer;
    cut.resize(20 + 160 * 2);
    EXPECT_TRUE(fund_flow::DayRecords(cut.data(), cut.size()).empty()) << "fewer records than the count";
    // One byte short of the header, so even the count at 16 to 19 is not complete.
    EXPECT_TRUE(fund_flow::DayRecords(answer.data(), 19).empty());
}

// Prices are divided by the stock's unit, 10001 / 1000 = 10.001, and amounts by 10000, 56789
// giving 5.679 after rounding.
TEST(KLineExport, TabTextOfTheShownBars)
{
    std::vector<KLineRecord> bars(5, KLineRecord{});
    for (int i = 0; i < 5; ++i) {
        bars[static_cast<size_t>(i)].m_nDate = 20230703 + i;
        bars[static_cast<size_t>(i)].m_nOpen = 10000 + i;
        bars[static_cast<size_t>(i)].m_nHigh = 10500;
        bars[static_cast<size_t>(i)].m_nLow = 9500;
        bars[static_cast<size_t>(i)].m_nClose = 10250;
        bars[static_cast<size_t>(i)].m_nVolume = 1234 + i;
        bars[static_cast<size_t>(i)].m_nAmount = 56789;
    }
    // The second value, 2147483647, must come out as an empty cell that keeps its tab, so that X.B
    // stays in its own column.
    const std::vector<double> a = {1.5, 2147483647.0, 2.25, 3.0, 4.0};
    const std::vector<double> b = {7, 8, 9, 10, 11};
    const kline_export::Column columns[] = {{"X.A", a}, {"X.B", b}};
    const kline_export::StockBars main{"浦发银行", "600000", 1000.0, bars};
    // The end of the range is not included: 1 to 3 gives bars 1 and 2, dated 20230704 and
    // 20230705.
    const std::string text = kline_export::BuildText(main, columns, {}, 1, 3);
    const std::string expected =
        "股票名:浦发银行\t股票代码:600000\r\n"
        "日期\t开盘价\t最高价\t最低价\t收盘价\t成交量\t成交额\tX.A\tX.B\t\r\n"
        "20230704\t10.001\t10.500\t9.500\t10.250\t1235\t5.679\t\t8.000\t\r\n"
        "20230705\t10.002\t10.500\t9.500\t10.250\t1236\t5.679\t2.250\t9.000\t\r\n";
    EXPECT_EQ(text, expected);

    // With an overlay the same range of its bars follows; prices keep three decimals at unit 100.
    const kline_export::StockBars overlay{"上证指数", "1A0001", 100.0, bars};
    // The range 4 to 10 runs past the five bars and is cut to the last one. At unit 100 its open
    // is 10004 / 100 = 100.040.
    const std::string both = kline_export::BuildText(main, {}, std::span(&overlay, 1), 4, 10);
    EXPECT_NE(both.find("\r\n以下为叠加股票行情数据\r\n股票名:上证指数\t股票代码:1A0001\r\n"), std::string::npos);
    EXPECT_NE(both.find("20230707\t100.040\t105.000\t95.000\t102.500\t1238\t5.679\t\r\n"), std::string::npos);
    EXPECT_EQ(text.find("以下为叠加"), std::string::npos);

    testing_support::TempDir dir;
    const std::string path = dir.str() + "k.txt";
    ASSERT_TRUE(kline_export::WriteText(path.c_str(), text));
    // The text is built in UTF-8 and turned into GBK only when it is written.
    EXPECT_EQ(ReadAll(path), Utf8ToGbk(text));
    // The writer does not make folders: a path through one that isn't there returns false.
    EXPECT_FALSE(kline_export::WriteText((dir.str() + "missing/k.txt").c_str(), text));
}

}  // namespace
