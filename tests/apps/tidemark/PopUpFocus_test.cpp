// What the server pushes pops up without taking the keyboard: a notice and
// the real-time commentary come while the user types a stock code on real
// keys (X test key events, which go where the window system's focus is),
// and the code typed while they show still opens its chart, and an F-key
// pressed while a fresh notice shows still reaches the page.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/InfoPushPackets.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// A notice (0x0906) for the default department 10000, with its title.
std::string NoticeHex(const char* title, int32_t serial) { return NoticePacketHex(title, serial); }

// The notice pop-up's pale face.
bool IsNoticeFace(QRgb c) { return qRed(c) > 245 && qGreen(c) > 240 && qBlue(c) > 200 && qBlue(c) < 235; }

class PopUpFocusTest : public ConnectedScreenTest {
protected:
    std::vector<unsigned long> Ids()
    {
        std::vector<unsigned long> ids;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            ids.push_back(w.id);
        return ids;
    }
    // A notice pushed, waited for until its pop-up (a window not among
    // `before`) stands painted; the pop-up's window, or 0.
    unsigned long PushNotice(const char* title, int32_t serial)
    {
        const std::vector<unsigned long> before = Ids();
        if (!m_server->Command("push " + NoticeHex(title, serial)))
            return 0;
        unsigned long shown = 0;
        GrabUntil(
            *m_program,
            [&](const QImage& s) {
                for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                    if (std::find(before.begin(), before.end(), w.id) == before.end() && w.width > 150 &&
                        w.width < 500 && w.height > 60 && w.height < 300 &&
                        CountIn(s, QRect(w.x, w.y, w.width, w.height), IsNoticeFace) > w.width * w.height / 3)
                        shown = w.id;
                return shown != 0;
            },
            30s);
        return shown;
    }
};

TEST_F(PopUpFocusTest, ACodeTypedWhileANoticeShowsOpensItsChartAndFKeysStillReachThePage)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 60s))) << "no board";

    // A notice and the commentary come before the first key.
    const unsigned long first = PushNotice("[公告]第一条通知", 31);
    ASSERT_NE(first, 0u) << "no notice; see " << KeepPicture(m_x->GrabScreen(), "popup-focus-no-notice.png");
    ASSERT_TRUE(m_server->Command("push " + CommentaryHex("大盘震荡上行")));

    // The first digit until the keyboard wizard comes (a key typed while
    // the start is still busy is lost; under the sanitizers the wizard
    // takes long, and a digit typed again before it comes spoils its text).
    std::optional<XSession::Window> wizard;
    const auto deadline = testing_support::DeadlineAfter(90s);
    while (!wizard && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        keyboard.Type("6");
        wizard = m_x->WaitForWindowTitled(*m_program, "键盘精灵", 30s);
    }
    ASSERT_TRUE(wizard) << "a digit typed while the notice shows brings no wizard; see "
                        << KeepPicture(m_x->GrabScreen(), "popup-focus-no-wizard.png");
    const auto chosen = [&](const QImage& s) { return ShowsChosenLine(s, *wizard); };
    ASSERT_TRUE(chosen(GrabUntil(*m_program, chosen, 30s)))
        << "\"6\" lists nothing; see " << KeepPicture(m_x->GrabScreen(), "popup-focus-six.png");

    // A fresh notice takes the old one's place while the code is typed: the
    // digits after it still reach the wizard, whose edit at its foot fills
    // with them (dark digits on white; the caret alone adds a few pixels).
    const QRect edit(wizard->x + 2, wizard->y + wizard->height - 24, wizard->width - 4, 22);
    const auto ink = [&](const QImage& s) { return CountIn(s, edit, [](QRgb c) { return Luminance(c) < 90; }); };
    const int oneDigit = ink(m_x->GrabScreen());
    ASSERT_NE(PushNotice("[公告]第二条通知", 32), 0u)
        << "no second notice; see " << KeepPicture(m_x->GrabScreen(), "popup-focus-no-second.png");
    ASSERT_TRUE(m_server->Command("push " + CommentaryHex("午后量能放大")));
    keyboard.Type("00000");
    const QImage typed = GrabUntil(*m_program, [&](const QImage& s) { return ink(s) > oneDigit + 60; }, 30s);
    ASSERT_GT(ink(typed), oneDigit + 60) << "the digits typed after the notice did not reach the wizard; see "
                                         << KeepPicture(typed, "popup-focus-lost-digits.png");
    const QImage listed = GrabUntil(*m_program, chosen, 30s);
    ASSERT_TRUE(chosen(listed)) << "600000 lists nothing; see " << KeepPicture(listed, "popup-focus-wizard.png");
    keyboard.Press(XK_Return);
    const QImage chart = GrabUntil(
        *m_program, [](const QImage& s) { return ShowsRightTitle(s) && (ShowsMinuteChart(s) || ShowsDayChart(s)); },
        90s);
    ASSERT_TRUE(ShowsRightTitle(chart)) << "no chart of 600000; see " << KeepPicture(chart, "popup-focus-chart.png");

    // F5 while a third notice shows turns the chart between minutes and days.
    const bool minutes = ShowsMinuteChart(chart);
    ASSERT_NE(PushNotice("[公告]第三条通知", 33), 0u);
    keyboard.Press(XK_F5);
    const QImage turned =
        GrabUntil(*m_program, [&](const QImage& s) { return minutes ? ShowsDayChart(s) : ShowsMinuteChart(s); }, 60s);
    EXPECT_TRUE(minutes ? ShowsDayChart(turned) : ShowsMinuteChart(turned))
        << "F5 typed while a notice shows did not reach the chart; see " << KeepPicture(turned, "popup-focus-f5.png");
    ASSERT_FALSE(m_program->Ended());
}

}  // namespace
