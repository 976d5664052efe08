// The back-test's own windows over an engine: the result window on an
// engine without runs, and the close page's values as the engine gets them.

#include <gtest/gtest.h>

#include <string>

#include "formgate/tools/backtest/DlgSingleExchCalcResult.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/ExchPageClose.h"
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

}  // namespace
