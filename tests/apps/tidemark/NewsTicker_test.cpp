// The news ticker in the running program: made at start-up in the status
// bar's information strip, it scrolls the demo data's news lines on its own;
// its context menu opens its settings sheet and switches the news off; the
// 窗口 menu's 跑马灯 hides it and keeps that in the profile.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsBlack(QRgb c) { return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16; }
bool IsWhiteText(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The ticker's black strip in the status bar at the window's foot: the rows
// of the lowest 40 that are black over a third of the width and show the
// bar's face too, as wide as the longest black run of the top one.
std::optional<QRect> TickerArea(const QImage& s, const XSession::Window& w)
{
    int top = -1;
    int bottom = -1;
    const int first = std::max(0, w.x);
    const int right = std::min(s.width(), w.x + w.width);
    for (int y = std::max(0, w.y + w.height - 40); y < std::min(s.height(), w.y + w.height); ++y) {
        // The status bar's face beside the strip: not the desktop below the window.
        const QRect row(first, y, right - first, 1);
        if (CountIn(s, row, IsBlack) > w.width / 3 && CountIn(s, row, IsFace) > 50) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0 || bottom - top < 8)
        return std::nullopt;
    // The longest black run of its middle row (the index fields' dashes
    // beside it are black too); the text inside the strip breaks no run
    // of the background above and below it, so the top row is taken.
    int left = -1;
    int last = -1;
    for (int x = first, run = -1; x <= right; ++x) {
        const bool black = x < right && IsBlack(s.pixel(x, top));
        if (black && run < 0)
            run = x;
        if (!black && run >= 0) {
            if (x - run > last - left) {
                left = run;
                last = x - 1;
            }
            run = -1;
        }
    }
    if (left < 0)
        return std::nullopt;
    return QRect(left, top, last - left + 1, bottom - top + 1);
}

int TextPixels(const QImage& s, const XSession::Window& w)
{
    const std::optional<QRect> area = TickerArea(s, w);
    return area ? CountIn(s, *area, IsWhiteText) : 0;
}

// Where the text stands: the white pixels of each column of the strip.
std::vector<int> TextColumns(const QImage& s, const QRect& area)
{
    std::vector<int> columns;
    for (int x = area.left(); x <= area.right(); ++x)
        columns.push_back(CountIn(s, QRect(x, area.top(), 1, area.height()), IsWhiteText));
    return columns;
}

// The ticker's kept announcements: the demo root's three company texts of
// 600000 (its list file's title records), each with the stock and the tree
// line of the company-data path, as 520-byte records.
bool WriteAnnouncements(const std::filesystem::path& root)
{
    const std::string list = ReadFile(root / "InfoData" / "演示资讯" / "上证F10资讯路径" / "600000.lst");
    if (list.size() != 16 + 3 * 256)
        return false;
    std::string records;
    for (size_t at = 16; at < list.size(); at += 256) {
        std::string record(520, '\0');
        record.replace(0, 256, list, at, 256);
        const uint16_t market = 0x1101;
        std::memcpy(record.data() + 256, &market, 2);
        std::memcpy(record.data() + 258, "600000", 6);
        const std::string line = Utf8ToGbk("%sF10资讯路径; ; ;infopath.ini");
        record.replace(264, line.size(), line);
        records += record;
    }
    std::filesystem::create_directories(root / "InfoData" / "实时解盘");
    std::ofstream(root / "InfoData" / "实时解盘" / "当前实时公告.fav", std::ios::binary) << records;
    return true;
}

bool IsYellowText(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool IsDarkText(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

// The company texts' titles as the browser's title line and its text show them.
const std::vector<Glyph>& TitleGlyphs()
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 14), {"公司概况", "股本结构", "财务数据", "【", "】"});
    return glyphs;
}

bool IsLightGrey(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) > 170 && std::abs(qRed(c) - qBlue(c)) < 40;
}

// The centre of the browser's first tool-bar button: its bar stands at the
// right of the grey title line between the list and the text, the first run
// of image columns in the line's right half.
std::optional<QPoint> FirstToolButton(const QImage& s, const XSession::Window& browser)
{
    const int left = std::max(0, browser.x);
    const int right = std::min(s.width(), browser.x + browser.width);
    for (int top = browser.y + 30; top < std::min(s.height(), browser.y + browser.height) - 20; ++top) {
        if (CountIn(s, QRect(left, top, right - left, 1), IsLightGrey) < (right - left) * 9 / 10)
            continue;
        // The line's rows: grey at its top row, images below it.
        const QRect line(left + (right - left) / 2, top, (right - left) / 2 - 4, 18);
        for (int x = line.left(); x < line.right(); ++x) {
            const int image = line.height() - CountIn(s, QRect(x, line.top(), 1, line.height()), IsLightGrey);
            if (image >= 4)
                return QPoint(x + 6, line.center().y());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

class NewsTickerTest : public VirtualScreenTest {
protected:
    void Start(const std::string& root)
    {
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root, "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window) << "no main window";
    }

    // The program's top-level windows that were not there before, waited
    // for (bounded); the newest-looking one (rightmost), or nullopt.
    std::optional<XSession::Window> WaitForNewWindow(const std::vector<XSession::Window>& before)
    {
        const auto deadline = testing_support::DeadlineAfter(20s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            for (const XSession::Window& w : m_x->WindowsOf(m_program->pid())) {
                const bool known = std::any_of(before.begin(), before.end(), [&](const auto& b) { return b.id == w.id; });
                if (!known)
                    return w;
            }
            m_x->GrabScreen();
        }
        return std::nullopt;
    }

    // The ticker's context menu, opened by a right click on the strip.
    std::optional<XSession::Window> OpenTickerMenu(const QRect& area)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_x->RightClick(m_window->id, area.left() + 40 - m_window->x, area.center().y() - m_window->y);
            if (std::optional<XSession::Window> menu = WaitForNewWindow(before))
                return menu;
        }
        return std::nullopt;
    }

    // Its title line names one of the company texts and its text shows in yellow.
    static bool ShowsItem(const QImage& s, const XSession::Window& browser, std::string* title)
    {
        const QRect window(browser.x, browser.y, browser.width, browser.height);
        title->clear();
        for (int y = window.top(); y < window.bottom() - 20 && title->empty(); ++y) {
            const std::string line =
                ReadLine(s, QRect(window.left(), y, window.width() / 2, kGlyphCellHeight), &IsDarkText, TitleGlyphs());
            for (const char* name : {"公司概况", "股本结构", "财务数据"})
                if (line.find(name) != std::string::npos)
                    *title = name;
        }
        return !title->empty() && CountIn(s, window, IsYellowText) > 200;
    }

    // The program on a root whose ticker scrolls the announcements only; a
    // real click on one opens it in the information browser, which shows it.
    std::optional<XSession::Window> OpenAnnouncement(const testing_support::TempDir& root, std::string* title)
    {
        std::optional<XSession::Window> none;
        EXPECT_TRUE(GenerateDataRoot(root.str(), 20));
        EXPECT_TRUE(WriteAnnouncements(root.path()));
        SetGlyphDisplay(m_xvfb->name());
        Start(root.str());
        if (!m_window)
            return none;
        const XSession::Window& w = *m_window;
        const QImage shown = GrabUntil(*m_program, [&](const QImage& s) { return TextPixels(s, w) > 100; }, 60s);
        const std::optional<QRect> area = TickerArea(shown, w);
        EXPECT_TRUE(area) << "no ticker strip";
        if (!area)
            return none;

        // 滚动新闻 off: only the announcements scroll.
        std::optional<XSession::Window> menu = OpenTickerMenu(*area);
        EXPECT_TRUE(menu) << "no context menu";
        if (!menu)
            return none;
        m_x->PressKey(menu->id, XK_Down);
        m_x->PressKey(menu->id, XK_Down);
        m_x->PressKey(menu->id, XK_Return);
        EXPECT_TRUE(WaitForProfile(*m_program, root.path(), "[PymDynNews]")) << "the news did not go";
        const QImage titles = Save(
            GrabUntil(*m_program, [&](const QImage& s) { return TextPixels(s, w) > 100; }, 30s),
            "news-ticker-announcements.png");

        // A click on the middle of a text run: the strip stops under the pointer.
        const std::vector<int> columns = TextColumns(titles, *area);
        int best = -1;
        for (int x = 20, run = 0; x < static_cast<int>(columns.size()); ++x) {
            run = columns[static_cast<size_t>(x)] > 0 ? run + 1 : 0;
            if (run == 12) {
                best = area->left() + x - 6;
                break;
            }
        }
        EXPECT_GE(best, 0) << "no announcement text in the strip; see news-ticker-announcements.png";
        if (best < 0)
            return none;
        XTestMouse mouse(m_xvfb->name());
        EXPECT_TRUE(mouse.ok());
        mouse.Click(best, area->center().y());
        std::optional<XSession::Window> browser = m_x->WaitForWindowTitled(*m_program, "当前实时公告", 30s);
        EXPECT_TRUE(browser) << "the information browser did not open";
        if (!browser)
            return none;

        // Its title line names the item and its text shows the item's company text.
        std::string shownTitle;
        const QImage opened = Save(
            GrabUntil(*m_program, [&](const QImage& s) { return ShowsItem(s, *browser, &shownTitle); }, 30s),
            "info-mine-browser.png");
        EXPECT_FALSE(shownTitle.empty()) << "no item title in the browser; see info-mine-browser.png";
        EXPECT_GT(CountIn(opened, QRect(browser->x, browser->y, browser->width, browser->height), IsYellowText), 200)
            << "no item text; see info-mine-browser.png";
        if (shownTitle.empty())
            return none;
        if (title)
            *title = shownTitle;
        return browser;
    }

    void End()
    {
        ASSERT_FALSE(m_program->Ended()) << "the program ended";
        m_program->Signal(SIGTERM);
        EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
    }

    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(NewsTickerTest, TheNewsLinesScrollInTheStatusBar)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    Start(root.str());
    const XSession::Window& w = *m_window;
    const QImage first = Save(GrabUntil(*m_program, [&](const QImage& s) { return TextPixels(s, w) > 100; }, 60s),
                              "news-ticker.png");
    const std::optional<QRect> area = TickerArea(first, w);
    ASSERT_TRUE(area) << "no ticker strip at the window's foot; see news-ticker.png";
    EXPECT_GT(TextPixels(first, w), 100) << "the strip shows no news text";
    // It stands in the status bar, right of the index fields, not across it.
    EXPECT_GT(area->left(), w.x + 100);
    EXPECT_LT(area->height(), 30);

    const std::vector<int> before = TextColumns(first, *area);
    const QImage later = Save(GrabUntil(*m_program,
                                        [&](const QImage& s) {
                                            return TextPixels(s, w) > 100 && TextColumns(s, *area) != before;
                                        },
                                        30s),
                              "news-ticker-moved.png");
    EXPECT_NE(TextColumns(later, *area), before) << "the text did not move; see news-ticker-moved.png";
    End();
}

TEST_F(NewsTickerTest, ItsMenuOpensTheSettingsAndSwitchesTheNewsOffAndTheWindowMenuHidesIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    Start(root.str());
    const XSession::Window& w = *m_window;
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) { return TextPixels(s, w) > 100; }, 60s);
    const std::optional<QRect> area = TickerArea(shown, w);
    ASSERT_TRUE(area) << "no ticker strip";

    // 高级设置: the sixth entry (浮动显示, 滚动新闻, 板块/自选股, 当前实时公告, 多行模式).
    std::optional<XSession::Window> menu = OpenTickerMenu(*area);
    ASSERT_TRUE(menu) << "no context menu";
    for (int i = 0; i < 6; ++i)
        m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
    std::optional<XSession::Window> sheet = m_x->WaitForWindowTitled(*m_program, "设置", 30s);
    ASSERT_TRUE(sheet) << "the settings sheet did not open";
    Save(GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, QRect(sheet->x, sheet->y, sheet->width, sheet->height), IsFace) > sheet->width * sheet->height / 3; }, 20s),
         "news-ticker-settings.png");
    m_x->PressKey(sheet->id, XK_Escape);

    // 滚动新闻, the second entry, then 当前实时公告, the fourth (the demo
    // root keeps announcements): the news go, the strip stays empty.
    for (int entry : {2, 4}) {
        menu = OpenTickerMenu(*area);
        ASSERT_TRUE(menu) << "no context menu for entry " << entry;
        for (int i = 0; i < entry; ++i)
            m_x->PressKey(menu->id, XK_Down);
        m_x->PressKey(menu->id, XK_Return);
    }
    const QImage empty = Save(
        GrabUntil(*m_program, [&](const QImage& s) { return TickerArea(s, w) && TextPixels(s, w) < 10; }, 30s),
        "news-ticker-no-news.png");
    EXPECT_LT(TextPixels(empty, w), 10) << "news still scroll; see news-ticker-no-news.png";
    EXPECT_TRUE(WaitForProfile(*m_program, root.path(), "[PymDynNews]")) << "the settings were not kept";

    // 跑马灯 of the 窗口 menu (its seventh entry): the strip goes.
    const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 5);
    ASSERT_TRUE(title) << "no menu bar";
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    std::optional<XSession::Window> windowMenu;
    for (int attempt = 0; attempt < 3 && !windowMenu; ++attempt) {
        m_x->Click(w.id, title->x() - w.x, title->y() - w.y);
        windowMenu = WaitForNewWindow(before);
    }
    ASSERT_TRUE(windowMenu) << "窗口 did not open";
    for (int i = 0; i < 7; ++i)
        m_x->PressKey(windowMenu->id, XK_Down);
    m_x->PressKey(windowMenu->id, XK_Return);
    const QImage hidden =
        Save(GrabUntil(*m_program, [&](const QImage& s) { return !TickerArea(s, w); }, 30s), "news-ticker-hidden.png");
    EXPECT_FALSE(TickerArea(hidden, w)) << "the ticker still shows; see news-ticker-hidden.png";
    EXPECT_TRUE(WaitForProfile(*m_program, root.path(), "滚动条是否显示=0")) << "the hidden ticker was not kept";
    End();
}


TEST_F(NewsTickerTest, AClickOnAnAnnouncementOpensItInTheInformationBrowser)
{
    testing_support::TempDir root;
    std::string first;
    const std::optional<XSession::Window> browser = OpenAnnouncement(root, &first);
    ASSERT_TRUE(browser);

    // Down in the list shows the next item of the file (or Up the one before).
    std::string title;
    m_x->PressKey(browser->id, first == "财务数据" ? XK_Up : XK_Down);
    const QImage next = Save(GrabUntil(*m_program, [&](const QImage& s) { return ShowsItem(s, *browser, &title) && title != first; },
                                       30s),
                             "info-mine-browser-next.png");
    EXPECT_NE(title, first) << "the title line did not change; see info-mine-browser-next.png";
    End();
}

TEST_F(NewsTickerTest, AClickOnTheBrowsersFavouriteButtonKeepsTheItem)
{
    testing_support::TempDir root;
    const std::optional<XSession::Window> browser = OpenAnnouncement(root, nullptr);
    ASSERT_TRUE(browser);
    const std::filesystem::path kept = root.path() / "InfoData" / "Favorites" / "最近收藏.fav";
    ASSERT_FALSE(std::filesystem::exists(kept));

    // 加入收藏夹, the tool bar's first button, at the top left of the client area.
    const std::optional<QPoint> button = FirstToolButton(m_x->GrabScreen(), *browser);
    ASSERT_TRUE(button) << "no tool bar in the browser; see info-mine-browser.png";
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(button->x(), button->y());
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended() &&
           (!std::filesystem::exists(kept) || std::filesystem::file_size(kept) == 0))
        m_x->GrabScreen();
    ASSERT_TRUE(std::filesystem::exists(kept)) << "the click kept nothing in the favourites";
    EXPECT_EQ(std::filesystem::file_size(kept) % 520, 0u);
    EXPECT_GT(std::filesystem::file_size(kept), 0u);
    End();
}

}  // namespace
