// Blocks made from the board in the running program: Ctrl+Z on a row opens
// the block manager, where a new block takes the row's stock; Ctrl+R then
// lists that block among the stock's blocks, and a double click on it shows
// the block as a board.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The first data row of the board, in its name column.
constexpr int kFirstRowX = 200;
constexpr int kFirstRowY = 130;

class BlockMembershipTest : public RunningProgramTest {
protected:
    std::optional<XSession::Window> NewBlockFromFirstRow(const std::string& typed);
    std::string Block(const std::string& name) { return ReadFile(m_root.path() / "Block" / (name + ".blk")); }
    // A window of the program whose title holds the text, waited for.
    std::optional<XSession::Window> WaitForTitleWith(const std::string& text)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                if (w.title.find(text) != std::string::npos)
                    return w;
            m_x->GrabScreen();
        }
        return std::nullopt;
    }
    // Ctrl and the key in the main window, Ctrl held until the window the
    // key opens stands: the program reads the key's state when it takes it.
    template <class Wait>
    auto ControlKey(unsigned long key, Wait wait)
    {
        m_x->PressKeyWith(m_window->id, XK_Control_L, key);
        auto opened = wait();
        m_x->ReleaseModifier(m_window->id, XK_Control_L);
        return opened;
    }
};

// The block manager opened on the board's first row with Ctrl+Z, 新建板块
// pressed and the name typed and taken; the manager.
std::optional<XSession::Window> BlockMembershipTest::NewBlockFromFirstRow(const std::string& typed)
{
    Click(*m_window, kFirstRowX - m_window->x, kFirstRowY - m_window->y);
    std::optional<XSession::Window> manager =
        ControlKey(XK_z, [&] { return m_x->WaitForWindowTitled(*m_program, "添加到板块...", 30s); });
    EXPECT_TRUE(manager) << "Ctrl+Z opened no block manager; see "
                         << KeepPicture(m_x->GrabScreen(), "membership-no-manager.png");
    if (!manager)
        return std::nullopt;
    // 新建板块: the first button of the column right of the lists (template
    // units 233..295 of 370 across, 42..56 of 209 down, under the caption).
    const double unit = manager->width / 370.0;
    Click(*manager, static_cast<int>(264 * unit), manager->height - static_cast<int>((209 - 49) * unit));
    const std::optional<XSession::Window> name = m_x->WaitForWindowTitled(*m_program, "新建板块", 30s);
    EXPECT_TRUE(name) << "新建板块 asked for no name; see " << KeepPicture(m_x->GrabScreen(), "membership-no-name.png");
    if (!name)
        return std::nullopt;
    // The offered text stands selected: typing replaces it.
    Type(name->id, typed);
    m_x->PressKey(name->id, XK_Return);
    return manager;
}

// A block named with a dot ("ST.概念" is one the servers send) is a block
// like any other: its extension is what follows the last dot.
class BlockMembershipNames : public BlockMembershipTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BlockMembershipNames, ABlockMadeFromABoardRowIsAmongTheRowsBlocksAndShowsAsABoard)
{
    const std::string blockName = GetParam();
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "the program did not show its board";
    const std::optional<XSession::Window> manager = NewBlockFromFirstRow(blockName);
    ASSERT_TRUE(manager);
    const std::filesystem::path file = m_root.path() / "Block" / (blockName + ".blk");
    auto deadline = testing_support::DeadlineAfter(30s);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    ASSERT_TRUE(std::filesystem::exists(file)) << "no block file for the new block";
    Save(m_x->GrabScreen(), "membership-new-block.png");
    // OK puts the board row's stock into the new block, which is selected.
    m_x->PressKey(manager->id, XK_Return);
    deadline = testing_support::DeadlineAfter(30s);
    while (Block(blockName).size() != 12 && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    ASSERT_EQ(Block(blockName).size(), 12u) << "888 and the row's stock";
    const std::string code = Block(blockName).substr(6, 6);

    const std::optional<XSession::Window> membership =
        ControlKey(XK_r, [&] { return WaitForTitleWith("(" + code + ")所属板块"); });
    ASSERT_TRUE(membership) << "Ctrl+R showed no blocks of " << code << "; see "
                            << KeepPicture(m_x->GrabScreen(), "membership-none.png");
    // The list's first row, under its header: the new block and its count.
    const QRect firstRow(membership->x + 15, membership->y + 50, 120, 12);
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const QImage listed =
        GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, firstRow, dark) > 10; }, 30s);
    Save(listed, "membership-window.png");
    ASSERT_GT(CountIn(listed, firstRow, dark), 10) << "the window lists no block";

    // A double click on the block shows it as a board: one row, the stock's.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(firstRow.x() + 20, firstRow.center().y(), 2);
    const QRect firstBoardRow(100, 128, 200, 16);
    const QRect secondBoardRow(100, 150, 200, 14);
    const auto bright = [](QRgb c) { return Luminance(c) > 120; };
    const auto oneRow = [&](const QImage& s) {
        return CountIn(s, firstBoardRow, bright) > 20 && CountIn(s, secondBoardRow, bright) == 0;
    };
    const QImage board = GrabUntil(*m_program, oneRow, 30s);
    Save(board, "membership-block-board.png");
    EXPECT_TRUE(oneRow(board)) << "the block of one stock is not shown as a board";
}

INSTANTIATE_TEST_SUITE_P(Names, BlockMembershipNames, ::testing::Values("mine", "st.gn"));

// A name the file system refuses makes no block: the user is told, and no
// file is written anywhere, least of all outside the block folder.
TEST_F(BlockMembershipTest, ABlockWhoseFileCannotBeMadeIsRefusedWithAMessage)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "the program did not show its board";
    ASSERT_TRUE(NewBlockFromFirstRow("../out"));
    const std::optional<XSession::Window> message = m_x->WaitForWindowTitled(*m_program, "提示", 30s);
    ASSERT_TRUE(message) << "the refused block went by without a word; see "
                         << KeepPicture(m_x->GrabScreen(), "membership-refused-name.png");
    const QRect box(message->x, message->y, message->width, message->height);
    SetGlyphDisplay(m_xvfb->name());
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"板块文件无法建立"});
    const auto dark = [](QRgb c) { return Luminance(c) < 90; };
    const auto told = [&](const QImage& s) { return !FindLineWith(s, box, "板块文件无法建立", dark, glyphs).empty(); };
    const QImage shown = GrabUntil(*m_program, told, 30s);
    EXPECT_TRUE(told(shown)) << "the message does not say why; see " << KeepPicture(shown, "membership-refused-name.png");
    Save(shown, "membership-refused-name.png");
    m_x->PressKey(message->id, XK_Return);
    EXPECT_FALSE(std::filesystem::exists(m_root.path() / "out.blk")) << "a block file was written outside its folder";
    EXPECT_EQ(ReadFile(m_root.path() / "Block" / "UsrDefblock.def").find("out"), std::string::npos)
        << "the refused block was catalogued";
}

}  // namespace
