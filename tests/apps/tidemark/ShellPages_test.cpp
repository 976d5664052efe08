// The shell around the pages in the running program: a work area made by
// name in the page strip's work-area manager shows in the strip's menu and
// opens from it; a page's keyboard-wizard key typed on the board opens the
// page; the caption band paints the program's title and the page's caption
// over the skin bitmaps of the settings folder.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

class ShellPagesTest : public PageStripTest {
protected:
    ShellPagesTest() : PageStripTest("shell-pages-menu-") {}

    // The data root with the page strip shown.
    void MakeRoot(testing_support::TempDir& root)
    {
        ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
        root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    }

    // A right click on the strip's empty middle; the menu it opens.
    std::optional<XSession::Window> StripMenu(Process& program, const XSession::Window& window, int row)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        m_x->RightClick(window.id, 640 - window.x, row - window.y);
        return WaitForPopup(program, before, 20s);
    }
};

TEST_F(ShellPagesTest, AWorkAreaAddedByNameShowsInTheStripMenuAndOpens)
{
    testing_support::TempDir root;
    MakeRoot(root);
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    const std::optional<int> row = StripRow(m_x->GrabScreen());
    ASSERT_TRUE(row) << "no page strip";

    // Without any work area the menu offers the manager alone.
    std::optional<XSession::Window> menu = StripMenu(*program, *window, *row);
    ASSERT_TRUE(menu) << "no work-area menu on the strip";
    const int emptyMenuHeight = menu->height;
    Save(m_x->GrabScreen(), "work-area-menu-empty.png");
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
    std::optional<XSession::Window> manager = m_x->WaitForWindowTitled(*program, "设置/打开工作区...", 30s);
    ASSERT_TRUE(manager) << "管理工作区... did not open the manager";

    // 添加工作区 (its template place, 7,144 50x14 of 300x190 units, below
    // the caption) asks for the name.
    const double unit = manager->width / 300.0;
    const int caption = manager->height - static_cast<int>(190 * unit);
    // Clicks go to it once it stands painted (light where the board is dark).
    const QRect box(manager->x, manager->y, manager->width, manager->height);
    GrabUntil(*program, [&](const QImage& s) { return CountIn(s, box, [](QRgb c) { return Luminance(c) > 180; }) > box.width() * box.height() / 2; }, 30s);
    Click(*manager, static_cast<int>(32 * unit), caption + static_cast<int>(151 * unit));
    std::optional<XSession::Window> input = m_x->WaitForWindowTitled(*program, "请输入名称...", 30s);
    ASSERT_TRUE(input) << "添加工作区 asked for no name; see " << KeepPicture(m_x->GrabScreen(), "work-area-no-input.png");
    Type(input->id, "desk");
    Save(m_x->GrabScreen(), "work-area-name.png");
    m_x->PressKey(input->id, XK_Return);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (ReadFile(root.str() + "Setting/WindowTab.ini").find("[desk]") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_NE(ReadFile(root.str() + "Setting/WindowTab.ini").find("[desk]"), std::string::npos)
        << "the work area was not written";
    m_x->PressKey(manager->id, XK_Escape);

    // The strip's menu lists it now (a row and a separator more); its entry opens it.
    std::optional<XSession::Window> listed;
    for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
        listed = StripMenu(*program, *window, *row);
        if (listed && listed->height <= emptyMenuHeight) {
            m_x->PressKey(listed->id, XK_Escape);
            listed.reset();
        }
    }
    ASSERT_TRUE(listed) << "the work area is not in the strip's menu";
    Save(m_x->GrabScreen(), "work-area-menu-listed.png");
    m_x->PressKey(listed->id, XK_Down);
    m_x->PressKey(listed->id, XK_Return);
    const std::string profile = root.str() + "Setting/LumoStar.ini";
    const auto opened = testing_support::DeadlineAfter(30s);
    while (ReadFile(profile).find("TAB页面分组=desk") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && !program->Ended())
        m_x->GrabScreen();
    EXPECT_NE(ReadFile(profile).find("TAB页面分组=desk"), std::string::npos) << "the work area was not opened";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ShellPagesTest, APagesKeyTypedOnTheBoardOpensThePage)
{
    testing_support::TempDir root;
    MakeRoot(root);
    // A page of its own (a second quote board, its page file empty: the
    // defaults) with the key 88.
    root.write("SelfDir/页面设置.cfg", "[KEYPAGE]\n页面ID=26201\n快键=88\n描述=\n");
    root.write("SelfDir/KEYPAGE.qte", "");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    QImage screen = m_x->GrabScreen();
    const std::optional<int> row = StripRow(screen);
    ASSERT_TRUE(row) << "no page strip";
    const std::optional<Span> boardTab = InkSpan(screen, *row);
    ASSERT_TRUE(boardTab) << "no tab for the start page";

    TypeCode(*program, *window, "88", "page-key-wizard.png");
    // The page opens in front with a tab of its own, right of the board's.
    auto keyPageInFront = [&](const QImage& s) {
        const std::optional<Span> current = CurrentTab(s, *row);
        return current && current->left > boardTab->right - 4;
    };
    screen = GrabUntil(*program, keyPageInFront, 30s);
    EXPECT_TRUE(keyPageInFront(screen)) << "88 did not open the page; see " << KeepPicture(screen, "page-key-opened.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The strip's gradient mode: its background shades through the advance
// file's red, the current tab through its yellow into orange.
bool IsGradientRed(QRgb c) { return qRed(c) >= 0x70 && qRed(c) <= 0xE0 && qGreen(c) < 0x30 && qBlue(c) < 0x30; }
bool IsSelectedShade(QRgb c) { return qRed(c) > 0xD0 && qGreen(c) > 0xA0 && qBlue(c) < 0x90; }

TEST_F(ShellPagesTest, TheGradientModeOfTheAdvanceFileShadesThePageStrip)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n页签使用高级模式显示=1\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    // The strip: a band of the red rows below the menu bar, the start
    // page's tab shaded in it.
    auto band = [](const QImage& s) {
        QRect rows;
        for (int y = 40; y < 200; ++y)
            if (CountIn(s, QRect(300, y, 600, 1), &IsGradientRed) > 590)
                rows = rows.isNull() ? QRect(0, y, s.width(), 1) : rows.united(QRect(0, y, s.width(), 1));
        return rows;
    };
    auto shaded = [&](const QImage& s) {
        const QRect rows = band(s);
        return rows.height() >= 8 && CountIn(s, rows.adjusted(0, -2, 0, 2), &IsSelectedShade) > 100;
    };
    const QImage screen = GrabUntil(*program, shaded, 30s);
    EXPECT_TRUE(shaded(screen)) << "strip rows " << band(screen).height() << "; see "
                                << KeepPicture(screen, "strip-gradient.png");
    EXPECT_FALSE(ShowsStrip(screen)) << "the strip kept its plain grey";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

bool IsCaptionBlue(QRgb c) { return qRed(c) < 20 && qGreen(c) > 60 && qGreen(c) < 100 && qBlue(c) > 140; }
bool IsCaptionWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
bool IsCaptionYellow(QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 100 && qBlue(c) < 200; }

TEST_F(ShellPagesTest, TheCaptionBandShowsTheTitleAndThePageCaptionOverTheSkin)
{
    testing_support::TempDir root;
    MakeRoot(root);
    // The skin: a plain blue middle and darker ends.
    QImage mid(8, 24, QImage::Format_RGB32);
    mid.fill(qRgb(0, 80, 170));
    QImage ends(6, 24, QImage::Format_RGB32);
    ends.fill(qRgb(0, 40, 90));
    std::filesystem::create_directories(root.path() / "Setting");
    ASSERT_TRUE(mid.save(QString::fromStdString((root.path() / "Setting" / "title_Mid.bmp").string()), "BMP"));
    ASSERT_TRUE(ends.save(QString::fromStdString((root.path() / "Setting" / "title_LeftRight.bmp").string()), "BMP"));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    // The band: the rows near the top that the skin's blue spans across.
    auto bandOf = [](const QImage& s) {
        QRect band;
        for (int y = 0; y < 80; ++y)
            if (CountIn(s, QRect(400, y, 800, 1), &IsCaptionBlue) > 300)
                band = band.isNull() ? QRect(400, y, 800, 1) : band.united(QRect(400, y, 800, 1));
        return band;
    };
    auto painted = [&](const QImage& s) {
        const QRect band = bandOf(s);
        return band.height() > 10 && CountIn(s, band, &IsCaptionWhite) > 30 && CountIn(s, band, &IsCaptionYellow) > 10;
    };
    const QImage screen = GrabUntil(*program, painted, 30s);
    const QRect band = bandOf(screen);
    EXPECT_TRUE(painted(screen)) << "no caption over the skin: band " << band.height() << " rows, title "
                                 << CountIn(screen, band, &IsCaptionWhite) << ", page "
                                 << CountIn(screen, band, &IsCaptionYellow) << "; see "
                                 << KeepPicture(screen, "caption-band.png");
    Save(screen, "caption-band.png");

    // A chart page in front: the caption names that page instead
    // ("[技术分析]" where the board's read "[动态显示牌- ]").
    auto captionWidth = [&](const QImage& s) {
        const QRect rows = bandOf(s);
        int left = s.width(), right = -1;
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            for (int x = rows.left(); x <= rows.right(); ++x)
                if (IsCaptionYellow(s.pixel(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    const int boardWidth = captionWidth(screen);
    ASSERT_TRUE(OpenDayChart(*program, *window, "600000")) << "no day chart of 600000";
    auto named = [&](const QImage& s) { return ShowsDayChart(s) && std::abs(captionWidth(s) - boardWidth) > 10; };
    const QImage chart = GrabUntil(*program, named, 30s);
    EXPECT_TRUE(named(chart)) << "the caption is " << captionWidth(chart) << " wide (the board's " << boardWidth
                              << "); see " << KeepPicture(chart, "caption-chart.png");
    Save(chart, "caption-chart.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

using namespace e2e;

// The trend arrows' red (the breadth bars' own red is brighter).
bool IsArrowRed(QRgb c) { return qRed(c) > 190 && qRed(c) < 240 && qGreen(c) < 40 && qBlue(c) < 40; }
bool IsBarGreen(QRgb c) { return qRed(c) < 40 && qGreen(c) > 230 && qBlue(c) < 40; }

class StatusBarTest : public ProgramScreenTest {};

TEST_F(StatusBarTest, TheBreadthBarsShowTheirTrendArrowsBelowThem)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[状态条设置]\nStatus_RedGreen=1\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // The breadth area sits just left of the status icons at the bar's right end.
    const QRect breadth(900, window->y + window->height - 60, 290, 60);
    auto shown = [&](const QImage& s) { return CountIn(s, breadth, &IsBarGreen) > 50 && CountIn(s, breadth, &IsArrowRed) > 20; };
    const QImage screen = GrabUntil(*program, shown, 30s);
    EXPECT_TRUE(shown(screen)) << "bars " << CountIn(screen, breadth, &IsBarGreen) << ", arrows "
                               << CountIn(screen, breadth, &IsArrowRed) << "; see "
                               << KeepPicture(screen, "status-breadth.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

using namespace e2e;

class StatusBarMenuTest : public ProgramScreenTest {
protected:
    // 工具 → 字体风格 → its first scheme, by the keyboard once the popup is open.
    bool ChooseFirstFontScheme(Process& program, const XSession::Window& window)
    {
        const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 3);
        if (!title)
            return false;
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        std::optional<XSession::Window> tools;
        for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
            ClickAt(m_display, window, title->x() - window.x, title->y() - window.y);
            tools = WaitForPopup(program, before, 5s);
        }
        if (!tools)
            return false;
        m_x->PressKey(tools->id, XK_Up);
        m_x->PressKey(tools->id, XK_Right);
        std::vector<XSession::Window> open = before;
        open.push_back(*tools);
        const std::optional<XSession::Window> schemes = WaitForPopup(program, open, 5s);
        if (!schemes)
            return false;
        Save(m_x->GrabScreen(), "font-scheme-menu.png");
        m_x->PressKey(schemes->id, XK_Return);
        return true;
    }
};

TEST_F(StatusBarMenuTest, TheConnectionIconsMenuClosesEveryChannel)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    QImage screen = GrabUntil(*program, [](const QImage& s) { return !ClockBox(s).isEmpty(); }, 30s);
    const QRect clock = ClockBox(screen);
    ASSERT_FALSE(clock.isEmpty()) << "no clock box; see " << KeepPicture(screen, "status-no-clock.png");
    // The connection icon: the first of the icons just left of the clock box.
    const int left = StatusIconsLeft(screen, clock);
    const QRect icon(left - 20, clock.top(), 18, clock.height());
    const QImage connected = m_x->GrabScreen();

    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    Click(*window, icon.center().x() - window->x, icon.center().y() - window->y);
    std::optional<XSession::Window> menu = WaitForPopup(*program, before, 20s);
    ASSERT_TRUE(menu) << "no connection menu; see " << KeepPicture(m_x->GrabScreen(), "status-no-menu.png");
    Save(m_x->GrabScreen(), "status-connection-menu.png");
    // The bar stands at the foot of the screen: the menu opens upward, its
    // foot at the click, not pushed up from below the screen's edge.
    EXPECT_LE(menu->y + menu->height, icon.center().y() + 2)
        << "the menu does not open upward; see " << KeepPicture(m_x->GrabScreen(), "status-menu-upward.png");
    EXPECT_GE(menu->y, 0);
    // 断开所有 is the third entry from the bottom.
    for (int i = 0; i < 3; ++i)
        m_x->PressKey(menu->id, XK_Up);
    m_x->PressKey(menu->id, XK_Return);
    auto changed = [&](const QImage& s) { return Differing(connected, s, icon) > 10; };
    screen = GrabUntil(*program, changed, 30s);
    EXPECT_TRUE(changed(screen)) << "the connection icon did not change; see "
                                 << KeepPicture(screen, "status-disconnected.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(StatusBarMenuTest, ALargerIndexFontMakesTheStatusBarTaller)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    // One font scheme: the index bar's font twice its usual height.
    root.write("Setting/FontTempl.cfg", "[大字]\r\n指数条-2001=2;2001;-24;0;0;0;400;0;0;0;134;0;0;0;0;宋体\r\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    QImage screen = GrabUntil(*program, [](const QImage& s) { return !ClockBox(s).isEmpty(); }, 30s);
    const int before = ClockBox(screen).height();
    ASSERT_GT(before, 0) << "no clock box; see " << KeepPicture(screen, "status-no-clock.png");

    ASSERT_TRUE(ChooseFirstFontScheme(*program, *window)) << "工具 → 字体风格 did not open";
    auto taller = [&](const QImage& s) { return ClockBox(s).height() >= before + 8; };
    screen = GrabUntil(*program, taller, 30s);
    EXPECT_TRUE(taller(screen)) << "the status bar stayed " << ClockBox(screen).height() << " rows (was " << before
                                << "); see " << KeepPicture(screen, "status-large-font.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

using namespace e2e;

class MenuCommandsTest : public ProgramScreenTest {
protected:
    // The menu bar's title n opened by a click; its popup (bounded).
    std::optional<XSession::Window> OpenTitle(Process& program, const XSession::Window& window, int n)
    {
        const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), n);
        if (!title)
            return std::nullopt;
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        std::optional<XSession::Window> popup;
        for (int attempt = 0; attempt < 3 && !popup; ++attempt) {
            ClickAt(m_display, window, title->x() - window.x, title->y() - window.y);
            popup = WaitForPopup(program, before, 10s, 20);
        }
        return popup;
    }

    // The keys on the title's popup; the window that opens then (at least
    // the width given), or none.
    std::optional<XSession::Window> Choose(Process& program, const XSession::Window& window, int title,
                                           const std::vector<unsigned long>& keys, int minWidth,
                                           const std::string& picture)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        const std::optional<XSession::Window> menu = OpenTitle(program, window, title);
        if (!menu)
            return std::nullopt;
        for (unsigned long key : keys)
            m_x->PressKey(menu->id, key);
        Save(m_x->GrabScreen(), picture);
        m_x->PressKey(menu->id, XK_Return);
        return WaitForPopup(program, before, 30s, minWidth);
    }
};

TEST_F(MenuCommandsTest, TheQuotesMenuOpensAPageFileAndThePrintSetup)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // From the foot of 报价: 退出, 打印预览, 打印设置, 打印, 页面另存为,
    // 保存页面, 打开页面.
    std::optional<XSession::Window> open =
        Choose(*program, *window, 0, {XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up}, 200, "menu-open-page.png");
    ASSERT_TRUE(open) << "打开页面 showed no file chooser; see " << KeepPicture(m_x->GrabScreen(), "menu-no-open.png");
    Save(m_x->GrabScreen(), "menu-open-page-dialog.png");
    m_x->PressKey(open->id, XK_Escape);
    const auto closed = [&](const XSession::Window& w) {
        const auto until = testing_support::DeadlineAfter(20s);
        while (std::chrono::steady_clock::now() < until) {
            const std::vector<XSession::Window> now = m_x->WindowsOf(program->pid());
            if (std::ranges::none_of(now, [&](const XSession::Window& o) { return o.id == w.id; }))
                return true;
            m_x->GrabScreen();
        }
        return false;
    };
    ASSERT_TRUE(closed(*open)) << "the file chooser stayed";

    std::optional<XSession::Window> setup = Choose(*program, *window, 0, {XK_Up, XK_Up, XK_Up}, 200, "menu-print-setup.png");
    ASSERT_TRUE(setup) << "打印设置 showed no dialog; see " << KeepPicture(m_x->GrabScreen(), "menu-no-setup.png");
    Save(m_x->GrabScreen(), "menu-print-setup-dialog.png");
    m_x->PressKey(setup->id, XK_Escape);
    EXPECT_TRUE(closed(*setup)) << "the print setup stayed";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(MenuCommandsTest, TheWindowMenuOpensANewAnalysisWindow)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // 窗口 (the sixth title): five window commands, a separator, then 新建分析窗口.
    const std::optional<XSession::Window> menu = OpenTitle(*program, *window, 5);
    ASSERT_TRUE(menu) << "窗口 did not open";
    for (int i = 0; i < 6; ++i)
        m_x->PressKey(menu->id, XK_Down);
    Save(m_x->GrabScreen(), "menu-new-analysis.png");
    m_x->PressKey(menu->id, XK_Return);
    // A page of no stock: the empty chart, its right bar behind a red
    // line down the page, the board gone.
    const auto analysisPage = [](const QImage& s) {
        int longest = 0;
        for (int x = s.width() / 2; x < s.width() - 40; ++x)
            longest = std::max(longest, CountIn(s, QRect(x, 100, 1, s.height() - 200), [](QRgb c) {
                                   return qRed(c) > 100 && qGreen(c) < 60 && qBlue(c) < 60;
                               }));
        return longest > s.height() / 2 && !ShowsBoard(s);
    };
    const QImage screen = GrabUntil(*program, analysisPage, 30s);
    EXPECT_TRUE(analysisPage(screen)) << "no analysis page; see " << KeepPicture(screen, "menu-analysis-page.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(MenuCommandsTest, TheQuotesMenuSavesThePageAndPreviewsTheBoardsRows)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const std::string profile = root.str() + "Setting/LumoStar.ini";

    // From the foot of 报价: 退出, 打印预览, 打印设置, 打印, 页面另存为,
    // 保存页面. The start page has no file yet: saving asks for one.
    const std::optional<XSession::Window> chooser =
        Choose(*program, *window, 0, {XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up}, 300, "menu-save-page.png");
    ASSERT_TRUE(chooser) << "保存页面 asked for no file; see " << KeepPicture(m_x->GrabScreen(), "menu-no-save.png");
    const std::string path = root.str() + "board-saved.qte";
    // The name field offers the page's name selected: typing replaces it.
    // (the name row, above the type row at the dialog's foot)
    const QRect box(chooser->x + chooser->width / 4, chooser->y + chooser->height - 75, chooser->width / 2, 40);
    const auto selection = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 180 && qGreen(c) > 80; };
    const auto offered = [&](const QImage& s) { return CountIn(s, box, selection) > 80; };
    ASSERT_TRUE(offered(GrabUntil(*program, offered, 30s))) << "the chooser offers no name";
    Type(chooser->id, path);
    // The typed path stands dark on the field (the offered name is light on its selection).
    const auto typed = [&](const QImage& s) { return CountIn(s, box, [](QRgb c) { return Luminance(c) < 60; }) > 150; };
    ASSERT_TRUE(typed(GrabUntil(*program, typed, 30s)))
        << "the typed name did not replace the offered one; see " << KeepPicture(m_x->GrabScreen(), "menu-save-not-typed.png");
    Save(m_x->GrabScreen(), "menu-save-page-named.png");
    // Return again while the chooser stands: one that comes while its name
    // field still completes the typed path is taken by the completion.
    const auto deadline = testing_support::DeadlineAfter(30s);
    auto nextReturn = std::chrono::steady_clock::now();
    while (ReadFile(profile).find("LastOpenDoc=") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !program->Ended()) {
        const std::vector<XSession::Window> open = m_x->WindowsOf(program->pid());
        const bool standing = std::any_of(open.begin(), open.end(), [&](const XSession::Window& w) { return w.id == chooser->id; });
        if (standing && std::chrono::steady_clock::now() >= nextReturn) {
            m_x->PressKey(chooser->id, XK_Return);
            nextReturn = std::chrono::steady_clock::now() + 5s;
        }
        m_x->GrabScreen();
    }
    EXPECT_NE(ReadFile(profile).find("LastOpenDoc="), std::string::npos) << "the saved page is not the last one";
    EXPECT_TRUE(std::filesystem::exists(path)) << "no page file written: " << ReadFile(profile);

    // 打印预览 of the board: the sheet shows the report grid's printout.
    const std::optional<XSession::Window> preview =
        Choose(*program, *window, 0, {XK_Up, XK_Up}, 300, "menu-board-preview.png");
    ASSERT_TRUE(preview) << "no preview window";
    // The rows of the grid in their red and green on the white sheet (a
    // picture of the page would stand black on it).
    const QRect inside(preview->x + 4, preview->y + 24, preview->width - 8, preview->height - 28);
    const auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    const auto green = [](QRgb c) { return qGreen(c) > 160 && qRed(c) < 90 && qBlue(c) < 90; };
    const auto white = [](QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; };
    const auto rows = [&](const QImage& s) {
        return CountIn(s, inside, white) > 40000 && CountIn(s, inside, red) > 30 && CountIn(s, inside, green) > 30;
    };
    const QImage sheet = Save(GrabUntil(*program, rows, 30s), "board-preview.png");
    EXPECT_TRUE(rows(sheet)) << "the sheet does not show the board's rows";
    m_x->PressKey(preview->id, XK_Escape);

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(MenuCommandsTest, TheHelpMenusAboutBoxShowsTheProductAndCloses)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // 关于 stands at the foot of 帮助 (the seventh title).
    const std::optional<XSession::Window> about = Choose(*program, *window, 6, {XK_Up}, 200, "menu-about.png");
    ASSERT_TRUE(about) << "关于 showed no box; see " << KeepPicture(m_x->GrabScreen(), "menu-no-about.png");
    // The product name and the legal notice stand dark on the box's light
    // face, right of the icon; the button row below them.
    const QRect texts(about->x + about->width / 6, about->y + about->height / 8, about->width * 2 / 3,
                      about->height / 2);
    // The light face first: the black board behind the box has dark pixels too.
    const QRect face(about->x, about->y, about->width, about->height);
    const auto shown = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2 &&
               CountIn(s, texts, [](QRgb c) { return Luminance(c) < 90; }) > 150;
    };
    const QImage box = GrabUntil(*program, shown, 30s);
    EXPECT_TRUE(shown(box)) << "the box shows no texts; see " << KeepPicture(box, "menu-about-box.png");
    Save(box, "menu-about-box.png");
    m_x->PressKey(about->id, XK_Return);
    const auto until = testing_support::DeadlineAfter(20s);
    const auto standing = [&] {
        const std::vector<XSession::Window> now = m_x->WindowsOf(program->pid());
        return std::ranges::any_of(now, [&](const XSession::Window& o) { return o.id == about->id; });
    };
    while (standing() && std::chrono::steady_clock::now() < until)
        m_x->GrabScreen();
    EXPECT_FALSE(standing()) << "关闭 left the box open";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
