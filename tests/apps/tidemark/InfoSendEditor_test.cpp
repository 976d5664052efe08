// 资讯录入 in the running program: chosen from the 资讯 menu, the publishing
// dialog shows the formatting tool bar over the HTML editor, which takes the
// text the user types, with no error box.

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
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

std::optional<int> LineOf(const QImage& s, const XSession::Window& popup, const char* text)
{
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
    for (int y = popup.y; y + kGlyphCellHeight < popup.y + popup.height; ++y) {
        const QRect band(popup.x + 4, y, popup.width - 8, kGlyphCellHeight);
        for (bool (*ink)(QRgb) : {+[](QRgb c) { return Luminance(c) < 90; }, +[](QRgb c) { return Luminance(c) > 230; }})
            if (ReadLine(s, band, ink, glyphs).find(text) != std::string::npos)
                return y + kGlyphCellHeight / 2;
    }
    return std::nullopt;
}

class InfoSendEditorTest : public ProgramScreenTest {};

}  // namespace

TEST_F(InfoSendEditorTest, TheInformationMenuOpensThePublishingEditorWhichTakesTypedText)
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
        const QImage shown = GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "资讯录入").has_value(); }, 20s);
        line = LineOf(shown, *menu, "资讯录入");
        if (!line)
            KeepPicture(shown, "infosend-menu.png");
    }
    ASSERT_TRUE(line) << "资讯 lists no 资讯录入";
    Click(*menu, menu->width / 2, *line - menu->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "资讯录入", 60s);
    ASSERT_TRUE(dialog) << KeepPicture(m_x->GrabScreen(), "infosend-no-dialog.png");

    // The editor fills the left part of the dialog below its tool bar: a
    // click there puts the caret into it, and typed text shows there.
    const int editX = dialog->width * 30 / 100;
    const int editY = dialog->height * 40 / 100;
    const QRect editor(dialog->x + dialog->width * 2 / 100, dialog->y + dialog->height * 28 / 100, dialog->width * 70 / 100,
                       dialog->height * 50 / 100);
    auto ink = [&](const QImage& s) { return CountIn(s, editor, [](QRgb c) { return Luminance(c) < 80; }); };
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    const int before = ink(m_x->GrabScreen());
    std::optional<QImage> typed;
    for (int attempt = 0; attempt < 5 && !typed && !program->Ended(); ++attempt) {
        Click(*dialog, editX, editY);
        keys.Type("Hello");
        const QImage shown = GrabUntil(*program, [&](const QImage& s) { return ink(s) > before + 40; }, 20s);
        if (ink(shown) > before + 40)
            typed = shown;
    }
    ASSERT_TRUE(typed) << KeepPicture(m_x->GrabScreen(), "infosend-no-text.png");
    KeepPicture(*typed, "infosend-editor.png");
    EXPECT_FALSE(m_x->WaitForWindowTitled(*program, "Error", 2s)) << "no error box: " << KeepPicture(m_x->GrabScreen(), "infosend-error.png");
    ASSERT_FALSE(program->Ended());
}
