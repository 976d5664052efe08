// Live quotes through the whole road: the program logged in on the loopback
// quote server, which replays the demo day; the quote board's prices and the
// chart page's right quote table move as the pushed quotes arrive.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

// A screen area: the quote board's price columns in its first rows, or the
// right chart bar's quote table.
struct Area {
    int left, top, right, bottom;
};
constexpr Area kBoardPrices{260, 128, 900, 400};
constexpr Area kRightTable{1280 - 226, 60, 1280, 520};

int Ink(const QImage& screen, const Area& a)
{
    int ink = 0;
    for (int y = a.top; y < a.bottom && y < screen.height(); ++y)
        for (int x = a.left; x < a.right && x < screen.width(); ++x)
            ink += IsUpOrDown(screen.pixel(x, y));
    return ink;
}

// Pixels of the area that differ between two screens.
int Changed(const QImage& before, const QImage& after, const Area& a)
{
    int changed = 0;
    for (int y = a.top; y < a.bottom && y < after.height(); ++y)
        for (int x = a.left; x < a.right && x < after.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

class LiveQuotesTest : public VirtualScreenTest {
protected:
    static void Save(const QImage& screen, const std::string& name, std::string* path)
    {
        *path = testing_support::PicturePath(name);
        screen.save(QString::fromStdString(*path));
    }
};

TEST_F(LiveQuotesTest, TheBoardAndTheChartsRightTableMoveWithThePushedQuotes)
{
    // The program and its server share the data root, as scripts/run starts them.
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    QuoteServerProcess server(root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(server.Command("replay 0")) << "the quote server took no command";
    ASSERT_TRUE(server.WaitLine("REPLAY 0 ", 30s)) << "the market stands at the opening";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program logged in on the quote channel";
    std::string picture;
    QImage opening = GrabUntil(program, [](const QImage& s) { return Ink(s, kBoardPrices) > 400; }, 30s);
    Save(opening, "live-board-opening.png", &picture);
    ASSERT_GT(Ink(opening, kBoardPrices), 400) << "no prices in " << picture;

    // Noon: the pushed quotes change the board's prices in place.
    ASSERT_TRUE(server.Command("replay 119")) << "the quote server took no command";
    ASSERT_TRUE(server.WaitLine("REPLAY 119 ", 30s));
    QImage noon = GrabUntil(program, [&](const QImage& s) { return Changed(opening, s, kBoardPrices) > 1500; }, 30s);
    Save(noon, "live-board-noon.png", &picture);
    EXPECT_GT(Changed(opening, noon, kBoardPrices), 1500) << "the board did not move in " << picture;
    EXPECT_GT(Ink(noon, kBoardPrices), 400) << "prices gone in " << picture;

    // The chart page of 600000, typed on the board; its right quote table
    // shows the noon quote and then moves to the close.
    // A key typed while the initial transfer's prompt is up is lost: typed
    // again until the wizard comes.
    const std::optional<XSession::Window> wizard = TypeIntoWizard(program, *window, "600000");
    if (!wizard)
        Save(m_x->GrabScreen(), "live-no-wizard.png", &picture);
    ASSERT_TRUE(wizard) << "no keyboard wizard after a typed digit; see " << picture;
    // Enter once the wizard lists the stock with its line chosen.
    const QImage listed = GrabUntil(program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    Save(listed, "live-wizard.png", &picture);
    ASSERT_TRUE(ShowsChosenLine(listed, *wizard)) << "no line chosen in " << picture;
    m_x->PressKey(wizard->id, XK_Return);
    QImage chart = GrabUntil(program, [](const QImage& s) { return ShowsRightTitle(s); }, 30s);
    Save(chart, "live-chart-opened.png", &picture);
    ASSERT_TRUE(ShowsRightTitle(chart)) << "no right quote table in " << picture;

    // The next pushes fill its values and move them.
    ASSERT_TRUE(server.Command("replay 159")) << "the quote server took no command";
    ASSERT_TRUE(server.WaitLine("REPLAY 159 ", 30s));
    const QImage afternoon = GrabUntil(program, [](const QImage& s) { return Ink(s, kRightTable) > 300; }, 30s);
    Save(afternoon, "live-chart-afternoon.png", &picture);
    ASSERT_GT(Ink(afternoon, kRightTable), 300) << "no values in the right quote table in " << picture;

    ASSERT_TRUE(server.Command("replay 239")) << "the quote server took no command";
    ASSERT_TRUE(server.WaitLine("REPLAY 239 ", 30s));
    const QImage close = GrabUntil(program, [&](const QImage& s) { return Changed(afternoon, s, kRightTable) > 300; }, 30s);
    Save(close, "live-chart-close.png", &picture);
    EXPECT_GT(Changed(afternoon, close, kRightTable), 300) << "the right table did not move in " << picture;
    EXPECT_TRUE(ShowsRightTitle(close)) << "still the same stock in " << picture;

    // How the program ends is the other tests' concern; this one's child
    // goes with the test.
}

// The 深证B股 board (typed 4 in the keyboard wizard) lists 万科B alone; its
// row moves with the server's replay, and goes on moving after the row's
// chart was opened and left again with Escape: the board's stock stays
// registered for the pushes (the server says so) and its pushed prices
// reach the row.
TEST_F(LiveQuotesTest, TheShenzhenBShareBoardsRowKeepsMovingAfterItsChartWasOpenedAndLeft)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    QuoteServerProcess server(root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(server.Command("replay 0")) << "the quote server took no command";
    ASSERT_TRUE(server.WaitLine("REPLAY 0 ", 30s));
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program logged in on the quote channel";
    std::string picture;
    const QImage opening = GrabUntil(program, [](const QImage& s) { return Ink(s, kBoardPrices) > 400; }, 30s);
    ASSERT_GT(Ink(opening, kBoardPrices), 400) << "no prices on the start board";

    // The first row's cells right of the name, and the rows below it.
    constexpr Area kRow{260, 128, 1250, 146};
    constexpr Area kBelow{20, 150, 1250, 400};
    const auto lit = [](const QImage& s, const Area& a) {
        int lit = 0;
        for (int y = a.top; y < a.bottom && y < s.height(); ++y)
            for (int x = a.left; x < a.right && x < s.width(); ++x)
                lit += Luminance(s.pixel(x, y)) > 120;
        return lit;
    };
    const auto oneRow = [&](const QImage& s) { return lit(s, kRow) > 150 && lit(s, kBelow) == 0; };
    ASSERT_TRUE(ChooseInWizard(program, *window, "4")) << "no keyboard wizard for 4";
    const QImage board = GrabUntil(program, oneRow, 30s);
    Save(board, "live-b-board.png", &picture);
    ASSERT_TRUE(oneRow(board)) << "the 深证B股 board is not its one row in " << picture;

    // The server pushes a stock to the program while the program has it registered.
    const auto watched = [&] {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!server.Command("watching 200002") || !server.WaitLine("WATCHING 200002 ", 30s))
                return false;
            if (server.line() == "WATCHING 200002 1")
                return true;
            GrabUntil(program, [](const QImage&) { return true; }, 0ms);  // a round of the program's screen between asks
        }
        return false;
    };
    const auto movesTo = [&](int minute, const QImage& before, const std::string& name) {
        EXPECT_TRUE(watched()) << "万科B is not registered for pushes before minute " << minute;
        const std::string step = "replay " + std::to_string(minute);
        EXPECT_TRUE(server.Command(step));
        EXPECT_TRUE(server.WaitLine("REPLAY " + std::to_string(minute) + " ", 30s));
        const QImage after = GrabUntil(program, [&](const QImage& s) { return Changed(before, s, kRow) > 40; }, 30s);
        std::string path;
        Save(after, name, &path);
        EXPECT_GT(Changed(before, after, kRow), 40) << "the row did not move to minute " << minute << " in " << path;
        return after;
    };
    movesTo(60, board, "live-b-board-60.png");

    // The row's chart, then Escape back to the board.
    OpenFirstRowChart(program, *window, "live-b-board-no-chart.png");
    ASSERT_FALSE(HasFatalFailure());
    m_x->PressKey(window->id, XK_Escape);
    const QImage back = GrabUntil(program, oneRow, 30s);
    Save(back, "live-b-board-back.png", &picture);
    ASSERT_TRUE(oneRow(back)) << "Escape did not bring the 深证B股 board back in " << picture;
    const QImage afternoon = movesTo(150, back, "live-b-board-150.png");
    movesTo(220, afternoon, "live-b-board-220.png");
}

}  // namespace
