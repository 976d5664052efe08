// Entries of the 资讯 menu that ask the servers, in the running program:
// 个股研究报告 searches the page's stock on the research server the
// information login names, and the reports become a page in the settings
// folder, shown in the browser page; 资讯录入 asks the information service
// for its columns, which fill the publishing dialog's category list.

#include <gtest/gtest.h>

#include <QImage>
#include <X11/keysym.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/HttpServer.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* kStyle =
    "[HTML_BODY]<html><title>@@@TITLE@@@</title><body style=\"background:#2D8F6A\">@@@CODE@@@</body></html>[END]"
    "[BODY_TABLE]<table>@@@CODE@@@</table>[END]"
    "[TABLE_TR]<tr class=\"@@@CLASS@@@\">@@@CODE@@@</tr>[END]"
    "[TABLE_TITLETD]<th>@@@CODE@@@</th>[END]"
    "[TABLE_CODETD]<td>@@@CODE@@@</td>[END]"
    "[TABLE_HREFTD]<td><a href=\"@@@HREFADDRESS@@@\">@@@CODE@@@</a></td>[END]";
constexpr const char* kList = "WJ,BT,BBRQ,CODE,JC\r\n7001,年报点评,20240301,600000,浦发银行\r\n";

class InfoMenuServerTest : public ConnectedScreenTest {
protected:
    // 资讯 opened and its entry `downs` steps down chosen; false when the
    // menu did not open.
    bool ChooseInfoEntry(int downs)
    {
        const auto deadline = testing_support::DeadlineAfter(60s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const std::optional<QPoint> title = MenuTitleCentre(m_x->GrabScreen(), 2);
            if (!title) {
                m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
                continue;
            }
            m_x->Click(m_window->id, title->x() - m_window->x, title->y() - m_window->y);
            std::optional<XSession::Window> popup;
            const auto opened = testing_support::DeadlineAfter(10s);
            while (!popup && std::chrono::steady_clock::now() < opened && !m_program->Ended()) {
                for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                    if (w.id != m_window->id && std::abs(w.x - title->x()) < 100 && std::abs(w.y - title->y()) < 60)
                        popup = w;
                if (!popup)
                    m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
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
};

bool IsPageGreen(QRgb c) { return std::abs(qRed(c) - 0x2D) < 12 && std::abs(qGreen(c) - 0x8F) < 12 && std::abs(qBlue(c) - 0x6A) < 12; }

TEST_F(InfoMenuServerTest, ResearchReportsSearchThePagesStockAndShowTheReports)
{
    testing_support::HttpServer research(
        [](const std::string&) { return testing_support::HttpServer::Reply(200, kList, "", "text/plain"); });
    const std::string base = "http://127.0.0.1:" + std::to_string(research.port());
    StartConnected({"--speed", "0", "--research-server", base}, {}, [](const std::string& root) {
        std::ofstream(fs::path(root) / "Setting" / "Style_HTML.dat", std::ios::binary) << kStyle;
    });
    ASSERT_TRUE(m_window) << "no main window";
    ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in";

    // 资讯, then its fifth entry (个股研究报告).
    ASSERT_TRUE(ChooseInfoEntry(5)) << "the 资讯 menu did not open; see "
                                    << KeepPicture(m_x->GrabScreen(), "research-no-menu.png");

    // The board's stock went to the research server the login named.
    const auto asked = testing_support::DeadlineAfter(60s);
    while (research.requests().empty() && std::chrono::steady_clock::now() < asked && !m_program->Ended())
        m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
    ASSERT_FALSE(research.requests().empty()) << "no search reached the research server; see "
                                              << KeepPicture(m_x->GrabScreen(), "research-no-search.png");
    EXPECT_EQ(research.requests()[0].rfind("GET /MBTQ/YJBGByCodes.aspx?codes=600000&", 0), 0u) << research.requests()[0];

    // The page shows in the browser page: its green fills most of the screen.
    const auto shown = [](const QImage& s) { return CountIn(s, s.rect(), IsPageGreen) > s.width() * s.height() / 4; };
    const QImage screen = GrabUntil(*m_program, shown, 60s);
    Save(screen, "research-page.png");
    EXPECT_TRUE(shown(screen)) << "the reports' page is not shown; see " << KeepPicture(screen, "research-no-page.png");
    const fs::path page = fs::path(m_root.str()) / "Setting" / "SearChHtml.html";
    EXPECT_TRUE(fs::exists(page)) << page;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(InfoMenuServerTest, ThePublishingDialogAsksForTheColumnsAndListsThem)
{
    StartConnected();
    ASSERT_TRUE(m_window) << "no main window";
    ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in";
    // 资讯, then its seventh entry (资讯录入).
    ASSERT_TRUE(ChooseInfoEntry(7)) << "the 资讯 menu did not open";
    ASSERT_TRUE(m_server->WaitLine("SERVICE 0 Action=getservicedetail", 60s))
        << "the dialog did not ask for the columns; see " << KeepPicture(m_x->GrabScreen(), "columns-not-asked.png");
    // The answer's columns fill the category list and its file.
    const fs::path file = fs::path(m_root.str()) / "Setting" / "ServiceTree.ini";
    const auto listed = [&] {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("1=1\\1;1\\%s") != std::string::npos && text.find("2=2\\2;2\\%s") != std::string::npos;
    };
    const auto until = testing_support::DeadlineAfter(30s);
    while (!listed() && std::chrono::steady_clock::now() < until && !m_program->Ended())
        m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
    Save(m_x->GrabScreen(), "columns-listed.png");
    EXPECT_TRUE(listed()) << "the columns were not listed in " << file;
    m_program->Signal(SIGTERM);
    m_program->Wait(30s);
}

}  // namespace
