// The title bar's button mode: the "Left" and "Right" groups of its button
// file in the two halves over the bar's background, hovered and hit; a
// vertical bar stacks them in its upper and lower halves.

#include <gtest/gtest.h>

#include <string>

#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/MainFrmTopTitle.h"
#include "shell/SkinBitmaps.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kBack = RGB(90, 90, 90);
constexpr COLORREF kLeft = RGB(0, 90, 200);
constexpr COLORREF kRight = RGB(250, 120, 0);
constexpr COLORREF kMiddle = RGB(20, 200, 20);

class TopTitleButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
        ::CreateDirectoryA(GetFaceFolder(3).GetString(), nullptr);
        ::CreateDirectoryA((GetFaceFolder(3) + "images").GetString(), nullptr);
        Image("toolbar_back.bmp", kBack);
        Image("left.bmp", kLeft);
        Image("right.bmp", kRight);
        Image("middle.bmp", kMiddle);
        shell_test::WriteFile(File(), "[Left]\n1=left.bmp,0,30001,,,,\n2=left.bmp,0,30002,,,,\n"
                                      "[Right]\n1=right.bmp,0,30003,,,,\n"
                                      "[Middle]\n1=middle.bmp,0,30004,,,,\n");
        // A frame deletes itself with its window.
        host = new CFrameWnd;
        host->Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200));
    }
    void TearDown() override
    {
        if (bar && ::IsWindow(bar->m_hWnd))
            bar->DestroyWindow();
        bar.reset();
        if (::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        ::DeleteFileA(File().c_str());
        for (const char* name : {"toolbar_back.bmp", "left.bmp", "right.bmp", "middle.bmp"})
            ::DeleteFileA(GetFaceImagePath(name, 3).GetString());
    }
    static std::string File() { return (GetFolderPath(FOLDER_SETTING) + TOP_BUTTON_FILE).GetString(); }
    static void Image(const char* name, COLORREF colour)
    {
        shell_test::WriteFile(GetFaceImagePath(name, 3).GetString(), shell_test::SolidBitmapFile(colour));
    }
    // A bar of the given orientation filling a 400 x h child area.
    CMainFrmTopTitle& MakeBar(int orientation, int width, int height)
    {
        bar = std::make_unique<CMainFrmTopTitle>(CMainFrmTopTitle::kButtonGroups, orientation, TOP_BUTTON_FILE);
        EXPECT_TRUE(bar->Create(host, IDD_TOP_TITLE_HYPERTEXT, TOP_TITLE_BAR_STYLE, 0xE810));
        bar->MoveWindow(0, 0, width, height);
        bar->UpdateWindow();
        return *bar;
    }

    CFrameWnd* host = nullptr;
    std::unique_ptr<CMainFrmTopTitle> bar;
};

TEST_F(TopTitleButtonsTest, LeftAndRightGroupsFillTheirHalvesOverTheBackground)
{
    CMainFrmTopTitle& title = MakeBar(1, 400, 20);
    const tt::PixelGrid picture = tt::GrabWindow(title.m_hWnd, true);
    tt::SaveWindowPng(title.m_hWnd, testing_support::PicturePath("top-title-buttons.png"), true);
    // The solid test images are 4 x 4, centred down the 20 pixels: Left's
    // two from the left edge, spaced by one pixel; Right's one at the right edge.
    EXPECT_EQ(picture.at(1, 9), kLeft);
    EXPECT_EQ(picture.at(6, 9), kLeft);
    EXPECT_EQ(picture.at(397, 9), kRight);
    EXPECT_EQ(picture.at(200, 10), kBack) << "the background between the groups";
    for (int x = 0; x < 400; ++x)
        EXPECT_NE(picture.at(x, 9), kMiddle) << "the middle group gets no room, at x " << x;

    // Hits follow the drawn buttons; a point between them hits nothing.
    TopToolButton* right = title.RightGroup().HitTestButtons(CPoint(398, 10));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->id, 30003);
    ASSERT_NE(title.LeftGroup().HitTestButtons(CPoint(6, 10)), nullptr);
    EXPECT_EQ(title.LeftGroup().HitTestButtons(CPoint(6, 10))->id, 30002);
    EXPECT_EQ(title.LeftGroup().HitTestButtons(CPoint(100, 10)), nullptr);

    // The pointer over a button hovers it; leaving the bar clears it.
    title.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(398, 10));
    EXPECT_TRUE(right->IsHovered());
    title.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(right->IsHovered());
}

TEST_F(TopTitleButtonsTest, AVerticalBarStacksLeftOnTopAndRightAtTheBottom)
{
    CMainFrmTopTitle& title = MakeBar(0, 20, 200);
    const tt::PixelGrid picture = tt::GrabWindow(title.m_hWnd, true);
    // Centred across: the 4-pixel images stand at (20 - 4) / 2.
    EXPECT_EQ(picture.at(9, 1), kLeft);
    EXPECT_EQ(picture.at(9, 6), kLeft) << "Left's second button under its first";
    EXPECT_EQ(picture.at(9, 197), kRight);
    EXPECT_EQ(picture.at(9, 100), kBack);
}

}  // namespace
