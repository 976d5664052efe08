// Indicator and intelligent screening in the running program, each run from
// its entry of the main menu's 公式. 指标选股: the user picks an indicator of
// the demo's own (the day's body, close minus open) whose line the condition
// editor offers as "greater than 0", runs it, and the board shows the block
// 指标选股 with the stocks that closed above their open on the last day.
// 智能选股: the groups of IntelligentGroup.ini name two screening formulas;
// the batch runs over the market before the window shows, writes each
// formula's stocks into IntelligentSelect.ini, and the window's result grid
// lists the stocks of the formula picked in its list, with their quotes,
// sorts by a header and opens a row's chart.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Profile.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/apps/tidemark/ScreeningFixtures.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr int kFormulaMenu = 4;  // 报价, 分析, 资讯, 工具, 公式
// First of the tree's indicators, which it lists by name.
constexpr ScreeningFormula kDayBody{"ABODY", "实体", "X:CLOSE-OPEN;"};

// The stock codes of each section of an IntelligentSelect.ini: keys of
// the market type's four hex digits and the six code characters.
std::map<std::string, std::set<std::string>> SelectedBySection(const fs::path& path)
{
    std::map<std::string, std::set<std::string>> sections;
    std::istringstream lines(ReadFile(path));
    std::string line, section;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            sections[section];
        } else if (const size_t equals = line.find('='); equals >= 6 && equals != std::string::npos) {
            sections[section].insert(line.substr(equals - 6, 6));
        }
    }
    return sections;
}

bool IsDialogInk(QRgb c) { return Luminance(c) < 100; }

// Lines of light text in a grid of dark ground, below its header row: runs
// of inked pixel rows in its code column's place, a gap of a few blank rows
// inside a line not ending it.
int GridRowsWithText(const QImage& s, const QRect& grid)
{
    int rows = 0;
    int blank = 3;
    const int header = 22;
    for (int y = grid.top() + header; y < grid.bottom() && y < s.height(); ++y) {
        const QRect codes(grid.left() + 60, y, 70, 1);
        if (CountIn(s, codes, [](QRgb c) { return qGray(c) > 140; }) == 0) {
            ++blank;
            continue;
        }
        if (blank >= 3)
            ++rows;
        blank = 0;
    }
    return rows;
}

class ScreeningMenusTest : public StartBoardTest {
protected:
    // The window once it stands painted: mostly the light face of a dialog.
    QImage Painted(Process& program, const XSession::Window& dialog)
    {
        const QRect face(dialog.x, dialog.y, dialog.width, dialog.height);
        return GrabUntil(
            program,
            [&](const QImage& s) {
                return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 3;
            },
            30s);
    }

    // The program's window whose title starts with the text.
    std::optional<XSession::Window> Titled(Process& program, const std::string& title)
    {
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (w.title.rfind(title, 0) == 0 && w.width > 100)
                return w;
        return std::nullopt;
    }
    bool Open(Process& program, const std::string& title) { return Titled(program, title).has_value(); }
    std::optional<XSession::Window> WaitForTitled(Process& program, const std::string& title,
                                                  std::chrono::seconds limit)
    {
        GrabUntil(program, [&](const QImage&) { return Open(program, title); }, limit);
        return Titled(program, title);
    }

    // 指标选股 from the 公式 menu: the test's indicator (the day's body)
    // picked, its line greater than 0, and the run handed over.
    void RunDayBodyScreening(Process& program, const XSession::Window& window, const std::string& prefix)
    {
        ASSERT_TRUE(ChooseMenuEntry(program, window, kFormulaMenu, 4)) << "no 公式 menu";  // 指标选股
        const std::optional<XSession::Window> dialog = WaitForTitled(program, "指标选股", 30s);
        ASSERT_TRUE(dialog) << "指标选股 opened no dialog; see " << KeepPicture(m_x->GrabScreen(), prefix + "-none.png");
        Painted(program, *dialog);
        // The tree opens on 技术指标 unfolded: its first indicator is the test's.
        // A click on the tree's blank lower part gives it the keys.
        const DialogScale units{*dialog, 400, 236};
        const QPoint blank = units.At(70, 195);
        Click(*dialog, blank.x(), blank.y());
        // The condition editor shows once an indicator is picked: its line list,
        // right of the tree, then holds the line's name in dark ink. Keys the
        // tree missed before it had the focus are sent anew: Home and Down
        // always land on the first indicator.
        const QRect line = units.OnScreen(186, 7, 260, 17);
        const auto lineShown = [&](const QImage& s) { return CountIn(s, line, &IsDialogInk) > 10; };
        QImage picked;
        for (int attempt = 0; attempt < 4 && (picked.isNull() || !lineShown(picked)); ++attempt) {
            for (unsigned long key : {XK_Home, XK_Down})
                m_x->PressKey(dialog->id, key);
            picked = GrabUntil(program, lineShown, 15s);
        }
        Save(picked, prefix + "-dialog.png");
        ASSERT_GT(CountIn(picked, line, &IsDialogInk), 10)
            << "no indicator picked; see " << KeepPicture(picked, prefix + "-no-line.png");
        m_x->PressKey(dialog->id, XK_Return);
    }
};

TEST_F(ScreeningMenusTest, IndicatorScreeningRunsTheChosenLineAndTheBoardShowsItsHits)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    ASSERT_TRUE(AddTechnicalIndicator(root.str(), kDayBody));
    const std::set<std::string> expected = ExpectedHits(root.str());
    ASSERT_FALSE(expected.empty()) << "the demo's last day has no rising stock";
    const fs::path block = fs::path(root.str()) / "Block" / "指标选股.blk";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage before = GrabUntil(*program, &ShowsBoard, 30s);
    ASSERT_NO_FATAL_FAILURE(RunDayBodyScreening(*program, *window, "indicator"));

    // The dialog goes as the run is handed over; at the run's end the
    // program writes the block and shows it on the board.
    std::optional<std::vector<std::string>> written;
    const QImage done = GrabUntil(*program,
                                  [&](const QImage&) {
                                      written = BlockCodes(block);
                                      return written.has_value();
                                  },
                                  90s);
    ASSERT_TRUE(written) << "no block 指标选股 written; see " << KeepPicture(done, "indicator-no-block.png");
    EXPECT_EQ(std::set<std::string>(written->begin(), written->end()), expected);
    EXPECT_EQ(written->size(), expected.size()) << "a stock written twice";

    int top = -1;
    const auto shown = [&](const QImage& s) {
        top = BelowBoardHeader(s, *window, window->y + 40);
        return !Open(*program, "指标选股") && !Open(*program, "进行中") && top > 0 &&
               CodeColumnChanges(before, s, *window, top) > 100 &&
               BoardRowsWithText(s, *window, top) == static_cast<int>(expected.size());
    };
    const QImage board = GrabUntil(*program, shown, 60s);
    Save(board, "indicator-board.png");
    EXPECT_TRUE(shown(board)) << "the board does not show the " << expected.size() << " hits; see "
                              << KeepPicture(board, "indicator-board-rows.png");

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 指标选股 run over a report page (the ranking report of the bar under the
// menu): the page's grid becomes the screening result grid, which takes
// the run from the closing dialog and lists its hits, one numbered row
// each, with the summary "指标选股,共选中 N 个，选中率 R%。" in the page's
// bar. The board is left alone: no block 指标选股 is written for it. The
// grid rebuilt over another range runs the screening again.
TEST_F(ScreeningMenusTest, IndicatorScreeningOverAReportPageListsItsHitsInThePagesResultGridAndRebuildsThem)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    ASSERT_TRUE(AddTechnicalIndicator(root.str(), kDayBody));
    const std::set<std::string> expected = ExpectedHits(root.str());
    ASSERT_FALSE(expected.empty()) << "the demo's last day has no rising stock";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    SetGlyphDisplay(m_xvfb->name());
    std::vector<int> page;
    ASSERT_NO_FATAL_FAILURE(ClickDemoPageLink(*program, *window, 3007, "indicator-page-no-link.png", &page));

    // The report's bar under the page of the bar under the menu; template
    // units of the strip are 1.5 pixels across.
    const int top = page.back() + 12;
    const auto face = [](QRgb c) { return Luminance(c) > 180; };
    const QRect strip(window->x + 4, top, 900, 16);
    const auto atUnits = [&](double x) { return static_cast<int>(window->x + 2 + x * 1.5); };
    const QRect summary(atUnits(500), top - 6, window->x + window->width - 8 - atUnits(500), 28);
    const QImage report = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, strip, face) > 900 * 16 / 2; }, 60s);
    ASSERT_GT(CountIn(report, strip, face), 900 * 16 / 2) << "no report page; see "
                                                           << KeepPicture(report, "indicator-page-no-bar.png");
    ASSERT_NO_FATAL_FAILURE(RunDayBodyScreening(*program, *window, "indicator-page"));

    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"指标选股", ",", "共选中"});
    const auto summed = [&](const QImage& s) {
        return !FindLineWith(s, summary, "指标选股", &IsDialogInk, glyphs).empty();
    };
    // One numbered row a hit: the bands of light ink down the 序 column
    // below the header.
    const auto numbered = [&](const QImage& s) {
        int rows = 0;
        bool inBand = false;
        for (int y = top + 40; y < window->y + window->height - 100 && y < s.height(); ++y) {
            int lit = 0;
            for (int x = window->x + 8; x < window->x + 40; ++x)
                lit += Luminance(s.pixel(x, y)) > 150;
            rows += lit > 0 && !inBand;
            inBand = lit > 0;
        }
        return rows;
    };
    const auto listed = [&](const QImage& s) {
        return !Open(*program, "指标选股") && !Open(*program, "进行中") && summed(s) &&
               numbered(s) == static_cast<int>(expected.size());
    };
    const QImage shown = GrabUntil(*program, listed, 90s);
    Save(shown, "indicator-page-results.png");
    EXPECT_TRUE(summed(shown)) << "the bar does not sum up 指标选股; see "
                               << KeepPicture(shown, "indicator-page-no-summary.png");
    EXPECT_EQ(numbered(shown), static_cast<int>(expected.size()))
        << "see " << KeepPicture(shown, "indicator-page-rows.png");
    EXPECT_FALSE(fs::exists(fs::path(root.str()) / "Block" / "指标选股.blk")) << "the hits went to the board as well";

    // The bar's 日期 opens 设置更改; its 选择 the range picker, where the
    // user clears the ticks (Shift+A) and ticks 深证A股. Confirmed, the grid
    // is rebuilt over 深证A股 alone: it runs the indicator screening it
    // holds again (its dialog long gone) and lists the Shenzhen hits.
    std::set<std::string> shenzhen;
    for (const std::string& code : expected)
        if (code[0] == '0' || code[0] == '3')
            shenzhen.insert(code);
    ASSERT_FALSE(shenzhen.empty() || shenzhen.size() == expected.size()) << "the hits need both markets";
    std::optional<XSession::Window> settings;
    for (int attempt = 0; attempt < 3 && !settings && !program->Ended(); ++attempt) {
        Click(*window, atUnits(201) - window->x, top + 8 - window->y);  // 日期
        settings = m_x->WaitForWindowTitled(*program, "设置更改", 20s);
    }
    ASSERT_TRUE(settings) << "日期 opened no settings; see " << KeepPicture(m_x->GrabScreen(), "rebuild-no-settings.png");
    Painted(*program, *settings);
    const QPoint choose = DialogScale{*settings, 220, 118}.At(183, 65);
    Click(*settings, choose.x(), choose.y());  // 选择
    const std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*program, "选择范围", 30s);
    ASSERT_TRUE(picker) << "no range picker; see " << KeepPicture(m_x->GrabScreen(), "rebuild-no-picker.png");
    const QRect list(picker->x, picker->y, picker->width, picker->height);
    const std::vector<Glyph> words = Glyphs(Face("AR PL UMing CN", 12), {"上证A股", "深证A股", "深证指数", ","});
    // The picker's check list, white once painted. Until then the screen
    // there shows 设置更改 beneath, whose own line names the same markets:
    // a line read there is no line of the picker (a click at it would land
    // on the list's blank part).
    const QRect rows = DialogScale{*picker, 180, 200}.OnScreen(7, 7, 173, 157);
    const auto listPainted = [&](const QImage& s) {
        return CountIn(s, rows, [](QRgb c) { return Luminance(c) > 235; }) > rows.width() * rows.height() * 3 / 4;
    };
    // Whether the picker's line of the text shows ticked; nullopt while the
    // list is not painted or lacks the line.
    const auto tickOf = [&](const QImage& s, const char* text) -> std::optional<bool> {
        const std::optional<QPoint> at = listPainted(s) ? FindTextCentre(s, rows, text, &IsDialogInk, words) : std::nullopt;
        if (!at)
            return std::nullopt;
        return PickerLineTicked(s, list, at->y() - kGlyphCellHeight / 2);
    };
    const auto ticked = [&](const QImage& s, bool shanghai, bool shenzhen) {
        return tickOf(s, "上证A股") == shanghai && tickOf(s, "深证A股") == shenzhen;
    };
    // The picker opens on the grid's ranges, the screening's two markets.
    const QImage offered = GrabUntil(*program, [&](const QImage& s) { return ticked(s, true, true); }, 30s);
    ASSERT_TRUE(ticked(offered, true, true)) << "the picker does not tick the grid's markets; see "
                                             << KeepPicture(offered, "rebuild-picker-ticks.png");
    const std::optional<QPoint> wanted = FindTextCentre(offered, rows, "深证A股", &IsDialogInk, words);
    ASSERT_TRUE(wanted);
    // Shift+A clears the ticks, then a click ticks 深证A股 alone: each step
    // waits until the picker shows it taken. The key goes again while the
    // ticks stay: one sent before the picker took the keyboard went
    // elsewhere, and clearing twice clears no more.
    QImage clear;
    for (int attempt = 0; attempt < 4 && (clear.isNull() || !ticked(clear, false, false)) && !program->Ended();
         ++attempt) {
        m_x->PressKeyWith(picker->id, XK_Shift_L, XK_a);
        m_x->ReleaseModifier(picker->id, XK_Shift_L);
        clear = GrabUntil(*program, [&](const QImage& s) { return ticked(s, false, false); }, 15s);
    }
    ASSERT_TRUE(ticked(clear, false, false)) << "Shift+A does not clear the picker's ticks; see "
                                             << KeepPicture(clear, "rebuild-picker-not-cleared.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(list.left() + list.width() / 4, wanted->y());
    // The clicked line turns selected, light on navy: its box is read where
    // the line stood.
    const auto alone = [&](const QImage& s) {
        return tickOf(s, "上证A股") == false && PickerLineTicked(s, list, wanted->y() - kGlyphCellHeight / 2);
    };
    const QImage picked = GrabUntil(*program, alone, 30s);
    Save(picked, "rebuild-picker-ticked.png");
    ASSERT_TRUE(alone(picked)) << "the click does not tick 深证A股 alone; see "
                               << KeepPicture(picked, "rebuild-picker-click.png");
    // Return until the picker is gone: a key that comes while it is still
    // busy is lost.
    const auto confirm = [&](const std::string& title) {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !program->Ended()) {
            const std::optional<XSession::Window> open = Titled(*program, title);
            if (!open)
                return true;
            m_x->PressKey(open->id, XK_Return);
            GrabUntil(*program, [&](const QImage&) { return !Open(*program, title); }, 5s);
        }
        return !Open(*program, title);
    };
    ASSERT_TRUE(confirm("选择范围")) << "the picker does not close; see "
                                     << KeepPicture(m_x->GrabScreen(), "rebuild-picker-open.png");
    // 设置更改 runs the screening again as it closes: one Return.
    m_x->PressKey(settings->id, XK_Return);

    const QRect rangeText(atUnits(30), top - 6, atUnits(186) - atUnits(30), 28);
    const auto overShenzhen = [&](const QImage& s) {
        return !FindLineWith(s, rangeText, "深证A股", &IsDialogInk, words).empty() &&
               FindLineWith(s, rangeText, "上证A股", &IsDialogInk, words).empty();
    };
    const auto rebuilt = [&](const QImage& s) {
        return !Open(*program, "设置更改") && !Open(*program, "进行中") && summed(s) && overShenzhen(s) &&
               numbered(s) == static_cast<int>(shenzhen.size());
    };
    const QImage again = GrabUntil(*program, rebuilt, 90s);
    Save(again, "rebuild-results.png");
    EXPECT_EQ(numbered(again), static_cast<int>(shenzhen.size()))
        << "the rebuilt grid does not list the Shenzhen hits; see " << KeepPicture(again, "rebuild-rows.png");
    EXPECT_TRUE(summed(again)) << "see " << KeepPicture(again, "rebuild-no-summary.png");
    EXPECT_TRUE(overShenzhen(again)) << "the bar does not name 深证A股 alone; see "
                                     << KeepPicture(again, "rebuild-range.png");

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ScreeningMenusTest, IntelligentScreeningRunsItsGroupsFormulasAndListsEachOnesStocks)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    ASSERT_TRUE(WriteScreeningTree(root.str(), {kUpDay, kDownDay}));
    const std::set<std::string> rising = ExpectedHits(root.str());
    const std::set<std::string> falling = ExpectedHits(root.str(), &ClosedDown);
    ASSERT_FALSE(rising.empty() || falling.empty()) << "the demo's last day needs rising and falling stocks";
    // The test's group alone, in place of the demo's.
    const std::string groups = root.str() + "/Setting/IntelligentGroup.ini";
    fs::remove(groups);
    ASSERT_TRUE(::WritePrivateProfileStringA("形态", "UPDAY", "", groups.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringA("形态", "DOWNDAY", "", groups.c_str()));
    const fs::path selected = fs::path(root.str()) / "Setting" / "IntelligentSelect.ini";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, 5)) << "no 公式 menu";  // 智能选股

    // The window, made hidden, shows once the batch has ended: its status
    // line under the list then counts the stocks of the first row, UPDAY.
    const std::optional<XSession::Window> dialog = WaitForTitled(*program, "智能选股", 30s);
    ASSERT_TRUE(dialog) << "智能选股 made no window; see " << KeepPicture(m_x->GrabScreen(), "intelligent-none.png");
    const DialogScale units{*dialog, 400, 240};
    const QRect status = units.OnScreen(5, 222, 185, 236);
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"共选中", "支股票！", "0", "1", "2", "3", "4",
                                                                          "5", "6", "7", "8", "9"});
    const auto counts = [&](size_t n) {
        const std::string text = "共选中" + std::to_string(n) + "支股票！";
        return [&, text](const QImage& s) { return !FindLineWith(s, status, text, &IsDialogInk, glyphs).empty(); };
    };
    const QImage up = GrabUntil(*program, counts(rising.size()), 90s);
    Save(up, "intelligent-rising.png");
    ASSERT_TRUE(counts(rising.size())(up)) << "see " << KeepPicture(up, "intelligent-rising-count.png");

    const std::map<std::string, std::set<std::string>> sections = SelectedBySection(selected);
    ASSERT_TRUE(sections.count("UPDAY") && sections.count("DOWNDAY"))
        << "IntelligentSelect.ini lacks a formula:\n" << ReadFile(selected);
    EXPECT_EQ(sections.at("UPDAY"), rising);
    EXPECT_EQ(sections.at("DOWNDAY"), falling);
    // The result grid right of the list holds the picked formula's stocks:
    // a row of light text per stock.
    const QRect grid = units.OnScreen(131, 6, 394, 215);
    EXPECT_EQ(GridRowsWithText(up, grid), static_cast<int>(rising.size()))
        << "see " << KeepPicture(up, "intelligent-rising-rows.png");

    // The second row picked (the list's keys, after a click on its first
    // row): its count, and the result grid shows its stocks.
    const QPoint first = units.At(40, 40);
    Click(*dialog, first.x(), first.y());
    // The list has the keys once its picked row shows the focus's navy.
    const QRect list = units.OnScreen(6, 21, 124, 215);
    GrabUntil(*program, [&](const QImage& s) { return CountIn(s, list, &IsNavy) > 50; }, 30s);
    const auto fallingShown = [&](const QImage& s) {
        return counts(falling.size())(s) && Differing(up, s, grid) > 100 &&
               GridRowsWithText(s, grid) == static_cast<int>(falling.size());
    };
    // Down again while the pick has not come: a key the list missed is sent
    // anew, and the last row stays the last.
    QImage down;
    for (int attempt = 0; attempt < 4 && (down.isNull() || !fallingShown(down)); ++attempt) {
        m_x->PressKey(dialog->id, XK_Down);
        down = GrabUntil(*program, fallingShown, 15s);
    }
    Save(down, "intelligent-falling.png");
    EXPECT_TRUE(fallingShown(down)) << "see " << KeepPicture(down, "intelligent-falling-count.png");

    m_x->PressKey(dialog->id, XK_Escape);
    GrabUntil(*program, [&](const QImage&) { return !Open(*program, "智能选股"); }, 30s);
    EXPECT_FALSE(Open(*program, "智能选股")) << "Esc left the window open";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// Connected to the quote server, the result grid of 智能选股 fills its
// stocks' quote columns (开盘, 现价, ...) from the server's answers, as every
// report table does.
TEST_F(ScreeningMenusTest, IntelligentScreeningGridShowsTheServersQuotes)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    ASSERT_TRUE(WriteScreeningTree(root.str(), {kUpDay, kDownDay}));
    const std::set<std::string> rising = ExpectedHits(root.str());
    ASSERT_FALSE(rising.empty()) << "the demo's last day needs rising stocks";
    const std::string groups = root.str() + "/Setting/IntelligentGroup.ini";
    fs::remove(groups);
    ASSERT_TRUE(::WritePrivateProfileStringA("形态", "UPDAY", "", groups.c_str()));
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(server, program, window, root.str()));
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, 5)) << "no 公式 menu";  // 智能选股
    const std::optional<XSession::Window> dialog = WaitForTitled(*program, "智能选股", 30s);
    ASSERT_TRUE(dialog) << "智能选股 made no window; see " << KeepPicture(m_x->GrabScreen(), "quotes-none.png");

    // The grid's columns right of 名称, its scroll bar left out: the quotes'
    // digits once the answers came, light or coloured on the black ground.
    const DialogScale units{*dialog, 400, 240};
    const QRect grid = units.OnScreen(131, 6, 394, 215);
    const QRect quotes(grid.left() + 235, grid.top() + 22, grid.width() - 255, grid.height() - 30);
    const int rows = static_cast<int>(rising.size());
    const auto filled = [&](const QImage& s) {
        return GridRowsWithText(s, grid) == rows && CountIn(s, quotes, [](QRgb c) { return qGray(c) > 60; }) > 40 * rows;
    };
    const QImage shown = GrabUntil(*program, filled, 90s);
    Save(shown, "intelligent-quotes.png");
    EXPECT_TRUE(filled(shown)) << "the quote columns stay empty; see " << KeepPicture(shown, "intelligent-no-quotes.png");

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The rows' middles in the grid below its header row: lines of light text
// in its code column's place.
std::vector<int> GridRowMiddles(const QImage& s, const QRect& grid)
{
    std::vector<int> middles;
    int start = -1;
    for (int y = grid.top() + 22; y <= grid.bottom() && y < s.height(); ++y) {
        const bool inked = CountIn(s, QRect(grid.left() + 60, y, 70, 1), [](QRgb c) { return qGray(c) > 140; }) > 0;
        if (inked && start < 0)
            start = y;
        if (!inked && start >= 0) {
            middles.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return middles;
}

// The captions of the grid's header row: runs of light ink with gaps of
// under 12 pixels inside a caption; their middles, left to right.
std::vector<int> HeaderMiddles(const QImage& s, const QRect& grid)
{
    std::vector<int> middles;
    int left = -1, right = -1;
    for (int x = grid.left(); x <= grid.right() + 12 && x < s.width(); ++x) {
        const bool inked = x <= grid.right() &&
                           CountIn(s, QRect(x, grid.top() + 3, 1, 16), [](QRgb c) { return qGray(c) > 170; }) > 0;
        if (inked) {
            if (left < 0)
                left = x;
            right = x;
        } else if (left >= 0 && x - right >= 12) {
            middles.push_back((left + right) / 2);
            left = -1;
        }
    }
    return middles;
}

// The result grid of 智能选股 on the picked formula's stocks: each row a
// stock with its quotes (the grid asks the server for them like any
// board), a click on the 开盘 header orders the rows by it, upwards, a
// second click downwards, and a double click on a row opens its chart.
TEST_F(ScreeningMenusTest, TheResultGridShowsTheStocksQuotesSortsByAHeaderAndOpensAChart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    ASSERT_TRUE(WriteScreeningTree(root.str(), {kUpDay}));
    const std::set<std::string> rising = ExpectedHits(root.str());
    ASSERT_GE(rising.size(), 3u) << "the demo's last day needs rising stocks";
    // The test's group alone, in place of the demo's.
    fs::remove(root.str() + "/Setting/IntelligentGroup.ini");
    ASSERT_TRUE(::WritePrivateProfileStringA("形态", "UPDAY", "", (root.str() + "/Setting/IntelligentGroup.ini").c_str()));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, 5)) << "no 公式 menu";  // 智能选股
    const std::optional<XSession::Window> dialog = WaitForTitled(*program, "智能选股", 90s);
    ASSERT_TRUE(dialog) << "智能选股 made no window; see " << KeepPicture(m_x->GrabScreen(), "result-grid-none.png");
    const DialogScale units{*dialog, 400, 240};
    const QRect grid = units.OnScreen(131, 6, 394, 215);

    // Every row's 开盘, top to bottom, as the grid copies a clicked row (序,
    // 雷, code, name, then the quotes, 开盘 first, each signed against the
    // previous close), once each row has its quotes.
    std::string lines;  // the last row copied, for a failure's message
    const auto rows = [&] {
        std::vector<double> read;
        for (int y : GridRowMiddles(m_x->GrabScreen(), grid)) {
            lines = CopyBoardRow(*program, *dialog, grid.left() + 100, y);
            const std::vector<std::string> fields = SplitTabs(lines);
            const auto code = std::find_if(fields.begin(), fields.end(), [](const std::string& f) {
                return f.size() == 6 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
            });
            const double open =
                fields.end() - code > 2 && (code + 2)->size() > 1 ? std::strtod((code + 2)->c_str() + 1, nullptr) : 0.0;
            if (open <= 0)
                return std::vector<double>{};
            read.push_back(open);
        }
        return read;
    };
    std::vector<double> shown;
    const auto quoted = testing_support::DeadlineAfter(90s);
    while (shown.size() != rising.size() && std::chrono::steady_clock::now() < quoted && !program->Ended())
        shown = rows();
    Save(m_x->GrabScreen(), "result-grid-rows.png");
    ASSERT_EQ(shown.size(), rising.size()) << "the grid does not show the stocks with their quotes: " << lines;

    // The header's captions: 序, 代码, 名称, 开盘, ...
    const std::vector<int> captions = HeaderMiddles(m_x->GrabScreen(), grid);
    ASSERT_GE(captions.size(), 4u) << "the header shows too few captions";
    for (const bool upwards : {true, false}) {
        SCOPED_TRACE(upwards ? "upwards" : "downwards");
        const auto ordered = [&](const std::vector<double>& read) {
            return read.size() == rising.size() &&
                   (upwards ? std::is_sorted(read.begin(), read.end()) : std::is_sorted(read.rbegin(), read.rend())) &&
                   read.front() != read.back();
        };
        Click(*dialog, captions[3] - dialog->x, grid.top() + 10 - dialog->y);
        const auto deadline = testing_support::DeadlineAfter(30s);
        do
            shown = rows();
        while (!ordered(shown) && std::chrono::steady_clock::now() < deadline && !program->Ended());
        Save(m_x->GrabScreen(), upwards ? "result-grid-up.png" : "result-grid-down.png");
        EXPECT_TRUE(ordered(shown)) << "the rows are not in the order of 开盘: " << lines;
    }

    // A double click on the first row: its chart, with the right bar's title.
    const std::vector<int> middles = GridRowMiddles(m_x->GrabScreen(), grid);
    ASSERT_FALSE(middles.empty());
    m_x->Click(dialog->id, grid.left() + 100 - dialog->x, middles.front() - dialog->y);
    XTestMouse mouse(m_xvfb->name());
    QImage chart;
    for (int attempt = 0; attempt < 3 && (chart.isNull() || !ShowsRightTitle(chart)) && !program->Ended(); ++attempt) {
        mouse.Click(grid.left() + 100, middles.front(), 2);
        chart = GrabUntil(*program, &ShowsRightTitle, 20s);
    }
    Save(chart, "result-grid-chart.png");
    EXPECT_TRUE(ShowsRightTitle(chart)) << "the double click opened no chart; see "
                                        << KeepPicture(chart, "result-grid-no-chart.png");
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
