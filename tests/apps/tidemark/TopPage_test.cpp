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
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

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

    const std::vector<Span> links = PageLinks(shown, rows);
    ASSERT_EQ(links.size(), kTopPageLinks) << "the page's links are not all in one row";

    const int linkY = (rows.front() + rows.back()) / 2;
    Click(*window, links[kTopPageFormulasLink].centre() - window->x, linkY - window->y);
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
