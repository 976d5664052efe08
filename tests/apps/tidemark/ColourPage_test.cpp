// The colour and font pages of the system settings in the running program:
// the drop palette and the line-style dialog a colour row opens, the font
// page's schemes, and the scheme buttons that keep them.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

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

class ColourPageTest : public ProgramScreenTest {
protected:
    // 工具's item `downs` steps down: the system settings it opens, once painted.
    std::optional<XSession::Window> OpenSettings(Process& program, const XSession::Window& window, int downs)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        if (!ChooseMenuEntry(program, window, 3, downs))
            return std::nullopt;
        return WaitForPopup(program, before, 30s, 300);
    }
};

bool Dark(QRgb c) { return Luminance(c) < 100; }
bool IsPurple(QRgb c) { return qRed(c) == 128 && qGreen(c) == 0 && qBlue(c) == 128; }

// The vertical runs of the colour down the column, as (top, bottom) pairs.
std::vector<std::pair<int, int>> Runs(const QImage& s, int x, int top, int bottom, QRgb colour)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = top; y <= bottom; ++y) {
        if (s.pixel(x, y) != colour)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

// The colour list's first box: the first run of at least 40 pixels of the
// colour in the area, at its top left.
std::optional<QPoint> FirstBox(const QImage& s, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(), run = 0; x <= area.right(); ++x) {
            run = s.pixel(x, y) == colour ? run + 1 : 0;
            if (run == 40)
                return QPoint(x - 39, y);
        }
    return std::nullopt;
}

// A click on a colour row's box opens the drop palette at it: a cell
// chosen there is the colour, which the board takes at once and 保存方案
// writes into the scheme; a row with a line style offers 设置线条风格...,
// whose pen style 保存方案 writes too.
TEST_F(ColourPageTest, ThePalettesColourAndLineStyleReachTheBoardAndTheScheme)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    // The scheme in use is the demo's 深海蓝.
    root.write("Setting/windowstyle.ini", "[页面风格]\r\n配色模板=深海蓝\r\n");
    std::optional<Process> program;
    const std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window);
    // 工具 → 系统设置(&S)..., the eighth item: the sheet opens on 色彩设置,
    // on the scheme in use (深海蓝): 背景 navy first, and 横线, 竖线 and
    // 图形边框线 (rows 12, 13 and 16) blue.
    const std::optional<XSession::Window> sheet = OpenSettings(*program, *window, 8);
    ASSERT_TRUE(sheet) << "系统设置 did not open";
    const QRect area(sheet->x, sheet->y, sheet->width, sheet->height);
    const QRgb navy = qRgb(0, 0, 128), blue = qRgb(0, 0, 160);
    const auto listed = [&](const QImage& s) {
        const std::optional<QPoint> first = FirstBox(s, area, navy);
        return first && Runs(s, first->x() + 20, first->y(), area.bottom(), blue).size() >= 3;
    };
    const QImage page = Save(GrabUntil(*program, listed, 30s), "colour-palette-page.png");
    ASSERT_TRUE(listed(page)) << "the colour rows are not listed; see colour-palette-page.png";
    const QPoint first = *FirstBox(page, area, navy);
    const int column = first.x() + 20;
    const auto background = Runs(page, column, first.y(), area.bottom(), navy).front();
    const auto frameLine = Runs(page, column, first.y(), area.bottom(), blue)[2];
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    // The palette's popup, once it stands painted.
    const auto openPalette = [&](QPoint box) -> std::optional<XSession::Window> {
        mouse.Click(box.x(), box.y());
        const std::optional<XSession::Window> palette = m_x->WaitForWindowTitled(*program, "CFODropColorPaletteWnd", 30s);
        if (!palette)
            return std::nullopt;
        const QRect r(palette->x, palette->y, palette->width, palette->height);
        // The white cell at its top left and the black one at its bottom left.
        const auto painted = [&](const QImage& s) {
            return s.pixel(r.left() + 20, r.top() + 27) == qRgb(255, 255, 255) &&
                   s.pixel(r.left() + 20, r.top() + 160) == qRgb(0, 0, 0);
        };
        return painted(GrabUntil(*program, painted, 30s)) ? palette : std::nullopt;
    };

    // 固定文本's name first (no palette), then 背景's box: the palette.
    mouse.Click(column + 100, background.second + 10);
    GrabUntil(*program, [&](const QImage& s) { return s.copy(area) != page.copy(area); }, 10s);
    const std::optional<XSession::Window> palette = openPalette(QPoint(column, (background.first + background.second) / 2));
    ASSERT_TRUE(palette) << "no palette at 背景's box; see " << KeepPicture(m_x->GrabScreen(), "colour-palette-none.png");
    Save(m_x->GrabScreen(), "colour-palette-open.png");
    // The purple cell (128,0,128): row 4, column 7 of the 8 x 6 grid in
    // (2,14)-(298,174).
    mouse.Click(palette->x + 2 + 37 * 7 + 18, palette->y + 120 + 13);
    const QRect board(20, 400, 1000, 300);
    const auto purpleBoard = [&](const QImage& s) { return CountIn(s, board, &IsPurple) > board.width() * board.height() / 3; };
    const QImage recoloured = Save(GrabUntil(*program, purpleBoard, 30s), "colour-palette-board.png");
    EXPECT_TRUE(purpleBoard(recoloured)) << "the board did not take the colour; see colour-palette-board.png";

    // 图形边框线 carries a line style: 设置线条风格... (the left half of the
    // palette's button row) opens its dialog, where the style goes from solid to dashed.
    const std::optional<XSession::Window> styled = openPalette(QPoint(column, (frameLine.first + frameLine.second) / 2));
    ASSERT_TRUE(styled) << "no palette at 图形边框线's box; see " << KeepPicture(m_x->GrabScreen(), "colour-palette-none2.png");
    Save(m_x->GrabScreen(), "colour-palette-line-style-row.png");
    mouse.Click(styled->x + 76, styled->y + styled->height - 11);
    const std::optional<XSession::Window> lineStyle = m_x->WaitForWindowTitled(*program, "设置线条风格", 30s);
    ASSERT_TRUE(lineStyle) << "no 设置线条风格; see " << KeepPicture(m_x->GrabScreen(), "colour-palette-no-style.png");
    // The keys go to the dialog, whose first control, the style list, has
    // the focus: solid, dotted, then dashed (pen style 1).
    for (unsigned long key : {XK_Down, XK_Down})
        m_x->PressKey(lineStyle->id, key);
    Save(m_x->GrabScreen(), "colour-palette-style-dialog.png");
    m_x->PressKey(lineStyle->id, XK_Return);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (m_x->WaitForWindowTitled(*program, "设置线条风格", 100ms) && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();

    // 保存方案 (Alt+S) writes the shown scheme with both.
    const std::string scheme = (fs::path(root.str()) / "Setting" / "ColorTempl.cfg").string();
    const auto saved = [&] {
        const std::string text = ReadFile(scheme);
        return text.find("=1;4;-1;0;8388736") != std::string::npos &&
               text.find("1;21;1;1;") != std::string::npos;
    };
    m_x->PressKeyWith(sheet->id, XK_Alt_L, XK_s);
    m_x->ReleaseModifier(sheet->id, XK_Alt_L);
    GrabUntil(*program, [&](const QImage&) { return saved(); }, 30s);
    EXPECT_TRUE(saved()) << ReadFile(scheme);
    m_x->PressKey(sheet->id, XK_Escape);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 工具 → 字体设置... opens the settings on the font page: the next scheme
// chosen in its list is applied to the board at once and becomes the font
// template; 另存为 keeps the fonts under a typed name, and 删除方案 takes
// that scheme out of the file again; 确定 then leaves the scheme the list
// names as it was stored.
TEST_F(ColourPageTest, TheFontPageAppliesSavesAndDeletesFontSchemes)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    const std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window);
    const QImage board = m_x->GrabScreen();
    // 字体设置..., the ninth item of 工具.
    const std::optional<XSession::Window> sheet = OpenSettings(*program, *window, 9);
    ASSERT_TRUE(sheet) << "字体设置 did not open";
    const QRect area(sheet->x, sheet->y, sheet->width, sheet->height);
    Save(GrabUntil(*program, [&](const QImage& s) { return Differing(board, s, area) > area.width() * area.height() / 2; }, 30s),
         "font-page.png");

    // The scheme list has the focus: 标准字体 first, then 特大字体, whose
    // larger texts move the board's rows left of the sheet.
    const QRect rows(0, 100, sheet->x, 600);
    const QImage before = m_x->GrabScreen();
    m_x->PressKey(sheet->id, XK_Down);
    const auto larger = [&](const QImage& s) { return Differing(before, s, rows) > 2000; };
    const QImage after = Save(GrabUntil(*program, larger, 30s), "font-page-larger.png");
    EXPECT_TRUE(larger(after)) << "the board kept its fonts; see font-page-larger.png";
    const fs::path setting = fs::path(root.str()) / "Setting";
    const auto templated = [&] { return ReadFile(setting / "windowstyle.ini").find("字体模板=特大字体") != std::string::npos; };
    GrabUntil(*program, [&](const QImage&) { return templated(); }, 30s);
    EXPECT_TRUE(templated()) << "the chosen scheme is not the font template";

    // 另存为(&A): the typed name becomes a scheme of the fonts shown.
    const auto section = [&](const std::string& name) {
        const std::string text = ReadFile(setting / "FontTempl.cfg");
        const size_t at = text.find("[" + name + "]");
        return at == std::string::npos ? std::string() : text.substr(at, text.find("\n[", at + 1) - at);
    };
    std::vector<XSession::Window> open = m_x->WindowsOf(program->pid());
    m_x->PressKeyWith(sheet->id, XK_Alt_L, XK_a);
    m_x->ReleaseModifier(sheet->id, XK_Alt_L);
    const std::optional<XSession::Window> input = WaitForPopup(*program, open, 30s);
    ASSERT_TRUE(input) << "另存为 asked no name; see " << KeepPicture(m_x->GrabScreen(), "font-page-no-input.png");
    Save(m_x->GrabScreen(), "font-page-save-as.png");
    Type(input->id, "e2efont");
    m_x->PressKey(input->id, XK_Return);
    GrabUntil(*program, [&](const QImage&) { return section("e2efont").find("=2;2005;") != std::string::npos; }, 30s);
    const std::string saved = section("e2efont");
    EXPECT_NE(saved.find("=2;2005;-20;"), std::string::npos) << "the scheme does not hold the larger fonts:\n" << saved;

    // 删除方案(&D), answered 是: the scheme leaves the file.
    open = m_x->WindowsOf(program->pid());
    m_x->PressKeyWith(sheet->id, XK_Alt_L, XK_d);
    m_x->ReleaseModifier(sheet->id, XK_Alt_L);
    const std::optional<XSession::Window> question = WaitForPopup(*program, open, 30s);
    ASSERT_TRUE(question) << "删除方案 asked nothing; see " << KeepPicture(m_x->GrabScreen(), "font-page-no-question.png");
    Save(m_x->GrabScreen(), "font-page-delete.png");
    m_x->PressKeyWith(question->id, XK_Alt_L, XK_y);
    m_x->ReleaseModifier(question->id, XK_Alt_L);
    GrabUntil(*program, [&](const QImage&) { return section("e2efont").empty(); }, 30s);
    EXPECT_TRUE(section("e2efont").empty()) << "删除方案 left the scheme";
    EXPECT_FALSE(section("特大字体").empty()) << "删除方案 took another scheme";

    // 确定 with 标准字体 now first in the list: the larger fonts shown do
    // not replace it.
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"确定"});
    const QRect foot(sheet->x, sheet->y + sheet->height - 40, sheet->width, 40);
    const QImage shown = GrabUntil(*program, [&](const QImage& s) {
        return FindTextCentre(s, foot, "确定", &Dark, glyphs).has_value();
    }, 30s);
    const std::optional<QPoint> ok = FindTextCentre(shown, foot, "确定", &Dark, glyphs);
    ASSERT_TRUE(ok) << "no 确定; see " << KeepPicture(shown, "font-page-no-ok.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(ok->x(), ok->y());
    const auto closed = [&](const QImage&) { return m_x->WindowsOf(program->pid()).size() == 1; };
    GrabUntil(*program, closed, 30s);
    EXPECT_NE(section("标准字体").find("=2;2005;-16;"), std::string::npos) << section("标准字体");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
