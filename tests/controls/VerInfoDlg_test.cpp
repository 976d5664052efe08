/*
 * Tests the about box with its hidden module list, and a progress bar painted as a colour
 * gradient. The dialog runs modally, so each dialog test first registers a callback that reads the
 * controls while the window exists and then clicks OK to end it. The checks follow after DoModal
 * returns, on values copied out by the callback. The progress tests set a position, repaint and
 * compare single pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/StringTable.h"
#include "platform/controls/HeaderCtrl.h"
#include "platform/gdi/WinUserDraw.h"
#include "tests/controls/DialogBaseTestSupport.h"
#include "controls/ColorProgressCtrl.h"
#include "controls/VerInfoDlg.h"

using namespace ui_test;
using tidemark::testing::DialogDriver;

namespace {

class VerInfoDlgTest : public UiTest {};

TEST_F(VerInfoDlgTest, AboutBoxShowsTheProductAndBuildsTheHiddenModuleList)
{
    // The expected product text is read from the string table further down, so the table has to be
    // loaded before the dialog is built.
    tidemark::LoadStringTable(nullptr, "tidemark");
    CVerInfoDlg dialog;
    std::string product, legal, picture;
    // Both flags start as true, so the test also fails if the callback never runs.
    bool listVisible = true, supportVisible = true;
    int columns = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        product = d.Text(26108);
        legal = d.Text(26109);
        listVisible = ::IsWindowVisible(d.Item(26107)) != FALSE;
        supportVisible = ::IsWindowVisible(d.Item(26110)) != FALSE;
        columns = dialog.GetModuleList().GetHeaderCtrl()->GetItemCount();
        picture = testing_support::PicturePath("about-box.png");
        d.GrabPng(picture);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    CString expected;
    expected.LoadString(26108);
    EXPECT_EQ(product, expected.GetString());
    EXPECT_FALSE(legal.empty());
    EXPECT_FALSE(listVisible) << "the list stays hidden";
    EXPECT_FALSE(supportVisible);
    EXPECT_EQ(columns, 2);
}

TEST_F(VerInfoDlgTest, ModuleTextsAreNumberedAndSplitAtTabs)
{
    CVerInfoDlg dialog;
    std::vector<std::pair<std::string, std::string>> rows;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CListCtrl& list = dialog.GetModuleList();
        // The dialog has already filled the list by itself; those rows are removed so that only
        // the texts below are compared.
        list.DeleteAllItems();
        CStringArray texts;
        texts.Add("客户端主程序(Tidemark.exe)\tE011.00.00.01");
        texts.Add("");
        texts.Add("\t\t公式管理动态库(Formgate.dll)\t\tD011.00.00.01");
        texts.Add("说明(Half.exe)\t");
        texts.Add("\t\t");
        texts.Add("短(S.exe)\tV1");
        dialog.FillModuleList(texts);
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.emplace_back(list.GetItemText(i, 0).GetString(), list.GetItemText(i, 1).GetString());
        d.Click(IDOK);
    });
    dialog.DoModal();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1、客户端主程序(Tidemark.exe)", "1.00.00.01"},
        {"3、公式管理动态库(Formgate.dll)", "1.00.00.01"},
        {"4、说明(Half.exe)", ""},
        {"6、短(S.exe)", ""},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(VerInfoDlgTest, TheModuleListNamesTheFormulaLibraryBesideTheProgram)
{
    // The test program lies beside the built libformgate.so, which carries
    // the library's information block.
    CVerInfoDlg dialog;
    std::vector<std::string> rows;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CListCtrl& list = dialog.GetModuleList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(std::string(list.GetItemText(i, 0).GetString()) + "|" + list.GetItemText(i, 1).GetString());
        d.Click(IDOK);
    });
    dialog.DoModal();
    // Only the end of the row is compared, as the number in front depends on how many modules are
    // listed before it.
    const auto listed = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.ends_with("、公式管理动态库(libformgate.so)|1.00.00.01");
    });
    EXPECT_NE(listed, rows.end()) << "listed: " << ::testing::PrintToString(rows);
}

class ColorProgressTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(260, 60));
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &parent, 100));
    }
    void TearDown() override
    {
        // The bar is a child window and is destroyed together with its parent.
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    tidemark::testing::PixelGrid Painted() { return controls_test::Repainted(bar.m_hWnd); }

    controls_test::CRecorderWnd parent;
    CColorProgressCtrl bar;
};

TEST_F(ColorProgressTest, GradientBandsFollowTheFraction)
{
    struct Case {
        const char* name;
        float fraction;
        COLORREF atLeft;
        COLORREF atRight;
    };
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // In the full bar band 254 starts at 254 * 200 / 255, or 199 rounded down, so the last pixel
    // has the colour one step short of the end, RGB(1, 0, 254). At one half the bar stops near x =
    // 100 and the right edge keeps the face colour.
    const Case cases[] = {
        {"nothing done", 0.0f, face, face},
        // 255 steps over 200 pixels: the first band is empty, the second starts the bar.
        {"half", 0.5f, RGB(254, 0, 1), face},
        {"all", 1.0f, RGB(254, 0, 1), RGB(1, 0, 254)},
    };
    for (const Case& c : cases) {
        bar.SetPos(c.fraction);
        const auto grab = Painted();
        EXPECT_EQ(grab.at(0, 2), c.atLeft) << c.name;
        EXPECT_EQ(grab.at(199, 2), c.atRight) << c.name;
        // GetPos gives the fraction cut to a whole number, so 0.5 reads back as 0 and only the
        // full bar gives 1.
        EXPECT_EQ(bar.GetPos(), static_cast<int>(c.fraction)) << c.name;
    }
    bar.SetPos(1.0f);
    EXPECT_FALSE(controls_test::SavePicture(bar.m_hWnd, "colour-progress-100.png").empty());
    const auto full = Painted();
    EXPECT_GT(full.Count(RGB(255, 255, 255)), 10) << "the white \"100%\"";
}

TEST_F(ColorProgressTest, EqualColoursPaintNoBands)
{
    // Two equal end colours leave no colour steps to paint, so even at 0.7 not one pixel takes the
    // shared colour.
    bar.m_startColor = bar.m_endColor = RGB(0, 128, 0);
    bar.m_showPercent = false;
    bar.SetPos(0.7f);
    const auto grab = Painted();
    EXPECT_EQ(grab.Count(RGB(0, 128, 0)), 0);
}

}  // namespace
