// The back-test's own windows over an engine: the result window on an
// engine without runs, the close page's values as the engine gets them, the
// market page's ranges whose stocks join the test, and the method page's
// parameter wizard and usage text of a picked formula.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "formgate/editor/DlgFormulaNote.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/backtest/DlgSingleExchCalcResult.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchPageClose.h"
#include "formgate/tools/backtest/ExchPageMarket.h"
#include "formgate/tools/backtest/ExchPageMethod.h"
#include "formgate/wizard/EditEidolon.h"
#include "formgate/wizard/ParamSpinEdit.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/ScreeningRecords.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

TEST(BacktestWindows, TheResultWindowOpensOnAnEngineWithoutRuns)
{
    formgate_test::EnsureGui();
    CExchCalcMain engine;
    CDlgSingleExchCalcResult window(nullptr);
    EXPECT_EQ(window.Bind(&engine, 0), 0);
    window.ShowItem(0);
    EXPECT_EQ(window.TabText(), "摘要");
    window.DestroyWindow();
}

// The close page's check and what reaches the engine: a take-profit of 0.5 %
// passes the check and is kept as 0.5, not cut to 0.
TEST(BacktestWindows, TheClosePageKeepsFractionsAndRefusesWhatItsChecksRefuse)
{
    formgate_test::EnsureGui();
    formgate_test::CTestHostWnd parent;
    ASSERT_TRUE(parent.CreateHost());
    CExchCalcMain engine;
    CurrentTestEngine() = &engine;
    const struct {
        bool target;
        const char* periods;
        bool profit;
        const char* percent;
        const char* message;  // empty: accepted
    } cases[] = {
        {true, "20", true, "0.5", ""},
        {true, "", false, "10", "平仓周期不能为空"},
        {true, "0", false, "10", "平仓周期必须大于0"},
        {false, "20", true, "0", "目标利润止赢必须大于0"},
        {false, "20", false, "10", "平仓条件不能为空"},
    };
    for (const auto& c : cases) {
        CExchPageClose page(&parent);
        page.AttachSettings(engine.Settings().close);
        ASSERT_TRUE(page.Create(CExchPageClose::IDD, &parent));
        page.CheckDlgButton(CExchPageClose::IDC_TARGET, c.target ? BST_CHECKED : BST_UNCHECKED);
        page.CheckDlgButton(CExchPageClose::IDC_TAKE_PROFIT, c.profit ? BST_CHECKED : BST_UNCHECKED);
        page.SetDlgItemText(CExchPageClose::IDC_TARGET_PERIODS, c.periods);
        page.SetDlgItemText(CExchPageClose::IDC_PROFIT_PERCENT, c.percent);
        tidemark::testing::MessageBoxSeen seen;
        const bool refused = *c.message != '\0';
        if (refused)
            tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
        EXPECT_EQ(page.OnKillActive(1), refused ? FALSE : TRUE) << c.periods << " " << c.percent;
        EXPECT_EQ(seen.text, c.message);
        page.DestroyWindow();
    }
    EXPECT_FLOAT_EQ(engine.Settings().close.takeProfitPercent, 0.5F);
    EXPECT_EQ(engine.Settings().close.takeProfitRule, 1);
    CurrentTestEngine() = nullptr;
    parent.DestroyWindow();
}

// The host's range picker hands the market page a range (codes 1 and 3
// through the sheet); leaving the page forward asks the host for the range's
// stocks (code 67) and appends those the test does not hold yet.
TEST(BacktestWindows, TheMarketPageAddsTheStocksOfItsRangesOnce)
{
    formgate_test::EnsureGui();
    CStockInfo listed;
    listed.m_code.Set(0x1201, "000001");
    CStockInfo other;
    other.m_code.Set(0x1101, "600000");
    formgate_test::CTestHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    SetFormgateHostWindow(host.m_hWnd);
    CPtrArray rangeStocks;
    rangeStocks.Add(&listed);
    rangeStocks.Add(&other);
    std::vector<std::string> askedRanges;
    host.onCompileData = [&](WPARAM code, LPARAM data) -> LRESULT {
        if (code == COMPILE_DATA_FIND_STOCK)
            return reinterpret_cast<LRESULT>(&listed);
        if (code != 67)
            return 0;
        for (void* entry : *reinterpret_cast<const CPtrArray*>(data))
            askedRanges.emplace_back(static_cast<const StockRangeItem*>(entry)->name.GetString());
        return reinterpret_cast<LRESULT>(&rangeStocks);
    };
    CExchCalcMain engine;
    engine.Settings().market.stocks.clear();
    CurrentTestEngine() = &engine;

    CExchPageMarket page(&host);
    page.AttachSettings(engine.Settings().market);
    ASSERT_TRUE(page.Create(CExchPageMarket::IDD, &host));
    const auto toPage = [&](WPARAM code, LPARAM data) {
        return page.SendMessage(GetFormulaMessages().compileData, code, data);
    };
    // Without ranges the host is not asked.
    ASSERT_TRUE(page.OnKillActive(1));
    EXPECT_TRUE(askedRanges.empty());
    ASSERT_EQ(engine.Settings().market.stocks.size(), 1U);

    StockRangeItem range;
    range.name = "上证Ａ股";
    range.code = 0x1101;
    CPtrArray picked;
    picked.Add(&range);
    toPage(SCREEN_NOTIFY_SET_RANGES, reinterpret_cast<LPARAM>(&picked));
    CString names;
    page.GetDlgItemText(CExchPageMarket::IDC_GROUP_NAMES, names);
    EXPECT_EQ(names, "上证Ａ股,");
    const auto* given = reinterpret_cast<const CPtrArray*>(toPage(SCREEN_NOTIFY_GET_RANGES, 0));
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->GetSize(), 1);

    ASSERT_TRUE(page.OnKillActive(1));
    EXPECT_EQ(askedRanges, std::vector<std::string>{"上证Ａ股"});
    const std::vector<CStockInfo*> expected{&listed, &other};
    EXPECT_EQ(engine.Settings().market.stocks, expected);
    page.DestroyWindow();
    CurrentTestEngine() = nullptr;
    SetFormgateHostWindow(nullptr);
    host.DestroyWindow();
}

// A formula picked on the method page (the picker's 0x468 notice): its
// parameters come up in the page's wizard, one field each, and the usage
// window, when it stands on the screen, shows the formula's usage.
TEST(BacktestWindows, TheMethodPageShowsThePickedFormulasParametersAndUsage)
{
    formgate_test::EnsureGui();
    formgate_test::CTestHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    // The formula outlives the engine, whose end writes its settings, the formula's name among them.
    CExpression formula;
    CExchCalcMain engine;
    CurrentTestEngine() = &engine;
    formula.SetName(CString("MACROSS"));
    formula.SetType(4);
    formula.SetDescription(CString("两条均线交叉"));
    for (const auto& [name, value] : {std::pair{"N", 5.0}, std::pair{"M", 20.0}}) {
        auto* param = new CNumericValue;
        param->SetValue(value);
        param->SetMinimum(1);
        param->SetMaximum(100);
        formula.AddParameter(CString(name), param);
    }
    CDlgFormulaNote* usage = CDlgFormulaNote::GetUsageDlg(&host);
    ASSERT_NE(usage, nullptr);

    CExchPageMethod page(&host);
    page.AttachSettings(engine.Settings().method);
    ASSERT_TRUE(page.Create(CExchPageMethod::IDD, &host));
    page.ShowWindow(SW_SHOW);
    constexpr UINT kFormulaOpen = 0x468;
    // A hidden usage window is left as it is.
    usage->ShowWindow(SW_HIDE);
    usage->SetWindowText("before");
    page.SendMessage(kFormulaOpen, 0x800000, reinterpret_cast<LPARAM>(&formula));
    CString caption;
    usage->GetWindowText(caption);
    EXPECT_EQ(caption, "before");
    CEditEidolon* wizard = page.Wizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->IsWindowVisible());
    ASSERT_EQ(wizard->GetEditCount(), 2);
    // The prompt's heading, then N and M.
    ASSERT_EQ(wizard->GetRowCount(), 3);
    EXPECT_EQ(wizard->GetRow(1).edit, wizard->GetEdit(0));
    EXPECT_EQ(wizard->GetRow(2).edit, wizard->GetEdit(1));
    EXPECT_TRUE(wizard->GetEdit(1)->IsWindowVisible());

    usage->ShowWindow(SW_SHOW);
    page.SendMessage(kFormulaOpen, 0x800000, reinterpret_cast<LPARAM>(&formula));
    usage->GetWindowText(caption);
    EXPECT_EQ(caption, "MACROSS指标用法");
    // Any other notice forgets the formula and hides the wizard.
    page.SendMessage(kFormulaOpen, 0, 0);
    EXPECT_FALSE(wizard->IsWindowVisible());
    EXPECT_EQ(page.Method().formula, nullptr);

    page.DestroyWindow();
    CDlgFormulaNote::DestroyInstances();
    CurrentTestEngine() = nullptr;
    host.DestroyWindow();
}

}  // namespace
