// The notice window: which texts are addresses, HTML or plain text, the size
// a plain notice takes, the empty notice that is never shown, and the page
// titles that leave the caption alone.

#include "info/views/DlgPrompt.h"

#include <gtest/gtest.h>

#include "core/startup/RegisteredMessages.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"

namespace {

using info::CDlgPrompt;

// Table test of a static function, so it needs neither the fixture nor a window. The second row
// shows that leading blanks and letter case do not matter, and that the fields after the
// semicolons do not stop a text from being an address.
TEST(NoticeTextKinds, AddressesHtmlAndPlainText)
{
    struct Row {
        const char* text;
        CDlgPrompt::TextKind kind;
    } rows[] = {
        {"http://127.0.0.1/a.htm", CDlgPrompt::kAddress},
        {"  WWW.EXAMPLE.COM;400;300;标题", CDlgPrompt::kAddress},
        {"https://x", CDlgPrompt::kPlainText},  // only "http:" counts
        {"<html><body>公告</body></html>", CDlgPrompt::kHtml},
        {"see HTML <b", CDlgPrompt::kPlainText},  // "<" without ">"
        {"a > b < c html", CDlgPrompt::kHtml},  // anywhere, in any order
        {"今日盘后数据已更新", CDlgPrompt::kPlainText},
        {"", CDlgPrompt::kPlainText},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CDlgPrompt::ClassifyNoticeText(row.text), row.kind) << row.text;
}

class NoticeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { info_test::EnsureGui(); }
    void TearDown() override
    {
        // The tests never delete the notice themselves. Destroying the window is enough, and the
        // slot is checked once the queue has been drained.
        if (notice)
            notice->DestroyWindow();
        tidemark::testing::DrainMessages();
        EXPECT_EQ(notice, nullptr) << "closing clears the creator's slot";
    }
    // The slot handed to the constructor by address. The window writes to it again when it closes,
    // so it has to outlive the window.
    CDlgPrompt* notice = nullptr;
};

TEST_F(NoticeWindowTest, AShortPlainNoticeTakesTheLeastSizeAndIsCaptionedAsANotice)
{
    // The result of new is dropped because the constructor itself stores the window in the slot.
    new CDlgPrompt(nullptr, "短", &notice);
    ASSERT_NE(notice, nullptr);
    CRect rect;
    notice->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 200);
    EXPECT_EQ(rect.Height(), 100);
    CString caption;
    notice->GetWindowText(caption);
    EXPECT_EQ(caption, "信息提示");
    CString shown;
    notice->GetTextBox().GetWindowText(shown);
    EXPECT_EQ(shown, "短");
    EXPECT_EQ(notice->ShowPrompt(SW_SHOW), 1);
    EXPECT_TRUE(notice->IsWindowVisible());
}

TEST_F(NoticeWindowTest, MoreLinesMakeATallerWindow)
{
    // Six short lines: the height must grow past the least 100, while the width stays at its least
    // value of 200.
    new CDlgPrompt(nullptr, "第一行\r\n第二行\r\n第三行\r\n第四行\r\n第五行\r\n第六行", &notice);
    ASSERT_NE(notice, nullptr);
    CRect rect;
    notice->GetWindowRect(&rect);
    EXPECT_GT(rect.Height(), 100);
    EXPECT_EQ(rect.Width(), 200);
}

TEST_F(NoticeWindowTest, AnEmptyNoticeIsNotShownButHidingAlwaysWorks)
{
    new CDlgPrompt(nullptr, "", &notice);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->ShowPrompt(SW_SHOW), 0);
    EXPECT_FALSE(notice->IsWindowVisible());
    // The text is judged at each call of ShowPrompt, so the window that refused to show a moment
    // ago now answers 1.
    notice->SetNoticeText("有内容");
    EXPECT_EQ(notice->ShowPrompt(SW_SHOW), 1);
    EXPECT_EQ(notice->ShowPrompt(SW_HIDE), 1);
    EXPECT_FALSE(notice->IsWindowVisible());
}

TEST_F(NoticeWindowTest, ThePagesTitleBecomesTheCaptionUnlessItNamesTheNoticeFile)
{
    new CDlgPrompt(nullptr, "通知", &notice);
    ASSERT_NE(notice, nullptr);
    struct Row {
        CString title;
        const char* caption;
    } rows[] = {
        {"今日公告", "今日公告"},
        {"NOTICE.CFG", "今日公告"},
        {CDlgPrompt::NoticeFilePath(), "今日公告"},
        {"盘后通知", "盘后通知"},
    };
    // The order of the rows matters: the second and third expect the caption the first one set,
    // and the last shows that the caption can still change after titles were ignored.
    for (Row& row : rows) {
        // The message carries the address of a CString, not of characters. SendMessage returns
        // after the handling, so the row's string is valid throughout.
        notice->SendMessage(RWM_ON_TITLE_CHANGE, 0, reinterpret_cast<LPARAM>(&row.title));
        CString caption;
        notice->GetWindowText(caption);
        EXPECT_EQ(caption, row.caption) << row.title.GetString();
    }
}

TEST_F(NoticeWindowTest, CloseEndsTheWindowEvenWithoutASlot)
{
    // Without a slot nothing reports the closing, so the handle is copied first and the object is
    // not touched after the close.
    auto* loose = new CDlgPrompt(nullptr, "无主", nullptr);
    const HWND hwnd = loose->m_hWnd;
    ASSERT_TRUE(::IsWindow(hwnd));
    loose->SendMessage(WM_COMMAND, IDCANCEL);
    tidemark::testing::DrainMessages();
    EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
