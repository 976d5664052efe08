// The ranking keys of the quote board in the running program, and the
// board of a typed ranking code. The demo's
// board has 排名 on its tab strip, and its ranking menu the rankings the
// display-fields dialog keeps (涨幅%, 振幅, 量比, 金额, 换手率). Its first
// entry ranks the board by 涨幅%, whose column then stands in front; '*'
// steps to the menu's previous ranking (from the first to the last, 换手率),
// '/' to the next (涨幅% again, then 振幅), Shift+8 back. Each step is read
// from the board as it exports it: the ranking's column in front and its
// figures going down.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

class RankingKeysTest : public ProgramScreenTest {};

// The first data row, in its name column.
constexpr int kRowX = 200;
constexpr int kRowY = 130;

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

// The middle of the yellow ink in the area (the strip's fixed items are
// written in yellow); none without ink.
std::optional<QPoint> YellowCentre(const QImage& s, const QRect& area)
{
    QRect box;
    for (int y = std::max(area.top(), 0); y <= area.bottom() && y < s.height(); ++y)
        for (int x = std::max(area.left(), 0); x <= area.right() && x < s.width(); ++x)
            if (IsYellow(s.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box.width() > 8 && box.height() > 6 ? std::optional<QPoint>(box.center()) : std::nullopt;
}

// The position of the first header field holding the caption; -1 when none.
int HeaderIndex(const std::vector<std::vector<std::string>>& lines, const std::string& caption)
{
    if (lines.empty())
        return -1;
    const auto& header = lines.front();
    const auto at = std::find_if(header.begin(), header.end(),
                                 [&](const std::string& f) { return f.find(caption) != std::string::npos; });
    return at == header.end() ? -1 : static_cast<int>(at - header.begin());
}

// The caption's column stands in front, before 现价 where the board's own
// columns begin.
bool InFront(const std::vector<std::vector<std::string>>& lines, const std::string& caption)
{
    const int ranked = HeaderIndex(lines, caption);
    const int price = HeaderIndex(lines, "现价");
    return ranked >= 0 && price >= 0 && ranked < price;
}

// The board ranks by the caption: its column in front, its figures going
// down the rows.
bool RanksBy(const std::vector<std::vector<std::string>>& lines, const std::string& caption)
{
    if (!InFront(lines, caption))
        return false;
    const auto ranked = static_cast<size_t>(HeaderIndex(lines, caption));
    std::vector<double> figures;
    for (size_t i = 1; i < lines.size(); ++i)
        if (ranked < lines[i].size() && !lines[i][ranked].empty())
            figures.push_back(std::strtod(lines[i][ranked].c_str(), nullptr));
    return figures.size() >= 5 && std::is_sorted(figures.rbegin(), figures.rend());
}

std::string HeaderText(const std::vector<std::vector<std::string>>& lines)
{
    std::string text;
    if (!lines.empty())
        for (const std::string& f : lines.front())
            text += f + "|";
    return text;
}

TEST_F(RankingKeysTest, TheBoardsRankingKeysStepThroughTheRankingMenusEntries)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--ranking"}));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";

    // 排名, the one fixed item of the tab strip at the bottom left of the board.
    const QRect strip(0, window->y + window->height - 140, 60, 110);
    const QImage board = GrabUntil(*program, [&](const QImage& s) { return YellowCentre(s, strip).has_value(); }, 30s);
    const std::optional<QPoint> item = YellowCentre(board, strip);
    ASSERT_TRUE(item) << "no 排名 on the strip; see " << KeepPicture(board, "ranking-keys-board.png");
    Save(board, "ranking-keys-board.png");

    // Does the step until the board shows the caption's column in front (a
    // step that left the board as it was, its input lost on a busy machine,
    // is done again), then waits for the rows in its order (the server
    // sends the ranked page).
    const auto rankBy = [&](const std::function<void()>& step, const std::string& before, const std::string& caption) {
        std::vector<std::vector<std::string>> lines;
        for (int attempt = 0; attempt < 3 && !InFront(lines, caption) && !program->Ended(); ++attempt) {
            step();
            lines = ExportBoard(*program, *window, root.path());
            if (!InFront(lines, caption) && !(before.empty() ? HeaderIndex(lines, "开盘") >= 0 : InFront(lines, before)))
                break;  // somewhere else: not a lost step
        }
        const auto deadline = testing_support::DeadlineAfter(60s);
        while (InFront(lines, caption) && !RanksBy(lines, caption) && std::chrono::steady_clock::now() < deadline &&
               !program->Ended())
            lines = ExportBoard(*program, *window, root.path());
        Save(m_x->GrabScreen(), "ranking-keys-" + caption + ".png");
        return lines;
    };

    // The menu's first entry, 1、涨幅%.
    auto lines = rankBy(
        [&] {
            std::optional<XSession::Window> menu;
            for (int attempt = 0; attempt < 3 && !menu && !program->Ended(); ++attempt) {
                Click(*window, item->x() - window->x, item->y() - window->y);
                menu = WaitForPopup(*program, {*window}, 10s);
            }
            ASSERT_TRUE(menu) << "排名 opened no menu";
            Save(m_x->GrabScreen(), "ranking-keys-menu.png");
            m_x->PressKey(menu->id, XK_Down);
            m_x->PressKey(menu->id, XK_Return);
        },
        "", "涨幅");
    ASSERT_TRUE(RanksBy(lines, "涨幅")) << "the menu's 涨幅% did not rank the board: " << HeaderText(lines);

    // The keys go to the board's grid once a row was clicked; Shift+8 is '*' too.
    const struct {
        unsigned long modifier;
        unsigned long key;
        const char* caption;
    } steps[] = {{0, XK_KP_Multiply, "换手率"}, {0, XK_slash, "涨幅"}, {0, XK_slash, "振幅"}, {XK_Shift_L, '8', "涨幅"}};
    std::string before = "涨幅";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.caption);
        lines = rankBy(
            [&] {
                Click(*window, kRowX, kRowY);
                if (step.modifier) {
                    m_x->PressKeyWith(window->id, step.modifier, step.key);
                    m_x->ReleaseModifier(window->id, step.modifier);
                } else {
                    m_x->PressKey(window->id, step.key);
                }
            },
            before, step.caption);
        ASSERT_TRUE(RanksBy(lines, step.caption)) << "the key did not rank by " << step.caption << ": "
                                                  << HeaderText(lines);
        before = step.caption;
    }
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The sequence picture (the program's yellow folder) that stands in the
// header's first cell, 序, in place of its caption.
bool IsFolderYellow(QRgb c) { return qRed(c) > 225 && qGreen(c) > 180 && qGreen(c) < 235 && qBlue(c) > 50 && qBlue(c) < 115; }

int SequencePicturePixels(const QImage& s, const XSession::Window& w)
{
    return CountIn(s, QRect(w.x, w.y + 60, 40, 80), &IsFolderYellow);
}

// The quote board shows the sequence picture in its header's 序; typed "61"
// (上证A股 as a ranking board) opens a board ranked by 涨幅%: its column in
// front and its figures going down, the picture in the header again.
TEST_F(RankingKeysTest, TheTypedRankingBoardOpensRankedByTheChangeHighestFirst)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage board =
        GrabUntil(*program, [&](const QImage& s) { return SequencePicturePixels(s, *window) >= 20; }, 30s);
    Save(board, "ranking-board-start.png");
    EXPECT_GE(SequencePicturePixels(board, *window), 20) << "no sequence picture in the header; see "
                                                         << KeepPicture(board, "ranking-board-no-picture.png");
    std::vector<std::vector<std::string>> lines = ExportBoard(*program, *window, root.path());
    EXPECT_FALSE(InFront(lines, "涨幅")) << "the start board is not a ranking: " << HeaderText(lines);

    TypeCode(*program, *window, "61", "ranking-board-wizard.png");
    const auto deadline = testing_support::DeadlineAfter(60s);
    lines.clear();
    while (!RanksBy(lines, "涨幅") && std::chrono::steady_clock::now() < deadline && !program->Ended())
        lines = ExportBoard(*program, *window, root.path());
    const QImage ranked = m_x->GrabScreen();
    Save(ranked, "ranking-board-61.png");
    EXPECT_TRUE(RanksBy(lines, "涨幅")) << "61 did not open a board ranked by 涨幅%: " << HeaderText(lines) << "; see "
                                       << KeepPicture(ranked, "ranking-board-61-unranked.png");
    EXPECT_GE(SequencePicturePixels(ranked, *window), 20) << "no sequence picture on the ranking board";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
