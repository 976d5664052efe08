// The day chart of 600000 in the running program: a user who moved the
// cursor back into older months stays there when the next quote is pushed
// by the loopback server (the chart takes the quote into its last bar
// without jumping to the newest bars), and the value-axis menu changes the
// main chart's scale.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"

namespace {

using namespace e2e;

// The chart's candles and sub-charts left of the right bar, without the
// title rows and the info panel, which follow the cursor.
const QRect kBars(80, 130, 700, 700);
// The time axis under the charts: its period labels stand where the
// months of the shown bars start, so the same labels at the same places
// tell the same window of bars (the value axes may widen under a quote).
const QRect kTimeAxis(60, 922, 990, 14);
// The right bar's quote table.
const QRect kRightTable(1280 - 226, 60, 226, 460);

// The cross cursor's white line across the chart at the clicked height.
constexpr int kCursorY = 300;
bool ShowsCursorLine(const QImage& s)
{
    return CountIn(s, QRect(80, kCursorY, 900, 1), [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }) > 600;
}

// The rows of the rectangle where two screens differ, for the message.
std::string DifferingRows(const QImage& a, const QImage& b, const QRect& r)
{
    std::string rows;
    for (int y = r.top(); y <= r.bottom(); ++y)
        if (Differing(a, b, QRect(r.left(), y, r.width(), 1)) > 0)
            rows += std::to_string(y) + " ";
    return rows;
}

// The main chart's value-axis strip left of its plot.
const QRect kValueAxis(2, 110, 60, 490);

class ChartLiveBarsTest : public ConnectedScreenTest {
protected:
    // A right click on the main chart's value axis opens its menu; the keys
    // choose an item. False when the menu did not come or go.
    bool ChooseFromAxisMenu(const std::vector<unsigned long>& keys)
    {
        m_x->RightClick(m_window->id, 30 - m_window->x, 300 - m_window->y);
        // The menu: a popup window of the menus' light face.
        std::optional<XSession::Window> menu;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!menu && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            // It opens at the click, taller than a tip.
            for (const XSession::Window& w : Popups())
                if (std::abs(w.x - 30) <= 12 && std::abs(w.y - 300) <= 12 && w.height > 100 &&
                    CountIn(s, QRect(w.x, w.y, w.width, w.height),
                            [](QRgb c) { return qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180; }) >
                    w.width * w.height / 2)
                    menu = w;
        }
        if (!menu)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        deadline = std::chrono::steady_clock::now() + 30s;
        while (!Popups().empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return Popups().empty();
    }
    // The popup menu windows the program shows.
    std::vector<XSession::Window> Popups()
    {
        std::vector<XSession::Window> popups;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.width < 400 && w.height > 40)
                popups.push_back(w);
        return popups;
    }
};

TEST_F(ChartLiveBarsTest, APushedQuoteKeepsTheWindowTheUserScrolledTo)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 30"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 30 ", 30s));
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart";

    // A click on the chart puts the cross cursor there; it walks left past
    // the chart's left edge into older bars, and Esc takes it away again
    // (after all the arrows: the keys are taken in their order).
    m_x->Click(m_window->id, 500 - m_window->x, kCursorY - m_window->y);
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsCursorLine(s); }, 30s);
    for (int i = 0; i < 150; ++i)
        m_x->PressKey(m_window->id, XK_Left);
    m_x->PressKey(m_window->id, XK_Escape);
    const QImage back = GrabUntil(*m_program, [&](const QImage& s) { return !ShowsCursorLine(s); }, 30s);
    const std::string backPicture = KeepPicture(back, "live-bars-scrolled-back.png");
    ASSERT_GT(Differing(*chart, back, kBars), 2000) << "the window did not move back: " << backPicture;

    // The next quote moves the right table; the bars shown stay as they were.
    ASSERT_TRUE(m_server->Command("replay 90"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 90 ", 30s));
    const QImage pushed =
        GrabUntil(*m_program, [&](const QImage& s) { return Differing(back, s, kRightTable) > 100; }, 30s);
    const std::string pushedPicture = KeepPicture(pushed, "live-bars-after-push.png");
    ASSERT_GT(Differing(back, pushed, kRightTable), 100) << "no pushed quote reached the page: " << pushedPicture;
    EXPECT_EQ(Differing(back, pushed, kTimeAxis), 0)
        << "the chart left the bars the user scrolled to (rows " << DifferingRows(back, pushed, kTimeAxis)
        << "): " << backPicture << " and " << pushedPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The value-axis menu's scales act on the main chart: 对数K线 lays the
// price labels out anew.
TEST_F(ChartLiveBarsTest, TheValueAxisMenuChangesTheScale)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart";
    const QImage plain = GrabUntil(*m_program, [&](const QImage& s) { return Differing(*chart, s, kValueAxis) == 0; }, 10s);
    KeepPicture(plain, "axis-plain.png");

    // 普通K线, 百分比线, 等比K线, 等分K线, 对数K线, ...
    ASSERT_TRUE(ChooseFromAxisMenu({XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Return}));
    const QImage log = GrabUntil(*m_program, [&](const QImage& s) { return Differing(plain, s, kValueAxis) > 50; }, 30s);
    const std::string logPicture = KeepPicture(log, "axis-log.png");
    EXPECT_GT(Differing(plain, log, kValueAxis), 50) << "对数K线 left the axis as it was: " << logPicture;

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
