// The links of the page under the menu in the running program, one of each
// kind on a page the test writes: web addresses go to the desktop's opener
// (here its log) and nothing else does, an information-menu item of the
// browser kind opens its address the same way, a column link writes its
// list path into the information tree file (and its titles from the server
// fill the forum page), the multi-chart link pops up
// the saved pages' names, and a "page" link opens the main-menu page.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Each link is a block of a colour of its own, so the test finds it on the
// screen. "||" stands for "//" in a link's text.
struct Link {
    const char* name;
    const char* href;
    QRgb colour;
};
constexpr Link kLinks[] = {
    {"file", "a&amp;b&amp;URL&amp;file:||||etc||passwd", qRgb(200, 30, 150)},
    {"program", "a&amp;b&amp;URL&amp;||bin||sh", qRgb(30, 200, 150)},
    {"web", "a&amp;b&amp;URL&amp;https:||example.test||news", qRgb(150, 60, 200)},
    {"browser", "a&amp;b&amp;urlie&amp;http:||example.test;urlie", qRgb(220, 140, 20)},
    {"column", "a&amp;column&amp;K_TEST&amp;12&amp;2", qRgb(20, 120, 220)},
    {"pages", "a&amp;工具条&amp;-106", qRgb(120, 220, 20)},
    {"page", "a&amp;b&amp;page&amp;news.htm", qRgb(220, 20, 40)},
};

// The bar's commands of a page that a user reaches on the start board.
constexpr Link kCommandLinks[] = {
    {"menu", "a&amp;工具条&amp;-103&amp;0", qRgb(200, 30, 150)},
    {"connect", "a&amp;工具条&amp;3000", qRgb(30, 200, 150)},
    {"f9", "a&amp;工具条&amp;3010", qRgb(150, 60, 200)},
    {"f11", "a&amp;工具条&amp;3011", qRgb(220, 140, 20)},
};

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

template <size_t N>
std::string TopPage(const Link (&links)[N])
{
    std::string page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 55px; overflow: hidden; background: #101010; }
a { position: absolute; top: 6px; width: 90px; height: 40px; }
</style></head><body>
)";
    int left = 20;
    for (const Link& link : links) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", qRed(link.colour), qGreen(link.colour),
                      qBlue(link.colour));
        page += std::string("<a href=\"") + link.href + "\" style=\"left: " + std::to_string(left) +
                "px; background: #" + colour + "\"></a>\n";
        left += 120;
    }
    return page + "</body></html>\n";
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 && std::abs(qBlue(a) - qBlue(b)) < 8;
}

// The centre of the link's block in the band under the menu, when it shows whole.
std::optional<QPoint> BlockCentre(const QImage& s, const XSession::Window& window, QRgb colour)
{
    QRect box;
    int count = 0;
    for (int y = std::max(window.y, 0); y < window.y + 160 && y < s.height(); ++y)
        for (int x = std::max(window.x, 0); x < window.x + window.width && x < s.width(); ++x)
            if (Near(s.pixel(x, y), colour)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    if (count < 80 * 30)
        return std::nullopt;
    return box.center();
}

std::string Opened(const fs::path& log) { return fs::exists(log) ? ReadFile(log) : std::string(); }

// A page's own background colour, filling most of a browser page.
std::string ColouredPage(const char* colour)
{
    return std::string("<!DOCTYPE html><html><body style=\"margin: 0; background: ") + colour +
           "\"></body></html>\n";
}

bool ShowsColour(const QImage& s, QRgb colour, int atLeast)
{
    return CountIn(s, s.rect(), [colour](QRgb c) { return Near(c, colour); }) > atLeast;
}

// A server's title list file: 256-byte title records (date, key, GBK
// title), as the information server keeps them under its column's folder.
// With a service column the records are the information service's items of
// that column (kind 127, plain text, for every department).
std::string TitleRecords(const std::vector<std::pair<int32_t, std::string>>& titles, int32_t serviceColumn = 0)
{
    std::string bytes;
    int32_t key = 1;
    for (const auto& [date, title] : titles) {
        std::string record(256, '\0');
        if (serviceColumn != 0) {
            const int32_t everyDepartment = -1;
            record[0] = static_cast<char>(127);
            std::memcpy(record.data() + 199, &serviceColumn, 4);
            std::memcpy(record.data() + 231, &everyDepartment, 4);
            record[255] = 0;  // HTML content
        }
        std::memcpy(record.data() + 3, &date, 4);
        std::memcpy(record.data() + 7, &key, 4);
        std::memcpy(record.data() + 11, title.data(), std::min<size_t>(title.size(), 63));
        bytes += record;
        ++key;
    }
    return bytes;
}

// The forum page's title list under the bar under the menu: the boxes of
// its lines of yellow title text, top to bottom.
std::vector<QRect> ForumTitleLines(const QImage& s, const XSession::Window& window)
{
    const auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; };
    std::vector<QRect> lines;
    bool inLine = false;
    for (int y = window.y + 95; y < window.y + 200; ++y) {
        QRect row;
        for (int x = window.x; x < window.x + window.width / 2; ++x)
            if (yellow(s.pixel(x, y)))
                row |= QRect(x, y, 1, 1);
        if (!row.isEmpty() && inLine)
            lines.back() |= row;
        else if (!row.isEmpty())
            lines.push_back(row);
        inLine = !row.isEmpty();
    }
    return lines;
}

class TopPageLinksTest : public StartBoardTest {
protected:
    // Waits (bounded) for the condition, a screen grab between two looks.
    bool Until(Process& program, const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto deadline = testing_support::DeadlineAfter(limit);
        while (!done() && std::chrono::steady_clock::now() < deadline && !program.Ended())
            m_x->GrabScreen();
        return done();
    }

    // Saves a grab once most of the popup's face is drawn.
    void SaveWhenDrawn(Process& program, const XSession::Window& popup, const char* picture)
    {
        const QRect face(popup.x, popup.y, popup.width, popup.height);
        Save(GrabUntil(program,
                       [&](const QImage& s) {
                           return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) >
                                  face.width() * face.height() / 2;
                       },
                       20s),
             picture);
    }

    // 报价's first item, 动态显示牌: the board again, whichever window of
    // the page shown has the keys.
    void BackToBoard(Process& program, const XSession::Window& window, const char* picture)
    {
        const std::optional<XSession::Window> quotes = OpenMenu(program, window, 0);
        ASSERT_TRUE(quotes) << "报价 did not open";
        m_x->PressKey(quotes->id, XK_Down);
        m_x->PressKey(quotes->id, XK_Return);
        const QImage board = GrabUntil(program, &ShowsBoard, 30s);
        ASSERT_TRUE(ShowsBoard(board)) << "动态显示牌 did not show the board; see " << KeepPicture(board, picture);
    }

    // Clicks a link of the page that pops up a menu; the menu's window.
    std::optional<XSession::Window> PopUpFromLink(Process& program, const XSession::Window& window, QPoint link)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        Click(window, link.x() - window.x, link.y() - window.y);
        return WaitForPopup(program, before, 20s);
    }
};

TEST_F(TopPageLinksTest, EachKindOfLinkDoesItsCommandAndOnlyWebAddressesReachTheDesktop)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path base = root.str();
    WriteText(base / "Face" / "1" / "top.htm", TopPage(kLinks));
    WriteText(base / "Setting" / "FilterMenu.cfg", "[多图组合页面名称]\n1=组合一\n2=\n3=组合三\n");
    const fs::path log = base / "opened.txt";
    // What the desktop would open goes to the log; nothing is launched.
    ::setenv("TIDEMARK_SHELL_OPEN_LOG", log.c_str(), 1);
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ::unsetenv("TIDEMARK_SHELL_OPEN_LOG");
    ASSERT_TRUE(window) << "no board at the start";

    const QImage shown = Save(GrabUntil(*program,
                                        [&](const QImage& s) {
                                            for (const Link& link : kLinks)
                                                if (!BlockCentre(s, *window, link.colour))
                                                    return false;
                                            return true;
                                        },
                                        60s),
                              "top-page-links.png");
    std::map<std::string, QPoint> at;
    for (const Link& link : kLinks) {
        const std::optional<QPoint> centre = BlockCentre(shown, *window, link.colour);
        ASSERT_TRUE(centre) << "the page shows no " << link.name << " link";
        at[link.name] = *centre;
    }
    const auto click = [&](const char* name) { Click(*window, at[name].x() - window->x, at[name].y() - window->y); };

    // A file and a program are refused; the links after them still run.
    click("file");
    click("program");
    click("web");
    click("browser");
    const std::string expected = "https://example.test//news\nhttp://example.test\n";
    ASSERT_TRUE(Until(*program, [&] { return Opened(log).size() >= expected.size(); }, 20s))
        << "the desktop was asked for: " << Opened(log);
    EXPECT_EQ(Opened(log), expected);

    click("column");
    const fs::path tree = base / "Setting" / "InfoTree.ini";
    const std::string written = "K_TEST=12\\12;12\\%s";
    EXPECT_TRUE(Until(*program, [&] {
        return fs::exists(tree) && ReadFile(tree).find(written) != std::string::npos;
    }, 20s)) << "InfoTree.ini holds: " << (fs::exists(tree) ? ReadFile(tree) : "(no file)");
    EXPECT_NE(ReadFile(tree).find("[_系统信息_]"), std::string::npos);
    // Its titles are asked for in the title download window.
    ASSERT_TRUE(m_x->WaitForWindowTitled(*program, "下载资讯标题", 30s)) << "no title download window";

    // The saved pages' two names, a separator and 保存.
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    click("pages");
    const std::optional<XSession::Window> menu = WaitForPopup(*program, before, 20s);
    ASSERT_TRUE(menu) << "no menu of the multi-chart pages; see "
                      << KeepPicture(m_x->GrabScreen(), "top-page-links-pages.png");
    const QRect face(menu->x, menu->y, menu->width, menu->height);
    Save(GrabUntil(*program,
                   [&](const QImage& s) {
                       return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) >
                              face.width() * face.height() / 2;
                   },
                   20s),
         "top-page-links-pages.png");
    EXPECT_GT(menu->height, 50);
    EXPECT_LT(menu->height, 110) << "the menu holds more than two names, a separator and 保存";
    m_x->PressKey(menu->id, XK_Escape);
    EXPECT_TRUE(Until(*program, [&] { return NewWindows(*program, before).empty(); }, 10s));

    click("page");
    const QImage page = Save(GrabUntil(*program, &ShowsMenuTitle, 30s), "top-page-links-main-menu.png");
    EXPECT_TRUE(ShowsMenuTitle(page)) << "the page link opened no main-menu page";

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(TopPageLinksTest, TheBarsMenuConnectAndStockMenuCommandsWorkOnTheStartBoard)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path base = root.str();
    WriteText(base / "Face" / "1" / "top.htm", TopPage(kCommandLinks));
    // The user's items for a stock: F9's (30128) and F11's (30129) pages;
    // the stock's "/CODE.html?" lands in the fragment.
    constexpr QRgb kF9Page = qRgb(0x12, 0xAB, 0x34), kF11Page = qRgb(0x34, 0x12, 0xAB);
    WriteText(base / "menu" / "f9.html", ColouredPage("#12ab34"));
    WriteText(base / "menu" / "f11.html", ColouredPage("#3412ab"));
    const std::string menuUrl = "file://" + (base / "menu").string();
    WriteText(base / "Setting" / "STockMenu.ini", "[新增菜单]\nf9=资料,30128," + menuUrl + "/f9.html#\nf11=资料,30129," +
                                                      menuUrl + "/f11.html#\n");
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(server, program, window, root.str()));

    const QImage shown = Save(GrabUntil(*program,
                                        [&](const QImage& s) {
                                            for (const Link& link : kCommandLinks)
                                                if (!BlockCentre(s, *window, link.colour))
                                                    return false;
                                            return true;
                                        },
                                        60s),
                              "top-page-commands.png");
    std::map<std::string, QPoint> at;
    for (const Link& link : kCommandLinks) {
        const std::optional<QPoint> centre = BlockCentre(shown, *window, link.colour);
        ASSERT_TRUE(centre) << "the page shows no " << link.name << " link";
        at[link.name] = *centre;
    }
    const auto click = [&](const char* name) { Click(*window, at[name].x() - window->x, at[name].y() - window->y); };

    // -103 with sub-menu 0: the menu bar's first menu, tracked for the page
    // frame (in the page frame's own look, its items as the page frame
    // allows them); the bar's menu keeps its look and its items.
    const auto openFromBar = [&](const char* picture) {
        std::optional<XSession::Window> menu = OpenMenu(*program, *window, 0);
        if (menu)
            SaveWhenDrawn(*program, *menu, picture);
        return menu;
    };
    // The bar's first menu offers the markets the program holds, which the
    // server's tables after the login may still change: opened until two
    // openings in a row agree.
    std::optional<XSession::Window> fromBar = openFromBar("top-page-commands-bar.png");
    ASSERT_TRUE(fromBar) << "the menu bar's first title opened nothing";
    for (int opened = 1; opened < 20 && !program->Ended(); ++opened) {
        m_x->PressKey(fromBar->id, XK_Escape);
        ASSERT_TRUE(Until(*program, [&] { return Popups(*program, window->id).empty(); }, 10s));
        const std::optional<XSession::Window> next = openFromBar("top-page-commands-bar.png");
        ASSERT_TRUE(next) << "the menu bar's first title opened nothing";
        const bool settled = next->height == fromBar->height;
        fromBar = next;
        if (settled)
            break;
    }
    m_x->PressKey(fromBar->id, XK_Escape);
    ASSERT_TRUE(Until(*program, [&] { return Popups(*program, window->id).empty(); }, 10s));
    const std::optional<XSession::Window> menu = PopUpFromLink(*program, *window, at["menu"]);
    ASSERT_TRUE(menu) << "no menu; see " << KeepPicture(m_x->GrabScreen(), "top-page-commands-menu.png");
    SaveWhenDrawn(*program, *menu, "top-page-commands-menu.png");
    m_x->PressKey(menu->id, XK_Escape);
    ASSERT_TRUE(Until(*program, [&] { return Popups(*program, window->id).empty(); }, 10s));
    const std::optional<XSession::Window> again = openFromBar("top-page-commands-bar-again.png");
    ASSERT_TRUE(again) << "the menu bar's first title opened nothing after the link's menu";
    EXPECT_EQ(again->width, fromBar->width);
    EXPECT_EQ(again->height, fromBar->height) << "the link's menu changed the menu bar's menu";
    m_x->PressKey(again->id, XK_Escape);
    ASSERT_TRUE(Until(*program, [&] { return Popups(*program, window->id).empty(); }, 10s));

    // 3000 logs in on the quote channel again.
    click("connect");
    EXPECT_TRUE(server->WaitLine("LOGIN 258", 30s)) << "no new login";

    // 3010 and 3011: the board's stock given to the user's F9 and F11 items.
    click("f9");
    const QImage f9 = Save(GrabUntil(*program, [&](const QImage& s) { return ShowsColour(s, kF9Page, 100000); }, 30s),
                           "top-page-commands-f9.png");
    EXPECT_TRUE(ShowsColour(f9, kF9Page, 100000)) << "3010 showed no F9 item's page";
    ASSERT_NO_FATAL_FAILURE(BackToBoard(*program, *window, "top-page-commands-f9-back.png"));
    click("f11");
    const QImage f11 = Save(
        GrabUntil(*program, [&](const QImage& s) { return ShowsColour(s, kF11Page, 100000); }, 30s),
        "top-page-commands-f11.png");
    EXPECT_TRUE(ShowsColour(f11, kF11Page, 100000)) << "3011 showed no F11 item's page";

    ASSERT_FALSE(program->Ended()) << "the program ended";
    // The link's menu is the first menu: its foot, 退出, asks and ends the program.
    ASSERT_NO_FATAL_FAILURE(BackToBoard(*program, *window, "top-page-commands-f11-back.png"));
    const std::optional<XSession::Window> last = PopUpFromLink(*program, *window, at["menu"]);
    ASSERT_TRUE(last) << "no menu the second time";
    m_x->PressKey(last->id, XK_Up);
    m_x->PressKey(last->id, XK_Return);
    const std::optional<XSession::Window> question = m_x->WaitForWindowTitled(*program, "提示", 30s);
    ASSERT_TRUE(question) << "the link's menu has no 退出 at its foot";
    m_x->PressKey(question->id, 'y');
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(TopPageLinksTest, AColumnLinksTitlesFromTheServerFillTheForumPage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path base = root.str();
    constexpr Link kColumn[] = {{"column", "a&amp;column&amp;K_NEWS&amp;7&amp;0", qRgb(20, 120, 220)}};
    WriteText(base / "Face" / "1" / "top.htm", TopPage(kColumn));
    // The server's list of column 7 (its list path 7\7): three titles.
    WriteText(base / "InfoData" / "_系统信息_" / "K_NEWS" / "7",
              TitleRecords({{20240510, "AAA 2024 ONE"}, {20240510, "BBB 2024 TWO"}, {20240509, "CCC 2024 THREE"}}));
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(server, program, window, root.str()));
    const QImage shown = GrabUntil(*program, [&](const QImage& s) { return BlockCentre(s, *window, kColumn[0].colour).has_value(); }, 60s);
    const std::optional<QPoint> link = BlockCentre(shown, *window, kColumn[0].colour);
    ASSERT_TRUE(link) << "the page shows no column link";
    // A click the page takes before its links are live does nothing: again
    // while no window comes (a second click only asks anew).
    std::optional<XSession::Window> download;
    for (int attempt = 0; attempt < 3 && !download && !program->Ended(); ++attempt) {
        Click(*window, link->x() - window->x, link->y() - window->y);
        download = m_x->WaitForWindowTitled(*program, "下载资讯标题", 30s);
    }
    ASSERT_TRUE(download) << "no title download window";
    // The forum page comes to the front with the titles in its list, newest
    // first: the 10th's second title on the selection bar, then the 10th's
    // first and the 9th's in yellow on black, the 9th's the longest.
    const QImage forum = Save(GrabUntil(*program, [&](const QImage& s) { return ForumTitleLines(s, *window).size() == 2; }, 30s),
                              "forum-page.png");
    const std::vector<QRect> lines = ForumTitleLines(forum, *window);
    ASSERT_EQ(lines.size(), 2u) << "the forum page does not list the column's titles in " << KeepPicture(forum, "forum-page.png");
    EXPECT_GT(lines[1].right(), lines[0].right() + 10) << "the 9th's longer title is not last";
    const int selection = lines[0].top() - 16;
    EXPECT_GT(CountIn(forum, QRect(window->x + 20, selection, 200, 6), [](QRgb c) { return Luminance(c) > 180; }), 600)
        << "no selected title above the others";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The files below the folder, for a failure's message.
std::string FilesUnder(const fs::path& folder)
{
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        names += entry.path().string() + " ";
    return names.empty() ? "(none)" : names;
}

// Points the root's site list at the quote port, logging in as the user.
bool WriteSiteOfUser(const std::string& root, int quotePort, const std::string& user)
{
    Process site(ExecutableFolder() + "tidemark_datagen",
                 {"--root", root, "--quote-port", std::to_string(quotePort), "--site-user", user, "--site-only"}, ":0");
    return site.Wait(60s).value_or(-1) == 0;
}

// The blue square of an unread older item beside a title line of the forum
// page's list; a read one shows a grey outline there.
bool ShowsUnreadMark(const QImage& s, const XSession::Window& window, const QRect& line)
{
    const QRect icon(std::max(window.x, 0), line.top() - 4, line.left() - std::max(window.x, 0), line.height() + 8);
    return CountIn(s, icon, [](QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 130; }) > 40;
}

// The information service's items keep their read marks in the login
// user's folder: an item opened stays read after the program restarts,
// and one never opened stays unread; the item the user opens is reported
// read to the service.
TEST_F(TopPageLinksTest, AServiceItemOpenedInTheForumPageStaysReadAfterARestart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path base = root.str();
    constexpr Link kColumn[] = {{"column", "a&amp;column&amp;K_NEWS&amp;7&amp;0", qRgb(20, 120, 220)}};
    WriteText(base / "Face" / "1" / "top.htm", TopPage(kColumn));
    // Listed newest first: BBB (selected when filled, so read at once), AAA, CCC.
    WriteText(base / "InfoData" / "_系统信息_" / "K_NEWS" / "7",
              TitleRecords({{20240510, "AAA 2024 ONE"}, {20240510, "BBB 2024 TWO"}, {20240509, "CCC 2024 THREE"}}, 7));
    QuoteServerProcess server(root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSiteOfUser(root.str(), server.port(), "reader"));
    const fs::path marks = base / "Temp" / "reader" / "7" / "7.dat";

    // Opens the column and waits for the list with the selected line and
    // two title lines under it.
    const auto openColumn = [&](Process& program, const XSession::Window& window, const char* picture) {
        const QImage shown = GrabUntil(
            program, [&](const QImage& s) { return BlockCentre(s, window, kColumn[0].colour).has_value(); }, 60s);
        const std::optional<QPoint> link = BlockCentre(shown, window, kColumn[0].colour);
        EXPECT_TRUE(link) << "the page shows no column link";
        if (!link)
            return QImage();
        Click(window, link->x() - window.x, link->y() - window.y);
        return Save(GrabUntil(program, [&](const QImage& s) { return ForumTitleLines(s, window).size() == 2; }, 30s),
                    picture);
    };

    {
        std::optional<Process> program;
        std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
        ASSERT_TRUE(window) << "no board at the start";
        ASSERT_TRUE(server.WaitLine("LOGIN 258 reader", 60s)) << "the program did not log in as reader";
        const QImage forum = openColumn(*program, *window, "read-marks-first.png");
        std::vector<QRect> lines = ForumTitleLines(forum, *window);
        ASSERT_EQ(lines.size(), 2u) << "no title lines under the selected one; see "
                                    << KeepPicture(forum, "read-marks-first.png");
        EXPECT_TRUE(ShowsUnreadMark(forum, *window, lines[0])) << "AAA is not shown unread";
        EXPECT_TRUE(ShowsUnreadMark(forum, *window, lines[1])) << "CCC is not shown unread";
        // CCC opened: the file holds BBB's and CCC's list texts, and BBB,
        // now off the selection bar, shows as read above the unread AAA.
        Click(*window, lines[1].center().x() - window->x, lines[1].center().y() - window->y);
        ASSERT_TRUE(Until(*program, [&] {
            const std::string text = fs::exists(marks) ? ReadFile(marks) : std::string();
            return text.find("CCC 2024 THREE\r\n") != std::string::npos;
        }, 30s)) << "no read mark of CCC in " << marks << ": " << (fs::exists(marks) ? ReadFile(marks) : "(no file)")
                 << "; files of the users: " << FilesUnder(base / "Temp") << "; see "
                 << KeepPicture(m_x->GrabScreen(), "read-marks-clicked.png");
        // The login asks for read reports: the service hears of CCC, which
        // the user chose, and not of BBB, which the list selected itself.
        ASSERT_TRUE(server.WaitLine("SERVICE 20096", 30s)) << "no read report";
        EXPECT_NE(server.line().find("CCC 2024 THREE"), std::string::npos) << server.line();
        EXPECT_NE(server.line().find("20240509"), std::string::npos) << server.line();
        const std::string text = ReadFile(marks);
        EXPECT_NE(text.find("BBB 2024 TWO\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("AAA"), std::string::npos) << text;
        const auto bbbRead = [&](const QImage& s) {
            const std::vector<QRect> now = ForumTitleLines(s, *window);
            return now.size() == 2 && !ShowsUnreadMark(s, *window, now[0]) && ShowsUnreadMark(s, *window, now[1]);
        };
        const QImage opened = Save(GrabUntil(*program, bbbRead, 30s), "read-marks-opened.png");
        EXPECT_TRUE(bbbRead(opened)) << "BBB read and AAA unread are not shown; see "
                                     << KeepPicture(opened, "read-marks-opened.png");
        ASSERT_FALSE(program->Ended()) << "the program ended";
        program->Signal(SIGTERM);
        ASSERT_EQ(program->Wait(30s).value_or(-1), 0);
    }

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board after the restart";
    ASSERT_TRUE(server.WaitLine("LOGIN 258 reader", 60s)) << "the program did not log in again";
    // BBB on the selection bar again; AAA still unread, CCC read.
    const auto restored = [&](const QImage& s) {
        const std::vector<QRect> lines = ForumTitleLines(s, *window);
        return lines.size() == 2 && ShowsUnreadMark(s, *window, lines[0]) && !ShowsUnreadMark(s, *window, lines[1]);
    };
    const QImage forum = openColumn(*program, *window, "read-marks-restarted.png");
    const QImage shown = restored(forum) ? forum : Save(GrabUntil(*program, restored, 30s), "read-marks-restarted.png");
    EXPECT_TRUE(restored(shown)) << "CCC is not read or AAA not unread after the restart; see "
                                 << KeepPicture(shown, "read-marks-restarted.png");
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(TopPageLinksTest, AKeyTypedOnThePageReachesTheBoardUnderIt)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    constexpr Link kOne[] = {{"column", "a&amp;column&amp;K_NEWS&amp;7&amp;0", qRgb(20, 120, 220)}};
    WriteText(fs::path(root.str()) / "Face" / "1" / "top.htm", TopPage(kOne));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage shown = Save(
        GrabUntil(*program, [&](const QImage& s) { return BlockCentre(s, *window, kOne[0].colour).has_value(); }, 60s),
        "top-page-keys.png");
    const std::optional<QPoint> link = BlockCentre(shown, *window, kOne[0].colour);
    ASSERT_TRUE(link) << "the page shows no link";
    // The page's own background right of its one link: a click there puts
    // the keys into the page and runs nothing.
    const QPoint blank(link->x() + 150, link->y());
    ASSERT_TRUE(Near(shown.pixel(blank), qRgb(0x10, 0x10, 0x10))) << "no page background beside the link";

    // A digit typed on the page is the board's: its keyboard wizard comes.
    // Esc typed before it is the board's too and leaves the page standing.
    // A key typed while the start is still busy may be lost, so the click
    // and the keys come again until the wizard shows (bounded).
    std::optional<XSession::Window> wizard;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!wizard && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
        Click(*window, blank.x() - window->x, blank.y() - window->y);
        m_x->PressKey(window->id, XK_Escape);
        Type(window->id, "6");
        wizard = m_x->WaitForWindowTitled(*program, "键盘精灵", 3s);
    }
    ASSERT_TRUE(wizard) << "a key typed on the page did not reach the board; see "
                        << KeepPicture(m_x->GrabScreen(), "top-page-keys-no-wizard.png");
    const QImage after = Save(m_x->GrabScreen(), "top-page-after-keys.png");
    EXPECT_TRUE(BlockCentre(after, *window, kOne[0].colour)) << "Esc closed the page; see the picture";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
