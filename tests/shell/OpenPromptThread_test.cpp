// The please-wait prompt on its own user-interface thread: it shows the
// given text in a window of that thread, takes new texts, hides, and its
// thread stays until ended.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/DlgPrompt.h"
#include "shell/OpenPromptThread.h"

namespace {

using testing_support::PumpUntil;

std::string TextOf(HWND hwnd)
{
    char buffer[256] = {};
    ::GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

// The prompt's window once it is on screen; null when it never came.
HWND WaitForShownPrompt()
{
    HWND shown = nullptr;
    PumpUntil([&] {
        shown = PromptWindow();
        return shown && ::IsWindowVisible(shown);
    });
    return shown && ::IsWindowVisible(shown) ? shown : nullptr;
}

// Black text pixels in the window's middle band, where the one line is drawn.
int TextPixels(HWND hwnd)
{
    const tidemark::testing::PixelGrid grid = tidemark::testing::GrabWindow(hwnd, true);
    int count = 0;
    for (int y = grid.height / 4; y < grid.height * 3 / 4; ++y)
        for (int x = 0; x < grid.width; ++x)
            count += grid.at(x, y) == RGB(0, 0, 0);
    return count;
}

class OpenPromptThreadTest : public ::testing::Test {
protected:
    void SetUp() override { shell_test::App(); }
    void TearDown() override
    {
        EndPromptThread();
        testing_support::DrainQueue();
    }
};

TEST_F(OpenPromptThreadTest, ShowsTheTextInAWindowOfItsOwnThread)
{
    ShowPromptText("正在加载公式库，请稍候...");
    const HWND prompt = WaitForShownPrompt();
    ASSERT_NE(prompt, nullptr) << "the prompt never showed";
    EXPECT_NE(::GetWindowThreadProcessId(prompt, nullptr), ::GetCurrentThreadId());
    EXPECT_EQ(TextOf(prompt), "正在加载公式库，请稍候...");

    // Centred on the screen.
    RECT r{};
    ::GetWindowRect(prompt, &r);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    EXPECT_LE(std::abs((r.left + r.right) / 2 - screenWidth / 2), 2);

    // Face colour around, black text in the middle.
    EXPECT_TRUE(PumpUntil([&] { return TextPixels(prompt) > 20; })) << "the text never reached the screen";
    const tidemark::testing::PixelGrid grid = tidemark::testing::GrabWindow(prompt, true);
    EXPECT_EQ(grid.at(2, 2), ::GetSysColor(COLOR_BTNFACE));
    tidemark::testing::SaveWindowPng(prompt, testing_support::PicturePath("please-wait-prompt.png"));
}

TEST_F(OpenPromptThreadTest, LaterTextsGoToTheSameWindowAndTheLastOneWins)
{
    // Quick calls, before or after the window exists: only the last stays.
    ShowPromptText("正在登录...");
    ShowPromptText("正在下载...");
    ShowPromptText("连接已断开");
    const HWND prompt = WaitForShownPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(prompt) == "连接已断开"; })) << TextOf(prompt);

    const int before = TextPixels(prompt);
    ShowPromptText("正在接收数据，请稍候............");
    EXPECT_EQ(PromptWindow(), prompt);
    EXPECT_EQ(TextOf(prompt), "正在接收数据，请稍候............");
    EXPECT_TRUE(PumpUntil([&] { return TextPixels(prompt) > before; })) << "the longer text was not redrawn";
}

TEST_F(OpenPromptThreadTest, HidesOnRequestAndANewTextShowsItAgain)
{
    ShowPromptText("正在连接服务器...");
    const HWND prompt = WaitForShownPrompt();
    ASSERT_NE(prompt, nullptr);

    HidePrompt();
    EXPECT_FALSE(::IsWindowVisible(prompt));
    EXPECT_EQ(PromptWindow(), prompt) << "hiding keeps the window and its thread";

    ShowPromptText("正在重新连接...");
    EXPECT_TRUE(::IsWindowVisible(prompt));
    EXPECT_EQ(TextOf(prompt), "正在重新连接...");
}

// A wait that ends within the pause before the first show never flashes the
// prompt; an empty text is such an end, and the next text shows it again.
TEST_F(OpenPromptThreadTest, AWaitEndedBeforeTheFirstShowNeverShowsThePrompt)
{
    ShowPromptText("正在传输初始化数据...");
    ShowPromptText("");
    HWND prompt = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (prompt = PromptWindow()) != nullptr; }));
    // Answered once the prompt's thread has finished starting, show or not.
    ::SendMessageA(prompt, WM_NULL, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(prompt));

    ShowPromptText("正在连接服务器...");
    EXPECT_TRUE(::IsWindowVisible(prompt));
    ShowPromptText("");
    EXPECT_FALSE(::IsWindowVisible(prompt));
    EXPECT_EQ(TextOf(prompt), "正在连接服务器...") << "hiding keeps the last text";
}

// Runs of pixel rows holding black text: the lines drawn.
int TextLines(HWND hwnd)
{
    const tidemark::testing::PixelGrid grid = tidemark::testing::GrabWindow(hwnd, true);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < grid.height; ++y) {
        bool ink = false;
        for (int x = 0; x < grid.width && !ink; ++x)
            ink = grid.at(x, y) == RGB(0, 0, 0);
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

// A formula alarm's report stands in the prompt with every line, and the
// prompt leaves the keyboard with the window the user types in.
TEST_F(OpenPromptThreadTest, AReportOfSeveralLinesShowsEveryLineAndLeavesTheKeyboard)
{
    const HWND page = ::CreateWindowExA(0, "Edit", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 40, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    ::SetFocus(page);
    ASSERT_EQ(::GetFocus(), page);
    ShowPromptText("股票600000预警提示信息开始\r\n\r\n预警条件:突破\r\n预警时间:05-10 10:30\r\n预警描述:无\r\n\r\n"
                   "股票600000预警提示信息终止\r\n\r\n");
    const HWND prompt = WaitForShownPrompt();
    ASSERT_NE(prompt, nullptr);
    const bool whole = PumpUntil([&] { return TextLines(prompt) == 5; });
    const std::string picture = testing_support::PicturePath("alarm-prompt.png");
    tidemark::testing::SaveWindowPng(prompt, picture);
    EXPECT_TRUE(whole) << TextLines(prompt) << " lines of 5; see " << picture;
    EXPECT_EQ(::GetFocus(), page) << "the prompt took the keyboard";
    EXPECT_EQ(::GetActiveWindow(), page);

    // A one-line text again: the window shrinks back about its centre.
    RECT tall{};
    ::GetWindowRect(prompt, &tall);
    ShowPromptText("正在连接服务器...");
    RECT small{};
    ::GetWindowRect(prompt, &small);
    EXPECT_EQ(small.bottom - small.top, CDlgPrompt::kHeight);
    EXPECT_NEAR((small.top + small.bottom) / 2, (tall.top + tall.bottom) / 2, 1);
    ::DestroyWindow(page);
}

// The window alone, on this thread: no text, no show.
TEST_F(OpenPromptThreadTest, APromptWithoutTextDoesNotShow)
{
    CDlgPrompt* slot = nullptr;
    auto* prompt = new CDlgPrompt("", &slot);
    ASSERT_TRUE(prompt->CreatePrompt());
    EXPECT_EQ(slot, prompt);
    EXPECT_EQ(prompt->ShowPrompt(SW_SHOW), 0);
    EXPECT_FALSE(prompt->IsWindowVisible());

    prompt->SetPromptText("请稍候");
    prompt->ShowPrompt(SW_SHOW);
    EXPECT_TRUE(prompt->IsWindowVisible());
    prompt->ShowPrompt(SW_HIDE);
    EXPECT_FALSE(prompt->IsWindowVisible());

    prompt->DestroyWindow();  // deletes itself
    EXPECT_EQ(slot, nullptr) << "the owner's pointer is cleared with the window";
}

TEST_F(OpenPromptThreadTest, TheThreadStaysUntilEndedAndTheNextPromptStartsAnew)
{
    ShowPromptText("正在初始化...");
    const HWND first = WaitForShownPrompt();
    ASSERT_NE(first, nullptr);
    HidePrompt();
    EXPECT_TRUE(::IsWindow(first)) << "the thread and its window stay while hidden";

    EndPromptThread();
    EXPECT_EQ(PromptWindow(), nullptr);
    EXPECT_FALSE(::IsWindow(first));

    ShowPromptText("正在初始化...");
    const HWND second = WaitForShownPrompt();
    ASSERT_NE(second, nullptr) << "no new thread after the first ended";
    EXPECT_NE(second, first);
    EndPromptThread();
    EndPromptThread();  // nothing left to end
    EXPECT_EQ(PromptWindow(), nullptr);
}

}  // namespace
