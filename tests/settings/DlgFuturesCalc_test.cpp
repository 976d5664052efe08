// The futures calculator on a "FuturesCalc.ini" of the test's own: a trade's
// figures long and short with either fee kind, the file's malformed and
// long values, and the fee settings dialog's add, delete and refused input.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/IniAccess.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/DlgFuturesCalc.h"
#include "tests/support/TempDir.h"

namespace tt = tidemark::testing;
using Calc = CDlgFuturesCalc;
using Setting = CDlgFuturesSetting;

namespace {

// Dialogs need an application object. The function-local static builds it on the first SetUp and
// shares it with the later tests.
CWinApp& App()
{
    static CWinApp app("DlgFuturesCalcTest");
    return app;
}

class DlgFuturesCalcTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override { tt::ClearPendingHooks(); }
    // Binary mode keeps the \r\n pairs exactly as given, and the temporary stream closes the file
    // before the function returns.
    void WriteIni(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
    std::string Read(const char* section, const char* key)
    {
        // The fallback text tells a missing key apart from one that is present but empty.
        return ReadIniStringOr(section, key, "<none>", m_path.c_str()).GetString();
    }
    testing_support::TempDir m_dir;
    // Built from m_dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string m_path = (m_dir.path() / "FuturesCalc.ini").string();
};

// One trade with its settings. The name becomes the test's suffix, system holds the lines of the
// [system] section, and expected lists just the fields worth checking in that case.
struct TradeCase {
    const char* name;
    const char* contract;  // the contract's value in the file
    const char* system;
    std::vector<std::pair<int, const char*>> expected;
};

class FuturesTradeTest : public DlgFuturesCalcTest, public ::testing::WithParamInterface<TradeCase> {};

TEST_P(FuturesTradeTest, TheCalculateButtonShowsTheFigures)
{
    // The contract's six values are margin percent, fee, unit, fee kind, same-day fee and its
    // kind. In "5;2;10;1;0;0" that is 5 percent margin, a fee of 2 per hand and 10 units to the
    // hand.
    WriteIni(std::string("[futures]\r\n铜=") + GetParam().contract + "\r\n[system]\r\n" + GetParam().system);
    std::vector<std::pair<int, std::string>> shown;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(Calc::kOpen, "3000");
        d.SetText(Calc::kClose, "3100");
        d.SetText(Calc::kQuantity, "2");
        d.Click(IDOK);
        // Texts are collected in the order of the expected list, so the loop after the dialog can
        // pair them by index.
        for (const auto& [id, text] : GetParam().expected)
            shown.emplace_back(id, d.Text(id));
        d.Click(IDCANCEL);
    });
    Calc(m_path.c_str()).DoModal();
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].second, GetParam().expected[i].second) << "field " << shown[i].first;
}

// The long trade opens at 3000 × 10 × 2 = 60000 and closes at 62000. Per hand, the fee is 2 × 2
// hands × 2 sides = 8, leaving 1992; per mille it is 122000 × 0.002 = 244, leaving 1756. The net
// rate is 1992 / (3000 + 3100 + 8) = 32.613 percent. The profit and loss prices lie 1 and 2
// percent of the opening price from break-even, 30 and 60, and a short trade swaps their sides.
INSTANTIATE_TEST_SUITE_P(
    Figures, FuturesTradeTest,
    ::testing::Values(
        TradeCase{"LongPerHand", "5;2;10;1;0;0", "Loss=2\r\nminprofit=1\r\nType=0\r\n",
                  {{Calc::kOpenAmount, "60000"}, {Calc::kCloseAmount, "62000"}, {Calc::kOpenMargin, "3000"},
                   {Calc::kCloseMargin, "3100"}, {Calc::kFee, "8"}, {Calc::kNetProfit, "1992"},
                   {Calc::kNetRate, "32.613"}, {Calc::kBreakEven, "3004"}, {Calc::kMinProfitPrice, "3034"},
                   {Calc::kMaxLossPrice, "2944"}}},
        TradeCase{"LongPerMille", "5;2;10;0;0;0", "Type=0\r\n",
                  {{Calc::kFee, "244"}, {Calc::kNetProfit, "1756"}, {Calc::kBreakEven, "3122"}}},
        TradeCase{"ShortLosesWhenThePriceRises", "5;2;10;1;0;0", "Loss=2\r\nminprofit=1\r\nType=1\r\n",
                  {{Calc::kNetProfit, "-2008"}, {Calc::kBreakEven, "2996"}, {Calc::kMinProfitPrice, "2966"},
                   {Calc::kMaxLossPrice, "3056"}}}),
    [](const ::testing::TestParamInfo<TradeCase>& info) { return std::string(info.param.name); });

// Two different refusals: a zero quantity is caught before any calculation, while a file without
// contracts lets the quantity pass and then fails for want of a kind.
TEST_F(DlgFuturesCalcTest, NoQuantityIsRefusedAndNoKindFailsTheCalculation)
{
    WriteIni("[futures]\r\n铜=5;2;10;1;0;0\r\n");
    tt::MessageBoxSeen zero;
    std::string fee;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(Calc::kOpen, "3000");
        d.SetText(Calc::kClose, "3100");
        d.SetText(Calc::kQuantity, "0");
        tt::AnswerNextMessageBox(IDOK, &zero);
        d.Click(IDOK);
        // Reads the net rate, whose untouched "0" shows that the refused click filled in no
        // result.
        fee = d.Text(Calc::kNetRate);
        d.Click(IDCANCEL);
    });
    Calc(m_path.c_str()).DoModal();
    EXPECT_EQ(zero.text, "请输入数量!");
    EXPECT_EQ(fee, "0") << "nothing was calculated";

    // An empty file leaves no contract to calculate with, and the next dialog reads it anew.
    WriteIni("");
    tt::MessageBoxSeen none;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(Calc::kQuantity, "2");
        tt::AnswerNextMessageBox(IDOK, &none);
        d.Click(IDOK);
        d.Click(IDCANCEL);
    });
    Calc(m_path.c_str()).DoModal();
    EXPECT_EQ(none.text, "计算失败");
    EXPECT_EQ(none.caption, "提示");
}

TEST_F(DlgFuturesCalcTest, AShortValueIsSkippedALongOneLoadsAndTheFileIsWrittenBack)
{
    // The first value has five parts, one too few, and is dropped. The second has seven: the extra
    // part is ignored, and 1.9 in the place of a whole number is read as 1.
    WriteIni("[futures]\r\n短=1;2;3;0;5\r\n长=7;0.5;10;1;0.25;1.9;extra\r\n[system]\r\nLoss=1.5\r\nType=1\r\nMarket=0\r\n");
    {
        // The inner block matters: the settings are written back when this object is destroyed,
        // and the reads after the block look at that file.
        FuturesSettings settings(m_path.c_str());
        ASSERT_EQ(settings.Count(), 1);
        const FuturesContract* c = settings.Get(0);
        EXPECT_EQ(c->name, "长");
        EXPECT_FLOAT_EQ(c->marginRate, 7);
        EXPECT_FLOAT_EQ(c->fee, 0.5f);
        EXPECT_FLOAT_EQ(c->unit, 10);
        EXPECT_EQ(c->feeKind, 1);
        EXPECT_FLOAT_EQ(c->t0Fee, 0.25f);
        EXPECT_EQ(c->t0FeeKind, 1);
        EXPECT_FLOAT_EQ(settings.maxLoss, 1.5f);
        EXPECT_EQ(settings.direction, 1);
    }
    // Rewritten in a fixed form: three decimals for the margin and fees, six for the unit, and
    // whole numbers for the two kinds. The extra seventh part is gone.
    EXPECT_EQ(Read("futures", "长"), "7.000;0.500;10.000000;1;0.250;1");
    EXPECT_EQ(Read("futures", "短"), "<none>") << "a value that never loaded is not kept";
    EXPECT_EQ(Read("system", "Loss"), "1.500");
}

TEST_F(DlgFuturesCalcTest, ADeletedKindStaysDeletedAfterTheNextStart)
{
    WriteIni("[futures]\r\n铜=5;2;10;1;0;0\r\n铝=6;3;5;0;0;0\r\n");
    std::string shown;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The settings dialog opens from inside the calculator's hook, so its own hook is
        // registered there, just before the click on kEdit that opens it.
        tt::OnNextDialog([&](tt::DialogDriver& s) {
            s.Click(Setting::kDelete);
            shown = s.Text(Setting::kMargin);
            s.Click(IDOK);
        });
        d.Click(Calc::kEdit);
        d.Click(IDCANCEL);
    });
    Calc(m_path.c_str()).DoModal();
    EXPECT_EQ(shown, "6") << "the next kind shows";
    // Reads the file afresh, as the next start would. The calculator above was a temporary and is
    // already destroyed, so its settings have reached the file.
    FuturesSettings again(m_path.c_str());
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Get(0)->name, "铝");
}

TEST_F(DlgFuturesCalcTest, BadSettingsInputKeepsTheDialogOpenAndChangesNothing)
{
    WriteIni("[futures]\r\n铜=5;2;10;1;0;0\r\n");
    tt::MessageBoxSeen seen;
    std::string caption;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        tt::OnNextDialog([&](tt::DialogDriver& s) {
            EXPECT_EQ(s.Text(Setting::kMargin), "5");
            EXPECT_EQ(s.Text(Setting::kUnit), "10");
            s.SetText(Setting::kMargin, "8");
            // The margin above is valid and the unit is not. Every field has to pass before any is
            // taken over, so the good margin of 8 must be dropped together with the bad unit.
            s.SetText(Setting::kUnit, "1x");
            tt::AnswerNextMessageBox(IDOK, &seen);
            s.Click(IDOK);
            // The caption can still be read after the click on OK, which shows that the refused
            // input did not close the dialog.
            caption = s.Caption();  // still open
            s.Click(IDCANCEL);
        });
        d.Click(Calc::kEdit);
        d.Click(IDCANCEL);
    });
    Calc(m_path.c_str()).DoModal();
    EXPECT_EQ(seen.text, "不合法的手数单位!");
    EXPECT_EQ(caption, "费率设置");
    FuturesSettings again(m_path.c_str());
    EXPECT_FLOAT_EQ(again.Get(0)->marginRate, 5) << "the margin before the bad field was not taken";
}

TEST_F(DlgFuturesCalcTest, AnAddedKindIsAppliedOnOkAndATakenNameIsRefused)
{
    WriteIni("[futures]\r\n铜=5;2;10;1;0;0\r\n");
    tt::MessageBoxSeen taken;
    std::vector<std::string> kinds;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        tt::OnNextDialog([&](tt::DialogDriver& s) {
            // The name already belongs to the loaded kind, so the add is refused with a message
            // and the list keeps a single entry under it.
            s.SetText(Setting::kName, "铜");
            tt::AnswerNextMessageBox(IDOK, &taken);
            s.Click(Setting::kAdd);
            s.SetText(Setting::kName, "大豆");
            s.Click(Setting::kAdd);
            // After a successful add the fields belong to the new kind, so these entries describe
            // 大豆 and leave 铜 as it was. They take effect with OK.
            s.SetText(Setting::kMargin, "12");
            s.SetText(Setting::kFee, "4");
            s.SetText(Setting::kUnit, "10");
            s.Check(Setting::kPerHand);
            s.Click(IDOK);
        });
        d.Click(Calc::kEdit);
        // Read after kEdit has returned, when the settings dialog is closed. The calculator's own
        // list must already show the new kind, behind the one from the file.
        const HWND combo = d.Item(Calc::kKinds);
        for (int i = 0; i < ::SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char text[64] = {};
            ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            kinds.push_back(text);
        }
        d.Click(IDCANCEL);
    });
    Calc(m_path.c_str()).DoModal();
    EXPECT_EQ(taken.text, "对不起，此名称已使用!");
    EXPECT_EQ(kinds, (std::vector<std::string>{"铜", "大豆"}));
    // The per-hand choice is stored as kind 1. The same-day fee was not entered and is written as
    // zero.
    EXPECT_EQ(Read("futures", "大豆"), "12.000;4.000;10.000000;1;0.000;0");
}

}  // namespace
