// The order-entry bar in the running program: 工具 → 委托下单 docks the bar
// along the bottom with the business container's order window inside it
// (the stand-in: a blue title band over a light face); the same entry
// hides it again.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

// Rows of the stand-in's title band colour in the lower half of the screen.
int TitleBandRows(const QImage& screen)
{
    int rows = 0;
    for (int y = screen.height() / 2; y < screen.height(); ++y) {
        int band = 0;
        for (int x = 0; x < screen.width(); x += 4)
            band += screen.pixel(x, y) == qRgb(40, 80, 150);
        rows += band > screen.width() / 4 / 2;
    }
    return rows;
}

class OrderEntryBarTest : public ProgramScreenTest {
protected:
    // Opens 工具 (the fourth menu title) and clicks its first entry, 委托下单.
    bool ChooseOrderEntry(Process& program, const XSession::Window& window)
    {
        const std::optional<XSession::Window> popup = OpenMenu(program, window, 3);
        if (!popup)
            return false;
        ClickAt(m_display, *popup, popup->width / 2, 12);
        return true;
    }
};

TEST_F(OrderEntryBarTest, ToolsMenuEntryDocksTheBarWithTheOrderWindowAndHidesItAgain)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);

    QImage screen;
    auto deadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (!MenuTitleCentre(screen, 3) && std::chrono::steady_clock::now() < deadline && !program.Ended());
    ASSERT_TRUE(MenuTitleCentre(screen, 3)) << "no menu bar";
    EXPECT_EQ(TitleBandRows(screen), 0) << "the bar shows before it is asked for";

    ASSERT_TRUE(ChooseOrderEntry(program, *window)) << "the 工具 menu did not open";
    deadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (TitleBandRows(screen) < 10 && std::chrono::steady_clock::now() < deadline && !program.Ended());
    const std::string picture = testing_support::PicturePath("order-entry-bar.png");
    screen.save(QString::fromStdString(picture));
    ASSERT_GE(TitleBandRows(screen), 10) << "no order window in " << picture;
    // Docked along the bottom: the order window's face lies under its band,
    // in the screen's lowest fifth with the status bar.
    int lowestBand = 0;
    for (int y = screen.height() / 2; y < screen.height(); ++y)
        if (screen.pixel(screen.width() / 2, y) == qRgb(40, 80, 150))
            lowestBand = y;
    EXPECT_GT(lowestBand, screen.height() / 2) << picture;
    EXPECT_EQ(screen.pixel(screen.width() / 2, lowestBand + 8), qRgb(236, 240, 248)) << picture;

    ASSERT_TRUE(ChooseOrderEntry(program, *window));
    deadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (TitleBandRows(screen) > 0 && std::chrono::steady_clock::now() < deadline && !program.Ended());
    EXPECT_EQ(TitleBandRows(screen), 0) << "the bar stays after its entry was chosen again";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
