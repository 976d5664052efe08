// Two blocks combined in the running program: 工具 → 板块组合计算 opens the
// calculator; each 选择组合 picks a block in the block manager, 开始计算
// lists the union, and 加到板块 appends it to the block chosen there,
// each stock once.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

bool Dark(QRgb c) { return Luminance(c) < 90; }

// The 8-byte records of a block file after its 888.
std::vector<std::string> Codes(const std::string& file)
{
    std::vector<std::string> codes;
    for (size_t at = 4; at + 8 <= file.size(); at += 8)
        codes.push_back(file.substr(at + 2, 6));
    return codes;
}

class BlockCombinationTest : public RunningProgramTest {
protected:
    // A point of a dialog given in template units: across from the left,
    // up from the bottom, below a caption of any height.
    static QPoint At(const XSession::Window& dialog, int templateWidth, int x, int fromBottom)
    {
        const double unit = dialog.width / static_cast<double>(templateWidth);
        return {static_cast<int>(x * unit), dialog.height - static_cast<int>(fromBottom * unit)};
    }
    void ClickAt(const XSession::Window& dialog, QPoint p) { Click(dialog, p.x(), p.y()); }
    bool WaitGone(unsigned long id)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const std::vector<XSession::Window> windows = m_x->WindowsOf(m_program->pid());
            if (std::none_of(windows.begin(), windows.end(), [id](const XSession::Window& w) { return w.id == id; }))
                return true;
            m_x->GrabScreen();
        }
        return false;
    }
    // 工具 → 板块组合计算; the calculator's window.
    std::optional<XSession::Window> OpenCalculator()
    {
        for (int attempt = 0; attempt < 3 && !m_program->Ended(); ++attempt) {
            const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, 3);
            if (!menu)
                continue;
            const QImage shown = GrabUntil(
                *m_program, [&](const QImage& s) { return LineOf(s, *menu, "板块组合计算", true).has_value(); }, 20s);
            const std::optional<int> line = LineOf(shown, *menu, "板块组合计算", true);
            if (!line) {
                KeepPicture(shown, "combination-tools-menu.png");
                m_x->PressKey(menu->id, XK_Escape);
                continue;
            }
            Click(*menu, menu->width / 2, *line - menu->y);
            return m_x->WaitForWindowTitled(*m_program, "板块组合计算", 30s);
        }
        return std::nullopt;
    }
    // The block manager under the caption, its block `downs` rows below the
    // first chosen, then 确定; true when the manager closed.
    bool ChooseBlock(const std::string& caption, int downs, const std::string& picture)
    {
        const std::optional<XSession::Window> manager = m_x->WaitForWindowTitled(*m_program, caption, 30s);
        if (!manager) {
            ADD_FAILURE() << "no block manager " << caption << "; see "
                          << KeepPicture(m_x->GrabScreen(), picture + "-none.png");
            return false;
        }
        // The block list's first row (template 101..226 across, from 7 down of 209).
        ClickAt(*manager, At(*manager, 370, 120, 209 - 12));
        for (int i = 0; i < downs; ++i)
            m_x->PressKey(manager->id, XK_Down);
        Save(m_x->GrabScreen(), picture + ".png");
        ClickAt(*manager, At(*manager, 370, 264, 209 - 195));
        return WaitGone(manager->id);
    }
};

TEST_F(BlockCombinationTest, TheUnionOfTwoBlocksIsAddedToTheChosenBlockOnce)
{
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    // 自选板块 {A, B, C} and 乙 {B, D}: the user blocks in that order.
    const fs::path blocks = m_root.path() / "Block";
    WriteBlockFile(blocks / "自选板块.blk", {{0x1101, "600000"}, {0x1101, "600519"}, {0x1101, "600036"}});
    WriteBlockFile(blocks / "乙.blk", {{0x1101, "600519"}, {0x1201, "000001"}});
    std::ofstream(blocks / "UsrDefblock.def") << "[自定义板块]\r\n自选板块=-\r\n乙=\r\n";
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "the program did not show its board";

    const std::optional<XSession::Window> calculator = OpenCalculator();
    ASSERT_TRUE(calculator) << "工具 → 板块组合计算 opened no calculator; see "
                            << KeepPicture(m_x->GrabScreen(), "combination-none.png");
    // 选择组合1: 自选板块, the first block; 选择组合2: 乙, the next.
    ClickAt(*calculator, At(*calculator, 250, 34, 230 - 14));
    ASSERT_TRUE(ChooseBlock("选择板块...", 0, "combination-first"));
    ClickAt(*calculator, At(*calculator, 250, 34, 230 - 32));
    ASSERT_TRUE(ChooseBlock("选择板块...", 1, "combination-second"));

    // 开始计算 with the first operation, 并集: four stocks.
    ClickAt(*calculator, At(*calculator, 250, 125, 230 - 51));
    const QRect label(calculator->x + 4, calculator->y + calculator->height - static_cast<int>(170 * calculator->width / 250.0) - 8,
                      calculator->width * 7 / 10, 2 * kGlyphCellHeight);
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"计算结果:共", "4", "只股票"});
    const auto counted = [&](const QImage& s) {
        for (int y = label.top(); y < label.bottom(); ++y) {
            const std::string text = ReadLine(s, QRect(label.left(), y, label.width(), kGlyphCellHeight), &Dark, glyphs);
            if (text.find("计算结果:共") != std::string::npos && text.find("4") != std::string::npos &&
                text.find("只股票") != std::string::npos)
                return true;
        }
        return false;
    };
    const QImage result = GrabUntil(*m_program, counted, 30s);
    Save(result, "combination-union.png");
    EXPECT_TRUE(counted(result)) << "the union does not count four stocks";

    // 加到板块 into 自选板块, the first block of 保存到板块...: D joins A, B, C.
    ClickAt(*calculator, At(*calculator, 250, 214, 230 - 101));
    ASSERT_TRUE(ChooseBlock("保存到板块...", 0, "combination-target"));
    const std::vector<std::string> expected{"600000", "600519", "600036", "000001"};
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Codes(ReadFile(blocks / "自选板块.blk")) != expected && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    EXPECT_EQ(Codes(ReadFile(blocks / "自选板块.blk")), expected);
    EXPECT_EQ(Codes(ReadFile(blocks / "乙.blk")), (std::vector<std::string>{"600519", "000001"}));
    m_x->PressKey(calculator->id, XK_Escape);
}

}  // namespace
