// The main menu as a web page in the running program: the board strip's
// 主页 item opens the user menu folder's "webmenu.htm" in the browser, a
// "page" item another page of that folder; a chart link on the menu page
// opens the linked stock's chart; Esc, typed while the browser holds the
// keys, goes back in the browser first and then back to the board.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool Near(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) < 10 && std::abs(qGreen(c) - g) < 10 && std::abs(qBlue(c) - b) < 10;
}
// The menu page's ground, its chart link's block and the second page's
// ground: colours nothing else on the screen has.
bool IsMenuGround(QRgb c) { return Near(c, 0x12, 0xAB, 0x34); }
bool IsChartLink(QRgb c) { return Near(c, 0x34, 0x56, 0xCD); }
bool IsSecondPage(QRgb c) { return Near(c, 0xC8, 0x3A, 0x9E); }
bool IsWhite(QRgb c) { return Near(c, 0xFF, 0xFF, 0xFF); }
bool IsThirdPage(QRgb c) { return Near(c, 0xE0, 0xA0, 0x30); }
bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

constexpr int kShown = 100000;  // pixels of a page's ground: the page fills the page area
// The right bar's title: the stock's code and name in yellow.
const QRect kRightTitle(1055, 100, 220, 22);
bool ShowsRightBarTitle(const QImage& s) { return CountIn(s, kRightTitle, IsTitleYellow) > 150; }

// The menu page drawn whole: its ground and both of its links' blocks.
bool ShowsMenuPage(const QImage& s)
{
    return CountIn(s, s.rect(), IsMenuGround) > kShown && CountIn(s, s.rect(), IsChartLink) > 20000 &&
           CountIn(s, QRect(0, 100, s.width(), s.height() - 200), IsWhite) > 10000;
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class MainMenuWebPageTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
        const std::filesystem::path menu = m_root.path() / "SelfMenu";
        WriteText(menu / "webmenu.htm",
                  "<html><body style=\"margin:0;background:#12AB34\">"
                  "<a href=\"menu&Tech&600036&1101\" style=\"position:absolute;left:80px;top:80px;width:360px;"
                  "height:220px;background:#3456CD\">600036</a>"
                  "<a href=\"second.htm\" style=\"position:absolute;left:520px;top:80px;width:200px;"
                  "height:100px;background:#FFFFFF\">second</a></body></html>");
        WriteText(menu / "second.htm", "<html><body style=\"margin:0;background:#C83A9E\">second</body></html>");
        WriteText(menu / "third.htm", "<html><body style=\"margin:0;background:#E0A030\">third</body></html>");
    }

    // The program with one fixed item on the board's strip (a line of the
    // user's tab file), which it clicks.
    void StartAndClickStripItem(const std::string& tabLine)
    {
        WriteText(m_root.path() / "Setting" / "ReportTab.ini", "[1000]\n" + tabLine + "\n");
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window);
        const QImage board =
            GrabUntil(*m_program, [](const QImage& s) { return ShowsBoard(s) && HomeItem(s).has_value(); }, 30s);
        const std::optional<QPoint> item = HomeItem(board);
        ASSERT_TRUE(item) << "no fixed item on the board's strip";
        m_x->Click(m_window->id, item->x() - m_window->x, item->y() - m_window->y);
    }

    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
    }

    QImage WaitFor(bool (*colour)(QRgb), const std::string& picture)
    {
        return Save(GrabUntil(
                        *m_program, [colour](const QImage& s) { return CountIn(s, s.rect(), colour) > kShown; }, 60s),
                    picture);
    }

    // A click on the centre of the page's pixels of a colour (the page
    // area: below the menu band, above the status bar).
    void ClickOn(const QImage& s, bool (*colour)(QRgb))
    {
        long sx = 0, sy = 0, n = 0;
        for (int y = 100; y < s.height() - 100; y += 2)
            for (int x = 0; x < s.width(); x += 2)
                if (colour(s.pixel(x, y))) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        ASSERT_GT(n, 0);
        m_x->Click(m_window->id, static_cast<int>(sx / n) - m_window->x, static_cast<int>(sy / n) - m_window->y);
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(MainMenuWebPageTest, AChartLinkOnTheMenuPageOpensTheLinkedStocksChart)
{
    // 主页 opens the main menu page on its home page.
    ASSERT_NO_FATAL_FAILURE(StartAndClickStripItem("主页=82;0;1101;;400"));
    const QImage menu = Save(GrabUntil(*m_program, &ShowsMenuPage, 60s), "main-menu-web-page.png");
    ASSERT_GT(CountIn(menu, menu.rect(), IsMenuGround), kShown) << "the menu page shows webmenu.htm";
    ASSERT_GT(CountIn(menu, menu.rect(), IsChartLink), 20000) << "its chart link is drawn";

    ClickOn(menu, &IsChartLink);
    const QImage chart = Save(GrabUntil(*m_program,
                                        [](const QImage& s) {
                                            return CountIn(s, s.rect(), IsMenuGround) < 1000 && ShowsDayChart(s) &&
                                                   ShowsRightBarTitle(s);
                                        },
                                        60s),
                              "main-menu-web-link-chart.png");
    EXPECT_LT(CountIn(chart, chart.rect(), IsMenuGround), 1000) << "the chart page came forward";
    ASSERT_TRUE(ShowsDayChart(chart)) << "the link's period 6 is the day chart";

    // The right bar's title names the stock: another stock's differs, and
    // 600036 chosen by its code gives the link's title back.
    const QImage linked = chart.copy(kRightTitle);
    TypeCode(*m_program, *m_window, "600000");
    const QImage other = GrabUntil(
        *m_program, [&](const QImage& s) { return Differing(s, chart, kRightTitle) > 0 && ShowsRightBarTitle(s); }, 30s);
    ASSERT_NE(other.copy(kRightTitle), linked) << "600000 shows the same title";
    TypeCode(*m_program, *m_window, "600036");
    const QImage again = Save(GrabUntil(
                                  *m_program,
                                  [&](const QImage& s) { return Differing(s, other, kRightTitle) > 0 && ShowsRightBarTitle(s); },
                                  30s),
                              "main-menu-web-600036-by-code.png");
    EXPECT_EQ(again.copy(kRightTitle), linked) << "the link opened another stock than 600036";
}

TEST_F(MainMenuWebPageTest, EscInTheBrowserGoesBackAPageThenBackToTheBoard)
{
    ASSERT_NO_FATAL_FAILURE(StartAndClickStripItem("主页=82;0;1101;;400"));
    const QImage menu = Save(GrabUntil(*m_program, &ShowsMenuPage, 60s), "main-menu-web-esc-menu.png");
    ASSERT_TRUE(ShowsMenuPage(menu));
    // A plain link loads in the browser, which then holds the keys.
    ClickOn(menu, &IsWhite);
    const QImage second = WaitFor(&IsSecondPage, "main-menu-web-esc-second.png");
    ASSERT_GT(CountIn(second, second.rect(), IsSecondPage), kShown) << "the link loads in the menu page";

    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    keys.Press(XK_Escape);
    const QImage back = Save(GrabUntil(*m_program, &ShowsMenuPage, 60s), "main-menu-web-esc-back.png");
    EXPECT_TRUE(ShowsMenuPage(back)) << "Esc goes back a page in the browser";

    keys.Press(XK_Escape);
    const QImage board = Save(GrabUntil(*m_program,
                                        [](const QImage& s) {
                                            return CountIn(s, s.rect(), IsMenuGround) < 1000 && ShowsBoard(s);
                                        },
                                        60s),
                              "main-menu-web-esc-board.png");
    EXPECT_LT(CountIn(board, board.rect(), IsMenuGround), 1000) << "with nothing to go back to, Esc leaves the page";
    EXPECT_TRUE(ShowsBoard(board)) << "the board is back";
}

TEST_F(MainMenuWebPageTest, APageItemShowsItsPageOfTheUserMenuFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartAndClickStripItem("菜单=82;0;1101;;40000000;菜单;page,third.htm"));
    const QImage third = WaitFor(&IsThirdPage, "main-menu-web-page-item.png");
    EXPECT_GT(CountIn(third, third.rect(), IsThirdPage), kShown) << "the page command shows third.htm";
}

// The main menu's own road to the page: 报价 → 主菜单 (its third entry)
// opens the menu page on the user menu folder's webmenu.htm, and its chart
// link still opens the linked stock's chart.
class MainMenuEntryTest : public ProgramScreenTest {
protected:
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        ProgramScreenTest::TearDown();
    }
    testing_support::TempDir m_root;
    std::optional<Process> m_program;
};

TEST_F(MainMenuEntryTest, TheQuoteMenusEntryOpensTheMenuPage)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    WriteText(m_root.path() / "SelfMenu" / "webmenu.htm",
              "<html><body style=\"margin:0;background:#12AB34\">"
              "<a href=\"menu&Tech&600036&1101\" style=\"position:absolute;left:80px;top:80px;width:360px;"
              "height:220px;background:#3456CD\">600036</a></body></html>");
    const std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> popup = OpenMenu(*m_program, *window, 0);
    ASSERT_TRUE(popup) << "no 报价 menu";
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"主菜单"});
    const auto dark = [](QRgb c) { return Luminance(c) < 90; };
    const QRect area(popup->x, popup->y, popup->width, popup->height);
    const auto entry = [&](const QImage& s) { return FindTextCentre(s, area, "主菜单", dark, glyphs); };
    const QImage opened = GrabUntil(*m_program, [&](const QImage& s) { return entry(s).has_value(); }, 20s);
    const std::optional<QPoint> at = entry(opened);
    ASSERT_TRUE(at) << "报价 has no 主菜单; see " << KeepPicture(opened, "main-menu-entry-menu.png");
    Click(*popup, at->x() - popup->x, at->y() - popup->y);
    const auto shown = [](const QImage& s) {
        return CountIn(s, s.rect(), IsMenuGround) > kShown && CountIn(s, s.rect(), IsChartLink) > 20000;
    };
    const QImage menu = GrabUntil(*m_program, shown, 60s);
    ASSERT_TRUE(shown(menu)) << "主菜单 did not show webmenu.htm; see " << KeepPicture(menu, "main-menu-entry.png");
    long sx = 0, sy = 0, n = 0;
    for (int y = 100; y < menu.height() - 100; y += 2)
        for (int x = 0; x < menu.width(); x += 2)
            if (IsChartLink(menu.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    Click(*window, static_cast<int>(sx / n) - window->x, static_cast<int>(sy / n) - window->y);
    const QImage chart = GrabUntil(
        *m_program, [](const QImage& s) { return CountIn(s, s.rect(), IsMenuGround) < 1000 && ShowsRightBarTitle(s); },
        60s);
    EXPECT_TRUE(ShowsRightBarTitle(chart)) << "the link opened no chart; see "
                                           << KeepPicture(chart, "main-menu-entry-chart.png");
}

}  // namespace
