// An overlay on the minute chart of 600000 in the running program, logged in
// on the loopback quote server: the chart menu's 叠加股票 opens the picker on
// 叠加大盘 with the Shanghai index chosen, Enter draws the index's minute
// line over the stock's in a colour of its own, the price axis widens to
// take both, and Delete takes the overlay away again.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }
bool IsMenuFace(QRgb c) { return qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180; }

// The minute chart's price plot, between its price and percent axes, and
// the price labels left of it.
const QRect kPlot(70, 112, 920, 550);
const QRect kPriceAxis(4, 104, 62, 570);

bool ShowsCandles(const QImage& s)
{
    return CountIn(s, QRect(100, 120, 850, 380), [](QRgb c) { return qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200; }) >
           800;
}
// The minute chart: its white price line across the plot, no candles.
bool ShowsMinuteChart(const QImage& s) { return !ShowsCandles(s) && CountIn(s, kPlot, &IsWhite) > 400; }

// The colours that stand at least `gain` more times in the area of `after`
// than in that of `before`.
std::vector<QRgb> GainedColours(const QImage& before, const QImage& after, const QRect& area, int gain)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            --counts[before.pixel(x, y)];
            ++counts[after.pixel(x, y)];
        }
    std::vector<QRgb> found;
    for (const auto& [colour, n] : counts)
        if (n >= gain)
            found.push_back(colour);
    return found;
}

class MinuteChartOverlayTest : public ConnectedScreenTest {
protected:
    // The popup windows the program shows besides its main window.
    std::vector<XSession::Window> Popups()
    {
        std::vector<XSession::Window> popups;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.width < 400 && w.height > 40)
                popups.push_back(w);
        return popups;
    }
    // Right click at the point; once the menu stands painted, the keys on
    // it; true when the menu has gone after them.
    bool ChooseFromChartMenu(QPoint at, const std::vector<unsigned long>& keys)
    {
        m_x->RightClick(m_window->id, at.x() - m_window->x, at.y() - m_window->y);
        std::optional<XSession::Window> popup;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!popup && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups())
                if (CountIn(s, QRect(w.x, w.y, w.width, w.height), &IsMenuFace) > w.width * w.height / 2)
                    popup = w;
        }
        if (!popup)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        deadline = std::chrono::steady_clock::now() + 30s;
        while (!Popups().empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return Popups().empty();
    }
    // The window titled so, once it stands painted: its light face over most
    // of it, with dark text.
    std::optional<XSession::Window> WaitForDialog(const std::string& title)
    {
        std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, title, 30s);
        if (!dialog)
            return std::nullopt;
        const QRect r(dialog->x, dialog->y, dialog->width, dialog->height);
        auto painted = [&](const QImage& s) {
            return CountIn(s, r, [](QRgb c) { return qGray(c) > 180; }) > r.width() * r.height() / 2 &&
                   CountIn(s, r, [](QRgb c) { return qGray(c) < 60; }) > 100;
        };
        return painted(GrabUntil(*m_program, painted, 30s)) ? dialog : std::nullopt;
    }
    bool WaitUntilGone(const std::string& title)
    {
        auto gone = [&] {
            for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                if (w.title == title)
                    return false;
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!gone() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return gone();
    }
};

TEST_F(MinuteChartOverlayTest, TheChartMenuOverlaysTheIndexsMinuteLineAndDeleteTakesItAway)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 200"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 200 ", 30s));
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard";
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
    m_x->PressKey(m_window->id, XK_F5);
    const QImage before = GrabUntil(*m_program, &ShowsMinuteChart, 30s);
    const std::string beforePicture = KeepPicture(before, "minute-overlay-before.png");
    ASSERT_TRUE(ShowsMinuteChart(before)) << "no minute chart: " << beforePicture;

    // 叠加股票 stands fifth from the menu's foot (加入到自选板块, 加入到板块,
    // 所属板块, 删除叠加).
    ASSERT_TRUE(ChooseFromChartMenu(QPoint(500, 420), {XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Return}))
        << "no chart menu: " << KeepPicture(m_x->GrabScreen(), "minute-overlay-menu.png");
    const std::optional<XSession::Window> picker = WaitForDialog("叠加股票");
    ASSERT_TRUE(picker) << "叠加股票 did not open the picker: " << KeepPicture(m_x->GrabScreen(), "minute-overlay-picker.png");
    m_x->PressKey(picker->id, XK_Return);
    ASSERT_TRUE(WaitUntilGone("叠加股票")) << "Enter did not close the picker";

    // The index's line in a colour of its own over the plot, on a price
    // axis laid out anew for both lines.
    constexpr int kGain = 400;
    auto overlaid = [&](const QImage& s) {
        return !GainedColours(before, s, kPlot, kGain).empty() && Differing(before, s, kPriceAxis) > 50;
    };
    const QImage with = GrabUntil(*m_program, overlaid, 30s);
    const std::string withPicture = KeepPicture(with, "minute-overlay-shown.png");
    const std::vector<QRgb> colours = GainedColours(before, with, kPlot, kGain);
    ASSERT_FALSE(colours.empty()) << "no overlay line over the minute chart: " << withPicture;
    EXPECT_GT(Differing(before, with, kPriceAxis), 50) << "the price axis kept its labels: " << withPicture;
    const QRgb ink = colours.front();
    auto inked = [&](const QImage& s) { return CountIn(s, kPlot, [&](QRgb c) { return c == ink; }); };

    m_x->PressKey(m_window->id, XK_Delete);
    auto removed = [&](const QImage& s) { return inked(s) < inked(before) + kGain / 4; };
    const QImage without = GrabUntil(*m_program, removed, 30s);
    EXPECT_TRUE(removed(without)) << "Delete left the overlay: " << KeepPicture(without, "minute-overlay-deleted.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
