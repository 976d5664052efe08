// The strength report's day-count dialog run modally and driven by scripts:
// it shows the caller's counts, refuses a count outside its interval's range
// with the interval's message and stays open, and hands the counts back only
// when they changed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/TableParamSetting.h"

namespace tt = tidemark::testing;

namespace {

// Edits in interval order.
constexpr int kEdits[] = {10038, 10039, 10037, 10040, 10041};

// Built on the first call and kept for the rest of the run, so all tests here share one
// application object.
CWinApp& App()
{
    static CWinApp app("TableParamSettingTest");
    return app;
}

class TableParamSettingTest : public ::testing::Test {
protected:
    // Called only so that the application exists before a dialog is made.
    void SetUp() override { App(); }
    void TearDown() override { tt::ClearPendingHooks(); }
};

// The dialog works on the caller's vector through a pointer, and its result tells whether that
// vector was changed.
TEST_F(TableParamSettingTest, ShowsTheCountsAndTakesBackOnlyAChange)
{
    std::vector<uint32_t> counts{3, 5, 10, 20, 60};
    std::vector<std::string> shown;
    std::string caption;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        for (const int edit : kEdits)
            shown.push_back(d.Text(edit));
        d.Click(IDOK);
    });
    CTableParamSetting unchanged(nullptr, &counts);
    EXPECT_EQ(unchanged.DoModal(), IDCANCEL) << "OK without a change is no change";
    EXPECT_EQ(caption, "参数设置");
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "5", "10", "20", "60"}));

    // Only the first and fifth intervals are edited; the three between them must come back as they
    // were.
    tt::OnNextDialog([](tt::DialogDriver& d) {
        d.SetText(10038, "4");
        d.SetText(10041, "120");
        d.Click(IDOK);
    });
    CTableParamSetting changed(nullptr, &counts);
    EXPECT_EQ(changed.DoModal(), IDOK);
    // The first dialog left the vector alone, so the second began from 3, 5, 10, 20, 60, and just
    // its two edits differ.
    EXPECT_EQ(counts, (std::vector<uint32_t>{4, 5, 10, 20, 120}));
}

TEST_F(TableParamSettingTest, ACountOutsideItsRangeIsRefusedAndTheDialogStays)
{
    struct Case {
        int edit;
        const char* text;
        const char* message;
    };
    // The rows step just past a limit: 0 and 21 for 1 to 20, 41 for 1 to 40, 181 for 1 to 180. The
    // last row leaves the edit blank, which is refused like a number out of range.
    const Case cases[] = {
        {10038, "0", "区间1设置错误，只能设置1~20之间的值!"},
        {10038, "21", "区间1设置错误，只能设置1~20之间的值!"},
        {10039, "41", "区间2设置错误，只能设置1~40之间的值!"},
        {10040, "181", "区间4设置错误，只能设置1~180之间的值!"},
        {10041, "", "区间5设置错误，只能设置1~360之间的值!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.edit));
        // Made anew for each row, so a count wrongly handed back cannot carry over into the next
        // one.
        std::vector<uint32_t> counts{3, 5, 10, 20, 60};
        tt::MessageBoxSeen refusal;
            tt::OnNextDialog([&](tt::DialogDriver& d) {
            d.SetText(c.edit, c.text);
            // The answer has to be waiting before OK is clicked, because the message box comes up
            // inside that click.
            tt::AnswerNextMessageBox(IDOK, &refusal);
            d.Click(IDOK);
            // This click needs a dialog that is still open. It also ends the modal loop, which the
            // refused OK did not.
            d.Click(IDCANCEL);
        });
        CTableParamSetting dialog(nullptr, &counts);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "the refused OK leaves the dialog open for Cancel";
        EXPECT_EQ(refusal.text, c.message);
        EXPECT_EQ(refusal.caption, "提示");
        EXPECT_EQ(counts, (std::vector<uint32_t>{3, 5, 10, 20, 60})) << "the caller's counts are untouched";
    }
}

TEST_F(TableParamSettingTest, TheDefaultButtonRestoresTheFiveDefaults)
{
    // Each count differs from its default, so all five must be seen to change, and the OK that
    // follows reports a change.
    std::vector<uint32_t> counts{7, 9, 11, 30, 90};
    tt::OnNextDialog([](tt::DialogDriver& d) {
        d.Click(CTableParamSetting::kDefaultButton);
        d.Click(IDOK);
    });
    CTableParamSetting dialog(nullptr, &counts);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(counts, (std::vector<uint32_t>{3, 5, 10, 20, 60}));
}

}  // namespace
