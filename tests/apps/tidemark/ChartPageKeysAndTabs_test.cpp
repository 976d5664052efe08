// The day chart opened from the board, used with the keys and the tab strip
// below it: Esc first takes the cursor away and then brings the board back;
// a click on the strip's KDJ tab puts KDJ where the volume figure was; the
// minute chart's menu item 星空图 turns the page into the star field, whose
// own menu lists its axes and opens their fields; 江恩正方 and 江恩六角
// bring the Gann tools, whose menus open their parameters.

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
bool IsCyan(QRgb c) { return qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200; }

// The cross cursor's vertical line: a white column through the price and
// the lower figures (no candle or average line stands that tall).
bool ShowsCursorLine(const QImage& s)
{
    for (int x = 70; x < 1040; ++x)
        if (CountIn(s, QRect(x, 110, 1, 800), IsWhite) > 600)
            return true;
    return false;
}

// Where the cross cursor's vertical line stands (the first bar's is at the
// chart's left edge); -1 without one.
int CursorLineX(const QImage& s)
{
    // Candles drawn over it break it in places: most of its height.
    for (int x = 2; x < 1040; ++x)
        if (CountIn(s, QRect(x, 110, 1, 800), IsWhite) > 500)
            return x;
    return -1;
}

// The volume figure under the price chart draws filled cyan bars; KDJ
// draws lines only.
int VolumeBarInk(const QImage& s) { return CountIn(s, QRect(70, 620, 930, 110), IsCyan); }

class ChartPageKeysAndTabsTest : public VirtualScreenTest {
protected:
    // The program on a fresh root with the day chart of the board's first row.
    void OpenChart()
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
        if (!m_advanceFile.empty())
            m_root.write("Setting/AdvanceFile.cfg", m_advanceFile);
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board";
        OpenFirstRowChart(*m_program, *m_window, "keys-tabs-no-chart.png");
    }

    // F5 from the day chart, then the minute chart's menu item `downs`
    // steps down (4 TICK图, 5 星空图, 6 江恩正方, 7 江恩六角).
    void ChooseFromMinuteChart(int downs)
    {
        m_x->PressKey(m_window->id, XK_F5);
        auto minute = [](const QImage& s) { return !ShowsDayChart(s) && CountIn(s, QRect(60, 110, 960, 540), IsWhite) > 300; };
        QImage screen = GrabUntil(*m_program, minute, 30s);
        ASSERT_TRUE(minute(screen)) << "no minute chart after F5; see " << KeepPicture(screen, "star-minute.png");
        ASSERT_TRUE(RightClickMenu(500, 400)) << "no menu on the minute chart";
        for (int i = 0; i < downs; ++i)
            m_x->PressKey(m_window->id, XK_Down);
        m_x->PressKey(m_window->id, XK_Return);
    }
    // The menu a right click at the screen point brings; nullopt when none comes.
    std::optional<XSession::Window> RightClickMenu(int x, int y)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
        m_x->RightClick(m_window->id, x - m_window->x, y - m_window->y);
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                if (w.id != m_window->id && w.width < 400 && w.height > 40 &&
                    std::none_of(before.begin(), before.end(), [&](const XSession::Window& b) { return b.id == w.id; }))
                    return w;
            m_x->GrabScreen();
        }
        return std::nullopt;
    }
    // The middle of the menu's line that reads the text, once painted.
    std::optional<QPoint> MenuLine(const XSession::Window& menu, const char* text, const std::string& picture)
    {
        const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
        const QRect area(menu.x, menu.y, menu.width, menu.height);
        const auto dark = [](QRgb c) { return Luminance(c) < 90; };
        const QImage s = Save(GrabUntil(*m_program, [&](const QImage& g) {
            return FindTextCentre(g, area, text, dark, glyphs).has_value();
        }, 30s), picture);
        return FindTextCentre(s, area, text, dark, glyphs);
    }
    // A right click at the point, then the menu's 参数设置...: the dialog of the title.
    void OpensParameters(int x, int y, const char* title, const std::string& prefix)
    {
        const std::optional<XSession::Window> menu = RightClickMenu(x, y);
        ASSERT_TRUE(menu) << "no menu; see " << KeepPicture(m_x->GrabScreen(), prefix + "-no-menu.png");
        const std::optional<QPoint> line = MenuLine(*menu, "参数设置", prefix + "-menu.png");
        ASSERT_TRUE(line) << "the menu has no 参数设置...; see " << prefix << "-menu.png";
        XTestMouse mouse(m_xvfb->name());
        ASSERT_TRUE(mouse.ok());
        mouse.Click(line->x(), line->y());
        const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, title, 30s);
        ASSERT_TRUE(dialog) << "参数设置... opened no " << title << "; see "
                            << KeepPicture(m_x->GrabScreen(), prefix + "-no-dialog.png");
        const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
        const auto painted = [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2;
        };
        Save(GrabUntil(*m_program, painted, 30s), prefix + "-dialog.png");
        m_x->PressKey(dialog->id, XK_Escape);
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (m_x->WaitForWindowTitled(*m_program, title, 0s) && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
    }

    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        VirtualScreenTest::TearDown();
    }

    testing_support::TempDir m_root;
    // The settings' AdvanceFile.cfg, when a test gives one.
    std::string m_advanceFile;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(ChartPageKeysAndTabsTest, EscTakesTheCursorAwayThenBringsTheBoardBack)
{
    OpenChart();
    m_x->PressKey(m_window->id, XK_Left);
    QImage screen = GrabUntil(*m_program, &ShowsCursorLine, 30s);
    ASSERT_TRUE(ShowsCursorLine(screen)) << "no cursor after Left; see " << KeepPicture(screen, "esc-cursor.png");

    m_x->PressKey(m_window->id, XK_Escape);
    auto cursorGone = [](const QImage& s) { return ShowsDayChart(s) && !ShowsCursorLine(s); };
    screen = GrabUntil(*m_program, cursorGone, 30s);
    ASSERT_TRUE(cursorGone(screen)) << "the first Esc leaves the chart as it was; see "
                                    << KeepPicture(screen, "esc-first.png");

    m_x->PressKey(m_window->id, XK_Escape);
    screen = GrabUntil(*m_program, &ShowsBoard, 30s);
    EXPECT_TRUE(ShowsBoard(screen)) << "the second Esc does not bring the board back; see "
                                    << KeepPicture(screen, "esc-second.png");
}

// With the cross cursor on, Home puts it on the first bar in sight (the
// chart's left) and End on the last (its right).
TEST_F(ChartPageKeysAndTabsTest, HomeAndEndPutTheCursorOnTheFirstAndLastBarInSight)
{
    OpenChart();
    m_x->PressKey(m_window->id, XK_Left);
    QImage screen = GrabUntil(*m_program, &ShowsCursorLine, 30s);
    ASSERT_TRUE(ShowsCursorLine(screen)) << "no cursor after Left; see " << KeepPicture(screen, "home-cursor.png");
    m_x->PressKey(m_window->id, XK_Home);
    const auto atLeft = [](const QImage& s) { return CursorLineX(s) >= 0 && CursorLineX(s) < 150; };
    screen = GrabUntil(*m_program, atLeft, 30s);
    EXPECT_TRUE(atLeft(screen)) << "Home left the cursor at " << CursorLineX(screen) << "; see "
                                << KeepPicture(screen, "home-first.png");
    m_x->PressKey(m_window->id, XK_End);
    const auto atRight = [](const QImage& s) { return CursorLineX(s) > 900; };
    screen = GrabUntil(*m_program, atRight, 30s);
    EXPECT_TRUE(atRight(screen)) << "End left the cursor at " << CursorLineX(screen) << "; see "
                                 << KeepPicture(screen, "end-last.png");
}

// Without the cross cursor End steps the first sub-chart to the next name of
// the bottom indicator list (VOL to KDJ: the volume bars go) and Home back
// (KDJ to VOL: they come again).
TEST_F(ChartPageKeysAndTabsTest, EndAndHomeWithoutTheCursorStepTheFirstSubChartThroughTheBottomList)
{
    m_advanceFile = "[日线分析]\r\n底部技术指标列表=VOL;KDJ;RSI;\r\n";
    OpenChart();
    QImage screen = GrabUntil(*m_program, [](const QImage& s) { return VolumeBarInk(s) > 1500; }, 30s);
    ASSERT_GT(VolumeBarInk(screen), 1500) << "no volume bars; see " << KeepPicture(screen, "end-home-before.png");
    m_x->PressKey(m_window->id, XK_End);
    screen = GrabUntil(*m_program, [](const QImage& s) { return VolumeBarInk(s) < 100; }, 30s);
    EXPECT_LT(VolumeBarInk(screen), 100) << "End left the volume bars; see " << KeepPicture(screen, "end-kdj.png");
    EXPECT_FALSE(ShowsCursorLine(screen)) << "End put a cursor up; see " << KeepPicture(screen, "end-kdj.png");
    m_x->PressKey(m_window->id, XK_Home);
    screen = GrabUntil(*m_program, [](const QImage& s) { return VolumeBarInk(s) > 1500; }, 30s);
    EXPECT_GT(VolumeBarInk(screen), 1500) << "Home did not bring the volume back; see "
                                          << KeepPicture(screen, "home-vol.png");
}

TEST_F(ChartPageKeysAndTabsTest, TheKdjTabReplacesTheVolumeFigureWithKdj)
{
    OpenChart();
    QImage screen = GrabUntil(*m_program, [](const QImage& s) { return VolumeBarInk(s) > 1500; }, 30s);
    ASSERT_GT(VolumeBarInk(screen), 1500) << "no volume bars under the price chart; see "
                                          << KeepPicture(screen, "kdj-tab-before.png");
    // The strip: 指标, 模板, then the tabs MACD, KDJ, ...
    m_x->Click(m_window->id, 141 - m_window->x, 963 - m_window->y);
    auto showsKdj = [](const QImage& s) { return ShowsDayChart(s) && VolumeBarInk(s) < 100; };
    screen = GrabUntil(*m_program, showsKdj, 30s);
    EXPECT_TRUE(showsKdj(screen)) << "the KDJ tab leaves the volume figure; see "
                                  << KeepPicture(screen, "kdj-tab-after.png");
    // KDJ's lines stand where the bars were.
    EXPECT_GT(CountIn(screen, QRect(70, 625, 930, 100), [](QRgb c) { return Luminance(c) > 100; }), 500)
        << "nothing drawn in the figure; see " << KeepPicture(screen, "kdj-tab-after.png");
}

TEST_F(ChartPageKeysAndTabsTest, StarFieldFromTheMinuteChartsMenu)
{
    OpenChart();
    // F5 turns the day chart into the minute chart (no candles any more).
    m_x->PressKey(m_window->id, XK_F5);
    auto minute = [](const QImage& s) { return !ShowsDayChart(s) && CountIn(s, QRect(60, 110, 960, 540), IsWhite) > 300; };
    QImage screen = GrabUntil(*m_program, minute, 30s);
    ASSERT_TRUE(minute(screen)) << "no minute chart after F5; see " << KeepPicture(screen, "star-minute.png");

    // The chart's menu: 返回, 技术分析, 个股资料, then TICK图 and 星空图.
    m_x->RightClick(m_window->id, 500 - m_window->x, 400 - m_window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    auto popups = [&] {
        int n = 0;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            n += w.id != m_window->id && w.width < 400 && w.height > 40;
        return n;
    };
    while (popups() == 0 && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        m_x->GrabScreen();
    ASSERT_GT(popups(), 0) << "no menu on the minute chart";
    for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    // The star field's title "星空图" in yellow at the chart's top left, its
    // red grid, and no minute line.
    auto starField = [](const QImage& s) {
        return CountIn(s, QRect(60, 112, 50, 16), [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }) > 20 &&
               CountIn(s, QRect(60, 110, 960, 540), IsWhite) < 100;
    };
    screen = GrabUntil(*m_program, starField, 30s);
    EXPECT_TRUE(starField(screen)) << "no star field after 星空图; see " << KeepPicture(screen, "star-field.png");
}

// The star field's menu lists the X items the profile keeps (主营收入
// among the defaults) and its 参数设置... opens the axes' fields.
TEST_F(ChartPageKeysAndTabsTest, TheStarFieldsMenuListsItsAxesAndOpensTheirFields)
{
    SetGlyphDisplay(m_xvfb->name());
    OpenChart();
    ASSERT_NO_FATAL_FAILURE(ChooseFromMinuteChart(5));
    auto starField = [](const QImage& s) {
        return CountIn(s, QRect(60, 112, 50, 16), [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }) > 20 &&
               CountIn(s, QRect(60, 110, 960, 540), IsWhite) < 100;
    };
    QImage screen = GrabUntil(*m_program, starField, 30s);
    ASSERT_TRUE(starField(screen)) << "no star field after 星空图; see " << KeepPicture(screen, "star-menu-field.png");

    const std::optional<XSession::Window> menu = RightClickMenu(500, 400);
    ASSERT_TRUE(menu) << "no menu on the star field; see " << KeepPicture(m_x->GrabScreen(), "star-menu-none.png");
    const std::optional<QPoint> xAxis = MenuLine(*menu, "选择X轴", "star-menu.png");
    ASSERT_TRUE(xAxis) << "the star field's menu has no 选择X轴; see star-menu.png";
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.MoveTo(xAxis->x(), xAxis->y());
    std::optional<XSession::Window> items;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (!items && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.id != menu->id && w.width < 400 && w.height > 40)
                items = w;
        m_x->GrabScreen();
    }
    ASSERT_TRUE(items) << "选择X轴 opened no list; see " << KeepPicture(m_x->GrabScreen(), "star-menu-no-x.png");
    ASSERT_TRUE(MenuLine(*items, "主营收入", "star-menu-x.png")) << "the X list lacks 主营收入; see star-menu-x.png";
    // Each of the profile's items once.
    const QImage listed = m_x->GrabScreen();
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"主营收入"});
    int lines = 0;
    for (int y = items->y; y + kGlyphCellHeight <= items->y + items->height; ++y)
        if (ReadLine(listed, QRect(items->x, y, items->width, kGlyphCellHeight),
                     [](QRgb c) { return Luminance(c) < 90; }, glyphs).find("主营收入") != std::string::npos) {
            ++lines;
            y += kGlyphCellHeight - 1;
        }
    EXPECT_EQ(lines, 1) << "主营收入 is listed " << lines << " times; see " << KeepPicture(listed, "star-menu-x-lines.png");
    m_x->PressKey(m_window->id, XK_Escape);
    m_x->PressKey(m_window->id, XK_Escape);
    const auto closed = [&](const QImage&) {
        const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
        return std::none_of(open.begin(), open.end(), [&](const XSession::Window& w) { return w.id == menu->id; });
    };
    ASSERT_TRUE(closed(GrabUntil(*m_program, closed, 30s))) << "the menu stayed open";
    OpensParameters(500, 400, "选项", "star-fields");
}

// 江恩正方 and 江恩六角 of the minute chart's menu: each tool's own menu
// opens its parameters, and names the other tool.
TEST_F(ChartPageKeysAndTabsTest, TheGannToolsMenusOpenTheirParameters)
{
    SetGlyphDisplay(m_xvfb->name());
    OpenChart();
    ASSERT_NO_FATAL_FAILURE(ChooseFromMinuteChart(6));
    // The square: its cells, the diagonals' blue among them.
    auto gann = [](const QImage& s) {
        return CountIn(s, QRect(10, 120, 1000, 800), [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 150; }) > 20000;
    };
    QImage screen = GrabUntil(*m_program, gann, 30s);
    ASSERT_TRUE(gann(screen)) << "no Gann square; see " << KeepPicture(screen, "gann-square-none.png");
    Save(screen, "gann-square.png");
    OpensParameters(500, 400, "江恩正方参数设置", "gann-square");
    if (HasFatalFailure())
        return;
    // The square's menu offers the hexagon.
    const std::optional<XSession::Window> menu = RightClickMenu(500, 400);
    ASSERT_TRUE(menu) << "no menu on the square";
    const std::optional<QPoint> hexagon = MenuLine(*menu, "江恩六角", "gann-square-menu-hexagon.png");
    ASSERT_TRUE(hexagon) << "the square's menu lacks 江恩六角; see gann-square-menu-hexagon.png";
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const QImage square = screen;
    mouse.Click(hexagon->x(), hexagon->y());
    const auto changed = [&](const QImage& s) { return Differing(square, s, QRect(60, 110, 960, 540)) > 2000; };
    screen = Save(GrabUntil(*m_program, changed, 30s), "gann-hexagon.png");
    ASSERT_TRUE(changed(screen)) << "江恩六角 changed nothing; see gann-hexagon.png";
    OpensParameters(500, 400, "江恩六角参数设置", "gann-hexagon");
}

}  // namespace
