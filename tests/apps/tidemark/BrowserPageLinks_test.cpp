// The browser page's address filter in the running program: F10 shows a
// site's page for the stock in the browser; a "stock:" link on it opens that
// stock's chart instead of loading.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
bool IsMagenta(QRgb c) { return qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) > 230; }
// In screen coordinates. The area serves twice: its yellow text shows that a chart is up, and its
// pixels, compared with an earlier picture, show that the stock has changed.
const QRect kTitle(1050, 105, 230, 20);
bool ShowsChart(const QImage& s) { return CountIn(s, kTitle, IsYellow) > 100; }

class BrowserPageLinksTest : public VirtualScreenTest {};

TEST_F(BrowserPageLinksTest, AStockLinkOnTheBrowserPageOpensThatStocksChart)
{
    testing_support::HttpServer site([](const std::string& request) {
        // Only the address with 600000 in place of the configured %s gets the page, so a wrongly
        // filled-in code ends in a 404 and no magenta.
        const bool ours = request.find("GET /f10/600000.html") == 0;
        return testing_support::HttpServer::Reply(
            ours ? 200 : 404,
            ours ? "<html><body style='margin:0;background:#000'><a href='stock:sh.600036' style='display:block;"
                   "width:700px;height:400px;background:#ff00ff'>600036</a></body></html>"
                 : "");
    });
    // Declared, like the server, before the process, so both are destroyed after it.
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::ofstream(root.path() / "Setting" / "infopath.ini")
        << "[演示资讯]\n上证F10资讯路径=" << site.url("/f10/%s.html") << "\n";
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    const std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    ASSERT_TRUE(ChooseInWizard(program, *window, "600000"));
    // Kept as the reference that the linked stock's title is compared with below.
    const QImage chart = GrabUntil(program, &ShowsChart, 30s);
    ASSERT_TRUE(ShowsChart(chart)) << "no chart of 600000";

    m_x->PressKey(window->id, XK_F10);
    // The link block is 700 by 400, or 280000 pixels; the limit of 200000 leaves room for the text
    // drawn on it.
    const auto showsLink = [](const QImage& s) { return CountIn(s, QRect(0, 100, 1280, 800), IsMagenta) > 200000; };
    const QImage page = Save(GrabUntil(program, showsLink, 60s), "browser-page-stock-link.png");
    ASSERT_TRUE(showsLink(page)) << "the site's page is not shown";
    // The mean position of the magenta pixels, sampled at every second one, is the middle of the
    // link: a block from x 0 to 699 gives 349. The click takes window coordinates, so the window's
    // origin is subtracted.
    long sx = 0, sy = 0, n = 0;
    for (int y = 100; y < 900; y += 2)
        for (int x = 0; x < 1280; x += 2)
            if (IsMagenta(page.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    m_x->Click(window->id, static_cast<int>(sx / n) - window->x, static_cast<int>(sy / n) - window->y);

    // A chart alone is not enough: without the title comparison, falling back to the chart of
    // 600000 would pass too.
    const auto otherChart = [&](const QImage& s) {
        return ShowsChart(s) && !showsLink(s) && Differing(s, chart, kTitle) > 0;
    };
    const QImage linked = Save(GrabUntil(program, otherChart, 60s), "browser-page-stock-chart.png");
    EXPECT_TRUE(otherChart(linked)) << "the link opened no other stock's chart";
    program.Signal(SIGTERM);
    // A program that has not ended within the limit counts as -1 and fails here.
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
