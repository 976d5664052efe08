// The outlook bar: band layout around the open folder's content, the
// maximised mode, opening folders by click and menu, and its pictures.

#include "controls/LomCoolOutBarCtrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"

namespace {

using namespace controls_test;
using tidemark::testing::PixelGrid;

constexpr int kWidth = 160;
constexpr int kHeight = 240;
constexpr int kBand = CLomCoolOutBarCtrl::kBandHeight;
constexpr COLORREF kChildColour = RGB(30, 140, 220);

// A child window of one colour, as a folder's tree would be.
class CColourWnd : public CWnd {
protected:
    // Paints with the DC that WM_ERASEBKGND brings in wParam and returns 1 to say the background
    // is done. Passing the message on as well could let the default handling paint over the colour
    // the pixel checks look for.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND) {
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            HBRUSH brush = ::CreateSolidBrush(kChildColour);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            ::DeleteObject(brush);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class OutBarTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        owner.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == CLomCoolOutBarCtrl::kFolderMessage)
                opened.push_back({wParam, lParam});
            // A zero lParam marks a command from a menu or accelerator; a control's notification
            // carries its window handle there and is not recorded.
            if (message == WM_COMMAND && lParam == 0)
                forwarded.push_back(LOWORD(wParam));
            return std::nullopt;
        };
        ASSERT_TRUE(owner.CreateFrame(kWidth + 20, kHeight + 20));
        ASSERT_TRUE(bar.Create(WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &owner, 32800, 0x1FC));
        // The child starts under the owner at 10 by 10. Once its folder is open, the band test
        // expects it under the bar and stretched over the content area.
        ASSERT_TRUE(child.CreateEx(0, nullptr, "tree", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr));
        bar.SetOwner(&owner);
        // The folders take indices 0, 1 and 2 in this order, and just folder 1 has a child window.
        // Folder 0 is the open one until a test changes it.
        bar.AddFolder("功能", 10);
        bar.AddFolderBar("股票", &child, 11, &bar);
        bar.AddFolder("公式", 12);
        bar.GetClientRect(&client);
    }
    void TearDown() override
    {
        bar.DestroyWindow();
        owner.DestroyWindow();
        ControlsTest::TearDown();
    }
    PixelGrid Shown()
    {
        EXPECT_TRUE(tidemark::testing::DrainMessages());
        return tidemark::testing::GrabWindow(bar, true);
    }
    // The rectangle is read anew on each call because bands move when another folder opens. The
    // index must name an existing folder, since the result of GetFolderRect is not checked. 30
    // pixels from the left keeps clear of the button near the right edge.
    POINT BandPoint(int band)
    {
        RECT rect{};
        bar.GetFolderRect(band, &rect);
        return {rect.left + 30, rect.top + 10};
    }
    // The same point in the owner's client coordinates (for the mouse).
    POINT InOwner(POINT p)
    {
        bar.ClientToScreen(&p);
        owner.ScreenToClient(&p);
        return p;
    }

    struct Opened {
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Opened&) const = default;
    };
    CRecorderWnd owner;
    CLomCoolOutBarCtrl bar;
    CColourWnd child;
    CRect client;
    std::vector<Opened> opened;
    std::vector<UINT> forwarded;
};

TEST_F(OutBarTest, BandsStackAroundTheOpenFolder)
{
    bar.SetAnimationDelay(-1);
    bar.SetSelFolder(1);
    // Exactly one report, with the folder's index in lParam. The list was not cleared after SetUp,
    // so this also shows that adding the folders sent none.
    EXPECT_EQ(opened, (std::vector<Opened>{{5, 1}}));
    RECT band{};
    ASSERT_TRUE(bar.GetFolderRect(0, &band));
    // Bands up to the open one stack from the top, starting at -1, and the rest sit at the bottom.
    // With a band height of 20 and a client height of 240, say, they would lie at -1 to 19, 19 to
    // 39 and 220 to 240, leaving 39 to 220 for the content.
    EXPECT_EQ(band.top, -1);
    EXPECT_EQ(band.bottom, kBand - 1);
    ASSERT_TRUE(bar.GetFolderRect(1, &band));
    EXPECT_EQ(band.top, kBand - 1);
    ASSERT_TRUE(bar.GetFolderRect(2, &band));
    EXPECT_EQ(band.top, client.bottom - kBand);
    EXPECT_EQ(band.bottom, client.bottom);
    EXPECT_FALSE(bar.GetFolderRect(3, &band));

    RECT inside{};
    bar.GetInsideRect(&inside);
    EXPECT_EQ(inside.top, 2 * kBand - 1);
    EXPECT_EQ(inside.bottom, client.bottom - kBand);
    CRect childRect;
    child.GetWindowRect(&childRect);
    // GetWindowRect answers in screen coordinates, so the rectangle must be mapped to the bar
    // before it can equal the inside rectangle.
    bar.ScreenToClient(&childRect);
    EXPECT_EQ(childRect, CRect(inside));
    EXPECT_EQ(child.GetParent(), &bar);
    EXPECT_TRUE(child.IsWindowVisible());

    int index = -1;
    EXPECT_EQ(bar.HitTest(POINT{20, 5}, &index), CLomCoolOutBarCtrl::kHitBand);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bar.HitTest(POINT{client.right - 14, client.bottom - kBand + 10}, &index),
              CLomCoolOutBarCtrl::kHitBandButton);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(bar.HitTest(POINT{20, 100}, &index), CLomCoolOutBarCtrl::kHitNone);

    const PixelGrid grid = Shown();
    SavePicture(owner, "outbar-open1.png");
    EXPECT_EQ(grid.at(80, 100), kChildColour) << "folder 1's child fills the content area";
    EXPECT_EQ(grid.at(5, kBand - 1), RGB(0, 0, 0)) << "band 1's top line";
    EXPECT_EQ(grid.at(5, client.bottom - kBand), RGB(0, 0, 0)) << "band 2's top line";
}

TEST_F(OutBarTest, FolderWithoutChildShowsBlackAndMaximisingShowsOneBand)
{
    bar.SetAnimationDelay(-1);
    bar.SetSelFolder(2);
    EXPECT_FALSE(child.IsWindowVisible());
    PixelGrid normal = Shown();
    EXPECT_EQ(normal.at(80, 120), RGB(0, 0, 0)) << "no child: black content";
    const int buttonX = client.right - 8;
    // With the last folder open all three bands stack at the top, so band 2 starts two bands below
    // -1.
    const int normalBandTop = 2 * kBand - 1;

    bar.ToggleMaximized(2);
    EXPECT_TRUE(bar.IsMaximized());
    RECT inside{};
    bar.GetInsideRect(&inside);
    EXPECT_EQ(inside.top, kBand);
    EXPECT_EQ(inside.bottom, client.bottom);
    const PixelGrid maximised = Shown();
    SavePicture(owner, "outbar-maximised.png");
    EXPECT_EQ(maximised.at(80, kBand + 5), RGB(0, 0, 0)) << "content right below the only band";
    EXPECT_EQ(maximised.at(80, client.bottom - 5), RGB(0, 0, 0)) << "no band at the bottom";
    // The band button's picture changes.
    int differing = 0;
    // Compares the same band in both pictures. It starts at 2 * kBand - 1 in the normal one and is
    // taken to start at -1 in the maximised one, so y = 1 sets row 2 * kBand against row 0, the
    // first visible one.
    for (int y = 1; y < kBand - 1; ++y)
        for (int x = buttonX - 8; x < client.right; ++x)
            differing += normal.at(x, normalBandTop + y) != maximised.at(x, y - 1);
    EXPECT_GT(differing, 4);
    int index = -1;
    EXPECT_EQ(bar.HitTest(POINT{20, client.bottom - 10}, &index), CLomCoolOutBarCtrl::kHitNone);

    bar.ToggleMaximized(2);
    EXPECT_FALSE(bar.IsMaximized());
    const PixelGrid restored = Shown();
    EXPECT_EQ(restored, normal);
}

TEST_F(OutBarTest, ClickingBandsOpensOtherFoldersWithTheSlide)
{
    bar.SetAnimationDelay(0);
    opened.clear();
    tidemark::testing::Click(owner, InOwner(BandPoint(0)));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(opened.empty()) << "the open folder's band does nothing";
    EXPECT_EQ(bar.GetSelFolder(), 0);

    tidemark::testing::Click(owner, InOwner(BandPoint(2)));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(bar.GetSelFolder(), 2);
    EXPECT_EQ(opened, (std::vector<Opened>{{5, 2}}));

    // Pressing a band and releasing off it opens nothing.
    opened.clear();
    // Folder 2 is open now, so band 1 is near the top and (30, 120) is in the content area.
    tidemark::testing::MousePress(owner, InOwner(BandPoint(1)));
    tidemark::testing::MouseMove(owner, InOwner(POINT{30, 120}));
    tidemark::testing::MouseRelease(owner, InOwner(POINT{30, 120}));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(opened.empty());

    // The band button maximises.
    RECT band{};
    // Read after folder 2 has opened, because its band moved up from the bottom. 14 pixels in from
    // the right edge is where the band test's HitTest finds the button.
    bar.GetFolderRect(2, &band);
    tidemark::testing::Click(owner, InOwner(POINT{band.right - 14, band.top + 10}));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(bar.IsMaximized());
}

TEST_F(OutBarTest, ContextMenuOnTheOpenBandHasOpenDisabled)
{
    bar.SetAnimationDelay(-1);
    UINT openState = 0;
    CString maximiseText;
    // Looks at the menu while it is up, then returns 0 to pick no command, so folder 0 is still
    // open for the second half.
    tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
        openState = ::GetMenuState(menu, CLomCoolOutBarCtrl::kCommandOpen, MF_BYCOMMAND);
        CMenu::FromHandle(menu)->GetMenuString(CLomCoolOutBarCtrl::kCommandMaximize, maximiseText, MF_BYCOMMAND);
        return 0;
    });
    // Sent straight to the bar, so the point stays in the bar's client coordinates and needs no
    // InOwner.
    bar.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(BandPoint(0).x, BandPoint(0).y));
    EXPECT_TRUE(openState & MF_GRAYED);
    EXPECT_STREQ(maximiseText.GetString(), "最大化");
    EXPECT_EQ(bar.GetRightClickIndex(), 0);

    // On another band "打开" opens it.
    const POINT other = BandPoint(1);
    tidemark::testing::PickNextPopupMenuItem(CLomCoolOutBarCtrl::kCommandOpen);
    bar.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(other.x, other.y));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(bar.GetSelFolder(), 1);

    // Commands past the bar's own go to the owner.
    bar.SendMessage(WM_COMMAND, 65300, 0);
    // Just 65300 is in the list, so the kCommandOpen picked above was not passed on to the owner.
    EXPECT_EQ(forwarded, (std::vector<UINT>{65300}));
}

TEST_F(OutBarTest, TransparentBitmapKeepsTheBackgroundUnderTheKey)
{
    tidemark::testing::ScratchDC target(8, 4, RGB(0, 200, 0));
    // One row of four pixels, the second red and the rest in the key colour. Drawn at (2, 1) it
    // covers x 2 to 5, so the red lands on (3, 1) while (2, 1) and (4, 1) keep the green; (3, 0)
    // is above the picture.
    tidemark::testing::ScratchDC picture(4, 1, RGB(214, 211, 206));
    ::SetPixel(picture.dc(), 1, 0, RGB(200, 0, 0));
    CBitmap bitmap;
    // The CBitmap deletes what is attached to it, so it gets a copy and the ScratchDC keeps its
    // own bitmap.
    bitmap.Attach(static_cast<HBITMAP>(::CopyImage(picture.bitmap(), IMAGE_BITMAP, 0, 0, 0)));
    DrawTransparentBitmap(CDC::FromHandle(target.dc()), &bitmap, 2, 1, RGB(214, 211, 206));
    const PixelGrid grid = target.Pixels();
    EXPECT_EQ(grid.at(2, 1), RGB(0, 200, 0));
    EXPECT_EQ(grid.at(3, 1), RGB(200, 0, 0));
    EXPECT_EQ(grid.at(4, 1), RGB(0, 200, 0));
    EXPECT_EQ(grid.at(3, 0), RGB(0, 200, 0));
}

}  // namespace
