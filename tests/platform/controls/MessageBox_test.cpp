/*
 * Calls MessageBoxA and AfxMessageBox and checks the returned button along with the text, caption
 * and type that a test hook records. An answer is armed before the call, because a box left
 * unanswered closes by itself with its default button when headless. The record is filled through
 * a pointer while the box runs, so it is read after the call returns.
 */
#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

class MessageBoxTest : public ControlsTest {};

TEST_F(MessageBoxTest, AnsweredByTheHook)
{
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDNO, &seen);
    EXPECT_EQ(::MessageBoxA(nullptr, "删除公式 MA?", "提示", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.text, "删除公式 MA?");
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_EQ(seen.type, MB_YESNO | MB_ICONQUESTION);
    const auto shown = tidemark::testing::TakeShownMessageBoxes();
    // Stops the test on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "删除公式 MA?");
}

TEST_F(MessageBoxTest, UnansweredBoxClosesWithItsDefaultButtonWhenHeadless)
{
    struct Case {
        UINT type;
        int expected;
    };
    // The default-button flag picks by position: the second of Abort, Retry and Ignore is Retry,
    // so that row expects IDRETRY.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, IDYES},  // fewer buttons than asked for: the first
        {MB_RETRYCANCEL | MB_ICONHAND, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(::MessageBoxA(nullptr, "text", "caption", c.type), c.expected) << std::hex << c.type;
}

TEST_F(MessageBoxTest, NullCaptionReadsError)
{
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ::MessageBoxA(nullptr, "x", nullptr, MB_OK);
    EXPECT_EQ(seen.caption, "Error");
}

TEST_F(MessageBoxTest, AfxMessageBoxUsesTheSameBox)
{
    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDCANCEL, &seen);
    EXPECT_EQ(AfxMessageBox("保存修改?", MB_OKCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    EXPECT_EQ(seen.text, "保存修改?");
}

}  // namespace
