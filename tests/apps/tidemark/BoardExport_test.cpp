// Exporting the running program's quote board: 工具 → 导出文件 asks for a
// file (the program folder's "QK.txt" by default) and a confirmation, and the
// board's grid writes its rows as tab-separated lines: the header captions,
// then one line per stock with the cells the board shows, the row copied
// from the board among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

namespace {

using namespace e2e;

// The board's third data row on a 1280 x 1024 screen, in its name column.
constexpr int kRowX = 200;
constexpr int kRowY = 170;

// Each test starts its own program on a fresh data root, so no files or open windows carry over
// from one test to the other. The display and the X session come from the base fixture.
class BoardExportTest : public VirtualScreenTest {};

TEST_F(BoardExportTest, TheToolsMenusExportWritesTheBoardsRowsAndColumns)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    // The row coordinates above are fixed screen positions, so the window must be maximised before
    // anything is clicked.
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    // The tip is optional: if none shows within 5 s the test goes on. One that does show is closed
    // first, so that it doesn't stand over the board or take the keys.
    if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 5s))
        m_x->PressKey(tip->id, XK_Escape);
    // A main window alone does not mean the board is filled. Rows can be copied and exported once
    // more than 400 pixels of price ink show, and the assertion after it catches a wait that ran
    // out.
    QImage screen = GrabUntil(program, [](const QImage& s) { return PriceInk(s) > 400; }, 30s);
    ASSERT_GT(PriceInk(screen), 400) << "no prices on the board";

    // One row as the board shows it, through the clipboard.
    const std::string copied = CopyBoardRow(program, *window, kRowX, kRowY);
    ASSERT_NE(copied.find('\t'), std::string::npos) << "no row on the clipboard";

    // 工具 (the fourth title), then its third entry: 委托下单, 数据下载, 导出文件.
    const std::filesystem::path file = root / "QK.txt";
    std::optional<XSession::Window> dialog;
    const auto menuDeadline = testing_support::DeadlineAfter(40s);
    // One pass tries the whole path from menu title to dialog, and a pass that fails starts again
    // from a new picture. A continue in a do-while jumps to the condition, so the deadline and the
    // program's end still bound the retries.
    do {
        const std::optional<QPoint> tools = MenuTitleCentre(m_x->GrabScreen(), 3);
        ASSERT_TRUE(tools) << "no menu bar";
        // Taken before the click, since the popup is recognised only as a window whose id is not
        // in this list.
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        m_x->Click(window->id, tools->x() - window->x, tools->y() - window->y);
        std::optional<XSession::Window> popup;
        const auto popupDeadline = testing_support::DeadlineAfter(5s);
        while (!popup && std::chrono::steady_clock::now() < popupDeadline) {
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                if (std::none_of(before.begin(), before.end(), [&](const XSession::Window& b) { return b.id == w.id; }))
                    popup = w;
            // No window carries this title, so the call serves as a pause of up to 100 ms between
            // two looks at the window list.
            if (!popup)
                m_x->WaitForWindowTitled(program, "no such window", 100ms);
        }
        if (!popup)
            continue;
        // The first Down selects the first entry instead of moving past it, so three presses land
        // on the third one.
        for (int i = 0; i < 3; ++i)
            m_x->PressKey(popup->id, XK_Down);
        m_x->PressKey(popup->id, XK_Return);
        dialog = m_x->WaitForWindowTitled(program, "导出文件", 10s);
    } while (!dialog && std::chrono::steady_clock::now() < menuDeadline && !program.Ended());
    const std::string picture = testing_support::PicturePath("board-export-dialog.png");
    m_x->GrabScreen().save(QString::fromStdString(picture));
    ASSERT_TRUE(dialog) << "工具 → 导出文件 did not open the export dialog; see " << picture;

    // OK with the offered file, then Yes to the question.
    m_x->PressKey(dialog->id, XK_Return);
    std::optional<XSession::Window> question = m_x->WaitForWindowTitled(program, "确认提示", 10s);
    ASSERT_TRUE(question) << "no confirmation";
    m_x->GrabScreen().save(QString::fromStdString(testing_support::PicturePath("board-export-question.png")));
    m_x->PressKey(question->id, XK_Return);
    const auto fileDeadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < fileDeadline && !program.Ended())
        m_x->WaitForWindowTitled(program, "no such window", 100ms);
    ASSERT_TRUE(std::filesystem::exists(file)) << "no " << file;

    const std::string text = ReadFile(file);
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    // Only text closed by CRLF becomes a line, and start ends just behind the last CRLF. For
    // "a\r\nb\r\n" it goes 0, 3, 6, which is the text's size; for "a\r\nb" it stops at 3 of 4, and
    // "b" is not in lines.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(SplitTabs(text.substr(start, end - start), false));
    EXPECT_EQ(start, text.size()) << "every line ends in CRLF";
    // The header and at least ten stocks. Stopping here also keeps front() and begin() + 1 below
    // valid.
    ASSERT_GE(lines.size(), 11u) << text.substr(0, 400);
    const std::vector<std::string>& header = lines.front();
    for (const char* caption : {"代码", "名称", "涨幅%", "现价"})
        EXPECT_TRUE(std::any_of(header.begin(), header.end(),
                                [&](const std::string& f) { return f.find(caption) != std::string::npos; }))
            << caption << " in the header";
    // Matched against a whole cell: six digits, the first of them 0, 3 or 6. A longer number that
    // merely contains such digits does not count.
    const std::regex code("[036][0-9]{5}");
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), header.size()) << "line " << i;
        EXPECT_TRUE(std::any_of(lines[i].begin(), lines[i].end(),
                                [&](const std::string& f) { return std::regex_match(f, code); }))
            << "a code in line " << i;
    }
    // The row copied from the board is one of the file's lines, cell for cell.
    std::string copiedLine = copied;
    // A line end left on the copied text would stick to its last cell and make the comparison with
    // the file's cells fail.
    copiedLine.erase(std::remove(copiedLine.begin(), copiedLine.end(), '\n'), copiedLine.end());
    copiedLine.erase(std::remove(copiedLine.begin(), copiedLine.end(), '\r'), copiedLine.end());
    const std::vector<std::string> row = SplitTabs(copiedLine, false);
    EXPECT_TRUE(std::any_of(lines.begin() + 1, lines.end(), [&](const std::vector<std::string>& l) {
        // Empty cells at the end of the file's line are dropped before comparing, those between
        // filled cells stay: "a", "", "b", "" becomes "a", "", "b". The file's own lines are left
        // as they are.
        std::vector<std::string> trimmed = l;
        while (!trimmed.empty() && trimmed.back().empty())
            trimmed.pop_back();
        return trimmed == row;
    })) << "the copied row \"" << copied << "\" in the file";
}

// 导出报表文本, the last entry of a board row's menu, has the report host
// write its grid to SaveGridInfo under the grid's name, asking nothing.
TEST_F(BoardExportTest, TheRowMenusReportTextWritesTheGridUnderItsName)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 5s))
        m_x->PressKey(tip->id, XK_Escape);
    ASSERT_GT(PriceInk(GrabUntil(program, [](const QImage& s) { return PriceInk(s) > 400; }, 30s)), 400)
        << "no prices on the board";

    const std::filesystem::path folder = root / "SaveGridInfo";
    // The first .TXT file in the folder, whatever its stem. With the error code passed, a folder
    // that does not exist yet gives an empty loop instead of an exception, so this can be polled
    // before the program has written anything.
    const auto written = [&]() -> std::optional<std::filesystem::path> {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".TXT")
                return entry.path();
        return std::nullopt;
    };
    std::optional<std::filesystem::path> file;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!file && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        // Renewed on each pass, so a window left open by an earlier try is not taken for the new
        // menu.
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        m_x->RightClick(window->id, kRowX - window->x, kRowY - window->y);
        std::optional<XSession::Window> popup;
        const auto popupDeadline = testing_support::DeadlineAfter(5s);
        while (!popup && std::chrono::steady_clock::now() < popupDeadline) {
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                if (std::none_of(before.begin(), before.end(), [&](const XSession::Window& b) { return b.id == w.id; }))
                    popup = w;
            if (!popup)
                m_x->WaitForWindowTitled(program, "no such window", 100ms);
        }
        if (!popup)
            continue;
        m_x->GrabScreen().save(QString::fromStdString(testing_support::PicturePath("board-report-text-menu.png")));
        // In a menu just opened, Up wraps round to the last entry, so the number of entries above
        // it does not matter.
        m_x->PressKey(popup->id, XK_Up);
        m_x->PressKey(popup->id, XK_Return);
        const auto fileDeadline = testing_support::DeadlineAfter(10s);
        // The assignment keeps the path found, which ends this wait and the outer loop together.
        // After 10 s without a file the menu is opened again.
        while (!(file = written()) && std::chrono::steady_clock::now() < fileDeadline && !program.Ended())
            m_x->WaitForWindowTitled(program, "no such window", 100ms);
    }
    ASSERT_TRUE(file) << "导出报表文本 wrote nothing in " << folder;

    // The rows of the board, one stock a line, each with its code.
    const std::string text = ReadFile(*file);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    ASSERT_GE(lines.size(), 11u) << text.substr(0, 400);
    // Searched in the unsplit line, so the code must be bounded by a tab, comma, quote or an end
    // of the line: "600000" in quotes matches, the seven digits 6000001 do not.
    const std::regex code("(^|[\t,\"])[036][0-9]{5}([\t,\"]|$)");
    // Counting starts behind the first line. At least ten lines must hold a code; a line without
    // one is not an error by itself.
    const auto coded = std::count_if(lines.begin() + 1, lines.end(),
                                     [&](const std::string& l) { return std::regex_search(l, code); });
    EXPECT_GE(coded, 10) << text.substr(0, 400);
}

}  // namespace
