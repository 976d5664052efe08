// 系统选股 in the running program, reached as a user's top page reaches
// it (a link of the tool-bar table with the command 27189): the window asks
// the quote server for its first condition, lists the stocks the server
// selects and fills their prices from the server's quotes. A second 27189
// makes no second window.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr int kServerScreening = 27189;

class ServerScreeningTest : public ProgramScreenTest {};

TEST_F(ServerScreeningTest, TheServersStocksOfTheFirstConditionAreListedWithTheirQuotes)
{
    testing_support::TempDir root;
    testing_support::TempDir conditions;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    fs::create_directories(fs::path(root.str()) / "Setting");
    std::ofstream(fs::path(root.str()) / "Setting" / "condition.ini")
        << "[说明]\r\n用法=服务器选股\r\n[技术]\r\n均线多头=五日线在十日线上\r\n";
    // The server's answer to 均线多头: two stocks of the root.
    WriteBlockFile(conditions.path() / "均线多头.blk", {{0x1101, "600000"}, {0x1201, "000001"}});
    const fs::path face = fs::path(root.str()) / "Face" / "1" / "top.htm";
    fs::create_directories(face.parent_path());
    std::ofstream(face, std::ios::binary) << OneLinkTopPage(kServerScreening);
    QuoteServerProcess server(root.str(), {"--speed", "0", "--screening", conditions.str()});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage board = GrabUntil(*program, [&](const QImage& s) { return OneLinkCentre(s, *window).has_value(); }, 60s);
    const std::optional<QPoint> link = OneLinkCentre(board, *window);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "screening-no-link.png");
    Click(*window, link->x() - window->x, link->y() - window->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "系统选股", 60s);
    ASSERT_TRUE(dialog) << "27189 opened no 系统选股; see " << KeepPicture(m_x->GrabScreen(), "screening-none.png");
    ASSERT_TRUE(server.WaitLine("SCREENING 均线多头", 60s)) << "the first condition was not asked for";
    EXPECT_EQ(server.line(), "SCREENING 均线多头 2");

    // The result list right of the conditions: the rows' price, open and
    // change columns (the third to fifth, 60 pixels each) hold text once
    // the quotes are in.
    const double unit = dialog->width / 380.0;
    const int listLeft = dialog->x + static_cast<int>(110 * unit);
    const QRect prices(listLeft + 125, dialog->y + dialog->height / 6, 170, 40);
    const auto dark = [](QRgb c) { return Luminance(c) < 110; };
    const auto light = [](QRgb c) { return Luminance(c) > 200; };
    // The list's light face with text on it: the window stands in front.
    // Right of 涨幅 the list holds nothing: its ink is the grid's alone.
    const QRect blank(listLeft + 305, prices.y(), 60, prices.height());
    const auto quoted = [&](const QImage& s) {
        return CountIn(s, prices, light) > prices.width() * prices.height() / 2 &&
               CountIn(s, prices, dark) > 3 * CountIn(s, blank, dark) + 60;
    };
    const QImage shown = GrabUntil(*program, quoted, 60s);
    const std::string picture = KeepPicture(shown, "screening-quotes.png");
    EXPECT_TRUE(quoted(shown)) << "no prices in the rows; see " << picture;

    // The command again while the window is open makes no second one.
    Click(*window, link->x() - window->x, link->y() - window->y);
    EXPECT_FALSE(server.WaitLine("SCREENING", 3s)) << "a second window asked again";
    int windows = 0;
    for (const XSession::Window& w : m_x->WindowsOf(program->pid()))
        windows += w.title == "系统选股";
    EXPECT_EQ(windows, 1);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
