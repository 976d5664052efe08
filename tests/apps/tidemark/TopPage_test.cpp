// The bar under the menu in the running program: on a root with the demo's
// "top.htm" it shows the page (its navy band, not the dialog grey), and a
// click on one of its links runs the program command the link names: 公式管理
// opens the formula manager.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <optional>
#include <vector>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// The page's background, a navy gradient, and the links' lighter navy.
bool IsPageNavy(QRgb c)
{
    return qRed(c) < 50 && qGreen(c) >= 18 && qGreen(c) <= 75 && qBlue(c) >= 38 && qBlue(c) <= 115 &&
           qBlue(c) > qRed(c) + 25;
}
bool IsLinkFace(QRgb c) { return std::abs(qRed(c) - 0x24) < 8 && std::abs(qGreen(c) - 0x40) < 8 && std::abs(qBlue(c) - 0x6A) < 8; }

// The rows of the upper screen that the page's navy fills across most of
// the window's width.
std::vector<int> PageRows(const QImage& s, const XSession::Window& window)
{
    std::vector<int> rows;
    const int width = std::min(window.width, s.width() - window.x);
    for (int y = window.y; y < window.y + 140 && y < s.height(); ++y)
        if (CountIn(s, QRect(window.x, y, width, 1), IsPageNavy) > width * 3 / 4)
            rows.push_back(y);
    return rows;
}

// The links along a row: runs of their face at least 20 pixels long.
std::vector<Span> LinkRuns(const QImage& s, int y)
{
    std::vector<Span> runs;
    int start = -1;
    for (int x = 0; x <= s.width(); ++x) {
        const bool face = x < s.width() && IsLinkFace(s.pixel(x, y));
        if (face && start < 0)
            start = x;
        if (!face && start >= 0) {
            if (x - start >= 20)
                runs.push_back({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

// The page's links in order: 日线 周线 月线 5分钟 前复权, 多股同列 多周期 画线,
// 条件选股 一键选股 公式管理 数据维护, 返回.
constexpr size_t kLinks = 13;
constexpr size_t kFormulasLink = 10;

class TopPageTest : public ProgramScreenTest {};

TEST_F(TopPageTest, TheDemoPageStandsUnderTheMenuAndItsFormulaLinkOpensTheFormulaManager)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";

    // The browser shows the page once its engine has started.
    const QImage shown = Save(
        GrabUntil(*program, [&](const QImage& s) { return PageRows(s, *window).size() >= 40; }, 60s), "top-page.png");
    const std::vector<int> rows = PageRows(shown, *window);
    ASSERT_GE(rows.size(), 40u) << "the bar under the menu stays empty";
    EXPECT_LE(rows.size(), 56u) << "the page reaches beyond the bar's 55 pixels";

    // The row through the links' faces above their texts.
    std::vector<Span> links;
    for (int y : rows) {
        std::vector<Span> runs = LinkRuns(shown, y);
        if (runs.size() > links.size())
            links = std::move(runs);
    }
    ASSERT_EQ(links.size(), kLinks) << "the page's links are not all in one row";

    const int linkY = (rows.front() + rows.back()) / 2;
    Click(*window, links[kFormulasLink].centre() - window->x, linkY - window->y);
    const std::optional<XSession::Window> manager = m_x->WaitForWindowTitled(*program, "公式管理", 30s);
    ASSERT_TRUE(manager) << "公式管理 opened no formula manager; see "
                         << KeepPicture(m_x->GrabScreen(), "top-page-link.png");
    // Painted: the manager's light face over most of it.
    const QRect face(manager->x, manager->y, manager->width, manager->height);
    Save(GrabUntil(*program,
                   [&](const QImage& s) {
                       return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) >
                              face.width() * face.height() / 2;
                   },
                   30s),
         "top-page-formula-manager.png");

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
