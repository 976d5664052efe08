// The sector report's block category in the running program: 选择股票分类
// of the report's menu opens 板块类型选择 on every block and the block
// catalogue's categories; the category chosen there is the report's range.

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
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

bool Dark(QRgb c) { return Luminance(c) < 90; }
// Text on the report's black.
bool Light(QRgb c) { return Luminance(c) > 150; }

const std::vector<Glyph>& Words()
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"选择股票分类", "行业板块", "地区板块"});
    return glyphs;
}

// Where the word stands in the area: the centre of its first match.
std::optional<QPoint> Find(const QImage& s, const QRect& area, const std::string& word)
{
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom() && y + kGlyphCellHeight <= s.height(); ++y) {
        if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), &Dark, Words()).find(word) ==
            std::string::npos)
            continue;
        // Ink the glyphs do not know is passed over, so the line reads as
        // starting with the word from anywhere left of it: the last such
        // start is the word's.
        std::optional<int> start;
        for (int x = area.left(); x < area.right(); ++x) {
            if (ReadLine(s, QRect(x, y, area.right() - x, kGlyphCellHeight), &Dark, Words()).rfind(word, 0) == 0)
                start = x;
            else if (start)
                break;
        }
        if (start)
            return QPoint(*start + 20, y + kGlyphCellHeight / 2);
    }
    return std::nullopt;
}

QRect Area(const XSession::Window& w) { return QRect(w.x, w.y, w.width, w.height); }

// The report's first two rows under the page's control bar and the report's
// header, in their name column.
const QRect kFirstRow(30, 154, 200, 14);
const QRect kSecondRow(30, 175, 200, 14);

class BlockTypeDialogTest : public RunningProgramTest {};

TEST_F(BlockTypeDialogTest, TheSectorReportsCategoryItemOffersTheCataloguesCategories)
{
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 20));
    const fs::path blocks = m_root.path() / "Block";
    WriteBlockFile(blocks / "银行板块.blk", {{0x1101, "600000"}, {0x1201, "000001"}});
    WriteBlockFile(blocks / "上海板块.blk", {{0x1101, "600000"}, {0x1101, "600519"}});
    std::ofstream(blocks / "block.def") << "[行业板块]\r\n银行板块=\r\n[地区板块]\r\n上海板块=\r\n";
    // The report loads the hot blocks; a category shows those it names.
    std::ofstream(blocks / "UsrDefHot.def") << "[热门板块定义]\r\n银行板块=\r\n上海板块=\r\n";
    const fs::path face = m_root.path() / "Face" / "1" / "top.htm";
    fs::create_directories(face.parent_path());
    std::ofstream(face, std::ios::binary) << OneLinkTopPage(3006);
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "the program did not show its board";
    const QImage board =
        GrabUntil(*m_program, [&](const QImage& s) { return OneLinkCentre(s, *m_window).has_value(); }, 60s);
    const std::optional<QPoint> link = OneLinkCentre(board, *m_window);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "block-type-no-link.png");
    Click(*m_window, link->x() - m_window->x, link->y() - m_window->y);
    // The hot blocks' rows, 自选板块 among them.
    const auto rows = [&](const QImage& s) { return CountIn(s, kSecondRow, &Light) > 20; };
    const QImage hot = GrabUntil(*m_program, rows, 60s);
    ASSERT_TRUE(rows(hot)) << "the sector report shows no rows; see " << KeepPicture(hot, "block-type-no-report.png");

    // The report's menu, until it offers 选择股票分类 (the board's menu may
    // still come while the report opens).
    std::optional<XSession::Window> dialog;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!dialog && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        m_x->RightClick(m_window->id, 400, 300);
        const std::optional<XSession::Window> menu = WaitForPopup(*m_program, {*m_window}, 5s);
        if (!menu)
            continue;
        const QImage shown = GrabUntil(
            *m_program, [&](const QImage& s) { return Find(s, Area(*menu), "选择股票分类").has_value(); }, 5s);
        Save(shown, "block-type-menu.png");
        const std::optional<QPoint> item = Find(shown, Area(*menu), "选择股票分类");
        if (!item) {
            m_x->PressKey(menu->id, XK_Escape);
            continue;
        }
        Click(*menu, item->x() - menu->x, item->y() - menu->y);
        dialog = m_x->WaitForWindowTitled(*m_program, "板块类型选择", 10s);
    }
    ASSERT_TRUE(dialog) << "选择股票分类 opened no 板块类型选择; see "
                        << KeepPicture(m_x->GrabScreen(), "block-type-none.png");

    // Every block first and chosen (its item on the highlight, left of the
    // categories), then the catalogue's categories.
    const auto listed = [&](const QImage& s) {
        const std::optional<QPoint> industry = Find(s, Area(*dialog), "行业板块");
        return industry && Find(s, Area(*dialog), "地区板块") &&
               CountIn(s, QRect(dialog->x, industry->y() - 8, industry->x() - 20 - dialog->x, 16), &IsNavy) > 100;
    };
    const QImage offered = GrabUntil(*m_program, listed, 30s);
    Save(offered, "block-type-dialog.png");
    ASSERT_TRUE(listed(offered)) << "the categories are not offered after every block";
    const QPoint region = *Find(offered, Area(*dialog), "地区板块");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(region.x(), region.y(), 2);

    // The report lists the one hot block of 地区板块 (上海板块) in place of
    // every hot block.
    const auto oneRow = [&](const QImage& s) {
        return CountIn(s, kFirstRow, &Light) > 20 && CountIn(s, kSecondRow, &Light) == 0;
    };
    const QImage report = GrabUntil(*m_program, oneRow, 30s);
    Save(report, "block-type-chosen.png");
    EXPECT_TRUE(oneRow(report)) << "the report does not list the one block of 地区板块";
}

}  // namespace
