// Colour schemes in the running program: a scheme chosen from 工具 → 色彩方案
// repaints the open chart in its colours at once, and after a restart the
// chart comes up in it again; the demo's 白底 shows the board's headers
// dark on white, and the colour page opens on the scheme in use.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <string>
#include <fstream>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsDeepBlue(QRgb c) { return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) > 90 && qBlue(c) < 150; }

// The chart's background in the deep blue of the scheme (the default is black).
const QRect kChartArea(100, 150, 800, 300);
bool ShowsBlueChart(const QImage& s) { return CountIn(s, kChartArea, IsDeepBlue) > kChartArea.width() * kChartArea.height() / 3; }

class ColorSchemeMenuTest : public ProgramScreenTest {
protected:
    // The board, then 600000 typed into the keyboard wizard and its day chart.
    bool OpenDayChart(Process& program, const XSession::Window& window)
    {
        if (!ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)))
            return false;
        const std::optional<QImage> chart = VirtualScreenTest::OpenDayChart(program, window, "600000");
        return chart && ShowsDayChart(*chart);
    }

    // 工具 → 色彩方案 → the first scheme, by the keyboard once the popup is
    // open: the colour list is the second entry from the bottom.
    bool ChooseFirstColourScheme(Process& program, const XSession::Window& window)
    {
        return ChooseColourScheme(program, window, 0);
    }
    bool ChooseColourScheme(Process& program, const XSession::Window& window, int scheme)
    {
        const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 3);
        if (!title)
            return false;
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        // A click while the start-up prompt is up is lost: clicked again.
        std::optional<XSession::Window> tools;
        for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
            ClickAt(m_display, window, title->x() - window.x, title->y() - window.y);
            tools = WaitForPopup(program, before, 5s);
        }
        if (!tools)
            return false;
        m_x->PressKey(tools->id, XK_Up);
        m_x->PressKey(tools->id, XK_Up);
        m_x->PressKey(tools->id, XK_Right);
        std::vector<XSession::Window> open = before;
        open.push_back(*tools);
        const std::optional<XSession::Window> schemes = WaitForPopup(program, open, 5s);
        if (!schemes) {
            m_x->GrabScreen().save(QString::fromStdString(testing_support::PicturePath("colour-scheme-no-list.png")));
            return false;
        }
        m_x->GrabScreen().save(QString::fromStdString(testing_support::PicturePath("colour-scheme-menu.png")));
        for (int i = 0; i < scheme; ++i)
            m_x->PressKey(schemes->id, XK_Down);
        m_x->PressKey(schemes->id, XK_Return);
        return true;
    }

    // 工具 → 系统设置, which opens on its colour page: the colour of the
    // first row's box (背景) once the list stands painted, or nothing.
    std::optional<QRgb> BackgroundRowOfColourPage(Process& program, const XSession::Window& window,
                                                  const std::string& picture)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        if (!ChooseMenuEntry(program, window, 3, 8))
            return std::nullopt;
        const std::optional<XSession::Window> sheet = WaitForPopup(program, before, 30s, 300);
        if (!sheet)
            return std::nullopt;
        // The box of the list's first row, in the sheet's own place.
        const QPoint box(sheet->x + 55, sheet->y + 101);
        const QPoint inList(sheet->x + 200, sheet->y + 101);
        const QImage page = GrabUntil(program, [&](const QImage& s) { return s.pixel(box) != s.pixel(inList); }, 30s);
        Save(page, picture);
        const QRgb colour = page.pixel(box);
        m_x->PressKey(sheet->id, XK_Escape);
        return colour;
    }
};

TEST_F(ColorSchemeMenuTest, AChosenSchemeRepaintsThePagesAndIsKeptForTheNextStart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    // Two schemes: "深蓝" paints the background (colour 4) deep blue.
    root.write("Setting/ColorTempl.cfg", "[深蓝]\r\n背景-4=1;4;-1;0;8388608\r\n[黑]\r\n背景-4=1;4;-1;0;0\r\n");
    // The root has no page style file yet: the choice makes one.
    const std::vector<std::string> args{"--root", root.str(), "-nologo"};

    {
        Process program(ExecutableFolder() + "tidemark", args, m_xvfb->name());
        std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
        ASSERT_TRUE(window);
        ASSERT_TRUE(OpenDayChart(program, *window)) << "no day chart of 600000";
        const QImage black = m_x->GrabScreen();
        black.save(QString::fromStdString(testing_support::PicturePath("colour-scheme-before.png")));
        EXPECT_FALSE(ShowsBlueChart(black)) << "the default background is black";

        ASSERT_TRUE(ChooseFirstColourScheme(program, *window)) << "工具 → 色彩方案 did not open";
        const QImage blue = GrabUntil(program, &ShowsBlueChart, 20s);
        blue.save(QString::fromStdString(testing_support::PicturePath("colour-scheme-chosen.png")));
        EXPECT_TRUE(ShowsBlueChart(blue)) << "the chart was not repainted in the scheme";
        EXPECT_TRUE(ShowsDayChart(blue));
        EXPECT_NE(ReadFile(root.str() + "Setting/windowstyle.ini").find("配色模板=深蓝"), std::string::npos);

        program.Signal(SIGTERM);
        ASSERT_EQ(program.Wait(30s).value_or(-1), 0);
    }

    Process again(ExecutableFolder() + "tidemark", args, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(again, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(OpenDayChart(again, *window)) << "no day chart of 600000 after the restart";
    const QImage restarted = GrabUntil(again, &ShowsBlueChart, 10s);
    restarted.save(QString::fromStdString(testing_support::PicturePath("colour-scheme-restarted.png")));
    EXPECT_TRUE(ShowsBlueChart(restarted)) << "the scheme was not applied at start";
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(30s).value_or(-1), 0);
}

// On a new root the colour page opens on the scheme in use (the program's
// own colours are the demo's 经典黑), not on the first name, which it would
// load over them; 白底 chosen from the menu shows the board's column
// headers dark on its white, and the page then opens on 白底.
TEST_F(ColorSchemeMenuTest, TheColourPageOpensOnTheSchemeInUseAndWhiteShowsTheHeaders)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    if (auto tip = m_x->WaitForWindowTitled(*program, "每日提示", 3s))
        m_x->PressKey(tip->id, XK_Escape);

    const std::optional<QRgb> fresh = BackgroundRowOfColourPage(*program, *window, "colour-page-new-root.png");
    ASSERT_TRUE(fresh) << "系统设置 did not open";
    EXPECT_EQ(*fresh, qRgb(0, 0, 0)) << "the colour page loaded another scheme; see colour-page-new-root.png";

    // The header row of the board: dark text on the white background.
    const QRect headers(100, 106, 1100, 18);
    const auto dark = [](QRgb c) { return Luminance(c) < 110; };
    const auto white = [](QRgb c) { return Luminance(c) > 245; };
    const auto readable = [&](const QImage& s) {
        return CountIn(s, headers, white) > headers.width() * headers.height() / 2 && CountIn(s, headers, dark) > 300;
    };
    ASSERT_TRUE(ChooseColourScheme(*program, *window, 2)) << "工具 → 色彩方案 did not open";
    const QImage board = Save(GrabUntil(*program, readable, 30s), "colour-scheme-white-board.png");
    EXPECT_TRUE(readable(board)) << "the white board's headers are not dark on white; see colour-scheme-white-board.png";

    const std::optional<QRgb> chosen = BackgroundRowOfColourPage(*program, *window, "colour-page-white.png");
    ASSERT_TRUE(chosen) << "系统设置 did not open again";
    EXPECT_EQ(*chosen, qRgb(255, 255, 255)) << "the colour page did not open on 白底; see colour-page-white.png";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
