// The tip of the day on a start with the quote server replaying the day: the
// first connection's please-wait window comes and goes and the pushes keep
// the board repainting all the while, yet the tip shows, its text is read
// off the screen, Escape closes it and the board takes keys again.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

constexpr const char* kTipTitle = "每日提示";
// The heading the demo root's tips file gives ("您是否知道..."; a missing
// file shows "Oops!").
constexpr const char* kHeading = "是否知道";

bool IsDialogText(QRgb c) { return Luminance(c) < 90; }

// The heading and body, below the caption and right of the picture strip.
QRect TextArea(const XSession::Window& tip)
{
    return {tip.x + tip.width / 4, tip.y + tip.height / 10, tip.width * 3 / 4, tip.height * 2 / 5};
}

std::string FindHeading(const QImage& s, const XSession::Window& tip)
{
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"是", "否", "知", "道"});
    return FindLineWith(s, TextArea(tip), kHeading, &IsDialogText, glyphs);
}

class StartTipTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The screen scripts/run is used on: a wider board paints longer,
        // so the replay's pushes keep its queue busy all the time.
        m_x.reset();
        m_xvfb.emplace(1600, 1000);
        ASSERT_TRUE(m_xvfb->ok());
        m_x.emplace(m_xvfb->name());
        ASSERT_TRUE(m_x->ok());
        SetGlyphDisplay(m_xvfb->name());
    }
};

TEST_F(StartTipTest, TheTipShowsWhileTheReplayKeepsTheBoardBusyAndTheBoardTakesKeysAfterIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 300, {"--top-page"}));
    QuoteServerProcess server(root.str(), {"--speed", "60"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str()}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window) << "no maximised main window";
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
    std::optional<XSession::Window> tip = m_x->WaitForWindowTitled(program, kTipTitle, 60s);
    ASSERT_TRUE(tip) << "no tip of the day; see " << KeepPicture(m_x->GrabScreen(), "start-tip-none.png");
    // The heading, then the tip's lines below it: the body's ink beyond the
    // heading's.
    auto ink = [&](const QImage& s) { return CountIn(s, TextArea(*tip), &IsDialogText); };
    const QImage shown = GrabUntil(
        program, [&](const QImage& s) { return !FindHeading(s, *tip).empty() && ink(s) > 400; }, 30s);
    const std::string picture = KeepPicture(shown, "start-tip.png");
    EXPECT_FALSE(FindHeading(shown, *tip).empty()) << "no heading from the tips file; see " << picture;
    EXPECT_GT(ink(shown), 400) << "no tip under the heading; see " << picture;

    // The program hands a key to the window that has its focus, which a slow
    // start gives the tip only after it shows: Escape once the tip has it.
    m_x->WaitForFocus(program, tip->id, 60s);
    m_x->PressKey(tip->id, XK_Escape);
    bool gone = false;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!gone && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        gone = true;
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            gone = gone && w.title != kTipTitle;
        m_x->GrabScreen();  // a round trip to the X server between looks
    }
    ASSERT_TRUE(gone) << "Escape left the tip standing";
    // The main window is enabled again: a code typed on the board opens its chart.
    ASSERT_NO_FATAL_FAILURE(OpenChart(program, *window, "600519", "start-tip-"));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
