// The button group "Top" of the top tool bar file in the running program:
// drawn at the right end of the menu bar, its information button shows the
// information tree bar at the left of the pages.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The bar's light face down the left of the page area, where the black board stood.
const QRect kBarStrip(10, 300, 60, 300);
bool IsLight(QRgb c) { return qGray(c) > 150; }
bool ShowsBar(const QImage& s) { return CountIn(s, kBarStrip, &IsLight) > kBarStrip.width() * kBarStrip.height() / 2; }

// The button's black frame at the right end of the menu bar's row.
bool ShowsTopButton(const QImage& s, const XSession::Window& window)
{
    const int right = window.x + window.width - 1;
    return CountIn(s, QRect(right - 60, window.y + 20, 60, 24), [](QRgb c) { return qGray(c) < 20; }) > 40;
}

class TopButtonsTest : public VirtualScreenTest {};

TEST_F(TopButtonsTest, TheMenuBarsInformationButtonShowsTheInformationTreeBar)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const std::filesystem::path settings = std::filesystem::path(root.str()) / "Setting";
    WriteText(settings / "AdvanceFile.cfg", "\r\n[自绘制顶部工具条设置]\r\n是否使用高级绘制=1\r\n高度=22\r\n");
    WriteText(settings / "TopTitleButton.cfg", "[Top]\r\n1=,0,28508,1,,资讯树,资讯\r\n");

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    const QImage board = Save(
        GrabUntil(program, [&](const QImage& s) { return ShowsBoard(s) && ShowsTopButton(s, *window); }, 60s),
        "top-buttons-board.png");
    ASSERT_TRUE(ShowsTopButton(board, *window)) << "no button at the menu bar's right end";
    ASSERT_FALSE(ShowsBar(board));

    // The button's middle: its caption stands a few pixels left of the bar's end.
    m_x->Click(window->id, window->width - 14, 31);
    const QImage shown = Save(GrabUntil(program, &ShowsBar, 30s), "top-buttons-info-tree.png");
    EXPECT_TRUE(ShowsBar(shown)) << "the button did not show the information tree bar";
    ASSERT_FALSE(program.Ended()) << "the program ended";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
