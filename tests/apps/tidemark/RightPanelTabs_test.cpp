// The chart page's right bar: a click on its 财 tab shows the stock's
// finance figures (the demo root's finance record, a row per item), and
// + and - typed on the chart step its panels.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/apps/tidemark/GridFigures.h"

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/RightBarStrip.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// A Shanghai stock's strip: 笔 价 势 指 配 财 值 成.
constexpr size_t kTradesTab = 0;
constexpr size_t kPriceTab = 1;
constexpr size_t kSplitTab = 4;
constexpr size_t kFinanceTab = 5;
constexpr size_t kCostTab = 7;

class RightPanelTabsTest : public RightBarTest {
protected:
    // The chart of 600000 open with a chosen tab on the right bar's strip
    // (pictures named from `prefix`); the chosen tab's position, -1 on a
    // failure already reported.
    int OpenChartWithItsTabs(const std::string& prefix)
    {
        StartConnected();
        if (HasFatalFailure())
            return -1;
        OpenChart(*m_program, *m_window, "600000", prefix);
        if (HasFatalFailure())
            return -1;
        const QImage chart = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) >= 0; }, 30s);
        const int first = Chosen(chart);
        EXPECT_GE(first, 0) << "no chosen tab; see " << KeepPicture(chart, prefix + "strip.png");
        return first;
    }

    int Chosen(const QImage& s) const { return ChosenRightBarTab(s, *m_window); }
};

TEST_F(RightPanelTabsTest, TheFinanceTabShowsTheFinanceFigures)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    OpenChart(*m_program, *m_window, "600000", "right-panel-");
    if (HasFatalFailure())
        return;
    const auto stripShown = [&](const QImage& s) {
        return Chosen(s) >= 0 && RightBarTabs(s, *m_window).size() > kFinanceTab;
    };
    const QImage chart = GrabUntil(*m_program, stripShown, 30s);
    ASSERT_TRUE(stripShown(chart)) << "no strip with a chosen tab; see " << KeepPicture(chart, "right-panel-strip.png");
    const QRect finance = RightBarTabs(chart, *m_window)[kFinanceTab];
    const QImage clicked = ChooseTab(finance);
    ASSERT_TRUE(IsChosenTab(clicked, finance)) << "the 财 tab is not chosen after its clicks; see "
                                               << KeepPicture(clicked, "right-panel-finance-tab.png");

    // The panel's rows: light captions and values down the bar, where the
    // minute chart stood.
    const QRect panel(finance.left() - 150, m_window->y + m_window->height / 2, 150 + m_window->x + m_window->width - finance.left(),
                      finance.top() - m_window->y - m_window->height / 2 - 10);
    // The values stand right of the captions, in the bar's right half.
    const QRect values = QRect(panel.center().x(), panel.top(), panel.width() / 2, panel.height()).intersected(panel);
    const auto shown = [&](const QImage& s) {
        return IsChosenTab(s, finance) && CountIn(s, panel.intersected(s.rect()), IsBoardText) > 600 &&
               CountIn(s, values.intersected(s.rect()), IsBoardText) > 60;
    };
    const QImage figures = GrabUntil(*m_program, shown, 30s);
    const std::string picture = KeepPicture(figures, "right-panel-finance.png");
    EXPECT_TRUE(shown(figures)) << "the 财 tab shows no figures; see " << picture;

    // The figures read down the bar's right half against the stock's record
    // of the root's "curfinance.fin" (39 floats from byte 10 of its 166-byte
    // record), each as the panel defines it: 总股本 and 流通A股 (kept in ten
    // thousands of shares) in 亿, 净资收益率 in percent, 总资产 (kept in
    // thousands of yuan) in 亿, 每股收益 and 每股净资产 in yuan, each written
    // to five places and then cut (not rounded) to two. Rows without a
    // figure in the record show none.
    SetGlyphDisplay(m_xvfb->name());
    static const std::vector<Glyph> digits =
        Glyphs(Face("DejaVu Sans Mono", 14, true), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "."});
    std::vector<double> read;
    const QRect right(m_window->x + m_window->width - 220, m_window->y + 110, 220, m_window->height - 200);
    for (int y = right.top(); y + kGlyphCellHeight < right.bottom(); ++y) {
        const std::string line = ReadLine(figures, QRect(right.left(), y, right.width(), kGlyphCellHeight),
                                          [](QRgb c) { return Luminance(c) > 150; }, digits);
        if (line.find_first_of("0123456789") == std::string::npos)
            continue;
        read.push_back(std::strtod(line.c_str() + line.find_first_of("0123456789"), nullptr));
        y += kGlyphCellHeight - 4;  // the rest of this row
    }
    const std::string bytes = ReadFileBytes(m_root.path() / "Setting" / "curfinance.fin");
    std::vector<float> v;
    for (size_t at = 8; at + 166 <= bytes.size(); at += 166)
        if (bytes.compare(at + 4, 6, "600000") == 0)
            for (size_t i = 0; i < 39; ++i)
                v.push_back(At<float>(bytes, at + 10 + 4 * i));
    ASSERT_EQ(v.size(), 39u) << "600000 has no finance record";
    const std::vector<double> expected = {v[2] / 1e4, v[8] / 1e4, v[38], v[11] * 1000.0 / 1e8, v[34], v[35]};
    ASSERT_EQ(read.size(), expected.size()) << "the panel's figures in " << picture << ": " << testing::PrintToString(read);
    const auto cut = [](double x) { return std::trunc(std::round(x * 1e5) / 1e3) / 100; };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(read[i], cut(expected[i]), 0.0001)
            << "figure " << i << " of " << testing::PrintToString(read) << " in " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The 笔 tab lists the latest trades under the quote (reached from another
// tab): one row a trade, its
// volume in lots at the right. The first row's volume is its own trade's,
// as the rows below it are, not the day's volume up to it.
TEST_F(RightPanelTabsTest, TheTradesTabsFirstRowShowsItsOwnTradesVolume)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_server->Command("replay 100")) << "the quote server took no command";
    ASSERT_TRUE(m_server->WaitLine("REPLAY 100 ", 30s));
    OpenChart(*m_program, *m_window, "600000", "right-panel-trades-");
    if (HasFatalFailure())
        return;
    const QImage chart = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) >= 0; }, 30s);
    const int first = Chosen(chart);
    ASSERT_GE(first, 0) << "no chosen tab; see " << KeepPicture(chart, "right-panel-trades-strip.png");
    const std::vector<QRect> tabs = RightBarTabs(chart, *m_window);
    ASSERT_GT(tabs.size(), kPriceTab);
    ASSERT_TRUE(IsChosenTab(ChooseTab(tabs[kPriceTab], chart), tabs[kPriceTab])) << "the 价 tab is not chosen";
    const QRect trades = tabs[kTradesTab];

    // The volumes: yellow digits right-aligned at the bar's right edge, each
    // followed by the trade's red or green arrow (the quote's yellow figures
    // above have none), a row a trade; a row's width tells how many digits
    // it has.
    const auto isVolume = [](QRgb c) { return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 120; };
    const auto widths = [&](const QImage& s) {
        std::vector<int> rows;
        const QRect panel = RightBarPanel(s, *m_window);
        const QRect right(m_window->x + m_window->width - 100, panel.top(), 86, panel.height());
        const QRect arrows(right.right() + 1, 0, m_window->x + m_window->width - 2 - right.right(), 0);
        int left = -1;
        int top = -1;
        for (int y = right.top(); y <= right.bottom() + 1; ++y) {
            int first = -1;
            for (int x = right.left(); y <= right.bottom() && x <= right.right() && first < 0; ++x)
                if (isVolume(s.pixel(x, y)))
                    first = x;
            if (first >= 0) {
                top = top < 0 ? y : top;
                left = left < 0 ? first : std::min(left, first);
            } else if (left >= 0) {
                if (CountIn(s, QRect(arrows.left(), top, arrows.width(), y - top), IsUpOrDown) > 4)
                    rows.push_back(right.right() - left);
                left = -1;
                top = -1;
            }
        }
        return rows;
    };
    QImage listed = ChooseTab(trades);
    listed = GrabUntil(*m_program, [&](const QImage& s) { return widths(s).size() >= 6; }, 30s);
    const std::string picture = KeepPicture(listed, "right-panel-trades.png");
    const std::vector<int> rows = widths(listed);
    ASSERT_GE(rows.size(), 6u) << "the 笔 tab lists no trades; see " << picture;
    // A digit is about 9 pixels: the day's volume so far would be digits wider.
    const int widest = *std::max_element(rows.begin() + 1, rows.end());
    EXPECT_LE(rows.front(), widest + 9) << "the first row shows more than a trade's volume; the rows' widths "
                                        << testing::PrintToString(rows) << " in " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// On the day chart the 成 tab shows the moving cost distribution of the
// chart's cursor bar (its coloured layers), not the note that it shows only
// on a day chart; the 配 tab after it shows no such note either. Neither
// panel writes over the bar's title (the stock's code and name).
TEST_F(RightPanelTabsTest, TheCostTabShowsTheDistributionOnADayChart)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    const std::optional<QImage> day = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(day && ShowsDayChart(*day)) << "no day chart of 600000";
    const QImage chart = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) >= 0; }, 30s);
    const int first = Chosen(chart);
    ASSERT_GE(first, 0) << "no chosen tab; see " << KeepPicture(chart, "right-panel-cost-strip.png");
    const std::vector<QRect> tabs = RightBarTabs(chart, *m_window);
    ASSERT_GT(tabs.size(), kCostTab) << "the strip lacks 成; see " << KeepPicture(chart, "right-panel-cost-strip.png");
    const QRect title = RightBarTitle(*m_window);
    const QRect panel = RightBarPanel(chart, *m_window);
    const auto choose = [&](size_t index, const char* name) {
        const QRect tab = tabs[index];
        const QImage clicked = ChooseTab(tab);
        EXPECT_TRUE(IsChosenTab(clicked, tab)) << name << " is not chosen; see "
                                               << KeepPicture(clicked, std::string("right-panel-cost-") + name + ".png");
        return clicked;
    };
    // The distribution's layers: yellow to red, many times the title's ink.
    const auto layers = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 60 && qBlue(c) < 80; };
    const int titleInk = CountIn(chart, title, layers);
    const QImage cost = choose(kCostTab, "cost");
    const auto drawn = [&](const QImage& s) { return CountIn(s, panel, layers) > 20 * std::max(titleInk, 100); };
    const QImage distribution = GrabUntil(*m_program, drawn, 20s);
    EXPECT_TRUE(drawn(distribution)) << "成 shows no distribution on the day chart; see "
                                     << KeepPicture(distribution, "right-panel-cost.png");
    // The title still reads the stock: its ink where it stood.
    EXPECT_LT(Differing(chart, distribution, title.adjusted(0, 0, -100, -6)), 40)
        << "the panel wrote over the title (" << Differing(chart, distribution, title.adjusted(0, 0, -100, -6)) << "); see " << KeepPicture(distribution, "right-panel-cost.png");
    // 配 shows the stock's ex-rights lines, the layers gone.
    choose(kSplitTab, "split");
    const auto lines = [&](const QImage& s) {
        return CountIn(s, panel, layers) < 200 && CountIn(s, panel, IsBoardText) > 200;
    };
    const QImage split = GrabUntil(*m_program, lines, 20s);
    EXPECT_TRUE(lines(split)) << "配 shows no ex-rights lines; see " << KeepPicture(split, "right-panel-split.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The strip's chosen tab names the panel the bar shows: on the chart as it
// opens and on the chart F5 turns it to (another display kind, a strip
// built anew), the panel under the chosen tab is the one that tab brings
// back after another tab was chosen.
TEST_F(RightPanelTabsTest, TheChosenTabNamesThePanelShown)
{
    const int first = OpenChartWithItsTabs("right-panel-named-");
    if (first < 0)
        return;
    const auto check = [&](const std::string& chart) {
        const QImage opened = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) >= 0; }, 30s);
        const int chosen = Chosen(opened);
        ASSERT_GE(chosen, 0) << "no chosen tab on the " << chart << "; see "
                             << KeepPicture(opened, "right-panel-named-" + chart + ".png");
        Save(opened, "right-panel-named-" + chart + ".png");
        const std::vector<QRect> tabs = RightBarTabs(opened, *m_window);
        ASSERT_GT(tabs.size(), 2u);
        const QRect panel = RightBarPanel(opened, *m_window);
        const QRect own = tabs[static_cast<size_t>(chosen)];
        const QRect other = tabs[chosen == 0 ? 1 : 0];
        const QImage away = ChooseTab(other, opened);
        ASSERT_TRUE(IsChosenTab(away, other)) << "see " << KeepPicture(away, "right-panel-named-" + chart + "-away.png");
        const QImage moved =
            GrabUntil(*m_program, [&](const QImage& s) { return Differing(opened, s, panel) > 200; }, 20s);
        ASSERT_GT(Differing(opened, moved, panel), 200)
            << "another tab left the panel as it was; see " << KeepPicture(moved, "right-panel-named-" + chart + "-away.png");
        const QImage back = ChooseTab(own, moved);
        ASSERT_TRUE(IsChosenTab(back, own));
        const auto same = [&](const QImage& s) { return Differing(opened, s, panel) < 40; };
        const QImage again = GrabUntil(*m_program, same, 20s);
        EXPECT_TRUE(same(again)) << "the " << chart << " showed another panel than its chosen tab brings ("
                                 << Differing(opened, again, panel) << " pixels differ); see "
                                 << KeepPicture(opened, "right-panel-named-" + chart + ".png") << " and "
                                 << KeepPicture(again, "right-panel-named-" + chart + "-back.png");
    };
    ASSERT_NO_FATAL_FAILURE(check("chart"));
    const bool day = ShowsDayChart(m_x->GrabScreen());
    m_x->PressKey(m_window->id, XK_F5);
    const QImage turned = GrabUntil(*m_program, [&](const QImage& s) { return ShowsDayChart(s) != day; }, 30s);
    ASSERT_NE(ShowsDayChart(turned), day) << "F5 did not turn the chart; see "
                                          << KeepPicture(turned, "right-panel-named-f5.png");
    ASSERT_NO_FATAL_FAILURE(check("turned-chart"));
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// + and - typed on the chart page step the linked right bar's panels.
TEST_F(RightPanelTabsTest, PlusAndMinusOnTheChartStepTheRightBarsPanels)
{
    const int first = OpenChartWithItsTabs("right-panel-keys-");
    if (first < 0)
        return;

    m_x->PressKey(m_window->id, XK_KP_Add);
    QImage screen = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) == first + 1; }, 30s);
    EXPECT_EQ(Chosen(screen), first + 1) << "+ did not step to the next panel; see "
                                         << KeepPicture(screen, "right-panel-keys-plus.png");
    m_x->PressKey(m_window->id, XK_KP_Subtract);
    screen = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) == first; }, 30s);
    EXPECT_EQ(Chosen(screen), first) << "- did not step back; see " << KeepPicture(screen, "right-panel-keys-minus.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The day chart's PgDn turns the page to the board's next stock: the right
// bar keeps the panel the user chose (its tab and its page), as a stock of
// the same market keeps the bar's tab set.
TEST_F(RightPanelTabsTest, PagingTheChartKeepsTheRightBarsChosenPanel)
{
    const int first = OpenChartWithItsTabs("right-panel-paging-");
    if (first < 0)
        return;
    // The next panel.
    m_x->PressKey(m_window->id, XK_KP_Add);
    const QImage price = GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) == first + 1; }, 30s);
    ASSERT_EQ(Chosen(price), first + 1) << "+ did not step to the next tab; see "
                                        << KeepPicture(price, "right-panel-paging-price.png");

    // The bar's title names the stock; its panel stands between it and the strip.
    const QRect title = RightBarTitle(*m_window);
    const QRect panel = RightBarPanel(price, *m_window);
    m_x->PressKey(m_window->id, XK_Next);
    const auto paged = [&](const QImage& s) { return Differing(price, s, title) > 20 && Chosen(s) >= 0; };
    const QImage next = GrabUntil(*m_program, paged, 30s);
    ASSERT_TRUE(paged(next)) << "PgDn did not turn the page; see " << KeepPicture(next, "right-panel-paging-next.png");
    EXPECT_EQ(Chosen(next), first + 1) << "the bar went back to another tab; see "
                                       << KeepPicture(next, "right-panel-paging-next.png");
    // ... and its page is that tab's: going back to the panel it opened on changes what the bar shows.
    m_x->PressKey(m_window->id, XK_KP_Subtract);
    const QImage back = GrabUntil(
        *m_program, [&](const QImage& s) { return Chosen(s) == first && Differing(next, s, panel) > 200; }, 30s);
    EXPECT_GT(Differing(next, back, panel), 200) << "the bar showed the first panel under the next tab; see "
                                                 << KeepPicture(next, "right-panel-paging-next.png") << " and "
                                                 << KeepPicture(back, "right-panel-paging-back.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A right click on the right bar's quote table brings the bar's own menu
// (闪电买入, 闪电卖出, then its panels), not the chart's; its 财务数据 turns
// the bar to the finance panel.
TEST_F(RightPanelTabsTest, TheQuoteTablesMenuOffersTheBarsPanels)
{
    SetGlyphDisplay(m_xvfb->name());
    const int first = OpenChartWithItsTabs("right-panel-menu-");
    if (first < 0)
        return;

    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"闪电买入", "财务数据", "分价图", "叠加股票"});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    // The popup's line that reads the text: its middle; -1 when none does.
    const auto lineWith = [&](const QImage& s, const XSession::Window& menu, const std::string& text) {
        for (int y = std::max(menu.y, 0); y + kGlyphCellHeight < menu.y + menu.height && y + kGlyphCellHeight < s.height(); ++y)
            if (ReadLine(s, QRect(menu.x, y, menu.width, kGlyphCellHeight), dark, glyphs).find(text) != std::string::npos)
                return y + kGlyphCellHeight / 2;
        return -1;
    };
    m_x->RightClick(m_window->id, m_window->width - 110, 200);
    std::optional<XSession::Window> menu;
    QImage shown;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        shown = m_x->GrabScreen();
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.height > 40 && lineWith(shown, w, "财务数据") >= 0)
                menu = w;
        if (menu)
            break;
    }
    ASSERT_TRUE(menu) << "no panel menu on the quote table; see " << KeepPicture(shown, "right-panel-menu.png");
    Save(shown, "right-panel-menu.png");
    EXPECT_GE(lineWith(shown, *menu, "闪电买入"), 0) << "the menu does not start with the quick trades";
    EXPECT_LT(lineWith(shown, *menu, "闪电买入"), lineWith(shown, *menu, "分价图"));
    EXPECT_LT(lineWith(shown, *menu, "叠加股票"), 0) << "the chart's menu came";

    m_x->Click(menu->id, menu->width / 2, lineWith(shown, *menu, "财务数据") - menu->y);
    const QImage finance =
        GrabUntil(*m_program, [&](const QImage& s) { return Chosen(s) == static_cast<int>(kFinanceTab); }, 30s);
    EXPECT_EQ(Chosen(finance), static_cast<int>(kFinanceTab)) << "财务数据 did not turn the bar to 财; see "
                                          << KeepPicture(finance, "right-panel-menu-finance.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
