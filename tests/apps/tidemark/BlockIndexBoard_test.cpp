// The block-index board in the running program: once the quote server's
// system blocks are in, 报价 → 热门板块报价表 lists the blocks as quoted
// pseudo-stocks, each row with its name and the index values the server
// makes from the block's members.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The first data row, in its name column; the rows' height.
constexpr int kRowX = 200;
constexpr int kFirstRowY = 130;
constexpr int kRowHeight = 20;

// The board of three blocks: rising or falling values in its first rows and
// none below them (the start board's rows go on down the page).
bool ShowsThreeRowsWithValues(const QImage& s)
{
    return CountIn(s, QRect(260, kFirstRowY - 6, 640, 3 * kRowHeight), &IsUpOrDown) > 100 &&
           CountIn(s, QRect(260, kFirstRowY + 4 * kRowHeight, 640, 200), &IsUpOrDown) == 0;
}

class BlockIndexBoardTest : public ProgramScreenTest {
protected:
    testing_support::TempDir m_root;
    testing_support::TempDir m_blocks;
    std::optional<QuoteServerProcess> m_server;
};

TEST_F(BlockIndexBoardTest, TheQuoteMenusBlockIndexListShowsEachBlockWithItsIndexValues)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    {
        std::ofstream def(m_blocks.path() / "block.def");
        def << "[行业板块]\n银行板块=\n白酒板块=\n";
    }
    WriteBlockFile(m_blocks.path() / "银行板块.blk", {{0x1101, "600000"}, {0x1201, "000001"}, {0x1101, "600036"}});
    WriteBlockFile(m_blocks.path() / "白酒板块.blk", {{0x1101, "600519"}, {0x1201, "000858"}, {0x1201, "000568"}});
    m_server.emplace(m_root.str(), std::vector<std::string>{"--speed", "0", "--system-blocks", m_blocks.str()});
    ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, m_root.str(), [](const QImage& s) { return PriceInk(s) > 400; });
    ASSERT_TRUE(window) << "the program did not start with its board";
    // The blocks are in once they are stamped (the block-index market is made again then).
    ASSERT_TRUE(WaitForProfile(*program, m_root.path(), "sysblock=")) << "the system blocks were not received";

    // 热门板块报价表, found by its text (which items 报价 holds before it
    // depends on the markets the server declares); chosen again when a click
    // was lost on a loaded machine (another list came).
    SetGlyphDisplay(m_xvfb->name());
    QImage board;
    for (int attempt = 0; attempt < 3 && (board.isNull() || !ShowsThreeRowsWithValues(board)) && !program->Ended();
         ++attempt) {
        const std::optional<XSession::Window> quotes = OpenMenu(*program, *window, 0);
        ASSERT_TRUE(quotes) << "报价 did not open";
        const char* item = "热门板块报价表";
        const QImage menu = GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *quotes, item).has_value(); }, 20s);
        const std::optional<int> line = LineOf(menu, *quotes, item);
        ASSERT_TRUE(line) << "报价 lists no " << item << " in " << KeepPicture(menu, "block-index-menu.png");
        Click(*quotes, quotes->width / 2, *line - quotes->y);
        // Each block's row: its name and its index values near 1000 points.
        board = GrabUntil(*program, &ShowsThreeRowsWithValues, 40s);
    }
    const std::string picture = KeepPicture(board, "block-index-board.png");
    ASSERT_TRUE(ShowsThreeRowsWithValues(board)) << "the block-index board does not show in " << picture;
    // The first row through the clipboard, then each next one after Down.
    std::vector<std::string> rows{CopyBoardRow(*program, *window, kRowX, kFirstRowY)};
    for (int r = 1; r < 3; ++r) {
        m_x->PressKey(window->id, XK_Down);
        std::string row;
        const auto deadline = testing_support::DeadlineAfter(30s);
        while ((row.empty() || row == rows.back()) && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
            m_x->PressKeyWith(window->id, XK_Control_L, 'c');
            row = ReadClipboard(m_xvfb->name(), 3s);
            m_x->ReleaseModifier(window->id, XK_Control_L);
        }
        rows.push_back(row);
    }
    const auto rowOf = [&](const std::string& name) -> std::string {
        for (const std::string& row : rows)
            if (row.find(name) != std::string::npos)
                return row;
        return {};
    };
    for (const char* name : {"银行板块", "白酒板块"}) {
        const std::string row = rowOf(name);
        ASSERT_FALSE(row.empty()) << name << " is not among the board's first rows (" << rows[0] << " | " << rows[1]
                                  << " | " << rows[2] << ") in " << picture;
        const std::vector<std::string> fields = SplitTabs(row);
        const bool hasIndexValue = std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
            char* end = nullptr;
            const double v = std::strtod(f.c_str(), &end);
            return end != f.c_str() && *end == '\0' && v > 800 && v < 1200;
        });
        EXPECT_TRUE(hasIndexValue) << name << "'s row has no index value near 1000: " << row << " in " << picture;
        // The previous close comes with the server's quote (the pseudo-stock has none of its own).
        const bool hasPreviousClose = std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
            return f.find("1000.00") != std::string::npos;
        });
        EXPECT_TRUE(hasPreviousClose) << name << "'s row has no previous close of 1000: " << row << " in " << picture;
    }
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
