// The linked analysis window on a pair file and finance records of the
// test's own: which companies it lists, what the filled columns show, the
// column file it keeps, sorting by a header click and the column commands.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/File.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "settings/tools/DlgUniteAnalysis.h"
#include "tests/grid/GridTestSupport.h"

namespace tt = tidemark::testing;

namespace {

void WriteText(const CString& path, const std::string& text)
{
    std::ofstream(ToNativePath(path.GetString()), std::ios::binary) << text;
}

std::string ReadBytes(const CString& path)
{
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AddFinance(const char* code, float total, float floatingA)
{
    FinanceRecord record{};
    record.m_nValid = 1;
    std::fill(std::begin(record.m_fValues), std::end(record.m_fValues), static_cast<float>(FINANCE_NO_VALUE));
    record.m_fValues[FINANCE_COL_TOTAL_SHARES - 11149] = total;
    record.m_fValues[FINANCE_COL_FLOATING_A_SHARES - 11149] = floatingA;
    ASSERT_TRUE(AddFinanceRecord(code, record));
}

class DlgUniteAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_test::InstallMarketStocks(4);  // 600000 股票0 ... 600003 股票3
        BuildColumnCatalogue();              // the columns' captions
        // Each test's window starts from the default columns.
        std::error_code gone;
        std::filesystem::remove(ToNativePath(CDlgUniteAnalysis::ColumnFilePath().GetString()), gone);
        ResetFinanceTable();
        // Sections 0, 1 and 3: the gap at 2 ends the list. Section 1 names
        // only its H share; 600002's H share is not in the market tables.
        WriteText(CDlgUniteAnalysis::PairFilePath(),
                  "[0]\r\nA-Type=4353\r\nA-Code=600001\r\nH-Type=8449\r\nH-Code=00914\r\n"
                  "[1]\r\nH-Type=8449\r\nH-Code=01398\r\n"
                  "[3]\r\nA-Type=4353\r\nA-Code=600003\r\n");
    }
    void TearDown() override
    {
        if (m_window)
            m_window->DestroyWindow();
        EXPECT_EQ(m_window, nullptr) << "the window deletes itself and says so";
        tt::ClearPendingHooks();
        FreeFinanceMap(TRUE);
        FreeAllMarkets();
    }

    CDlgUniteAnalysis& Open()
    {
        m_window = new CDlgUniteAnalysis(nullptr, [this](CDlgUniteAnalysis* gone) {
            EXPECT_EQ(gone, m_window);
            m_window = nullptr;
        });
        EXPECT_TRUE(::IsWindow(m_window->m_hWnd));
        return *m_window;
    }
    // The list as shown: its texts row by row.
    std::vector<std::vector<std::string>> Shown()
    {
        CUniteListCtrl& list = m_window->List();
        std::vector<std::vector<std::string>> rows;
        const int columns = list.GetHeaderCtrl()->GetItemCount();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            rows.emplace_back();
            for (int c = 0; c < columns; ++c)
                rows.back().push_back(list.GetItemText(i, c).GetString());
        }
        return rows;
    }
    static constexpr size_t kAName = 0, kAPrice = 1, kARatio = 2, kBName = 3, kHName = 6, kAB = 9, kTotal = 11;

    CDlgUniteAnalysis* m_window = nullptr;
};

TEST_F(DlgUniteAnalysisTest, ListsTheCompaniesUpToTheFirstGapWithTheirNamesAndShares)
{
    AddFinance("600001", 10000, 6000);
    CDlgUniteAnalysis& window = Open();
    ASSERT_EQ(window.Pairs().size(), 2u) << "section 3 comes after the gap";
    const auto rows = Shown();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 12u) << "the default columns";
    EXPECT_EQ(rows[0][kAName], "股票1");
    EXPECT_EQ(rows[0][kARatio], "60.00%");
    EXPECT_EQ(rows[0][kTotal], "10000.000000");
    // Without a quote the A share's price is its previous close; no B share,
    // no A/B; an H share the market tables do not know has no name (never
    // the placeholder stock's).
    EXPECT_EQ(rows[0][kAPrice], "10.00");
    for (size_t c : {kAB, kHName})
        EXPECT_EQ(rows[0][c], "") << "column " << c;
    // Only an H share: nothing of A or B, and no finance without an A share.
    for (size_t c : {kAName, kARatio, kBName, kTotal})
        EXPECT_EQ(rows[1][c], "") << "column " << c;
}

// A server's Hong Kong board comes after the window opened: the H share's
// name shows once its market is there.
TEST_F(DlgUniteAnalysisTest, AnHShareWhoseMarketComesLaterShowsItsNameThen)
{
    CDlgUniteAnalysis& window = Open();
    ASSERT_EQ(Shown()[0][kHName], "");
    auto* market = new CMarketData(0x2100);
    auto* stock = static_cast<CStockInfo*>(market->AllocMarketStocks(1)->GetAt(0));
    stock->m_code.Set(0x2101, "00914");
    stock->SetName("海螺水泥");
    market->AddStockKeys("00914", "", "", 0);
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x2101;
    market->m_subMarkets[1].m_nStockCount = 1;
    ASSERT_TRUE(AddMarket(market));
    window.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Shown()[0][kHName], "海螺水泥");
    EXPECT_EQ(Shown()[1][kHName], "") << "01398 is still unknown";
}

TEST_F(DlgUniteAnalysisTest, RatiosWithoutATotalShareCapitalReadZero)
{
    AddFinance("600001", 0, 6000);
    Open();
    EXPECT_EQ(Shown()[0][kARatio], "0.00%") << "no division by a total of 0";
}

TEST_F(DlgUniteAnalysisTest, AMissingPairFileIsNamedAndTheListStaysEmpty)
{
    CFile::Remove(CDlgUniteAnalysis::PairFilePath());
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    Open();
    // Named as the file system writes it.
    EXPECT_EQ(seen.text, "文件" + ToNativePath(CDlgUniteAnalysis::PairFilePath().str()) + "不存在!");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(DlgUniteAnalysisTest, TheColumnFileHoldsTheDefaultsAndTheColumnsInUseAfterAClose)
{
    CDlgUniteAnalysis& window = Open();
    const std::string made = ReadBytes(CDlgUniteAnalysis::ColumnFilePath());
    ASSERT_GE(made.size(), 4u + 2 + 1 + 7);
    EXPECT_EQ(made.substr(0, 4), std::string("\x0c\0\0\0", 4));
    // 11224, then "A股名称" as its 7 GBK bytes.
    EXPECT_EQ(made.substr(4, 3), std::string("\xd8\x2b\x07", 3));
    EXPECT_EQ(made.substr(7, 7), "A\xb9\xc9\xc3\xfb\xb3\xc6");
    window.SendMessage(RWM_COMPILE_DATA, CDlgUniteAnalysis::kSetColumnPosition, 0);
    window.SendMessage(WM_COMMAND, CDlgUniteAnalysis::kDeleteColumnCommand, 0);
    window.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(window.IsWindowVisible()) << "closing hides";
    ASSERT_TRUE(::IsWindow(window.m_hWnd)) << "closing keeps the window";
    const std::string kept = ReadBytes(CDlgUniteAnalysis::ColumnFilePath());
    EXPECT_EQ(kept.substr(0, 4), std::string("\x0b\0\0\0", 4));
    EXPECT_EQ(kept.substr(4, 2), std::string("\xd9\x2b", 2)) << "11225 first now";
    // A new window takes the columns the file keeps.
    window.DestroyWindow();
    CDlgUniteAnalysis& again = Open();
    ASSERT_EQ(again.Columns().size(), 11u);
    EXPECT_EQ(again.Columns()[0].id, 11225);
}

TEST_F(DlgUniteAnalysisTest, ColumnCommandsReplaceAppendAndDeleteColumnsInEveryRow)
{
    CDlgUniteAnalysis& window = Open();
    // Past the end: appended, captioned from the catalogue, cells "0" where no
    // filler writes; the code column fills from the pair's shares.
    window.SendMessage(RWM_COMPILE_DATA, CDlgUniteAnalysis::kSetColumnPosition, 99);
    window.SendMessage(WM_COMMAND, 11229, 0);
    window.SendMessage(WM_COMMAND, 11251, 0);
    ASSERT_EQ(window.Columns().size(), 14u);
    EXPECT_EQ(window.Columns()[12].caption, "A股涨幅");
    auto rows = Shown();
    EXPECT_EQ(rows[0][12], "0");
    EXPECT_EQ(rows[1][12], "0");
    EXPECT_EQ(rows[0][13], "00914");
    EXPECT_EQ(rows[1][13], "01398");
    // At a position: replaced in place, the cells kept until filled.
    window.SendMessage(RWM_COMPILE_DATA, CDlgUniteAnalysis::kSetColumnPosition, 0);
    window.SendMessage(WM_COMMAND, 11223, 0);
    rows = Shown();
    EXPECT_EQ(window.Columns()[0].id, 11223);
    EXPECT_EQ(rows[0][0], "600001");
    EXPECT_EQ(rows[1][0], "") << "no A share: the row keeps its cell";
    // Delete: gone from the columns and from every row.
    window.SendMessage(WM_COMMAND, CDlgUniteAnalysis::kDeleteColumnCommand, 0);
    rows = Shown();
    ASSERT_EQ(rows[0].size(), 13u);
    EXPECT_EQ(window.Columns()[0].id, 11225);
    for (const auto& row : window.Rows())
        EXPECT_EQ(row.cells.size(), 13u);
}

TEST_F(DlgUniteAnalysisTest, AHeaderClickSortsDescendingByTextThenAscendingAndKeepsPositionsShown)
{
    WriteText(CDlgUniteAnalysis::PairFilePath(),
              "[0]\r\nA-Type=4353\r\nA-Code=600000\r\n[1]\r\nA-Type=4353\r\nA-Code=600001\r\n"
              "[2]\r\nA-Type=4353\r\nA-Code=600002\r\n");
    AddFinance("600000", 10, 1);
    AddFinance("600001", 9, 1);
    AddFinance("600002", 100, 1);
    CDlgUniteAnalysis& window = Open();
    const auto totals = [&] {
        std::vector<std::string> column;
        for (const auto& row : Shown())
            column.push_back(row[kTotal].substr(0, row[kTotal].find('.')));
        return column;
    };
    window.SortByColumn(static_cast<int>(kTotal));
    // As text: "9..." after "1..." in the byte order.
    EXPECT_EQ(totals(), (std::vector<std::string>{"9", "100", "10"}));
    window.SortByColumn(static_cast<int>(kTotal));
    EXPECT_EQ(totals(), (std::vector<std::string>{"10", "100", "9"}));
    // Each row knows the index it is shown at, which a double click names.
    for (size_t i = 0; i < window.Rows().size(); ++i) {
        EXPECT_EQ(window.Rows()[i].position, static_cast<int>(i));
        EXPECT_EQ(window.Rows()[i].cells[kTotal], CString(Shown()[i][kTotal].c_str()));
    }
}

}  // namespace
