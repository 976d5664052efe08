// The money-flow page in the running program: a new page from the page
// strip's 页面 button is a split page; its empty cell's menu 单元操作 → 插入内容
// → Level2 → 沃澜实时监控 puts the money-flow page into it. Beside a day chart
// of the same page, a day picked on the chart shows that day's money flow.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsLight(QRgb c) { return Luminance(c) > 180; }
bool IsDark(QRgb c) { return Luminance(c) < 80; }
// The money-flow page's own grey (0x303030).
bool IsPageGrey(QRgb c) { return qRed(c) == 0x30 && qGreen(c) == 0x30 && qBlue(c) == 0x30; }

// The money-flow page's title (0xC0C0C0) over its grey.
bool IsTitleGrey(QRgb c) { return qRed(c) > 150 && std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qRed(c) - qBlue(c)) < 12; }
// The bar pictures the demo root gives the page: red for money coming in,
// green for money going out, shaded to their edges.
bool IsInBar(QRgb c) { return qRed(c) > 110 && qGreen(c) > 15 && qGreen(c) < 60 && qGreen(c) == qBlue(c); }
bool IsOutBar(QRgb c) { return qGreen(c) > 100 && qRed(c) > 15 && qRed(c) < 60 && qRed(c) == qBlue(c); }

// The money-flow page's fall labels (0xFFFF00) and rise labels (0x0000FF).
bool IsFallText(QRgb c) { return qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200; }
bool IsRiseText(QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; }

class MoneyFlowPageTest : public PageStripTest {
protected:
    MoneyFlowPageTest() : PageStripTest("money-flow-menu-") {}

    // A data root whose page strip shows.
    void MakeRoot(const testing_support::TempDir& root, int stocks)
    {
        ASSERT_TRUE(GenerateDataRoot(root.str(), stocks));
        std::filesystem::create_directories(root.path() / "Setting");
        std::ofstream(root.path() / "Setting" / "AdvanceFile.cfg") << "[Tab设置]\n页面管理是否显示=1\n";
    }
    // 页面 → 新建: a new page, a split page whose one cell is empty and
    // shows its prompt.
    void NewSplitPage(Process& program, const XSession::Window& window)
    {
        std::optional<XSession::Window> dialog = PageMenu(program, window, {XK_Down, XK_Return}, "新建页面");
        ASSERT_TRUE(dialog) << "no new-page dialog from the 页面 button";
        const QRect nameBox(dialog->x + 82, dialog->y + 36, 170, 12), keyBox(dialog->x + 79, dialog->y + 63, 98, 12);
        Type(dialog->id, "money");
        ASSERT_GT(CountIn(GrabUntil(program, [&](const QImage& s) { return CountIn(s, nameBox, IsDark) > 40; }, 30s),
                          nameBox, IsDark), 40) << "the name does not show";
        Click(*dialog, keyBox.center().x() - dialog->x, keyBox.center().y() - dialog->y);
        ASSERT_GT(CountIn(GrabUntil(program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 4; }, 30s),
                          keyBox, IsDark), 4) << "no caret in the key edit";
        Type(dialog->id, "mf");
        ASSERT_GT(CountIn(GrabUntil(program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 30; }, 30s),
                          keyBox, IsDark), 30) << "the key does not show";
        m_x->PressKey(dialog->id, XK_Return);
        const QRect prompt(440, 525, 400, 45);
        const QImage screen = GrabUntil(
            program, [&](const QImage& s) { return !ShowsBoardUnderStrip(s) && CountIn(s, prompt, IsLight) > 100; }, 30s);
        ASSERT_GT(CountIn(screen, prompt, IsLight), 100) << "the new page's empty cell shows no prompt";
    }
    // The cell menu at the point (screen coordinates), then the keys on it.
    void CellMenu(Process& program, const XSession::Window& window, int x, int y, std::vector<unsigned long> keys)
    {
        m_x->RightClick(window.id, x - window.x, y - window.y);
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (Popups(program, window.id).empty() && std::chrono::steady_clock::now() < deadline && !program.Ended())
            m_x->GrabScreen();
        ASSERT_FALSE(Popups(program, window.id).empty()) << "no cell menu";
        for (unsigned long key : keys)
            m_x->PressKey(window.id, key);
    }
    // 单元操作 → 插入内容 (its last entry) → the unit, n steps down (a submenu
    // opens with its first entry chosen), and the keys after it.
    static std::vector<unsigned long> InsertUnit(int downs, std::vector<unsigned long> then)
    {
        std::vector<unsigned long> keys{XK_Down, XK_Down, XK_Right, XK_Up, XK_Right};
        keys.insert(keys.end(), static_cast<size_t>(downs), XK_Down);
        keys.insert(keys.end(), then.begin(), then.end());
        return keys;
    }
};

TEST_F(MoneyFlowPageTest, ASplitCellsLevel2UnitShowsTheMoneyFlowPage)
{
    testing_support::TempDir root;
    ASSERT_NO_FATAL_FAILURE(MakeRoot(root, 40));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_NO_FATAL_FAILURE(NewSplitPage(*program, *window));

    // Level2 is the tenth unit, 沃澜实时监控 its first.
    ASSERT_NO_FATAL_FAILURE(CellMenu(*program, *window, 640, 400, InsertUnit(9, {XK_Right, XK_Return})));

    // The money-flow page: its dark grey page with the net-amount chart.
    const QRect prompt(440, 525, 400, 45);
    auto showsMoneyFlow = [&](const QImage& s) {
        return CountIn(s, prompt, IsLight) < 20 && CountIn(s, QRect(0, 140, 1280, 780), IsPageGrey) > 200000;
    };
    const QImage screen = Save(GrabUntil(*program, showsMoneyFlow, 30s), "money-flow-page.png");
    EXPECT_TRUE(showsMoneyFlow(screen)) << "the money-flow page does not show";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// A day chart and the money-flow page side by side on one page: the chart
// has its stock's fund-flow days from the server, and a day picked on it
// (a click on its bars) shows that day's money flow on the page beside it:
// the server's days put 散户 on the paying side and 超大 on the taking side.
TEST_F(MoneyFlowPageTest, ADayPickedOnTheChartBesideShowsItsMoneyFlow)
{
    testing_support::TempDir root;
    ASSERT_NO_FATAL_FAILURE(MakeRoot(root, 40));
    std::optional<QuoteServerProcess> server;
    server.emplace(root.str(), std::vector<std::string>{"--speed", "0"});
    ASSERT_GT(server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server->port()));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_NO_FATAL_FAILURE(NewSplitPage(*program, *window));

    // 单元操作 → 右插入: two empty cells side by side.
    ASSERT_NO_FATAL_FAILURE(CellMenu(*program, *window, 640, 400, {XK_Down, XK_Down, XK_Right, XK_Down, XK_Return}));
    const QRect leftPrompt(120, 525, 400, 45), rightPrompt(760, 525, 400, 45);
    const auto twoCells = [&](const QImage& s) {
        return CountIn(s, leftPrompt, IsLight) > 60 && CountIn(s, rightPrompt, IsLight) > 60;
    };
    ASSERT_TRUE(twoCells(GrabUntil(*program, twoCells, 30s))) << "右插入 made no second cell";

    // The left cell: 日线图 (the fourth unit); the right: Level2 → 沃澜实时监控.
    const QRect left(0, 140, 630, 780), right(650, 140, 630, 780);
    ASSERT_NO_FATAL_FAILURE(CellMenu(*program, *window, 320, 400, InsertUnit(3, {XK_Return})));
    const auto chart = [&](const QImage& s) { return CountIn(s, left, &IsVolumeStick) > 300; };
    ASSERT_TRUE(chart(GrabUntil(*program, chart, 30s))) << "no day chart in the left cell";
    ASSERT_TRUE(server->WaitLine("FUNDFLOWDAYS ", 60s)) << "the chart did not ask for its stock's fund-flow days";
    ASSERT_NO_FATAL_FAILURE(CellMenu(*program, *window, 960, 400, InsertUnit(9, {XK_Right, XK_Return})));
    const auto page = [&](const QImage& s) { return CountIn(s, right, IsPageGrey) > 100000; };
    QImage screen = Save(GrabUntil(*program, page, 30s), "money-flow-beside-chart.png");
    ASSERT_TRUE(page(screen)) << "no money-flow page in the right cell";
    EXPECT_EQ(CountIn(screen, right, &IsFallText), 0) << "a fall before any day was picked";

    // A click on the chart's bars picks a day: its money flow shows beside.
    const auto picked = [&](const QImage& s) {
        return CountIn(s, right, &IsFallText) > 10 && CountIn(s, right, &IsRiseText) > 10;
    };
    Click(*window, 400 - window->x, 350 - window->y);
    screen = Save(GrabUntil(*program, picked, 30s), "money-flow-picked-day.png");
    ASSERT_TRUE(picked(screen)) << "the picked day's money flow does not show";
    // 散户 (the first column) pays out: its label stands in the left part of the page.
    const QRect firstColumn(right.left(), right.top(), right.width() / 3, right.height());
    EXPECT_GT(CountIn(screen, firstColumn, &IsFallText), 10) << "散户 does not fall";
    // Its bar is the green picture down from the zero line, the others the
    // red one up from it.
    const QRect otherColumns(firstColumn.right(), right.top(), right.right() - firstColumn.right(), right.height());
    EXPECT_GT(CountIn(screen, firstColumn, &IsOutBar), 2000) << "no bar of money going out under 散户";
    EXPECT_GT(CountIn(screen, otherColumns, &IsInBar), 2000) << "no bars of money coming in";
    EXPECT_EQ(CountIn(screen, otherColumns, &IsOutBar), 0);
    // The title line across the page's top names the page and its stock,
    // centred.
    const QRect titleBand(645, 128, 624, 20);
    int titleLeft = -1, titleRight = -1;
    for (int x = titleBand.left(); x <= titleBand.right(); ++x)
        if (CountIn(screen, QRect(x, titleBand.top(), 1, titleBand.height()), &IsTitleGrey) > 0) {
            titleLeft = titleLeft < 0 ? x : titleLeft;
            titleRight = x;
        }
    EXPECT_GT(CountIn(screen, titleBand, &IsTitleGrey), 100) << "no title line";
    EXPECT_LT(std::abs((titleLeft + titleRight) / 2 - titleBand.center().x()), 12) << "the title line is not centred";

    // Another day, further left: the page shows that day instead.
    const QImage first = screen;
    Click(*window, 200 - window->x, 350 - window->y);
    const auto moved = [&](const QImage& s) { return picked(s) && Differing(s, first, right) > 200; };
    screen = Save(GrabUntil(*program, moved, 30s), "money-flow-another-day.png");
    EXPECT_TRUE(moved(screen)) << "another picked day does not show";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
