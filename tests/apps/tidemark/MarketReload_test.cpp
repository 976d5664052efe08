// The market tables of a new login replace the ones the pages hold: after a
// reconnect the server's tables drop a stock the board's first row and the
// chart show, add another and list the rest in a new order. The board and
// the chart go on with the pushed quotes and the program ends cleanly; under
// the sanitizers a page reading a freed stock record, or a table read while
// it is rebuilt, fails the run. The same holds for tables the server pushes
// while the board shows: its rows keep the records they were filled with
// and every push looks them up by code.

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

constexpr QRect kBoardPrices{260, 128, 640, 272};

// The codes after the word of the server's "RESHAPED" line.
std::vector<std::string> AddedCodes(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<std::string> codes;
    while (in >> word)
        codes.push_back(word);
    return codes;
}

class MarketReloadTest : public ConnectedScreenTest {
protected:
    // Whether the program's market cache files (written as it takes new
    // tables) list the code.
    bool CachedTablesList(const std::string& code)
    {
        for (const char* file : {"InitDat/4352.int", "InitDat/4608.int"})
            if (ReadFile(m_root.str() + file).find(code) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(MarketReloadTest, TheTablesOfANewLoginLeaveTheBoardAndTheChartOnTheirStocks)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_server->WaitLine("MARKET-INIT ", 60s)) << "the program did not ask for the market tables";
    ASSERT_TRUE(m_server->Command("replay 0"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 0 ", 30s));
    const QImage opening =
        GrabUntil(*m_program, [](const QImage& s) { return CountIn(s, kBoardPrices, IsUpOrDown) > 300; }, 30s);
    ASSERT_GT(CountIn(opening, kBoardPrices, IsUpOrDown), 300)
        << "no prices on the board; see " << KeepPicture(opening, "market-reload-board.png");
    // The first row's stock is the one the new tables drop.
    OpenFirstRowChart(*m_program, *m_window, "market-reload-no-chart.png");

    ASSERT_TRUE(m_server->Command("reshape-markets"));
    ASSERT_TRUE(m_server->WaitLine("RESHAPED ", 30s));
    const std::vector<std::string> added = AddedCodes(m_server->line());
    ASSERT_FALSE(added.empty()) << "the server's tables gained no stock: " << m_server->line();
    ASSERT_TRUE(m_server->Command("drop"));
    ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in again";
    ASSERT_TRUE(m_server->WaitLine("MARKET-INIT ", 60s)) << "the new login did not ask for the market tables";
    // Taken once the program's cache files list a new stock.
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!CachedTablesList(added.front()) && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(CachedTablesList(added.front())) << "the program did not take the new tables";

    // The quotes of noon reach the chart and the board behind it.
    ASSERT_TRUE(m_server->Command("replay 119"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s));
    // The chart shows on with the pushes.
    const QImage noon = GrabUntil(*m_program, &ShowsDayChart, 30s);
    EXPECT_TRUE(ShowsDayChart(noon)) << "the chart went; see " << KeepPicture(noon, "market-reload-noon.png");
    ASSERT_FALSE(m_program->Ended()) << "the program ended with the new tables";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(MarketReloadTest, APushedTableLeavesTheBoardMovingOnTheRowsItShows)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_server->WaitLine("MARKET-INIT ", 60s)) << "the program did not ask for the market tables";
    ASSERT_TRUE(m_server->Command("replay 0"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 0 ", 30s));
    const QImage opening =
        GrabUntil(*m_program, [](const QImage& s) { return CountIn(s, kBoardPrices, IsUpOrDown) > 300; }, 30s);
    ASSERT_GT(CountIn(opening, kBoardPrices, IsUpOrDown), 300)
        << "no prices on the board; see " << KeepPicture(opening, "market-push-board.png");

    // The board's first row is a stock the pushed tables drop.
    ASSERT_TRUE(m_server->Command("reshape-markets"));
    ASSERT_TRUE(m_server->WaitLine("RESHAPED ", 30s));
    const std::vector<std::string> added = AddedCodes(m_server->line());
    ASSERT_FALSE(added.empty()) << "the server's tables gained no stock: " << m_server->line();
    ASSERT_TRUE(m_server->Command("push-init"));
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!CachedTablesList(added.front()) && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(CachedTablesList(added.front())) << "the program did not take the pushed tables";

    // Each push of noon finds its row by code among the rows shown.
    ASSERT_TRUE(m_server->Command("replay 119"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s));
    const QImage noon = GrabUntil(
        *m_program, [&](const QImage& s) { return Differing(opening, s, kBoardPrices) > 1500; }, 30s);
    EXPECT_GT(Differing(opening, noon, kBoardPrices), 1500)
        << "the board did not move with the pushes; see " << KeepPicture(noon, "market-push-noon.png");
    ASSERT_FALSE(m_program->Ended()) << "the program ended with the pushed tables";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
