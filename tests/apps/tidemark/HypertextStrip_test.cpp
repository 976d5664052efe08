// The hypertext strip over the status window in the running program: with
// the filter menu's option at 40 the bottom bar shows the option's page of
// the first face folder in a 40-pixel strip above the status window.

#include <gtest/gtest.h>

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

}  // namespace
