// The program logged in on the loopback quote server, as scripts/run starts
// it: it ends in order on a request from outside, its please-wait window goes
// once the transfer has begun, and a chart page asks the server for its right
// quote table's data at once.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

class ConnectedProgramTest : public ConnectedScreenTest {};

TEST_F(ConnectedProgramTest, RequestToEndClosesInOrderWithAServerConnected)
{
    // The server replays the day as scripts/run starts it: pushes arrive.
    StartConnected({"--speed", "60"});
    if (HasFatalFailure())
        return;
    const QImage board = GrabUntil(*m_program, [](const QImage& s) { return PriceInk(s, 128) > 400; }, 30s);
    KeepPicture(board, "connected-before-end.png");
    m_program->Signal(SIGTERM);
    const std::optional<int> status = m_program->Wait(30s);
    if (!status) {
        const std::string picture = KeepPicture(m_x->GrabScreen(), "connected-end-request.png");
        FAIL() << "the program did not end; see " << picture;
    }
    EXPECT_EQ(*status, 0);
    EXPECT_NE(ReadFile(m_root.str() + "Setting/LumoStar.ini").find("除权设置=0"), std::string::npos);
}

// The first connection's please-wait window "请等待..." goes when the
// connection has brought its first data, and no prompt of its transfer is
// left standing.
TEST_F(ConnectedProgramTest, ThePleaseWaitWindowGoesWhenTheTransferHasBegun)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    const auto waitShown = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.title == "请等待..." || w.title.find("正在传输初始化数据...") != std::string::npos)
                return true;
        return false;
    };
    // The market tables are asked for in the transfer's batch, with its end.
    ASSERT_TRUE(m_server->WaitLine("MARKET-INIT ", 30s)) << "no initial transfer";
    // Gone for good means absent for longer than a prompt's first show.
    const auto deadline = testing_support::DeadlineAfter(30s);
    auto absentSince = std::chrono::steady_clock::now();
    QImage screen;
    bool shown = false;
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        screen = m_x->GrabScreen();
        shown = waitShown();
        if (shown)
            absentSince = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - absentSince > 2500ms)
            break;
    }
    const std::string picture = KeepPicture(screen, "connected-transfer-done.png");
    EXPECT_FALSE(shown) << "the please-wait window stays; see " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The server pushes nothing here (its replay stands still): the right
// quote table's values come from the answer to a request. The right bar asks
// on its own first, under a serial the chart's request then outruns; its
// answers from a server arrive late and are dropped as stale, so the table
// fills only because its request goes again with the chart's, under the
// chart's serial (the local data server answers within the send, so there
// the bar's own request already sufficed).
TEST_F(ConnectedProgramTest, AChartPageAsksTheServerForItsRightQuoteTable)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    OpenChart(*m_program, *m_window, "600000", "connected-");
    if (HasFatalFailure())
        return;
    const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return RightTableInk(s) > 300; }, 30s);
    const std::string picture = KeepPicture(chart, "connected-chart-right-table.png");
    EXPECT_GT(RightTableInk(chart), 300) << "no values in the right quote table in " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0) << "the program did not end with a chart page open";
}

}  // namespace
