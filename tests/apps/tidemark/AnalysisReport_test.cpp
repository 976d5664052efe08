// The indicator ranking report in the running program: the 指标排序 link of
// the bar under the menu (the tool bar table's 3007) opens the report
// analysis page with the ranking grid, whose own columns (序, 雷, 代码,
// 名称) stand in place of the board's.

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr QRgb kLinkColour = qRgb(220, 140, 20);

// One link block in the bar under the menu.
std::string TopPage()
{
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 55px; overflow: hidden; background: #101010; }
a { position: absolute; top: 6px; left: 20px; width: 90px; height: 40px; background: #dc8c14; }
</style></head><body><a href="a&amp;工具条&amp;3007"></a></body></html>
)";
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 && std::abs(qBlue(a) - qBlue(b)) < 8;
}

std::optional<QPoint> LinkCentre(const QImage& s, const XSession::Window& window)
{
    QRect box;
    int count = 0;
    for (int y = std::max(window.y, 0); y < window.y + 160 && y < s.height(); ++y)
        for (int x = std::max(window.x, 0); x < window.x + window.width && x < s.width(); ++x)
            if (Near(s.pixel(x, y), kLinkColour)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    return count < 80 * 30 ? std::nullopt : std::optional<QPoint>(box.center());
}

class AnalysisReportTest : public ProgramScreenTest {};

TEST_F(AnalysisReportTest, TheRankingLinkOpensTheIndicatorRankingReport)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path face = fs::path(root.str()) / "Face" / "1" / "top.htm";
    fs::create_directories(face.parent_path());
    std::ofstream(face, std::ios::binary) << TopPage();
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    const QImage board = GrabUntil(*program, [&](const QImage& s) { return LinkCentre(s, *window).has_value(); }, 60s);
    const std::optional<QPoint> link = LinkCentre(board, *window);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "analysis-no-link.png");
    Save(board, "analysis-board.png");
    Click(*window, link->x() - window->x, link->y() - window->y);
    // The ranking grid's own header (序, 代码, 名称 and nothing to their right)
    // in place of the board's many columns. Rows are told apart by what they
    // hold, not by where they are: a full-width rule is inked on both sides,
    // the board's header has text on both sides, the ranking's on the left only.
    const auto rankingHeader = [&](const QImage& s) {
        const auto inked = [&](int y, int left, int right) {
            int count = 0;
            for (int x = window->x + left; x < window->x + right && x < s.width(); ++x)
                count += qGray(s.pixel(x, y)) > 150;
            return count;
        };
        int leftOnly = 0;
        for (int y = std::max(window->y + 60, 0); y < window->y + 200 && y < s.height(); ++y) {
            const int left = inked(y, 120, 250);
            const int right = inked(y, 320, 1200);
            if (left > 5 && right == 0)
                ++leftOnly;
            else if (left > 5 && right > 0 && right < 600)
                return false;
        }
        return leftOnly >= 8;
    };
    const QImage report = GrabUntil(*program, rankingHeader, 60s);
    Save(report, "analysis-report.png");
    EXPECT_TRUE(rankingHeader(report)) << "no ranking report; see " << KeepPicture(report, "analysis-none.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
