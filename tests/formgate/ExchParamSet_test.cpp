// The optimisation ranges dialog: what it shows of each parameter, the run
// count it works out as the user edits, and its refusal of more than 10000
// runs.

#include <gtest/gtest.h>

#include <string>

#include "formgate/tools/backtest/DlgExchParamSet.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

using tidemark::testing::DialogDriver;

// One row of the dialog as a test writes it: the range to try, its step, and a flag that is 'y'
// for a parameter taking part in the optimisation and 'n' for one left out.
struct Param {
    const char* name;
    double minimum;
    double maximum;
    double step;
    char flag;
};

// Builds the set a test hands to the dialog. The flags lie in an array beside the entries, so
// entry i and flag i must be filled with the same index.
ExchOptimizeSet SetOf(std::initializer_list<Param> params)
{
    ExchOptimizeSet set;
    set.Allocate(static_cast<int32_t>(params.size()));
    set.count = static_cast<int32_t>(params.size());
    int i = 0;
    for (const Param& p : params) {
        ExchOptimizeParam* entry = set.Entry(i);
        entry->SetName(p.name);
        entry->minimum = p.minimum;
        entry->maximum = p.maximum;
        entry->step = p.step;
        set.flags[static_cast<size_t>(i)] = p.flag;
        ++i;
    }
    return set;
}

// What the dialog showed before the script touched it. The members stay empty or false if the
// dialog never opens.
struct Seen {
    std::string runs;
    std::string step;
    bool rowVisible[4] = {};
};

// Opens the dialog on the set, notes what it shows, runs the script, and
// answers the dialog's result.
INT_PTR RunDialog(ExchOptimizeSet& set, Seen& seen, const std::function<void(DialogDriver&)>& script)
{
    // The GUI must be up and the handler registered before DoModal, which returns only once the
    // dialog has closed. Each script therefore has to end the dialog itself.
    formgate_test::EnsureGui();
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        seen.runs = d.Text(CDlgExchParamSet::IDC_RUNS);
        seen.step = d.Text(40013);
        // Reads each control's own style bit, which does not depend on its parent being visible as
        // IsWindowVisible would.
        for (int row = 0; row < 4; ++row)
            seen.rowVisible[row] = (::GetWindowLongA(d.Item(7082 + row), GWL_STYLE) & WS_VISIBLE) != 0;
        script(d);
    });
    CDlgExchParamSet dialog(&set, nullptr);
    return dialog.DoModal();
}

TEST(ExchParamSet, AZeroStepShowsAFifthOfTheWidthAndTheRunsFollowTheEdits)
{
    // The stored step of 0 is shown as 2, and 5 to 50 by 2 gives 22 whole steps plus the start, 23
    // runs. With step 5 it is 45 / 5 + 1 = 10.
    ExchOptimizeSet set = SetOf({{"N", 5, 50, 0, 'y'}});
    Seen seen;
    std::string afterEdit;
    const INT_PTR result = RunDialog(set, seen, [&](DialogDriver& d) {
        d.SetText(40013, "5");
        // Read before confirming, so the count must follow the edit itself.
        afterEdit = d.Text(CDlgExchParamSet::IDC_RUNS);
        d.Click(CDlgExchParamSet::IDC_CONFIRM);
    });
    EXPECT_EQ(seen.step, "2");
    EXPECT_EQ(seen.runs, "总共要进行23次计算");
    EXPECT_EQ(afterEdit, "总共要进行10次计算");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(set.Entry(0)->step, 5.0);
}

TEST(ExchParamSet, RunCountsAtTheLimitAndPastIt)
{
    const struct {
        double maximum;  // 1..maximum step 1 for each of two parameters
        bool accepted;
    } cases[] = {{100, true}, {101, false}};
    for (const auto& c : cases) {
        // 100 x 100 = 10000; 101 x 100 = 10100.
        ExchOptimizeSet set = SetOf({{"A", 1, c.maximum, 1, 'y'}, {"B", 1, 100, 1, 'y'}});
        Seen seen;
        tidemark::testing::MessageBoxSeen box;
        // The box comes up inside the confirm click, so its answer has to be waiting before the
        // dialog runs.
        if (!c.accepted)
            tidemark::testing::AnswerNextMessageBox(IDOK, &box);
        const INT_PTR result = RunDialog(set, seen, [&](DialogDriver& d) {
            d.Click(CDlgExchParamSet::IDC_CONFIRM);
            // A refused confirm leaves the dialog open, and this step then ends it with IDCANCEL.
            // An accepted one has already settled on IDOK.
            d.Then([](DialogDriver& again) { again.End(IDCANCEL); });
        });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.maximum;
        if (!c.accepted)
            EXPECT_EQ(box.text, "优化计算次数不能大于10000次!\n请您重新设置!");
    }
}

TEST(ExchParamSet, UncheckingEveryRowCountsNothingAndIsAccepted)
{
    ExchOptimizeSet set = SetOf({{"A", 1, 10, 1, 'y'}, {"B", 1, 10, 1, 'y'}});
    Seen seen;
    std::string runs;
    const INT_PTR result = RunDialog(set, seen, [&](DialogDriver& d) {
        d.Check(7082, BST_UNCHECKED);
        d.Check(7083, BST_UNCHECKED);
        runs = d.Text(CDlgExchParamSet::IDC_RUNS);
        d.Click(CDlgExchParamSet::IDC_CONFIRM);
    });
    EXPECT_EQ(seen.runs, "总共要进行100次计算");
    // With no row checked the count is 0, not the 1 an empty product would give.
    EXPECT_EQ(runs, "总共要进行0次计算");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(set.SelectedCount(), 0);
}

TEST(ExchParamSet, OnlyTheFirstFourParametersAreOfferedAndNoneGivesTheNotice)
{
    // All flags are 'n', so the rows must show for unselected parameters too.
    ExchOptimizeSet five = SetOf({{"A", 1, 2, 1, 'n'}, {"B", 1, 2, 1, 'n'}, {"C", 1, 2, 1, 'n'}, {"D", 1, 2, 1, 'n'},
                                  {"E", 1, 2, 1, 'n'}});
    Seen seen;
    RunDialog(five, seen, [](DialogDriver& d) { d.End(IDCANCEL); });
    for (bool visible : seen.rowVisible)
        EXPECT_TRUE(visible);

    ExchOptimizeSet none;
    Seen empty;
    const INT_PTR result = RunDialog(none, empty, [](DialogDriver& d) { d.Click(CDlgExchParamSet::IDC_CONFIRM); });
    // The notice takes the place of the run count in the same control, and confirming is still
    // accepted.
    EXPECT_EQ(empty.runs, "无参数，无法进行优化设置!");
    EXPECT_FALSE(empty.rowVisible[0]);
    EXPECT_EQ(result, IDOK);
}

TEST(ExchParamSet, OpeningCountsAsAChangeAndCancelKeepsTheCallersSet)
{
    ExchOptimizeSet set = SetOf({{"N", 5, 50, 0, 'y'}});
    formgate_test::EnsureGui();
    // Registered here and not through RunDialog, because the dialog object is needed after DoModal
    // to ask Changed.
    tidemark::testing::OnNextDialog([](DialogDriver& d) {
        d.SetText(40011, "7");
        d.Click(IDCANCEL);
    });
    CDlgExchParamSet dialog(&set, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(set.Entry(0)->minimum, 5.0);
    // The step shown in place of 0 must not reach the caller's set on cancel either.
    EXPECT_EQ(set.Entry(0)->step, 0.0);
}

}  // namespace
