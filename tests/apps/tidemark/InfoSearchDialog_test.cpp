// 资讯检索 in the running program: chosen from the 资讯 menu, the words
// typed as "ABC+XYZ" and Return find the downloaded titles that hold both,
// which are kept in Search\ABC+XYZ.fav and shown in the information-mine
// browser.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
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

class InfoSearchDialogTest : public ProgramScreenTest {};

}  // namespace

TEST_F(InfoSearchDialogTest, TwoWordsTypedInTheSearchFindTheTitlesWithBothAndShowThemInTheBrowser)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    // A provider's downloaded lists: two titles hold both words, one only the first.
    {
        std::ofstream paths(root.str() + "Setting/infopath.ini", std::ios::binary | std::ios::app);
        paths << "\r\n[SEARCHP]\r\nSEARCHK=news.lst;x\r\n";
    }
    root.write("InfoData/SEARCHP/SEARCHK/day1.lst",
               TitleRecord(20240301, 93000, "ABC report XYZ") + TitleRecord(20240302, 93000, "ABC only"));
    root.write("InfoData/SEARCHP/SEARCHK/day2.lst", TitleRecord(20240303, 100000, "XYZ then ABC"));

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
            GrabUntil(*program, [&](const QImage& s) { return LineOf(s, *menu, "资讯检索").has_value(); }, 20s);
        line = LineOf(shown, *menu, "资讯检索");
        if (!line)
            KeepPicture(shown, "search-menu.png");
    }
    ASSERT_TRUE(line) << "资讯 lists no 资讯检索";
    Click(*menu, menu->width / 2, *line - menu->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "资讯检索", 30s);
    ASSERT_TRUE(dialog) << KeepPicture(m_x->GrabScreen(), "search-no-dialog.png");

    // The key words' box has the focus; Return is 开始检索.
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(m_x->WaitForFocus(*program, dialog->id, 30s)) << "the search dialog does not get the keyboard";
    keys.Type("ABC+XYZ");
    keys.Press(XK_Return);
    const std::filesystem::path result = root.path() / "InfoData" / "Search" / "ABC+XYZ.fav";
    const auto deadline = testing_support::DeadlineAfter(30s);
    std::error_code error;
    while ((!std::filesystem::exists(result, error) || std::filesystem::file_size(result, error) < 2 * 520) &&
           std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->WaitForWindowTitled(*program, "no such window", 100ms);
    ASSERT_TRUE(std::filesystem::exists(result)) << KeepPicture(m_x->GrabScreen(), "search-no-result.png");
    EXPECT_EQ(std::filesystem::file_size(result), 2u * 520) << "the two titles with both words";
    const std::optional<XSession::Window> browser = m_x->WaitForWindowTitled(*program, "资讯浏览", 30s);
    ASSERT_TRUE(browser) << KeepPicture(m_x->GrabScreen(), "search-no-browser.png");
    // The browser lists the two titles found: the chosen one highlighted,
    // the other in the list's yellow.
    const QImage shown =
        GrabUntil(*program, [&](const QImage& s) { return BrowserLinesAboveChosen(s, *browser) > 0; }, 20s);
    KeepPicture(shown, "search-browser.png");
    EXPECT_EQ(BrowserLinesAboveChosen(shown, *browser), 1) << "one title besides the chosen one";
    ASSERT_FALSE(program->Ended());
}
