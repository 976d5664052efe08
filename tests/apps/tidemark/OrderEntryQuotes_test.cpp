// The order-entry bar's quotes in the running program: once 工具 → 委托下单
// shows the bar, the answers to its quote requests reach it among the
// program's data windows and go on to the order window, whose count of
// quote records (the stand-in writes "行情记录: n" under its stock lines)
// changes from the nothing it showed first.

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

class OrderEntryQuotesTest : public ProgramScreenTest {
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

// The order window's count line: the rows below its title band whose dark
// text stands at the window's left edge, the last such text block.
QImage CountLine(const QImage& screen)
{
    int band = 0;
    for (int y = screen.height() / 2; y < screen.height(); ++y)
        if (screen.pixel(screen.width() / 2, y) == qRgb(40, 80, 150))
            band = y;
    if (band == 0)
        return {};
    // Stock lines of 18 pixels from 8 below the band, the count 4 lower.
    int lastText = -1;
    for (int y = band + 1; y < std::min(screen.height(), band + 200); ++y)
        for (int x = 8; x < 200; ++x)
            if (Luminance(screen.pixel(x, y)) < 90)
                lastText = y;
    if (lastText < 0)
        return {};
    return screen.copy(8, lastText - 13, 192, 14);
}

// The dark strokes the last character of the line crosses along its middle
// column, from top to bottom: 2 for a "0", 3 for a "3" (the count the
// watch list's three stocks bring), 0 for no character.
int StrokesOfLastCharacter(const QImage& line)
{
    auto darkColumn = [&](int x) {
        for (int y = 0; y < line.height(); ++y)
            if (Luminance(line.pixel(x, y)) < 90)
                return true;
        return false;
    };
    int right = line.width() - 1;
    while (right >= 0 && !darkColumn(right))
        --right;
    if (right < 0)
        return 0;
    int left = right;
    while (left > 0 && darkColumn(left - 1))
        --left;
    const int middle = (left + right) / 2;
    int strokes = 0;
    bool inStroke = false;
    for (int y = 0; y < line.height(); ++y) {
        const bool dark = Luminance(line.pixel(middle, y)) < 90;
        strokes += dark && !inStroke;
        inStroke = dark;
    }
    return strokes;
}

TEST_F(OrderEntryQuotesTest, TheOrderWindowReceivesQuoteRecordsForItsWatchList)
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
    ASSERT_TRUE(ChooseOrderEntry(program, *window)) << "the 工具 menu did not open";
    // The answer to the order window's first request brings a record for
    // each of its three stocks; before that it counts none.
    deadline = testing_support::DeadlineAfter(30s);
    QImage line;
    do {
        m_x->WaitForWindowTitled(program, "no such window", 200ms);
        screen = m_x->GrabScreen();
        line = CountLine(screen);
    } while (StrokesOfLastCharacter(line) != 3 && std::chrono::steady_clock::now() < deadline && !program.Ended());
    const std::string picture = testing_support::PicturePath("order-entry-quotes.png");
    screen.save(QString::fromStdString(picture));
    EXPECT_EQ(StrokesOfLastCharacter(line), 3) << "the order window's quote count is not 3: " << picture;

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
