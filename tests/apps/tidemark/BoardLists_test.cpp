// The quote board's lists in the running program: a page turned with PgDn
// gets its prices, a click on 涨幅% ranks the whole market (its last page
// holds the falls), a system block chosen from 报价 → 系统板块 lists exactly
// the stocks of its file, Insert on a chart and F6 list the stock in the
// self-chosen block (its code column whole), F10 on a row opens the row's
// company page, the indices' amounts stand whole on the board, and after
// F6 or a block's board a market tab lists its market again.

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The 涨幅% header and the band of the first rows' 涨幅% cells on a 1280 x
// 1024 screen (as the board lays out its default columns).
constexpr int kPercentHeaderX = 976;
constexpr int kPercentHeaderY = 115;
constexpr QRect kFirstPercents(928, 128, 48, 100);
// The first data row, in its name column.
constexpr int kFirstRowX = 200;
constexpr int kFirstRowY = 130;

bool IsRise(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90; }
bool IsFall(QRgb c) { return qGreen(c) > 150 && qRed(c) < 90; }
int Rises(const QImage& s) { return CountIn(s, kFirstPercents, &IsRise); }
int Falls(const QImage& s) { return CountIn(s, kFirstPercents, &IsFall); }

// The names column (名称) of the board: a different page shows other ink there.
constexpr QRect kNames(180, 128, 80, 300);

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
// The information page: lines of yellow company text in the upper left, on
// black (the board's current row is one yellow line only).
bool ShowsInfoText(const QImage& s)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 110; y < 230; ++y) {
        const bool ink = CountIn(s, QRect(10, y, s.width() / 2, 1), &IsYellow) > 0;
        lines += ink && !inLine ? 1 : 0;
        inLine = ink;
    }
    return lines >= 3 && CountIn(s, QRect(10, 110, s.width() / 2, 120), &IsYellow) > 200;
}

// The first data row's code cell, between the row number and the name.
constexpr QRect kFirstCode(40, 128, 150, 18);

// A code's ink: white, or yellow in the board's current row.
bool IsCodeInk(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200; }

// The widths of the runs of columns with a code's ink in the band, left to right.
std::vector<int> InkRunWidths(const QImage& s, const QRect& band)
{
    std::vector<int> runs;
    bool inRun = false;
    for (int x = band.left(); x <= band.right(); ++x) {
        const bool ink = CountIn(s, QRect(x, band.top(), 1, band.height()), &IsCodeInk) > 0;
        if (ink && !inRun)
            runs.push_back(0);
        if (ink)
            ++runs.back();
        inRun = ink;
    }
    return runs;
}

class BoardListsTest : public ProgramScreenTest {
protected:
    // Insert on the current stock, then F6: the self-chosen block's file is
    // written and its board lists 600000 alone, its code whole.
    void InsertThenF6ListsOnly600000(Process& program, const XSession::Window& window,
                                     const testing_support::TempDir& root);
    // The program on a root of the given size (0: the root as it is), its
    // board with prices.
    void StartBoard(std::optional<Process>& program, std::optional<XSession::Window>& window,
                    testing_support::TempDir& root, int stocks)
    {
        if (stocks > 0) {
            ASSERT_TRUE(GenerateDataRoot(root.str(), stocks));
        }
        program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root.str(), "-nologo"},
                        m_xvfb->name());
        window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
        ASSERT_TRUE(window);
        if (auto tip = m_x->WaitForWindowTitled(*program, "每日提示", 3s))
            m_x->PressKey(tip->id, XK_Escape);
        const QImage screen = GrabUntil(*program, [](const QImage& s) { return PriceInk(s) > 400; }, 30s);
        ASSERT_GT(PriceInk(screen), 400) << "no prices on the board in " << KeepPicture(screen, "board-lists-start.png");
    }

    // The fields of the exported column with the caption, one per stock line.
    static std::vector<std::string> Column(const std::vector<std::vector<std::string>>& lines, const char* caption)
    {
        std::vector<std::string> values;
        if (lines.empty())
            return values;
        const auto& header = lines.front();
        const auto at = std::find_if(header.begin(), header.end(),
                                     [&](const std::string& f) { return f.find(caption) != std::string::npos; });
        if (at == header.end())
            return values;
        const size_t index = static_cast<size_t>(at - header.begin());
        for (size_t i = 1; i < lines.size(); ++i)
            if (index < lines[i].size() && !lines[i][index].empty())
                values.push_back(lines[i][index]);
        return values;
    }

    // A click on a tab of the strip under the board (the demo's tabs: 排名,
    // 上证A股, 深证A股, then the block's), once the board lists more than
    // the one row it had: the exported codes then, the picture kept.
    std::vector<std::string> ClickTabForMoreRows(Process& program, const XSession::Window& window,
                                                 const testing_support::TempDir& root, int tabX,
                                                 const std::string& picture)
    {
        Click(window, tabX - window.x, kTabY - window.y);
        const QImage screen = GrabUntil(program, [](const QImage& s) { return PriceInk(s, 152) > 200; }, 30s);
        KeepPicture(screen, picture);
        return Column(ExportBoard(program, window, root.path()), "代码");
    }
    static constexpr int kTabY = 963;
    static constexpr int kShanghaiTabX = 76;
    static constexpr int kShenzhenTabX = 127;

    // 报价 → 系统板块 → the first category → its first block.
    bool ChooseFirstSystemBlock(Process& program, const XSession::Window& window)
    {
        const std::optional<XSession::Window> quotes = OpenMenu(program, window, 0);
        if (!quotes)
            return false;
        const std::vector<XSession::Window> before = Popups(program, window.id);
        // 动态显示牌, 明细表, then 系统板块.
        for (int i = 0; i < 3; ++i)
            m_x->PressKey(quotes->id, XK_Down);
        m_x->PressKey(quotes->id, XK_Right);
        std::optional<XSession::Window> categories = WaitForPopup(program, before);
        if (!categories)
            return false;
        const std::vector<XSession::Window> withCategories = Popups(program, window.id);
        m_x->PressKey(categories->id, XK_Right);
        std::optional<XSession::Window> blocks = WaitForPopup(program, withCategories);
        if (!blocks)
            return false;
        m_x->PressKey(blocks->id, XK_Return);
        return true;
    }
};

TEST_F(BoardListsTest, PageDownShowsTheNextPageWithItsPrices)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 200));
    const QImage first = m_x->GrabScreen();
    Click(*window, kFirstRowX - window->x, kFirstRowY - window->y);
    m_x->PressKey(window->id, XK_Next);
    // Other names in the name column, and prices beside them.
    const QImage next = GrabUntil(
        *program, [&](const QImage& s) { return Differing(first, s, kNames) > 200 && PriceInk(s) > 400; }, 30s);
    const std::string picture = KeepPicture(next, "board-lists-page-down.png");
    ASSERT_GT(Differing(first, next, kNames), 200) << "PgDn did not turn the page in " << picture;
    EXPECT_GT(PriceInk(next), 400) << "the second page has no prices in " << picture;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(BoardListsTest, SortingByPercentRanksTheWholeMarket)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 300));
    // A new column ranks highest first: the first page shows only rises.
    Click(*window, kPercentHeaderX - window->x, kPercentHeaderY - window->y);
    QImage screen = GrabUntil(*program, [](const QImage& s) { return Rises(s) > 200 && Falls(s) == 0; }, 30s);
    std::string picture = KeepPicture(screen, "board-lists-ranked.png");
    ASSERT_TRUE(Rises(screen) > 200 && Falls(screen) == 0) << "the first rows are not the rises in " << picture;
    // The last page of the whole market's ranking holds its falls, each with
    // its price (the server sorted them all, not the first page's rows).
    Click(*window, kFirstRowX - window->x, kFirstRowY - window->y);
    m_x->PressKey(window->id, XK_End);
    screen = GrabUntil(*program, [](const QImage& s) { return Falls(s) > 200 && Rises(s) == 0; }, 30s);
    picture = KeepPicture(screen, "board-lists-ranked-last-page.png");
    EXPECT_TRUE(Falls(screen) > 200 && Rises(screen) == 0) << "the last page is not the falls in " << picture;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(BoardListsTest, ASystemBlockListsExactlyItsFilesStocksWithWholeIndexAmounts)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    // One category with one block: two stocks and two indices, in this order.
    root.write("Block/block.def", "[行业板块]\r\n观察=1\r\n");
    WriteBlockFile(root.path() / "Block" / "观察.blk",
               {{0x1201, "000001"}, {0x1101, "600036"}, {0x1100, "1A0001"}, {0x1100, "1A0002"}});
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 0));
    ASSERT_TRUE(ChooseFirstSystemBlock(*program, *window)) << "报价 → 系统板块 did not open its blocks";
    // The board shows four rows: prices stand in the fifth row no more.
    const QImage screen =
        GrabUntil(*program, [](const QImage& s) { return PriceInk(s) > 50 && PriceInk(s, 216) == 0; }, 30s);
    KeepPicture(screen, "board-lists-system-block.png");

    const std::vector<std::vector<std::string>> lines = ExportBoard(*program, *window, root.path());
    ASSERT_FALSE(lines.empty()) << "the board was not exported";
    EXPECT_EQ(Column(lines, "代码"), (std::vector<std::string>{"000001", "600036", "1A0001", "1A0002"}));
    // The indices' amounts pass 2^31 yuan: each stands whole, never negative
    // nor cut to 21474836.48.
    const std::vector<std::string> amounts = Column(lines, "金额");
    ASSERT_EQ(amounts.size(), 4u);
    for (const std::string& amount : amounts) {
        EXPECT_EQ(amount.find('-'), std::string::npos) << amount;
        EXPECT_EQ(amount.find("21474836"), std::string::npos) << amount;
    }
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(BoardListsTest, InsertOnAChartThenF6ListsItsStockInTheSelfChosenBlock)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 40));
    ASSERT_TRUE(ChooseInWizard(*program, *window, "600000")) << "no keyboard wizard";
    const QImage chart = GrabUntil(*program, &ShowsRightTitle, 30s);
    ASSERT_TRUE(ShowsRightTitle(chart)) << "no chart of 600000 in " << KeepPicture(chart, "board-lists-chart.png");
    ASSERT_NO_FATAL_FAILURE(InsertThenF6ListsOnly600000(*program, *window, root));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The same from the board: Insert on its current row (600000, the start
// board's first stock).
TEST_F(BoardListsTest, InsertOnABoardRowThenF6ListsItsStockInTheSelfChosenBlock)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 40));
    Click(*window, kFirstRowX - window->x, kFirstRowY - window->y);
    ASSERT_NO_FATAL_FAILURE(InsertThenF6ListsOnly600000(*program, *window, root));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

void BoardListsTest::InsertThenF6ListsOnly600000(Process& program, const XSession::Window& window,
                                                  const testing_support::TempDir& root)
{
    m_x->PressKey(window.id, XK_Insert);
    const std::filesystem::path block = root.path() / "Block" / "自选板块.blk";
    const auto deadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(block) && std::chrono::steady_clock::now() < deadline)
        m_x->WaitForWindowTitled(program, "no such window", 100ms);
    ASSERT_TRUE(std::filesystem::exists(block)) << "Insert wrote no self-chosen block";
    m_x->PressKey(window.id, XK_F6);
    const QImage screen = GrabUntil(
        program, [](const QImage& s) { return PriceInk(s) > 20 && PriceInk(s, 152) == 0; }, 30s);
    const std::string picture = KeepPicture(screen, "board-lists-self-chosen.png");
    // The first row's code stands whole in its column: six glyphs, the first
    // ("6") as wide as the last ("0"), none cut at the column's edge.
    const std::vector<int> glyphs = InkRunWidths(screen, kFirstCode);
    ASSERT_EQ(glyphs.size(), 6u) << "the code column does not show 600000 whole in " << picture;
    EXPECT_GE(glyphs.front(), glyphs.back() - 1) << "the code's first digit is cut in " << picture;
    const std::vector<std::vector<std::string>> lines = ExportBoard(program, window, root.path());
    EXPECT_EQ(Column(lines, "代码"), std::vector<std::string>{"600000"});
}

TEST_F(BoardListsTest, F10OnABoardRowOpensItsCompanyPage)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 20));
    Click(*window, kFirstRowX - window->x, kFirstRowY - window->y);
    m_x->PressKey(window->id, XK_F10);
    const QImage screen = GrabUntil(*program, &ShowsInfoText, 30s);
    const std::string picture = KeepPicture(screen, "board-lists-f10.png");
    EXPECT_TRUE(ShowsInfoText(screen)) << "no company text in " << picture;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The columns of bare black header between the header's last caption and
// the grid's right edge (its scroll bar, then the frame): 0 when a caption
// runs into the edge.
int HeaderGapAtRight(const QImage& s)
{
    const int top = 103, bottom = 125;
    auto bare = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (qGray(s.pixel(x, y)) > 20)
                return false;
        return true;
    };
    int x = s.width() - 1;
    while (x > s.width() / 2 && !bare(x))
        --x;  // the frame and the scroll bar
    int gap = 0;
    for (; x > s.width() / 2 && bare(x); --x)
        ++gap;
    return gap;
}

// After F6 (the self-chosen block's board, one row), a click on 深证A股
// lists the Shenzhen A shares from their first stock, and 上证A股 then the
// Shanghai ones: the tab's own list, not the block's row kept under the
// tab's caption.
TEST_F(BoardListsTest, AMarketTabAfterF6ListsThatMarketFromItsFirstStock)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40, {"--ranking"}));
    WriteBlockFile(root.path() / "Block" / "自选板块.blk", {{0x1101, "600036"}});
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 0));
    m_x->PressKey(window->id, XK_F6);
    const QImage block = GrabUntil(
        *program, [](const QImage& s) { return PriceInk(s) > 20 && PriceInk(s, 152) == 0; }, 30s);
    ASSERT_EQ(PriceInk(block, 152), 0) << "F6 did not show the one-row block in "
                                       << KeepPicture(block, "board-tabs-f6.png");
    // The widths the few rows leave room for still keep the last column's
    // caption clear of the right edge.
    EXPECT_GE(HeaderGapAtRight(block), 4) << "the last column is cut off: " << KeepPicture(block, "board-tabs-f6-cut.png");

    const std::vector<std::string> shenzhen =
        ClickTabForMoreRows(*program, *window, root, kShenzhenTabX, "board-tabs-shenzhen.png");
    ASSERT_GT(shenzhen.size(), 1u) << "深证A股 kept the block's row";
    EXPECT_EQ(shenzhen.front(), "000001");
    for (const std::string& code : shenzhen)
        EXPECT_TRUE(code.rfind("00", 0) == 0 || code.rfind("30", 0) == 0) << code;

    const std::vector<std::string> shanghai =
        ClickTabForMoreRows(*program, *window, root, kShanghaiTabX, "board-tabs-shanghai.png");
    ASSERT_GT(shanghai.size(), 1u);
    EXPECT_EQ(shanghai.front(), "600000");
    for (const std::string& code : shanghai)
        EXPECT_EQ(code.rfind("6", 0), 0u) << code;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The codes 51 to 58 typed on the board show the user's blocks in their
// order: 51 the self-chosen block, 52 the first block the user defined.
TEST_F(BoardListsTest, TypedFiftyOneAndFiftyTwoListTheUsersFirstAndSecondBlocks)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    WriteBlockFile(root.path() / "Block" / "自选板块.blk", {{0x1101, "600036"}});
    root.write("Block/UsrDefblock.def", "[自定义板块]\r\n观察=1\r\n");
    WriteBlockFile(root.path() / "Block" / "观察.blk", {{0x1201, "000002"}, {0x1101, "600000"}});
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 0));
    const struct {
        const char* typed;
        std::vector<std::string> codes;
    } cases[] = {{"52", {"000002", "600000"}}, {"51", {"600036"}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ChooseInWizard(*program, *window, c.typed)) << "no keyboard wizard for " << c.typed;
        const size_t rows = c.codes.size();
        const QImage block = GrabUntil(
            *program, [&](const QImage& s) { return PriceInk(s) > 20 && PriceInk(s, 128 + 24 * static_cast<int>(rows)) == 0; },
            30s);
        KeepPicture(block, std::string("board-lists-typed-") + c.typed + ".png");
        const std::vector<std::vector<std::string>> lines = ExportBoard(*program, *window, root.path());
        EXPECT_EQ(Column(lines, "代码"), c.codes) << "typed " << c.typed;
    }
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The same after a system block's board (报价 → 系统板块).
TEST_F(BoardListsTest, AMarketTabAfterASystemBlocksBoardListsThatMarket)
{
    testing_support::TempDir root;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40, {"--ranking"}));
    root.write("Block/block.def", "[行业板块]\r\n观察=1\r\n");
    WriteBlockFile(root.path() / "Block" / "观察.blk", {{0x1201, "000002"}});
    ASSERT_NO_FATAL_FAILURE(StartBoard(program, window, root, 0));
    ASSERT_TRUE(ChooseFirstSystemBlock(*program, *window)) << "报价 → 系统板块 did not open its blocks";
    const QImage block = GrabUntil(
        *program, [](const QImage& s) { return PriceInk(s) > 20 && PriceInk(s, 152) == 0; }, 30s);
    ASSERT_EQ(PriceInk(block, 152), 0) << "the block's board is not one row in "
                                       << KeepPicture(block, "board-tabs-block.png");

    const std::vector<std::string> shanghai =
        ClickTabForMoreRows(*program, *window, root, kShanghaiTabX, "board-tabs-after-block.png");
    ASSERT_GT(shanghai.size(), 1u) << "上证A股 kept the block's row";
    EXPECT_EQ(shanghai.front(), "600000");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
