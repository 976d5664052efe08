// The information page in the running program on a generated data root:
// 600000 typed into the keyboard wizard opens its chart, and F10 there
// opens 资料浏览 for that stock; the page
// lists the provider's items of the stock as tabs and shows the first
// item's text, which the local data server reads from the root's
// information files, in the information colours (yellow on black);
// 资讯收藏夹 from the 资讯 menu lists the favourites in that page.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
bool IsMagenta(QRgb c) { return qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) > 230; }

// The chart page: the stock's yellow code and name above its right panel.
// The item strip's 配置^ button, left of the item tabs.
constexpr int kProviderButtonX = 30;
constexpr int kItemStripY = 110;

bool ShowsChart(const QImage& s) { return CountIn(s, QRect(1050, 105, 230, 20), IsYellow) > 100; }

// The text window: yellow text in the upper part of the page, left aligned,
// on black, below the item tabs.
QRect TextArea(const QImage& s) { return QRect(10, 110, s.width() / 2, 120); }
bool ShowsInfoText(const QImage& s)
{
    const QRect text = TextArea(s);
    return CountIn(s, text, IsYellow) > 200 && Luminance(s.pixel(text.right() + 200, text.bottom() + 200)) < 20;
}

// Lines of yellow text in the page's upper part: bands of pixel rows with
// yellow in them, told apart by blank rows.
int ShowsTitleLines(const QImage& s)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 90; y < 400; ++y) {
        const bool ink = CountIn(s, QRect(10, y, 600, 1), IsYellow) > 0;
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

class InfoPageTest : public VirtualScreenTest {
protected:
    // 资讯 opened and its entry `downs` steps down chosen.
    bool ChooseInfoEntry(Process& program, const XSession::Window& window, int downs)
    {
        const auto deadline = testing_support::DeadlineAfter(60s);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 2);
            if (!title) {
                m_x->WaitForWindowTitled(program, "no such window", 100ms);
                continue;
            }
            m_x->Click(window.id, title->x() - window.x, title->y() - window.y);
            std::optional<XSession::Window> popup;
            const auto opened = testing_support::DeadlineAfter(10s);
            while (!popup && std::chrono::steady_clock::now() < opened && !program.Ended()) {
                for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                    if (w.id != window.id && std::abs(w.x - title->x()) < 100 && std::abs(w.y - title->y()) < 60)
                        popup = w;
                if (!popup)
                    m_x->WaitForWindowTitled(program, "no such window", 100ms);
            }
            if (!popup)
                continue;
            for (int i = 0; i < downs; ++i)
                m_x->PressKey(popup->id, XK_Down);
            m_x->PressKey(popup->id, XK_Return);
            return true;
        }
        return false;
    }

    // The program's board, then 600000 typed into the keyboard wizard and its chart.
    void OpenChartOf600000(Process& program, std::optional<XSession::Window>& window)
    {
        window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
        ASSERT_TRUE(window);
        const QImage board = GrabUntil(program, &ShowsBoard, 30s);
        board.save(QString::fromStdString(testing_support::PicturePath("info-page-board.png")));
        ASSERT_TRUE(ShowsBoard(board)) << "no quote board";

        ASSERT_TRUE(ChooseInWizard(program, *window, "600000")) << "no keyboard wizard";
        const QImage chart = GrabUntil(program, &ShowsChart, 30s);
        chart.save(QString::fromStdString(testing_support::PicturePath("info-page-chart.png")));
        ASSERT_TRUE(ShowsChart(chart)) << "no chart of 600000";
    }
};

TEST_F(InfoPageTest, F10ShowsTheStocksCompanyTextUnderItsItemTabs)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(OpenChartOf600000(program, window));
    m_x->PressKey(window->id, XK_F10);
    const QImage screen = GrabUntil(program, &ShowsInfoText, 30s);
    screen.save(QString::fromStdString(testing_support::PicturePath("info-page-f10.png")));
    ASSERT_TRUE(ShowsInfoText(screen)) << "no company text in the information colours";
    EXPECT_GT(CountIn(screen, QRect(10, 166, 400, 10), IsYellow), 50) << "the first item has four lines";

    // The second tab, 股本结构, asks for its own item: three shorter lines.
    m_x->Click(window->id, 125 - window->x, 110 - window->y);
    const QImage second = GrabUntil(
        program, [](const QImage& s) { return ShowsInfoText(s) && CountIn(s, QRect(10, 166, 400, 10), IsYellow) == 0; },
        30s);
    second.save(QString::fromStdString(testing_support::PicturePath("info-page-second-item.png")));
    EXPECT_EQ(CountIn(second, QRect(10, 166, 400, 10), IsYellow), 0) << "the second item's text is not shown";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// A provider whose company entry is a web address template: F10 shows the
// stock's page of the site in the page's browser.
TEST_F(InfoPageTest, F10ShowsAWebTemplatesPageInTheBrowser)
{
    testing_support::HttpServer site([](const std::string& request) {
        const bool ours = request.find("GET /f10/600000.html") == 0;
        return testing_support::HttpServer::Reply(
            ours ? 200 : 404, ours ? "<html><body style='margin:0;background:#ff00ff'>600000</body></html>" : "");
    });
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::ofstream(root.path() / "Setting" / "infopath.ini")
        << "[演示资讯]\n上证F10资讯路径=" << site.url("/f10/%s.html") << "\n";
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(OpenChartOf600000(program, window));
    m_x->PressKey(window->id, XK_F10);
    auto showsPage = [](const QImage& s) { return CountIn(s, QRect(100, 200, 800, 500), IsMagenta) > 300000; };
    const QImage screen = GrabUntil(program, showsPage, 60s);
    screen.save(QString::fromStdString(testing_support::PicturePath("info-page-web.png")));
    EXPECT_TRUE(showsPage(screen)) << "the site's page is not shown";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// With two providers the item strip carries 配置^; its menu lists them and
// 设置... opens the provider settings over the page.
TEST_F(InfoPageTest, TheProviderMenusSettingsItemOpensTheProviderSettings)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::ofstream(root.path() / "Setting" / "infopath.ini", std::ios::app)
        << "[第二资讯]\n上证F10资讯路径=F10\\$code.lst;F10\\%s;txt\n";
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(OpenChartOf600000(program, window));
    m_x->PressKey(window->id, XK_F10);
    const QImage page = GrabUntil(program, &ShowsInfoText, 30s);
    page.save(QString::fromStdString(testing_support::PicturePath("info-page-providers.png")));
    ASSERT_TRUE(ShowsInfoText(page)) << "no company text";

    m_x->Click(window->id, kProviderButtonX - window->x, kItemStripY - window->y);
    std::optional<XSession::Window> menu;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (!menu && std::chrono::steady_clock::now() < deadline && !program.Ended())
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (w.id != window->id && w.height > 40 && w.height < 200)
                menu = w;
    QImage shown = m_x->GrabScreen();
    shown.save(QString::fromStdString(testing_support::PicturePath("info-page-provider-menu.png")));
    ASSERT_TRUE(menu) << "no provider menu";
    // 设置... is the menu's last line, under the separator.
    m_x->Click(menu->id, menu->width / 2, menu->height - 10);
    std::optional<XSession::Window> settings = m_x->WaitForWindowTitled(program, "资讯配置", 30s);
    ASSERT_TRUE(settings) << "设置... did not open the provider settings";
    // The dialog's face over the black page.
    const QRect face(settings->x + 10, settings->y + 30, settings->width - 20, settings->height - 40);
    const auto drawn = [&](const QImage& s) { return CountIn(s, face, [](QRgb c) { return qGray(c) > 150; }) > face.width() * face.height() / 2; };
    shown = GrabUntil(program, drawn, 30s);
    shown.save(QString::fromStdString(testing_support::PicturePath("info-page-provider-settings.png")));
    EXPECT_TRUE(drawn(shown)) << "the provider settings are not drawn";
    m_x->PressKey(settings->id, XK_Escape);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// 资讯收藏夹 chosen from the 资讯 menu while 资料浏览 is the page: the
// favourites are listed in the page itself (its title list, newest on top,
// the first line chosen) instead of the stand-alone browser; a double
// click on a title asks for it and shows that it is on its way.
TEST_F(InfoPageTest, FavouritesChosenOnTheInfoPageAreListedInThePage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const std::filesystem::path folder = root.path() / "InfoData" / "Favorites";
    std::filesystem::create_directories(folder);
    {
        std::ofstream file(folder / "最近收藏.fav", std::ios::binary);
        for (const auto& [date, title] : {std::pair{20240301, "FIRST NOTICE"}, std::pair{20240302, "SECOND NOTICE"}}) {
            std::string record(520, '\0');
            std::memcpy(record.data() + 3, &date, 4);
            std::memcpy(record.data() + 11, title, std::strlen(title));
            file << record;
        }
    }
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(OpenChartOf600000(program, window));
    m_x->PressKey(window->id, XK_F10);
    const QImage page = GrabUntil(program, &ShowsInfoText, 30s);
    ASSERT_TRUE(ShowsInfoText(page)) << "no company text";

    ASSERT_TRUE(ChooseInfoEntry(program, *window, 6)) << "the 资讯 menu did not open";
    // Two titles, one line each, and no tab strip or company text around them.
    const auto listed = [](const QImage& s) { return ShowsTitleLines(s) == 2; };
    const QImage list = GrabUntil(program, listed, 30s);
    list.save(QString::fromStdString(testing_support::PicturePath("info-page-favourites-list.png")));
    EXPECT_EQ(ShowsTitleLines(list), 2) << "the page does not list the two titles";
    EXPECT_FALSE(m_x->WaitForWindowTitled(program, "资讯浏览", 1s)) << "the stand-alone browser opened";

    // A double click on the second title asks for it; Enter turns from the
    // list to the content, which says the title is on its way (one line, not
    // the company text the page showed before).
    const int second = 131;
    // Through XTEST, stamped by the server as it takes them: the session's
    // clicks are stamped never to pair.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(100, second, 2);
    m_x->PressKey(window->id, XK_Return);
    const auto waiting = [](const QImage& s) { return ShowsTitleLines(s) == 1; };
    const QImage content = GrabUntil(program, waiting, 30s);
    content.save(QString::fromStdString(testing_support::PicturePath("info-page-favourites-opened.png")));
    EXPECT_TRUE(waiting(content)) << "the opened title's content is not shown";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
