// Entries of the 资讯 menu that ask the servers, in the running program:
// 个股研究报告 searches the page's stock on the research server the
// information login names, and the reports become a page in the settings
// folder, shown in the browser page; 资讯录入 asks the information service
// for its columns, which fill the publishing dialog's category list, and
// 刷新 lists the publisher's own items on the server.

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
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0) << "the program did not end cleanly";
}

// The publisher's own items on the server: 刷新 asks each category's list
// and the publisher's items fill the list (another user's item does not);
// the returned item chosen loads its text and fetches its attachments one
// after another; the note of why it was returned, arriving while the user
// has selected another attachment row, is still the note's: it shows red.
TEST_F(InfoMenuServerTest, ThePublishersItemsFillTheListAndAnAttachmentIsKeptUnderTheRowThatAskedForIt)
{
    StartConnected();
    ASSERT_TRUE(m_window) << "no main window";
    // The return note travels only when the test lets it.
    ASSERT_TRUE(m_server->Command("hold-attachment 5002"));
    ASSERT_TRUE(ChooseInfoEntry(7)) << "the 资讯 menu did not open";
    const std::optional<XSession::Window> dialog = m_x->WaitForWindow(
        *m_program, [](const XSession::Window& w) { return w.title.rfind("资讯录入", 0) == 0; }, 60s);
    ASSERT_TRUE(dialog) << "no publishing dialog; see " << KeepPicture(m_x->GrabScreen(), "publisher-no-dialog.png");
    // The template's places: 1.5 pixels a unit, below the caption and the menu bar.
    const auto at = [&](double ux, double uy) { return QPoint(static_cast<int>(ux * 1.5), static_cast<int>(41.5 + uy * 1.5)); };
    const auto rect = [&](double ux, double uy, double uw, double uh) {
        return QRect(at(ux, uy) + QPoint(dialog->x, dialog->y), QSize(static_cast<int>(uw * 1.5), static_cast<int>(uh * 1.5)));
    };
    const QRect serverList = rect(478, 196, 151, 170);
    const QRect attachmentList = rect(478, 58, 151, 90);
    const QRect note = rect(478, 152, 151, 40);
    const QRect area(dialog->x, dialog->y, dialog->width, dialog->height);
    const auto painted = [&](const QImage& s) { return CountIn(s, area, [](QRgb c) { return Luminance(c) > 200; }) > area.width() * area.height() / 3; };
    ASSERT_TRUE(painted(GrabUntil(*m_program, painted, 30s)));
    // 自动刷新 off first: a refresh of its own while the test waits on an
    // answer would make that answer a stale one.
    const QRect autoRefresh = rect(478, 390, 10, 10);
    const auto ticks = [&](const QImage& s) { return CountIn(s, autoRefresh, [](QRgb c) { return Luminance(c) < 80; }); };
    const int ticked = ticks(m_x->GrabScreen());
    const QPoint box = at(478 + 4, 390 + 5);
    m_x->Click(dialog->id, box.x(), box.y());
    const QImage unticked = GrabUntil(*m_program, [&](const QImage& s) { return ticks(s) < ticked - 4; }, 30s);
    ASSERT_LT(ticks(unticked), ticked - 4) << "自动刷新 stays on; see " << KeepPicture(unticked, "publisher-auto-refresh.png");
    // The columns came, so 刷新 asks each column's list.
    const fs::path file = fs::path(m_root.str()) / "Setting" / "ServiceTree.ini";
    const auto until = testing_support::DeadlineAfter(60s);
    while (ReadFile(file).find("2=2\\2;2\\%s") == std::string::npos && std::chrono::steady_clock::now() < until && !m_program->Ended())
        m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
    const QPoint refresh = at(478 + 20, 370 + 7);
    m_x->Click(dialog->id, refresh.x(), refresh.y());
    ASSERT_TRUE(m_server->WaitLine("PUBLISHER LIST 1 1", 60s))
        << "no item list asked; see " << KeepPicture(m_x->GrabScreen(), "publisher-no-list.png");
    ASSERT_TRUE(m_server->WaitLine("PUBLISHER LIST 2 2", 60s));

    // The audited item green, the returned one red, and nothing of the
    // other user's (an item not yet audited would be blue).
    const auto green = [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 60 && qBlue(c) < 150; };
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto blue = [](QRgb c) { return std::abs(qRed(c) - 63) < 20 && std::abs(qGreen(c) - 127) < 20 && qBlue(c) > 230; };
    const auto listed = [&](const QImage& s) { return CountIn(s, serverList, green) > 20 && CountIn(s, serverList, red) > 20; };
    const QImage lists = Save(GrabUntil(*m_program, listed, 60s), "publisher-listed.png");
    ASSERT_TRUE(listed(lists)) << "the publisher's items are not listed; see " << KeepPicture(lists, "publisher-not-listed.png");
    EXPECT_EQ(CountIn(lists, serverList, blue), 0) << "another user's item is listed";

    // The returned item chosen: its text, then its attachments one by one.
    long sy = 0, n = 0;
    for (int y = serverList.top(); y < serverList.bottom(); ++y)
        for (int x = serverList.left(); x < serverList.right(); ++x)
            if (red(lists.pixel(x, y))) {
                sy += y;
                ++n;
            }
    m_x->Click(dialog->id, serverList.left() + 60 - dialog->x, static_cast<int>(sy / n) - dialog->y);
    ASSERT_TRUE(m_server->WaitLine("PUBLISHER TEXT zx2001", 60s))
        << "the item's text was not asked; see " << KeepPicture(m_x->GrabScreen(), "publisher-no-text.png");
    ASSERT_TRUE(m_server->WaitLine("PUBLISHER ATTACHMENT 5001", 60s));
    ASSERT_TRUE(m_server->WaitLine("HELD 5002", 60s)) << "the second attachment was not asked";

    // While the note travels, the user selects the first attachment row.
    const QRect firstRow(attachmentList.left() + 2, attachmentList.top() + 20, attachmentList.width() - 4, 16);
    // A selected row stands on the list's dark blue: the note's row, which
    // the dialog selected as it asked for the note.
    const auto selection = [](QRgb c) { return qBlue(c) > 90 && qRed(c) < 60 && qGreen(c) < 80; };
    const QRect secondRow = firstRow.translated(0, 17);
    const auto asking = [&](const QImage& s) { return CountIn(s, firstRow, selection) < 20 && CountIn(s, secondRow, selection) > 100; };
    const QImage before = GrabUntil(*m_program, asking, 30s);
    ASSERT_TRUE(asking(before)) << "the note's row is not selected; see " << KeepPicture(before, "publisher-note-row.png");
    const int unselected = CountIn(before, firstRow, selection);
    m_x->Click(dialog->id, firstRow.left() + 40 - dialog->x, firstRow.center().y() - dialog->y);
    const auto chosen = [&](const QImage& s) {
        return CountIn(s, firstRow, selection) > unselected + 100;
    };
    const QImage selected = Save(GrabUntil(*m_program, chosen, 30s), "publisher-first-row.png");
    ASSERT_TRUE(chosen(selected)) << "the first attachment row is not selected; see "
                                  << KeepPicture(selected, "publisher-row-unselected.png");
    EXPECT_EQ(CountIn(selected, note, red), 0) << "a note shows before it came";

    // The note arrives: it is the note's row's, so it shows red in the note box.
    ASSERT_TRUE(m_server->Command("release-attachment"));
    const auto noted = [&](const QImage& s) { return CountIn(s, note, red) > 20; };
    const QImage shown = Save(GrabUntil(*m_program, noted, 60s), "publisher-note.png");
    EXPECT_TRUE(noted(shown)) << "the return note is not shown; see " << KeepPicture(shown, "publisher-no-note.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0) << "the program did not end cleanly";
}

}  // namespace
