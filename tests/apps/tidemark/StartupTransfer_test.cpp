// The program's start on the loopback quote server, as scripts/run starts
// it: the initial transfer leaves nothing in the run log that reads as an
// error (no refused file, no dropped answer), and the status bar's index
// ticker follows the replayed day, also after its settings dialog and from
// a server that only replays on command.

#include <gtest/gtest.h>

#include <QImage>
#include <X11/keysym.h>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

class StartupTransferTest : public ConnectedScreenTest {
protected:
    // The ticker's fields at the left of the status bar (the clock and the
    // icons at its right end change by themselves).
    QRect TickerArea() const
    {
        return QRect(m_window->x, m_window->y + m_window->height - 22, m_window->width / 3, 20);
    }
    // Index values are drawn in the colours of rises (red) and falls (the
    // status bar's darker green); placeholders and a price without a change
    // ("=0.00") are black.
    static bool IsRiseOrFall(QRgb c)
    {
        return (qRed(c) > 180 && qGreen(c) < 90) || (qGreen(c) > 100 && qRed(c) < 60 && qBlue(c) < 60);
    }
    bool ShowsTickerValues(const QImage& s) const { return CountIn(s, TickerArea(), IsRiseOrFall) > 30; }

    // Waits (bounded) until the ticker shows values and then other values.
    bool TickerChanges(const std::string& picture)
    {
        const QImage first = GrabUntil(*m_program, [&](const QImage& s) { return ShowsTickerValues(s); }, 30s);
        if (!ShowsTickerValues(first)) {
            KeepPicture(first, picture);
            return false;
        }
        const QImage later = GrabUntil(
            *m_program, [&](const QImage& s) { return ShowsTickerValues(s) && Differing(first, s, TickerArea()) > 20; },
            30s);
        KeepPicture(later, picture);
        return ShowsTickerValues(later) && Differing(first, later, TickerArea()) > 20;
    }
};

TEST_F(StartupTransferTest, TheStartLeavesNoRefusedFileOrDroppedAnswerInTheRunLog)
{
    StartConnected({"--speed", "60"});
    if (HasFatalFailure())
        return;
    // The finance records come last, with the transfer's bulk requests:
    // once they are taken the transfer has been answered.
    const std::filesystem::path profile = m_root.path() / "Setting" / "LumoStar.ini";
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (ReadFile(profile).find("curfinance.fin") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !m_program->Ended())
        m_x->GrabScreen();
    EXPECT_NE(ReadFile(profile).find("curfinance.fin"), std::string::npos) << "the finance records were not taken";
    const std::string log = ReadFile(m_root.path() / "Setting" / "runlog.dat");
    for (const char* error : {"拒绝写入文件", "服务器文件被拒绝", "应答被丢弃", "主工具栏资源缺失"})
        EXPECT_EQ(log.find(error), std::string::npos) << "the run log holds \"" << error << "\":\n" << log;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(StartupTransferTest, TheTickerFollowsTheReplayAlsoAfterItsSettings)
{
    StartConnected({"--speed", "60"});
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(TickerChanges("ticker-live.png")) << "the ticker's values do not change; see ticker-live.png";

    // The settings dialog, opened by a right click on the ticker, then OK:
    // the ticker starts again from its placeholders and asks for its quotes.
    m_x->RightClick(m_window->id, 60, m_window->height - 14);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "指数条设置", 30s);
    ASSERT_TRUE(dialog) << "no index bar settings";
    // Return reaches its OK button once it stands painted.
    const QRect box(dialog->x, dialog->y, dialog->width, dialog->height);
    const auto painted = [&](const QImage& s) {
        return CountIn(s, box, [](QRgb c) { return Luminance(c) > 180; }) > box.width() * box.height() / 2;
    };
    GrabUntil(*m_program, painted, 30s);
    m_x->PressKey(dialog->id, XK_Return);
    EXPECT_TRUE(TickerChanges("ticker-after-settings.png"))
        << "no live values after the settings; see ticker-after-settings.png";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A server that replays nothing by itself (speed 0) answers the ticker's
// request with the indices as they stand, and its replay jumps move them.
TEST_F(StartupTransferTest, TheTickerShowsTheIndicesBeforeAndAfterAReplayJump)
{
    StartConnected({"--speed", "0"});
    if (HasFatalFailure())
        return;
    const QImage standing = GrabUntil(*m_program, [&](const QImage& s) { return ShowsTickerValues(s); }, 30s);
    ASSERT_TRUE(ShowsTickerValues(standing)) << "no index values before the replay; see "
                                             << KeepPicture(standing, "ticker-standing.png");
    ASSERT_TRUE(m_server->Command("replay 3"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 3", 30s));
    const QImage moved = GrabUntil(
        *m_program,
        [&](const QImage& s) { return ShowsTickerValues(s) && Differing(standing, s, TickerArea()) > 20; }, 30s);
    EXPECT_TRUE(ShowsTickerValues(moved) && Differing(standing, moved, TickerArea()) > 20)
        << "the jump did not move the ticker; see " << KeepPicture(moved, "ticker-after-jump.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A day connected leaves the ticker's indices in its file and their quotes
// in the local files; the next start without a server shows those quotes
// from the local data store before any server could answer.
TEST_F(StartupTransferTest, AnOfflineStartShowsTheIndicesFromTheLocalFiles)
{
    StartConnected({"--speed", "60"});
    if (HasFatalFailure())
        return;
    const QImage live = GrabUntil(*m_program, [&](const QImage& s) { return ShowsTickerValues(s); }, 30s);
    ASSERT_TRUE(ShowsTickerValues(live)) << "no index values while connected; see " << KeepPicture(live, "offline-first.png");
    m_program->Signal(SIGTERM);
    ASSERT_EQ(m_program->Wait(30s).value_or(-1), 0);
    m_server.reset();

    m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                      m_xvfb->name());
    m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
    ASSERT_TRUE(m_window) << "no maximised main window offline";
    const QImage offline =
        Save(GrabUntil(*m_program, [&](const QImage& s) { return ShowsTickerValues(s); }, 30s), "offline-start.png");
    EXPECT_TRUE(ShowsTickerValues(offline)) << "the offline start shows no index values; see offline-start.png";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
