// The board's look in the running program: a colour scheme of the demo
// root chosen from 工具 → 色彩方案 repaints the board's cells in it, and the
// board's 设置显示字段 edits the columns of its field group, which the
// board then shows.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BoardSettingsTest : public ProgramScreenTest {};

// The board's rows between the header and the status line.
const QRect kRows(100, 170, 900, 400);
bool IsWhite(QRgb c) { return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255; }
bool IsBlack(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0; }
int Area(const QRect& r) { return r.width() * r.height(); }
bool WhiteRows(const QImage& s) { return CountIn(s, kRows, IsWhite) > Area(kRows) / 2; }
bool BlackRows(const QImage& s) { return CountIn(s, kRows, IsBlack) > Area(kRows) / 2; }

TEST_F(BoardSettingsTest, AColourSchemeOfTheDemoRootRepaintsTheBoard)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    ASSERT_NE(ReadText(root.str() + "Setting/ColorTempl.cfg").find("[白底]"), std::string::npos)
        << "the demo root ships its colour schemes";
    ASSERT_NE(ReadText(root.str() + "Setting/FontTempl.cfg").find("[特大字体]"), std::string::npos)
        << "and its font schemes";
    std::optional<Process> program;
    const std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window);
    QImage before = Save(GrabUntil(*program, &BlackRows, 30s), "board-scheme-before.png");
    ASSERT_TRUE(BlackRows(before)) << "the board starts on black";

    // 工具 → 色彩方案 (second from the bottom) → 白底, the third scheme.
    const std::optional<XSession::Window> tools = OpenMenu(*program, *window, 3);
    ASSERT_TRUE(tools) << "工具 did not open";
    for (unsigned long key : {XK_Up, XK_Up, XK_Right})
        m_x->PressKey(tools->id, key);
    const auto deadline = testing_support::DeadlineAfter(10s);
    while (Popups(*program, window->id).size() < 2 && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    const std::vector<XSession::Window> popups = Popups(*program, window->id);
    ASSERT_GE(popups.size(), 2u) << "色彩方案 did not open";
    Save(m_x->GrabScreen(), "board-scheme-menu.png");
    for (unsigned long key : {XK_Down, XK_Down, XK_Return})
        m_x->PressKey(popups.back().id, key);

    const QImage after = Save(GrabUntil(*program, &WhiteRows, 30s), "board-scheme-white.png");
    EXPECT_TRUE(WhiteRows(after)) << "the board's cells were not repainted on white";
    EXPECT_TRUE(ShowsBoard(after) || CountIn(after, kRows, IsUpOrDown) > 200) << "the rows still show";
    EXPECT_NE(ReadText(root.str() + "Setting/windowstyle.ini").find("配色模板=白底"), std::string::npos);
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(BoardSettingsTest, AColourSchemeChosenOnTheColourPageRepaintsTheBoardBehindTheSheet)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::optional<Process> program;
    const std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window);
    ASSERT_TRUE(BlackRows(GrabUntil(*program, &BlackRows, 30s))) << "the board starts on black";

    // 工具 → 系统设置(&S)..., the eighth item from the top (the tools below it grow): the sheet opens on 色彩设置.
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    const std::optional<XSession::Window> tools = OpenMenu(*program, *window, 3);
    ASSERT_TRUE(tools) << "工具 did not open";
    for (int down = 0; down < 8; ++down)
        m_x->PressKey(tools->id, XK_Down);
    m_x->PressKey(tools->id, XK_Return);
    const std::optional<XSession::Window> sheet = WaitForPopup(*program, before, 30s, 300);
    ASSERT_TRUE(sheet) << "系统设置 did not open";
    Save(m_x->GrabScreen(), "colour-page-sheet.png");

    // The scheme combo has the focus and opens on the scheme in use: the
    // schemes above it, then those below, until 白底 shows (three schemes).
    QImage screen;
    for (unsigned long key : {XK_Up, XK_Up, XK_Down, XK_Down, XK_Down, XK_Down}) {
        if (WhiteRows(screen))
            break;
        m_x->PressKey(sheet->id, key);
        screen = GrabUntil(*program, &WhiteRows, 15s);
    }
    Save(screen, "colour-page-white.png");
    EXPECT_TRUE(WhiteRows(screen)) << "the board behind the sheet did not take the scheme";
    m_x->PressKey(sheet->id, XK_Return);
    const QImage after = Save(GrabUntil(*program, &WhiteRows, 20s), "colour-page-closed.png");
    EXPECT_TRUE(WhiteRows(after));
    const auto templated = [&] { return ReadText(root.str() + "Setting/windowstyle.ini").find("配色模板=白底"); };
    const auto deadline = testing_support::DeadlineAfter(20s);
    while (templated() == std::string::npos && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    EXPECT_NE(templated(), std::string::npos) << "OK makes the shown scheme the colour template";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The header's captions right of x 380 and the rows' rising and falling
// prices right of x 620 (as the board's column-set test reads them).
int HeaderInk(const QImage& s)
{
    return CountIn(s, QRect(380, 128, 820, 22), [](QRgb c) { return Luminance(c) > 180; });
}
int InkRightOfPrice(const QImage& s) { return CountIn(s, QRect(620, 150, 600, 450), IsUpOrDown); }
bool Narrow(const QImage& s) { return InkRightOfPrice(s) < 100 && HeaderInk(s) < 10; }

TEST_F(BoardSettingsTest, TheBoardsDisplayFieldsChangeItsColumns)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    root.write("SelfDir/页面设置.cfg", "[我的报价]\r\n页面ID=26201\r\n");
    root.write("SelfDir/我的报价.qte", "");
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    root.write("Setting/TableColGroup.cfg", "[简洁]\n1=10073\n2=10075\n3=10049\n");

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "board-fields-"));
    const auto fullBoard = [](const QImage& s) { return InkRightOfPrice(s) > 2000 && HeaderInk(s) > 150; };
    ASSERT_TRUE(fullBoard(GrabUntil(*program, fullBoard, 30s))) << "the page shows no board";

    auto headerMenu = [&](const std::vector<unsigned long>& keys) {
        m_x->RightClick(window->id, 400 - window->x, 141 - window->y);
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline &&
               !program->Ended())
            m_x->GrabScreen();
        if (Popups(*program, window->id).empty())
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(window->id, key);
        return true;
    };
    // 字段分组选择 → 简洁 first: the board shows the group's three columns.
    ASSERT_TRUE(headerMenu({XK_Down, XK_Down, XK_Right, XK_Return})) << "no column menu on the header";
    ASSERT_TRUE(Narrow(GrabUntil(*program, &Narrow, 30s))) << "the group's three columns do not show";

    // 设置显示字段: the group's columns in the dialog; a double click on the
    // middle of the available list adds that field, 确认 saves the group.
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    ASSERT_TRUE(headerMenu({XK_Down, XK_Return}));
    const std::optional<XSession::Window> dialog = WaitForPopup(*program, before, 30s, 300);
    ASSERT_TRUE(dialog) << "设置显示字段 opened no dialog";
    Save(m_x->GrabScreen(), "board-fields-dialog.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    // The available list spans 7-127 of 330 units across and 64-182 of 226 down.
    mouse.Click(dialog->x + dialog->width * 50 / 330, dialog->y + dialog->height * 110 / 240, 2);
    const auto added = [&] { return ReadText(root.str() + "Setting/TableColGroup.cfg"); };
    m_x->PressKey(dialog->id, XK_Return);
    const QImage wider = Save(GrabUntil(*program, [](const QImage& s) { return !Narrow(s); }, 30s),
                              "board-fields-changed.png");
    EXPECT_FALSE(Narrow(wider)) << "the board did not take the group's new column";
    const std::string groups = added();
    // Written anew from position 0, with the added field as the fourth.
    EXPECT_NE(groups.find("0=10073"), std::string::npos) << groups;
    EXPECT_NE(groups.find("3="), std::string::npos) << groups;

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
