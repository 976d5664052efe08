// The web dialog in the running program: a link of the bar's page naming
// command 30021 opens it on its account form; the form submitted goes to the
// information site as an add-user request, and the page the site answers
// with comes back to the dialog and shows; that page's express link sends
// its text to the site, whose file comes back to the dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib last: its macros clash with Qt's headers.
#include <X11/keysym.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsLinkRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; }

class WebDialogTest : public ConnectedScreenTest {
protected:
    // The bar's page with one red link to command 30021.
    static void WriteBarPage(const std::filesystem::path& root)
    {
        const std::filesystem::path face = root / "Face" / "1";
        std::filesystem::create_directories(face);
        std::ofstream(face / "top.htm") << "<html><body style=\"margin:0;background:#000\"><a href=\"top&工具条&30021\" "
                                           "style=\"display:block;width:400px;height:40px;background:#FF0000\">web</a>"
                                           "</body></html>";
    }

    // The bar's link clicked once it shows; the web dialog, nullopt when
    // none came.
    std::optional<XSession::Window> OpenDialog(Process& program, const XSession::Window& window)
    {
        const QImage bar = GrabUntil(
            program,
            [](const QImage& s) { return ShowsBoard(s) && CountIn(s, QRect(0, 0, 1280, 200), IsLinkRed) > 5000; }, 60s);
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 1280; ++x)
                if (IsLinkRed(bar.pixel(x, y))) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n <= 5000) {
            ADD_FAILURE() << "the bar's page shows its link; see " << KeepPicture(bar, "web-dialog-bar.png");
            return std::nullopt;
        }
        m_x->Click(window.id, static_cast<int>(sx / n) - window.x, static_cast<int>(sy / n) - window.y);
        return m_x->WaitForWindowTitled(program, "网页", 30s);
    }

    // The account form's light page with its dark labels fills the dialog.
    static bool ShowsForm(const QImage& s, const QRect& face)
    {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 200; }) > face.width() * face.height() / 2 &&
               CountIn(s, face, [](QRgb c) { return Luminance(c) < 80; }) > 300;
    }
};

// The page the loopback information site answers an added account with.
bool IsAddedPageBlue(QRgb c) { return std::abs(qRed(c) - 0x20) < 12 && std::abs(qGreen(c) - 0x50) < 12 && std::abs(qBlue(c) - 0xA0) < 12; }

TEST_F(WebDialogTest, ABarLinkToItsCommandOpensTheAccountForm)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    WriteBarPage(root.path());
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    const std::optional<XSession::Window> dialog = OpenDialog(program, *window);
    ASSERT_TRUE(dialog) << "no web dialog; see " << KeepPicture(m_x->GrabScreen(), "web-dialog-none.png");
    const QRect face(dialog->x + 10, dialog->y + 40, dialog->width - 20, dialog->height - 60);
    const QImage form = Save(GrabUntil(program, [&](const QImage& s) { return ShowsForm(s, face); }, 30s),
                             "web-dialog-form.png");
    EXPECT_GT(CountIn(form, face, [](QRgb c) { return Luminance(c) < 80; }), 300) << "the account form's text";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// The account form filled in and submitted: the add-user request reaches
// the information site through the program's downloader, and the page the
// site answers with is shown in the dialog in the form's place; its express
// link's text goes the same way, and the site's file is kept.
TEST_F(WebDialogTest, TheAccountFormAndTheExpressLinkReachTheInformationSiteAndItsFilesComeBack)
{
    // As StartConnected: the site writer names the loopback server's HTTP
    // side as the information site.
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    WriteBarPage(m_root.path());
    m_server.emplace(m_root.str(), std::vector<std::string>{"--speed", "0"});
    ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));
    m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                      m_xvfb->name());
    m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
    ASSERT_TRUE(m_window) << "no maximised main window";
    const std::optional<XSession::Window> dialog = OpenDialog(*m_program, *m_window);
    ASSERT_TRUE(dialog) << "no web dialog; see " << KeepPicture(m_x->GrabScreen(), "web-submit-no-dialog.png");
    const QRect face(dialog->x + 10, dialog->y + 40, dialog->width - 20, dialog->height - 60);
    const QImage form = GrabUntil(*m_program, [&](const QImage& s) { return ShowsForm(s, face); }, 30s);
    ASSERT_TRUE(ShowsForm(form, face)) << "no account form; see " << KeepPicture(form, "web-submit-no-form.png");

    // The form's white boxes down the middle of the page: user, password,
    // its check, the login limit, the time-out and the comment.
    const int column = dialog->x + dialog->width * 45 / 100;
    std::vector<std::pair<int, int>> boxes;  // top, bottom
    for (int y = dialog->y + 40, top = -1; y < dialog->y + dialog->height; ++y) {
        const bool white = Luminance(form.pixel(column, y)) > 250;
        if (white && top < 0)
            top = y;
        if (!white && top >= 0) {
            if (y - top >= 8)
                boxes.emplace_back(top, y);
            top = -1;
        }
    }
    ASSERT_GE(boxes.size(), 6u) << "the form's fields; see " << KeepPicture(form, "web-submit-fields.png");
    int left = column;
    while (left > dialog->x && Luminance(form.pixel(left - 1, (boxes[0].first + boxes[0].second) / 2)) > 250)
        --left;
    // Each field clicked and typed into (department left at 1); the form's
    // button below the comment submits it.
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(m_x->WaitForFocus(*m_program, dialog->id, 10s));
    const char* const values[] = {"u", "p", "p", "3", "10"};
    const auto focusRing = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 90 && qGreen(c) < 200 && qBlue(c) < 90; };
    for (size_t i = 0; i < 5; ++i) {
        // The box framed and focused before its keys, which come on another
        // connection than the click; its text shown before the next click.
        const QRect box(left - 4, boxes[i].first - 4, column - left + 40, boxes[i].second - boxes[i].first + 8);
        const QRect inside(left + 2, boxes[i].first + 2, column - left, boxes[i].second - boxes[i].first - 4);
        const auto focused = [&](const QImage& s) { return CountIn(s, box, focusRing) > 10; };
        // Text, not the caret: ink in more columns than a caret takes.
        const auto typed = [&](const QImage& s) {
            int columns = 0;
            for (int x = inside.left(); x <= inside.right(); ++x)
                columns += CountIn(s, QRect(x, inside.top(), 1, inside.height()), [](QRgb c) { return Luminance(c) < 100; }) > 0;
            return columns >= 4;
        };
        m_x->Click(dialog->id, column - dialog->x, (boxes[i].first + boxes[i].second) / 2 - dialog->y);
        ASSERT_TRUE(focused(GrabUntil(*m_program, focused, 30s)))
            << "field " << i << " not focused; see " << KeepPicture(m_x->GrabScreen(), "web-submit-unfocused.png");
        keys.Type(values[i]);
        ASSERT_TRUE(typed(GrabUntil(*m_program, typed, 30s)))
            << "field " << i << " shows no text; see " << KeepPicture(m_x->GrabScreen(), "web-submit-untyped.png");
    }
    Save(m_x->GrabScreen(), "web-submit-typed.png");
    m_x->Click(dialog->id, left - 86 - dialog->x, boxes[5].second + 20 - dialog->y);

    ASSERT_TRUE(m_server->WaitLine("INFO-SITE ", 60s))
        << "the request did not reach the information site; see " << KeepPicture(m_x->GrabScreen(), "web-submit-not-sent.png");
    EXPECT_EQ(m_server->line(), "INFO-SITE ADDUSER u 1 3 10");
    // The site's blue page with its white line in the form's place.
    const auto answered = [&](const QImage& s) {
        return CountIn(s, face, IsAddedPageBlue) > face.width() * face.height() / 2 &&
               CountIn(s, face, [](QRgb c) { return Luminance(c) > 230; }) > 100;
    };
    const QImage page = Save(GrabUntil(*m_program, answered, 60s), "web-submit-answer.png");
    ASSERT_TRUE(answered(page)) << "the site's page is not shown; see " << KeepPicture(page, "web-submit-no-answer.png");

    // The page's express link (下载公式) sends its text to the site, whose
    // file comes back to the dialog and is kept in the temporary folder.
    const auto yellow = [](QRgb c) { return qRed(c) > 230 && std::abs(qGreen(c) - 0xD0) < 20 && qBlue(c) < 40; };
    const QImage link = GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, face, yellow) > 1000; }, 30s);
    long sx = 0, sy = 0, n = 0;
    for (int y = face.top(); y < face.bottom(); ++y)
        for (int x = face.left(); x < face.right(); ++x)
            if (yellow(link.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 1000) << "no express link; see " << KeepPicture(link, "web-express-no-link.png");
    m_x->Click(dialog->id, static_cast<int>(sx / n) - dialog->x, static_cast<int>(sy / n) - dialog->y);
    ASSERT_TRUE(m_server->WaitLine("INFO-SITE EXPRESS", 60s))
        << "the express text did not reach the site; see " << KeepPicture(m_x->GrabScreen(), "web-express-not-sent.png");
    EXPECT_EQ(m_server->line(), "INFO-SITE EXPRESS 1 600000");
    const std::filesystem::path file = m_root.path() / "SelfTemp" / "600000.txt";
    const auto until = testing_support::DeadlineAfter(60s);
    while (ReadFile(file) != "express 600000" && std::chrono::steady_clock::now() < until && !m_program->Ended())
        m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
    EXPECT_EQ(ReadFile(file), "express 600000") << file;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
