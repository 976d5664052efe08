// The right chart area's 网 page in the running program: with the filter
// menu's option for a web-only strip, the day chart's right area shows the
// page "right.htm" of the program folder in the browser. The browser engine
// is loaded with that first page, not at start.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The page's own background, a colour nothing else on the screen has.
bool IsPageGreen(QRgb c) { return std::abs(qRed(c) - 0x12) < 8 && std::abs(qGreen(c) - 0xAB) < 8 && std::abs(qBlue(c) - 0x34) < 8; }

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class RightWebPageTest : public VirtualScreenTest {};

TEST_F(RightWebPageTest, TheWebTabShowsTheProgramFoldersRightPage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    const std::filesystem::path folder(root.str());
    WriteText(folder / "right.htm",
              "<html><body style=\"margin:0;background:#12AB34\"><p>right</p></body></html>");
    // The settings folder's filter menu file: only the option, the rest default.
    WriteText(folder / "Setting" / "FilterMenu.cfg", "[选项]\r\n右边小图只显示ie页面=1\r\n");

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    EXPECT_FALSE(MapsLibrary(program, "libtmwebengine")) << "the browser engine's library came before any page";
    EXPECT_FALSE(MapsLibrary(program, "libQt6WebEngineCore")) << "the browser engine came before any page";
    const std::optional<QImage> chart = OpenDayChart(program, *window, "600000");
    ASSERT_TRUE(chart) << "no keyboard wizard";
    Save(*chart, "right-web-chart.png");
    ASSERT_TRUE(ShowsDayChart(*chart)) << "no day chart of 600000";

    const QRect rightArea(1060, 440, 215, 500);
    const QImage page = Save(
        GrabUntil(program, [&](const QImage& s) { return CountIn(s, rightArea, IsPageGreen) > 20000; }, 60s),
        "right-web-page.png");
    EXPECT_GT(CountIn(page, rightArea, IsPageGreen), 20000) << "the page's background fills the right area";
    EXPECT_TRUE(MapsLibrary(program, "libtmwebengine")) << "the page came from the engine's library";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0) << "the browser goes with the program";
}

}  // namespace
