// The hypertext strip over the status window in the running program: with
// the filter menu's option at 40 the bottom bar shows the option's page of
// the first face folder in a 40-pixel strip above the status window.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The page's own background, a colour nothing else on the screen has.
bool IsPageColour(QRgb c) { return std::abs(qRed(c) - 0xC8) < 8 && std::abs(qGreen(c) - 0x2E) < 8 && std::abs(qBlue(c) - 0xB4) < 8; }

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The rows near the window's foot that the page's colour fills across
// most of the width.
struct Band {
    int rows = 0;
    int lowest = -1;
};

Band PageBand(const QImage& s, const XSession::Window& window)
{
    Band band;
    const int width = std::min(window.width, s.width() - window.x);
    for (int y = std::max(0, window.y + window.height - 120); y < std::min(s.height(), window.y + window.height); ++y) {
        if (CountIn(s, QRect(window.x, y, width, 1), IsPageColour) > width * 3 / 4) {
            ++band.rows;
            band.lowest = y;
        }
    }
    return band;
}

class HypertextStripTest : public VirtualScreenTest {};

TEST_F(HypertextStripTest, TheOptionsPageStandsAboveTheStatusWindow)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const std::filesystem::path folder(root.str());
    WriteText(folder / "Face" / "1" / "strip.htm", "<html><body style=\"margin:0;background:#C82EB4\"></body></html>");
    WriteText(folder / "Setting" / "FilterMenu.cfg",
              "[选项]\r\n是否使用超文本状态条_资讯浏览=40\r\n是否使用超文本状态条_资讯浏览_URL=strip.htm\r\n");

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    const QImage screen = Save(
        GrabUntil(program, [&](const QImage& s) { return PageBand(s, *window).rows >= 30; }, 60s),
        "hypertext-strip.png");
    const Band band = PageBand(screen, *window);
    // The strip's 40 pixels, less the status window's border reaching over it.
    EXPECT_GE(band.rows, 30) << "no page above the status window";
    EXPECT_LE(band.rows, 40);
    // Under it the status window: its 20 pixels, not the page.
    EXPECT_GE(window->y + window->height - band.lowest, 15) << "the page reaches the window's foot";
    ASSERT_FALSE(program.Ended()) << "the program ended";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// The chart's period name at the right end of its title row ("日线", "周线").
const QRect kPeriodName(1012, 100, 44, 18);

// A click on the strip's page follows a chart-period link: the strip hands
// it to the current page frame, and the day chart turns into the week chart.
TEST_F(HypertextStripTest, APeriodLinkOfThePageChangesTheChartsPeriod)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    const std::filesystem::path folder(root.str());
    WriteText(folder / "Face" / "1" / "strip.htm",
              "<html><head><meta charset=\"utf-8\"></head><body style=\"margin:0;background:#C82EB4\">"
              "<script>document.addEventListener('click', function () {"
              " location.href = 'go&工具条&-104&.D7'; });</script></body></html>");
    WriteText(folder / "Setting" / "FilterMenu.cfg",
              "[选项]\r\n是否使用超文本状态条_资讯浏览=40\r\n是否使用超文本状态条_资讯浏览_URL=strip.htm\r\n");

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 60s))) << "no board";
    // The third row's day chart: chosen, then Enter (again while the
    // start-up prompt takes the key).
    m_x->Click(window->id, 200 - window->x, 170 - window->y);
    QImage day;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (std::chrono::steady_clock::now() < deadline && !program.Ended() && !ShowsDayChart(day)) {
        m_x->PressKey(window->id, XK_Return);
        day = GrabUntil(program, &ShowsDayChart, 5s);
    }
    day = Save(GrabUntil(program, [&](const QImage& s) { return ShowsDayChart(s) && PageBand(s, *window).rows >= 30; },
                         30s),
               "hypertext-strip-day-chart.png");
    ASSERT_TRUE(ShowsDayChart(day)) << "no day chart";
    const Band band = PageBand(day, *window);
    ASSERT_GE(band.rows, 30) << "no strip to click";

    m_x->Click(window->id, window->width / 2, band.lowest - 10 - window->y);
    // The period's name changes from 日线 to 周线.
    const auto renamed = [&](const QImage& s) { return ShowsDayChart(s) && Differing(day, s, kPeriodName) > 20; };
    const QImage week = Save(GrabUntil(program, renamed, 60s), "hypertext-strip-week-chart.png");
    EXPECT_TRUE(renamed(week)) << "the link did not change the period";
    ASSERT_FALSE(program.Ended()) << "the program ended";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
