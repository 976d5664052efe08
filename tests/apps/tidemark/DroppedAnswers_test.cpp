// Malformed pushes from the quote server, sent by the loopback server to the
// running program: each is dropped whole with a run-log line that names it,
// the page keeps what it showed and the program goes on. An 18-byte 0x0A01
// push (too short for its item count) while 600000's chart is open; a
// 212-byte 0x0A01 push for 600000 (one item's common part, without its
// stock part) on the start page's quote board.

#include <gtest/gtest.h>

#include <QColor>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace {

using namespace e2e;

// Pixels of the area that differ between two screens.
int Changed(const QImage& before, const QImage& after, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom() && y < after.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < after.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

// The 212-byte push: one 0x0A01 item of 600000 (market 0x1101) that is only
// the 192-byte common part.
std::string CommonPartOnlyPush()
{
    std::string hex = "010a" + std::string(28, '0') + "01000000";  // header, count 1
    hex += "0111" "363030303030";                                     // 0x1101 "600000"
    hex += std::string(2 * (192 - 8), '0');
    return hex;
}

class DroppedAnswersTest : public ConnectedScreenTest {
protected:
    // Grabs until the area has stood still over three grabs that the test
    // accepts (bounded); the last grab. The page fills from several answers
    // after it opens, so a comparison starts from a settled page.
    QImage GrabSettled(const QRect& area, const std::function<bool(const QImage&)>& accept)
    {
        QImage last;
        int still = 0;
        return GrabUntil(
            *m_program,
            [&](const QImage& s) {
                still = !last.isNull() && accept(s) && Changed(last, s, area) == 0 ? still + 1 : 0;
                last = s;
                return still >= 2;
            },
            60s);
    }
    std::string RunLog() const { return ReadFile(m_root.str() + "Setting/runlog.dat"); }
    // Grabs until the run log holds the text (bounded); the last grab.
    QImage GrabUntilLogged(const std::string& text)
    {
        return GrabUntil(*m_program, [&](const QImage&) { return RunLog().find(text) != std::string::npos; }, 30s);
    }
};

TEST_F(DroppedAnswersTest, AShortPushWhileTheChartIsOpenIsDroppedAndTheChartStays)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "dropped-chart-"));
    const QRect chartArea(60, 100, 950, 500);
    const QImage before = GrabSettled(chartArea, [](const QImage& s) { return ShowsRightTitle(s); });

    ASSERT_TRUE(m_server->Command("push 010a00000000000000000000000000002900"));
    GrabUntilLogged("dropped answer 0x0A01 (18 bytes)");
    const QImage after = GrabSettled(chartArea, [](const QImage& s) { return ShowsRightTitle(s); });
    EXPECT_NE(RunLog().find("dropped answer 0x0A01 (18 bytes)"), std::string::npos)
        << "the run log does not name the push: " << RunLog();
    ASSERT_FALSE(m_program->Ended()) << "the program went down";
    EXPECT_TRUE(ShowsRightTitle(after)) << KeepPicture(after, "dropped-chart-after.png");
    EXPECT_LT(Changed(before, after, chartArea), 50) << "the chart changed; see "
                                                     << KeepPicture(before, "dropped-chart-before.png") << " and "
                                                     << KeepPicture(after, "dropped-chart-after.png");
}

TEST_F(DroppedAnswersTest, APushOfOnlyAnItemsCommonPartIsDroppedAndTheBoardStays)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const QRect board(0, 100, 1000, 500);
    // The board stands once the report information that follows the login
    // has marked 600000's row with its "*" (late on a slow program).
    auto marked = [](const QImage& s) { return CountIn(s, QRect(88, 131, 18, 12), [](QRgb c) { return qGray(c) > 150; }) > 10; };
    auto shown = [&](const QImage& s) { return CountIn(s, board, &IsBoardText) > 2000 && marked(s); };
    const QImage before = GrabSettled(board, shown);
    ASSERT_TRUE(shown(before)) << "no board with its marks; see " << KeepPicture(before, "dropped-board.png");

    const std::string push = CommonPartOnlyPush();
    ASSERT_EQ(push.size(), 2u * 212);
    ASSERT_TRUE(m_server->Command("push " + push));
    GrabUntilLogged("dropped answer 0x0A01 (212 bytes)");
    const QImage after = GrabSettled(board, shown);
    EXPECT_NE(RunLog().find("dropped answer 0x0A01 (212 bytes)"), std::string::npos)
        << "the run log does not name the push: " << RunLog();
    ASSERT_FALSE(m_program->Ended()) << "the program went down";
    EXPECT_LT(Changed(before, after, board), 50) << "the board changed; see "
                                                 << KeepPicture(before, "dropped-board-before.png") << " and "
                                                 << KeepPicture(after, "dropped-board-after.png");
}

}  // namespace
