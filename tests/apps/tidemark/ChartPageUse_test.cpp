// The day chart of 600000 used in the running program: a user picks 线段
// from the chart menu's 画线工具 popup, draws it with the mouse, keeps it
// with the popup's 保存画线, closes the program and starts it again, and the
// line is where it was drawn; its 画线列表 opens the line's properties,
// which recolour it, and deletes it; a click on a tab of the right strip switches
// the right area; Ctrl+F5 opens the stock's financial chart; the chart
// menu's 叠加股票 overlays the market index over the candles, Delete takes it
// away, and it stays over the next stock PgDn goes to; the right bar
// follows the chart's PgDn and PgUp and a code typed on the self-chosen
// block's board; Ctrl+S opens the stock picker, whose pick the page
// switches to.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

// Points along the segment from a to b (ends left out) where the screen
// shows the colour within five pixels (the ends stand on bar centres).
int PointsOnLine(const QImage& s, QPoint a, QPoint b, QRgb colour)
{
    int found = 0;
    for (int i = 1; i < 10; ++i) {
        const QPoint p = a + (b - a) * i / 10;
        bool near = false;
        for (int dy = -5; dy <= 5 && !near; ++dy)
            for (int dx = -5; dx <= 5 && !near; ++dx)
                near = s.pixel(p.x() + dx, p.y() + dy) == colour;
        found += near;
    }
    return found;
}

class ChartPageUseTest : public VirtualScreenTest {
protected:
    // The program on the root, its board shown; then 600000 typed and its chart.
    std::optional<XSession::Window> StartOnDayChart(std::optional<Process>& program, const std::string& root,
                                                    const char* picture)
    {
        program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root, "-nologo"},
                        m_xvfb->name());
        std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
        if (!window || !ShowsBoard(GrabUntil(*program, &ShowsBoard, 30s)))
            return std::nullopt;
        const std::optional<QImage> chart = OpenDayChart(*program, *window, "600000");
        if (!chart)
            return std::nullopt;
        Save(*chart, picture);
        return ShowsDayChart(*chart) ? window : std::nullopt;
    }
    // The popup menu windows the program shows.
    std::vector<XSession::Window> Popups(Process& program, unsigned long mainWindow)
    {
        return PopupsOf(*m_x, program, mainWindow);
    }
    // Right click at the point; once the menu stands on the screen, the keys
    // on it; true when the menu has gone after them (or at once, for keys
    // that open a dialog, which would count as a menu).
    bool ChooseFromChartMenu(Process& program, const XSession::Window& window, QPoint at,
                             const std::vector<unsigned long>& keys, bool waitGone = true)
    {
        m_x->RightClick(window.id, at.x() - window.x, at.y() - window.y);
        std::optional<XSession::Window> popup;
        auto deadline = testing_support::DeadlineAfter(30s);
        while (!popup && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups(program, window.id))
                if (CountIn(s, QRect(w.x, w.y, w.width, w.height), [](QRgb c) { return qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180; }) > w.width * w.height / 2)
                    popup = w;
        }
        if (!popup)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(window.id, key);
        if (!waitGone)
            return true;
        deadline = testing_support::DeadlineAfter(30s);
        while (!Popups(program, window.id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return Popups(program, window.id).empty();
    }
    // 线段 picked from the chart menu's 画线工具 popup (its third item) and
    // drawn from a to b with the mouse. The new line is drawn selected, in
    // its pen colour: the colour most found along it that the chart did
    // not show there before; 0 when no line came.
    QRgb DrawSegment(Process& program, const XSession::Window& window, QPoint a, QPoint b)
    {
        const QImage before = m_x->GrabScreen();
        if (!ChooseFromChartMenu(program, window, QPoint(500, 420), {XK_Up, XK_Right, XK_Down, XK_Down, XK_Return}))
            return 0;
        m_x->Drag(window.id, a.x() - window.x, a.y() - window.y, b.x() - window.x, b.y() - window.y);
        QImage drawn;
        QRgb pen = 0;
        const auto deadline = testing_support::DeadlineAfter(30s);
        do {
            drawn = m_x->GrabScreen();
            const QPoint mid = (a + b) / 2;
            for (int dy = -2; dy <= 2 && !pen; ++dy)
                for (int dx = -2; dx <= 2 && !pen; ++dx) {
                    const QRgb c = drawn.pixel(mid.x() + dx, mid.y() + dy);
                    if (c != before.pixel(mid.x() + dx, mid.y() + dy) && PointsOnLine(drawn, a, b, c) >= 8 &&
                        PointsOnLine(before, a, b, c) <= 3)
                        pen = c;
                }
        } while (!pen && std::chrono::steady_clock::now() < deadline);
        Save(drawn, "line-studies-drawn.png");
        return pen;
    }
    // The window of the program titled so, once it is painted: light face
    // and lists over most of it (the chart under it is dark), with text.
    std::optional<XSession::Window> WaitForDialog(Process& program, const std::string& title, const char* picture)
    {
        std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(program, title, 30s);
        if (!dialog)
            return std::nullopt;
        auto painted = [&](const QImage& s) {
            const QRect r(dialog->x, dialog->y, dialog->width, dialog->height);
            return CountIn(s, r, [](QRgb c) { return qGray(c) > 180; }) > r.width() * r.height() / 2 &&
                   CountIn(s, r, [](QRgb c) { return qGray(c) < 60; }) > 100;
        };
        const QImage s = Save(GrabUntil(program, painted, 30s), picture);
        return painted(s) ? dialog : std::nullopt;
    }
    // The chart menu's 叠加股票 (seventh from the menu's foot: 画线工具,
    // 加入到自选板块, 加入到板块, 所属板块, 加入预警, 删除叠加) opens the picker on
    // 叠加大盘 with the Shanghai index chosen for a Shanghai stock; Enter
    // overlays it. The colour of its candles over the chart; nullopt when
    // none came.
    std::optional<QRgb> OverlayTheIndex(Process& program, const XSession::Window& window, const QImage& before);
    bool WaitUntilGone(Process& program, const std::string& title)
    {
        auto gone = [&] {
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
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

TEST_F(ChartPageUseTest, ALineDrawnOnTheDayChartIsThereAfterTheProgramStartsAgain)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = StartOnDayChart(program, root.str(), "line-studies-chart.png");
    ASSERT_TRUE(window) << "no day chart of 600000";

    const QPoint a(260, 200), b(640, 330);
    const QRgb pen = DrawSegment(*program, *window, a, b);
    ASSERT_NE(pen, 0u) << "no line along the drag";

    // 保存画线 stands second from the popup's end.
    ASSERT_TRUE(ChooseFromChartMenu(*program, *window, QPoint(500, 420), {XK_Up, XK_Right, XK_Up, XK_Up, XK_Return}));
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30s).value_or(-1), 0);
    program.reset();

    window = StartOnDayChart(program, root.str(), "line-studies-chart-again.png");
    ASSERT_TRUE(window) << "no day chart after the restart";
    const QImage again = Save(GrabUntil(*program, [&](const QImage& s) { return PointsOnLine(s, a, b, pen) >= 8; }, 30s),
                              "line-studies-after-restart.png");
    EXPECT_GE(PointsOnLine(again, a, b, pen), 8) << "the stored line is back on the chart";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 画线工具 → 画线列表... lists the line drawn; its 属性... opens the line's
// 属性 sheet, whose 线条风格 page recolours it on the chart; 删除 takes it
// off the list and the chart.
TEST_F(ChartPageUseTest, TheDrawnLineListOpensTheLinesPropertiesAndDeletesIt)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = StartOnDayChart(program, root.str(), "line-list-chart.png");
    ASSERT_TRUE(window) << "no day chart of 600000";
    const QPoint a(260, 200), b(640, 330);
    ASSERT_NE(DrawSegment(*program, *window, a, b), 0u) << "no line along the drag";

    // 画线列表... stands third from the popup's end.
    ASSERT_TRUE(ChooseFromChartMenu(*program, *window, QPoint(500, 420), {XK_Up, XK_Right, XK_Up, XK_Up, XK_Up, XK_Return}, false));
    const std::optional<XSession::Window> list = WaitForDialog(*program, "画线列表", "line-list.png");
    ASSERT_TRUE(list) << "no 画线列表";
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"属性", "删除"});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const QRect listArea(list->x, list->y, list->width, list->height);
    // The list box, left of the buttons: the line's item stands selected.
    const QRect items(list->x + list->width * 8 / 100, list->y + 35, list->width * 52 / 100, list->height - 65);
    const auto named = [&](const QImage& s) { return CountIn(s, items, &IsNavy) > 200; };
    const QImage listed = Save(GrabUntil(*program, named, 30s), "line-list-named.png");
    ASSERT_TRUE(named(listed)) << "the list shows no line; see line-list-named.png";
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const auto clickCaption = [&](const char* caption) {
        const QImage s = GrabUntil(*program, [&](const QImage& g) {
            return FindTextCentre(g, listArea, caption, dark, glyphs).has_value();
        }, 30s);
        const std::optional<QPoint> at = FindTextCentre(s, listArea, caption, dark, glyphs);
        if (at)
            mouse.Click(at->x(), at->y());
        return at.has_value();
    };

    // 属性...: the 线条风格 page's colour list, its first control, takes
    // 黄色 (the seventh colour); OK draws the line in it.
    ASSERT_TRUE(clickCaption("属性")) << "no 属性... button";
    const std::optional<XSession::Window> sheet = WaitForDialog(*program, "属性", "line-list-properties.png");
    ASSERT_TRUE(sheet) << "属性... opened no sheet";
    m_x->PressKey(sheet->id, XK_Home);
    for (int i = 0; i < 6; ++i)
        m_x->PressKey(sheet->id, XK_Down);
    Save(m_x->GrabScreen(), "line-list-yellow-chosen.png");
    m_x->PressKey(sheet->id, XK_Return);
    ASSERT_TRUE(WaitUntilGone(*program, "属性")) << "the sheet stayed open";
    const QRgb yellow = qRgb(255, 255, 0);
    const auto yellowLine = [&](const QImage& s) { return PointsOnLine(s, a, b, yellow) >= 8; };
    const QImage recoloured = Save(GrabUntil(*program, yellowLine, 30s), "line-list-yellow.png");
    EXPECT_TRUE(yellowLine(recoloured)) << "the line is not yellow; see line-list-yellow.png";

    // 删除: the line leaves the list and the chart.
    ASSERT_TRUE(clickCaption("删除")) << "no 删除 button";
    const auto gone = [&](const QImage& s) {
        return !named(s) && CountIn(s, items, dark) < 10 && PointsOnLine(s, a, b, yellow) <= 2;
    };
    const QImage deleted = Save(GrabUntil(*program, gone, 30s), "line-list-deleted.png");
    EXPECT_TRUE(gone(deleted)) << "the line stayed; see line-list-deleted.png";
    m_x->PressKey(list->id, XK_Escape);
    EXPECT_TRUE(WaitUntilGone(*program, "画线列表")) << "the list stayed open";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ChartPageUseTest, ATabOfTheRightStripSwitchesTheRightArea)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = StartOnDayChart(program, root.str(), "right-tabs-chart.png");
    ASSERT_TRUE(window) << "no day chart of 600000";
    const QImage before = m_x->GrabScreen();
    // The strip lies along the bottom of the right area: 笔 价 势 ...; the
    // second tab is 价.
    const QRect rightArea(1060, 440, 215, 500);
    m_x->Click(window->id, 1090 - window->x, 963 - window->y);
    // The price table: at each price a red bar of the volume bought there
    // and a green one of the volume sold, rows holding a red or green run
    // of 15 pixels or more (text strokes are shorter).
    auto sideBars = [&](const QImage& s) {
        int rows = 0;
        for (int y = rightArea.top(); y <= rightArea.bottom(); ++y) {
            int green = 0, red = 0, longest = 0;
            for (int x = rightArea.left(); x <= rightArea.right(); ++x) {
                const QRgb c = s.pixel(x, y);
                green = qGreen(c) > 180 && qRed(c) < 80 && qBlue(c) < 80 ? green + 1 : 0;
                red = qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80 ? red + 1 : 0;
                longest = std::max({longest, green, red});
            }
            rows += longest >= 15;
        }
        return rows;
    };
    const QImage after = Save(GrabUntil(*program, [&](const QImage& s) { return sideBars(s) > 20; }, 30s),
                              "right-tabs-price-table.png");
    EXPECT_GT(Differing(before, after, rightArea), 2000) << "the right area shows another page";
    EXPECT_GT(sideBars(after), 20) << "the price table came with its data";
    EXPECT_EQ(sideBars(before), 0);
    // The quote table above keeps its values through the switch.
    const int quoteValues = CountIn(after, QRect(1054, 125, 226, 300), [](QRgb c) {
        return (qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90) || (qGreen(c) > 150 && qRed(c) < 90);
    });
    EXPECT_GT(quoteValues, 300) << "the quote table kept its values";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ChartPageUseTest, CtrlF5OpensTheFinancialChartOfTheStock)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = StartOnDayChart(program, root.str(), "finance-chart-from.png");
    ASSERT_TRUE(window) << "no day chart of 600000";
    m_x->PressKeyWith(window->id, XK_Control_L, XK_F5);
    // The financial chart: a dark red title band across the page over each
    // item's bars.
    auto titleBands = [](const QImage& s) {
        return CountIn(s, QRect(20, 100, 1200, 860),
                       [](QRgb c) { return qRed(c) > 100 && qRed(c) < 160 && qGreen(c) < 20 && qBlue(c) < 20; });
    };
    const QImage finance = Save(GrabUntil(*program, [&](const QImage& s) { return titleBands(s) > 50000; }, 30s),
                                "finance-chart.png");
    m_x->ReleaseModifier(window->id, XK_Control_L);
    EXPECT_GT(titleBands(finance), 50000) << "no financial chart";
    EXPECT_FALSE(ShowsDayChart(finance)) << "the K-line page gave way";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The day chart's plot, where the overlay's candles stand.
const QRect kOverlayPlot(60, 110, 880, 480);
constexpr int kOverlayGain = 1500;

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

std::optional<QRgb> ChartPageUseTest::OverlayTheIndex(Process& program, const XSession::Window& window,
                                                      const QImage& before)
{
    if (!ChooseFromChartMenu(program, window, QPoint(500, 420),
                             {XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Return}))
        return std::nullopt;
    std::optional<XSession::Window> picker = WaitForDialog(program, "叠加股票", "overlay-picker.png");
    if (!picker)
        return std::nullopt;
    m_x->PressKey(picker->id, XK_Return);
    if (!WaitUntilGone(program, "叠加股票"))
        return std::nullopt;
    // The index's candles fill bodies of a colour of their own over the main chart.
    auto overlaid = [&](const QImage& s) { return !GainedColours(before, s, kOverlayPlot, kOverlayGain).empty(); };
    const QImage with = Save(GrabUntil(program, overlaid, 30s), "overlay-shown.png");
    if (GainedColours(before, with, kOverlayPlot, kOverlayGain).empty())
        return std::nullopt;
    // The candles' own colour: the one gained most, not the background the
    // main candles moved off.
    std::map<QRgb, int> gains;
    for (int y = kOverlayPlot.top(); y <= kOverlayPlot.bottom(); ++y)
        for (int x = kOverlayPlot.left(); x <= kOverlayPlot.right(); ++x) {
            --gains[before.pixel(x, y)];
            ++gains[with.pixel(x, y)];
        }
    gains.erase(qRgb(0, 0, 0));
    return std::max_element(gains.begin(), gains.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

TEST_F(ChartPageUseTest, TheChartMenuOverlaysTheMarketIndexAndDeleteTakesItAway)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = StartOnDayChart(program, root.str(), "overlay-chart.png");
    ASSERT_TRUE(window) << "no day chart of 600000";
    const QImage before = m_x->GrabScreen();
    const std::optional<QRgb> ink = OverlayTheIndex(*program, *window, before);
    ASSERT_TRUE(ink) << "no overlay drawn over the chart";
    auto inked = [&](const QImage& s) { return CountIn(s, kOverlayPlot, [&](QRgb c) { return c == *ink; }); };

    m_x->PressKey(window->id, XK_Delete);
    auto removed = [&](const QImage& s) { return inked(s) < inked(before) + kOverlayGain / 4; };
    const QImage without = Save(GrabUntil(*program, removed, 30s), "overlay-deleted.png");
    EXPECT_TRUE(removed(without)) << "Delete left the overlay";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// PgDn goes to the next stock of the board's list on the same chart: the
// overlaid index stays over it, drawn again along the new stock's dates.
TEST_F(ChartPageUseTest, TheOverlaidIndexStaysOverTheNextStockAfterPgDn)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    // The chart of the board's first row: the page steps through the
    // board's list, so PgDn is the chart's own.
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root.str(), "-nologo"},
                    m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    ASSERT_TRUE(window && ShowsBoard(GrabUntil(*program, &ShowsBoard, 30s))) << "no board";
    ASSERT_NO_FATAL_FAILURE(OpenFirstRowChart(*program, *window, "overlay-next-chart.png"));
    const QImage before = m_x->GrabScreen();
    const std::optional<QRgb> ink = OverlayTheIndex(*program, *window, before);
    ASSERT_TRUE(ink) << "no overlay drawn over the chart";
    auto inked = [&](const QImage& s) { return CountIn(s, kOverlayPlot, [&](QRgb c) { return c == *ink; }); };
    const QImage with = m_x->GrabScreen();
    const int shown = inked(with);

    m_x->PressKey(window->id, XK_Next);
    // The candles of the next stock where the first one's stood.
    auto next = [&](const QImage& s) { return ShowsDayChart(s) && Differing(with, s, kOverlayPlot) > 20000; };
    const QImage moved = GrabUntil(*program, next, 30s);
    ASSERT_TRUE(next(moved)) << "PgDn did not go on: " << KeepPicture(moved, "overlay-next-moved.png");
    auto overlaid = [&](const QImage& s) { return next(s) && inked(s) > shown / 3; };
    const QImage after = GrabUntil(*program, overlaid, 30s);
    EXPECT_TRUE(overlaid(after)) << "the index left the chart: " << KeepPicture(after, "overlay-next-after.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The right bar's title row (code and name in the title's yellow): which
// of its pixels are yellow, so two grabs tell whether they name one stock.
bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; }

std::vector<bool> RightTitleInk(const QImage& s)
{
    const QRect title(1280 - 226, 100, 226, 24);
    std::vector<bool> ink;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            ink.push_back(IsTitleYellow(s.pixel(x, y)));
    return ink;
}

int InkCount(const std::vector<bool>& ink) { return static_cast<int>(std::count(ink.begin(), ink.end(), true)); }

// The day chart's own PgDn goes to the next stock of the board's list: the
// right bar follows it, and PgUp brings both back.
TEST_F(ChartPageUseTest, TheRightBarFollowsTheDayChartsPgDnAndPgUp)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root.str(), "-nologo"},
                    m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    ASSERT_TRUE(window && ShowsBoard(GrabUntil(*program, &ShowsBoard, 30s))) << "no board";
    ASSERT_NO_FATAL_FAILURE(OpenFirstRowChart(*program, *window, "right-follows-chart.png"));
    const QImage first = GrabUntil(*program, [](const QImage& s) { return InkCount(RightTitleInk(s)) > 40; }, 30s);
    const std::vector<bool> firstTitle = RightTitleInk(first);
    ASSERT_GT(InkCount(firstTitle), 40) << "no right bar title: " << KeepPicture(first, "right-follows-first.png");

    m_x->PressKey(window->id, XK_Next);
    const QRect plot(0, 100, 900, 400);
    auto moved = [&](const QImage& s) {
        const std::vector<bool> title = RightTitleInk(s);
        return Differing(first, s, plot) > 20000 && InkCount(title) > 40 && title != firstTitle;
    };
    const QImage next = GrabUntil(*program, moved, 30s);
    EXPECT_TRUE(moved(next)) << "the right bar kept its stock after PgDn: " << KeepPicture(next, "right-follows-next.png");

    m_x->PressKey(window->id, XK_Prior);
    auto back = [&](const QImage& s) { return RightTitleInk(s) == firstTitle && Differing(first, s, plot) < 2000; };
    const QImage again = GrabUntil(*program, back, 30s);
    EXPECT_TRUE(back(again)) << "PgUp did not bring chart and right bar back: "
                             << KeepPicture(again, "right-follows-back.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// A code typed on the self-chosen block's board, its first row another
// stock and chosen, opens that code's day chart with the right bar on the
// same stock, and F5 keeps both on it: the right bar's title is the one the
// code's chart shows when opened from the market's board.
TEST_F(ChartPageUseTest, ACodeTypedOnTheBlocksBoardOpensItsChartWithTheRightBarOnIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    WriteBlockFile(root.path() / "Block" / "自选板块.blk", {{0x1101, "601318"}, {0x1101, "600036"}});
    std::optional<Process> program;
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root.str(), "-nologo"},
                    m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    ASSERT_TRUE(window && ShowsBoard(GrabUntil(*program, &ShowsBoard, 30s))) << "no board";
    auto titled = [](const QImage& s) { return InkCount(RightTitleInk(s)) > 40; };
    const auto titleOf = [&](const std::string& code) {
        const std::optional<QImage> chart = OpenDayChart(*program, *window, code);
        const QImage s = chart ? GrabUntil(*program, titled, 30s) : m_x->GrabScreen();
        return titled(s) ? RightTitleInk(s) : std::vector<bool>{};
    };
    const std::vector<bool> pingAn = titleOf("601318");
    const std::vector<bool> merchants = titleOf("600036");
    ASSERT_FALSE(merchants.empty()) << "no chart of 600036: " << KeepPicture(m_x->GrabScreen(), "typed-block-ref.png");
    ASSERT_NE(pingAn, merchants) << "the two stocks' titles cannot be told apart";

    m_x->PressKey(window->id, XK_F6);
    const QImage block = GrabUntil(
        *program, [](const QImage& s) { return ShowsBoard(s) && PriceInk(s) > 20 && PriceInk(s, 170) == 0; }, 30s);
    ASSERT_EQ(PriceInk(block, 170), 0) << "F6 did not show the two-row block: " << KeepPicture(block, "typed-block-f6.png");
    m_x->Click(window->id, 200 - window->x, 130 - window->y);
    ASSERT_TRUE(ChooseInWizard(*program, *window, "600036")) << "no keyboard wizard on the block's board";
    auto onMerchants = [&](const QImage& s) { return ShowsDayChart(s) && RightTitleInk(s) == merchants; };
    const QImage day = GrabUntil(*program, onMerchants, 30s);
    EXPECT_TRUE(onMerchants(day)) << "the right bar is not on 600036: " << KeepPicture(day, "typed-block-day.png");

    m_x->PressKey(window->id, XK_F5);
    auto minute = [&](const QImage& s) { return ShowsMinuteChart(s) && RightTitleInk(s) == merchants; };
    const QImage trend = GrabUntil(*program, minute, 30s);
    EXPECT_TRUE(minute(trend)) << "F5 left 600036: " << KeepPicture(trend, "typed-block-minute.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ChartPageUseTest, CtrlSPicksAStockTheChartSwitchesTo)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    std::optional<XSession::Window> window = StartOnDayChart(program, root.str(), "picker-from.png");
    ASSERT_TRUE(window) << "no day chart of 600000";
    const QImage before = m_x->GrabScreen();
    // Control stays down until the picker stands: the program reads the
    // key's state when it takes the key.
    m_x->PressKeyWith(window->id, XK_Control_L, XK_s);
    std::optional<XSession::Window> picker = WaitForDialog(*program, "选择股票", "picker.png");
    m_x->ReleaseModifier(window->id, XK_Control_L);
    ASSERT_TRUE(picker) << "no stock picker";
    const QRect face(picker->x, picker->y, picker->width, picker->height);
    // The category 上证A股 (second in the left list), then its second stock.
    m_x->Click(picker->id, 50, 69);
    const QRect stocks(picker->x + 160, picker->y + 45, picker->width - 170, 40);
    auto listed = [&](const QImage& s) { return CountIn(s, stocks, [](QRgb c) { return qGray(c) < 100; }) > 40; };
    ASSERT_TRUE(listed(Save(GrabUntil(*program, listed, 30s), "picker-category.png"))) << "no stocks listed";
    m_x->Click(picker->id, 190, 69);
    m_x->PressKey(picker->id, XK_Return);
    ASSERT_TRUE(WaitUntilGone(*program, "选择股票")) << "Enter did not close the picker";
    // Another stock's chart where the picker stood and beside it.
    const QRect chartArea(20, 100, 900, 500);
    auto switched = [&](const QImage& s) {
        return ShowsDayChart(s) && CountIn(s, face, [](QRgb c) { return qGray(c) > 180; }) < face.width() * face.height() / 4 &&
               Differing(s, before, chartArea) > 2000;
    };
    const QImage after = Save(GrabUntil(*program, switched, 30s), "picker-switched.png");
    EXPECT_TRUE(switched(after)) << "the page kept its stock";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace

