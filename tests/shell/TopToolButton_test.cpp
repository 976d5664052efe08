// The self-drawn top tool bar: button lines of TopTitleButton.cfg, groups
// loaded from their sections with the drop-down button last, painting and
// hit tests, clicks, and a save that writes each group back into its own
// section with every field; the main frame's "Top" group in the menu bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/DlgToolBarInfoXiaDan.h"
#include "shell/FrameBars.h"
#include "shell/SkinBitmaps.h"
#include "shell/TopToolButton.h"

namespace {

using tidemark::testing::DrainMessages;

// Builds the path afresh on each call and returns it as its own string, so a caller may use
// c_str() within the same statement but must not keep that pointer.
std::string ButtonFile() { return (GetFolderPath(FOLDER_SETTING) + TOP_BUTTON_FILE).GetString(); }

// Goes to the file on disk rather than to a group in memory, so the save tests see what was really
// written.
CString ReadLine(const char* section, const char* key)
{
    CString value;
    ReadIniString(section, key, value, ButtonFile().c_str());
    return value;
}

// Empty strings count as tokens, which the parser's minimum depends on: {"", "1"} is a line of
// two.
CStringArray Tokens(std::initializer_list<const char*> tokens)
{
    CStringArray out;
    for (const char* token : tokens)
        out.Add(token);
    return out;
}

// A parser given these settings draws captions and needs no image files; a null settings pointer
// selects bitmap mode instead. The height of 22 is what the load test below sees as a group height
// of 20.
TopToolbarSettings TextMode()
{
    TopToolbarSettings settings;
    settings.textMode = 1;
    settings.height = 22;
    return settings;
}

// Records what reaches it.
class CRecordingTarget : public CWnd {
public:
    // The second value is the button's id in both cases, though it travels in wParam for a command
    // and in lParam for the target message.
    std::vector<std::pair<UINT, LPARAM>> received;

protected:
    // Answers 7 to the two messages a button can send, a value the click test can recognise when
    // it comes back through OnButtonClick. The rest must go on to CWnd, or the window could not
    // even be created.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == TOPBTN_TARGET_MESSAGE || message == WM_COMMAND) {
            received.emplace_back(message, message == WM_COMMAND ? static_cast<LPARAM>(wParam) : lParam);
            return 7;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TopToolButtonTest : public ::testing::Test {
protected:
    // Deletes the button file here as well as in TearDown, so a file left by a run that broke off
    // cannot feed the next test.
    void SetUp() override
    {
        shell_test::App();
        ::DeleteFileA(ButtonFile().c_str());
    }
    void TearDown() override
    {
        ::DeleteFileA(ButtonFile().c_str());
        // The menu bar's group is reached through a free function and not through a frame, so it
        // has to be dropped here or the next test could meet this one's buttons.
        ResetMenuBarTopGroup();
        tidemark::testing::ClearPendingHooks();
    }
};

TEST_F(TopToolButtonTest, ALineGivesItsFieldsTrimmed)
{
    const TopToolbarSettings settings = TextMode();
    // The tokens are image, flags, id, name, param, tip and caption, in that order. With no group
    // passed in, the unique_ptr is the button's only holder.
    std::unique_ptr<TopToolButton> button(TopToolButton::ParseButtonLine(
        nullptr, Tokens({"a.bmp", "256", "30223", " 分时 ", " 7 ", " 提示 ", " 分时图 "}), &settings));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->flags, 256);
    EXPECT_EQ(button->id, 30223);
    EXPECT_STREQ(button->name.GetString(), "分时");
    EXPECT_STREQ(button->param.GetString(), "7");
    EXPECT_STREQ(button->tip.GetString(), "提示");
    EXPECT_STREQ(button->caption.GetString(), "分时图");

    std::unique_ptr<TopToolButton> shortLine(TopToolButton::ParseButtonLine(nullptr, Tokens({"", "1", "2"}), &settings));
    ASSERT_NE(shortLine, nullptr) << "three tokens are enough";
    EXPECT_TRUE(shortLine->caption.IsEmpty());
    EXPECT_EQ(TopToolButton::ParseButtonLine(nullptr, Tokens({"", "1"}), &settings), nullptr);
    // Bitmap mode drops a line whose image is missing.
    EXPECT_EQ(TopToolButton::ParseButtonLine(nullptr, Tokens({"nothing.bmp", "0", "5"}), nullptr), nullptr);

    // A page button is not read from a line: the page's name becomes its caption, and flags and id
    // are fixed. An empty name gives no button.
    std::unique_ptr<TopToolButton> page(TopToolButton::MakePageButton("我的页面", &settings));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->flags, TOPBTN_PAGE);
    EXPECT_EQ(page->id, 1);
    EXPECT_STREQ(page->caption.GetString(), "我的页面");
    EXPECT_EQ(TopToolButton::MakePageButton("", &settings), nullptr);
}

TEST_F(TopToolButtonTest, BitmapButtonsShowTheirFaceImageAndItsHoverImage)
{
    ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
    ::CreateDirectoryA(GetFaceFolder(3).GetString(), nullptr);
    ::CreateDirectoryA((GetFaceFolder(3) + "images").GetString(), nullptr);
    // The hover image's name is the whole image name with a second ".bmp" added, here top.bmp.bmp.
    // The button line names only top.bmp, so the parser has to find the face folder by itself.
    const std::string image = GetFaceImagePath("top.bmp", 3).GetString();
    shell_test::WriteFile(image, shell_test::SolidBitmapFile(RGB(0, 90, 200)));
    shell_test::WriteFile(image + ".bmp", shell_test::SolidBitmapFile(RGB(250, 120, 0)));
    TopToolButtonGroup group;
    TopToolButton* button = TopToolButton::ParseButtonLine(&group, Tokens({"top.bmp", "0", "5", "甲"}), nullptr);
    ASSERT_NE(button, nullptr);
    // The group started without an image; parsing the line with the group passed in is what gave
    // it the image's size as its cell size.
    EXPECT_EQ(group.width, 4);
    EXPECT_EQ(group.height, 4);
    tidemark::testing::ScratchDC scratch(10, 10, RGB(255, 255, 255));
    CDC* cdc = CDC::FromHandle(scratch.dc());
    // The rectangle covers pixels 2 to 5 both ways, so (3, 3) lies inside it. Drawing also stores
    // the rectangle in the button, which is what hit tests go by later.
    button->DrawButton(cdc, CRect(2, 2, 6, 6), nullptr, false);
    EXPECT_EQ(tidemark::testing::ReadPixels(scratch.dc()).at(3, 3), RGB(0, 90, 200));
    EXPECT_EQ(button->rect, CRect(2, 2, 6, 6));
    // Hover is one bit among the flags, so it is added with an or and the next drawing at the same
    // place picks the other image.
    button->flags |= TOPBTN_HOVER;
    button->DrawButton(cdc, CRect(2, 2, 6, 6), nullptr, false);
    EXPECT_EQ(tidemark::testing::ReadPixels(scratch.dc()).at(3, 3), RGB(250, 120, 0));
    ::DeleteFileA(image.c_str());
    ::DeleteFileA((image + ".bmp").c_str());
}

TEST_F(TopToolButtonTest, AGroupKeepsItsLinesInOrderWithTheLastDropDownAtTheEnd)
{
    shell_test::WriteFile(ButtonFile(),
                          "[Left]\n1=,0,101,甲,,,甲按钮\n2=,32768,0,更多一,,,更多\n3=,0,102,乙,,,乙\n"
                          "4=,32768,0,更多二,,,更多\n5=,0\n"
                          "[更多二]\n1=,256,1,页面一,,,页面一\n2=,256,1,页面二,,,页面二\n");
    const TopToolbarSettings settings = TextMode();
    TopToolButtonGroup group;
    // Five lines less the short one and the first drop-down leave 3. The two pages under the
    // drop-down are children and are not counted.
    EXPECT_EQ(group.LoadButtonGroup("Left", TOP_BUTTON_FILE, &settings, 0), 3);
    ASSERT_EQ(group.buttons.size(), 3u);
    EXPECT_STREQ(group.buttons[0]->name.GetString(), "甲");
    EXPECT_STREQ(group.buttons[1]->name.GetString(), "乙");
    EXPECT_STREQ(group.buttons[2]->name.GetString(), "更多二") << "only the last drop-down line counts";
    EXPECT_EQ(group.buttons[2]->children.size(), 2u);
    EXPECT_EQ(group.height, 20);
    EXPECT_EQ(group.spacing, 4);
    EXPECT_GT(group.width, 4) << "the widest caption and the margin";
    for (const auto& button : group.buttons)
        EXPECT_EQ(button->group, &group);

    TopToolButtonGroup missing;
    ::DeleteFileA(ButtonFile().c_str());
    // A missing file is an empty group, not an error.
    EXPECT_EQ(missing.LoadButtonGroup("Left", TOP_BUTTON_FILE, &settings, 0), 0);
}

// Each group goes back into its own section, with the image and the tip
// kept and without the run-time hover state; keys of removed buttons go.
TEST_F(TopToolButtonTest, SavingWritesTheGroupsOwnSectionWithEveryField)
{
    // The second section is there to catch a save that clears or rewrites more than the group's
    // own lines.
    shell_test::WriteFile(ButtonFile(),
                          "[Left]\n1=left.bmp,0,101,甲,p1,甲的提示,甲\n2=,0,102,乙,,,乙\n3=,0,103,丙,,,丙\n"
                          "[Right]\n1=,0,201,右,,,右\n");
    const TopToolbarSettings settings = TextMode();
    TopToolButtonGroup group;
    // Loading also makes the group remember its section and file, since SaveButtonGroup is called
    // without either.
    ASSERT_EQ(group.LoadButtonGroup("Left", TOP_BUTTON_FILE, &settings, 0), 3);
    group.buttons[0]->flags |= TOPBTN_HOVER;
    // With the middle button gone the rest are numbered again from 1, so 丙 moves from key 3 to key
    // 2. If the old key 3 stayed, the next load would bring 丙 in twice.
    group.buttons.erase(group.buttons.begin() + 1);
    ASSERT_TRUE(group.SaveButtonGroup());

    EXPECT_STREQ(ReadLine("Left", "1").GetString(), "left.bmp,0,101,甲,p1,甲的提示,甲");
    EXPECT_STREQ(ReadLine("Left", "2").GetString(), ",0,103,丙,,,丙");
    EXPECT_TRUE(ReadLine("Left", "3").IsEmpty()) << "the removed button's key is gone";
    EXPECT_STREQ(ReadLine("Right", "1").GetString(), ",0,201,右,,,右") << "another group's section is untouched";

    // A page already in the group adds nothing and leaves the file as it is.
    const std::string before = shell_test::ReadFile(ButtonFile());
    // Only the name is filled in, so the match with the button already there can rest on nothing
    // else.
    TopToolButton same;
    same.name = "丙";
    group.AddButton(same);
    EXPECT_EQ(shell_test::ReadFile(ButtonFile()), before);
    TopToolButton added;
    added.flags = TOPBTN_PAGE;
    added.id = 1;
    added.name = "新页";
    added.caption = "新页";
    // AddButton saves by itself; no SaveButtonGroup call stands between this line and the check.
    // The order becomes 甲, 新页, 丙, which keeps a drop-down at the end in its place.
    group.AddButton(added);
    EXPECT_STREQ(ReadLine("Left", "2").GetString(), ",256,1,新页,,,新页") << "inserted before the last button";
}

TEST_F(TopToolButtonTest, PaintedButtonsAreHitUnlessTheyDidNotFitOrHaveNoId)
{
    shell_test::WriteFile(ButtonFile(), "[Top]\n1=,0,0,无,,,零号\n2=,32,301,甲,,,甲\n3=,0,302,乙,,,乙\n4=,0,303,丙,,,丙\n");
    const TopToolbarSettings settings = TextMode();
    TopToolButtonGroup group;
    ASSERT_EQ(group.LoadButtonGroup("Top", TOP_BUTTON_FILE, &settings, 0), 4);
    // One cell and the gap after it: the distance from one button's left edge to the next.
    const int step = group.width + group.spacing;
    // Room for three cells: the fourth is not drawn.
    group.SetGroupRect(0, 0, 3 * step - 1, 30, 1);
    tidemark::testing::ScratchDC scratch(400, 40, RGB(200, 200, 200));
    CDC* cdc = CDC::FromHandle(scratch.dc());
    // The third cell ends a gap short of 3 * step and still fits, while the fourth would start at
    // 3 * step, past the right edge. The result is the position after the last cell drawn.
    EXPECT_EQ(group.PaintLeftToRight(cdc, &settings), 3 * step);
    // A button that did not fit gets an empty rectangle, so a click cannot land on it at a place
    // from an earlier, wider painting.
    EXPECT_TRUE(group.buttons[3]->rect.IsRectEmpty());

    const tidemark::testing::PixelGrid pixels = tidemark::testing::ReadPixels(scratch.dc());
    const CRect first = group.buttons[1]->rect;
    EXPECT_EQ(pixels.at(first.left, first.top + 3), RGB(0, 0, 0)) << "the black frame of a text button";

    EXPECT_EQ(group.HitTestButtons(group.buttons[0]->rect.CenterPoint()), nullptr) << "id 0 is never hit";
    // The hit test does more than answer: it also notes the button's index in hotIndex.
    EXPECT_EQ(group.HitTestButtons(first.CenterPoint()), group.buttons[1].get());
    EXPECT_EQ(group.hotIndex, 1);
    EXPECT_EQ(group.HitTestButtons(CPoint(3 * step + 5, 10)), nullptr);

    // The hovered button paints its gradient from light 0x99CCFF down to the dark end colour.
    EXPECT_TRUE(group.OnHover(first.CenterPoint(), nullptr));
    EXPECT_TRUE(group.buttons[1]->IsHovered());
    // Hovering sets the flag, and the new look comes with the next painting. The earlier grid is a
    // copy of the old pixels, so they are read again.
    group.PaintLeftToRight(cdc, &settings);
    const tidemark::testing::PixelGrid hot = tidemark::testing::ReadPixels(scratch.dc());
    // Both samples lie two pixels in and clear of the black frame. The bottom edge is exclusive,
    // so bottom - 1 is the frame's row and bottom - 2 the last one inside it.
    const COLORREF high = hot.at(first.left + 2, first.top + 1);
    const COLORREF low = hot.at(first.left + 2, first.bottom - 2);
    EXPECT_GT(GetRValue(high), 0x80) << std::hex << high;
    // Bounds are used instead of exact colours because the sampled rows lie a little way into the
    // gradient.
    EXPECT_GT(GetRValue(high), GetRValue(low) + 0x40) << std::hex << high << " " << low;
    group.OnLeave();
    EXPECT_FALSE(group.buttons[1]->IsHovered());
}

TEST_F(TopToolButtonTest, PlacingTheGroupInItsBarCentresItAcrossTheBarsDirection)
{
    // Orientation 1 is a row, 0 and 2 are columns. The offset is half the room left over: (30 -
    // 20) / 2 = 5 for the first row, (90 - 40) / 2 = 25 for the first column, and (20 - 40) / 2 =
    // -10 when the group is larger than the bar.
    const struct {
        const char* name;
        int width, height, orientation;
        CRect place;
        int offset;
    } cases[] = {
        {"a row centres vertically", 40, 20, 1, CRect(10, 4, 300, 34), 5},
        {"a column centres horizontally", 40, 20, 0, CRect(10, 4, 100, 300), 25},
        {"a row without a height keeps its offset", 40, 0, 1, CRect(0, 0, 300, 30), 7},
        {"a column without a width keeps its offset", 0, 20, 2, CRect(0, 0, 100, 300), 7},
        {"a group larger than its bar goes up", 40, 40, 1, CRect(0, 0, 300, 20), -10},
    };
    for (const auto& c : cases) {
        TopToolButtonGroup group;
        group.width = c.width;
        group.height = c.height;
        // None of the centred cases comes to 7, so a 7 afterwards proves the offset was left
        // alone.
        group.offset = 7;
        group.PlaceBarControl(c.place.left, c.place.top, c.place.right, c.place.bottom, c.orientation);
        // The rectangle stays the whole bar; the centring lives in the offset alone.
        EXPECT_EQ(group.rect, c.place) << c.name;
        EXPECT_EQ(group.offset, c.offset) << c.name;
    }
}

TEST_F(TopToolButtonTest, ClicksSendTheButtonsMessageOrCommandToTheTarget)
{
    // Flag 32 chooses the target message; without it the id goes out as an ordinary command.
    shell_test::WriteFile(ButtonFile(), "[Top]\n1=,32,301,甲,,,甲\n2=,0,30223,乙,,,乙\n");
    const TopToolbarSettings settings = TextMode();
    TopToolButtonGroup group;
    ASSERT_EQ(group.LoadButtonGroup("Top", TOP_BUTTON_FILE, &settings, 0), 2);
    CRecordingTarget target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, "目标", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    // The target's own answer comes back, so the message is sent and handled before the call
    // returns, and no message loop is needed here.
    EXPECT_EQ(group.buttons[0]->OnButtonClick(&target, 0, 0, nullptr), 7);
    EXPECT_EQ(group.buttons[1]->OnButtonClick(&target, 0, 0, nullptr), 7);
    // Without a target the click gives 0, and the list below shows that nothing was recorded for
    // it.
    EXPECT_EQ(group.buttons[0]->OnButtonClick(nullptr, 0, 0, nullptr), 0);
    const std::vector<std::pair<UINT, LPARAM>> expected{{TOPBTN_TARGET_MESSAGE, 301}, {WM_COMMAND, 30223}};
    EXPECT_EQ(target.received, expected);
    target.DestroyWindow();
}

TEST_F(TopToolButtonTest, TheMenuBarShowsTheTopGroupAndItsButtonOpensTheOrderEntryBar)
{
    const std::string advance = GetAdvanceFilePath().GetString();
    WriteIniString("自绘制顶部工具条设置", "是否使用高级绘制", "1", advance.c_str());
    WriteIniString("自绘制顶部工具条设置", "高度", "22", advance.c_str());
    shell_test::WriteFile(ButtonFile(), "[Top]\n1=,0,9999,委托,,委托下单,委托下单\n");
    // Done after the settings and the button file are written and before the frame is made, so the
    // group is loaded from these and not kept from earlier.
    ResetMenuBarTopGroup();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(DrainMessages());
    // The buttons get their rectangles only by being painted, so a painting is forced and drained
    // before they are read.
    frame->MenuBar().Invalidate();
    ASSERT_TRUE(DrainMessages());
    TopToolButtonGroup& group = MenuBarTopGroup();
    ASSERT_EQ(group.buttons.size(), 1u);
    const CRect button = group.buttons[0]->rect;
    ASSERT_FALSE(button.IsRectEmpty()) << "the Top group was not painted";
    CRect bar;
    frame->MenuBar().GetClientRect(&bar);
    EXPECT_EQ(button.right, bar.right) << "painted from the right edge";

    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(frame->MenuBar().m_hWnd, true);
    tidemark::testing::SaveWindowPng(frame->m_hWnd, testing_support::PicturePath("menu-bar-top-group.png"), true);
    EXPECT_EQ(grab.at(button.left, button.CenterPoint().y), RGB(0, 0, 0)) << "the button's frame";
    // The right edge is exclusive, so the frame's last column is right - 1.
    EXPECT_EQ(grab.at(button.right - 1, button.CenterPoint().y), RGB(0, 0, 0));

    // The rectangle was set while painting the bar, so it is already in the bar's client
    // coordinates.
    tidemark::testing::Click(frame->MenuBar().m_hWnd, button.CenterPoint());
    ASSERT_TRUE(DrainMessages());
    CControlBar* orderEntry = FindFrameBar(&frame->BarMap(), BAR_ORDER_ENTRY);
    ASSERT_NE(orderEntry, nullptr) << "the button's command 9999 did not reach the frame";
    EXPECT_TRUE(orderEntry->IsVisible());

    shell_test::DestroyMainFrame(frame);
    // TearDown removes only the button file, so the settings added to this other file are taken
    // out here.
    WriteIniString("自绘制顶部工具条设置", nullptr, nullptr, advance.c_str());
}

}  // namespace
