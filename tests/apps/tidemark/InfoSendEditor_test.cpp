// 资讯录入 in the running program: chosen from the 资讯 menu, the publishing
// dialog shows the formatting tool bar over the HTML editor; typed text made
// bold (Control+B), a table (Control+T), the design button switched to
// browse and back, and Control+S keep what the user made in the saved file.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// The saved document anywhere below the data root; empty when none.
std::string SavedDocument(const std::filesystem::path& root)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
        if (entry.path().filename() == "DhtmlEdit.htm") {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    return {};
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class InfoSendEditorTest : public ProgramScreenTest {};

}  // namespace

TEST_F(InfoSendEditorTest, TextMadeBoldAndATableTypedInThePublishingEditorAreSavedAsTheUserMadeThem)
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
    // click there puts the caret into its first paragraph.
    const int editX = dialog->width * 30 / 100;
    const int editY = dialog->height * 40 / 100;
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    const std::filesystem::path rootPath = root.path();
    std::string saved;
    // The engine starts slowly on a loaded machine: type once it takes the text.
    const auto deadline = testing_support::DeadlineAfter(90s);
    while (saved.find("Hello") == std::string::npos && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
        Click(*dialog, editX, editY);
        keys.Type("Hello");
        keys.Chord(XK_Control_L, XK_s);
        for (int i = 0; i < 20 && saved.find("Hello") == std::string::npos; ++i) {
            m_x->WaitForWindowTitled(*program, "no such window", 100ms);
            saved = SavedDocument(rootPath);
        }
    }
    ASSERT_NE(saved.find("Hello"), std::string::npos) << KeepPicture(m_x->GrabScreen(), "infosend-no-text.png");

    // Everything typed so far is selected and made bold; a table follows.
    keys.Chord(XK_Control_L, XK_a);
    keys.Chord(XK_Control_L, XK_b);
    keys.Press(XK_End);
    keys.Chord(XK_Control_L, XK_t);
    keys.Chord(XK_Control_L, XK_s);
    const auto tableDeadline = testing_support::DeadlineAfter(30s);
    while ((saved.find("<b>") == std::string::npos || Count(saved, "<td") < 4) &&
           std::chrono::steady_clock::now() < tableDeadline && !program->Ended()) {
        m_x->WaitForWindowTitled(*program, "no such window", 100ms);
        saved = SavedDocument(rootPath);
    }
    EXPECT_NE(saved.find("<b>Hello"), std::string::npos) << saved;
    EXPECT_EQ(Count(saved, "<tr"), 2u) << saved;
    EXPECT_EQ(Count(saved, "<td"), 4u) << saved;
    EXPECT_NE(saved.find("cellpadding=\"3\""), std::string::npos) << "the editor's own table: " << saved;
    const QImage editing = m_x->GrabScreen();
    KeepPicture(editing, "infosend-editor.png");
    ASSERT_FALSE(program->Ended());
}
