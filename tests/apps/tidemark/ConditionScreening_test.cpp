// Condition screening in the running program: 选股系统 in the main menu's
// 公式 (and the 条件选股 link of the bar under the menu, for the second
// run) opens the formula library's 综合选股; the user picks a
// screening formula of the tree by keys, runs it (the settings come first,
// confirmed), and the program's board then shows the block "条件选股" with
// the stocks the formula selects on the demo market's last day bars. Run
// again with 选股至板块, the hits also go into the block the user picks in
// the program's block manager. Started unattended (Formgate.INI's
// 自动选股), the program hides its main window behind the automatic
// screening, which runs the saved combined conditions in turn while
// 自动执行 stays ticked. Connected to the server, 更新行情数据 shows its bar
// until the quotes it asked for have arrived. 选股 on a report page's
// control bar runs the screening into that page's result grid.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "formula/engine/ConditionRecords.h"
#include "platform/base/Archive.h"
#include "platform/base/DataRoot.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreeningFixtures.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Union.exp as the screening dialog saves it: the count, the version, the
// text "组合条件", then per list a byte 1 and the list. Each list here is
// one union holding one screening formula of the tree.
bool WriteUnions(const std::string& root, const std::vector<std::pair<const char*, const char*>>& lists)
{
    CFile file;
    if (!file.Open(CString((root + "/Setting/Union.exp").c_str()), CFile::modeCreate | CFile::modeWrite))
        return false;
    CArchive ar(&file, CArchive::store);
    ar << static_cast<int32_t>(lists.size()) << static_cast<int32_t>(100001001) << CString("组合条件");
    for (const auto& [name, formula] : lists) {
        ConditionUnionList list;
        list.name = name;
        auto& one = *list.unions.emplace_back(std::make_unique<ConditionUnion>());
        one.name = name;
        auto& item = *one.items.emplace_back(std::make_unique<ConditionItem>());
        item.formulaName = formula;
        item.type = 2;
        item.period = 6;  // 日线
        item.op.code = 8;
        ar << static_cast<uint8_t>(1);
        list.Serialize(ar);
    }
    ar.Close();
    file.Close();
    return true;
}

// The block files of the folder.
std::set<fs::path> BlockFiles(const fs::path& folder)
{
    std::set<fs::path> files;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(folder, error))
        if (file.path().extension() == ".blk")
            files.insert(file.path());
    return files;
}

class ConditionScreeningTest : public StartBoardTest {
protected:
    // Once the dialog stands painted, its tree by keys: the first root
    // (技术指标) and 交易系统 closed, 条件选股 closed and opened again, and its
    // first formula, whatever the tree kept open from an earlier opening.
    void ChooseScreeningFormula(Process& program, const XSession::Window& dialog, const std::string& picture)
    {
        const QRect face(dialog.x, dialog.y, dialog.width, dialog.height);
        const auto painted = [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 3;
        };
        GrabUntil(program, painted, 30s);
        for (unsigned long key : {XK_Home, XK_Left, XK_Down, XK_Left, XK_Down, XK_Left, XK_Right, XK_Down})
            m_x->PressKey(dialog.id, key);
        Save(GrabUntil(program, painted, 30s), picture);
    }
};

TEST_F(ConditionScreeningTest, TheMenuAndTheLinkOpenScreeningAndTheChosenFormulasHitsFillTheBoard)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    ASSERT_TRUE(WriteScreeningTree(root.str()));
    const std::set<std::string> expected = ExpectedHits(root.str());
    ASSERT_FALSE(expected.empty()) << "the demo's last day has no rising stock";
    const fs::path block = fs::path(root.str()) / "Block" / "条件选股.blk";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage shown =
        GrabUntil(*program, [&](const QImage& s) { return PageLinks(s, PageRows(s, *window)).size() == kTopPageLinks; }, 60s);
    const std::vector<int> rows = PageRows(shown, *window);
    const std::vector<Span> links = PageLinks(shown, rows);
    ASSERT_EQ(links.size(), kTopPageLinks) << "see " << KeepPicture(shown, "screening-no-links.png");
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, 4, 3)) << "no 公式 menu";  // 选股系统

    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "综合选股", 30s);
    ASSERT_TRUE(dialog) << "选股系统 opened no screening dialog; see "
                        << KeepPicture(m_x->GrabScreen(), "screening-menu.png");
    ChooseScreeningFormula(*program, *dialog, "screening-dialog.png");
    m_x->PressKey(dialog->id, XK_Return);

    // The first run of the process asks for the settings first.
    const std::optional<XSession::Window> settings = m_x->WaitForWindowTitled(*program, "设置", 30s);
    ASSERT_TRUE(settings) << "no settings before the first run; see "
                          << KeepPicture(m_x->GrabScreen(), "screening-no-settings.png");
    Save(m_x->GrabScreen(), "screening-settings.png");
    m_x->PressKey(settings->id, XK_Return);

    // The run writes the block and hands it to the board.
    std::optional<std::vector<std::string>> written;
    const QImage board = GrabUntil(*program,
                                   [&](const QImage&) {
                                       written = BlockCodes(block);
                                       return written.has_value();
                                   },
                                   60s);
    ASSERT_TRUE(written) << "no block 条件选股 written; see " << KeepPicture(board, "screening-no-block.png");
    EXPECT_EQ(std::set<std::string>(written->begin(), written->end()), expected);
    EXPECT_EQ(written->size(), expected.size()) << "a stock written twice";

    // The board shows the block's stocks, one row each, in place of the
    // list it showed (as many rows, by chance of the demo: the codes differ).
    int top = -1;
    const QImage result = GrabUntil(
        *program,
        [&](const QImage& s) {
            top = BelowBoardHeader(s, *window, rows.back());
            const std::vector<XSession::Window> open = m_x->WindowsOf(program->pid());
            const bool dialogGone = std::none_of(open.begin(), open.end(),
                                                 [](const XSession::Window& w) { return w.title == "综合选股"; });
            return dialogGone && top > 0 && CodeColumnChanges(shown, s, *window, top) > 100 &&
                   BoardRowsWithText(s, *window, top) == static_cast<int>(expected.size());
        },
        60s);
    Save(result, "screening-board.png");
    ASSERT_GT(top, 0) << "no board header; see " << KeepPicture(result, "screening-board-header.png");
    EXPECT_EQ(BoardRowsWithText(result, *window, top), static_cast<int>(expected.size()))
        << "see " << KeepPicture(result, "screening-board-rows.png");
    EXPECT_GT(CodeColumnChanges(shown, result, *window, top), 100) << "the board still shows its first list";

    // 选股至板块: the same condition run into a block the user picks in the
    // program's block manager. The run writes that block too, with the
    // stocks in the order the run found them.
    const std::vector<std::string> firstRun = *written;
    std::map<fs::path, std::string> before;
    for (const fs::path& file : BlockFiles(block.parent_path()))
        before[file] = ReadFile(file);
    Click(*window, links[kTopPageScreeningLink].centre() - window->x, (rows.front() + rows.back()) / 2 - window->y);
    const std::optional<XSession::Window> again = m_x->WaitForWindowTitled(*program, "综合选股", 30s);
    ASSERT_TRUE(again) << "the link opened no screening the second time; see "
                       << KeepPicture(m_x->GrabScreen(), "screening-link-again.png");
    ChooseScreeningFormula(*program, *again, "screening-dialog-again.png");
    m_x->PressKeyWith(again->id, XK_Alt_L, 'b');
    m_x->ReleaseModifier(again->id, XK_Alt_L);
    const std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*program, "选股至板块", 30s);
    ASSERT_TRUE(picker) << "选股至板块 opened no block manager; see "
                        << KeepPicture(m_x->GrabScreen(), "screening-no-block-manager.png");
    Save(m_x->GrabScreen(), "screening-block-manager.png");
    m_x->PressKey(picker->id, XK_Return);
    std::optional<fs::path> target;
    std::optional<std::vector<std::string>> targetCodes;
    const QImage intoBlock = GrabUntil(*program,
                                       [&](const QImage&) {
                                           for (const fs::path& file : BlockFiles(block.parent_path())) {
                                               const auto old = before.find(file);
                                               if (file == block || (old != before.end() && old->second == ReadFile(file)))
                                                   continue;
                                               if ((targetCodes = BlockCodes(file)) && !targetCodes->empty()) {
                                                   target = file;
                                                   return true;
                                               }
                                           }
                                           return false;
                                       },
                                       60s);
    Save(intoBlock, "screening-into-block.png");
    ASSERT_TRUE(target) << "the run into a block wrote no block; see "
                        << KeepPicture(intoBlock, "screening-no-target-block.png");
    EXPECT_EQ(*targetCodes, firstRun) << target->filename() << " holds other stocks, or in another order";
    EXPECT_EQ(BlockCodes(block).value_or(std::vector<std::string>{}), firstRun);

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 选股 on the control bar of a report page (the ranking report of the bar
// under the menu) opens 综合选股 over the page; the run started there shows
// its hits on that page, whose grid becomes the screening result grid: the
// quote columns across the page in place of the ranking's few, and the
// bar's summary ("条件选股,共选中 N 个，选中率 R%。") in place of the
// report's. The dialog's own block is written as before.
TEST_F(ConditionScreeningTest, TheReportBarsScreeningShowsItsHitsAndTheirSummaryOnThePage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    ASSERT_TRUE(WriteScreeningTree(root.str()));
    const std::set<std::string> expected = ExpectedHits(root.str());
    ASSERT_FALSE(expected.empty()) << "the demo's last day has no rising stock";
    const fs::path block = fs::path(root.str()) / "Block" / "条件选股.blk";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    std::vector<int> page;
    ASSERT_NO_FATAL_FAILURE(ClickDemoPageLink(*program, *window, 3007, "result-page-no-link.png", &page));

    // The bar under the page of the bar under the menu; template units of
    // the strip are 1.5 pixels across (as the analysis report's test reads it).
    const int top = page.back() + 12;
    const auto face = [](QRgb c) { return Luminance(c) > 180; };
    const auto ink = [](QRgb c) { return Luminance(c) < 90; };
    const QRect strip(window->x + 4, top, 900, 16);
    const auto atUnits = [&](double x) { return static_cast<int>(window->x + 2 + x * 1.5); };
    const QRect summary(atUnits(512), top + 2, atUnits(650) - atUnits(512), 12);
    const QImage report = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, strip, face) > 900 * 16 / 2; }, 60s);
    ASSERT_GT(CountIn(report, strip, face), 900 * 16 / 2) << "no control bar; see "
                                                           << KeepPicture(report, "result-page-no-bar.png");
    Save(report, "result-page-report.png");

    std::optional<XSession::Window> dialog;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!dialog && std::chrono::steady_clock::now() < deadline && !program->Ended()) {
        Click(*window, atUnits(472) - window->x, top + 8 - window->y);  // 选股
        dialog = m_x->WaitForWindowTitled(*program, "综合选股", 10s);
    }
    ASSERT_TRUE(dialog) << "选股 opened no screening; see " << KeepPicture(m_x->GrabScreen(), "result-page-no-dialog.png");
    ChooseScreeningFormula(*program, *dialog, "result-page-dialog.png");
    m_x->PressKey(dialog->id, XK_Return);
    const std::optional<XSession::Window> settings = m_x->WaitForWindowTitled(*program, "设置", 30s);
    ASSERT_TRUE(settings) << "no settings before the first run; see "
                          << KeepPicture(m_x->GrabScreen(), "result-page-no-settings.png");
    m_x->PressKey(settings->id, XK_Return);
    std::optional<std::vector<std::string>> written;
    const QImage ran = GrabUntil(*program,
                                 [&](const QImage&) {
                                     written = BlockCodes(block);
                                     return written.has_value();
                                 },
                                 60s);
    ASSERT_TRUE(written) << "no block 条件选股 written; see " << KeepPicture(ran, "result-page-no-block.png");
    EXPECT_EQ(std::set<std::string>(written->begin(), written->end()), expected);

    // One numbered row a hit: the bands of light ink down the 序 column
    // below the header (the summary stands from the start of the run, the
    // rows come at its end).
    const auto numberedRows = [&](const QImage& s) {
        int numbered = 0;
        bool inBand = false;
        for (int y = top + 40; y < window->y + window->height - 100 && y < s.height(); ++y) {
            int lit = 0;
            for (int x = window->x + 8; x < window->x + 40; ++x)
                lit += Luminance(s.pixel(x, y)) > 150;
            numbered += lit > 0 && !inBand;
            inBand = lit > 0;
        }
        return numbered;
    };
    // The dialog hands its block to the board, which comes forward; the
    // report page is the last page the 窗口 menu lists.
    const auto resultPage = [&](const QImage& s) {
        int wide = 0;
        for (int y = top + 18; y < top + 60 && y < s.height(); ++y) {
            int left = 0;
            int right = 0;
            for (int x = window->x + 120; x < window->x + 250; ++x)
                left += ink(s.pixel(x, y));
            for (int x = window->x + 400; x < window->x + 1000 && x < s.width(); ++x)
                right += ink(s.pixel(x, y));
            wide += left > 3 && right > 10;
        }
        return CountIn(s, strip, face) > 900 * 16 / 2 && wide >= 4 && CountIn(s, summary, ink) > 30 &&
               numberedRows(s) == static_cast<int>(expected.size());
    };
    QImage shown = GrabUntil(*program, resultPage, 5s);
    for (int downs = 11; downs >= 10 && !resultPage(shown); --downs) {
        ChooseMenuEntry(*program, *window, 5, downs);  // 窗口: the pages after its nine commands
        shown = GrabUntil(*program, resultPage, 20s);
    }
    Save(shown, "result-page-results.png");
    ASSERT_TRUE(resultPage(shown)) << "the page shows no screening results; see "
                                   << KeepPicture(shown, "result-page-none.png");
    EXPECT_NE(report.copy(summary), shown.copy(summary)) << "the bar's summary is the report's still";
    EXPECT_EQ(numberedRows(shown), static_cast<int>(expected.size()))
        << "see " << KeepPicture(shown, "result-page-rows.png");

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ConditionScreeningTest, AnUnattendedStartRunsTheSavedCombinedConditionsInTurnIntoTheirBlocks)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    ASSERT_TRUE(WriteScreeningTree(root.str(), {kUpDay, kDownDay}));
    const std::set<std::string> rising = ExpectedHits(root.str());
    const std::set<std::string> falling =
        ExpectedHits(root.str(), &ClosedDown);
    ASSERT_FALSE(rising.empty() || falling.empty()) << "the demo's last day needs rising and falling stocks";
    ASSERT_TRUE(WriteUnions(root.str(), {{"收阳组合", "UPDAY"}, {"收阴组合", "DOWNDAY"}}));
    const std::string ini = root.str() + "/Setting/Formgate.INI";
    ASSERT_TRUE(::WritePrivateProfileStringA("自动选股", "是否隐藏主窗口", "1", ini.c_str()));
    // Half a second between the lists; the next cycle far beyond the test.
    const char* section = "选股-时间-股票范围-选项";
    ASSERT_TRUE(::WritePrivateProfileStringA(section, "选股之间间隔时间", "500", ini.c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringA(section, "下次自动选股间隔时间", "3600000", ini.c_str()));
    const fs::path blocks = fs::path(root.str()) / "Block";

    std::optional<Process> program;
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root.str(), "-nologo"},
                    m_xvfb->name());
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "综合选股", 60s);
    ASSERT_TRUE(dialog) << "no automatic screening at an unattended start; see "
                        << KeepPicture(m_x->GrabScreen(), "automatic-none.png");
    const DialogScale units{*dialog, 363, 237};
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const QImage shown = GrabUntil(
        *program,
        [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 3;
        },
        30s);
    Save(shown, "automatic-dialog.png");
    const std::vector<XSession::Window> open = m_x->WindowsOf(program->pid());
    EXPECT_TRUE(std::none_of(open.begin(), open.end(), [&](const XSession::Window& w) { return IsMaximised(w, *m_x); }))
        << "the main window stands beside the automatic screening; see " << KeepPicture(shown, "automatic-main.png");

    // 自动执行: its box, left in the check button.
    const QPoint box = units.At(303 + 5, 96 + 7);
    Click(*dialog, box.x(), box.y());
    std::optional<std::vector<std::string>> up, down;
    const QImage screened = GrabUntil(
        *program,
        [&](const QImage&) {
            up = BlockCodes(blocks / "收阳组合.blk");
            down = BlockCodes(blocks / "收阴组合.blk");
            return up && down;
        },
        90s);
    Save(screened, "automatic-screened.png");
    ASSERT_TRUE(up && down) << "the lists' blocks were not both written; see "
                            << KeepPicture(screened, "automatic-no-blocks.png");
    EXPECT_EQ(std::set<std::string>(up->begin(), up->end()), rising);
    EXPECT_EQ(up->size(), rising.size()) << "a stock written twice";
    EXPECT_EQ(std::set<std::string>(down->begin(), down->end()), falling);
    // The second list ran last: 条件选股 holds its stocks, in its order.
    EXPECT_EQ(BlockCodes(blocks / "条件选股.blk").value_or(std::vector<std::string>{}), *down);

    // Unticked and closed, the program is back on the screen.
    Click(*dialog, box.x(), box.y());
    m_x->PressKey(dialog->id, XK_Escape);
    const std::optional<XSession::Window> main = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    EXPECT_TRUE(main) << "the main window did not come back; see " << KeepPicture(m_x->GrabScreen(), "automatic-gone.png");
    if (main)
        Save(GrabUntil(*program, &ShowsBoard, 30s), "automatic-back.png");

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 更新行情数据 asks the server for the quotes of the range's stocks; the
// dialog's bar stands while the answer is held back and goes once the
// answer has arrived in full.
TEST_F(ConditionScreeningTest, UpdatingQuotesShowsTheBarUntilTheServersAnswerHasArrived)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(server, program, window, root.str()));
    ASSERT_TRUE(ChooseMenuEntry(*program, *window, 4, 3)) << "no 公式 menu";  // 选股系统
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "综合选股", 30s);
    ASSERT_TRUE(dialog) << "选股系统 opened no screening dialog";
    const DialogScale units{*dialog, 363, 237};
    const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
    const QImage idle = GrabUntil(
        *program,
        [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 3;
        },
        30s);
    // The bar's place (template 5,210 to 358,218), hidden at first.
    const QRect bar = units.OnScreen(5, 210, 358, 218);
    const int area = bar.width() * bar.height();

    ASSERT_TRUE(server->Command("stall"));
    m_x->PressKeyWith(dialog->id, XK_Alt_L, 'u');
    m_x->ReleaseModifier(dialog->id, XK_Alt_L);
    const QImage waiting = GrabUntil(*program, [&](const QImage& s) { return Differing(idle, s, bar) > area / 20; }, 30s);
    Save(waiting, "update-quotes-waiting.png");
    ASSERT_GT(Differing(idle, waiting, bar), area / 20) << "no bar while the quotes are asked for; see "
                                                        << KeepPicture(waiting, "update-quotes-no-bar.png");

    ASSERT_TRUE(server->Command("resume"));
    const QImage done = GrabUntil(*program, [&](const QImage& s) { return Differing(idle, s, bar) == 0; }, 60s);
    Save(done, "update-quotes-done.png");
    EXPECT_EQ(Differing(idle, done, bar), 0) << "the bar stands after the answer; see "
                                             << KeepPicture(done, "update-quotes-bar-stays.png");
    m_x->PressKey(dialog->id, XK_Escape);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
