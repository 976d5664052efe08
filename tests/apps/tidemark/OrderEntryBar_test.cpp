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
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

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

class OrderEntryBarTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        // A popup the program destroys while the test looks at it is no
        // fault: without a handler of its own Xlib would end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Opens 工具 (the fourth menu title) and clicks its first entry, 委托下单.
    bool ChooseOrderEntry(Process& program, const XSession::Window& window)
    {
        if (!m_display)
            m_display = XOpenDisplay(m_xvfb->name().c_str());
        const std::optional<QPoint> tools = MenuTitleCentre(m_x->GrabScreen(), 3);
        if (!tools || !m_display)
            return false;
        ClickAt(m_display, window, tools->x() - window.x, tools->y() - window.y);
        // The menu is a window of its own just below the title.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::optional<XSession::Window> popup;
        while (!popup && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                if (w.id != window.id && std::abs(w.x - tools->x()) < 100 && std::abs(w.y - tools->y()) < 60)
                    popup = w;
            if (!popup)
                m_x->WaitForWindowTitled(program, "no such window", 100ms);
        }
        if (!popup)
            return false;
        ClickAt(m_display, *popup, popup->width / 2, 12);
        return true;
    }

    Display* m_display = nullptr;
};

TEST_F(OrderEntryBarTest, ToolsMenuEntryDocksTheBarWithTheOrderWindowAndHidesItAgain)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);

    QImage screen;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        screen = m_x->GrabScreen();
    } while (!MenuTitleCentre(screen, 3) && std::chrono::steady_clock::now() < deadline && !program.Ended());
    ASSERT_TRUE(MenuTitleCentre(screen, 3)) << "no menu bar";
    EXPECT_EQ(TitleBandRows(screen), 0) << "the bar shows before it is asked for";

    ASSERT_TRUE(ChooseOrderEntry(program, *window)) << "the 工具 menu did not open";
    deadline = std::chrono::steady_clock::now() + 30s;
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
    deadline = std::chrono::steady_clock::now() + 30s;
    do {
        screen = m_x->GrabScreen();
    } while (TitleBandRows(screen) > 0 && std::chrono::steady_clock::now() < deadline && !program.Ended());
    EXPECT_EQ(TitleBandRows(screen), 0) << "the bar stays after its entry was chosen again";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
