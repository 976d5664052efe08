// Condition screening in the running program: the 条件选股 link of the bar
// under the menu opens the formula library's 综合选股; the user picks a
// screening formula of the tree by keys, runs it (the settings come first,
// confirmed), and the program's board then shows the block "条件选股" with
// the stocks the formula selects on the demo market's last day bars. Run
// again with 选股至板块, the hits also go into the block the user picks in
// the program's block manager.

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
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* kScreeningTree = "条件选股";

FormulaPackageRecord Root(const char* name, uint8_t type)
{
    FormulaPackageRecord record;
    record.level = kPackageRoot;
    record.type = type;
    record.name = name;
    return record;
}

// The screening formula UPDAY: the day closed above its open.
bool WriteScreeningTree(const std::string& root)
{
    std::vector<FormulaPackageRecord> records;
    records.push_back(Root(kScreeningTree, 2));
    FormulaPackageRecord record;
    auto* formula = new CExpression;
    formula->SetName(CString("UPDAY"));
    formula->SetType(2);
    formula->SetFullName(CString("收阳"));
    formula->SetSource(CString("CLOSE>OPEN;"));
    record.owned = std::make_unique<CExpValue>();
    record.owned->SetData(formula);
    record.entry = record.owned.get();
    record.type = 2;
    record.name = "UPDAY";
    records.push_back(std::move(record));
    records.push_back(Root("回收站", 16));
    return formula_package::WriteFile(CString((root + "/Setting/" + kScreeningTree + ".exp").c_str()), kScreeningTree,
                                      records);
}

// The A shares of the demo (six digits, no index) whose last day bar closed
// above its open, read from the day files of both exchanges.
std::set<std::string> ExpectedHits(const std::string& root)
{
    std::set<std::string> codes;
    for (const char* market : {"国内股票-上证证券", "国内股票-深证证券"}) {
        const fs::path folder = fs::path(root) / "data" / market / "day";
        for (const auto& file : fs::directory_iterator(folder)) {
            const std::string code = file.path().stem().string();
            if (code.size() != 6 || !std::all_of(code.begin(), code.end(), ::isdigit))
                continue;
            const std::string bytes = ReadFile(file.path());
            if (bytes.size() < sizeof(KLineRecord))
                continue;
            KLineRecord last{};
            std::memcpy(&last, bytes.data() + bytes.size() - sizeof(KLineRecord), sizeof last);
            if (last.m_nClose > last.m_nOpen)
                codes.insert(code);
        }
    }
    return codes;
}

// The codes of a block file: int32 888, then 8-byte codes (market, six characters).
std::optional<std::vector<std::string>> BlockCodes(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    int32_t magic = 0;
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0)
        return std::nullopt;
    std::memcpy(&magic, bytes.data(), 4);
    if (magic != 888)
        return std::nullopt;
    std::vector<std::string> codes;
    for (size_t at = 4; at < bytes.size(); at += 8)
        codes.emplace_back(bytes.substr(at + 2, 6));
    return codes;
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

// Rows of the board below its header whose code column holds light text:
// runs of inked pixel rows, a gap of a few blank ones inside a line of
// text not ending it.
int BoardRowsWithText(const QImage& s, const XSession::Window& window, int top)
{
    int rows = 0;
    int blank = 3;
    // The upper two thirds: the board's rows, not the tabs and status bar below.
    for (int y = top; y < window.y + window.height * 2 / 3 && y < s.height(); ++y) {
        const QRect codes(window.x + 100, y, 90, 1);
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

// Pixels of the board's code column that differ between two screens.
int CodeColumnChanges(const QImage& a, const QImage& b, const XSession::Window& window, int top)
{
    int changed = 0;
    for (int y = top; y < window.y + window.height * 2 / 3 && y < a.height() && y < b.height(); ++y)
        for (int x = window.x + 100; x < window.x + 190 && x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

// The first row below the board's header: under its red rule.
int BelowBoardHeader(const QImage& s, const XSession::Window& window, int from)
{
    const auto red = [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 60 && qBlue(c) < 60; };
    for (int y = from; y < window.y + window.height / 2 && y < s.height(); ++y)
        if (CountIn(s, QRect(window.x, y, window.width, 1), red) > window.width / 2)
            return y + 1;
    return -1;
}

class ConditionScreeningTest : public ProgramScreenTest {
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

TEST_F(ConditionScreeningTest, TheLinkOpensScreeningAndTheChosenFormulasHitsFillTheBoard)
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
    Click(*window, links[kTopPageScreeningLink].centre() - window->x, (rows.front() + rows.back()) / 2 - window->y);

    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*program, "综合选股", 30s);
    ASSERT_TRUE(dialog) << "条件选股 opened no screening dialog; see "
                        << KeepPicture(m_x->GrabScreen(), "screening-link.png");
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

}  // namespace
