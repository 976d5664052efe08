// An overlay on the minute chart of 600000 in the running program, logged in
// on the loopback quote server: the chart menu's 叠加股票 opens the picker on
// 叠加大盘 with the Shanghai index chosen, Enter draws the index's minute
// line over the stock's in a colour of its own, the price axis widens to
// take both, and Delete takes the overlay away again. The title row names
// the index in its line's colour, and a right click on that name takes it
// away. A stock overlaid is no overlay of its own chart when PgDn goes to
// it, and is overlaid again when PgUp comes back.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }
bool IsMenuFace(QRgb c) { return qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180; }

// The minute chart's price plot, between its price and percent axes, and
// the price labels left of it.
const QRect kPlot(70, 112, 920, 550);
const QRect kPriceAxis(4, 104, 62, 570);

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

constexpr int kGain = 400;

// The minute chart's title row over the price plot.
const QRect kTitleRow(0, 100, 960, 16);

// The colour of the overlay's line, which its name in the title row takes.
QRgb g_legendInk = 0;
bool IsLegendInk(QRgb c) { return c == g_legendInk; }

// The columns of the title row in the overlay's colour; nullopt when none.
std::optional<QRect> LegendSpan(const QImage& s)
{
    int left = -1, right = -1;
    for (int x = kTitleRow.left(); x <= kTitleRow.right(); ++x)
        if (CountIn(s, QRect(x, kTitleRow.top(), 1, kTitleRow.height()), &IsLegendInk) > 0) {
            left = left < 0 ? x : left;
            right = x;
        }
    if (left < 0)
        return std::nullopt;
    return QRect(left, kTitleRow.top(), right - left + 1, kTitleRow.height());
}

// The text of the title row in the overlay's colour. The title face (Arial,
// as Liberation Sans, in a 12-pixel cell) has no Chinese: the program's
// fallback face draws it, 宋体's bitmaps at 12 pixels.
std::string TitleLegend(const QImage& s)
{
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"上", "证", "指", "数", "上证指数"});
    // The glyphs' cells stand where the face puts its ascent: the row is
    // read from a few tops, the longest text kept.
    std::string best;
    for (int top = kTitleRow.top() - 6; top <= kTitleRow.top() + 4; ++top) {
        std::string text = ReadLine(s, QRect(kTitleRow.left(), top, kTitleRow.width(), kGlyphCellHeight), &IsLegendInk, glyphs);
        std::erase(text, ' ');
        if (text.size() > best.size())
            best = text;
    }
    return best;
}

class MinuteChartOverlayTest : public ConnectedScreenTest {
protected:
    struct Overlaid {
        QImage before;
        QImage with;
        QRgb ink = 0;
    };
    // The stock of the code overlaid through the picker (typed into the
    // keyboard wizard over it); without a code the index the picker offers.
    void OverlayTheIndex(Overlaid& out, const std::string& code = {});
    // The popup windows the program shows besides its main window.
    // A menu of one item is lower than the others: minHeight lets it count.
    std::vector<XSession::Window> Popups(int minHeight = 40)
    {
        return PopupsOf(*m_x, *m_program, m_window->id, minHeight);
    }
    // Right click at the point; once the menu stands painted, the keys on
    // it; true when the menu has gone after them.
    bool ChooseFromChartMenu(QPoint at, const std::vector<unsigned long>& keys, int minHeight = 40)
    {
        m_x->RightClick(m_window->id, at.x() - m_window->x, at.y() - m_window->y);
        std::optional<XSession::Window> popup;
        auto deadline = testing_support::DeadlineAfter(30s);
        while (!popup && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups(minHeight))
                if (CountIn(s, QRect(w.x, w.y, w.width, w.height), &IsMenuFace) > w.width * w.height / 2)
                    popup = w;
        }
        if (!popup)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        deadline = testing_support::DeadlineAfter(30s);
        while (!Popups(minHeight).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return Popups(minHeight).empty();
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
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (!gone() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return gone();
    }
};

// The minute chart of 600000 on the loopback server, then 上证指数 overlaid
// through the chart menu's 叠加股票; the screens before and with the overlay
// and its line's colour. A fatal failure when a step does not come.
void MinuteChartOverlayTest::OverlayTheIndex(Overlaid& out, const std::string& code)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_NO_FATAL_FAILURE(ReplayThenMinuteChart(200));
    out.before = GrabUntil(*m_program, &ShowsMinuteChart, 30s);
    const std::string beforePicture = KeepPicture(out.before, "minute-overlay-before.png");
    ASSERT_TRUE(ShowsMinuteChart(out.before)) << "no minute chart: " << beforePicture;

    // 叠加股票 stands sixth from the menu's foot (加入到自选板块, 加入到板块,
    // 所属板块, 加入预警, 删除叠加).
    ASSERT_TRUE(ChooseFromChartMenu(QPoint(500, 420), {XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Return}))
        << "no chart menu: " << KeepPicture(m_x->GrabScreen(), "minute-overlay-menu.png");
    const std::optional<XSession::Window> picker = WaitForDialog("叠加股票");
    ASSERT_TRUE(picker) << "叠加股票 did not open the picker: " << KeepPicture(m_x->GrabScreen(), "minute-overlay-picker.png");
    if (code.empty()) {
        m_x->PressKey(picker->id, XK_Return);
    } else {
        const std::optional<XSession::Window> chooser = TypeIntoWizard(*m_program, *picker, code);
        ASSERT_TRUE(chooser) << "no keyboard wizard over the picker";
        GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *chooser); }, 30s);
        m_x->PressKey(chooser->id, XK_Return);
    }
    ASSERT_TRUE(WaitUntilGone("叠加股票")) << "Enter did not close the picker";

    // The index's line in a colour of its own over the plot, on a price
    // axis laid out anew for both lines.
    auto overlaid = [&](const QImage& s) {
        return !GainedColours(out.before, s, kPlot, kGain).empty() && Differing(out.before, s, kPriceAxis) > 50;
    };
    out.with = GrabUntil(*m_program, overlaid, 30s);
    const std::string withPicture = KeepPicture(out.with, "minute-overlay-shown.png");
    const std::vector<QRgb> colours = GainedColours(out.before, out.with, kPlot, kGain);
    ASSERT_FALSE(colours.empty()) << "no overlay line over the minute chart: " << withPicture;
    EXPECT_GT(Differing(out.before, out.with, kPriceAxis), 50) << "the price axis kept its labels: " << withPicture;
    // The line's own colour: the one gained most, not the background the
    // chart's lines moved off.
    std::map<QRgb, int> gains;
    for (int y = kPlot.top(); y <= kPlot.bottom(); ++y)
        for (int x = kPlot.left(); x <= kPlot.right(); ++x) {
            --gains[out.before.pixel(x, y)];
            ++gains[out.with.pixel(x, y)];
        }
    gains.erase(qRgb(0, 0, 0));
    out.ink = std::max_element(gains.begin(), gains.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

TEST_F(MinuteChartOverlayTest, TheChartMenuOverlaysTheIndexsMinuteLineAndDeleteTakesItAway)
{
    Overlaid o;
    ASSERT_NO_FATAL_FAILURE(OverlayTheIndex(o));
    auto inked = [&](const QImage& s) { return CountIn(s, kPlot, [&](QRgb c) { return c == o.ink; }); };

    m_x->PressKey(m_window->id, XK_Delete);
    auto removed = [&](const QImage& s) { return inked(s) < inked(o.before) + kGain / 4; };
    const QImage without = GrabUntil(*m_program, removed, 30s);
    EXPECT_TRUE(removed(without)) << "Delete left the overlay: " << KeepPicture(without, "minute-overlay-deleted.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// PgDn goes from 600000 to 600519, the next stock of its market: with
// 600519 overlaid, its chart shows no overlay of itself, and PgUp back to
// 600000 overlays it again.
TEST_F(MinuteChartOverlayTest, TheOverlaidStockPgDnGoesToLeavesItsOwnChartAndComesBackOverTheNext)
{
    Overlaid o;
    ASSERT_NO_FATAL_FAILURE(OverlayTheIndex(o, "600519"));
    auto inked = [&](const QImage& s) { return CountIn(s, kPlot, [&](QRgb c) { return c == o.ink; }); };
    const int shown = inked(o.with);

    m_x->PressKey(m_window->id, XK_Next);
    // Another price scale (600519 trades near 180), and no line in the overlay's colour.
    auto own = [&](const QImage& s) {
        return Differing(o.with, s, kPriceAxis) > 50 && ShowsMinuteChart(s) && inked(s) < inked(o.before) + kGain / 4;
    };
    const QImage next = GrabUntil(*m_program, own, 30s);
    const std::string nextPicture = KeepPicture(next, "minute-overlay-own-chart.png");
    EXPECT_TRUE(own(next)) << "the chart of the overlaid stock still overlays it: " << nextPicture;

    m_x->PressKey(m_window->id, XK_Prior);
    auto back = [&](const QImage& s) { return Differing(o.with, s, kPriceAxis) < 50 && inked(s) > shown / 2; };
    const QImage again = GrabUntil(*m_program, back, 30s);
    const std::string againPicture = KeepPicture(again, "minute-overlay-back.png");
    EXPECT_TRUE(back(again)) << "PgUp to 600000 did not overlay 600519 again: " << againPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The title row names the overlaid index after the stock's own title, in
// the colour of the index's line; a right click on that name offers
// 删除叠加, which takes the overlay away.
TEST_F(MinuteChartOverlayTest, TheTitleRowNamesTheOverlaidIndexInItsLinesColour)
{
    SetGlyphDisplay(m_xvfb->name());
    Overlaid o;
    ASSERT_NO_FATAL_FAILURE(OverlayTheIndex(o));
    g_legendInk = o.ink;
    auto legendRead = [&](const QImage& s) { return TitleLegend(s).find("上证指数") != std::string::npos; };
    const QImage titled = GrabUntil(*m_program, legendRead, 30s);
    const std::string titledPicture = KeepPicture(titled, "minute-overlay-legend.png");
    EXPECT_TRUE(legendRead(titled)) << "read \"" << TitleLegend(titled) << "\" in the line's colour: " << titledPicture;
    // It stands right of the stock's own title and price.
    const std::optional<QRect> legend = LegendSpan(titled);
    ASSERT_TRUE(legend) << titledPicture;
    EXPECT_GT(legend->left(), kPlot.left() + 150) << titledPicture;

    auto inked = [&](const QImage& s) { return CountIn(s, kPlot, [&](QRgb c) { return c == o.ink; }); };
    ASSERT_TRUE(ChooseFromChartMenu(legend->center(), {XK_Down, XK_Return}, 10))
        << "no menu on the overlay's name: " << KeepPicture(m_x->GrabScreen(), "minute-overlay-legend-menu.png");
    auto removed = [&](const QImage& s) { return inked(s) < inked(o.before) + kGain / 4 && !LegendSpan(s); };
    const QImage without = GrabUntil(*m_program, removed, 30s);
    EXPECT_TRUE(removed(without)) << "删除叠加 left the overlay: " << KeepPicture(without, "minute-overlay-legend-removed.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
