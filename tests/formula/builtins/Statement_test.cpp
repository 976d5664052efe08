// Finance statements: the 486-byte record files, the buffer's date ranges,
// one item of a stock by range or aligned to a date series, and the mean of
// a block's members, against small files the tests write.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/BlockFiles.h"
#include "core/RunLog.h"
#include "formula/engine/StatementBuffer.h"
#include "formula/engine/StatementQueries.h"
#include "platform/base/File.h"
#include "platform/base/PathMap.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Builds small statement and block files byte by byte and checks what the formula functions and
// the buffer class read back from them. Lists of reports become fixed-size records, which are
// written to the path the reader uses; PROFFINON then queries one stock and BLOCKCALC averages the
// members of a block. Results are kept between evaluations, so the order of the queries inside a
// test is part of what it checks. The last tests need no files and fill a StatementBuffer directly
// to check its index ranges, its keys and its handling of a partial record.
struct Report {
    int32_t date;
    // Item number to value. An item left out stays zero in the record, which is why
    // PROFFINON('50') gives 4, 0, 0 when only the 2002 report sets it.
    std::map<int, float> items;
    const char* code = nullptr;  // the record's code, when not the file's own
};

// Lays the records out one after another in the order given, without sorting: the code in bytes 0
// to 5, the date in bytes 6 to 9, and the items wherever SetItem puts them.
std::vector<uint8_t> Records(const std::string& code, const std::vector<Report>& reports)
{
    std::vector<uint8_t> bytes(reports.size() * kStatementRecordSize, 0);
    for (size_t i = 0; i < reports.size(); ++i) {
        uint8_t* record = bytes.data() + i * kStatementRecordSize;
        const std::string own = reports[i].code ? reports[i].code : code;
        // Copies exactly six bytes and no terminator, so a code must have at least six characters.
        std::memcpy(record, own.data(), 6);
        std::memcpy(record + 6, &reports[i].date, 4);
        for (const auto& [n, value] : reports[i].items)
            StatementBuffer::SetItem(record, n, value);
    }
    return bytes;
}

// A failed assertion returns from this helper only. The calling test goes on and then fails on the
// missing data as well.
void WriteBytes(const CString& path, const std::vector<uint8_t>& bytes)
{
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) << path.str();
    // An empty vector may have no data pointer, so the write is skipped. The file itself has
    // already been created or cut to zero length by then.
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void WriteStatements(const std::string& code, const std::vector<Report>& reports)
{
    WriteBytes(StatementFilePath(CString(code.c_str())), Records(code, reports));
}

// The layout is the number 888 in four bytes, then eight bytes for each member. Four members give
// 4 + 4 * 8 = 36 bytes.
void WriteBlock(const char* name, const std::vector<std::string>& codes)
{
    std::vector<uint8_t> bytes(4 + codes.size() * 8, 0);
    const int32_t magic = 888;
    std::memcpy(bytes.data(), &magic, 4);
    for (size_t i = 0; i < codes.size(); ++i) {
        StockCode code;
        code.Set(0x1101, codes[i].c_str());
        std::memcpy(bytes.data() + 4 + i * 8, &code, 8);
    }
    WriteBytes(GetBlockFilePath(name), bytes);
}

// Gives an empty string when the log cannot be opened, so a search in it fails and does not pass
// by accident.
std::string RunLogText()
{
    std::ifstream in(ToNativePath(GetRunLogPath().str()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StatementTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        // Reported out of order: the reader sorts by date.
        WriteStatements("600100", {{20031231, {{0, 1.5f}, {5, 30}, {117, 7}}},
                                   {20021231, {{0, 0.5f}, {5, 20}, {50, 4}}},
                                   {20041231, {{0, 2.5f}, {5, 40}}}});
        SetOwnStock("600100");
    }
    // Chooses the stock whose file PROFFINON reads when the formula names no code.
    void SetOwnStock(const char* code)
    {
        OneStockRequest request{};
        request.stock.Set(0x1101, code);
        m_source->SetStock(&request, 6);
    }
};

TEST_F(StatementTest, ItemsOfTheStocksOwnRecords)
{
    const Evaluation dates = Evaluate("PROFFINON('118')");
    EXPECT_EQ(dates.value, kSeriesMarker);
    EXPECT_TRUE(SeriesNear(dates.series, {20021231, 20031231, 20041231})) << "item 118 is the report date";
    // Must stop the test on a wrong size, because the elements 0 and 2 are read next.
    ASSERT_EQ(dates.records.size(), 3u);
    EXPECT_TRUE(dates.records[0].present);
    EXPECT_EQ(dates.records[2].value, 20041231.0) << "each element carries its report date";

    struct Case {
        const char* text;
        std::vector<double> expected;
    };
    // Both ends of a range are inclusive, 0 leaves an end open, and -1,-1 means the latest record
    // only. A range after the last report gives an empty series. An item number without a value,
    // such as 119, still gives one element for each record.
    const Case cases[] = {
        {"PROFFINON('0')", {0.5, 1.5, 2.5}},
        {"PROFFINON(' 5 ')", {20, 30, 40}},
        {"PROFFINON('50')", {4, 0, 0}},
        {"PROFFINON('117')", {0, 7, 0}},
        {"PROFFINON('119')", {kNoValue, kNoValue, kNoValue}},
        {"PROFFINON('999')", {kNoValue, kNoValue, kNoValue}},
        {"PROFFINON('5',20030101,20041231)", {30, 40}},
        {"PROFFINON('5',20031231,20031231)", {30}},
        {"PROFFINON('5',-1,-1)", {40}},
        {"PROFFINON('5',20030101,0)", {30, 40}},
        {"PROFFINON('5',0,20031231)", {20, 30}},
        {"PROFFINON('5',20050101,20060101)", {}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SeriesNear(Series(c.text), c.expected)) << c.text;
}

TEST_F(StatementTest, UnknownItemsAndFiles)
{
    EXPECT_EQ(Evaluate("PROFFINON('abc')").value, X) << "no series for an unknown item";
    EXPECT_NE(RunLogText().find("abc:Cann't know ID!"), std::string::npos);
    // 999 is still accepted and gives a series without values, while 1000 is refused as a whole.
    EXPECT_EQ(Evaluate("PROFFINON('1000')").value, X);
    EXPECT_EQ(Evaluate("PROFFINON('5',0,0,0,0,'600999')").value, X) << "no file";

    // A file one byte longer than three records is not a statement file.
    std::vector<uint8_t> bytes = Records("600101", {{20031231, {}}, {20041231, {}}, {20051231, {}}});
    // The size becomes 3 * 486 + 1 = 1459 bytes. The reader must refuse the whole file and not
    // keep the three complete records.
    bytes.push_back(0);
    WriteBytes(StatementFilePath("600101"), bytes);
    StatementBuffer buffer;
    EXPECT_EQ(ReadStatementFile("600101", &buffer), 0);
    EXPECT_EQ(buffer.Count(), 0);
}

TEST_F(StatementTest, AnotherStocksCodeAndTheSharedCodes)
{
    SetOwnStock("000001");
    EXPECT_TRUE(SeriesNear(Series("PROFFINON('5',0,0,0,0,'600100')"), {20, 30, 40}));
    EXPECT_TRUE(SeriesNear(Series("PROFFINON('5',0,0,0,0,'003100')"), {20, 30, 40})) << "003xyz reads 600xyz.dat";
}

TEST_F(StatementTest, AlignedToTheDatesOfADateSeries)
{
    EXPECT_TRUE(SeriesNear(Series("PROFFINON('5',0,0,PROFFINON('118'))"), {20, 30, 40}));
    // The last argument moves each date by a year: 2002 takes the 2003 value 30, 2003 takes 40,
    // and 2004 finds no report for 2005.
    EXPECT_TRUE(SeriesNear(Series("PROFFINON('5',0,0,PROFFINON('118'),1)"), {30, 40, X})) << "a year later";
    LoadCloses({1, 2, 3, 4});
    SetOwnStock("600100");
    EXPECT_TRUE(SeriesNear(Series("PROFFINON('5',0,0,C)"), {X, X, X, X})) << "elements without dates";
}

class BlockStatementTest : public StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        WriteStatements("600201", {{20031231, {{5, 10}, {6, 1}}}, {20041231, {{5, 20}, {6, 2}}}});
        WriteStatements("600202", {{20031231, {{5, 30}, {6, 3}}}});
        // A file whose records belong to another stock adds nothing.
        WriteStatements("600203", {{20031231, {{5, 1000}}, "600999"}});
        // Of the four members only the first two contribute: 600203 holds records of another code,
        // and 600204 has no file at all.
        WriteBlock("blk1", {"600201", "600202", "600203", "600204"});
    }
};

TEST_F(BlockStatementTest, MeanOverTheMembersOfEachDate)
{
    const Evaluation mean = Evaluate("BLOCKCALC('5','blk1')");
    EXPECT_TRUE(SeriesNear(mean.series, {20, 20})) << "2003: (10 + 30) / 2; 2004: 600201 alone";
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('6','blk1')"), {2, 2}));
    // Averaging the date item over members of the same date gives that date back, so this shows
    // which dates the mean holds.
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('118','blk1')"), {20031231, 20041231}));

    // The mean is kept for the same block and dates: no file is read again.
    for (const char* code : {"600201", "600202"})
        ASSERT_TRUE(DeleteFileA(StatementFilePath(code).GetString()));
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('5','blk1')"), {20, 20}));
    // Asking for other dates drops the kept mean, and with the files gone nothing can be read. The
    // same query that just succeeded must therefore fail on the next line, so these steps cannot
    // be reordered.
    EXPECT_EQ(Evaluate("BLOCKCALC('5','blk1',20030101,20041231)").value, X) << "other dates are read anew";
    EXPECT_EQ(Evaluate("BLOCKCALC('5','blk1')").value, X) << "nor is an emptied buffer taken for the block";
    EXPECT_EQ(Evaluate("BLOCKCALC('5','')").value, X) << "no block";
    EXPECT_EQ(Evaluate("BLOCKCALC('5','noblock')").value, X);
}

TEST_F(BlockStatementTest, AStocksQueryNeverTakesTheMeanForItsRecords)
{
    // 600201 is also a member of the block, so a mix-up would show in the first element: 10 from
    // its own records, 20 from the mean. The block is asked again at the end to check the opposite
    // direction.
    SetOwnStock("600201");
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('5','blk1')"), {20, 20}));
    EXPECT_TRUE(SeriesNear(Series("PROFFINON('5')"), {10, 20})) << "the stock's own records, not the mean";
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('5','blk1')"), {20, 20}));
}

TEST_F(BlockStatementTest, DateSeriesMode)
{
    // The dates come from 600100, the stock set in the base fixture. No member reports for 2002,
    // so that element is invalid.
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('5','blk1',0,0,PROFFINON('118'))"), {X, 20, 20}))
        << "aligned to 600100's dates 2002 to 2004";
    EXPECT_TRUE(SeriesNear(Series("BLOCKCALC('5','blk1',0,0,C)"), {X, X, X, X, X})) << "dates without records";
}

TEST(StatementBufferTest, DateRanges)
{
    StatementBuffer buffer;
    std::vector<uint8_t> bytes;
    // The dates run from 20011231 to 20051231 at the indexes 0 to 4.
    for (int32_t year = 2001; year <= 2005; ++year) {
        const auto one = Records("600000", {{year * 10000 + 1231, {}}});
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    buffer.Append(bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(buffer.Count(), 5);

    struct Case {
        // The expected range is half open: end is one past the last record.
        int32_t from, to, first, end;
    };
    // From 20020601 to 20040601 the first record inside is 20021231 at index 1 and the last is
    // 20031231 at index 2, so the result is 1 to 3. Nothing found has two forms: -1 and 0 for a
    // single day without a record, 5 and 5 for a range behind the last one.
    const Case cases[] = {
        {-1, -1, 4, 5},             {0, 0, 0, 5},
        {20031231, 20031231, 2, 3}, {20030101, 20030101, -1, 0},
        {20020601, 20040601, 1, 3}, {20021231, 20041231, 1, 4},
        {20000101, 20991231, 0, 5}, {20060101, 20070101, 5, 5},
        {20040101, 0, 3, 5},        {0, 20021231, 0, 2},
    };
    for (const Case& c : cases) {
        int32_t first = 0;
        int32_t end = 0;
        buffer.FindRange(c.from, c.to, first, end);
        EXPECT_EQ(first, c.first) << c.from << " to " << c.to;
        EXPECT_EQ(end, c.end) << c.from << " to " << c.to;
    }
    // An exact search gives -1 when the date is missing, even if a record is one day away.
    EXPECT_EQ(buffer.Find(20031231, 0, -1, false, true), 2);
    EXPECT_EQ(buffer.Find(20031230, 0, -1, false, true), -1);
    EXPECT_EQ(buffer.Find(20040101, 0, -1, true, false), 3) << "the later record of the pair";
    // 20041231 is at index 3, and the upper index 3 is itself excluded.
    EXPECT_EQ(buffer.Find(20041231, 1, 3, false, false), -1) << "outside the index range";
    EXPECT_FALSE(buffer.NeedsReload("600000"));
    EXPECT_TRUE(buffer.NeedsReload("600001"));
    EXPECT_FALSE(buffer.NeedsReload(""));
    // The name is longer than 31 bytes, so storing and comparing must treat the excess alike, or
    // the same block would never match its own key.
    buffer.SetKey(1, 2, "一个很长的板块名字超过了三十一个字节");
    EXPECT_TRUE(buffer.HasKey(1, 2, "一个很长的板块名字超过了三十一个字节"));
    EXPECT_FALSE(buffer.HasKey(1, 3, "一个很长的板块名字超过了三十一个字节"));
    // Leading digits followed by letters give the number plus 50000, here 12 + 50000. Text without
    // a leading digit gives -1.
    EXPECT_EQ(FinanceItemId("12abc"), 50012);
    EXPECT_EQ(FinanceItemId("x1"), -1);
}

TEST(StatementBufferTest, PartialTailIsNoRecord)
{
    StatementBuffer buffer;
    // That is 486 + 14 = 500 bytes, one whole record and a tail. The tail must not be counted or
    // handed out.
    buffer.Resize(kStatementRecordSize + 14);
    EXPECT_NE(buffer.At(0), nullptr);
    EXPECT_EQ(buffer.At(1), nullptr) << "a record cut short would be read past the buffer's end";
    EXPECT_EQ(buffer.Count(), 1);
}

}  // namespace
