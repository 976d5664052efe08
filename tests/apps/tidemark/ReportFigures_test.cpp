// The figures of the analysis reports as a user reads them: the rows of the
// running program's report grid copied with Ctrl+C, for the first stocks of
// the run, each figure checked against the same figure worked out here from
// the demo root's day file and finance file (read by the small readers
// below, not by the program's code). Each column's reference is the
// library's definition of the figure: a strength is the net of a window's
// close-to-close moves over their total, a change runs from the window's
// first open to its last close, a turnover is the window's lots over the
// tradable shares ("流通A股", in ten thousands of shares, 100 lots each).

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "tests/apps/tidemark/GridFigures.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// --- the demo root's files ------------------------------------------------------

// A stock's day bars (40-byte records: date, open, high, low, close in
// thousandths of a yuan, amount in thousands of yuan, lots).
std::vector<KLineRecord> DayBarsOf(const fs::path& root, const std::string& code)
{
    const char* market = code[0] == '6' || code[0] == '1' ? "国内股票-上证证券" : "国内股票-深证证券";
    const std::string bytes = ReadFileBytes(root / "data" / market / "day" / (code + ".day"));
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    return bars;
}

// The stock's tradable shares in lots from the finance file (an 8-byte
// head, then 166-byte records: 4 bytes, the code, 39 floats of which the
// ninth is 流通A股 in ten thousands of shares); 0 when it has none.
double TradableLots(const fs::path& root, const std::string& code)
{
    const std::string bytes = ReadFileBytes(root / "Setting" / "curfinance.fin");
    for (size_t at = 8; at + 166 <= bytes.size(); at += 166)
        if (bytes.compare(at + 4, 6, code) == 0)
            return At<float>(bytes, at + 10 + 8 * 4) * 100.0;
    return 0;
}

// The bars of a report's window: those up to its end date, the last `n`
// of them for a figure over n days.
struct Window {
    std::vector<KLineRecord> bars;  // up to the end date
    double tradableLots = 0;

    size_t First(size_t n) const { return bars.size() - std::min(n, bars.size()); }
    std::optional<double> Strength(size_t n) const
    {
        double up = 0, down = 0;
        for (size_t i = First(n) + 1; i < bars.size(); ++i) {
            const double d = (bars[i].m_nClose - bars[i - 1].m_nClose) / 1000.0;
            (d > 0 ? up : down) += d;
        }
        if (std::fabs(up - down) < 0.0001)
            return std::nullopt;
        return (up + down) / (up - down) * 100.0;
    }
    std::optional<double> Change(size_t n) const
    {
        if (n > bars.size() || n == 0)
            return std::nullopt;
        const double open = bars[bars.size() - n].m_nOpen;
        return (bars.back().m_nClose - open) / open * 100.0;
    }
    double Lots(size_t n) const
    {
        double lots = 0;
        for (size_t i = First(n); i < bars.size(); ++i)
            lots += bars[i].m_nVolume;
        return lots;
    }
    double Amount(size_t n) const  // yuan
    {
        double amount = 0;
        for (size_t i = First(n); i < bars.size(); ++i)
            amount += bars[i].m_nAmount * 1000.0;
        return amount;
    }
    std::optional<double> Turnover(size_t n) const
    {
        if (tradableLots <= 0)
            return std::nullopt;
        return Lots(n) / tradableLots * 100.0;
    }
    int32_t High(size_t n) const
    {
        int32_t high = bars[First(n)].m_nHigh;
        for (size_t i = First(n); i < bars.size(); ++i)
            high = std::max(high, bars[i].m_nHigh);
        return high;
    }
    int32_t Low(size_t n) const
    {
        int32_t low = bars[First(n)].m_nLow;
        for (size_t i = First(n); i < bars.size(); ++i)
            low = std::min(low, bars[i].m_nLow);
        return low;
    }
};

// The stock's bars up to the day before the market's date (the report's
// default end, the newest day of the index being the market's).
Window WindowOf(const fs::path& root, const std::string& code, int32_t end)
{
    Window w;
    w.bars = DayBarsOf(root, code);
    w.bars.erase(std::find_if(w.bars.begin(), w.bars.end(), [end](const KLineRecord& b) { return b.m_nDate > end; }),
                 w.bars.end());
    w.tradableLots = TradableLots(root, code);
    return w;
}

int32_t DayBeforeMarketsDate(const fs::path& root)
{
    const std::vector<KLineRecord> index = DayBarsOf(root, "1A0001");
    return index.size() >= 2 ? index[index.size() - 2].m_nDate : 0;
}

// --- the figures as the report writes them --------------------------------------

// A cell's number: its sign and digits, its unit (千, 万, 亿) applied. A
// price's first character marks its colour (above, at or below the
// previous close), not its sign: `marked` reads it without.
std::optional<double> CellNumber(const std::string& cell, bool marked = false)
{
    std::string digits = marked && !cell.empty() ? cell.substr(1) : cell;
    double unit = 1;
    for (const auto& [text, factor] : {std::pair{"亿", 1e8}, std::pair{"万", 1e4}, std::pair{"千", 1e3}})
        if (const size_t at = digits.find(text); at != std::string::npos) {
            digits.erase(at);
            unit = factor;
        }
    const size_t first = digits.find_first_of("+-0123456789.");
    if (first == std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(digits.c_str() + first, &end);
    if (end == digits.c_str() + first)
        return std::nullopt;
    return value * unit;
}

// The report writes hundredths (of the cell's unit, when it has one) cut,
// not rounded; a reference within a hundredth of the unit (or a thousandth
// of the figure) of the cell agrees with it.
::testing::AssertionResult Agrees(const std::string& cell, std::optional<double> expected, bool marked = false)
{
    const std::optional<double> shown = CellNumber(cell, marked);
    if (!expected)
        return shown ? ::testing::AssertionFailure() << "shows " << cell << " where no figure exists"
                     : ::testing::AssertionSuccess();
    if (!shown)
        return ::testing::AssertionFailure() << "shows \"" << cell << "\" for " << *expected;
    double unit = 1;
    for (const auto& [text, factor] : {std::pair{"亿", 1e8}, std::pair{"万", 1e4}, std::pair{"千", 1e3}})
        if (cell.find(text) != std::string::npos)
            unit = factor;
    const double tolerance = std::max(0.0101 * unit, std::fabs(*expected) * 0.001);
    if (std::fabs(*shown - *expected) > tolerance)
        return ::testing::AssertionFailure() << "shows " << cell << " for " << *expected;
    return ::testing::AssertionSuccess();
}

class ReportFiguresTest : public ConnectedScreenTest {
protected:
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(30s);
        }
    }
    // The program logged in with the demo page's link in the bar under the
    // menu, clicked.
    void OpenByLink(int number)
    {
        ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "0"}, {"--top-page"}));
        if (auto tip = m_x->WaitForWindowTitled(*m_program, "每日提示", 10s))
            m_x->PressKey(tip->id, XK_Escape);
        const QImage board = GrabUntil(
            *m_program, [&](const QImage& s) { return DemoPageLinkCentre(s, *m_window, number).has_value(); }, 60s);
        const std::optional<QPoint> link = DemoPageLinkCentre(board, *m_window, number);
        ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "figures-no-link.png");
        m_x->Click(m_window->id, link->x() - m_window->x, link->y() - m_window->y);
    }
    // The figures after code and name of the report's first rows, by code:
    // the first row once `complete` accepts it, then each next row (Down,
    // Ctrl+C) until `count` rows are read.
    std::map<std::string, std::vector<std::string>> CopyRows(
        size_t count, const std::function<bool(const std::vector<std::string>&)>& complete)
    {
        const auto figures = [](const std::vector<std::string>& row) {
            const auto code = std::find_if(row.begin(), row.end(), [](const std::string& f) {
                return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
            });
            return row.end() - code < 2 ? std::pair<std::string, std::vector<std::string>>{}
                                        : std::pair{*code, std::vector<std::string>(code + 2, row.end())};
        };
        std::map<std::string, std::vector<std::string>> rows;
        std::string text;
        const auto deadline = testing_support::DeadlineAfter(180s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            text = CopyBoardRow(*m_program, *m_window, m_window->x + 600, m_window->y + 162);  // under the control bar and the header
            if (complete(figures(SplitTabs(text)).second))
                break;
        }
        if (!complete(figures(SplitTabs(text)).second))
            return rows;
        rows.insert(figures(SplitTabs(text)));
        for (size_t r = 1; r < count * 3 && rows.size() < count && !m_program->Ended(); ++r) {
            m_x->PressKey(m_window->id, XK_Down);
            std::string next;
            const auto copied = testing_support::DeadlineAfter(10s);
            while ((next.empty() || next == text) && std::chrono::steady_clock::now() < copied) {
                m_x->PressKeyWith(m_window->id, XK_Control_L, 'c');
                next = ReadClipboard(m_xvfb->name(), 3s);
                m_x->ReleaseModifier(m_window->id, XK_Control_L);
            }
            if (auto row = figures(SplitTabs(next)); complete(row.second))
                rows.insert(std::move(row));
            text = next;
        }
        return rows;
    }
};

bool AllFilled(const std::vector<std::string>& figures, size_t count)
{
    return figures.size() >= count &&
           std::all_of(figures.begin(), figures.begin() + static_cast<std::ptrdiff_t>(count),
                       [](const std::string& f) { return CellNumber(f).has_value(); });
}

// 强弱分析 (the demo page's link 3008) over both markets: each of the first
// rows' 17 figures is the one the stock's day bars and tradable shares give
// over the window ending the day before the market's date.
TEST_F(ReportFiguresTest, TheStrengthReportsFiguresAreTheDayBarsFigures)
{
    ASSERT_NO_FATAL_FAILURE(OpenByLink(3008));
    const auto rows = CopyRows(4, [](const std::vector<std::string>& f) { return AllFilled(f, 17); });
    const std::string picture = KeepPicture(m_x->GrabScreen(), "figures-strength.png");
    ASSERT_GE(rows.size(), 3u) << "too few complete rows; see " << picture;
    const int32_t end = DayBeforeMarketsDate(m_root.path());
    const size_t days[] = {3, 5, 10, 20, 60};
    for (const auto& [code, cells] : rows) {
        SCOPED_TRACE(code);
        const Window w = WindowOf(m_root.path(), code, end);
        ASSERT_GT(w.bars.size(), 60u) << "the day bars up to " << end << "; the row " << testing::PrintToString(cells);
        struct Column {
            std::string caption;
            std::optional<double> expected;
        };
        std::vector<Column> columns;
        for (size_t n : days)
            columns.push_back({std::to_string(n) + "日强度", w.Strength(n)});
        columns.push_back({"当日涨跌", w.Change(1)});
        columns.push_back({"当日换手", w.Turnover(1)});
        for (size_t n : days) {
            columns.push_back({std::to_string(n) + "日涨跌", w.Change(n)});
            columns.push_back({std::to_string(n) + "日换手", w.Turnover(n)});
        }
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_TRUE(Agrees(cells[c], columns[c].expected))
                << columns[c].caption << " in " << testing::PrintToString(cells) << "; see " << picture;
    }
}

// 区间分析 (link 3009) over the stage-sort dialog's month: each of the first
// rows' figures is what the stock's bars of that month give: its first open,
// last close, lowest low, highest high, lots, amount, change, turnover,
// swing, market share (the interval's turnover) and its two dates.
TEST_F(ReportFiguresTest, TheIntervalReportsFiguresAreTheMonthsBars)
{
    ASSERT_NO_FATAL_FAILURE(OpenByLink(3009));
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "阶段排序", 30s);
    ASSERT_TRUE(dialog) << "no stage-sort dialog; see " << KeepPicture(m_x->GrabScreen(), "figures-no-dialog.png");
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2;
        },
        20s);
    m_x->PressKey(dialog->id, XK_Return);
    const auto rows = CopyRows(4, [](const std::vector<std::string>& f) {
        return f.size() >= 14 && !f.back().empty() && f.back()[0] == '2';
    });
    const std::string picture = KeepPicture(m_x->GrabScreen(), "figures-interval.png");
    ASSERT_GE(rows.size(), 3u) << "too few complete rows; see " << picture;
    for (const auto& [code, cells] : rows) {
        SCOPED_TRACE(code);
        const int32_t begin = std::stoi(cells[12]);
        const int32_t end = std::stoi(cells[13]);
        EXPECT_EQ(end, DayBeforeMarketsDate(m_root.path()));
        Window w = WindowOf(m_root.path(), code, end);
        const auto first = std::find_if(w.bars.begin(), w.bars.end(), [begin](const KLineRecord& b) { return b.m_nDate >= begin; });
        ASSERT_TRUE(first != w.bars.end());
        const auto n = static_cast<size_t>(w.bars.end() - first);
        EXPECT_EQ(first->m_nDate, begin) << "the interval's first day";
        const struct {
            const char* caption;
            std::optional<double> expected;
            bool price = false;
        } columns[] = {
            {"涨跌(%)", w.Change(n)},
            {"开盘价", first->m_nOpen / 1000.0, true},
            {"收盘价", w.bars.back().m_nClose / 1000.0, true},
            {"最低价", w.Low(n) / 1000.0, true},
            {"最高价", w.High(n) / 1000.0, true},
            {"成交量", w.Lots(n)},
            {"成交额", w.Amount(n)},
            {"换手(%)", w.Turnover(n)},
            {"震荡幅度(%)", (w.High(n) - w.Low(n)) * 100.0 / w.Low(n)},
            {"市场比例(%)", w.Turnover(n)},
        };
        for (size_t c = 0; c < std::size(columns); ++c)
            EXPECT_TRUE(Agrees(cells[c], columns[c].expected, columns[c].price))
                << columns[c].caption << " in " << testing::PrintToString(cells) << "; see " << picture;
        // Prices are written as prices, in yuan with no unit.
        for (size_t c = 1; c <= 4; ++c)
            EXPECT_EQ(cells[c].find_first_of("千万亿"), std::string::npos) << columns[c].caption << " " << cells[c];
    }
}

// 指标排列 (link 3007) ranked by CCI, chosen in the formula library's picker
// from the empty report's menu: each of the first rows holds the six price
// columns of the report's end bar (the day before the market's date) and
// the stock's CCI there. The reference is the library's CCI as the demo's
// formula defines it: TYP = (HIGH + LOW + CLOSE) / 3, CCI = (TYP - MA(TYP, 14))
// / (0.015 x AVEDEV(TYP, 14)), AVEDEV the mean absolute distance from the mean.
TEST_F(ReportFiguresTest, TheRankingReportsFiguresAreTheEndBarAndItsCci)
{
    ASSERT_NO_FATAL_FAILURE(OpenByLink(3007));
    // The report stands empty until an indicator is chosen: 更改分析指标 is
    // the fourth item of the empty grid's menu (返回, a rule, 时间股票设置).
    std::optional<XSession::Window> picker;
    // On a busy machine a menu's keys can come before the menu takes them:
    // the menu left open is closed and asked for again.
    const auto deadline = testing_support::DeadlineAfter(120s);
    while (!picker && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        m_x->RightClick(m_window->id, 400, 300);
        const auto shown = testing_support::DeadlineAfter(10s);
        bool popup = false;
        while (!popup && std::chrono::steady_clock::now() < shown && !m_program->Ended()) {
            popup = !PopupsOf(*m_x, *m_program, m_window->id).empty();
            m_x->GrabScreen();
        }
        if (!popup)
            continue;
        for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Return})
            m_x->PressKey(m_window->id, key);
        picker = m_x->WaitForWindowTitled(*m_program, "请选择技术指标", 20s);
        for (int left = 0; !picker && left < 3 && !PopupsOf(*m_x, *m_program, m_window->id).empty(); ++left)
            m_x->PressKey(m_window->id, XK_Escape);
    }
    ASSERT_TRUE(picker) << "no indicator picker; see " << KeepPicture(m_x->GrabScreen(), "figures-no-picker.png");
    const QRect area(picker->x, picker->y, picker->width, picker->height);
    GrabUntil(
        *m_program,
        [&](const QImage& s) {
            return CountIn(s, area, [](QRgb c) { return Luminance(c) > 180; }) > area.width() * area.height() / 3;
        },
        30s);
    // The picker starts on BIAS; two down is CCI.
    for (unsigned long key : {XK_Down, XK_Down, XK_Return})
        m_x->PressKey(picker->id, key);

    const auto rows = CopyRows(4, [](const std::vector<std::string>& f) { return AllFilled(f, 7); });
    const std::string picture = KeepPicture(m_x->GrabScreen(), "figures-ranking.png");
    ASSERT_GE(rows.size(), 3u) << "too few complete rows; see " << picture;
    const int32_t end = DayBeforeMarketsDate(m_root.path());
    for (const auto& [code, cells] : rows) {
        SCOPED_TRACE(code);
        const Window w = WindowOf(m_root.path(), code, end);
        ASSERT_GE(w.bars.size(), 14u) << "the day bars up to " << end;
        const KLineRecord& day = w.bars.back();
        std::vector<double> typ;
        for (size_t i = w.bars.size() - 14; i < w.bars.size(); ++i)
            typ.push_back((w.bars[i].m_nHigh + w.bars[i].m_nLow + w.bars[i].m_nClose) / 3000.0);
        const double mean = std::accumulate(typ.begin(), typ.end(), 0.0) / 14;
        const double avedev =
            std::accumulate(typ.begin(), typ.end(), 0.0, [mean](double a, double t) { return a + std::fabs(t - mean); }) / 14;
        const std::optional<double> cci =
            avedev > 0 ? std::optional<double>((typ.back() - mean) / (0.015 * avedev)) : std::nullopt;
        const struct {
            const char* caption;
            std::optional<double> expected;
            bool price = false;
        } columns[] = {
            {"开盘价", day.m_nOpen / 1000.0, true},
            {"收盘价", day.m_nClose / 1000.0, true},
            {"最低价", day.m_nLow / 1000.0, true},
            {"最高价", day.m_nHigh / 1000.0, true},
            {"成交量", static_cast<double>(day.m_nVolume)},
            {"成交额", day.m_nAmount * 1000.0},
            {"CCI", cci},
        };
        for (size_t c = 0; c < std::size(columns); ++c)
            EXPECT_TRUE(Agrees(cells[c], columns[c].expected, columns[c].price))
                << columns[c].caption << " in " << testing::PrintToString(cells) << "; see " << picture;
    }
}

// The quote board (the start page, its 上证A股 list) with the loopback
// server's replay at the day's end: each of the first rows' figures is the
// stock's newest bar of its day file against the bar before it, as the
// board defines them: the change and the swing over the previous close,
// the amount in ten thousands of yuan, the turnover over the tradable lots.
TEST_F(ReportFiguresTest, TheBoardsFiguresAreTheNewestDayBarsFigures)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "0"}));
    if (auto tip = m_x->WaitForWindowTitled(*m_program, "每日提示", 10s))
        m_x->PressKey(tip->id, XK_Escape);
    GrabUntil(*m_program, &ShowsBoard, 60s);
    const auto rows = CopyRows(4, [](const std::vector<std::string>& f) { return AllFilled(f, 13); });
    const std::string picture = KeepPicture(m_x->GrabScreen(), "figures-board.png");
    ASSERT_GE(rows.size(), 3u) << "too few complete rows; see " << picture;
    for (const auto& [code, cells] : rows) {
        SCOPED_TRACE(code);
        const std::vector<KLineRecord> bars = DayBarsOf(m_root.path(), code);
        ASSERT_GE(bars.size(), 2u);
        const KLineRecord& day = bars.back();
        const double previous = bars[bars.size() - 2].m_nClose / 1000.0;
        const double close = day.m_nClose / 1000.0;
        const double tradable = TradableLots(m_root.path(), code);
        // A price's first character marks its colour against the previous
        // close; the other figures carry their sign.
        const struct {
            const char* caption;
            size_t cell;
            std::optional<double> expected;
            bool price = false;
        } columns[] = {
            {"开盘", 0, day.m_nOpen / 1000.0, true},
            {"现价", 1, close, true},
            {"涨跌", 2, close - previous},
            {"总手", 3, static_cast<double>(day.m_nVolume)},
            {"最高", 5, day.m_nHigh / 1000.0, true},
            {"最低", 6, day.m_nLow / 1000.0, true},
            {"涨幅%", 9, (close - previous) / previous * 100.0},
            {"金额", 10, day.m_nAmount * 1000.0 / 1e4},
            {"换手率", 11, tradable > 0 ? std::optional<double>(day.m_nVolume / tradable * 100.0) : std::nullopt},
            {"振幅", 12, (day.m_nHigh - day.m_nLow) / 1000.0 / previous * 100.0},
        };
        for (const auto& column : columns)
            EXPECT_TRUE(Agrees(cells[column.cell], column.expected, column.price))
                << column.caption << " in " << testing::PrintToString(cells) << "; see " << picture;
    }
}

}  // namespace
