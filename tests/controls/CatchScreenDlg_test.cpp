// The screen capture dialog: the captured picture with its text bands,
// selections dragged backwards or off the screen, the saved file, and the
// selection driven with the mouse in the running dialog.

#include "controls/CatchScreenDlg.h"

#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/TempDir.h"
#include "controls/MaskBitmapCache.h"

namespace {

using namespace controls_test;
using tidemark::testing::ScratchDC;

// Drives the capture dialog over a small made-up screen instead of the real one, so that expected
// pixels are known exactly. The first tests call CaptureBitmap and the file functions directly;
// the last runs the dialog modally and sends it mouse and key messages. That script is queued
// before DoModal, which does not return until the script has closed the dialog. The two colours
// differ from each other and from the white and black of the text bands, so a pixel shows which
// part it belongs to.
constexpr COLORREF kRed = RGB(220, 0, 0), kSky = RGB(120, 170, 230);

// A frozen screen of 600 x 400: sky with a red block at (20, 10)-(60, 40).
HBITMAP FrozenScreen()
{
    ScratchDC screen(600, 400, kSky);
    HBRUSH red = ::CreateSolidBrush(kRed);
    const RECT block{20, 10, 60, 40};
    ::FillRect(screen.dc(), &block, red);
    ::DeleteObject(red);
    // ScratchDC's bitmap belongs to this function's local object, so a separate copy is returned,
    // which whoever receives it must see released.
    return static_cast<HBITMAP>(::CopyImage(screen.bitmap(), IMAGE_BITMAP, 0, 0, 0));
}

class CatchScreenDlgTest : public ControlsTest {};

TEST_F(CatchScreenDlgTest, CaptureHasTitleAndSourceBandsAroundTheNormalisedRectangle)
{
    CCatchScreenDlg dialog;
    dialog.SetFrozenScreen(FrozenScreen());
    dialog.SetTexts("标题", "来源");
    CBitmap picture;
    // The corners are given bottom right first. Normalised they are (20, 10)-(60, 40), exactly the
    // red block, so the picture between the bands must be red right up to its corners. The CBitmap
    // takes over the returned handle and frees it.
    picture.Attach(dialog.CaptureBitmap(CRect(60, 40, 20, 10), true));  // dragged up and left
    const auto pixels = tidemark::testing::ReadPixels(static_cast<HBITMAP>(picture.GetSafeHandle()));
    tidemark::testing::SavePng(static_cast<HBITMAP>(picture.GetSafeHandle()), testing_support::PicturePath("capture.png"));
    ASSERT_EQ(pixels.width, 40);
    // Title band in rows 0 to 24, picture in 25 to 54, source band in 55 to 79. The pixels below
    // sit on both sides of the upper border and at the outer ends.
    ASSERT_EQ(pixels.height, 30 + 25 + 25);
    EXPECT_EQ(pixels.at(39, 24), RGB(255, 255, 255));
    EXPECT_EQ(pixels.at(0, 25), kRed);
    EXPECT_EQ(pixels.at(39, 54), kRed);
    EXPECT_EQ(pixels.at(39, 79), RGB(255, 255, 255));
    EXPECT_GT(pixels.Count(RGB(0, 0, 0)), 10) << "the texts";

    // A title too long for a 40-pixel width makes its band three times as high, 75 rows, while an
    // empty source text still keeps its 25.
    dialog.SetTexts(std::string(100, 'x'), "");
    CBitmap tall;
    tall.Attach(dialog.CaptureBitmap(CRect(20, 10, 60, 40), true));
    EXPECT_EQ(tidemark::testing::ReadPixels(static_cast<HBITMAP>(tall.GetSafeHandle())).height, 30 + 75 + 25);

    EXPECT_EQ(dialog.CaptureBitmap(CRect(5, 5, 5, 20), true), nullptr) << "an empty rectangle makes nothing";
    CBitmap clipped;
    // The part off the screen is cut away: (-10, -10)-(30, 20) leaves (0, 0)-(30, 20). Without
    // bands the height is that of the picture alone.
    clipped.Attach(dialog.CaptureBitmap(CRect(-10, -10, 30, 20), false));
    const auto part = tidemark::testing::ReadPixels(static_cast<HBITMAP>(clipped.GetSafeHandle()));
    EXPECT_EQ(part.width, 30);
    EXPECT_EQ(part.height, 20);
}

TEST_F(CatchScreenDlgTest, SavedFileReadsBackAsTheSamePicture)
{
    testing_support::TempDir dir;
    HBITMAP frozen = FrozenScreen();
    const std::string path = (dir / "shot.bmp").string();
    ASSERT_TRUE(SaveBitmapToFile(frozen, path));
    CBitmap back;
    ASSERT_TRUE(LoadBitmapFile(back, path));
    EXPECT_EQ(tidemark::testing::ReadPixels(static_cast<HBITMAP>(back.GetSafeHandle())),
              tidemark::testing::ReadPixels(frozen));
    // Missing folders are not created; the save reports failure.
    EXPECT_FALSE(SaveBitmapToFile(frozen, (dir / "no/such/folder/shot.bmp").string()));
    ::DeleteObject(frozen);
}

TEST_F(CatchScreenDlgTest, MouseDrawsTheSelectionAndDoubleClickAsksForTheTexts)
{
    CCatchScreenDlg dialog;
    dialog.SetFrozenScreen(FrozenScreen());
    std::vector<std::string> hints;
    bool shownEntry = false;
    // The script runs inside DoModal below and captures locals by reference, which is sound
    // because DoModal returns before they go out of scope.
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& driver) {
        HWND wnd = driver.hwnd();
        hints.push_back(dialog.HintText());
        ::SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
        ::SendMessageA(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 200));  // up and left
        // Taken while the button is still down, since the hint changes again on release.
        hints.push_back(dialog.HintText());
        ::SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(250, 200));
        hints.push_back(dialog.HintText());
        EXPECT_TRUE(dialog.HasRectangle());
        CRect selection = dialog.Selection();
        selection.NormalizeRect();
        // The drag goes from (400, 300) to (250, 200). A rectangle's right and bottom are
        // exclusive, so both ends gain one to keep the pixel where the drag began.
        EXPECT_EQ(selection, CRect(250, 200, 401, 301));
        driver.GrabPng(testing_support::PicturePath("capture-dialog.png"));
        const auto shown = driver.Grab();
        // x = 250 is the selection's left edge, and (320, 250) is well inside, clear of both frame
        // and red block.
        EXPECT_EQ(shown.at(250, 250), RGB(0, 0, 0)) << "the tracker's frame";
        EXPECT_EQ(shown.at(320, 250), kSky) << "the frozen screen inside";
        ::SendMessageA(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));  // outside: nothing
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(wnd, CCatchScreenDlg::kSave)));
        ::SendMessageA(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(320, 250));
        // Stored for a check after DoModal, where a script that did not run would leave it false.
        shownEntry = ::IsWindowVisible(::GetDlgItem(wnd, CCatchScreenDlg::kSave)) &&
                     ::IsWindowVisible(::GetDlgItem(wnd, CCatchScreenDlg::kTitle));
        driver.Key(VK_ESCAPE);
        // The second Escape waits for a later step, so that the dialog has handled the first. With
        // no selection left, Escape closes the dialog, and DoModal returns IDCANCEL.
        driver.Then([&](tidemark::testing::DialogDriver& again) {
            EXPECT_FALSE(dialog.HasRectangle()) << "Escape first clears the selection";
            EXPECT_TRUE(::IsWindow(again.hwnd()));
            again.Key(VK_ESCAPE);
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(shownEntry);
    // Fatal, because the lines below index all three hints.
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_NE(hints[0].find("按下鼠标左键不放"), std::string::npos);
    EXPECT_NE(hints[1].find("松开鼠标左键"), std::string::npos);
    EXPECT_NE(hints[2].find("双击鼠标左键保存"), std::string::npos);
}

}  // namespace
