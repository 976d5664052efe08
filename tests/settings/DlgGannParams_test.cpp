// The Gann tools' parameter dialogs: the number check, the cell counts
// marked with "*", a refused field naming itself while the fields before it
// keep their new values, and a leap day kept as it is.

#include <gtest/gtest.h>

#include <string>

#include "draw/figures/GannParams.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/pickers/DlgGannSquareParam.h"

namespace tt = tidemark::testing;

namespace {

// Supplies the application object that the dialogs need, built once and shared by the tests here.
CWinApp& App()
{
    static CWinApp app("DlgGannParamsTest");
    return app;
}

class DlgGannParamsTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override { tt::ClearPendingHooks(); }
};

// A plain test without the fixture, since the check works on text alone and opens no window.
TEST(GannNumberText, DigitsSignsAndPointsPass)
{
    struct Case {
        const char* text;
        bool integerOnly;
        bool passes;
    };
    // An empty text passes, which lets a field be cleared, and so do surrounding spaces. Exponents
    // and full-width digits are refused, and a decimal point is refused where a whole number is
    // wanted.
    const Case cases[] = {
        {"1e3", false, false}, {"", false, true},    {" 12.5 ", false, true}, {"-3", true, true},
        {"1.5", true, false},  {"+0.25", false, true}, {"１", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumberText(c.text, c.integerOnly), c.passes) << '"' << c.text << '"';
}

TEST_F(DlgGannParamsTest, TheSquareShowsItsRecordAndStoresTheChoices)
{
    // The dialog works directly on this record through the pointer it is given, so the record must
    // outlive DoModal.
    GannSquareParams params;
    params.startPrice = 12.34;
    params.step = 0.1;
    params.cells = 25;
    params.algorithm = 1;
    std::string cellsShown, stepShown, algorithmShown, arrangementShown;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The shown texts are read before any selection changes, so they reflect the record as it
        // was passed in.
        cellsShown = d.Text(CDlgGannSquareParam::kCells);
        stepShown = d.Text(CDlgGannSquareParam::kStep);
        algorithmShown = d.Text(CDlgGannSquareParam::kAlgorithm);
        arrangementShown = d.Text(CDlgGannSquareParam::kArrangement);
        // Picks by list position, yet the record must receive the cell count 7, not the index 0
        // and not the marked text.
        d.Select(CDlgGannSquareParam::kCells, 0);  // "7 *"
        d.Select(CDlgGannSquareParam::kArrangement, 1);
        // The record starts with 12.34, so the 0 expected later can come only from the cleared
        // field.
        d.SetText(CDlgGannSquareParam::kStartPrice, "");
        d.Check(CDlgGannSquareParam::kShowNumbers);
        d.Click(IDOK);
    });
    EXPECT_EQ(CDlgGannSquareParam(nullptr, &params).DoModal(), IDOK);
    EXPECT_EQ(cellsShown, "25 *");
    EXPECT_EQ(stepShown, "0.100");
    EXPECT_EQ(algorithmShown, "支撑位");
    EXPECT_EQ(arrangementShown, "逆时针排列 *");
    EXPECT_EQ(params.cells, 7);
    EXPECT_EQ(params.arrangement, 1);
    EXPECT_EQ(params.startPrice, 0.0) << "an empty start price is 0";
    EXPECT_EQ(params.showNumbers, 1);
}

TEST_F(DlgGannParamsTest, ARefusedFieldKeepsTheDialogAndTheFieldsBeforeIt)
{
    GannSquareParams params;
    params.step = 1.0;
    params.cells = 9;
    params.startPrice = 5.0;
    tt::MessageBoxSeen refused;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The step is checked and stored before the start price, so 0.5 is already in the record
        // when "1e3" is refused. Cancelling afterwards does not bring back 1.0.
        d.SetText(CDlgGannSquareParam::kStep, "0.5");
        d.SetText(CDlgGannSquareParam::kStartPrice, "1e3");
        tt::AnswerNextMessageBox(IDOK, &refused);
        d.Click(IDOK);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(CDlgGannSquareParam(nullptr, &params).DoModal(), IDCANCEL);
    EXPECT_EQ(refused.text, "起始价格输入不合法!");
    EXPECT_EQ(refused.caption, "提示");
    EXPECT_EQ(params.step, 0.5) << "stored before the refused field";
    // The refused field itself leaves its old value in place.
    EXPECT_EQ(params.startPrice, 5.0);
}

TEST_F(DlgGannParamsTest, TheHexagonKeepsALeapDay)
{
    GannHexagonParams params;
    params.startPrice = 8.5;
    params.coefficient = 0.01;
    // A date as year, month and day in one number. 29 February exists in 2024, and pressing OK
    // without touching the date must return the same number, not a neighbouring day.
    params.startDate = 20240229;
    std::string price, coefficient;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        price = d.Text(CDlgGannHexagon::kStartPrice);
        coefficient = d.Text(CDlgGannHexagon::kCoefficient);
        d.Click(IDOK);
    });
    EXPECT_EQ(CDlgGannHexagon(nullptr, &params).DoModal(), IDOK);
    EXPECT_EQ(price, "8.500");
    EXPECT_EQ(coefficient, "0.010");
    EXPECT_EQ(params.startDate, 20240229);
}

}  // namespace
