// The system settings' common indicator page in the running program:
// 工具 → 系统设置 opens the sheet, a click on its tab shows 定义常用指标, whose
// left list holds the demo root's technical indicators.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <optional>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool Dark(QRgb c) { return Luminance(c) < 100; }

const std::vector<Glyph>& PageGlyphs()
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"所有指标", "外部程序", "定义常用"});
    return glyphs;
}

// The middle of where the area shows the text (dark on light), or nullopt.
std::optional<QPoint> TextAt(const QImage& s, const QRect& area, const char* text)
{
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom(); ++y) {
        if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), &Dark, PageGlyphs()).find(text) ==
            std::string::npos)
            continue;
        int left = area.left();
        while (left < area.right() &&
               ReadLine(s, QRect(left + 1, y, area.right() - left - 1, kGlyphCellHeight), &Dark, PageGlyphs())
                       .find(text) != std::string::npos)
            ++left;
        return QPoint(left + 24, y + kGlyphCellHeight / 2);
    }
    return std::nullopt;
}

class SettingsPagesTest : public ProgramScreenTest {
protected:
    // The screen once the sheet stops changing (bounded).
    QImage Settled(Process& program, const XSession::Window& sheet)
    {
        const QRect area(sheet.x, sheet.y, sheet.width, sheet.height);
        QImage last = m_x->GrabScreen();
        return GrabUntil(program, [&](const QImage& s) {
            const bool same = s.copy(area) == last.copy(area);
            last = s;
            return same;
        }, 10s);
    }
};

TEST_F(SettingsPagesTest, TheCommonIndicatorPageStandsInTheSystemSettings)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::optional<Process> program;
    const std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window);

    // 工具 → 系统设置(&S)..., the eighth item from the top (the tools below it grow).
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    const std::optional<XSession::Window> tools = OpenMenu(*program, *window, 3);
    ASSERT_TRUE(tools) << "工具 did not open";
    for (int down = 0; down < 8; ++down)
        m_x->PressKey(tools->id, XK_Down);
    m_x->PressKey(tools->id, XK_Return);
    const std::optional<XSession::Window> sheet = WaitForPopup(*program, before, 30s, 300);
    ASSERT_TRUE(sheet) << "系统设置 did not open";
    const QRect area(sheet->x, sheet->y, sheet->width, sheet->height);
    const auto shows = [&](const char* text) {
        return [&area, text](const QImage& s) { return !FindLineWith(s, area, text, &Dark, PageGlyphs()).empty(); };
    };

    // Tabs are clicked by their texts; the strip scrolls to show the chosen
    // one, so the next comes into view.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const auto clickTab = [&](const char* text) {
        const QImage before = Settled(*program, *sheet);
        const std::optional<QPoint> tab = TextAt(before, QRect(area.left(), area.top() + 20, area.width(), 40), text);
        if (!tab)
            return false;
        mouse.Click(tab->x(), tab->y());
        GrabUntil(*program, [&](const QImage& s) { return s.copy(area) != before.copy(area); }, 20s);
        return true;
    };
    ASSERT_TRUE(clickTab("外部程序")) << "no 外部程序 tab; see " << KeepPicture(m_x->GrabScreen(), "settings-tabs.png");
    ASSERT_TRUE(clickTab("定义常用")) << "no 定义常用指标 tab; see " << KeepPicture(m_x->GrabScreen(), "settings-tabs.png");
    const QImage common = Save(GrabUntil(*program, shows("所有指标"), 30s), "settings-common-indicators.png");
    const std::optional<QPoint> label = TextAt(common, area, "所有指标");
    ASSERT_TRUE(label) << "no 定义常用指标 page";
    // Below the label, the list of the formula table's indicators: rows of text.
    const QRect list(label->x() - 40, label->y() + 12, 150, 120);
    EXPECT_GT(CountIn(common, list, &Dark), 200) << "the indicators are listed";
    // On the right, those the formula library marks as common.
    const QRect chosen(label->x() + 220, label->y() + 12, 120, 60);
    EXPECT_GT(CountIn(common, chosen, &Dark), 100) << "the common indicators are listed";

    m_x->PressKey(sheet->id, XK_Escape);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
