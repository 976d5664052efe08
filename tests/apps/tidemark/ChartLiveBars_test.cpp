// The day chart of 600000 in the running program: a user who moved the
// cursor back into older months stays there when the next quote is pushed
// by the loopback server (the chart takes the quote into its last bar
// without jumping to the newest bars), and the value-axis menu changes the
// main chart's scale.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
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

// The main chart's value-axis strip right of its plot ("日线图, 纵坐标右边
//显示" is on by default), left of the right bar.
const QRect kValueAxis(992, 122, 58, 478);
// Clear of the quarter and golden-section levels: the click leaves the
// value tip's box there, which the label count leaves out.
const QPoint kAxisClick(1020, 262);
// The main chart's plot, without its title row.
const QRect kMainPlot(8, 120, 970, 480);

// The text rows of the value strip: each run of rows with label ink.
std::vector<int> LabelRows(const QImage& s)
{
    std::vector<int> centres;
    int start = -1;
    for (int y = kValueAxis.top(); y <= kValueAxis.bottom() + 1; ++y) {
        const bool ink = y <= kValueAxis.bottom() && std::abs(y - kAxisClick.y()) > 16 &&
                         CountIn(s, QRect(kValueAxis.left() + 4, y, kValueAxis.width() - 4, 1),
                                 [](QRgb c) { return qRed(c) > 120 || qGreen(c) > 120; }) > 0;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            centres.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return centres;
}

bool IsLabelInk(QRgb c) { return qRed(c) > 120 || qGreen(c) > 120; }

// The labels of the value strip read off the screen: each text row's middle
// with its number (rows whose text is no number are left out).
std::vector<std::pair<int, double>> AxisLabels(const QImage& s)
{
    static const std::vector<Glyph> digits =
        Glyphs(Face("Liberation Sans", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."});
    constexpr int kHeight = 14;
    constexpr int kMargin = 4;
    std::vector<std::pair<int, double>> labels;
    for (int y : LabelRows(s)) {
        // The glyphs' ink stands where the face's ascent puts it: the row is
        // read from a few tops, the longest number kept.
        std::string best;
        for (int top = y - kHeight / 2 - kMargin; top <= y - kHeight / 2 + kMargin; ++top) {
            std::string text = ReadLine(s, QRect(kValueAxis.left(), top, kValueAxis.width(), kGlyphCellHeight),
                                        &IsLabelInk, digits);
            std::erase(text, ' ');
            if (text.size() > best.size())
                best = text;
        }
        char* end = nullptr;
        const double value = std::strtod(best.c_str(), &end);
        if (!best.empty() && end == best.c_str() + best.size() && value > 0)
            labels.emplace_back(y, value);
    }
    return labels;
}

// The largest distance (pixels) of the labels' rows from the straight line
// that fits their rows against f(value) best.
double LargestMisfit(const std::vector<std::pair<int, double>>& labels, double (*f)(double))
{
    const double n = static_cast<double>(labels.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [y, v] : labels) {
        sx += f(v);
        sy += y;
        sxx += f(v) * f(v);
        sxy += f(v) * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - slope * sx) / n;
    double most = 0;
    for (const auto& [y, v] : labels)
        most = std::max(most, std::fabs(y - (offset + slope * f(v))));
    return most;
}

double Same(double v) { return v; }
double NaturalLog(double v) { return std::log(v); }

// The middle height of the candles' cyan and red ink in each column of the
// main plot; -1 where a column has none.
std::vector<double> CandleHeights(const QImage& s)
{
    std::vector<double> heights;
    for (int x = kMainPlot.left(); x <= kMainPlot.right(); ++x) {
        double sum = 0;
        int n = 0;
        for (int y = kMainPlot.top(); y <= kMainPlot.bottom(); ++y) {
            const QRgb c = s.pixel(x, y);
            const bool cyan = qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200;
            const bool red = qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
            if (cyan || red) {
                sum += y;
                ++n;
            }
        }
        heights.push_back(n > 0 ? sum / n : -1);
    }
    return heights;
}

// How the candle heights of two screens go together, column by column: near
// 1 the same, near -1 mirrored.
double HeightCorrelation(const QImage& a, const QImage& b)
{
    const std::vector<double> ha = CandleHeights(a), hb = CandleHeights(b);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (size_t i = 0; i < ha.size(); ++i)
        if (ha[i] >= 0 && hb[i] >= 0) {
            sa += ha[i];
            sb += hb[i];
            saa += ha[i] * ha[i];
            sbb += hb[i] * hb[i];
            sab += ha[i] * hb[i];
            ++n;
        }
    if (n < 50)
        return 0;
    const double cov = sab / n - sa / n * sb / n;
    const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

class ChartLiveBarsTest : public ConnectedScreenTest {
protected:
    // A right click on the main chart's value axis opens its menu; the keys
    // choose an item. False when the menu did not come or go.
    bool ChooseFromAxisMenu(const std::vector<unsigned long>& keys)
    {
        m_x->RightClick(m_window->id, kAxisClick.x() - m_window->x, kAxisClick.y() - m_window->y);
        // The menu: a popup window of the menus' light face.
        std::optional<XSession::Window> menu;
        auto deadline = testing_support::DeadlineAfter(30s);
        while (!menu && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            // It opens at the click, taller than a tip.
            for (const XSession::Window& w : Popups())
                if (std::abs(w.x + w.width / 2 - kAxisClick.x()) <= w.width && std::abs(w.y - kAxisClick.y()) <= 12 &&
                    w.height > 100 &&
                    CountIn(s, QRect(w.x, w.y, w.width, w.height),
                            [](QRgb c) { return qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180; }) >
                    w.width * w.height / 2)
                    menu = w;
        }
        if (!menu)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        deadline = testing_support::DeadlineAfter(30s);
        while (!Popups().empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return Popups().empty();
    }
    // A right click on the main chart's value axis opens its menu; a click on
    // its n-th item (from 1, the separator not counted) chooses it. False
    // when the menu did not come or go.
    bool ClickAxisMenuItem(int item)
    {
        m_x->RightClick(m_window->id, kAxisClick.x() - m_window->x, kAxisClick.y() - m_window->y);
        std::optional<XSession::Window> menu;
        std::vector<int> rows;
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (rows.size() < static_cast<size_t>(item) && std::chrono::steady_clock::now() < deadline &&
               !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups())
                if (std::abs(w.y - kAxisClick.y()) <= 12 && w.height > 100) {
                    menu = w;
                    // The items' text rows: runs of rows with dark ink on the light face.
                    rows.clear();
                    int start = -1;
                    for (int y = w.y + 2; y <= w.y + w.height - 2; ++y) {
                        const bool ink = CountIn(s, QRect(w.x + 20, y, w.width - 26, 1), [](QRgb c) {
                                             return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80;
                                         }) > 0;
                        if (ink && start < 0)
                            start = y;
                        if (!ink && start >= 0) {
                            if (y - start >= 5)
                                rows.push_back((start + y - 1) / 2);
                            start = -1;
                        }
                    }
                }
        }
        if (!menu || rows.size() < static_cast<size_t>(item))
            return false;
        // The open menu has the mouse: the click reaches it through the main
        // window. A click before the menu takes the mouse is lost: again.
        // The item's left end lies over the dark value strip once the menu is gone.
        const int row = rows[static_cast<size_t>(item - 1)];
        const QRect patch(menu->x + 4, row - 2, 24, 4);
        const auto menuInk = [](QRgb c) { return (qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180) || IsNavy(c); };
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_x->Click(m_window->id, menu->x + menu->width / 2 - m_window->x, row - m_window->y);
            const QImage s =
                GrabUntil(*m_program, [&](const QImage& g) { return CountIn(g, patch, menuInk) < 20; }, 10s);
            if (CountIn(s, patch, menuInk) < 20)
                return true;
        }
        return false;
    }
    // The value-axis menu opened with a right click, then closed by a click
    // outside it:
    // for each of its item rows (the separator not counted), whether a mark
    // stands in the check column left of the text. Empty when no menu came.
    std::vector<bool> AxisMenuMarks(const std::string& picture)
    {
        m_x->RightClick(m_window->id, kAxisClick.x() - m_window->x, kAxisClick.y() - m_window->y);
        // Seven items: 普通K线 to 黄金分割K线, then 坐标翻转.
        constexpr size_t kItems = 7;
        auto dark = [](QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; };
        std::vector<bool> marks;
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (marks.size() < kItems && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups()) {
                if (std::abs(w.y - kAxisClick.y()) > 12 || w.height < 100)
                    continue;
                // The items' text rows: runs of rows with dark ink right of the check column.
                std::vector<std::pair<int, int>> rows;
                int start = -1;
                for (int y = w.y + 2; y <= w.y + w.height - 2; ++y) {
                    const bool ink = CountIn(s, QRect(w.x + 20, y, w.width - 26, 1), dark) > 0;
                    if (ink && start < 0)
                        start = y;
                    if (!ink && start >= 0) {
                        if (y - start >= 5)
                            rows.emplace_back(start, y - 1);
                        start = -1;
                    }
                }
                if (rows.size() < kItems)
                    continue;
                KeepPicture(s, picture);
                marks.clear();
                for (const auto& [top, bottom] : rows)
                    marks.push_back(CountIn(s, QRect(w.x + 2, top, 16, bottom - top + 1), dark) > 3);
            }
        }
        // A click outside closes it: on the empty band under the menu bar.
        m_x->Click(m_window->id, 640 - m_window->x, 70 - m_window->y);
        const auto gone = testing_support::DeadlineAfter(30s);
        while (!Popups().empty() && std::chrono::steady_clock::now() < gone)
            m_x->GrabScreen();
        return marks;
    }
    // The popup menu windows the program shows.
    std::vector<XSession::Window> Popups() { return PopupsOf(*m_x, *m_program, m_window->id); }
};

TEST_F(ChartLiveBarsTest, APushedQuoteKeepsTheWindowTheUserScrolledTo)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 30"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 30 ", 30s));
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart))
        << "no day chart; see " << KeepPicture(m_x->GrabScreen(), "live-no-chart.png");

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

// The volume sticks of the day chart, left to right: each a run of columns
// with stick ink (hollow red rising, filled cyan falling) in the volume
// figure, with its height over the figure's base.
const QRect kVolumeFigure(8, 612, 970, 127);
std::vector<int> VolumeStickHeights(const QImage& s)
{
    auto stick = [](QRgb c) {
        return (qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200) || (qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90);
    };
    std::vector<int> tops;  // per column, -1 without ink
    int base = -1;
    for (int x = kVolumeFigure.left(); x <= kVolumeFigure.right(); ++x) {
        int top = -1;
        for (int y = kVolumeFigure.top(); y <= kVolumeFigure.bottom(); ++y)
            if (stick(s.pixel(x, y))) {
                if (top < 0)
                    top = y;
                base = std::max(base, y);
            }
        tops.push_back(top);
    }
    std::vector<int> heights;
    for (size_t x = 0; x < tops.size();) {
        if (tops[x] < 0) {
            ++x;
            continue;
        }
        int top = tops[x];
        for (; x < tops.size() && tops[x] >= 0; ++x)
            top = std::min(top, tops[x]);
        heights.push_back(base - top + 1);
    }
    return heights;
}

// The last bar of the day chart is the day so far: a few minutes after the
// opening its volume stick stands far below the whole days before it. The
// history's own record of the day holds the whole day's final values.
bool LastStickIsTheDaySoFar(const QImage& s)
{
    std::vector<int> h = VolumeStickHeights(s);
    if (h.size() < 10)
        return false;
    const int last = h.back();
    h.pop_back();
    std::nth_element(h.begin(), h.begin() + h.size() / 2, h.end());
    return last * 4 < h[h.size() / 2];
}

TEST_F(ChartLiveBarsTest, TheLastBarIsTheDaySoFarAlsoAfterF5AndAZoom)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 3"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 3 ", 30s));
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart))
        << "no day chart; see " << KeepPicture(m_x->GrabScreen(), "live-no-chart.png");
    const QImage opened = GrabUntil(*m_program, &LastStickIsTheDaySoFar, 30s);
    EXPECT_TRUE(LastStickIsTheDaySoFar(opened)) << "the last bar is not the day so far: "
                                                << KeepPicture(opened, "last-bar-opened.png");

    // F5 to the minute chart and back.
    m_x->PressKey(m_window->id, XK_F5);
    const QImage minutes = GrabUntil(*m_program, [](const QImage& s) { return !ShowsDayChart(s); }, 30s);
    ASSERT_FALSE(ShowsDayChart(minutes)) << "F5 left the day chart: " << KeepPicture(minutes, "last-bar-f5.png");
    m_x->PressKey(m_window->id, XK_F5);
    const QImage again = GrabUntil(*m_program, [](const QImage& s) { return ShowsDayChart(s) && LastStickIsTheDaySoFar(s); }, 30s);
    EXPECT_TRUE(LastStickIsTheDaySoFar(again)) << "after F5 and back the last bar is not the day so far: "
                                               << KeepPicture(again, "last-bar-again.png");

    // A zoom out: more, narrower bars, the last one still the day so far.
    m_x->PressKey(m_window->id, XK_Down);
    const QImage zoomed = GrabUntil(*m_program, [&](const QImage& s) {
        return VolumeStickHeights(s).size() > VolumeStickHeights(again).size() && LastStickIsTheDaySoFar(s);
    }, 30s);
    EXPECT_GT(VolumeStickHeights(zoomed).size(), VolumeStickHeights(again).size())
        << "no zoom: " << KeepPicture(zoomed, "last-bar-zoomed.png");
    EXPECT_TRUE(LastStickIsTheDaySoFar(zoomed)) << "after a zoom the last bar is not the day so far: "
                                                << KeepPicture(zoomed, "last-bar-zoomed.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The main chart and the MACD sub-chart under the volume: their candles
// and lines follow the closes alone, which the pushed quotes and the
// history's record of the day so far agree on.
const QRect kMacdFigure(8, 760, 970, 150);

// Quotes pushed into an open day chart compute its lines again only from
// the bars they change: the chart draws the averages and MACD as the same
// chart opened afresh on the day so far draws them from all its bars.
TEST_F(ChartLiveBarsTest, PushedQuotesDrawTheLinesAChartOpenedAfreshDraws)
{
    // A screen the program keeps: the next grab is the same.
    const auto settled = [this] {
        QImage last = m_x->GrabScreen();
        return GrabUntil(*m_program, [&](const QImage& s) {
            const bool same = Differing(last, s, QRect(0, 0, s.width(), s.height())) == 0;
            last = s;
            return same;
        }, 30s);
    };
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart))
        << "no day chart; see " << KeepPicture(m_x->GrabScreen(), "live-no-chart.png");
    ASSERT_TRUE(m_server->Command("replay 40"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 40 ", 30s));
    GrabUntil(*m_program, [&](const QImage& s) { return Differing(*chart, s, kRightTable) > 100; }, 30s);
    const QImage pushed = settled();
    const std::string pushedPicture = KeepPicture(pushed, "live-lines-pushed.png");
    ASSERT_GT(Differing(*chart, pushed, kMainPlot), 0) << "the quotes left the chart as it was: " << pushedPicture;

    // F5 to the minute chart and back: the day chart is built again from
    // the history, the day so far its last bar.
    m_x->PressKey(m_window->id, XK_F5);
    GrabUntil(*m_program, [](const QImage& s) { return !ShowsDayChart(s); }, 30s);
    m_x->PressKey(m_window->id, XK_F5);
    GrabUntil(*m_program, [](const QImage& s) { return ShowsDayChart(s); }, 30s);
    const QImage fresh = settled();
    const std::string freshPicture = KeepPicture(fresh, "live-lines-fresh.png");
    EXPECT_EQ(Differing(pushed, fresh, kMainPlot), 0)
        << "the main chart differs (rows " << DifferingRows(pushed, fresh, kMainPlot) << "): " << pushedPicture
        << " and " << freshPicture;
    EXPECT_EQ(Differing(pushed, fresh, kMacdFigure), 0)
        << "MACD differs (rows " << DifferingRows(pushed, fresh, kMacdFigure) << "): " << pushedPicture << " and "
        << freshPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// Items of the value-axis menu act on the main chart, each chosen once on a
// freshly opened chart: 黄金分割K线 labels five levels at the golden
// sections, 对数K线 lays the labels out anew, 百分比线 labels changes against the reference in the rise and
// fall colours where the chart opens with prices, and 坐标翻转 turns the
// candles upside down. 等比K线 and 对数K线 put equal ratios equally apart.
struct AxisItemCase {
    const char* name;
    int item;  // steps down the menu: 普通K线 1, 百分比线 2, 等比K线 3, 等分K线 4, 对数K线 5, 黄金分割K线 6, 坐标翻转 7
};

class ValueAxisItemTest : public ChartLiveBarsTest, public ::testing::WithParamInterface<AxisItemCase> {};

// Changes against the reference below it stand in the fall colour.
int FallInk(const QImage& s)
{
    return CountIn(s, kValueAxis, [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90; });
}

TEST_P(ValueAxisItemTest, ActsOnTheMainChart)
{
    const AxisItemCase& c = GetParam();
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart))
        << "no day chart; see " << KeepPicture(m_x->GrabScreen(), "live-no-chart.png");
    const QImage before = GrabUntil(*m_program, [&](const QImage& s) { return Differing(*chart, s, kValueAxis) == 0; }, 10s);
    const std::string beforePicture = KeepPicture(before, std::string("axis-before-") + c.name + ".png");
    ASSERT_GE(LabelRows(before).size(), 4u) << "no value labels right of the plot: " << beforePicture;

    QImage reference = before;
    if (c.item == 3 || c.item == 5) {
        // Years of bars: a span of prices wide enough that a plain axis and
        // a ratio axis label their rows visibly apart.
        for (int i = 0; i < 4; ++i)
            m_x->PressKey(m_window->id, XK_Down);
        const QImage wide = GrabUntil(
            *m_program, [&](const QImage& s) { return Differing(before, s, kValueAxis) > 30 && LabelRows(s).size() >= 4u; },
            30s);
        KeepPicture(wide, std::string("axis-wide-") + c.name + ".png");
        reference = GrabUntil(*m_program, [&](const QImage& s) { return Differing(wide, s, kValueAxis) == 0; }, 10s);
    }
    ASSERT_TRUE(ClickAxisMenuItem(c.item)) << "no menu, or it stayed: " << KeepPicture(m_x->GrabScreen(), "axis-menu.png");
    // The golden levels are drawn one by one: wait for all five, not the first change.
    const QImage after = GrabUntil(*m_program, [&](const QImage& s) {
        return Differing(reference, s, kValueAxis) > 30 && (c.item != 6 || LabelRows(s).size() == 5u) &&
               ((c.item != 3 && c.item != 5) || AxisLabels(s).size() >= 4u);
    }, 30s);
    const std::string afterPicture = KeepPicture(after, std::string("axis-after-") + c.name + ".png");
    switch (c.item) {
    case 6: {
        const std::vector<int> g = LabelRows(after);
        ASSERT_EQ(g.size(), 5u) << "黄金分割K线 labels five levels: " << afterPicture;
        // 19.1, 38.2, 50, 61.8 and 80.9 percent down the plot.
        const double unit = (g[4] - g[0]) / (0.809 - 0.191);
        EXPECT_NEAR(g[1] - g[0], unit * 0.191, 3) << afterPicture;
        EXPECT_NEAR(g[2] - g[1], unit * 0.118, 3) << afterPicture;
        EXPECT_NEAR(g[3] - g[2], unit * 0.118, 3) << afterPicture;
        break;
    }
    case 3:
    case 5: {
        // Equal ratios stand equally apart: the label rows lie on a straight
        // line against the logarithm of their values, not of the values.
        EXPECT_GT(Differing(reference, after, kValueAxis), 50) << c.name << " left the axis as it was: " << afterPicture;
        const std::vector<std::pair<int, double>> labels = AxisLabels(after);
        ASSERT_GE(labels.size(), 4u) << "no price labels read: " << afterPicture;
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_LT(labels[i].second, labels[i - 1].second) << "prices fall down the axis: " << afterPicture;
        // Over so wide a span a plain axis would stand visibly off that line.
        ASSERT_GT(std::log(labels.front().second / labels.back().second), 0.2) << afterPicture;
        EXPECT_LE(LargestMisfit(labels, &NaturalLog), 2.5) << afterPicture;
        EXPECT_GT(LargestMisfit(labels, &Same), 4.0) << "the labels stand as on a plain axis: " << afterPicture;
        break;
    }
    case 2:
        EXPECT_EQ(FallInk(before), 0) << "the chart opens with prices in the axis colour: " << beforePicture;
        EXPECT_GT(FallInk(after), 10) << "百分比线 writes changes in the rise and fall colours: " << afterPicture;
        break;
    case 7:
        EXPECT_LT(HeightCorrelation(before, after), -0.8)
            << "坐标翻转 turns the candles upside down: " << beforePicture << " and " << afterPicture;
        break;
    default:
        FAIL() << "no probe for item " << c.item;
    }
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// 普通K线, 等分K线 and 等比K线 chosen one after the other on one chart:
// 百分比线 then 普通K线 gives the prices back as they were; 等分K线 labels the
// three quarter levels, equally apart; 等比K线 lays the price labels out
// anew, at equal ratios.
TEST_F(ChartLiveBarsTest, PlainEqualPartAndRatioScalesFromTheAxisMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart))
        << "no day chart; see " << KeepPicture(m_x->GrabScreen(), "live-no-chart.png");
    const QImage plain = GrabUntil(*m_program, [&](const QImage& s) { return Differing(*chart, s, kValueAxis) == 0; }, 10s);
    const std::string plainPicture = KeepPicture(plain, "axis-sequence-plain.png");
    // The axis is redrawn label by label (slowly under the sanitizers): the
    // grab waits for the labels the item draws, not the axis's first change.
    auto choose = [&](int item, const QImage& from, const char* name, const std::function<bool(const QImage&)>& drawn) {
        EXPECT_TRUE(ClickAxisMenuItem(item)) << "no menu for " << name;
        const QImage after = GrabUntil(
            *m_program, [&](const QImage& s) { return Differing(from, s, kValueAxis) > 30 && drawn(s); }, 30s);
        return std::pair{after, KeepPicture(after, std::string("axis-sequence-") + name + ".png")};
    };

    const auto [percent, percentPicture] = choose(2, plain, "percent", [](const QImage& s) { return FallInk(s) > 10; });
    ASSERT_GT(FallInk(percent), 10) << "百分比线 did not act: " << percentPicture;
    const auto [back, backPicture] = choose(1, percent, "plain-again", [&](const QImage& s) {
        return FallInk(s) == 0 && LabelRows(s) == LabelRows(plain);
    });
    EXPECT_EQ(FallInk(back), 0) << "普通K线 writes prices again: " << backPicture;
    EXPECT_EQ(LabelRows(back), LabelRows(plain)) << "at the rows they had: " << plainPicture << " and " << backPicture;

    const auto [equal, equalPicture] =
        choose(4, back, "equal-parts", [](const QImage& s) { return LabelRows(s).size() == 3u; });
    const std::vector<int> q = LabelRows(equal);
    ASSERT_EQ(q.size(), 3u) << "等分K线 labels the quarters: " << equalPicture;
    EXPECT_NEAR(q[1] - q[0], q[2] - q[1], 2) << equalPicture;

    const auto [ratio, ratioPicture] = choose(3, equal, "ratio", [&](const QImage& s) {
        return LabelRows(s).size() >= 4u && LabelRows(s) != LabelRows(plain);
    });
    const std::vector<int> r = LabelRows(ratio);
    EXPECT_GE(r.size(), 4u) << "等比K线 labels its levels: " << ratioPicture;
    EXPECT_NE(r, LabelRows(plain)) << "等比K线 left the plain rows: " << ratioPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The value-axis menu marks the scale the main chart shows: 普通K线 on a
// freshly opened chart (which shows prices), 百分比线 once it was chosen.
TEST_F(ChartLiveBarsTest, TheAxisMenuMarksTheScaleTheChartShows)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart";
    const std::vector<bool> plain = AxisMenuMarks("axis-marks-plain.png");
    ASSERT_GE(plain.size(), 7u) << "no axis menu";
    EXPECT_EQ(plain, (std::vector<bool>{true, false, false, false, false, false, false}))
        << "a chart of prices marks 普通K线";

    ASSERT_TRUE(ClickAxisMenuItem(2)) << "no menu for 百分比线";
    GrabUntil(*m_program, [](const QImage& s) { return FallInk(s) > 10; }, 30s);
    const std::vector<bool> percent = AxisMenuMarks("axis-marks-percent.png");
    ASSERT_GE(percent.size(), 7u) << "no axis menu after 百分比线";
    EXPECT_EQ(percent, (std::vector<bool>{false, true, false, false, false, false, false}))
        << "百分比线 chosen is marked";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Items, ValueAxisItemTest,
                         ::testing::Values(AxisItemCase{"golden", 6}, AxisItemCase{"log", 5}, AxisItemCase{"ratio", 3},
                                           AxisItemCase{"percent", 2},
                                           AxisItemCase{"flip", 7}),
                         [](const ::testing::TestParamInfo<AxisItemCase>& info) { return std::string(info.param.name); });

}  // namespace
