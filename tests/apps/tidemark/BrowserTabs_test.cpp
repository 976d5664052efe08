// The browser page's tabs in the running program: F10 shows a site's page
// for the stock; a link that asks for a new window opens in a new tab, a
// "closewindow" link closes that tab again, a page that cannot be reached
// shows the local error page, and an information-service text link shows
// the fetched text.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/HttpServer.h"
#include "tests/support/WaitBound.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
bool IsMagenta(QRgb c) { return qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) > 230; }
bool IsCyan(QRgb c) { return qRed(c) < 30 && qGreen(c) > 230 && qBlue(c) > 230; }
bool IsGreen(QRgb c) { return qRed(c) < 30 && qGreen(c) > 150 && qGreen(c) < 230 && qBlue(c) < 30; }
bool IsOrange(QRgb c) { return qRed(c) > 230 && qGreen(c) > 100 && qGreen(c) < 160 && qBlue(c) < 30; }
const QRect kTitle(1050, 105, 230, 20);
const QRect kPage(0, 100, 1280, 800);
bool ShowsChart(const QImage& s) { return CountIn(s, kTitle, IsYellow) > 100; }

// A page whose whole top is one link block of the colour.
std::string LinkPage(const std::string& href, const std::string& colour, const std::string& extra = "")
{
    return "<html><head><title>" + colour + "</title></head><body style='margin:0;background:#000'><a href='" + href +
           "' " + extra + " style='display:block;width:700px;height:400px;background:" + colour + "'>link</a>" +
           "</body></html>";
}

class BrowserTabsTest : public ProgramScreenTest {
protected:
    // The program on a root whose F10 site is `site`, on the browser page
    // of 600000 showing the site's page with its magenta link.
    void OpenBrowserPage(testing_support::HttpServer& site)
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 20));
        std::ofstream(m_root.path() / "Setting" / "infopath.ini")
            << "[演示资讯]\n上证F10资讯路径=" << site.url("/f10/%s.html") << "\n";
        m_program.emplace(ExecutableFolder() + "tidemark",
                          std::vector<std::string>{"--root", m_root.str(), "-nologo"}, m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s)));
        ASSERT_TRUE(ChooseInWizard(*m_program, *m_window, "600000"));
        ASSERT_TRUE(ShowsChart(GrabUntil(*m_program, &ShowsChart, 30s))) << "no chart of 600000";
        m_x->PressKey(m_window->id, XK_F10);
        const QImage page = GrabUntil(*m_program, Shows(IsMagenta), 60s);
        ASSERT_TRUE(Shows(IsMagenta)(page)) << "the site's page is not shown";
        m_magenta = Save(page, "browser-page.png");
    }

    static std::function<bool(const QImage&)> Shows(bool (*colour)(QRgb))
    {
        return [colour](const QImage& s) { return CountIn(s, kPage, colour) > 200000; };
    }

    // Clicks the middle of the area of the colour.
    void ClickOn(const QImage& s, bool (*colour)(QRgb))
    {
        long sx = 0, sy = 0, n = 0;
        for (int y = 100; y < 900; y += 2)
            for (int x = 0; x < 1280; x += 2)
                if (colour(s.pixel(x, y))) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        ASSERT_GT(n, 0);
        m_x->Click(m_window->id, static_cast<int>(sx / n) - m_window->x, static_cast<int>(sy / n) - m_window->y);
    }

    void TearDown() override
    {
        if (m_program) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        ProgramScreenTest::TearDown();
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
    QImage m_magenta;
};

TEST_F(BrowserTabsTest, ANewWindowOpensAsATabAndClosewindowClosesIt)
{
    std::string second;
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage(second, "#ff00ff", "target='_blank'"));
        if (request.find("GET /second.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage("/closewindow.htm", "#00ffff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    second = site.url("/second.html");
    OpenBrowserPage(site);

    ClickOn(m_magenta, IsMagenta);
    const QImage tab = Save(GrabUntil(*m_program, Shows(IsCyan), 60s), "browser-new-tab.png");
    ASSERT_TRUE(Shows(IsCyan)(tab)) << "the new window did not open in the browser page";
    // The first tab is kept: the page now shows a tab strip, which the one
    // tab before had not (the strip's rows differ from the page's black).
    EXPECT_GT(Differing(tab, m_magenta, QRect(0, 955, 400, 12)), 200) << "no tab strip";

    ClickOn(tab, IsCyan);
    const QImage back = Save(GrabUntil(*m_program, Shows(IsMagenta), 60s), "browser-tab-closed.png");
    EXPECT_TRUE(Shows(IsMagenta)(back)) << "closing the new tab did not bring the first one back";
    EXPECT_FALSE(Shows(IsCyan)(back));
}

TEST_F(BrowserTabsTest, CtrlNOpensThePageAgainInANewTab)
{
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage("#", "#ff00ff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    OpenBrowserPage(site);
    const QRect strip(0, 955, 400, 12);
    const auto twoTabs = [&](const QImage& s) { return Shows(IsMagenta)(s) && Differing(s, m_magenta, strip) > 200; };
    // The keys go to the page: a click on its black part first. On a busy
    // machine the key can come before the click has moved the focus, so
    // the pair is given again while no second tab shows (bounded).
    QImage tabs;
    const auto deadline = testing_support::DeadlineAfter(90s);
    do {
        m_x->Click(m_window->id, 1000 - m_window->x, 700 - m_window->y);
        m_x->PressKeyWith(m_window->id, XK_Control_L, XK_n);
        m_x->ReleaseModifier(m_window->id, XK_Control_L);
        tabs = GrabUntil(*m_program, twoTabs, 15s);
    } while (!twoTabs(tabs) && std::chrono::steady_clock::now() < deadline && !m_program->Ended());
    Save(tabs, "browser-ctrl-n.png");
    EXPECT_TRUE(twoTabs(tabs)) << "Ctrl+N opened no second tab of the page";
}

TEST_F(BrowserTabsTest, TheTabStripsMenuSetsTheFontSize)
{
    std::string second;
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage(second, "#ff00ff", "target='_blank'"));
        if (request.find("GET /second.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage("#", "#00ffff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    second = site.url("/second.html");
    OpenBrowserPage(site);
    ClickOn(m_magenta, IsMagenta);
    const QImage tab = GrabUntil(*m_program, Shows(IsCyan), 60s);
    ASSERT_TRUE(Shows(IsCyan)(tab));
    const int normal = CountIn(tab, kPage, IsCyan);

    // A right click on the second tab: the browser menu; 字体大小 → 最大.
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    m_x->RightClick(m_window->id, 80 - m_window->x, 961 - m_window->y);
    const std::optional<XSession::Window> menu = WaitForPopup(*m_program, before);
    ASSERT_TRUE(menu) << "no browser menu";
    Save(m_x->GrabScreen(), "browser-strip-menu.png");
    // 字体大小 is the eighth row (two rows of 后退/前进, 停止/刷新, 复制/打印/另存为 above).
    const std::vector<XSession::Window> withMenu = m_x->WindowsOf(m_program->pid());
    m_x->Click(menu->id, 50, 160);
    const std::optional<XSession::Window> sizes = WaitForPopup(*m_program, withMenu);
    ASSERT_TRUE(sizes) << "no font-size menu";
    Save(m_x->GrabScreen(), "browser-font-size-menu.png");
    m_x->Click(sizes->id, 40, sizes->height - 10);  // 最大, the last row
    const auto larger = [&](const QImage& s) { return CountIn(s, kPage, IsCyan) > normal * 2; };
    const QImage zoomed = Save(GrabUntil(*m_program, larger, 30s), "browser-zoom-largest.png");
    EXPECT_TRUE(larger(zoomed)) << "the page was not shown at the largest size";
}

// The page's tool bar, left of the address box: 菜单, 后退, 前进, 停止,
// 刷新, a separator, 收藏夹, 加入收藏夹, 转到, 收藏与历史.
QPoint ToolButton(int index) { return QPoint(12 + 23 * index + (index >= 5 ? 7 : 0), 115); }

TEST_F(BrowserTabsTest, TheFavouritesPaneShowsAFavouriteAndThePageIsAdded)
{
    std::string second;
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage("#", "#ff00ff"));
        if (request.find("GET /second.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage("#", "#00ffff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    second = site.url("/second.html");
    std::filesystem::create_directories(m_root.path() / "Favorites");
    std::ofstream(m_root.path() / "Favorites" / "青色页.url") << "[InternetShortcut]\nURL=" << second << "\n";
    OpenBrowserPage(site);
    // The tool bar is lower than the address row: the strips above and
    // below it are painted in its face, not left with what stood there.
    const QRgb face = m_magenta.pixel(5, 110);  // the bar's left margin
    EXPECT_EQ(CountIn(m_magenta, QRect(2, 101, 200, 4), [&](QRgb c) { return c == face; }), 800)
        << "a stray strip above the tool bar";
    EXPECT_EQ(CountIn(m_magenta, QRect(2, 127, 200, 4), [&](QRgb c) { return c == face; }), 800)
        << "a stray strip below the tool bar";

    const QPoint pane = ToolButton(8);
    m_x->Click(m_window->id, pane.x() - m_window->x, pane.y() - m_window->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "收藏夹", 30s);
    ASSERT_TRUE(dialog) << "no favourites pane";
    // Text inside a button of the pane (below its caption; template units of one and
    // a half pixels, between its edges): black when the button is enabled,
    // grey when greyed.
    const auto textIn = [&](const QImage& s, int left, int right, bool (*colour)(QRgb)) {
        const QRect inside(dialog->x + 3 + static_cast<int>((left + 4) * 1.5), dialog->y + 28,
                           static_cast<int>((right - left - 8) * 1.5), 16);
        return CountIn(s, inside, colour);
    };
    const auto black = [](QRgb c) { return qGray(c) < 40; };
    const auto grey = [](QRgb c) { return qGray(c) > 100 && qGray(c) < 160 && std::abs(qRed(c) - qBlue(c)) < 8; };
    // The buttons paint one after another: the first and the last drawn.
    const auto drawn = [&](const QImage& s) { return textIn(s, 2, 40, black) > 10 && textIn(s, 128, 164, grey) > 10; };
    const QImage shown = Save(GrabUntil(*m_program, drawn, 30s), "browser-favourites-pane.png");
    EXPECT_GT(textIn(shown, 2, 40, black), 10) << "收藏 is not drawn";
    // The system has no Internet-options sheet: IE设置 is greyed.
    EXPECT_GT(textIn(shown, 128, 164, grey), 10) << "IE设置 is not greyed";
    EXPECT_EQ(textIn(shown, 128, 164, black), 0) << "IE设置 is not greyed";
    // The tree's one item, below the buttons.
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    m_x->Click(dialog->id, 45, 58);
    const QImage opened = Save(GrabUntil(*m_program, Shows(IsCyan), 30s), "browser-favourite-opened.png");
    ASSERT_TRUE(Shows(IsCyan)(opened)) << "choosing the favourite did not show its page";

    // 加入收藏夹 keeps the page shown as a shortcut named after its title.
    const QPoint add = ToolButton(6);
    m_x->Click(m_window->id, add.x() - m_window->x, add.y() - m_window->y);
    const std::filesystem::path added = m_root.path() / "Favorites" / "#00ffff.url";
    const auto deadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(added) && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    std::ifstream file(added);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("URL=" + second), std::string::npos) << text.str();
}

// The favourites label at the right end of the address row adds the page
// shown; the pane's 整理收藏 opens the Favorites folder on the desktop.
TEST_F(BrowserTabsTest, TheFavouritesLabelAddsThePageAndOrganisingOpensTheFolder)
{
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage("#", "#ff00ff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    const std::filesystem::path log = m_root.path() / "opened.txt";
    // What the desktop would open goes to the log; nothing is launched.
    ::setenv("TIDEMARK_SHELL_OPEN_LOG", log.c_str(), 1);
    OpenBrowserPage(site);
    ::unsetenv("TIDEMARK_SHELL_OPEN_LOG");
    if (HasFatalFailure())
        return;

    m_x->Click(m_window->id, m_window->width - 32, ToolButton(0).y() - m_window->y);
    const std::filesystem::path added = m_root.path() / "Favorites" / "#ff00ff.url";
    const auto deadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(added) && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "browser-favourites-label.png");
    ASSERT_TRUE(std::filesystem::exists(added)) << "the label did not add the page";

    const QPoint pane = ToolButton(8);
    m_x->Click(m_window->id, pane.x() - m_window->x, pane.y() - m_window->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "收藏夹", 30s);
    ASSERT_TRUE(dialog) << "no favourites pane";
    Save(m_x->GrabScreen(), "browser-favourites-organise.png");
    // 整理收藏: the third button of the row below the caption, from 82 to
    // 126 dialog units across (a unit is 1.5 pixels in the pane's font).
    m_x->Click(dialog->id, 104 * 3 / 2, 34);
    auto opened = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto until = testing_support::DeadlineAfter(20s);
    while (opened().find("/Favorites") == std::string::npos && std::chrono::steady_clock::now() < until)
        m_x->GrabScreen();
    EXPECT_NE(opened().find("/Favorites"), std::string::npos)
        << "the desktop was asked to open: " << opened() << KeepPicture(m_x->GrabScreen(), "browser-organise-missed.png");
}

// A file link of a page ("<address>&QUENLORQKURL&<name>&<kind>") opens
// the download dialog, which fetches the file over HTTP into a new file of
// the temporary folder and has the desktop open it; the program removes the
// file when it ends.
TEST_F(BrowserTabsTest, AFileLinkDownloadsTheFileOpensItAndTheFileGoesWithTheProgram)
{
    std::mutex mutex;
    std::condition_variable shown;
    bool dialogSeen = false;
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /report.bin") == 0) {
            // The file comes once the test has seen the dialog waiting for it.
            std::unique_lock<std::mutex> lock(mutex);
            shown.wait_for(lock, 30s, [&] { return dialogSeen; });
            return testing_support::HttpServer::Reply(200, "report body", "", "application/octet-stream");
        }
        return testing_support::HttpServer::Reply(404, "");
    });
    const std::string link = site.url("/report.bin") + "&QUENLORQKURL&研究报告&0";
    testing_support::HttpServer page([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage(link, "#ff00ff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    const std::filesystem::path log = m_root.path() / "opened.txt";
    const std::filesystem::path temp = m_root.path() / "temp";
    std::filesystem::create_directories(temp);
    ::setenv("TIDEMARK_SHELL_OPEN_LOG", log.c_str(), 1);
    ::setenv("TMPDIR", temp.c_str(), 1);
    OpenBrowserPage(page);
    ::unsetenv("TIDEMARK_SHELL_OPEN_LOG");
    ::unsetenv("TMPDIR");
    if (HasFatalFailure())
        return;

    ClickOn(m_magenta, IsMagenta);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "下载...", 30s);
    // The dialog stands painted over the page while the file is awaited:
    // its light face where the page's magenta and black were ...
    auto painted = [&](const QImage& s) {
        if (!dialog)
            return false;
        const QRect area(dialog->x, dialog->y, dialog->width, dialog->height);
        // ... with its texts (文件名 and the file's name) written on it.
        return CountIn(s, area, [](QRgb c) { return qGray(c) > 200; }) > area.width() * area.height() / 2 &&
               CountIn(s, area, [](QRgb c) { return qGray(c) < 90 || (qBlue(c) > 200 && qRed(c) < 60); }) > 60;
    };
    const QImage waiting = dialog ? GrabUntil(*m_program, painted, 30s) : QImage();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        dialogSeen = true;
    }
    shown.notify_all();
    ASSERT_TRUE(dialog) << "no download dialog: " << KeepPicture(m_x->GrabScreen(), "browser-download-none.png");
    Save(waiting, "browser-download-dialog.png");
    EXPECT_TRUE(painted(waiting)) << "the download dialog is not shown";

    auto opened = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (opened().find(".TXT") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    const std::string url = opened();
    ASSERT_NE(url.find(".TXT"), std::string::npos) << "the desktop was not asked to open the file: " << url;
    const std::string prefix = "file://";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::filesystem::path file = url.substr(prefix.size(), url.find('\n') - prefix.size());
    EXPECT_EQ(file.parent_path(), temp) << "the file is not in the temporary folder";
    std::ifstream in(file, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(), "report body");

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
    m_program.reset();
    EXPECT_FALSE(std::filesystem::exists(file)) << "the downloaded file outlives the program";
}

TEST_F(BrowserTabsTest, AnUnreachablePageShowsTheLocalErrorPage)
{
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/x.htm";
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage(unreachable, "#ff00ff"));
        return testing_support::HttpServer::Reply(404, "");
    });
    std::filesystem::create_directories(m_root.path() / "Setting");
    std::ofstream(m_root.path() / "Setting" / "default.htm")
        << "<html><body style='margin:0;background:#00c000'>无法连接</body></html>";
    OpenBrowserPage(site);

    ClickOn(m_magenta, IsMagenta);
    const QImage error = Save(GrabUntil(*m_program, Shows(IsGreen), 60s), "browser-error-page.png");
    EXPECT_TRUE(Shows(IsGreen)(error)) << "the local error page is not shown";
}

TEST_F(BrowserTabsTest, AnInformationTextLinkShowsTheFetchedText)
{
    std::string link;
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, LinkPage(link, "#ff00ff"));
        if (request.find("GET /txt/news.txt ") == 0)
            return testing_support::HttpServer::Reply(200, "公告 600000\r\n", "", "text/plain; charset=utf-8");
        return testing_support::HttpServer::Reply(404, "");
    });
    // The text's address, one separator, the word, then the file's name.
    link = site.url("/txt/news.txt") + "?QUENLORQKURL&news";
    OpenBrowserPage(site);

    ClickOn(m_magenta, IsMagenta);
    const QImage shown = Save(GrabUntil(*m_program, [](const QImage& s) { return !Shows(IsMagenta)(s); }, 60s),
                              "browser-info-text.png");
    EXPECT_FALSE(Shows(IsMagenta)(shown)) << "the text is not shown";
    std::ifstream stored(m_root.path() / "Setting" / "OutTxt" / "news.txt");
    std::stringstream text;
    text << stored.rdbuf();
    EXPECT_EQ(text.str(), "公告 600000\r\n");
}

// A page with its magenta link and, below it, a text field: orange, cyan
// while it has the focus; what it takes turns the page green.
std::string FieldPage()
{
    return "<html><body style='margin:0;background:#000'><a href='#' style='display:block;width:700px;height:400px;"
           "background:#ff00ff'>link</a><input id='f' style='display:block;width:400px;height:60px;border:0;"
           "background:#ff8000' onfocus=\"this.style.background='#00ffff'\" "
           "oninput=\"document.body.style.background='#00c000'\"></body></html>";
}

TEST_F(BrowserTabsTest, TypingGoesToTheKeyboardWizardExceptIntoAFieldOfThePage)
{
    testing_support::HttpServer site([&](const std::string& request) {
        if (request.find("GET /f10/600000.html") == 0)
            return testing_support::HttpServer::Reply(200, FieldPage());
        return testing_support::HttpServer::Reply(404, "");
    });
    OpenBrowserPage(site);

    // The field is typed into once it shows its focus.
    ClickOn(m_magenta, IsOrange);
    const auto focused = [](const QImage& s) { return CountIn(s, kPage, IsCyan) > 15000; };
    ASSERT_TRUE(focused(GrabUntil(*m_program, focused, 30s))) << "the field did not take the focus";
    m_x->PressKey(m_window->id, XK_7);
    const QImage typed = Save(GrabUntil(*m_program, Shows(IsGreen), 30s), "browser-field-typed.png");
    ASSERT_TRUE(Shows(IsGreen)(typed)) << "the field did not take the typed digit";

    // Outside the field a digit is the start of a code for the keyboard wizard.
    m_x->Click(m_window->id, 1100 - m_window->x, 800 - m_window->y);
    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "6");
    Save(m_x->GrabScreen(), "browser-typed-code.png");
    EXPECT_TRUE(wizard) << "no keyboard wizard from a digit typed on the page";
}

}  // namespace
