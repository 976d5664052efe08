// The stock calculator driven through its fields and buttons: the trade
// figures and the ex-rights price as a table, the reset, and the fee rate
// and minimum fee kept in the profile from one window to the next.

#include <gtest/gtest.h>

#include <string>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "platform/window/WinApp.h"
#include "settings/tools/DlgInvestCalc.h"
#include "tests/support/PrivateProfile.h"

namespace {

// Creates the application object once and points it at a private profile before the first test
// reads or writes its settings there.
CWinApp& App()
{
    static CWinApp app("DlgInvestCalcTest");
    static const bool placed = (testing_support::UsePrivateProfile(app), true);
    (void)placed;
    return app;
}

using Dlg = CDlgInvestCalc;

struct Entry {
    int id;
    const char* text;
};

// A table row: the texts to enter, and the fields to compare after calculating. Fields left out of
// entries keep what the new window shows, including the default rate and minimum fee.
struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<Entry> expected;
};

class DlgInvestCalcTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Both saved entries are removed, so every window opens with rate 5.5 and minimum 10
        // whatever an earlier test left behind.
        App().WriteProfileString("UserData", "PoundAge", nullptr);
        App().WriteProfileString("UserData", "MinPound", nullptr);
    }
    void TearDown() override
    {
        // A window that a test has already closed has cleared m_window through the callback, so
        // just one that is still open is closed here.
        if (m_window && ::IsWindow(m_window->m_hWnd))
            m_window->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    Dlg& Open()
    {
        // The window is modeless and destroys its own object when it closes, so nothing here
        // deletes it. The callback clears the pointer, and comparing it first keeps an older
        // window from clearing a newer one.
        m_window = new Dlg(nullptr, [this](Dlg* gone) {
            if (m_window == gone)
                m_window = nullptr;
        });
        EXPECT_TRUE(::IsWindow(m_window->m_hWnd));
        return *m_window;
    }
    static std::string Text(Dlg& d, int id)
    {
        CString text;
        d.GetDlgItemText(id, text);
        return text.GetString();
    }
    static void Enter(Dlg& d, const std::vector<Entry>& entries)
    {
        for (const Entry& e : entries)
            d.SetDlgItemText(e.id, e.text);
    }
    Dlg* m_window = nullptr;
};

TEST_P(DlgInvestCalcTest, TheCalculateButtonShowsTheFigures)
{
    Dlg& d = Open();
    Enter(d, GetParam().entries);
    // IDOK calculates and leaves the window open, so the results can be read straight from its
    // fields.
    d.SendMessage(WM_COMMAND, IDOK, 0);
    for (const Entry& e : GetParam().expected)
        EXPECT_EQ(Text(d, e.id), e.text) << "field " << e.id;
}

// At 5.5 per mille, buying for 10000 costs 55 and selling for 11000 costs 60.5, so the profit is
// 1000 - 115.5 = 884.5, or 8.80 percent of 10055. Break-even is 10055 / (1000 × 0.9945) = 10.111.
// A hundred shares would owe 5.5 and pay 10 instead, giving (1010 + 10) / 100 = 10.2. The
// ex-rights price is (10 - 0.5 + 0.2 × 5) / (1 + 0.3 + 0.2) = 7.
INSTANTIATE_TEST_SUITE_P(
    Figures, DlgInvestCalcTest,
    ::testing::Values(
        // Defaults: rate 5.5 per mille, minimum 10. The break-even's selling
        // fee (55.6) is above the minimum, so it is the proportional price.
        Case{"ThousandSharesFromTenToEleven",
             {{Dlg::kQuantity, "1000"}, {Dlg::kBuyPrice, "10"}, {Dlg::kSellPrice, "11"}},
             {{Dlg::kInvested, "10055.000"}, {Dlg::kReturned, "10939.500"}, {Dlg::kTotalFee, "115.500"},
              {Dlg::kProfit, "884.500"}, {Dlg::kRatio, "8.80%"}, {Dlg::kBreakEven, "10.111"}}},
        // Both fees fall to the minimum, which the break-even spreads.
        Case{"HundredSharesPayTheMinimum",
             {{Dlg::kQuantity, "100"}, {Dlg::kBuyPrice, "10"}, {Dlg::kSellPrice, "10"}},
             {{Dlg::kInvested, "1010.000"}, {Dlg::kTotalFee, "20.000"}, {Dlg::kBreakEven, "10.200"}}},
        // An empty trade pays no minimum: nothing invested, nothing lost.
        Case{"NoSharesPayNoFee",
             {{Dlg::kQuantity, "0"}, {Dlg::kBuyPrice, "10"}, {Dlg::kSellPrice, "11"}},
             {{Dlg::kBreakEven, "0.000"}, {Dlg::kInvested, "0.000"}, {Dlg::kReturned, "0.000"},
              {Dlg::kTotalFee, "0.000"}, {Dlg::kProfit, "0.000"}, {Dlg::kRatio, "0.000"}}},
        // Shares bought but no sale price yet: only the buying side pays.
        Case{"NoSalePriceChargesOnlyTheBuy",
             {{Dlg::kQuantity, "100"}, {Dlg::kBuyPrice, "10"}, {Dlg::kSellPrice, "0"}},
             {{Dlg::kInvested, "1010.000"}, {Dlg::kReturned, "0.000"}, {Dlg::kTotalFee, "10.000"}}},
        Case{"NothingInvestedGivesNoRatio",
             {{Dlg::kQuantity, "0"}, {Dlg::kMinimumFee, "0"}},
             {{Dlg::kInvested, "0.000"}, {Dlg::kRatio, "0.000"}}},
        Case{"ExRightsOfBonusRightsAndDividend",
             {{Dlg::kBasePrice, "10"}, {Dlg::kDividend, "0.5"}, {Dlg::kBonus, "0.3"}, {Dlg::kRightsShares, "0.2"},
              {Dlg::kRightsPrice, "5"}},
             {{Dlg::kExRights, "7.000"}}},
        Case{"AnotherRateFromTheCombo",
             {{Dlg::kRate, "1.5"}, {Dlg::kMinimumFee, "0"}, {Dlg::kQuantity, "1000"}, {Dlg::kBuyPrice, "10"},
              {Dlg::kSellPrice, "10"}},
             {{Dlg::kTotalFee, "30.000"}, {Dlg::kProfit, "-30.000"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A separate suite for tests that need the window helpers but no table row. GetParam must not be
// called in them, as they run without a parameter.
class DlgInvestCalcUseTest : public DlgInvestCalcTest {};

TEST_F(DlgInvestCalcUseTest, ResetClearsTheTradeButKeepsTheCodeAndTheRate)
{
    Dlg& d = Open();
    Enter(d, {{Dlg::kCode, "600000"}, {Dlg::kRate, "7.5"}, {Dlg::kQuantity, "1000"}, {Dlg::kBuyPrice, "10"},
              {Dlg::kSellPrice, "11"}, {Dlg::kBasePrice, "10"}});
    // Calculating first gives the result fields real figures, so the zeros after the reset are a
    // change.
    d.SendMessage(WM_COMMAND, IDOK, 0);
    d.SendMessage(WM_COMMAND, Dlg::kReset, 0);
    EXPECT_EQ(Text(d, Dlg::kCode), "600000");
    EXPECT_EQ(Text(d, Dlg::kRate), "7.5");
    // The reset puts the minimum fee at 0, not back at its default of 10, while the rate stays as
    // entered.
    EXPECT_EQ(Text(d, Dlg::kMinimumFee), "0");
    EXPECT_EQ(Text(d, Dlg::kInvested), "0.000");
    EXPECT_EQ(Text(d, Dlg::kExRights), "0.000");
}

TEST_F(DlgInvestCalcUseTest, TheRateAndMinimumOutliveTheWindowAndNothingElseDoes)
{
    {
        Dlg& d = Open();
        EXPECT_EQ(Text(d, Dlg::kRate), "5.5") << "the default rate";
        EXPECT_EQ(Text(d, Dlg::kMinimumFee), "10");
        Enter(d, {{Dlg::kRate, "6.5"}, {Dlg::kMinimumFee, "5"}, {Dlg::kQuantity, "300"}});
        // Closing the window is what saves the rate and the minimum fee. The reference d refers to
        // a destroyed object from here on, and the inner block keeps it out of later use.
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        ASSERT_EQ(m_window, nullptr) << "closing destroys the window and its object";
    }
    // The profile holds the fee with three decimals, while the field of the next window shows it
    // as a plain 5.
    EXPECT_EQ(App().GetProfileString("UserData", "MinPound"), "5.000");
    Dlg& again = Open();
    EXPECT_EQ(Text(again, Dlg::kRate), "6.5");
    EXPECT_EQ(Text(again, Dlg::kMinimumFee), "5");
    EXPECT_EQ(Text(again, Dlg::kQuantity), "0");
}

TEST_F(DlgInvestCalcUseTest, TheWizardsChoiceFillsTheCode)
{
    Dlg& d = Open();
    DragDataRecord record;
    record.Reset();
    StockCode code;
    code.Set(0x1101, "600519");
    record.SetStock(&code);
    // The payload is sent under a type tag, and the call returns after the window has handled it,
    // so a record on the stack is enough.
    tidemark::window::SendPayload<drag::SelectStock>(d.m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
    EXPECT_EQ(Text(d, Dlg::kCode), "600519");
    d.SendMessage(RWM_COMPILE_DRAG_DATA, 0, 0);
    EXPECT_EQ(Text(d, Dlg::kCode), "600519") << "a null record is ignored";
    // The wizard's formula lines reach the same window with their formula,
    // never a stock record.
    CExpression formula;
    // The same message number carries different payloads. The window has to tell them apart by
    // type before reading one, or it would take the formula's memory for a stock record.
    formula.SetName("MACD");
    tidemark::window::SendPayload<drag::FormulaToViews>(d.m_hWnd, RWM_COMPILE_DRAG_DATA, &formula);
    EXPECT_EQ(Text(d, Dlg::kCode), "600519") << "a formula is no stock";
}

}  // namespace
