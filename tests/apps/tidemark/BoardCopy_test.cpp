// Copying a row of the running program's quote board: a click picks the
// row, Ctrl+C puts its cell texts on the desktop's clipboard, where another
// program reads them as text.

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <regex>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

namespace {

using namespace e2e;

// The board's third data row on a 1280 x 1024 screen, in its name column.
constexpr int kRowX = 200;
constexpr int kRowY = 170;

class BoardCopyTest : public VirtualScreenTest {};

TEST_F(BoardCopyTest, CtrlCPutsTheClickedRowOnTheDesktopClipboard)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    QImage screen = GrabUntil(program, [](const QImage& s) { return PriceInk(s) > 400; }, 30s);
    ASSERT_GT(PriceInk(screen), 400) << "no prices on the board";

    const std::string text = CopyBoardRow(program, *window, kRowX, kRowY);
    const std::string picture = testing_support::PicturePath("board-copied-row.png");
    m_x->GrabScreen().save(QString::fromStdString(picture));
    ASSERT_NE(text.find('\t'), std::string::npos) << "no row on the clipboard: \"" << text << "\"; see " << picture;

    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one row: " << text;
    const std::vector<std::string> fields = SplitTabs(text);
    EXPECT_GE(fields.size(), 5u) << text;
    const auto has = [&](const std::regex& pattern) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const std::string& f) { return std::regex_match(f, pattern); });
    };
    EXPECT_TRUE(has(std::regex("[036][0-9]{5}"))) << "the row's code in " << text;
    EXPECT_TRUE(has(std::regex(R"([ +-]?[0-9]+\.[0-9]{2})"))) << "a price in " << text;
    // The name, in Chinese, as the board shows it.
    EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
        return !f.empty() && static_cast<unsigned char>(f[0]) >= 0xE0;
    })) << "the row's name in " << text;
}

}  // namespace
