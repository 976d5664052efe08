// 资讯录入 in the running program for a user the information service gave
// no publishing rights: he is told so, no publishing dialog opens, and the
// program goes on.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// Checks the refusal by reading pixels: the test opens the 资讯 menu, finds and clicks the row 资讯录入,
// then looks for 权限 in the box titled 提示. LineOf serves both windows, matching rendered glyphs
// against a screen grab. It returns the middle of the matching line as a screen y, or nullopt when
// no line holds the text.
std::optional<int> LineOf(const QImage& s, const XSession::Window& popup, const char* text)
{
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
    // The band slides down one pixel at a time because the height at which a line starts is not
    // known; a window no taller than one glyph cell is never read.
    for (int y = popup.y; y + kGlyphCellHeight < popup.y + popup.height; ++y) {
        const QRect band(popup.x + 4, y, popup.width - 8, kGlyphCellHeight);
        // Dark ink is tried first, then light, so a row drawn light on dark is found too. The
        // unary plus turns both lambdas into the one pointer type the list needs.
        for (bool (*ink)(QRgb) : {+[](QRgb c) { return Luminance(c) < 90; }, +[](QRgb c) { return Luminance(c) > 230; }})
            if (ReadLine(s, band, ink, glyphs).find(text) != std::string::npos)
                return y + kGlyphCellHeight / 2;
    }
    return std::nullopt;
}

class InfoSendRightsTest : public ProgramScreenTest {};

}  // namespace

TEST_F(InfoSendRightsTest, AUserWithoutPublishingRightsIsToldSoAndGetsNoDialog)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::optional<Process> program;
    const std::optional<XSession::Window> window =
        Start(program, root.str(), +[](const QImage& s) { return MenuTitleCentre(s, 2).has_value(); });
    ASSERT_TRUE(window);
    SetGlyphDisplay(m_xvfb->name());
    std::optional<XSession::Window> menu;
    std::optional<int> line;
    for (int attempt = 0; attempt < 3 && !line && !program->Ended(); ++attempt) {
        menu = OpenMenu(*program, *window, 2);
        ASSERT_TRUE(menu) << "资讯 did not open";
        const QImage shown =
            GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "资讯录入").has_value(); }, 20s);
        // Read again from the returned picture, since the wait can also end without the row; the
        // loop then opens the menu anew.
        line = LineOf(shown, *menu, "资讯录入");
        if (!line)
            KeepPicture(shown, "info-send-menu.png");
    }
    ASSERT_TRUE(line) << "资讯 lists no 资讯录入";
    // The row's y is on the screen and the click is relative to the menu: a row at 148 in a menu
    // at 100 is clicked at 48.
    Click(*menu, menu->width / 2, *line - menu->y);

    const std::optional<XSession::Window> told = m_x->WaitForWindowTitled(*program, "提示", 30s);
    ASSERT_TRUE(told) << KeepPicture(m_x->GrabScreen(), "info-send-not-told.png");
    // The box says why.
    const QImage shown =
        GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *told, "权限").has_value(); }, 20s);
    KeepPicture(shown, "info-send-no-rights.png");
    EXPECT_TRUE(LineOf(shown, *told, "权限")) << "the box does not name the rights";
    // rfind from position 0 matches only titles that begin with 资讯录入.
    for (const XSession::Window& w : m_x->WindowsOf(program->pid()))
        EXPECT_EQ(w.title.rfind("资讯录入", 0), std::string::npos) << "a publishing dialog opened: " << w.title;
    m_x->PressKey(told->id, XK_Return);
    ASSERT_FALSE(program->Ended());
}
