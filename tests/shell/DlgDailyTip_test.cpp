// The tip of the day: lines of tips.txt split into body, heading and
// footer, the place kept in the profile and moved on by every construction,
// the wrap at the end, a replaced file starting again, and the dialog's
// start-up switch.

#include <gtest/gtest.h>

#include <string>

#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Dialogs.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/DlgDailyTip.h"

namespace {

// Tests the daily tip dialog through the state it keeps between runs: a place in the tip file, the
// file's time stamp and a start-up switch, all stored in the profile. Constructing the dialog
// already loads a tip and moves the stored place on, so some tests construct it for that effect
// alone. Profile and file both outlive a test, so the fixture resets them before and after each
// one. Splitting lines and formatting stamps are static functions and are tested without the
// fixture.
std::string TipsPath() { return (GetFolderPath(FOLDER_SETTING) + "tips.txt").GetString(); }

class DlgDailyTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        ForgetProfile();
        shell_test::WriteFile(TipsPath(), "第一条\t标题一\n第二条\n第三条\t\t  作者\n");
    }
    void TearDown() override
    {
        ForgetProfile();
        ::DeleteFileA(TipsPath().c_str());
        tidemark::testing::ClearPendingHooks();
    }
    static void ForgetProfile()
    {
        // Writing a null string deletes the key, so a later read falls back to its default and the
        // tests can tell an absent value from a stored one.
        for (const char* key : {"StartUp", "FilePos", "TimeStamp"})
            AfxGetApp()->WriteProfileString("Tip", key, nullptr);
    }
    // Answers -1 while no place is stored; the cast turns the unsigned profile value back into
    // that number.
    static int FilePos() { return static_cast<int>(AfxGetApp()->GetProfileInt("Tip", "FilePos", -1)); }
};

TEST(DlgDailyTipLines, ALineSplitsIntoBodyHeadingAndFooter)
{
    struct Row {
        const char* name;
        const char* line;
        const char* body;
        const char* heading;
        const char* footer;
    };
    // The body ends at the first TAB and the heading at the second. A heading left empty between
    // two TABs gets the default text, but one left empty because the line ends at its first TAB
    // stays empty. Blanks and TABs in front of the footer are dropped.
    const Row rows[] = {
        {"no TAB", "只有正文", "只有正文", "您是否知道...", ""},
        {"body and title", "正文\t标题", "正文", "标题", ""},
        {"ends in its first TAB", "正文\t", "正文", "", ""},
        {"two TABs, blanks and a word", "正文\t\t  作者", "正文", "您是否知道...", "作者"},
        {"all three", "正文\t标题\t \t 页脚", "正文", "标题", "页脚"},
    };
    for (const Row& row : rows) {
        CString body, heading, footer;
        CDlgDailyTip::SplitTipLine(row.line, &body, &heading, &footer);
        EXPECT_STREQ(body.GetString(), row.body) << row.name;
        EXPECT_STREQ(heading.GetString(), row.heading) << row.name;
        EXPECT_STREQ(footer.GetString(), row.footer) << row.name;
    }
}

TEST(DlgDailyTipLines, TheTimeStampHasEnglishNamesAndNoTrailingBlank)
{
    // Day and hour are padded with a zero, so 2 January at two o'clock reads 02 02:03:55.
    EXPECT_STREQ(CDlgDailyTip::FormatTimeStamp(CTime(1980, 1, 2, 2, 3, 55)).GetString(), "Wed Jan 02 02:03:55 1980");
    // This date lies beyond January 2038, where a signed 32-bit time value runs out.
    EXPECT_STREQ(CDlgDailyTip::FormatTimeStamp(CTime(2041, 12, 31, 23, 0, 9)).GetString(), "Tue Dec 31 23:00:09 2041");
}

TEST_F(DlgDailyTipTest, EveryConstructionMovesOnByOneTipAndWrapsAtTheEnd)
{
    const char* expected[] = {"第一条", "第二条", "第三条", "第一条"};
    // The first line takes 9 + 1 + 9 + 1 = 20 bytes, the second 9 + 1 = 10 and the third 9 + 2 + 2
    // + 6 + 1 = 20, which gives 20, 30 and 50. The fourth construction has wrapped and stands at
    // 20 again.
    const int positions[] = {20, 30, 50, 20};  // bytes behind each line (UTF-8)
    for (int i = 0; i < 4; ++i) {
        // The object is gone at the end of each pass, so the place can carry over only through the
        // profile.
        CDlgDailyTip tip;
        EXPECT_STREQ(tip.m_strBody.GetString(), expected[i]) << "construction " << i;
        EXPECT_EQ(FilePos(), positions[i]) << "construction " << i;
    }
    // The place is 20 after the loop, so this construction reads the second tip, which has no TAB
    // and shows the default heading. LoadNextTip then reads the third.
    CDlgDailyTip tip;
    EXPECT_STREQ(tip.m_strHeading.GetString(), "您是否知道...");
    tip.LoadNextTip();
    EXPECT_STREQ(tip.m_strBody.GetString(), "第三条");
    EXPECT_STREQ(tip.m_strFooter.GetString(), "作者");
}

TEST_F(DlgDailyTipTest, APlaceBeyondTheEndOrAReplacedFileStartsAtTheFirstTip)
{
    { CDlgDailyTip first; }
    // The file is 50 bytes long. The construction above has already stored the right time stamp,
    // so the place is the only thing wrong here.
    AfxGetApp()->WriteProfileInt("Tip", "FilePos", 5000);
    {
        CDlgDailyTip tip;
        EXPECT_STREQ(tip.m_strBody.GetString(), "第一条");
    }
    // The kept stamp no longer matches the file: start again and keep the new stamp.
    AfxGetApp()->WriteProfileInt("Tip", "FilePos", 30);
    // Place 30 is where the third tip begins, so getting the first tip below shows that the stamp
    // was compared and the place dropped.
    AfxGetApp()->WriteProfileString("Tip", "TimeStamp", "Mon Jan 01 00:00:00 2001");
    CDlgDailyTip tip;
    EXPECT_STREQ(tip.m_strBody.GetString(), "第一条");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(TipsPath().c_str(), status));
    EXPECT_STREQ(AfxGetApp()->GetProfileString("Tip", "TimeStamp", "").GetString(),
                 CDlgDailyTip::FormatTimeStamp(status.m_ctime).GetString());
}

TEST_F(DlgDailyTipTest, AMissingFileShowsOopsAndDisablesNext)
{
    CFile::Remove(TipsPath().c_str());
    CDlgDailyTip tip;
    EXPECT_STREQ(tip.m_strHeading.GetString(), "Oops!");
    EXPECT_STREQ(tip.m_strBody.GetString(), "文件不存在！");
    EXPECT_EQ(FilePos(), -1) << "no place is written";
    // Starts as true, so the check at the end fails if the driver did not run.
    bool nextEnabled = true;
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        nextEnabled = ::IsWindowEnabled(d.Item(CDlgDailyTip::IDC_NEXT_TIP)) != FALSE;
        d.Click(IDOK);
    });
    EXPECT_EQ(tip.DoModal(), IDOK);
    EXPECT_FALSE(nextEnabled);
}

TEST_F(DlgDailyTipTest, ClosingKeepsTheStartUpSwitchAndEscapeWritesNothing)
{
    std::string heading, body;
    tidemark::testing::PixelGrid grab;
    CDlgDailyTip tip;
    EXPECT_TRUE(tip.m_bStartup) << "StartUp absent: shown at start-up";
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        EXPECT_EQ(::SendMessageA(d.Item(CDlgDailyTip::IDC_SHOW_AT_STARTUP), BM_GETCHECK, 0, 0), BST_CHECKED);
        // Construction has loaded the first tip, so one click on the button brings up the second.
        d.Click(CDlgDailyTip::IDC_NEXT_TIP);
        heading = d.Text(CDlgDailyTip::IDC_HEADING);
        body = d.Text(CDlgDailyTip::IDC_BODY);
        grab = d.Grab();
        d.GrabPng(testing_support::PicturePath("daily-tip.png"));
        d.Check(CDlgDailyTip::IDC_SHOW_AT_STARTUP, BST_UNCHECKED);
        d.Click(IDOK);
    });
    EXPECT_EQ(tip.DoModal(), IDOK);
    EXPECT_EQ(body, "第二条");
    EXPECT_EQ(heading, "您是否知道...");
    // The stored value is the reverse of the check box: clearing the box stores 1, while an absent
    // value means that the tip is shown at start-up.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Tip", "StartUp", -1), 1u);
    // The tip area is white and the picture strip on its left is the button shadow.
    ASSERT_GT(grab.width, 0);
    // Counts the pixels of a single row at half height; each comparison adds one when the colour
    // matches exactly.
    int white = 0, shadow = 0;
    for (int x = 0; x < grab.width; ++x) {
        white += grab.at(x, grab.height / 2) == RGB(255, 255, 255);
        shadow += grab.at(x, grab.height / 2) == ::GetSysColor(COLOR_BTNSHADOW);
    }
    EXPECT_GT(white, grab.width / 3);
    EXPECT_GT(shadow, 30);

    // Removes the value stored by the first dialog, so that anything found at the end must have
    // been written by Escape.
    AfxGetApp()->WriteProfileString("Tip", "StartUp", nullptr);
    CDlgDailyTip again;
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) {
        // The box is changed before Escape, so a dialog that saved on cancel would leave a 1
        // behind.
        d.Check(CDlgDailyTip::IDC_SHOW_AT_STARTUP, BST_UNCHECKED);
        d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    // GetProfileInt returns an unsigned number, so the default of -1 comes back as the largest
    // UINT and needs the same cast to compare.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("Tip", "StartUp", -1), static_cast<UINT>(-1));
}

}  // namespace
