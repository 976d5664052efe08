// Block analysis in the running program: the 公式 menu's 板块分析 (or a
// link of the bar under the menu, the tool bar table's "any other number",
// here command 30018) opens the formula library's 板块分析 window over the
// program's block classes. Its
// column file holds one analysis column whose name has a blank; 开始分析
// has the program compute the column's formula for every stock of the
// class, the window aggregates per block and fills the column, and on
// closing it writes the column back with its name whole. A column added
// with a formula made on the spot (新建指标) takes that formula's name.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* kColumnFile = "[均 线 差]\n;MACD\n1-0\n";

// The first codes of a market's day files in the demo data.
std::vector<std::string> Codes(const std::string& root, const char* market, size_t count)
{
    std::vector<std::string> codes;
    for (const auto& file : fs::directory_iterator(fs::path(root) / "data" / market / "day")) {
        const std::string code = file.path().stem().string();
        if (code.size() == 6 && std::all_of(code.begin(), code.end(), ::isdigit) && code[0] != '0' + 9)
            codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    codes.resize(std::min(codes.size(), count));
    return codes;
}

class BlockAnalysisTest : public ProgramScreenTest {};

constexpr int kFormulaMenu = 4;         // 报价, 分析, 资讯, 工具, 公式
constexpr int kBlockAnalysisEntry = 7;  // its seventh entry

// The program's block statistics run the formula value scan over every
// stock of the class and read its rows: the column's values per block.
TEST_F(BlockAnalysisTest, TheMenuOpensTheWindowAndAStartedAnalysisFillsTheColumnPerBlock)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    // Two blocks of the demo's stocks, and the column.
    const fs::path blocks = fs::path(root.str()) / "Block";
    fs::create_directories(blocks);
    std::vector<std::pair<uint16_t, std::string>> shanghai;
    for (const std::string& code : Codes(root.str(), "国内股票-上证证券", 3))
        if (code[0] == '6')
            shanghai.emplace_back(0x1101, code);
    ASSERT_FALSE(shanghai.empty());
    WriteBlockFile(blocks / "甲板块.blk", shanghai);
    WriteBlockFile(blocks / "乙板块.blk", {shanghai.front()});
    const fs::path settings = fs::path(root.str()) / "Setting";
    fs::create_directories(settings);
    std::ofstream(settings / "blockanalyse.def", std::ios::binary) << kColumnFile;

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, kBlockAnalysisEntry))
        << "no 公式 menu; see " << KeepPicture(m_x->GrabScreen(), "block-analysis-no-menu.png");
    std::optional<XSession::Window> analysis = m_x->WaitForWindowTitled(*program, "板块分析 ", 60s);
    ASSERT_TRUE(analysis) << "no block analysis; see " << KeepPicture(m_x->GrabScreen(), "block-analysis-none.png");

    // Where the window's own layout puts things: 10-pixel margins, the list
    // from 40 pixels down, the buttons (as large as the template's 50 x 14)
    // in a row at the bottom right.
    const double scale = static_cast<double>(analysis->width) / 400;
    const int caption = std::max(0, analysis->height - static_cast<int>(250 * scale + 0.5));
    const int bw = static_cast<int>(50 * scale + 0.5);
    const int bh = static_cast<int>(14 * scale + 0.5);
    const QRect valueCells(analysis->x + 10 + 140 + 4, analysis->y + caption + 40 + 22, 62, 60);
    const auto dark = [](QRgb c) { return qGray(c) < 90; };
    // The list stands painted: white behind the block names, their ink on it.
    const auto named = [&](const QImage& s) {
        const QRect names(analysis->x + 14, valueCells.top(), 120, valueCells.height());
        const int white = CountIn(s, names, [](QRgb c) { return qGray(c) > 240; });
        return white > names.width() * names.height() / 2 && CountIn(s, names, dark) > 30;
    };
    const QImage opened = GrabUntil(*program, named, 30s);
    Save(opened, "block-analysis-open.png");
    ASSERT_TRUE(named(opened)) << "no blocks listed; see " << KeepPicture(opened, "block-analysis-no-rows.png");
    EXPECT_LT(CountIn(opened, valueCells, dark), 5) << "values before any calculation";

    const int startX = analysis->width - 10 - bw - 10 - bw - 5 - bw - 5 - bw / 2;
    const int startY = analysis->height - 10 - bh / 2;
    Click(*analysis, startX, startY);
    const auto filled = [&](const QImage& s) { return CountIn(s, valueCells, dark) > 30; };
    const QImage computed = GrabUntil(*program, filled, 90s);
    Save(computed, "block-analysis-computed.png");
    EXPECT_TRUE(filled(computed)) << "no values; see " << KeepPicture(computed, "block-analysis-no-values.png");

    // 关闭 writes the column file, name whole.
    Click(*analysis, analysis->width - 10 - bw / 2, startY);
    const auto analysisOpen = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(program->pid()))
            if (w.title == "板块分析 ")
                return true;
        return false;
    };
    GrabUntil(*program, [&](const QImage&) { return !analysisOpen(); }, 30s);
    ASSERT_FALSE(analysisOpen()) << "the window stayed open";
    std::ifstream file(settings / "blockanalyse.def", std::ios::binary);
    const std::string written =
        DecodeFileText(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    EXPECT_NE(written.find("[均 线 差]"), std::string::npos) << written;
    EXPECT_NE(written.find("MACD"), std::string::npos) << written;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 公式 -> 板块分析 -> 增加项目 -> 选择指标: the column editor asks the formula
// library for its indicator picker, which opens over it captioned with the
// editor's own words ("选择指标!") and lists the formulas; the one chosen
// there becomes the column's formula.
TEST_F(BlockAnalysisTest, PickingAnIndicatorForANewColumnOpensThePickerWithItsCaption)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, kBlockAnalysisEntry))
        << "no 公式 menu; see " << KeepPicture(m_x->GrabScreen(), "block-pick-no-menu.png");
    std::optional<XSession::Window> analysis = m_x->WaitForWindowTitled(*program, "板块分析 ", 60s);
    ASSERT_TRUE(analysis) << "no block analysis; see " << KeepPicture(m_x->GrabScreen(), "block-pick-none.png");
    const double scale = static_cast<double>(analysis->width) / 400;
    const int bw = static_cast<int>(50 * scale + 0.5);
    const int bh = static_cast<int>(14 * scale + 0.5);
    Click(*analysis, analysis->width - 10 - bw - 10 - bw - 5 - bw / 2, analysis->height - 10 - bh / 2);

    std::optional<XSession::Window> item = m_x->WaitForWindowTitled(*program, "增加项目", 30s);
    ASSERT_TRUE(item) << "no column editor; see " << KeepPicture(m_x->GrabScreen(), "block-pick-no-editor.png");
    ASSERT_TRUE(m_x->WaitForFocus(*program, item->id, 30s)) << "the column editor does not get the keyboard";
    // Where the editor's template (230 x 110) puts things, below its caption.
    const double s = static_cast<double>(item->width) / 230;
    const int caption = std::max(0, item->height - static_cast<int>(110 * s + 0.5));
    const auto at = [&](double dx, double dy) {
        return QPoint(static_cast<int>(dx * s + 0.5), caption + static_cast<int>(dy * s + 0.5));
    };
    const QImage before = m_x->GrabScreen();
    const QPoint pick = at(173 + 25, 7 + 7);
    Click(*item, pick.x(), pick.y());

    std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*program, "选择指标!", 30s);
    ASSERT_TRUE(picker) << "no indicator picker (the program " << (program->Ended() ? "ended" : "runs")
                        << "); see " << KeepPicture(m_x->GrabScreen(), "block-pick-no-picker.png");
    // The formula tree down its left side (the template's 135 x 190 tab at 5, 5
    // of 320 x 200) stands painted: white with the formulas' names on it.
    const double ps = static_cast<double>(picker->width) / 320;
    const int pcaption = std::max(0, picker->height - static_cast<int>(200 * ps + 0.5));
    const QRect tree(picker->x + static_cast<int>(12 * ps), picker->y + pcaption + static_cast<int>(30 * ps),
                     static_cast<int>(115 * ps), static_cast<int>(150 * ps));
    // The picker itself stands there: most of its area is no longer what was
    // on the screen before it came.
    const QRect face(picker->x, picker->y, picker->width, picker->height);
    const auto changed = [&](const QImage& shot) {
        int differing = 0;
        for (int y = face.top(); y <= face.bottom(); y += 2)
            for (int x = face.left(); x <= face.right(); x += 2)
                if (before.valid(x, y) && shot.valid(x, y) && before.pixel(x, y) != shot.pixel(x, y))
                    ++differing;
        return differing > face.width() * face.height() / 4 / 3;
    };
    const auto listed = [&](const QImage& shot) {
        return changed(shot) &&
               CountIn(shot, tree, [](QRgb c) { return qGray(c) > 240; }) > tree.width() * tree.height() / 3 &&
               CountIn(shot, tree, [](QRgb c) { return qGray(c) < 90; }) > 30;
    };
    const QImage shown = GrabUntil(*program, listed, 30s);
    Save(shown, "block-pick-picker.png");
    EXPECT_TRUE(listed(shown)) << "no formulas listed; see " << KeepPicture(shown, "block-pick-empty.png");

    // 确定 takes the formula the picker shows selected; the editor names it.
    const int okX = static_cast<int>((213 + 24) * ps + 0.5);
    const int okY = pcaption + static_cast<int>((178 + 7) * ps + 0.5);
    Click(*picker, okX, okY);
    const auto pickerOpen = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(program->pid()))
            if (w.title == "选择指标!")
                return true;
        return false;
    };
    GrabUntil(*program, [&](const QImage&) { return !pickerOpen(); }, 30s);
    ASSERT_FALSE(pickerOpen()) << "确定 left the picker open; see " << KeepPicture(m_x->GrabScreen(), "block-pick-stays.png");
    const QPoint name = at(55, 27);
    const QRect formulaName(item->x + name.x(), item->y + name.y(), static_cast<int>(110 * s), static_cast<int>(10 * s));
    const auto named = [&](const QImage& shot) { return CountIn(shot, formulaName, [](QRgb c) { return qGray(c) < 90; }) > 10; };
    const QImage chosen = GrabUntil(*program, named, 30s);
    Save(chosen, "block-pick-chosen.png");
    EXPECT_TRUE(named(chosen)) << "the editor names no formula; see " << KeepPicture(chosen, "block-pick-unnamed.png");
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 增加项目 opens the column editor; its 新建指标 opens the formula editor on
// a new technical indicator, and the one saved there becomes the column's
// formula: 确定 is enabled with it and the column file names it.
TEST_F(BlockAnalysisTest, AFormulaMadeFromTheColumnEditorBecomesTheColumnsFormula)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path face = fs::path(root.str()) / "Face" / "1" / "top.htm";
    fs::create_directories(face.parent_path());
    std::ofstream(face, std::ios::binary) << OneLinkTopPage(30018);
    const fs::path settings = fs::path(root.str()) / "Setting";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage board = GrabUntil(*program, [&](const QImage& s) { return OneLinkCentre(s, *window).has_value(); }, 60s);
    const std::optional<QPoint> link = OneLinkCentre(board, *window);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "block-column-no-link.png");
    Click(*window, link->x() - window->x, link->y() - window->y);
    std::optional<XSession::Window> analysis = m_x->WaitForWindowTitled(*program, "板块分析 ", 60s);
    ASSERT_TRUE(analysis) << "no block analysis; see " << KeepPicture(m_x->GrabScreen(), "block-column-none.png");
    const double scale = static_cast<double>(analysis->width) / 400;
    const int bw = static_cast<int>(50 * scale + 0.5);
    const int bh = static_cast<int>(14 * scale + 0.5);
    Click(*analysis, analysis->width - 10 - bw - 10 - bw - 5 - bw / 2, analysis->height - 10 - bh / 2);

    std::optional<XSession::Window> item = m_x->WaitForWindowTitled(*program, "增加项目", 30s);
    ASSERT_TRUE(item) << "no column editor; see " << KeepPicture(m_x->GrabScreen(), "block-column-no-editor.png");
    const auto at = [](const XSession::Window& w, int templateWidth, int templateHeight, double dx, double dy) {
        const double s = static_cast<double>(w.width) / templateWidth;
        const int caption = std::max(0, w.height - static_cast<int>(templateHeight * s + 0.5));
        return QPoint(static_cast<int>(dx * s + 0.5), caption + static_cast<int>(dy * s + 0.5));
    };
    XTestKeyboard keys(m_xvfb->name());
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(m_x->WaitForFocus(*program, item->id, 30s)) << "the column editor does not get the keyboard";
    QPoint p = at(*item, 230, 110, 110, 13);
    Click(*item, p.x(), p.y());
    keys.Type("AVG");
    keys.Sync();
    p = at(*item, 230, 110, 198, 32);
    Click(*item, p.x(), p.y());

    std::optional<XSession::Window> editor = m_x->WaitForWindowTitled(*program, "技术指标-新建", 30s);
    ASSERT_TRUE(editor) << "no formula editor; see " << KeepPicture(m_x->GrabScreen(), "block-column-no-formula-editor.png");
    ASSERT_TRUE(m_x->WaitForFocus(*program, editor->id, 30s)) << "the formula editor does not get the keyboard";
    p = at(*editor, 338, 230, 81, 12);
    Click(*editor, p.x(), p.y());
    keys.Type("MYCLOSE");
    keys.Sync();
    Click(*editor, editor->width / 2, editor->height * 3 / 4);
    keys.Type("X:CLOSE;");
    keys.Sync();
    Save(m_x->GrabScreen(), "block-column-formula.png");
    // 保存, where the editor's own layout puts it (below its menu bar).
    Click(*editor, 450, 143);
    const auto editorOpen = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(program->pid()))
            if (w.title == "技术指标-新建")
                return true;
        return false;
    };
    GrabUntil(*program, [&](const QImage&) { return !editorOpen(); }, 30s);
    ASSERT_FALSE(editorOpen()) << "保存 did not close the editor; see "
                               << KeepPicture(m_x->GrabScreen(), "block-column-editor-stays.png");

    // The column editor names the formula; 确定 takes the column.
    Save(m_x->GrabScreen(), "block-column-named.png");
    p = at(*item, 230, 110, 140, 96);
    Click(*item, p.x(), p.y());
    const auto titled = [&](const char* title) {
        for (const XSession::Window& w : m_x->WindowsOf(program->pid()))
            if (w.title == title)
                return true;
        return false;
    };
    GrabUntil(*program, [&](const QImage&) { return !titled("增加项目"); }, 30s);
    ASSERT_FALSE(titled("增加项目")) << "确定 was not enabled; see " << KeepPicture(m_x->GrabScreen(), "block-column-no-ok.png");
    // A click that comes while the item dialog is still going away can be
    // lost: 关闭 again while the window stands.
    for (int i = 0; i < 4 && titled("板块分析 "); ++i) {
        Click(*analysis, analysis->width - 10 - bw / 2, analysis->height - 10 - bh / 2);
        GrabUntil(*program, [&](const QImage&) { return !titled("板块分析 "); }, 10s);
    }
    ASSERT_FALSE(titled("板块分析 ")) << "关闭 did not close the window; see "
                                       << KeepPicture(m_x->GrabScreen(), "block-column-stays.png");
    // The columns are written as the window goes, which may be after it has
    // left the screen.
    std::string written;
    const auto hasColumn = [&] {
        std::ifstream file(settings / "blockanalyse.def", std::ios::binary);
        written = DecodeFileText(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
        return written.find("[AVG]\n;MYCLOSE\n") != std::string::npos;
    };
    GrabUntil(*program, [&](const QImage&) { return hasColumn(); }, 30s);
    EXPECT_TRUE(hasColumn()) << written;
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
