// The formula alarm monitor in the running program: the 一键选股 link of the
// bar under the menu (the tool bar table's 3017) opens the alarm manager; a
// user defines an alarm on the generated screening condition, adds 600000
// through the keyboard wizard, ticks the alarm and starts it. The program
// asks the loopback server for the stock's daily bars, writes them into the
// shared block, and the manager shows the update done and the hit. 选股分析
// lists the hit; stopped, 设置... turns the saving of hits off, and the
// program leaves AlarmInfo.dat with its options alone.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Ink of coloured rows: a ticked alarm's red, a hit's red (above the
// reference price) or blue.
int ColouredInk(const QImage& s, const QRect& area)
{
    int count = 0;
    for (int y = std::max(area.top(), 0); y <= area.bottom() && y < s.height(); ++y)
        for (int x = std::max(area.left(), 0); x <= area.right() && x < s.width(); ++x) {
            const QRgb c = s.pixel(x, y);
            const bool red = qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
            const bool blue = qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90;
            count += red || blue;
        }
    return count;
}

class FormulaAlarmTest : public StartBoardTest {
protected:
    // Whether the program's window of the title goes within the bound.
    bool WaitGone(Process& program, const std::string& title)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            const std::vector<XSession::Window> open = m_x->WindowsOf(program.pid());
            if (std::none_of(open.begin(), open.end(), [&](const XSession::Window& w) { return w.title == title; }))
                return true;
            m_x->GrabScreen();
        }
        return false;
    }
};

TEST_F(FormulaAlarmTest, AnAlarmDefinedFromTheBarIsWatchedOnTheServersBars)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path face = fs::path(root.str()) / "Face" / "1" / "top.htm";
    fs::create_directories(face.parent_path());
    std::ofstream(face, std::ios::binary) << OneLinkTopPage(3017);
    std::optional<QuoteServerProcess> server;
    std::optional<Process> program;
    std::optional<XSession::Window> window;
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn(server, program, window, root.str()));
    const QImage board = GrabUntil(*program, [&](const QImage& s) { return OneLinkCentre(s, *window).has_value(); }, 60s);
    const std::optional<QPoint> link = OneLinkCentre(board, *window);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, "alarm-no-link.png");

    // The bar's link: the alarm manager.
    Click(*window, link->x() - window->x, link->y() - window->y);
    std::optional<XSession::Window> manager = m_x->WaitForWindowTitled(*program, "选股", 60s);
    ASSERT_TRUE(manager) << "no alarm manager; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-manager.png");
    const DialogScale managerUnits{*manager, 400, 262};
    Save(m_x->GrabScreen(), "alarm-manager-empty.png");

    // 新增条件: the definition dialog.
    QPoint at = managerUnits.At(335 + 29, 7 + 7);
    Click(*manager, at.x(), at.y());
    std::optional<XSession::Window> definition = m_x->WaitForWindowTitled(*program, "选股条件设定", 30s);
    ASSERT_TRUE(definition) << "no alarm definition; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-definition.png");
    const DialogScale definitionUnits{*definition, 420, 250};
    Save(m_x->GrabScreen(), "alarm-definition-open.png");
    // The picker's first condition (XGJY, the row under its root): its name
    // and "系统" fill the name edit.
    const QPoint nameTopLeft = definitionUnits.At(208, 83);
    const QPoint nameBottomRight = definitionUnits.At(324, 93);
    const QRect name(definition->x + nameTopLeft.x(), definition->y + nameTopLeft.y(),
                     nameBottomRight.x() - nameTopLeft.x(), nameBottomRight.y() - nameTopLeft.y());
    const auto named = [&](const QImage& s) { return CountIn(s, name, [](QRgb c) { return qGray(c) < 80; }) > 40; };
    QImage picked;
    for (int attempt = 0; attempt < 3 && !named(picked); ++attempt) {
        at = definitionUnits.At(7 + 60, 7 + 33);
        Click(*definition, at.x(), at.y());
        picked = GrabUntil(*program, named, 10s);
    }
    ASSERT_TRUE(named(picked)) << "no condition chosen; see " << KeepPicture(picked, "alarm-no-condition.png");
    // The stock: typed on the stock list, chosen in the host's keyboard wizard.
    at = definitionUnits.At(164 + 80, 100 + 60);
    Click(*definition, at.x(), at.y());
    ASSERT_TRUE(ChooseInWizard(*program, *definition, "600000")) << "no keyboard wizard over the definition";
    const QImage defined = m_x->GrabScreen();
    Save(defined, "alarm-definition-filled.png");
    // 确定.
    at = definitionUnits.At(310 + 25, 229 + 7);
    Click(*definition, at.x(), at.y());
    ASSERT_TRUE(WaitGone(*program, "选股条件设定")) << "确定 left the definition open; see " << KeepPicture(m_x->GrabScreen(), "alarm-not-defined.png");

    // The alarm's row: its box ticked, then 启动选股.
    at = managerUnits.At(7 + 5, 7 + 15);
    Click(*manager, at.x(), at.y());
    at = managerUnits.At(335 + 29, 151 + 7);
    Click(*manager, at.x(), at.y());
    ASSERT_TRUE(server->WaitLine("ALARMFEED ", 60s)) << "no bars asked for; see "
                                                    << KeepPicture(m_x->GrabScreen(), "alarm-not-started.png");
    EXPECT_EQ(server->line(), "ALARMFEED 1") << "one watched stock";
    // The bars reached the shared block: the manager's title tells the update is done.
    std::optional<XSession::Window> updated = m_x->WaitForWindowTitled(*program, "已完成更新", 60s);
    EXPECT_TRUE(updated) << "the bars did not reach the manager; see "
                         << KeepPicture(m_x->GrabScreen(), "alarm-no-update.png");
    // The alarm's row: ticked and being watched, its text red.
    const QPoint rowTopLeft = managerUnits.At(7, 7);
    const QPoint rowBottomRight = managerUnits.At(327, 30);
    const QRect row(manager->x + rowTopLeft.x(), manager->y + rowTopLeft.y(), rowBottomRight.x() - rowTopLeft.x(),
                    rowBottomRight.y() - rowTopLeft.y());
    // The condition holds on the last of the server's bars: the scan's hit
    // comes into the manager's hit list as a coloured row under its header.
    const QPoint hitsTopLeft = managerUnits.At(7, 115 + 12);
    const QPoint hitsBottomRight = managerUnits.At(327, 115 + 40);
    const QRect hits(manager->x + hitsTopLeft.x(), manager->y + hitsTopLeft.y(), hitsBottomRight.x() - hitsTopLeft.x(),
                     hitsBottomRight.y() - hitsTopLeft.y());
    // Until its first hit the alarm is watched, its row red; the hit takes
    // it out of the watch, so the hit may come first. The title changes
    // before the rows are painted again, so wait for either.
    const auto marked = [&](const QImage& s) { return ColouredInk(s, row) > 30 || ColouredInk(s, hits) > 30; };
    const QImage watching = GrabUntil(*program, marked, 60s);
    Save(watching, "alarm-watching.png");
    EXPECT_TRUE(ColouredInk(watching, row) > 30 || ColouredInk(watching, hits) > 30)
        << "no ticked alarm row; see " << KeepPicture(watching, "alarm-no-row.png");
    const QImage hit = GrabUntil(*program, [&](const QImage& s) { return ColouredInk(s, hits) > 30; }, 60s);
    Save(hit, "alarm-hit.png");
    EXPECT_GT(ColouredInk(hit, hits), 30) << "the scan found no hit; see " << KeepPicture(hit, "alarm-no-hit.png");

    // 选股分析: the hit listed under the list's header.
    at = managerUnits.At(335 + 29, 115 + 7);
    Click(*manager, at.x(), at.y());
    const std::optional<XSession::Window> analysis = m_x->WaitForWindowTitled(*program, "预警分析", 30s);
    ASSERT_TRUE(analysis) << "选股分析 opened nothing; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-analysis.png");
    const DialogScale analysisUnits{*analysis, 480, 250};
    // Painted over the manager first: its face stands, then its one row.
    const QRect analysisFace(analysis->x, analysis->y, analysis->width, analysis->height);
    // Inside the list's frame: its rows' text, no border.
    const QRect firstRow = analysisUnits.OnScreen(10, 25 + 14, 470, 25 + 23);
    const QRect secondRow = analysisUnits.OnScreen(10, 25 + 28, 470, 25 + 36);
    // The list's text is black (the manager's hit rows below it are blue).
    const auto dark = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto painted = [&](const QImage& s) {
        return CountIn(s, analysisFace, [](QRgb c) { return Luminance(c) > 180; }) >
               analysisFace.width() * analysisFace.height() / 2;
    };
    const QImage listed = GrabUntil(
        *program,
        [&](const QImage& s) {
            return painted(s) && CountIn(s, firstRow, dark) > 40 && CountIn(s, secondRow, dark) == 0;
        },
        30s);
    Save(listed, "alarm-analysis.png");
    EXPECT_TRUE(painted(listed)) << "see " << KeepPicture(listed, "alarm-analysis-unpainted.png");
    EXPECT_GT(CountIn(listed, firstRow, dark), 40) << "the hit is not listed; see "
                                                   << KeepPicture(listed, "alarm-analysis-empty.png");
    EXPECT_EQ(CountIn(listed, secondRow, dark), 0) << "one hit, one row";
    m_x->PressKey(analysis->id, XK_Escape);
    ASSERT_TRUE(WaitGone(*program, "预警分析")) << "the analysis stayed open";

    // 关闭选股, the alarm's row, then 设置...: saving the hits turned off.
    at = managerUnits.At(335 + 29, 151 + 7);
    Click(*manager, at.x(), at.y());
    at = managerUnits.At(7 + 100, 7 + 15);
    Click(*manager, at.x(), at.y());
    at = managerUnits.At(335 + 29, 133 + 7);
    Click(*manager, at.x(), at.y());
    const std::optional<XSession::Window> settings = m_x->WaitForWindowTitled(*program, "预警设置", 30s);
    ASSERT_TRUE(settings) << "设置... opened nothing; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-settings.png");
    const DialogScale settingsUnits{*settings, 230, 110};
    const QRect saveBox = settingsUnits.OnScreen(7, 64, 17, 74);
    const QImage before = GrabUntil(*program, [&](const QImage& s) { return CountIn(s, saveBox, dark) > 3; }, 30s);
    Save(before, "alarm-settings.png");
    at = settingsUnits.At(7 + 5, 64 + 5);
    Click(*settings, at.x(), at.y());
    const QImage unticked =
        GrabUntil(*program, [&](const QImage& s) { return Differing(before, s, saveBox) > 3; }, 30s);
    Save(unticked, "alarm-settings-unticked.png");
    at = settingsUnits.At(120 + 25, 89 + 7);
    Click(*settings, at.x(), at.y());
    ASSERT_TRUE(WaitGone(*program, "预警设置")) << "确定 left the settings open; see "
                                                << KeepPicture(m_x->GrabScreen(), "alarm-settings-open.png");

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
    // The options alone: the hit was not kept, the shared sound still is.
    const std::string info = ReadFile(fs::path(root.str()) / "Setting" / "AlarmInfo.dat");
    ASSERT_EQ(info.size(), 2u) << "AlarmInfo.dat kept the hits";
    uint16_t options = 0;
    std::memcpy(&options, info.data(), 2);
    EXPECT_EQ(options, 0x0002);
}

}  // namespace
