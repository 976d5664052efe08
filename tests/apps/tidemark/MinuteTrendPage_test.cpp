// The minute-trend page of 600000 in the running program, logged in on the
// loopback quote server: F5 on its day chart turns it to the minute chart
// with its right quote table filled; PgDn goes to the next stock, whose
// quote table and tick list fill from the server (their requests go with
// the page's, under the page's serial); the 指 tab of the right strip shows
// the Shanghai composite's minute trend in place of the stock's; the small
// minute chart beside the day chart follows the pushed quotes.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The right chart bar: its quote table at the top, the page area with the
// tab strip along its bottom.
constexpr int kRightLeft = 1280 - 226;
constexpr int kRightTop = 60;
const QRect kRightPage(1056, 560, 220, 380);
// The minute page's strip: 笔 价 指 配 财 值 (no 势: the page is the trend).
constexpr int kTabY = 963;
constexpr int kTabIndex = 1110;  // 指


// The minute chart: its white price line across the page, no candles.
bool ShowsMinuteChart(const QImage& s) { return !ShowsCandles(s) && CountIn(s, QRect(80, 100, 900, 400), &IsWhite) > 400; }

// The rightmost column of the right page area with white in it: the end of
// the reference price's label, which stands left-aligned right of the small
// chart's plot, so an index's (4xxx.xx) reaches further right than a
// stock's (x.xx).
int LastWhiteColumn(const QImage& s)
{
    for (int x = kRightPage.right(); x >= kRightPage.left(); --x) {
        int white = 0;
        for (int y = kRightPage.top(); y <= kRightPage.bottom(); ++y)
            white += IsWhite(s.pixel(x, y));
        if (white >= 3)
            return x;
    }
    return -1;
}

class MinuteTrendPageTest : public ConnectedScreenTest {};

TEST_F(MinuteTrendPageTest, TheMinutePagesRightTableFillsAndItsIndexTabShowsTheIndex)
{
    // The server stands at the opening: no pushes, the table fills from answers.
    ASSERT_NO_FATAL_FAILURE(StartConnected());

    // 600000 typed on the board (a key typed while the transfer's prompt is
    // up is lost: typed again until the wizard comes), chosen in the wizard.
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), "minute-page-no-wizard.png");
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
    ASSERT_TRUE(ShowsRightTitle(chart)) << "no chart page; see " << KeepPicture(chart, "minute-page-chart.png");

    // F5: the minute chart, its right quote table filled by the server's answer.
    m_x->PressKey(m_window->id, XK_F5);
    const QImage minute =
        GrabUntil(*m_program, [](const QImage& s) { return ShowsMinuteChart(s) && RightTableInk(s) > 300; }, 30s);
    const std::string minutePicture = KeepPicture(minute, "minute-page-right-table.png");
    ASSERT_TRUE(ShowsMinuteChart(minute)) << "no minute chart in " << minutePicture;
    EXPECT_GT(RightTableInk(minute), 300) << "no values in the right quote table in " << minutePicture;

    // PgDn: the next stock on the minute page; the right table shows it
    // with the server's values, and the tick list under it (笔) its ticks:
    // the right bar's requests go with the page's, under the page's serial,
    // or the server's answers to them come back stale and are dropped.
    const QImage before = minute;
    const QRect titleRow(kRightLeft, kRightTop + 35, 226, 22);
    const QRect tickList(kRightLeft, 440, 226, 200);
    auto tickInk = [&](const QImage& s) { return CountIn(s, tickList, &IsUpOrDown); };
    m_x->PressKey(m_window->id, XK_Next);
    const QImage next = GrabUntil(*m_program,
        [&](const QImage& s) {
            return Differing(before, s, titleRow) > 50 && RightTableInk(s) > 300 && tickInk(s) > 200;
        },
        30s);
    const std::string nextPicture = KeepPicture(next, "minute-page-next-stock.png");
    ASSERT_GT(Differing(before, next, titleRow), 50) << "the right table kept the old stock: " << nextPicture;
    EXPECT_GT(RightTableInk(next), 300) << "no values for the next stock in " << nextPicture;
    EXPECT_GT(tickInk(next), 200) << "no ticks of the next stock in " << nextPicture;

    // Under the table the page area shows the stock's own small minute
    // chart; 指 turns it to the exchange index's.
    const QImage trend = minute;
    const std::string& trendPicture = minutePicture;
    m_x->Click(m_window->id, kTabIndex - m_window->x, kTabY - m_window->y);
    const QImage index = GrabUntil(*m_program,
        [&](const QImage& s) { return LastWhiteColumn(s) > 0 && Differing(next, s, kRightPage) > 3000; }, 30s);
    const std::string indexPicture = KeepPicture(index, "minute-page-index-tab.png");
    ASSERT_GT(LastWhiteColumn(trend), 0) << "no minute trend under the table in " << trendPicture;
    ASSERT_GT(LastWhiteColumn(index), 0) << "no minute trend under 指 in " << indexPicture;
    EXPECT_GT(Differing(trend, index, kRightPage), 3000) << "指 shows the same chart as 势: " << indexPicture;
    EXPECT_GT(LastWhiteColumn(index), LastWhiteColumn(trend) + 12)
        << "the index's labels are no wider than the stock's; see " << trendPicture << " and "
        << indexPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}


// The rightmost column of the minute chart's plot with the white price line
// in it; -1 when there is none.
int LastPriceLineColumn(const QImage& s)
{
    // The plot's right frame stands left of the percent axis, which is left
    // of the right bar.
    const QRect plot(120, 110, kRightLeft - 190, 290);
    for (int x = plot.right(); x >= plot.left(); --x)
        if (CountIn(s, QRect(x, plot.top(), 1, plot.height()), &IsWhite) >= 2)
            return x;
    return -1;
}

TEST_F(MinuteTrendPageTest, PushedQuotesExtendTheMinuteLine)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 30"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 30 ", 30s));

    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), "minute-push-no-wizard.png");
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
    ASSERT_TRUE(ShowsCandles(chart)) << "no chart page; see " << KeepPicture(chart, "minute-push-chart.png");
    m_x->PressKey(m_window->id, XK_F5);
    const QImage opening = GrabUntil(*m_program, [](const QImage& s) { return ShowsMinuteChart(s); }, 30s);
    const std::string openingPicture = KeepPicture(opening, "minute-push-at-30.png");
    ASSERT_TRUE(ShowsMinuteChart(opening)) << "no minute chart in " << openingPicture;
    const int before = LastPriceLineColumn(opening);
    ASSERT_GT(before, 0) << "no price line in " << openingPicture;

    // An hour later the server pushes the stock's quote: the line reaches
    // the new minute (about four pixels a minute across the plot).
    ASSERT_TRUE(m_server->Command("replay 90"));
    const QImage later =
        GrabUntil(*m_program, [&](const QImage& s) { return LastPriceLineColumn(s) > before + 100; }, 30s);
    const std::string laterPicture = KeepPicture(later, "minute-push-at-90.png");
    EXPECT_GT(LastPriceLineColumn(later), before + 100)
        << "the minute line did not move right: " << openingPicture << " and " << laterPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The small minute chart right of the day chart, under the quote table:
// the rightmost column of its price plot with the white price line in it
// (left of its price labels, below its title row); -1 when there is none.
int LastSmallLineColumn(const QImage& s)
{
    const QRect plot(kRightPage.left(), 446, 170, 320);
    for (int x = plot.right(); x >= plot.left(); --x)
        if (CountIn(s, QRect(x, plot.top(), 1, plot.height()), &IsWhite) >= 2)
            return x;
    return -1;
}

TEST_F(MinuteTrendPageTest, TheSmallMinuteChartBesideTheDayChartFollowsThePushes)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 30"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 30 ", 30s));

    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), "small-minute-no-wizard.png");
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    const QImage opening = GrabUntil(
        *m_program, [](const QImage& s) { return ShowsCandles(s) && LastSmallLineColumn(s) > 0; }, 30s);
    const std::string openingPicture = KeepPicture(opening, "small-minute-at-30.png");
    ASSERT_TRUE(ShowsCandles(opening)) << "no day chart in " << openingPicture;
    const int before = LastSmallLineColumn(opening);
    ASSERT_GT(before, 0) << "no small minute chart beside the day chart in " << openingPicture;

    // An hour of pushes later the small chart's line reaches the new minute
    // (about 0.7 pixels a minute across its plot), the day chart still shown.
    ASSERT_TRUE(m_server->Command("replay 90"));
    const QImage later = GrabUntil(
        *m_program, [&](const QImage& s) { return ShowsCandles(s) && LastSmallLineColumn(s) > before + 25; }, 30s);
    const std::string laterPicture = KeepPicture(later, "small-minute-at-90.png");
    EXPECT_TRUE(ShowsCandles(later)) << "the day chart went: " << laterPicture;
    EXPECT_GT(LastSmallLineColumn(later), before + 25)
        << "the small minute chart stayed where it was: " << openingPicture << " and " << laterPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The minute page is made of its figures: the price plot with the prices
// left and the percentages right of it, the volume under it and, by the
// tabs of the page's strip, a lower figure at the bottom: 量比指标 the
// volume ratio's line, 买卖力道 the buy/sell force's figure in its place.
TEST_F(MinuteTrendPageTest, TheStripsTabsPutTheLowerFigureOfTheChartTypeUnderTheVolume)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_NO_FATAL_FAILURE(ReplayThenMinuteChart(200));
    const QImage trend = GrabUntil(*m_program, [](const QImage& s) { return ShowsMinuteChart(s); }, 30s);
    const std::string trendPicture = KeepPicture(trend, "minute-types-trend.png");
    ASSERT_TRUE(ShowsMinuteChart(trend)) << "no minute chart in " << trendPicture;

    // The percent axis: rise and fall coloured labels right of the plot,
    // left of the right bar.
    const QRect percentAxis(kRightLeft - 60, 100, 56, 440);
    const auto rise = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100; };
    const auto fall = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90; };
    EXPECT_GT(CountIn(trend, percentAxis, rise), 30) << "no rising percentages in " << trendPicture;
    EXPECT_GT(CountIn(trend, percentAxis, fall), 30) << "no falling percentages in " << trendPicture;

    // The bottom quarter of the chart: the volume's yellow and cyan sticks
    // on the plain trend; the lower figure's own ink with a chart type.
    const QRect bottom(70, 760, 880, 150);
    const auto white = [](QRgb c) { return IsWhite(c); };
    EXPECT_LT(CountIn(trend, bottom, white), 50) << trendPicture;

    // 量比指标 and 买卖力道 stand in the strip under the chart.
    constexpr int kStripY = 963;
    m_x->Click(m_window->id, 172 - m_window->x, kStripY - m_window->y);
    const QImage ratio =
        GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, bottom, white) > 150; }, 30s);
    const std::string ratioPicture = KeepPicture(ratio, "minute-types-volume-ratio.png");
    EXPECT_GT(CountIn(ratio, bottom, white), 150) << "no volume ratio line at the bottom: " << ratioPicture;

    // The buy/sell force: the day's bid and ask totals as lines, their
    // difference as red sticks up and green sticks down from the middle.
    m_x->Click(m_window->id, 230 - m_window->x, kStripY - m_window->y);
    const QImage force = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return Differing(ratio, s, bottom) > 150 && CountIn(s, bottom, rise) > 60 && CountIn(s, bottom, fall) > 60;
        },
        30s);
    const std::string forcePicture = KeepPicture(force, "minute-types-buy-sell-force.png");
    EXPECT_GT(Differing(ratio, force, bottom), 150) << "the volume ratio stayed: " << forcePicture;
    EXPECT_GT(CountIn(force, bottom, rise), 60) << "no buying sticks at the bottom: " << forcePicture;
    EXPECT_GT(CountIn(force, bottom, fall), 60) << "no selling sticks at the bottom: " << forcePicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The minute chart of a futures contract: its open-interest figure under
// the volume, the plot between the two dark red frame lines, the title row
// above it and its value labels in the strip left of it.
const QRect kInterestPlot(69, 757, 933, 174);
const QRect kInterestTitle(69, 742, 500, 14);
const QRect kInterestAxis(2, 757, 64, 174);

bool IsInterestInk(QRgb c) { return IsWhite(c); }
bool IsAxisInk(QRgb c) { return qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) < 100; }
bool IsLegendInk(QRgb c) { return qRed(c) > 150 && qGreen(c) > 150; }

// The columns of the open-interest plot the line passes through, with the
// row of its topmost ink in each.
std::vector<std::pair<int, int>> InterestLine(const QImage& s)
{
    std::vector<std::pair<int, int>> line;
    for (int x = kInterestPlot.left(); x <= kInterestPlot.right(); ++x)
        for (int y = kInterestPlot.top(); y <= kInterestPlot.bottom(); ++y)
            if (IsInterestInk(s.pixel(x, y))) {
                line.emplace_back(x, y);
                break;
            }
    return line;
}

// Read from a few tops (the glyphs stand where the face's ascent puts
// them), the longest text kept, without its spaces.
std::string ReadAround(const QImage& s, const QRect& row, bool (*ink)(QRgb), const std::vector<Glyph>& glyphs)
{
    std::string best;
    for (int top = row.top() - 5; top <= row.top() + 3; ++top) {
        std::string text = ReadLine(s, QRect(row.left(), top, row.width(), kGlyphCellHeight), ink, glyphs);
        std::erase(text, ' ');
        if (text.size() > best.size())
            best = text;
    }
    return best;
}

const std::vector<Glyph>& DigitGlyphs()
{
    static const std::vector<Glyph> digits =
        Glyphs(Face("Liberation Sans", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", ":"});
    return digits;
}

// The title row: "总持指标" and "总持:" with the value at the last minute
// (the Chinese in the fallback face, 宋体's 12-pixel bitmaps).
std::string InterestTitle(const QImage& s)
{
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g = Glyphs(Face("AR PL UMing CN", 12), {"总", "持", "指", "标"});
        for (const Glyph& d : DigitGlyphs())
            g.push_back(d);
        return g;
    }();
    return ReadAround(s, kInterestTitle, &IsLegendInk, glyphs);
}

// The value labels of the strip: each run of rows with label ink read as
// a number, with the row of its middle.
std::vector<std::pair<int, std::string>> InterestLabels(const QImage& s)
{
    std::vector<std::pair<int, std::string>> labels;
    int start = -1;
    for (int y = kInterestAxis.top(); y <= kInterestAxis.bottom() + 1; ++y) {
        const bool ink = y <= kInterestAxis.bottom() && CountIn(s, QRect(kInterestAxis.left(), y, kInterestAxis.width(), 1), &IsAxisInk) > 0;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            const int middle = (start + y - 1) / 2;
            labels.emplace_back(middle, ReadAround(s, QRect(kInterestAxis.left(), middle - 6, kInterestAxis.width(), 1),
                                                   &IsAxisInk, DigitGlyphs()));
            start = -1;
        }
    }
    return labels;
}

// The rightmost column of a futures contract's price plot (above its
// volume, the plot taller than a stock's) with the white price line in it;
// -1 when there is none.
int LastFuturesPriceColumn(const QImage& s)
{
    const QRect plot(70, 115, 930, 405);
    for (int x = plot.right(); x >= plot.left(); --x)
        if (CountIn(s, QRect(x, plot.top(), 1, plot.height()), &IsWhite) >= 2)
            return x;
    return -1;
}

// The open-interest line drawn to a minute of the day, with its axis and title.
bool ShowsOpenInterest(const QImage& s)
{
    return ShowsMinuteChart(s) && InterestLine(s).size() > 800 && InterestTitle(s).find("总持指标") == 0 &&
           InterestLabels(s).size() >= 3;
}

// The open-interest plot's x of a minute of the day (241 minutes across it).
int InterestMinuteX(int minute) { return kInterestPlot.left() + minute * (kInterestPlot.width() - 1) / 240; }

class FuturesMinuteTest : public MinuteTrendPageTest {
protected:
    // A futures contract served on the quote channel (its login answer's
    // class mask takes the futures class; no futures channel is set up):
    // the day standing at the minute, IF2406 typed in the keyboard wizard as
    // soon as the program stands (before the connection brought the futures
    // market), its day chart, then F5: the minute chart, on the open interest
    // (总持指标, chart type 51) from its first showing. The grab of it.
    QImage OpenFuturesMinuteChart(int minute)
    {
        StartConnected({"--speed", "0", "--mask", "9"}, {"--futures"});
        if (HasFatalFailure())
            return {};
        SetGlyphDisplay(m_xvfb->name());
        const std::string at = std::to_string(minute);
        EXPECT_TRUE(m_server->Command("replay " + at));
        EXPECT_TRUE(m_server->WaitLine("REPLAY " + at + " ", 30s));
        const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "IF2406");
        if (!wizard) {
            ADD_FAILURE() << "no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), "futures-no-wizard.png");
            return {};
        }
        const QImage listed = GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
        if (!ShowsChosenLine(listed, *wizard)) {
            ADD_FAILURE() << "the wizard lists no IF2406: " << KeepPicture(listed, "futures-wizard.png");
            return {};
        }
        m_x->PressKey(wizard->id, XK_Return);
        const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
        if (!(ShowsRightTitle(chart) && ShowsCandles(chart))) {
            ADD_FAILURE() << "no day chart of IF2406: " << KeepPicture(chart, "futures-chart.png");
            return {};
        }
        m_x->PressKey(m_window->id, XK_F5);
        return GrabUntil(*m_program, [&](const QImage& s) {
            return ShowsOpenInterest(s) && std::abs(InterestLine(s).back().first - InterestMinuteX(minute)) <= 6;
        }, 30s);
    }
};

// The contract's open-interest line runs to the minute the day stands at,
// under the volume, on an axis of whole contracts, its value in the title.
TEST_F(FuturesMinuteTest, AFuturesContractsMinuteChartShowsItsOpenInterest)
{
    // The day stands at its 91st minute (09:30 to 11:00).
    const QImage trend = OpenFuturesMinuteChart(90);
    ASSERT_FALSE(HasFatalFailure() || HasNonfatalFailure());
    const std::string trendPicture = KeepPicture(trend, "futures-open-interest.png");
    ASSERT_TRUE(ShowsMinuteChart(trend)) << "no minute chart in " << trendPicture;

    // The line runs from 09:30 to the minute the day stands at, a column
    // for each of the plot's on the way.
    const std::vector<std::pair<int, int>> line = InterestLine(trend);
    ASSERT_GT(line.size(), static_cast<size_t>(InterestMinuteX(90) - InterestMinuteX(0)) * 9 / 10)
        << "no open-interest line in " << trendPicture;
    EXPECT_LT(line.front().first, InterestMinuteX(0) + 5) << trendPicture;
    EXPECT_NEAR(line.back().first, InterestMinuteX(90), 6) << trendPicture;
    const int highest = std::min_element(line.begin(), line.end(), [](auto& a, auto& b) { return a.second < b.second; })->second;
    const int lowest = std::max_element(line.begin(), line.end(), [](auto& a, auto& b) { return a.second < b.second; })->second;
    EXPECT_GT(lowest - highest, kInterestPlot.height() / 2) << "the axis does not span the day's open interest: " << trendPicture;

    // The axis counts contracts: whole numbers, larger upwards, evenly spaced.
    const std::vector<std::pair<int, std::string>> labels = InterestLabels(trend);
    ASSERT_GE(labels.size(), 3u) << "no value labels left of the open interest in " << trendPicture;
    std::vector<std::pair<int, double>> values;
    for (const auto& [y, text] : labels) {
        ASSERT_FALSE(text.empty()) << "an unreadable label at row " << y << " in " << trendPicture;
        EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << "not a whole number: " << text << " in " << trendPicture;
        values.emplace_back(y, std::strtod(text.c_str(), nullptr));
    }
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_LT(values[i].second, values[i - 1].second) << trendPicture;
        const double step = values[1].second - values[0].second;
        EXPECT_NEAR(values[i].second - values[i - 1].second, step, std::abs(step) * 0.01 + 1) << trendPicture;
    }

    // The title names the figure and gives the last minute's open interest.
    const std::string title = InterestTitle(trend);
    const size_t colon = title.find(':');
    ASSERT_NE(colon, std::string::npos) << "no value in the title \"" << title << "\" of " << trendPicture;
    EXPECT_EQ(title.substr(0, colon), "总持指标总持") << trendPicture;
    EXPECT_GT(title.size(), colon + 1) << "no value in the title \"" << title << "\" of " << trendPicture;

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The replay's pushes move a futures contract's minute chart on: an hour
// later its price line and its open-interest line reach the new minute, and
// the title gives the open interest of that minute.
TEST_F(FuturesMinuteTest, PushedQuotesExtendAFuturesContractsPriceAndOpenInterest)
{
    const QImage opening = OpenFuturesMinuteChart(90);
    ASSERT_FALSE(HasFatalFailure() || HasNonfatalFailure());
    const std::string openingPicture = KeepPicture(opening, "futures-push-at-90.png");
    const int priceBefore = LastFuturesPriceColumn(opening);
    ASSERT_GT(priceBefore, 0) << "no price line in " << openingPicture;
    const std::string titleBefore = InterestTitle(opening);

    ASSERT_TRUE(m_server->Command("replay 150"));
    auto moved = [&](const QImage& s) {
        const std::vector<std::pair<int, int>> line = InterestLine(s);
        return LastFuturesPriceColumn(s) > priceBefore + 100 && !line.empty() &&
               std::abs(line.back().first - InterestMinuteX(150)) <= 6;
    };
    const QImage later = GrabUntil(*m_program, moved, 30s);
    const std::string laterPicture = KeepPicture(later, "futures-push-at-150.png");
    EXPECT_GT(LastFuturesPriceColumn(later), priceBefore + 100)
        << "the price line did not move right: " << openingPicture << " and " << laterPicture;
    const std::vector<std::pair<int, int>> line = InterestLine(later);
    ASSERT_FALSE(line.empty()) << "the open-interest line went: " << laterPicture;
    EXPECT_NEAR(line.back().first, InterestMinuteX(150), 6)
        << "the open-interest line did not reach the pushed minute: " << openingPicture << " and " << laterPicture;
    // No gap: a column for each of the plot's from 09:30 on.
    EXPECT_GT(line.size(), static_cast<size_t>(InterestMinuteX(150) - InterestMinuteX(0)) * 9 / 10) << laterPicture;
    const std::string titleAfter = InterestTitle(later);
    EXPECT_EQ(titleAfter.substr(0, titleAfter.find(':')), "总持指标总持") << laterPicture;
    EXPECT_NE(titleAfter, titleBefore) << "the title kept the open interest of 11:00: " << laterPicture;

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A right drag over the minute chart's prices brings the interval menu with
// 阶段统计 alone (nothing to zoom or copy on a day of minutes), which opens
// the statistics of the day's trades over the dragged minutes.
TEST_F(MinuteTrendPageTest, ARightDragOverThePricesShowsTheTradesOfTheInterval)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 90"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 90 ", 30s));
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), "interval-trades-no-wizard.png");
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
    m_x->PressKey(m_window->id, XK_F5);
    const QImage trend = GrabUntil(*m_program, [](const QImage& s) { return ShowsMinuteChart(s); }, 30s);
    ASSERT_TRUE(ShowsMinuteChart(trend)) << "no minute chart in " << KeepPicture(trend, "interval-trades-trend.png");

    m_x->Drag(m_window->id, 150 - m_window->x, 250 - m_window->y, 400 - m_window->x, 250 - m_window->y, 3);
    // The menu: a window of its own, a single row (too low for the popups
    // other tests look for), wider than the chart's time tip.
    const auto menu = [&]() -> std::optional<XSession::Window> {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.width >= 70 && w.width < 400 && w.height < 200)
                return w;
        return std::nullopt;
    };
    GrabUntil(*m_program, [&](const QImage&) { return menu().has_value(); }, 30s);
    const std::optional<XSession::Window> shown = menu();
    ASSERT_TRUE(shown) << "no menu after the right drag; see "
                       << KeepPicture(m_x->GrabScreen(), "interval-trades-no-menu.png");
    Save(m_x->GrabScreen(), "interval-trades-menu.png");
    // One row: the page's menu has many, the day chart's interval menu three.
    EXPECT_LT(shown->height, 50) << "not the minute chart's interval menu";
    for (unsigned long key : {XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "浦发银行 区间统计", 30s);
    ASSERT_TRUE(dialog) << "阶段统计 opened no statistics; see "
                        << KeepPicture(m_x->GrabScreen(), "interval-trades-none.png");
    // The trade variant: its light face, and the big-order threshold row
    // (大单阀值 500 修改) along its bottom, which the bars' variant lacks.
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const QRect threshold(dialog->x + 8, dialog->y + dialog->height * 87 / 100, dialog->width / 2,
                          dialog->height * 10 / 100);
    const auto shows = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2 &&
               CountIn(s, threshold, [](QRgb c) { return Luminance(c) < 100; }) > 100;
    };
    // The day's trades over the interval: the values of the first column
    // (起始时间 to 每笔均量, right of their labels) and the coloured pie.
    const QRect values(dialog->x + dialog->width * 30 / 100, dialog->y + dialog->height * 12 / 100,
                       dialog->width * 17 / 100, dialog->height * 38 / 100);
    const auto counted = [&](const QImage& s) {
        return CountIn(s, values, [](QRgb c) { return Luminance(c) < 100; }) > 300 &&
               CountIn(s, face, [](QRgb c) {
                   return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 150;
               }) > 3000;
    };
    const QImage statistics =
        Save(GrabUntil(*m_program, [&](const QImage& s) { return shows(s) && counted(s); }, 30s),
             "interval-trades-statistics.png");
    EXPECT_TRUE(shows(statistics)) << "not the trades' statistics";
    EXPECT_TRUE(counted(statistics)) << "the statistics show no values of the day's trades";
    m_x->PressKey(dialog->id, XK_Escape);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A page file holding one technical-analysis view on 600000's minute chart
// with the fund-line chart (52 in the low byte of its record's second word),
// as a page kept elsewhere may: view count 1, format 6, the view's display
// and split mode, its record (kind 96, the word, market, code, name and
// further words), its class, no layout, no tab, no report, cell 0.
std::string FundLinePageFile()
{
    std::string bytes;
    auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    auto text = [&](const std::string& t) {
        put(static_cast<uint8_t>(t.size()));
        bytes += t;
    };
    put(uint16_t{1});
    put(uint16_t{6});
    put(uint32_t{0});
    put(uint32_t{0});
    put(uint32_t{96});
    put(uint32_t{52});
    put(uint16_t{0x1101});
    text("600000");
    bytes.append(32 + 12 * 2, '\0');
    text("CViewQuote");
    put(uint8_t{0});
    put(int32_t{-1});
    put(uint8_t{0});
    put(uint16_t{0});
    return bytes;
}

// No menu or key chooses the fund-line chart: a kept page that holds it
// does. The page's key opens it on that chart, which asks the server for
// the lines shown (none yet); the price takes half the height, the volume
// a quarter, the fund-line figure the rest; a right click on the prices
// gives the line menu instead of the chart menu, and IOPV曲线 picked there
// is asked for by its id.
TEST_F(MinuteTrendPageTest, AKeptPageOnTheFundLineChartOpensOnItAndAsksForTheLinesPicked)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "0"}, {}, [](const std::string& root) {
        std::filesystem::create_directories(root + "SelfDir");
        std::ofstream(root + "SelfDir/页面设置.cfg", std::ios::app) << "\n[FUNDLINES]\n页面ID=-1\n快键=77\n描述=\n";
        std::ofstream(root + "SelfDir/FUNDLINES.qte", std::ios::binary) << FundLinePageFile();
    }));
    ASSERT_TRUE(m_server->Command("replay 120"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 120 ", 30s));
    // The key's first digit alone lists stocks too: Enter waits until the
    // wizard lists the page alone (its one line chosen, nothing under it).
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "77");
    ASSERT_TRUE(wizard) << "no keyboard wizard";
    const auto pageAlone = [&](const QImage& s) {
        const QRect box(wizard->x + 4, wizard->y, wizard->width - 8, wizard->height - 30);
        int chosenBottom = -1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (CountIn(s, QRect(box.left(), y, box.width(), 1), &IsNavy) > box.width() / 2)
                chosenBottom = y;
        // Inside the list's frame, above the edit under it.
        const QRect below(box.left() + 8, chosenBottom + 2, box.width() - 16, box.bottom() - 15 - chosenBottom - 2);
        return chosenBottom > 0 && below.height() > 20 &&
               CountIn(s, below, [](QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }) < 5;
    };
    const QImage listed = GrabUntil(*m_program, pageAlone, 30s);
    const std::string listedPicture = KeepPicture(listed, "fund-lines-key.png");
    ASSERT_TRUE(pageAlone(listed)) << "the wizard does not list the page alone: " << listedPicture;
    m_x->PressKey(wizard->id, XK_Return);
    // The fund-line figure under the volume, from three quarters of the
    // chart's height down, with its own prices left and percentages right
    // of it, rising ones red and falling ones green (where the plain chart
    // has the volume, whose axis has neither).
    const QRect lowerPrices(2, 745, 62, 190);
    const QRect lowerPercents(kRightLeft - 56, 745, 54, 190);
    const auto rise = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100; };
    const auto fall = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90; };
    const auto fundLines = [&](const QImage& s) {
        if (!ShowsRightTitle(s) || !ShowsMinuteChart(s))
            return false;
        for (const QRect& axis : {lowerPrices, lowerPercents})
            if (CountIn(s, axis, rise) < 30 || CountIn(s, axis, fall) < 30)
                return false;
        return true;
    };
    const QImage chart = GrabUntil(*m_program, fundLines, 60s);
    const std::string chartPicture = KeepPicture(chart, "fund-lines-chart.png");
    ASSERT_TRUE(fundLines(chart)) << "no fund-line figure under the volume in " << chartPicture;
    ASSERT_TRUE(m_server->WaitLine("ETF-LINES", 30s)) << "the page asked for no fund lines";
    EXPECT_EQ(m_server->line(), "ETF-LINES 1 0") << "no line is shown at first";

    // The line menu at a right click on the prices; IOPV (its fifth item)
    // opened and IOPV曲线 chosen with the keys.
    m_x->RightClick(m_window->id, 500 - m_window->x, 250 - m_window->y);
    std::optional<XSession::Window> menu;
    const QImage menuShown = GrabUntil(*m_program, [&](const QImage&) {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.width < 400 && w.height > 100)
                menu = w;
        return menu.has_value();
    }, 30s);
    const std::string menuPicture = KeepPicture(menuShown, "fund-lines-menu.png");
    ASSERT_TRUE(menu) << "no line menu: " << menuPicture;
    EXPECT_LT(menu->height, 200) << "the seven rows of the line menu, not the chart menu: " << menuPicture;
    for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Right, XK_Return})
        m_x->PressKey(menu->id, key);
    ASSERT_TRUE(m_server->WaitLine("ETF-LINES 1 0 ", 30s)) << "the picked line was not asked for; see "
                                                           << KeepPicture(m_x->GrabScreen(), "fund-lines-picked.png");
    EXPECT_EQ(m_server->line(), "ETF-LINES 1 0 26");
    KeepPicture(m_x->GrabScreen(), "fund-lines-iopv.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
