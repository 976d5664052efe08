// The agreement returns which button was pressed and keeps its caption
// without a title; the closing prompt counts its seconds down on its
// timer and confirms by itself when they run out, a prompt of under a
// second too, and its check box's state reaches the caller.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/testing/Dialogs.h"
#include "platform/testing/TimerClock.h"
#include "platform/window/WinApp.h"
#include "frames/FrameNotifyHooks.h"
#include "settings/tools/PromptDialogs.h"
#include "settings/tools/ToolCommands.h"

namespace {

namespace tt = tidemark::testing;
using namespace std::chrono_literals;

// The test program's one application: the dialogs read the profile through it.
CWinApp& App()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("PromptDialogsTest");
    return *app;
}

TEST(AgreementTest, TheButtonPressedIsTheAnswer)
{
    App();
    std::string caption, text;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        text = d.Text(CDlgAgreement::kText);
        d.Click(IDOK);
    });
    EXPECT_EQ(CDlgAgreement().RunAgreement("", "条款一"), IDOK);
    EXPECT_EQ(caption, "和约") << "an empty title keeps the caption";
    EXPECT_EQ(text, "条款一");
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(CDlgAgreement().RunAgreement("申请协议", "x"), IDCANCEL);
    EXPECT_EQ(caption, "申请协议");
}

struct CountCase {
    int totalMs;
    const char* firstLabel;
};

class ClosePromptTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ClosePromptTest, ItConfirmsByItselfWhenTheSecondsRunOut)
{
    App();
    tt::ManualTimerClock clock;
    std::string first;
    tt::OnNextDialog([&](tt::DialogDriver& d) { first = d.Text(CDlgClosePrompt::kMessage); });
    CDlgClosePrompt prompt("即将升级。", GetParam().totalMs);
    // Nothing pressed: the timer alone ends it.
    EXPECT_EQ(prompt.DoModal(), IDOK);
    EXPECT_EQ(first, GetParam().firstLabel);
    EXPECT_EQ(prompt.SecondsLeft(), 0);
}

INSTANTIATE_TEST_SUITE_P(Totals, ClosePromptTest,
                         ::testing::Values(CountCase{3000, "即将升级。等待时间: 3 秒"},
                                           CountCase{1000000, "即将升级。等待时间: 1000 秒"},
                                           CountCase{400, "即将升级。等待时间: 1 秒"}));

TEST(ClosePromptFlagTest, TheCheckBoxReachesTheCallerWhicheverButtonEnds)
{
    App();
    tt::OnNextDialog([](tt::DialogDriver& d) {
        d.Click(CDlgClosePrompt::kDontAsk);
        d.Click(IDCANCEL);
    });
    CDlgClosePrompt prompt("x", 60000);
    EXPECT_EQ(prompt.DoModal(), IDCANCEL);
    EXPECT_EQ(prompt.m_dontAskAgain, 1);
}

// The page frame's notice of an automatic grade update (its code 109)
// asks through the closing prompt the tools install: confirmed is 1, and
// the check box is the state the frame keeps.
TEST(ClosePromptFlagTest, TheFramesGradeNoticeAsksInTheClosingPrompt)
{
    App();
    InstallToolCommands();
    const auto& ask = GetFrameNotifyHooks().closePrompt;
    ASSERT_TRUE(ask) << "nothing answers the frame's notice";
    std::string label;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        label = d.Text(CDlgClosePrompt::kMessage);
        d.Click(CDlgClosePrompt::kDontAsk);
        d.Click(IDOK);
    });
    int state = 0;
    EXPECT_EQ(ask("资讯等级将自动升级。", 1000000, &state), 1);
    EXPECT_EQ(label, "资讯等级将自动升级。等待时间: 1000 秒");
    EXPECT_EQ(state, 1);
    tt::OnNextDialog([](tt::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(ask("x", 60000, &state), 0);
    EXPECT_EQ(state, 0);
}

}  // namespace
