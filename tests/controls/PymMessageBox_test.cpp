/*
 * Opens message boxes and checks their buttons and texts, the answer remembered in an ini file,
 * the layout and the countdown of the timed box. A modal box holds up its caller, so a test that
 * expects one first arms a hook, which runs while the box is open, reads it and usually closes it;
 * the checks after the call then use what the hook stored. The layout tests open no box and look
 * at the result of LayoutPymMessageBox. The ini file is removed before each test, because an
 * answer left in it would keep a later box from opening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Profile.h"
#include "platform/base/StringTable.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/TimerClock.h"
#include "tests/controls/DialogBaseTestSupport.h"
#include "controls/PymMessageBox.h"
#include "controls/TimedMessageBox.h"

using namespace ui_test;
using namespace std::chrono_literals;
using tidemark::testing::DialogDriver;

namespace {

constexpr int kBoxText = 1001;
constexpr int kBoxIcon = 1000;
constexpr int kBoxCheck = 5555;

class PymMessageBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        RemoveFile(SettingsPath("again.ini"));
    }
};

TEST_F(PymMessageBoxTest, DoNotShowAgainIsRememberedAndSuppressesTheNextCall)
{
    std::string caption, text, okText, checkText, picture;
    // Both start at the value the checks below reject, so a hook that never ran cannot pass for a
    // correct box.
    bool hasIcon = false, checkedAtStart = true;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        caption = d.Caption();
        text = d.Text(kBoxText);
        okText = d.Text(IDOK);
        checkText = d.Text(kBoxCheck);
        hasIcon = d.Item(kBoxIcon) != nullptr;
        checkedAtStart = ::IsDlgButtonChecked(d.hwnd(), kBoxCheck) == BST_CHECKED;
        picture = testing_support::PicturePath("show-again-box.png");
        d.GrabPng(picture);
        // The icon is drawn by the box's own painting: something other than the face.
        RECT icon{}, win{};
        ::GetWindowRect(d.Item(kBoxIcon), &icon);
        ::GetWindowRect(d.hwnd(), &win);
        // The picture is indexed from the window's own corner while the rectangles are in screen
        // coordinates, hence the subtraction of win.left and win.top. Any pixel that differs from
        // the button face colour counts as part of the icon.
        const auto grab = d.Grab();
        int marked = 0;
        for (int y = icon.top; y < icon.bottom; ++y)
            for (int x = icon.left; x < icon.right; ++x)
                marked += grab.at(x - win.left, y - win.top) != ::GetSysColor(COLOR_BTNFACE);
        EXPECT_GT(marked, 20) << "the exclamation icon is painted";
        d.Check(kBoxCheck);
        d.Click(IDOK);
    });
    // 0x2000030 is 0x30, the exclamation icon, plus 0x2000000, which adds the tick box. A ticked
    // box returns that flag together with the button: 0x2000000 | IDOK is 0x2000001.
    const int first = PymMessageBox(nullptr, "切换到全屏模式", "提示", 0x2000030, 0, FALSE, "S");
    EXPECT_EQ(first, 0x2000001);
    EXPECT_EQ(caption, "提示");
    EXPECT_EQ(text, "切换到全屏模式");
    EXPECT_EQ(okText, "确定");
    EXPECT_EQ(checkText, "下次不再提示!");
    EXPECT_TRUE(hasIcon);
    EXPECT_FALSE(checkedAtStart);
    // The key is the flag in decimal: 0x2000000 is 33554432. The default of 7 tells a missing key
    // apart from a stored 0.
    EXPECT_EQ(::GetPrivateProfileIntA("S", "33554432", 7, SettingsPath("again.ini").c_str()), 0u);
    EXPECT_NE(ReadFile(SettingsPath("again.ini")).find("33554432=0"), std::string::npos);

    bool shownAgain = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        shownAgain = true;
        d.End(IDOK);
    });
    // The suppressed call returns 2 and not the 0x2000001 of the ticked answer, so a caller can
    // tell the two apart.
    EXPECT_EQ(PymMessageBox(nullptr, "切换到全屏模式", "提示", 0x2000030, 0, FALSE, "S"), 2);
    // One hook still waiting proves that no dialog opened; clearing it also keeps it from catching
    // a dialog of a later test.
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 1) << "nothing was shown";
    EXPECT_FALSE(shownAgain);
}

TEST_F(PymMessageBoxTest, UntickedAnswerOrNoSectionWritesNothing)
{
    struct Case {
        const char* name;
        const char* section;
        bool tick;
        int expected;
    };
    // The tick is reported in the result even when there is no section to store it under:
    // 0x1000000 | IDOK is 0x1000001. Without the tick the caller gets plain IDOK. Neither case may
    // create the file.
    const Case cases[] = {
        {"unticked", "S", false, IDOK},
        {"ticked without a section", nullptr, true, 0x1000000 | IDOK},
    };
    for (const Case& c : cases) {
        tidemark::testing::OnNextDialog([&](DialogDriver& d) {
            EXPECT_EQ(d.Text(kBoxCheck), "下次不再询问!") << c.name;
            if (c.tick)
                d.Check(kBoxCheck);
            d.Click(IDOK);
        });
        EXPECT_EQ(PymMessageBox(nullptr, "继续?", "提示", 0x1000000, 0, FALSE, c.section), c.expected) << c.name;
        EXPECT_FALSE(std::filesystem::exists(SettingsPath("again.ini"))) << c.name;
    }
}

TEST_F(PymMessageBoxTest, YesNoBoxCannotBeClosedWithEscape)
{
    std::vector<int> ids;
    std::vector<std::string> texts;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        // Looks for buttons that should be missing as well. The ids are gathered in the order of
        // this list, so IDYES comes before IDNO in the comparison.
        for (int id : {IDYES, IDNO, IDCANCEL, IDOK})
            if (d.Item(id)) {
                ids.push_back(id);
                texts.push_back(d.Text(id));
            }
        d.Key(VK_ESCAPE);
        // Each step waits for the one before it to be handled. Had Escape or the cancel command
        // closed the box, the click on No would never happen and the result could not be IDNO.
        d.Then([](DialogDriver& after) {
            ::SendMessageA(after.hwnd(), WM_COMMAND, IDCANCEL, 0);  // the close box's command
            after.Then([](DialogDriver& last) { last.Click(IDNO); });
        });
    });
    EXPECT_EQ(PymMessageBox(nullptr, "保存修改?", "提示", MB_YESNO), IDNO);
    EXPECT_EQ(ids, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(texts, (std::vector<std::string>{"是(&Y)", "否(&N)"})) << "the texts of the system's own boxes";
}

// The box reads like the system's message boxes, whatever its buttons.
TEST_F(PymMessageBoxTest, ButtonsCarryTheSystemBoxesTexts)
{
    struct Case {
        UINT type;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {MB_OK, {"确定"}},
        {MB_OKCANCEL, {"确定", "取消"}},
        {MB_YESNOCANCEL, {"是(&Y)", "否(&N)", "取消"}},
        {MB_RETRYCANCEL, {"重试(&R)", "取消"}},
        {MB_ABORTRETRYIGNORE, {"中止(&A)", "重试(&R)", "忽略(&I)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        tidemark::testing::OnNextDialog([&](DialogDriver& d) {
            for (int id : {IDOK, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE, IDCANCEL})
                if (d.Item(id))
                    texts.push_back(d.Text(id));
            // Ends the box directly instead of clicking, because MB_OK and MB_ABORTRETRYIGNORE
            // boxes have no cancel button to press.
            d.End(IDCANCEL);
        });
        PymMessageBox(nullptr, "问题", "提示", c.type);
        // The hook collects texts in the order of its id list, not of the buttons, so both sides
        // are sorted before they are compared.
        std::sort(texts.begin(), texts.end());
        std::vector<std::string> expected = c.texts;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts, expected) << c.type;
    }
}

TEST_F(PymMessageBoxTest, ButtonsDefaultsAndCaption)
{
    char appTitle[256] = {};
    // Works out the caption expected when none is given: string 57344 if the program has it, else
    // "Error". The test therefore holds with or without that resource.
    const std::string fallback = ::LoadStringA(nullptr, 57344, appTitle, sizeof appTitle) > 0 ? appTitle : "Error";
    struct Case {
        UINT type;
        const char* caption;
        int buttons;
        bool cancel;
        int defaultId;
        std::string expectedCaption;
    };
    // A null and an empty caption both fall back. MB_DEFBUTTON4 on a box with two buttons selects
    // the first, MB_HELP adds a fourth button to abort, retry and ignore, and type 7 is laid out
    // as a single OK.
    const Case cases[] = {
        {MB_OK, "甲", 1, false, IDOK, "甲"},
        {MB_OKCANCEL | MB_DEFBUTTON2, "", 2, true, IDCANCEL, fallback},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, nullptr, 3, true, IDCANCEL, fallback},
        {MB_YESNO | MB_DEFBUTTON4, "乙", 2, false, IDYES, "乙"},  // falls back to the first
        {MB_ABORTRETRYIGNORE | MB_HELP, "丙", 4, false, IDABORT, "丙"},
        {8, "丁", 2, false, 11, "丁"},
        {7, "戊", 1, false, IDOK, "戊"},
    };
    for (const Case& c : cases) {
        const auto layout = tidemark::ui::LayoutPymMessageBox("文字", c.caption, c.type);
        EXPECT_EQ(layout.buttonCount, c.buttons) << c.type;
        EXPECT_EQ(layout.hasCancel, c.cancel) << c.type;
        EXPECT_EQ(layout.defaultButton, c.defaultId) << c.type;
        EXPECT_EQ(layout.caption, c.expectedCaption) << c.type;
    }
}

TEST_F(PymMessageBoxTest, LongTextWrapsAtHalfTheScreenPlusFifty)
{
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "行情数据下载完成 ";
    const auto wide = tidemark::ui::LayoutPymMessageBox(longText.c_str(), "提示", MB_OK);
    const auto narrow = tidemark::ui::LayoutPymMessageBox("短", "提示", MB_OK);
    // On a screen 1920 pixels wide this is 960 + 50 = 1010, so the text rectangle may be at most
    // 1022 wide and must be wider than 505.
    const int limit = ::GetSystemMetrics(SM_CXSCREEN) / 2 + 50;
    EXPECT_LE(wide.textRect.right - wide.textRect.left, limit + 12);
    EXPECT_GT(wide.textRect.right - wide.textRect.left, limit / 2);
    // One and a half times the height of a single line: if that is 16, the long text must be
    // taller than 24.
    EXPECT_GT(wide.textRect.bottom - wide.textRect.top, 3 * (narrow.textRect.bottom - narrow.textRect.top) / 2)
        << "more than one line";
    EXPECT_GE(narrow.boxSize.cy, 70);
    // With an icon 32 pixels wide the text starts 32 + 8 = 40 pixels further right than in the box
    // without one.
    const auto icon = tidemark::ui::LayoutPymMessageBox("短", "提示", MB_ICONQUESTION);
    EXPECT_EQ(icon.textRect.left, narrow.textRect.left + ::GetSystemMetrics(SM_CXICON) + 8) << "the icon pushes the text";
}

// Times of the countdown: the text each second, read after the box's own tick.
std::vector<std::string> g_countdown;
// A timer callback is a plain function and cannot capture anything, so the box and the collected
// texts are kept in globals.
HWND g_timedBox = nullptr;
void ReadCountdown(HWND, UINT, UINT_PTR, DWORD)
{
    // The reader's timer is stopped only after the timed box has returned, so a tick may find the
    // window already gone.
    if (::IsWindow(g_timedBox))
        g_countdown.push_back(tidemark::testing::DialogDriver(g_timedBox).Text(0xFFFF));
}

TEST_F(PymMessageBoxTest, TimedBoxCountsDownAndClosesItself)
{
    tidemark::testing::ManualTimerClock clock;
    g_countdown.clear();
    std::string firstText;
    UINT_PTR reader = 0;
    tidemark::testing::OnNextMessageBox([&](DialogDriver& d) {
        firstText = d.Text(0xFFFF);
        g_timedBox = d.hwnd();
        reader = ::SetTimer(nullptr, 0, 1000, &ReadCountdown);  // after the box's timer, at the same pace
    });
    BOOL answered = TRUE;
    // 5000 ms make the 5 that replaces %i in the first text. The default IDOK is returned when
    // time runs out, and answered, which starts TRUE, must come back FALSE.
    const int result = TimedMessageBox(MB_OKCANCEL, "即将隐藏窗口", "老板键", 5000, IDOK, "\n等待时间: %i 秒", nullptr,
                                       &answered);
    ::KillTimer(nullptr, reader);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(answered);
    EXPECT_EQ(firstText, "即将隐藏窗口\n等待时间: 5 秒");
    // Guards the four reads below, where i = 0 expects 4 seconds left and i = 3 expects 1.
    ASSERT_GE(g_countdown.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_countdown[static_cast<size_t>(i)], "即将隐藏窗口\n等待时间: " + std::to_string(4 - i) + " 秒");
}

TEST_F(PymMessageBoxTest, TimedBoxClosedByAPersonIsAnswered)
{
    tidemark::testing::ManualTimerClock clock;
    tidemark::testing::OnNextMessageBox([](DialogDriver& d) { d.Click(IDCANCEL); });
    // Starts at the opposite of the expected value, and the click is on a button other than the
    // default IDOK, so neither result can come from the timeout.
    BOOL answered = FALSE;
    EXPECT_EQ(TimedMessageBox(MB_OKCANCEL, "即将隐藏窗口", "老板键", 5000, IDOK, "", nullptr, &answered), IDCANCEL);
    EXPECT_TRUE(answered);
}

}  // namespace
