// Combined conditions in the running program: from the 条件选股 link's
// 综合选股, the group 组合条件 and 新建组合 open the combined-condition
// editor; 新增条件 picks the demo's screening formula XGJY in the condition
// picker; the list, named, joins the tree and Union.exp, and running it
// screens the market into the block 条件选股.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

class CombinedConditionsTest : public ProgramScreenTest {
protected:
    // Alt and a letter: the dialog's mnemonic.
    void Mnemonic(const XSession::Window& window, char letter)
    {
        m_x->PressKeyWith(window.id, XK_Alt_L, static_cast<unsigned long>(letter));
        m_x->ReleaseModifier(window.id, XK_Alt_L);
    }
    // A window newly painted over what the screen showed before: most of
    // its face changed.
    QImage WaitPainted(Process& program, const XSession::Window& window, const QImage& before,
                       const std::string& picture)
    {
        const QRect face(window.x, window.y, window.width, window.height);
        const auto changed = [&](const QImage& s) {
            int n = 0;
            for (int y = face.top(); y <= face.bottom() && y < s.height() && y < before.height(); ++y)
                for (int x = face.left(); x <= face.right() && x < s.width() && x < before.width(); ++x)
                    n += s.pixel(x, y) != before.pixel(x, y);
            return n;
        };
        const QImage shown = GrabUntil(program, [&](const QImage& s) { return changed(s) > face.width() * face.height() / 4; }, 30s);
        Save(shown, picture);
        return shown;
    }
};

TEST_F(CombinedConditionsTest, ANewCombinedConditionIsSavedAndScreensTheMarket)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    const fs::path unionFile = fs::path(root.str()) / "Setting" / "Union.exp";
    const fs::path block = fs::path(root.str()) / "Block" / "条件选股.blk";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage shown =
        GrabUntil(*program, [&](const QImage& s) { return PageLinks(s, PageRows(s, *window)).size() == kTopPageLinks; }, 60s);
    const std::vector<int> rows = PageRows(shown, *window);
    const std::vector<Span> links = PageLinks(shown, rows);
    ASSERT_EQ(links.size(), kTopPageLinks) << "see " << KeepPicture(shown, "combined-no-links.png");
    Click(*window, links[kTopPageScreeningLink].centre() - window->x, (rows.front() + rows.back()) / 2 - window->y);
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "综合选股", 30s);
    ASSERT_TRUE(dialog) << "no screening dialog; see " << KeepPicture(m_x->GrabScreen(), "combined-link.png");
    const QImage screening = WaitPainted(*program, *dialog, shown, "combined-screening.png");

    // The last root is the fundamental group; above it stands 组合条件.
    for (unsigned long key : {XK_End, XK_Up})
        m_x->PressKey(dialog->id, key);
    Mnemonic(*dialog, 'n');
    const std::optional<XSession::Window> editor = m_x->WaitForWindowTitled(*program, "组合条件", 30s);
    ASSERT_TRUE(editor) << "新建组合 opened no editor; see " << KeepPicture(m_x->GrabScreen(), "combined-no-editor.png");
    const QImage editorShown = WaitPainted(*program, *editor, screening, "combined-editor-new.png");
    // The name comes first; then 新增条件 opens the picker.
    Type(editor->id, "xgjy");
    Mnemonic(*editor, 'n');
    const std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*program, "选择条件", 30s);
    ASSERT_TRUE(picker) << "新增条件 opened no picker; see " << KeepPicture(m_x->GrabScreen(), "combined-no-picker.png");
    // In the picker's tree: from the fundamental group up past 五彩Ｋ线 to
    // 条件选股, opened, and its formula XGJY.
    for (unsigned long key : {XK_End, XK_Up, XK_Up, XK_Right, XK_Down})
        m_x->PressKey(picker->id, key);
    const QImage pickerShown = WaitPainted(*program, *picker, editorShown, "combined-picker.png");
    m_x->PressKey(picker->id, XK_Return);

    // Back in the editor, the condition stands under its union; Enter confirms.
    const QImage filled = WaitPainted(*program, *picker, pickerShown, "combined-editor-filled.png");
    m_x->PressKey(editor->id, XK_Return);

    // The list is written at once, with its name, the union and the condition.
    std::string bytes;
    const QImage described = GrabUntil(
        *program,
        [&](const QImage&) {
            bytes = ReadFile(unionFile);
            return bytes.find("xgjy") != std::string::npos;
        },
        30s);
    Save(described, "combined-described.png");
    ASSERT_GE(bytes.size(), 8u) << "no Union.exp; see " << KeepPicture(described, "combined-no-file.png");
    int32_t count = 0, version = 0;
    std::memcpy(&count, bytes.data(), 4);
    std::memcpy(&version, bytes.data() + 4, 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(version, 100001001);
    // The header's text "组合条件" (a length byte, its 8 bytes), then the entry's
    // present byte and the list's name.
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(bytes[8], 8);
    EXPECT_EQ(bytes.substr(9, 8), "\xD7\xE9\xBA\xCF\xCC\xF5\xBC\xFE") << "组合条件 in the archive's GBK";
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes.substr(18, 5), "\x04xgjy");
    EXPECT_NE(bytes.find("\x04XGJY", 23), std::string::npos) << "the condition's formula is not in the list";

    // Running the selected list screens the market (the settings come
    // first in a process) and hands the block to the board.
    fs::remove(block);
    m_x->PressKey(dialog->id, XK_Return);
    const std::optional<XSession::Window> settings = m_x->WaitForWindowTitled(*program, "设置", 30s);
    ASSERT_TRUE(settings) << "see " << KeepPicture(m_x->GrabScreen(), "combined-no-settings.png");
    m_x->PressKey(settings->id, XK_Return);
    std::string blockBytes;
    const QImage after = GrabUntil(
        *program,
        [&](const QImage&) {
            blockBytes = ReadFile(block);
            const std::vector<XSession::Window> open = m_x->WindowsOf(program->pid());
            const bool closed = std::none_of(open.begin(), open.end(),
                                             [](const XSession::Window& w) { return w.title == "综合选股"; });
            return blockBytes.size() > 4 && closed;
        },
        90s);
    Save(after, "combined-screened.png");
    ASSERT_GT(blockBytes.size(), 4u) << "no block 条件选股; see " << KeepPicture(after, "combined-no-block.png");
    int32_t magic = 0;
    std::memcpy(&magic, blockBytes.data(), 4);
    EXPECT_EQ(magic, 888);
    EXPECT_EQ((blockBytes.size() - 4) % 8, 0u);

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
