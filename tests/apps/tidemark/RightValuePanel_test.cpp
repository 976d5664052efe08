// The chart page's right bar: its 值 tab shows the day's values of the
// stock, the limit prices, the P/E and the statistics the quote server
// computes from its data as the day stands (trades, averages, highs and
// lows), each checked against the data root's files; the trades count on as
// the server pushes the stock's quotes, and a key typed in the panel acts
// on the chart, whose next stock the panel shows afresh.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "tests/apps/tidemark/GridFigures.h"

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/RightBarStrip.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// Captions are light, values light, red or green, all on black.
bool IsText(QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 110; }

class RightValuePanelTest : public RightBarTest {};

// The panel's rows top down: the bands of text in its caption column.
std::vector<QRect> RowBands(const QImage& s, const QRect& panel)
{
    const QRect captions(panel.left(), panel.top(), panel.width() / 3, panel.height());
    std::vector<QRect> rows;
    bool inRow = false;
    for (int y = captions.top(); y <= captions.bottom(); ++y) {
        bool lit = false;
        for (int x = captions.left(); x <= captions.right() && !lit; ++x)
            lit = IsText(s.pixel(x, y));
        if (lit && !inRow)
            rows.emplace_back(panel.left(), y, panel.width(), 1);
        else if (lit)
            rows.back().setBottom(y);
        inRow = lit;
    }
    return rows;
}

// The value column's figures: the panel's face ("右边小图表格字体", a bold
// fixed-pitch face) draws the digits; the unit characters are not read.
const std::vector<Glyph>& Figures()
{
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g;
        for (int size : {13, 14, 15})
            for (bool bold : {true, false})
                for (Glyph& d : Glyphs(Face("DejaVu Sans Mono", size, bold),
                                       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "+", "-", "%"}))
                    g.push_back(std::move(d));
        return g;
    }();
    return glyphs;
}

// The figures of a row, read off its right half (the captions hold none).
std::string RowValue(const QImage& s, const QRect& row)
{
    const int centre = (row.top() + row.bottom()) / 2;
    const QRect band(row.left() + row.width() / 3, centre - kGlyphCellHeight / 2 - 2, row.width() * 2 / 3,
                     kGlyphCellHeight + 4);
    return ReadLine(s, band, &IsText, Figures());
}

// Rows 0-17: 涨停价 跌停价 市盈率 换手率 流通盘 总金额 成交笔数 每笔均量 每笔均额
// 分钟均量 分钟均额 10天均值 20天均值 50天均值 一个月最高 一个月最低 一年最高 一年最低.
constexpr size_t kRowCount = 18;
constexpr size_t kTradesRow = 6;
constexpr size_t kAverage10Row = 11;
constexpr size_t kYearHighRow = 16;

std::vector<std::string> Values(const QImage& s, const QRect& panel)
{
    std::vector<std::string> values;
    for (const QRect& row : RowBands(s, panel))
        values.push_back(RowValue(s, row));
    return values;
}

std::string Joined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& v : values)
        text += "[" + v + "]";
    return text;
}

long Number(const std::string& text)
{
    return text.empty() || text.find_first_not_of("0123456789") != std::string::npos ? -1 : std::stol(text);
}

bool IsPrice(const std::string& text)
{
    const size_t dot = text.find('.');
    return dot != std::string::npos && dot > 0 && text.size() == dot + 3;
}

TEST_F(RightValuePanelTest, TheValueTabShowsTheServersStatisticsAndCountsThePushedTrades)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    // The server's day stands at 11:00: the statistics are those of the
    // morning, and later minutes push more volume.
    ASSERT_TRUE(m_server->Command("replay 90"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 90 ", 30s));
    SetGlyphDisplay(m_xvfb->name());
    OpenChart(*m_program, *m_window, "600000", "right-value-");
    if (HasFatalFailure())
        return;
    // The strip reads 笔 价 势 指 配 财 值 成, one of them chosen.
    constexpr size_t kValueTab = 6;
    const auto stripShown = [&](const QImage& s) {
        return ChosenRightBarTab(s, *m_window) >= 0 && RightBarTabs(s, *m_window).size() > kValueTab;
    };
    // The strip comes after the title on a slow program (the sanitizers, a loaded machine).
    const QImage chart = GrabUntil(*m_program, stripShown, 90s);
    ASSERT_TRUE(stripShown(chart)) << "no strip with a chosen tab; see " << KeepPicture(chart, "right-value-strip.png");
    const QRect value = RightBarTabs(chart, *m_window)[kValueTab];
    const QImage clicked = ChooseTab(value, chart);
    ASSERT_TRUE(IsChosenTab(clicked, value)) << "the 值 tab is not chosen after its clicks; see "
                                      << KeepPicture(clicked, "right-value-tab.png");

    // The bar's panel (226 pixels at the window's right edge, right of the
    // chart's axis labels), from below the chart's title row down to the strip.
    const QRect panel = QRect(m_window->x + m_window->width - 224, m_window->y + 120, 220,
                              value.top() - m_window->y - 130);
    // The server's statistics: the demo day has trades, and its day bars
    // give the averages and the year's extremes.
    const auto answered = [&](const QImage& s) {
        const std::vector<std::string> v = Values(s, panel.intersected(s.rect()));
        return v.size() == kRowCount && Number(v[kTradesRow]) > 0 && IsPrice(v[kAverage10Row]) &&
               IsPrice(v[kYearHighRow]);
    };
    const QImage shown = GrabUntil(*m_program, answered, 30s);
    const std::string picture = KeepPicture(shown, "right-value-panel.png");
    const std::vector<std::string> rows = Values(shown, panel.intersected(shown.rect()));
    ASSERT_TRUE(answered(shown)) << "the 值 panel shows no statistics from the server: " << Joined(rows) << "; see "
                                 << picture;

    // The limits and the circulating shares against the demo root, as the
    // panel defines them: with pc the previous close (the close of the day
    // bar before the server's day, in thousandths), a = (pc x 10 / 100 + 5)
    // / 10 and b = pc / 10 in integers, 涨停价 (b + a) x 10 and 跌停价
    // (b - a) x 10; 流通盘 the finance record's circulating shares (kept in
    // ten thousands) in 亿.
    {
        const std::string day = ReadFileBytes(m_root.path() / "data" / "国内股票-上证证券" / "day" / "600000.day");
        ASSERT_GE(day.size(), 2 * sizeof(KLineRecord));
        const int32_t pc = At<KLineRecord>(day, day.size() - 2 * sizeof(KLineRecord)).m_nClose;
        const int32_t a = (pc * 10 / 100 + 5) / 10;
        const int32_t b = pc / 10;
        const auto price = [](const std::string& text) {
            const size_t digit = text.find_first_of("0123456789");
            return digit == std::string::npos ? -1.0 : std::strtod(text.c_str() + digit, nullptr);
        };
        EXPECT_NEAR(price(rows[0]), (b + a) * 10 / 1000.0, 0.0001) << "涨停价: " << Joined(rows) << "; see " << picture;
        EXPECT_NEAR(price(rows[1]), (b - a) * 10 / 1000.0, 0.0001) << "跌停价: " << Joined(rows) << "; see " << picture;
        const std::string finance = ReadFileBytes(m_root.path() / "Setting" / "curfinance.fin");
        double circulating = -1;
        for (size_t at = 8; at + 166 <= finance.size(); at += 166)
            if (finance.compare(at + 4, 6, "600000") == 0)
                circulating = At<float>(finance, at + 10 + 8 * 4);
        ASSERT_GT(circulating, 10000) << "600000's circulating shares in the finance file";
        EXPECT_NEAR(price(rows[4]), circulating / 1e4, 0.0051) << "流通盘: " << Joined(rows) << "; see " << picture;

        // The day as it stands at the server's minute 90: its bar so far from
        // the stock's one-minute bars of the day (the file's last 240), the
        // latest price that bar's close. 市盈率 is that price over the
        // finance record's earnings per share (每股收益, the record's 35th
        // value). The averages are the mean closes of the last 10, 20 and
        // 50 day bars and the month's (22 bars) and the year's (250) highs
        // and lows, with the day's bar as it stands in place of the file's
        // final one; 成交笔数 the day's trades in the tick database up to the
        // minute (each tick's minute index first).
        const std::string minutes = ReadFileBytes(m_root.path() / "data" / "国内股票-上证证券" / "min1" / "600000.nmn");
        constexpr size_t kDayMinutes = 240;
        constexpr size_t kMinute = 90;
        ASSERT_GE(minutes.size(), kDayMinutes * sizeof(KLineRecord));
        const size_t dayStart = minutes.size() / sizeof(KLineRecord) - kDayMinutes;
        KLineRecord today = At<KLineRecord>(day, day.size() - sizeof(KLineRecord));
        const KLineRecord open = At<KLineRecord>(minutes, dayStart * sizeof(KLineRecord));
        today.m_nHigh = open.m_nHigh;
        today.m_nLow = open.m_nLow;
        for (size_t m = 0; m <= kMinute; ++m) {
            const KLineRecord bar = At<KLineRecord>(minutes, (dayStart + m) * sizeof(KLineRecord));
            today.m_nHigh = std::max(today.m_nHigh, bar.m_nHigh);
            today.m_nLow = std::min(today.m_nLow, bar.m_nLow);
            today.m_nClose = bar.m_nClose;
        }
        double earnings = -1;
        for (size_t at = 8; at + 166 <= finance.size(); at += 166)
            if (finance.compare(at + 4, 6, "600000") == 0)
                earnings = At<float>(finance, at + 10 + 34 * 4);
        ASSERT_GT(earnings, 0) << "600000's earnings per share in the finance file";
        EXPECT_NEAR(price(rows[2]), today.m_nClose / 1000.0 / earnings, 0.0051)
            << "市盈率 at the price " << today.m_nClose << ": " << Joined(rows) << "; see " << picture;

        std::vector<KLineRecord> bars;
        for (size_t at = 0; at + sizeof(KLineRecord) <= day.size(); at += sizeof(KLineRecord))
            bars.push_back(At<KLineRecord>(day, at));
        bars.back() = today;
        struct Window {
            double average, high, low;
        };
        const auto last = [&](size_t n) {
            const size_t first = bars.size() > n ? bars.size() - n : 0;
            int64_t sum = 0;
            Window w{0, 0, 1e18};
            for (size_t k = first; k < bars.size(); ++k) {
                sum += bars[k].m_nClose;
                w.high = std::max<double>(w.high, bars[k].m_nHigh);
                w.low = std::min<double>(w.low, bars[k].m_nLow);
            }
            w.average = static_cast<double>(sum / static_cast<int64_t>(bars.size() - first));
            return Window{w.average / 1000, w.high / 1000, w.low / 1000};
        };
        const std::pair<size_t, double> expected[] = {
            {kAverage10Row, last(10).average},     {kAverage10Row + 1, last(20).average},
            {kAverage10Row + 2, last(50).average}, {kAverage10Row + 3, last(22).high},
            {kAverage10Row + 4, last(22).low},     {kYearHighRow, last(250).high},
            {kYearHighRow + 1, last(250).low}};
        for (const auto& [row, value] : expected)
            EXPECT_NEAR(price(rows[row]), value, 0.0051) << "row " << row << ": " << Joined(rows) << "; see " << picture;

        int ticks = 0;
        const std::string tik = ReadFileBytes(m_root.path() / "data" / "国内股票-上证证券" / "TICK" / "600000.tik");
        const int32_t offset = NewestDayOffset(tik, &ticks);
        long trades = 0;
        for (int t = 0; t < ticks; ++t)
            trades += At<uint16_t>(tik, static_cast<size_t>(offset) + static_cast<size_t>(t) * 24) <= kMinute;
        ASSERT_GT(trades, 0) << "no trades of the day up to minute 90 in 600000.tik";
        EXPECT_EQ(Number(rows[kTradesRow]), trades) << "成交笔数: " << Joined(rows) << "; see " << picture;
    }

    // Each pushed quote of the stock with new volume is one more trade.
    const long before = Number(rows[kTradesRow]);
    ASSERT_TRUE(m_server->Command("replay 150"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 150 ", 30s));
    const auto counted = [&](const QImage& s) {
        const std::vector<std::string> v = Values(s, panel.intersected(s.rect()));
        return v.size() == kRowCount && Number(v[kTradesRow]) > before;
    };
    const QImage pushed = GrabUntil(*m_program, counted, 30s);
    const std::vector<std::string> pushedRows = Values(pushed, panel.intersected(pushed.rect()));
    ASSERT_TRUE(counted(pushed)) << "the trades did not count on from " << before << ": " << Joined(pushedRows)
                                 << "; see " << KeepPicture(pushed, "right-value-pushed.png");

    // PgDn typed in the panel pages the chart to the next stock.
    const QRect tradesRow = RowBands(pushed, panel.intersected(pushed.rect()))[kTradesRow];
    m_x->Click(m_window->id, tradesRow.center().x() - m_window->x, tradesRow.center().y() - m_window->y);
    m_x->PressKey(m_window->id, XK_Next);
    const QRect plot(m_window->x, m_window->y + 100, 900, 400);
    const auto paged = [&](const QImage& s) { return Differing(pushed, s, plot) > 20000; };
    const QImage next = GrabUntil(*m_program, paged, 30s);
    ASSERT_TRUE(paged(next)) << "PgDn in the panel did not page the chart; see "
                             << KeepPicture(next, "right-value-paged.png");

    // The panel shows that stock afresh: its limits and its own day's trades.
    ChooseTab(value, next);
    const auto renewed = [&](const QImage& s) {
        const std::vector<std::string> v = Values(s, panel.intersected(s.rect()));
        return IsChosenTab(s, value) && v.size() == kRowCount && IsPrice(v[0]) && v[0] != pushedRows[0] &&
               Number(v[kTradesRow]) > 0;
    };
    const QImage renewedPicture = GrabUntil(*m_program, renewed, 30s);
    EXPECT_TRUE(renewed(renewedPicture)) << "the 值 panel does not show the next stock: "
                                         << Joined(Values(renewedPicture, panel.intersected(renewedPicture.rect())))
                                         << "; see " << KeepPicture(renewedPicture, "right-value-next.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
