// The quote board's 雷 column in the running program connected to the
// loopback server: the report information the server sends after the login
// lists codes, and the board marks exactly their rows with "*".

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The board on a 1280 x 1024 screen: the 雷 column between 序 and 代码,
// the first data row's middle and the row pitch; the name column.
constexpr int kMarkLeft = 88;
constexpr int kMarkRight = 106;
constexpr int kFirstRowY = 137;
constexpr int kRowStep = 20;
constexpr int kRowX = 200;

// Bright ink of a "*" in the 雷 cell of data row n (from 0).
int MarkInk(const QImage& s, int n)
{
    const QRect cell(kMarkLeft, kFirstRowY + n * kRowStep - 6, kMarkRight - kMarkLeft, 12);
    return CountIn(s, cell, [](QRgb c) { return qGray(c) > 150; });
}

class BoardInfoMarksTest : public ConnectedScreenTest {};

TEST_F(BoardInfoMarksTest, TheRowsOfTheListedCodesAndOnlyThemCarryTheMark)
{
    // The server's report information names the board's first and third
    // stocks of the generated market (600000 and 600036).
    StartConnected({"--speed", "0"}, {}, [](const std::string& root) {
        const fs::path file = fs::path(root) / "InfoData" / "演示资讯" / "REPORT" / "infomarks.txt";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "600000\r\n600036";
    });
    if (HasFatalFailure())
        return;
    const auto marked = [](const QImage& s) { return MarkInk(s, 0) > 10 && MarkInk(s, 2) > 10; };
    const QImage screen = GrabUntil(*m_program, marked, 60s);
    Save(screen, "board-info-marks.png");
    ASSERT_TRUE(marked(screen)) << "the listed rows carry no mark; see " << KeepPicture(screen, "board-no-marks.png");
    EXPECT_EQ(MarkInk(screen, 1), 0) << "600519 is not listed";
    EXPECT_EQ(MarkInk(screen, 3), 0) << "601318 is not listed";

    // The mark is the row's text: Ctrl+C copies it with the first row.
    const std::vector<std::string> fields = SplitTabs(CopyBoardRow(*m_program, *m_window, kRowX, kFirstRowY));
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[2], "600000");
    EXPECT_EQ(fields[1], "*");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
