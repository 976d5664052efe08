// The print preview reached from the main menu in the running program:
// 报价 → 打印预览 opens the preview window of the page shown, titled with the
// program's name, with the page drawn on its sheet.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <functional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }

class PrintPreviewMenuTest : public ProgramScreenTest {};

TEST_F(PrintPreviewMenuTest, TheQuotesMenuOpensThePrintPreviewOfThePageShown)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    // The page strip shows once the start page stands.
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    std::optional<Process> program;
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root.str(), "-nologo"},
                    m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    ASSERT_TRUE(window) << "no maximised main window";
    const QImage start = GrabUntil(*program, &ShowsStrip, 30s);
    ASSERT_TRUE(ShowsStrip(start)) << "the start page does not stand";

    // 600000 typed into the keyboard wizard: its chart page.
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*program, *window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard";
    ASSERT_TRUE(ShowsChosenLine(GrabUntil(*program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s),
                                *wizard))
        << "no line chosen in the wizard";
    m_x->PressKey(wizard->id, XK_Return);
    const QImage chart = Save(GrabUntil(*program, &ShowsRightTitle, 30s), "preview-chart.png");
    ASSERT_TRUE(ShowsRightTitle(chart)) << "no chart page";
    // Printing's libraries load with the first printer, not at start.
    EXPECT_FALSE(MapsLibrary(*program, "libtmplatformprint")) << "the print library came before any printing";
    EXPECT_FALSE(MapsLibrary(*program, "libQt6PrintSupport")) << "the print support came before any printing";
    EXPECT_FALSE(MapsLibrary(*program, "libQt6Network")) << "the sockets came before any transfer";

    const std::optional<QPoint> title = MenuTitleCentre(chart, 0);
    ASSERT_TRUE(title) << "no menu bar";
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    std::optional<XSession::Window> quotes;
    for (int attempt = 0; attempt < 3 && !quotes; ++attempt) {
        ClickAt(m_display, *window, title->x() - window->x, title->y() - window->y);
        quotes = WaitForPopup(*program, before, 30s, 20);
    }
    ASSERT_TRUE(quotes) << "报价 did not open";
    // From the foot of the menu: 退出, then 打印预览.
    m_x->PressKey(quotes->id, XK_Up);
    m_x->PressKey(quotes->id, XK_Up);
    Save(m_x->GrabScreen(), "preview-menu.png");
    m_x->PressKey(quotes->id, XK_Return);

    const std::optional<XSession::Window> preview = WaitForPopup(*program, before, 30s, 300);
    ASSERT_TRUE(preview) << "no preview window";
    const QRect inside(preview->x + 4, preview->y + 24, preview->width - 8, preview->height - 28);
    // The sheet shows the chart: its red and cyan candles on white.
    const auto candle = [](QRgb c) {
        return (qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80) || (qGreen(c) > 180 && qBlue(c) > 180 && qRed(c) < 80);
    };
    const auto drawn = [&](const QImage& s) { return CountIn(s, inside, IsWhite) > 20000 && CountIn(s, inside, candle) > 200; };
    const QImage screen = Save(GrabUntil(*program, drawn, 30s), "preview.png");
    EXPECT_TRUE(drawn(screen)) << "the preview's sheet does not show the chart page";
    EXPECT_TRUE(MapsLibrary(*program, "libtmplatformprint")) << "the preview's printer came from the print library";
    // Printing swaps the chart's black background for white and its white
    // pens and texts (the titles, the prices, the first average) for black.
    const auto black = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
    EXPECT_GT(CountIn(screen, inside, black), 300) << "no white ink turned black on the sheet";
    EXPECT_LT(CountIn(screen, inside, black), CountIn(screen, inside, IsWhite) / 4) << "the black background was printed";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
