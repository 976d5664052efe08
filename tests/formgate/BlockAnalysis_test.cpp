// Block analysis: the column file, how values show, the aggregation of the
// program's per-stock values into one value per block, and the window's
// road from the program's classes through a calculation to its table.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/analysis/BlockAnalysisData.h"
#include "formgate/tools/analysis/BlockColumns.h"
#include "formgate/tools/analysis/DlgBlockAnalysis.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/support/KilledSave.h"
#include "tests/support/TempDir.h"

namespace {

// Each group starts at a bracketed name; the formula and number lines after it fill in that
// column. A name on its own keeps format 1 and method 0. Blank lines and lines that fit no pattern
// are passed over, so "noise" between formula and numbers does no harm.
TEST(BlockColumnFile, GroupsOfThreeLinesMakeColumnsAndNamesKeepTheirBlanks)
{
    const struct {
        const char* text;
        const char* name;
        const char* formula;
        // The number line reads format first, method second: "1-2" is format 1 and method 2. The
        // first dash separates and what follows is read as a signed number, so "4- +3" gives
        // method 3 and "4--3" gives -3.
        int format;
        int method;
    } cases[] = {
        {"[A]\n;B\n1-2\n", "A", "B", 1, 2},
        {"[A]\r\n;B\r\n3-1\r\n", "A", "B", 3, 1},
        {"[涨 幅 均值]\n;MA\n0-0\n", "涨 幅 均值", "MA", 0, 0},
        {"  [A]  \n\n;B\nnoise\n2-1\n", "A", "B", 2, 1},
        {"[A]\n", "A", "", 1, 0},
        {"[A]\n;B\n99999999999-1\n", "A", "B", 1, 0},  // a number past an int: not a number line
        {"[A]\n;B\n1-99999999999\n", "A", "B", 1, 0},
        {"[A]\n;B\n4- +3\n", "A", "B", 4, 3},
        {"[A]\n;B\n4--3\n", "A", "B", 4, -3},
    };
    for (const auto& c : cases) {
        const std::vector<BlockColumnDef> columns = ParseBlockColumns(c.text);
        ASSERT_EQ(columns.size(), 1u) << c.text;
        EXPECT_STREQ(columns[0].name.GetString(), c.name);
        EXPECT_STREQ(columns[0].formula.GetString(), c.formula);
        EXPECT_EQ(columns[0].format, c.format) << c.text;
        EXPECT_EQ(columns[0].method, c.method) << c.text;
    }
    // Formula and number lines with no bracketed name before them have no column to belong to and
    // are dropped.
    EXPECT_TRUE(ParseBlockColumns(";B\n1-2\nrest\n").empty());
}

TEST(BlockColumnFile, WrittenColumnsReadBackWhole)
{
    // The two fixed columns stand at the front of the list, as in the window, but are not part of
    // the text. A caller that passed user columns alone would break this layout.
    std::vector<BlockColumnDef> columns = FixedBlockColumns();
    // The initialiser order is name, formula, method, format, the reverse of the file's number
    // line: method 2 and format 1 here are written as "1-2".
    columns.push_back({"市盈 率", "PE TTM", 2, 1, 70});
    columns.push_back({"量", "VOL", 0, 2, 70});
    const std::string text = BlockColumnsText(columns);
    EXPECT_EQ(text, "[市盈 率]\n;PE TTM\n1-2\n[量]\n;VOL\n2-0\n");
    const std::vector<BlockColumnDef> back = ParseBlockColumns(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0].name.GetString(), "市盈 率");
    EXPECT_STREQ(back[0].formula.GetString(), "PE TTM");
    EXPECT_EQ(back[1].method, 0);
    EXPECT_EQ(back[1].format, 2);
}

TEST(BlockColumnFile, AFormulasBlanksAndLineBreaksAreWrittenAsTheyReadBack)
{
    std::vector<BlockColumnDef> columns = FixedBlockColumns();
    // A break inside a name or formula would split the group when read back, so CR and LF each
    // become one blank, which gives the two blanks before "+1". Blanks at the ends of the formula
    // are cut.
    columns.push_back({"名\n称", "  MA(C,5)\r\n+1  ", 1, 0, 70});
    const std::string text = BlockColumnsText(columns);
    EXPECT_EQ(text, "[名 称]\n;MA(C,5)  +1\n0-1\n");
    const std::vector<BlockColumnDef> back = ParseBlockColumns(text);
    ASSERT_EQ(back.size(), 1u);
    // Keeps the two fixed columns and puts the parsed ones behind them, the layout the writer
    // expects, so that both texts can be compared.
    columns.resize(2);
    columns.insert(columns.end(), back.begin(), back.end());
    EXPECT_EQ(BlockColumnsText(columns), text) << "a second save writes what the first wrote";
}

TEST(BlockColumnFile, AWriteKilledHalfWayLeavesTheOldFile)
{
    testing_support::TempDir dir;
    const CString path = (dir.str() + "blockanalyse.def").c_str();
    std::vector<BlockColumnDef> columns = FixedBlockColumns();
    columns.push_back({"量", "VOL", 0, 2, 70});
    ASSERT_TRUE(WriteBlockColumnsFile(path, columns));
    const std::string old = dir.read("blockanalyse.def");
    columns.push_back({"市盈率", "PE", 2, 1, 70});
    // The interrupted save would have added a second column. The old file has to survive byte for
    // byte, not merely stay readable, hence the comparison with the saved text before the column
    // count.
    ASSERT_TRUE(testing_support::SaveKilledHalfWay("blockanalyse.def", [&] { WriteBlockColumnsFile(path, columns); }));
    EXPECT_EQ(dir.read("blockanalyse.def"), old);
    EXPECT_EQ(ReadBlockColumnsFile(path).size(), 1u);
}

TEST(BlockColumnFormat, EachFormatAndItsZero)
{
    const struct {
        double value;
        // Format 0 cuts rather than rounds: 12.987 shows as 12. Zero has a text of its own in some
        // formats: format 3 gives "0" instead of an exponent, and a format outside the known ones,
        // 9 here, gives "0" where format 1 gives "0.00".
        int format;
        const char* text;
    } cases[] = {
        {12.987, 0, "12"}, {0.0, 0, "0"},       {12.987, 1, "12.99"}, {0.0, 1, "0.00"},
        {12.9876, 2, "12.988"}, {0.0, 2, "0.000"}, {123.45, 3, "1.234500e+02"}, {0.0, 3, "0"},
        {1.23456, 4, "1.235"}, {0.0, 4, "0"},     {1.23456, 9, "1.23"}, {0.0, 9, "0"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatBlockValue(c.value, c.format).GetString(), c.text) << c.value << " " << c.format;
}

// A class of four stocks in two blocks; the third stock has no values.
struct ClassFixture {
    // These vectors own what the raw pointers in cls point to. Elements are allocated one by one,
    // so their addresses hold while the vectors grow, and cls is declared last so that it is
    // destroyed first.
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    std::vector<std::unique_ptr<BlockAnalysisBlock>> blocks;
    std::vector<std::unique_ptr<double>> shares;
    std::vector<std::unique_ptr<CArray<double, double>>> values;
    BlockAnalysisClass cls;

    CStockInfo* Stock(const char* code, const char* name)
    {
        auto stock = std::make_unique<CStockInfo>();
        stock->m_code.Set(0x1101, code);
        std::strncpy(stock->m_szName, name, sizeof stock->m_szName - 1);
        stocks.push_back(std::move(stock));
        return stocks.back().get();
    }
    // Adds one entry to three parallel arrays, so one index means the same stock in all of them.
    // An empty columnValues still adds an empty value array; leaving it out would shift the values
    // of the stocks behind it.
    void Result(CStockInfo* stock, double floatShares, std::vector<double> columnValues)
    {
        cls.stocks.Add(stock);
        shares.push_back(std::make_unique<double>(floatShares));
        cls.floatShares.Add(shares.back().get());
        values.push_back(std::make_unique<CArray<double, double>>());
        for (double v : columnValues)
            values.back()->Add(v);
        cls.values.Add(values.back().get());
    }
    BlockAnalysisBlock* Block(const char* name, std::vector<CStockInfo*> members)
    {
        auto block = std::make_unique<BlockAnalysisBlock>();
        block->name = name;
        for (CStockInfo* s : members)
            block->stocks.Add(s);
        cls.blocks.Add(block.get());
        blocks.push_back(std::move(block));
        return blocks.back().get();
    }
    ClassFixture()
    {
        cls.name = "所有板块";
        CStockInfo* a = Stock("600000", "浦发银行");
        CStockInfo* b = Stock("600036", "招商银行");
        CStockInfo* c = Stock("000001", "平安银行");
        CStockInfo* d = Stock("000002", "万科A");
        // Host order is not code order: the index finds them anyway.
        Result(b, 300.0, {20.0, 2.0});
        Result(a, 100.0, {10.0, 1.0});
        Result(c, 50.0, {});
        // Zero float shares: a block holding just this stock has a total weight of 0, which the
        // weighted mean must survive.
        Result(d, 0.0, {40.0, 4.0});
        Block("银行板块", {a, b, c});
        Block("地产", {d});
        Block("空", {});
    }
};

// The user columns land at positions 2 and 3 behind the fixed ones. In a BlockRow their values sit
// at 1 and 2, because the name is kept apart and values[0] is the stock count.
std::vector<BlockColumnDef> ColumnsWithMethods(int first, int second)
{
    std::vector<BlockColumnDef> columns = FixedBlockColumns();
    columns.push_back({"一", "X", first, 1, 70});
    columns.push_back({"二", "Y", second, 1, 70});
    return columns;
}

TEST(BlockAggregation, MeanCountsEveryStockWeightedMeanAndSumOnlyThoseWithValues)
{
    ClassFixture f;
    BlockSortIndex index;
    index.Build(f.cls);
    // Find answers the position in cls.stocks, which is also the position in the share and value
    // arrays. 600036 was added first, so it is 0 although 600000 sorts before it; an unknown code
    // gives -1.
    EXPECT_EQ(index.Find("600036"), 0);
    EXPECT_EQ(index.Find("000002"), 3);
    EXPECT_EQ(index.Find("300001"), -1);
    const struct {
        // The bank block has 20 and 10 plus one stock without values. The mean divides by all
        // three, giving 10. The weighted mean is (6000 + 1000) / 400 = 17.5; the third stock's 50
        // shares stay out of the divisor. The estate block's weight is 0, and the result is 0
        // instead of a division by zero.
        int method;
        double bank;
        double estate;
    } cases[] = {
        {kBlockMean, (20.0 + 10.0) / 3, 40.0},
        {kBlockFloatWeighted, (20.0 * 300 + 10.0 * 100) / 400, 0.0},
        {kBlockSum, 30.0, 40.0},
    };
    for (const auto& c : cases) {
        std::vector<int> progress;
        // The callback captures nothing and gets its vector through the user pointer.
        const std::vector<BlockRow> rows = AggregateBlocks(
            f.cls, ColumnsWithMethods(c.method, kBlockSum), index,
            [](int percent, void* user) { static_cast<std::vector<int>*>(user)->push_back(percent); }, &progress);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_STREQ(rows[0].name.GetString(), "银行板块");
        EXPECT_EQ(rows[0].values[0], 3.0);
        EXPECT_NEAR(rows[0].values[1], c.bank, 1e-9) << c.method;
        EXPECT_NEAR(rows[1].values[1], c.estate, 1e-9) << c.method;
        EXPECT_EQ(rows[0].values[2], 3.0);   // the second column sums
        EXPECT_EQ(rows[2].values[1], 0.0);   // a block without stocks
        // Progress runs from 100 to 200 here, one call per block with the fraction cut: 100 + 100
        // / 3 = 133, 100 + 200 / 3 = 166, then 200.
        EXPECT_EQ(progress, (std::vector<int>{133, 166, 200}));
    }
}

TEST(BlockAggregation, SavedResultAlignsLongAndShortNames)
{
    std::vector<BlockColumnDef> columns = ColumnsWithMethods(0, 0);
    std::vector<BlockRow> rows = {{"银行板块", {3.0, 12.345, 1.0}}, {"地产", {1.0, 40.0, 4.0}}};
    // The last argument is how many columns hold results, fixed ones included: 4 writes both user
    // columns, 2 stops after the stock count while the heading still names them all. Texts
    // narrower than eight cells get two tabs; 银行板块 fills eight and gets one.
    EXPECT_EQ(BlockResultText(columns, rows, 4),
              "板块名\t\t股票数\t\t一\t\t二\t\t\r\n"
              "银行板块\t3\t\t12.35\t\t1.00\t\t\r\n"
              "地产\t\t1\t\t40.00\t\t4.00\t\t\r\n");
    // Before a calculation only the name and the count go out.
    EXPECT_EQ(BlockResultText(columns, {rows[1]}, 2), "板块名\t\t股票数\t\t一\t\t二\t\t\r\n地产\t\t1\t\t\r\n");
}

TEST(BlockChart, BinsScalesAndTheValueLabelsUnit)
{
    ClassFixture f;
    BlockSortIndex index;
    index.Build(f.cls);
    const BlockHistogram h = MakeBlockHistogram(f.cls, 0, 0, index);
    // The stock without values does not pull the minimum down to 0. The maximum is 40 * 1.01 =
    // 40.4.
    EXPECT_EQ(h.min, 10.0);
    EXPECT_NEAR(h.max, 40.4, 1e-9);
    EXPECT_EQ(h.Bin(10.0), 0);
    // The top end lies 1 % above the largest value, which lands in a bin.
    EXPECT_EQ(h.Bin(40.0), 98);
    EXPECT_EQ(h.Bin(40.4), -1);
    // The block's stock without values counts as 0, below every bin.
    ASSERT_EQ(h.lines.size(), 3u);
    EXPECT_EQ(h.lines[2].value, 0.0);
    int marketCount = 0;
    int blockCount = 0;
    for (int j = 0; j < 100; ++j) {
        marketCount += h.market[j];
        blockCount += h.block[j];
    }
    // The class has four stocks and the block three, but the one without values is in no bin,
    // which leaves 3 and 2.
    EXPECT_EQ(marketCount, 3);
    EXPECT_EQ(blockCount, 2);
    EXPECT_EQ(h.marketScale, 2);
    // The larger end picks the unit: 12345678 is labelled in millions, while 99 needs no divisor.
    EXPECT_EQ(ChartDivisor(-5.0, 12345678.0), 1000000.0);
    EXPECT_STREQ(ChartUnitText(1000000.0).GetString(), "X1百万");
    EXPECT_STREQ(ChartUnitText(1.0).GetString(), "X1");
    EXPECT_EQ(ChartDivisor(3.0, 99.0), 1.0);
}

// The window over a test host that plays the program's part.
class BlockAnalysisWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        formgate_test::EnsureGui();
        ASSERT_TRUE(host.CreateHost());
        classes.Add(&fixture.cls);
        // Code 22 hands over the window and has to come before code 10, the request for the
        // classes, which is answered from inside the call. The table therefore has its rows by the
        // time Open returns. On code 11 the formula count is noted at once, since later column
        // changes alter the list.
        host.onCompileData = [this](WPARAM code, LPARAM data) -> LRESULT {
            sent.emplace_back(code, data);
            if (code == 22)
                window = reinterpret_cast<CWnd*>(data);
            if (code == 10 && data == 0 && window)
                window->SendMessage(GetFormulaMessages().compileData, 0, reinterpret_cast<LPARAM>(&classes));
            if (code == 11)
                formulasAtStart = fixture.cls.formulas ? fixture.cls.formulas->GetSize() : -1;
            return 0;
        };
        SetFormgateHostWindow(host.m_hWnd);
        columnFile = ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + "blockanalyse.def");
        // The column file lies in the program's settings folder, not in a temporary one, so it is
        // removed before and after each test to keep columns from leaking into the next.
        std::remove(columnFile.c_str());
    }
    void TearDown() override
    {
        // The window goes first, while the host and the fixture's class it works on still exist.
        if (CDlgBlockAnalysis* open = CDlgBlockAnalysis::Instance())
            open->DestroyWindow();
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
        std::remove(columnFile.c_str());
        tidemark::testing::ClearPendingHooks();
    }
    bool Sent(WPARAM code) const
    {
        for (const auto& [c, d] : sent)
            if (c == code)
                return true;
        return false;
    }

    formgate_test::CTestHostWnd host;
    ClassFixture fixture;
    CPtrArray classes;
    CWnd* window = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> sent;
    // -2 means code 11 has not arrived, -1 that it arrived while the class had no formula list.
    INT_PTR formulasAtStart = -2;
    std::string columnFile;
};

TEST_F(BlockAnalysisWindowTest, AStartedCalculationFillsTheTableAndAColumnChangeEmptiesIt)
{
    {
        std::FILE* file = std::fopen(columnFile.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs("[均 值]\n;X\n1-0\n[合计]\n;Y\n0-2\n", file);
        std::fclose(file);
    }
    CDlgBlockAnalysis* dialog = CDlgBlockAnalysis::Open(nullptr);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->Columns().size(), 4u);
    EXPECT_STREQ(dialog->Columns()[2].name.GetString(), "均 值");
    CReportListCtrl& list = dialog->List();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_STREQ(list.GetItemText(0, 0).GetString(), "银行板块");
    EXPECT_STREQ(list.GetItemText(0, 1).GetString(), "3");
    EXPECT_STREQ(list.GetItemText(0, 2).GetString(), "");

    // The start hands over one formula per user column and disables the button until the host
    // reports the end with code 1.
    dialog->SendMessage(WM_COMMAND, CDlgBlockAnalysis::IDC_START);
    EXPECT_EQ(formulasAtStart, 2);
    EXPECT_FALSE(dialog->GetDlgItem(CDlgBlockAnalysis::IDC_START)->IsWindowEnabled());
    dialog->SendMessage(GetFormulaMessages().compileData, 1, 0);
    EXPECT_TRUE(dialog->GetDlgItem(CDlgBlockAnalysis::IDC_START)->IsWindowEnabled());
    EXPECT_TRUE(Sent(14));
    // The mean (20 + 10) / 3 in format 1. The next column is the sum 2 + 1 in format 0.
    EXPECT_STREQ(list.GetItemText(0, 2).GetString(), "10.00");
    EXPECT_STREQ(list.GetItemText(0, 3).GetString(), "3");
    EXPECT_STREQ(list.GetItemText(1, 2).GetString(), "40.00");

    // A header click sorts computed columns by value, largest first.
    NMLISTVIEW click{};
    click.hdr.hwndFrom = list.m_hWnd;
    click.hdr.idFrom = CDlgBlockAnalysis::IDC_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 2;
    dialog->SendMessage(WM_NOTIFY, CDlgBlockAnalysis::IDC_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_STREQ(list.GetItemText(0, 0).GetString(), "地产");

    // Results belong to the column set they were computed for. Removing one column drops them all:
    // the computed count falls back to the two fixed columns and the remaining user column shows
    // empty.
    dialog->RemoveColumn(3);
    EXPECT_EQ(dialog->Computed(0), 2);
    EXPECT_STREQ(list.GetItemText(0, 2).GetString(), "");
    ASSERT_TRUE(fixture.cls.formulas);
    EXPECT_EQ(fixture.cls.formulas->GetSize(), 1);

    dialog->DestroyWindow();
    EXPECT_EQ(CDlgBlockAnalysis::Instance(), nullptr);
    // The class belongs to the host and outlives the window, so the window takes its formula list
    // off it when it closes.
    EXPECT_EQ(fixture.cls.formulas, nullptr);
    const std::vector<BlockColumnDef> saved = ReadBlockColumnsFile(CString(columnFile.c_str()));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_STREQ(saved[0].name.GetString(), "均 值");
}

TEST_F(BlockAnalysisWindowTest, StartingWithoutUserColumnsAsksForOneAndSendsNothing)
{
    CDlgBlockAnalysis* dialog = CDlgBlockAnalysis::Open(nullptr);
    ASSERT_TRUE(dialog);
    tidemark::testing::MessageBoxSeen seen;
    // The answer has to be in place before the command, as the box opens inside SendMessage.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    dialog->SendMessage(WM_COMMAND, CDlgBlockAnalysis::IDC_START);
    EXPECT_EQ(seen.text, "请增加项目(列)再开始计算!");
    EXPECT_FALSE(Sent(11));
}

}  // namespace
