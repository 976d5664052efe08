// The web dialog in the running program: a link of the bar's page naming
// command 30021 opens it on its account form.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsLinkRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; }

class WebDialogTest : public VirtualScreenTest {};

TEST_F(WebDialogTest, ABarLinkToItsCommandOpensTheAccountForm)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    const std::filesystem::path face = root.path() / "Face" / "1";
    std::filesystem::create_directories(face);
    std::ofstream(face / "top.htm") << "<html><body style=\"margin:0;background:#000\"><a href=\"top&工具条&30021\" "
                                       "style=\"display:block;width:400px;height:40px;background:#FF0000\">web</a>"
                                       "</body></html>";
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    const QImage bar = GrabUntil(
        program, [](const QImage& s) { return ShowsBoard(s) && CountIn(s, QRect(0, 0, 1280, 200), IsLinkRed) > 5000; },
        60s);
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 1280; ++x)
            if (IsLinkRed(bar.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 5000) << "the bar's page shows its link; see " << KeepPicture(bar, "web-dialog-bar.png");
    m_x->Click(window->id, static_cast<int>(sx / n) - window->x, static_cast<int>(sy / n) - window->y);

    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(program, "网页", 30s);
    ASSERT_TRUE(dialog) << "no web dialog; see " << KeepPicture(m_x->GrabScreen(), "web-dialog-none.png");
    // The form's light page with its dark labels fills the dialog.
    const QRect face2(dialog->x + 10, dialog->y + 40, dialog->width - 20, dialog->height - 60);
    const QImage form = Save(GrabUntil(
                                 program,
                                 [&](const QImage& s) {
                                     return CountIn(s, face2, [](QRgb c) { return Luminance(c) > 200; }) >
                                                face2.width() * face2.height() / 2 &&
                                            CountIn(s, face2, [](QRgb c) { return Luminance(c) < 80; }) > 300;
                                 },
                                 30s),
                             "web-dialog-form.png");
    EXPECT_GT(CountIn(form, face2, [](QRgb c) { return Luminance(c) < 80; }), 300) << "the account form's text";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
