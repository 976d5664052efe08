/*
 * Checks how the star panel turns a stock code into a rating from stockstar.ini and shows it as
 * orange stars on black. The fixture writes three ratings under keys with an exchange prefix. One
 * test calls the static lookup, star text and address functions directly; the other puts a real
 * panel in a frame, changes its stock through RefreshStars and then examines the drawn pixels.
 */
#include "info/views/StarRatingPanel.h"

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/Pictures.h"

namespace {

using tidemark::testing::DrainMessages;
using tidemark::testing::GrabWindow;

// 0x0033CCFF and its anti-aliased edges.
bool IsStarOrange(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) > 120 && GetGValue(c) < 230 && GetBValue(c) < 110; }

class StarRatingPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        // ReadRating is given a code and no path, so the ratings have to be written to the
        // settings folder where it looks.
        file = GetFolderPath(FOLDER_SETTING) + "stockstar.ini";
        WriteIniString("股票星级评分", "SH600000", "3", file);
        WriteIniString("股票星级评分", "SZ000001", "5", file);
        WriteIniString("股票星级评分", "SH600519", "7", file);
    }
    CString file;
};

TEST_F(StarRatingPanelTest, RatingsByPrefixAndTheirStars)
{
    // 600000 is found under SH and 000001 under SZ. A rating of 7 is returned as stored but gives
    // a single blank, while 300750 has no key and gives 0 and no text.
    struct Row {
        const char* code;
        int rating;
        const char* stars;
    } rows[] = {
        {"600000", 3, "★ ★ ★"},
        {"000001", 5, "★ ★ ★ ★ ★"},
        {"600519", 7, " "},
        {"300750", 0, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CSpecialDialog::ReadRating(row.code), row.rating) << row.code;
        EXPECT_EQ(CSpecialDialog::StarText(row.rating), row.stars) << row.code;
    }
    // The first six characters go into the address, so 60000012 asks for 600000.
    EXPECT_EQ(CSpecialDialog::ResearchAddress("60000012"), "http://127.0.0.1/free/viewzy/index/stockCode/600000");
}

TEST_F(StarRatingPanelTest, StarsFollowTheStockAndShowOnBlack)
{
    // A frame deletes itself when its window goes.
    auto* host = new CFrameWnd;
    ASSERT_TRUE(host->Create(nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
    auto* panel = new CSpecialDialog(host);
    ASSERT_TRUE(panel->Create(IDD_STAR_PANEL, host));
    panel->MoveWindow(0, 0, 226, 60);
    panel->ShowWindow(SW_SHOW);
    CWnd* stars = panel->GetDlgItem(IDC_STAR_TEXT);
    ASSERT_NE(stars, nullptr);
    CString text;

    panel->RefreshStars("600000");
    stars->GetWindowText(text);
    EXPECT_EQ(text, "★ ★ ★");
    WriteIniString("股票星级评分", "SH600000", "1", file);
    panel->RefreshStars("600000");
    stars->GetWindowText(text);
    EXPECT_EQ(text, "★ ★ ★") << "re-read on every paint, but shown again only for another stock";
    EXPECT_EQ(panel->GetRating(), 1);
    panel->RefreshStars("300750");
    stars->GetWindowText(text);
    EXPECT_EQ(text, "") << "a stock without a rating shows no stars (not the last stock's)";
    panel->RefreshStars("000001");

    panel->Invalidate();
    DrainMessages();
    const auto grid = GrabWindow(panel->m_hWnd, true);
    tidemark::testing::SaveWindowPng(panel->m_hWnd, testing_support::PicturePath("star-panel.png"), true);
    // GetWindowRect answers in screen coordinates, while the grid is indexed from the panel's
    // corner, so the rectangle is converted before the pixels are counted.
    CRect starRect;
    stars->GetWindowRect(&starRect);
    panel->ScreenToClient(&starRect);
    EXPECT_EQ(grid.at(2, grid.height - 2), RGB(0, 0, 0)) << "black background";
    int starPixels = 0;
    for (int y = starRect.top; y < starRect.bottom; ++y)
        for (int x = starRect.left; x < starRect.right; ++x)
            starPixels += IsStarOrange(grid.at(x, y));
    EXPECT_GT(starPixels, 20) << "the stars in their orange";
    panel->DestroyWindow();
    // Unlike the frame, the panel does not go with its window and is deleted by hand.
    delete panel;
    host->DestroyWindow();
}

}  // namespace
