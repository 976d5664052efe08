// 设置更改 of the analysis reports, run modally and driven by scripts: what
// counts as a change (dates, exact ex-rights, ranges in or out of order), a
// start after the end refused, the single-date form with one picker, and the
// road from a report's 时间股票设置 to its new period.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/startup/RegisteredMessages.h"
#include "frames/CalcHost.h"
#include "platform/controls/CommCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "reports/analysis/GridTechSortResult.h"
#include "settings/tools/DlgSelDatetime.h"
#include "tests/support/PrivateProfile.h"

namespace tt = tidemark::testing;

namespace {

// Each test queues a script with tt::OnNextDialog, and DoModal then hands that script a driver for
// the open dialog. What the script reads goes into locals that are checked once DoModal has
// returned. The dialog gets pointers to the test's own ReportPeriod and range vector, so changes
// are looked for in those same objects. A table of cases covers what counts as a change, and
// single tests on the same fixture cover refusal, layout and the report's command. The application
// object is built on the first call and shared by the tests after it.
CWinApp& App()
{
    static CWinApp app("DlgSelDatetimeTest");
    // The comma expression turns the call into a static initialiser, so the profile is set up
    // once, after app is constructed, however many tests call App().
    static const bool placed = (testing_support::UsePrivateProfile(app), true);
    (void)placed;
    return app;
}

using Dlg = CDlgSelDatetime;

// Splits a yyyymmdd number for the control: 20240428 gives year 2024, month 202404 % 100 = 4 and
// day 28.
void Pick(tt::DialogDriver& d, int id, int32_t date)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date / 10000);
    time.wMonth = static_cast<WORD>(date / 100 % 100);
    time.wDay = static_cast<WORD>(date % 100);
    ::SendMessageA(d.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

// The reverse of Pick: year 2024, month 1 and day 30 come back as 20240130.
int32_t Picked(tt::DialogDriver& d, int id)
{
    SYSTEMTIME time{};
    ::SendMessageA(d.Item(id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    return time.wYear * 10000 + time.wMonth * 100 + time.wDay;
}

// One row of the table. The periods are written as options, end date, days before the end; 0 days
// is the single-date form.
struct Case {
    const char* name;
    ReportPeriod period;
    std::function<void(tt::DialogDriver&)> edit;
    INT_PTR result;
    ReportPeriod after;
    std::vector<const char*> rangesAfter;
};

const std::vector<StockRangeItem> kRanges{{"上证A股", 0x1101}, {"深证A股", 0x1201}};

class DlgSelDatetimeTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { App(); }
    // Drops a script or message-box answer that a failed test left unused, so that it cannot act
    // on the next test's dialog.
    void TearDown() override { tt::ClearPendingHooks(); }
};

// The script clicks OK in every case, so an IDCANCEL result comes from the dialog finding nothing
// changed.
TEST_P(DlgSelDatetimeTest, OkEndsWithIdokOnlyForAChange)
{
    const Case& c = GetParam();
    ReportPeriod period = c.period;
    // A copy, because the dialog may rewrite the ranges and kRanges serves the other cases too.
    std::vector<StockRangeItem> ranges = kRanges;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The untouched cases have an empty function, and calling one would throw
        // std::bad_function_call.
        if (c.edit)
            c.edit(d);
        d.Click(IDOK);
    });
    EXPECT_EQ(Dlg(nullptr, &period, &ranges).DoModal(), c.result);
    EXPECT_EQ(period.endDate, c.after.endDate);
    EXPECT_EQ(period.days, c.after.days);
    EXPECT_EQ(period.options, c.after.options);
    // The names are compared after IDCANCEL as well: the reordered ranges are written back
    // although order does not count as a change.
    std::vector<std::string> names;
    for (const StockRangeItem& item : ranges)
        names.push_back(item.name.GetString());
    EXPECT_EQ(names, std::vector<std::string>(c.rangesAfter.begin(), c.rangesAfter.end()));
}

// The list holds addresses of the by-value copy. They stay valid during the message because
// SendMessage returns only after it is handled.
void PickRanges(tt::DialogDriver& d, std::vector<StockRangeItem> items)
{
    CPtrArray list;
    for (StockRangeItem& item : items)
        list.Add(&item);
    ::SendMessageA(d.hwnd(), RWM_COMPILE_DATA, 1, reinterpret_cast<LPARAM>(&list));
}

// The start is stored as a distance from the end: from 28 April to 10 May is 2 + 10 = 12 days,
// hence 12 in AnotherStartAcrossAMonth.
INSTANTIATE_TEST_SUITE_P(
    Changes, DlgSelDatetimeTest,
    ::testing::Values(
        Case{"UntouchedIsNoChange", {0x20, 20240510, 30}, {}, IDCANCEL, {0x20, 20240510, 30},
             {"上证A股", "深证A股"}},
        // The box shows the stored choice: an unticked report stays unticked.
        Case{"UntouchedWithoutExactRightsIsNoChange", {0, 20240510, 0}, {}, IDCANCEL, {0, 20240510, 0},
             {"上证A股", "深证A股"}},
        Case{"ExactRightsTicked", {0, 20240510, 0}, [](tt::DialogDriver& d) { d.Check(Dlg::kExactRights); }, IDOK,
             {0x20, 20240510, 0}, {"上证A股", "深证A股"}},
        Case{"AnotherStartAcrossAMonth", {0, 20240510, 30},
             [](tt::DialogDriver& d) { Pick(d, Dlg::kStartDate, 20240428); }, IDOK, {0, 20240510, 12},
             {"上证A股", "深证A股"}},
        Case{"AnotherEndOfASingleDate", {0, 20240510, 0}, [](tt::DialogDriver& d) { Pick(d, Dlg::kEndDate, 20240506); },
             IDOK, {0, 20240506, 0}, {"上证A股", "深证A股"}},
        Case{"TheSameRangesInAnotherOrder", {0, 20240510, 0},
             [](tt::DialogDriver& d) { PickRanges(d, {{"深证A股", 0x1201}, {"上证A股", 0x1101}}); }, IDCANCEL,
             {0, 20240510, 0}, {"深证A股", "上证A股"}},
        Case{"OneRangeMore", {0, 20240510, 0},
             [](tt::DialogDriver& d) {
                 // Two of the three are already held, so the added one alone makes this a change.
                 PickRanges(d, {{"上证A股", 0x1101}, {"深证A股", 0x1201}, {"自选板块", -1}});
             },
             IDOK, {0, 20240510, 0}, {"上证A股", "深证A股", "自选板块"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Gives the plain tests a suite name of their own with the same set-up. They have no parameter, so
// GetParam must not be called in them.
class DlgSelDatetimeUseTest : public DlgSelDatetimeTest {};

TEST_F(DlgSelDatetimeUseTest, APeriodShowsBothDatesAndRefusesAStartAfterTheEnd)
{
    ReportPeriod period{0, 20240301, 31};
    std::vector<StockRangeItem> ranges = kRanges;
    int32_t start = 0, end = 0;
    std::string label;
    bool startShown = false;
    tt::MessageBoxSeen refusal;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        start = Picked(d, Dlg::kStartDate);
        end = Picked(d, Dlg::kEndDate);
        label = d.Text(Dlg::kRangeLabel);
        // Reads the control's own style bit; IsWindowVisible would also depend on its parents.
        startShown = (::GetWindowLongA(d.Item(Dlg::kStartDate), GWL_STYLE) & WS_VISIBLE) != 0;
        Pick(d, Dlg::kStartDate, 20240302);
        // Queued before the click, because the box opens while the click is being handled.
        tt::AnswerNextMessageBox(IDOK, &refusal);
        d.Click(IDOK);
        // The refused OK has not ended the dialog, so without this DoModal would not return.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Dlg(nullptr, &period, &ranges).DoModal(), IDCANCEL) << "the refused OK leaves the dialog open";
    EXPECT_EQ(start, 20240130) << "31 days before 1 March of a leap year";
    EXPECT_EQ(end, 20240301);
    EXPECT_TRUE(startShown);
    EXPECT_EQ(label, "上证A股,深证A股");
    EXPECT_EQ(refusal.text, "起始时间设置错误。");
    EXPECT_EQ(refusal.caption, "提示");
    EXPECT_EQ(period.days, 31) << "the refused length is not stored";
}

TEST_F(DlgSelDatetimeUseTest, ASingleDateShowsOnePickerWhere从Stands)
{
    ReportPeriod period{0, 20240510, 0};
    std::vector<StockRangeItem> ranges;
    // Both start as true, the opposite of what is expected, so a script that never ran fails the
    // test.
    bool startShown = true, fromShown = true;
    RECT from{}, end{};
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        startShown = (::GetWindowLongA(d.Item(Dlg::kStartDate), GWL_STYLE) & WS_VISIBLE) != 0;
        fromShown = (::GetWindowLongA(d.Item(Dlg::kFrom), GWL_STYLE) & WS_VISIBLE) != 0;
        ::GetWindowRect(d.Item(Dlg::kFrom), &from);
        ::GetWindowRect(d.Item(Dlg::kEndDate), &end);
        d.Click(IDCANCEL);
    });
    Dlg(nullptr, &period, &ranges).DoModal();
    EXPECT_FALSE(startShown);
    EXPECT_FALSE(fromShown);
    // A hidden window keeps its rectangle, so the label can still be measured; the picker sits at
    // its left edge, 3 pixels higher.
    EXPECT_EQ(end.left, from.left);
    EXPECT_EQ(end.top, from.top - 3);
}

// 时间股票设置 of the technical sort: the report's start date goes to the
// dialog as days before its end and comes back a date; the new period
// shows in the report's date text.
TEST_F(DlgSelDatetimeUseTest, TheReportsCommandOpensItAndTakesTheNewPeriod)
{
    InstallReportPeriodSettings();
    CGridTechSortResult report;
    report.Request().date = 20240510;
    // Here days holds a date, not a count: 20240410 lies 30 days before the end, and the script's
    // 20240425 lies 15 days before it.
    report.Request().days = 20240410;
    int32_t start = 0;
    std::string caption;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        start = Picked(d, Dlg::kStartDate);
        Pick(d, Dlg::kStartDate, 20240425);
        d.Check(Dlg::kExactRights);
        d.Click(IDOK);
    });
    report.OnSettingsCommand(30130);
    EXPECT_EQ(caption, "设置更改");
    EXPECT_EQ(start, 20240410);
    EXPECT_EQ(report.Request().days, 20240425);
    EXPECT_EQ(report.Request().date, 20240510);
    EXPECT_EQ(report.Request().flags & 0x20, 0x20);
    // The start month is written without a leading zero and the end month with one.
    EXPECT_EQ(std::string(report.GetBarText(kBarDateText).GetString()), "时间：从2024年4月25日 到 2024年05月10日");
}

}  // namespace
