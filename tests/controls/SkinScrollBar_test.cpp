// The skinned scroll bar: its part geometry, the scroll messages it answers
// itself, the notifications its mouse handling sends (timers driven by the
// test's clock), the skin rows it paints from, and the messages the extended
// bar passes on.

#include "controls/SkinScrollBar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/ResourceHandle.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "tests/platform/controls/ControlsTestSupport.h"

namespace {

using namespace controls_test;
using tidemark::testing::ScratchDC;

// Rectangles are compared as text so that a failed check prints all four edges.
std::string Text(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

constexpr int kCell = 13;
// Two arrows of 13 leave 113 - 26 = 87 pixels between them, the length that thumb and channels
// share.
constexpr int kLength = 113;

// Every skin cell one colour: the column in red, the row in green.
COLORREF CellColour(int column, int row) { return RGB(20 + column * 25, 40 + row * 80, 160); }

// Nine cells across and one row for each state. The caller owns the bitmap returned and must
// delete it.
HBITMAP MakeSkin(int rows)
{
    ScratchDC scratch(9 * kCell, rows * kCell);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 9; ++column) {
            HBRUSH brush = ::CreateSolidBrush(CellColour(column, row));
            const RECT cell{column * kCell, row * kCell, (column + 1) * kCell, (row + 1) * kCell};
            ::FillRect(scratch.dc(), &cell, brush);
            ::DeleteObject(brush);
        }
    // A copy is returned because the scratch bitmap belongs to the local ScratchDC.
    return static_cast<HBITMAP>(::CopyImage(scratch.bitmap(), IMAGE_BITMAP, 0, 0, 0));
}

struct Scroll {
    UINT message;
    int code;
    int position;
};

class SkinScrollBarTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        owner.onMessage = [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_VSCROLL && message != WM_HSCROLL)
                return std::nullopt;
            // The position travels in 16 bits; the cast to short keeps its sign, so that -1 is not
            // read as 65535.
            scrolls.push_back({message, LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
            return 0;
        };
        ASSERT_TRUE(owner.CreateFrame(200, 160));
    }
    void TearDown() override
    {
        // A test that stopped before creating the bar has no window to destroy here.
        if (bar.m_hWnd)
            bar.DestroyWindow();
        owner.DestroyWindow();
        // The skins go after the bar's window, which paints from them.
        for (HBITMAP skin : skins)
            ::DeleteObject(skin);
        ControlsTest::TearDown();
    }
    // Creates the bar 20 pixels thick, then moves it to the rectangle SetBitmap returns, whose
    // thickness is one skin cell.
    void MakeBar(DWORD orientation, int rows = 3, int length = kLength)
    {
        const CRect rect = orientation == SBS_VERT ? CRect(10, 10, 30, 10 + length) : CRect(10, 10, 10 + length, 30);
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | orientation, rect, &owner, 258));
        skins.push_back(MakeSkin(rows));
        const CRect placed = bar.SetBitmap(skins.back());
        EXPECT_EQ(orientation == SBS_VERT ? placed.Width() : placed.Height(), kCell);
        // SetBitmap's rectangle is applied by the caller; without this move the part positions the
        // tests expect would not fit the window.
        bar.MoveWindow(&placed);
        DrainQueue();
    }
    void SetInfo(int minimum, int maximum, int page, int position, BOOL redraw = TRUE)
    {
        // For SB_CTL the system call turns into a message to the bar, so this also goes through
        // the bar's own handling of scroll messages.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, minimum, maximum, static_cast<UINT>(page), position, 0};
        ::SetScrollInfo(bar.m_hWnd, SB_CTL, &info, redraw);
    }
    void Press(POINT p)
    {
        tidemark::testing::MousePress(bar.m_hWnd, p);
        DrainQueue();
    }
    void Release(POINT p)
    {
        tidemark::testing::MouseRelease(bar.m_hWnd, p);
        DrainQueue();
    }
    int Count(int code) const
    {
        return static_cast<int>(std::ranges::count(scrolls, code, &Scroll::code));
    }

    CRecorderWnd owner;
    CSkinScrollBarEx bar;
    std::vector<HBITMAP> skins;
    std::vector<Scroll> scrolls;
};

TEST_F(SkinScrollBarTest, PartsFollowRangePageAndPosition)
{
    MakeBar(SBS_VERT);
    // The last position is maximum - page + 1, here 99 - 10 + 1 = 90. There the offset is 79 * 90
    // / 90 = 79, which puts the thumb at 13 + 79 = 92. A page of 1 in 1000 would give 87 / 1000 =
    // 0 pixels, so the least size of 6 applies. With no thumb the first channel ends at 13 + 87 /
    // 2 = 56.
    const struct {
        int minimum, maximum, page, position;
        CRect thumb;
        CRect before;
    } cases[] = {
        // avail 87, thumb 10*87/100 = 8, free 79, offset 79*45/90 = 39
        {0, 99, 10, 45, CRect(0, 52, kCell, 60), CRect(0, 13, kCell, 52)},
        {0, 99, 10, 0, CRect(0, 13, kCell, 21), CRect(0, 13, kCell, 13)},
        {0, 99, 10, 90, CRect(0, 92, kCell, 100), CRect(0, 13, kCell, 92)},
        {0, 999, 1, 0, CRect(0, 13, kCell, 19), CRect(0, 13, kCell, 13)},  // thumb at least 6
        {0, 99, 100, 0, CRect(0, 0, kCell, 0), CRect(0, 13, kCell, 56)},  // page covers all: no thumb, channels meet mid-way
    };
    for (const auto& c : cases) {
        SetInfo(c.minimum, c.maximum, c.page, c.position, FALSE);
        const CRect thumb = bar.GetPartRect(CSkinScrollBar::kThumb);
        // An empty rectangle may stand anywhere, so its coordinates are not compared.
        if (c.thumb.IsRectEmpty())
            EXPECT_TRUE(thumb.IsRectEmpty()) << c.page;
        else
            EXPECT_EQ(Text(thumb), Text(c.thumb)) << c.page << " " << c.position;
        EXPECT_EQ(Text(bar.GetPartRect(CSkinScrollBar::kPageBefore)), Text(c.before)) << c.position;
        EXPECT_EQ(Text(bar.GetPartRect(CSkinScrollBar::kSecondArrow)), Text(CRect(0, 100, kCell, kLength)));
    }
    // The thumb is back at 52 to 60, so 30, 55 and 80 fall before, on and after it, while -1 lies
    // just outside the bar and 112 is its last pixel.
    SetInfo(0, 99, 10, 45, FALSE);
    EXPECT_EQ(bar.HitTest(5, -1), CSkinScrollBar::kNone);
    EXPECT_EQ(bar.HitTest(5, 0), CSkinScrollBar::kFirstArrow);
    EXPECT_EQ(bar.HitTest(5, 30), CSkinScrollBar::kPageBefore);
    EXPECT_EQ(bar.HitTest(5, 55), CSkinScrollBar::kThumb);
    EXPECT_EQ(bar.HitTest(5, 80), CSkinScrollBar::kPageAfter);
    EXPECT_EQ(bar.HitTest(5, 112), CSkinScrollBar::kSecondArrow);
}

TEST_F(SkinScrollBarTest, ShortBarHasNoThumbAndArrowsShareItsLength)
{
    // 20 pixels cannot hold two arrows of 13, so each gets half, 10, and nothing is left for a
    // thumb.
    MakeBar(SBS_HORZ, 3, 20);
    SetInfo(0, 99, 10, 45, FALSE);
    EXPECT_TRUE(bar.GetPartRect(CSkinScrollBar::kThumb).IsRectEmpty());
    EXPECT_EQ(Text(bar.GetPartRect(CSkinScrollBar::kFirstArrow)), Text(CRect(0, 0, 10, kCell)));
    EXPECT_EQ(Text(bar.GetPartRect(CSkinScrollBar::kSecondArrow)), Text(CRect(10, 0, 20, kCell)));
}

TEST_F(SkinScrollBarTest, ScrollInfoIsKeptByTheBarAndDoubleClicksAreOnlyPresses)
{
    MakeBar(SBS_VERT);
    SetInfo(5, 60, 7, 12);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(bar.m_hWnd, SB_CTL, &info));
    EXPECT_EQ(info.nMin, 5);
    EXPECT_EQ(info.nMax, 60);
    EXPECT_EQ(info.nPage, 7u);
    EXPECT_EQ(info.nPos, 12);
    // -1 stands for no drag in progress.
    EXPECT_EQ(info.nTrackPos, -1);
    EXPECT_EQ(bar.GetScrollPos(), 12);
    // Only the position changes when only it is given.
    SCROLLINFO pos{sizeof pos, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 20, 33};
    ::SetScrollInfo(bar.m_hWnd, SB_CTL, &pos, FALSE);
    ASSERT_TRUE(::GetScrollInfo(bar.m_hWnd, SB_CTL, &info));
    EXPECT_EQ(info.nPos, 20);
    EXPECT_EQ(info.nMax, 60);
    // The 33 given along with the position is not taken over: the track position stays -1 outside
    // a drag.
    EXPECT_EQ(info.nTrackPos, -1);
    EXPECT_EQ(bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5)), 1);
    EXPECT_TRUE(scrolls.empty());
}

TEST_F(SkinScrollBarTest, HeldArrowRepeatsOnTimersAndStopsAtTheEnd)
{
    // Set up before the bar, so that its repeat timers run on this clock.
    tidemark::testing::ManualTimerClock clock;
    MakeBar(SBS_VERT);
    SetInfo(0, 99, 10, 0);
    // At the minimum the first arrow sends its code once and the repeat stops at its first step.
    Press({5, 5});
    EXPECT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(scrolls[0].code, SB_LINEUP);
    // The first delay and then three repeat periods pass without another message, as the position
    // is already the lowest.
    clock.Advance(std::chrono::milliseconds(500));
    DrainQueue();
    clock.Advance(std::chrono::milliseconds(300));
    DrainQueue();
    EXPECT_EQ(scrolls.size(), 1u);
    Release({5, 5});

    scrolls.clear();
    // The second arrow covers 100 to 113.
    Press({5, 105});
    EXPECT_EQ(Count(SB_LINEDOWN), 1);
    clock.Advance(std::chrono::milliseconds(499));
    DrainQueue();
    EXPECT_EQ(Count(SB_LINEDOWN), 1) << "nothing before the delay";
    clock.Advance(std::chrono::milliseconds(1));
    DrainQueue();
    EXPECT_EQ(Count(SB_LINEDOWN), 2);
    // One press, one repeat after 500 ms and three more at 100 ms each make five.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(std::chrono::milliseconds(100));
        DrainQueue();
    }
    EXPECT_EQ(Count(SB_LINEDOWN), 5);
    // Off the arrow the repeat pauses.
    tidemark::testing::MouseMove(bar.m_hWnd, {5, 40});
    DrainQueue();
    // Time for two repeats, had the pointer stayed on the arrow.
    clock.Advance(std::chrono::milliseconds(200));
    DrainQueue();
    EXPECT_EQ(Count(SB_LINEDOWN), 5);
    Release({5, 40});
    clock.Advance(std::chrono::milliseconds(500));
    DrainQueue();
    EXPECT_EQ(Count(SB_LINEDOWN), 5);
    EXPECT_EQ(bar.PressedPart(), CSkinScrollBar::kNone);
    // The bar ends a held arrow without SB_ENDSCROLL, so an owner cannot wait for that code.
    EXPECT_EQ(Count(SB_ENDSCROLL), 0);
}

TEST_F(SkinScrollBarTest, DraggingTheThumbTracksAndEndsWithThePosition)
{
    MakeBar(SBS_VERT);
    SetInfo(0, 99, 10, 0);
    Press({5, 15});  // on the thumb [13, 21)
    EXPECT_TRUE(scrolls.empty());
    tidemark::testing::MouseMove(bar.m_hWnd, {5, 15 + 40});
    DrainQueue();
    // 90 * 40 / (87 - 8) = 45
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].code, SB_THUMBTRACK);
    // 90 * 40 / 79 is 45.6, cut down to 45.
    EXPECT_EQ(scrolls[0].position, 45);
    EXPECT_EQ(bar.TrackPos(), 45);
    SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    ::GetScrollInfo(bar.m_hWnd, SB_CTL, &info);
    // The drag position can also be asked for, which matters because the message itself carries
    // just 16 bits of it.
    EXPECT_EQ(info.nTrackPos, 45);
    // Far below the bar's end: the drag goes on outside the window, and the position is limited to
    // 99 - 10 + 1 = 90.
    tidemark::testing::MouseMove(bar.m_hWnd, {5, 15 + 400});
    DrainQueue();
    EXPECT_EQ(scrolls.back().position, 90) << "held at the last position";
    Release({5, 15 + 400});
    EXPECT_EQ(scrolls.back().code, SB_THUMBPOSITION);
    EXPECT_EQ(scrolls.back().position, 90);
    // The track position is dropped once the final position has been sent.
    EXPECT_EQ(bar.TrackPos(), -1);
}

TEST_F(SkinScrollBarTest, PaintsFromTheSkinRowOfEachState)
{
    MakeBar(SBS_VERT);
    SetInfo(0, 99, 10, 45);
    const auto rest = Repainted(bar.m_hWnd);
    SavePicture(bar.m_hWnd, "skin-scrollbar.png");
    // On a vertical bar the skin columns are 0 and 1 for the arrows, 2 for the thumb and 3 for
    // both channels. At position 45 the thumb covers 52 to 60, so y 56 is on it and 30 and 80 are
    // not.
    EXPECT_EQ(rest.at(6, 6), CellColour(0, 0));
    EXPECT_EQ(rest.at(6, 106), CellColour(1, 0));
    EXPECT_EQ(rest.at(6, 56), CellColour(2, 0));
    EXPECT_EQ(rest.at(6, 30), CellColour(3, 0));
    EXPECT_EQ(rest.at(6, 80), CellColour(3, 0));

    tidemark::testing::MouseMove(bar.m_hWnd, {6, 6});
    DrainQueue();
    EXPECT_EQ(bar.HoveredPart(), CSkinScrollBar::kFirstArrow);
    EXPECT_EQ(tidemark::testing::GrabWindow(bar.m_hWnd, true).at(6, 6), CellColour(0, 1)) << "hot row";
    Press({6, 6});
    EXPECT_EQ(tidemark::testing::GrabWindow(bar.m_hWnd, true).at(6, 6), CellColour(0, 2)) << "pressed row";
    Release({6, 6});
    // After the release the arrow is back on the normal row, although the pointer has not left it.
    EXPECT_EQ(tidemark::testing::GrabWindow(bar.m_hWnd, true).at(6, 6), CellColour(0, 0));
}

TEST_F(SkinScrollBarTest, OneRowSkinShowsTheNormalRowForHotAndPressed)
{
    MakeBar(SBS_HORZ, 1);
    SetInfo(0, 99, 10, 0);
    tidemark::testing::MouseMove(bar.m_hWnd, {6, 6});
    DrainQueue();
    // A horizontal bar takes its parts from column 4 on. This skin has no second or third row, so
    // row 0 must serve for those states too.
    EXPECT_EQ(tidemark::testing::GrabWindow(bar.m_hWnd, true).at(6, 6), CellColour(4, 0));
    Press({6, 6});
    EXPECT_EQ(tidemark::testing::GrabWindow(bar.m_hWnd, true).at(6, 6), CellColour(4, 0));
    Release({6, 6});
    // At position 0 the thumb covers 13 to 21 along the bar, so 15 and the pixel read at 16 are
    // both on it.
    tidemark::testing::MouseMove(bar.m_hWnd, {15, 6});  // the thumb
    DrainQueue();
    const auto grid = tidemark::testing::GrabWindow(bar.m_hWnd, true);
    EXPECT_EQ(grid.at(16, 6), CellColour(6, 0));
    // The one press on the arrow accounts for the single message; hovering sends none.
    EXPECT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].message, static_cast<UINT>(WM_HSCROLL));
}

TEST_F(SkinScrollBarTest, ReportHostSkinHasThirteenPixelCellsInThreeRows)
{
    HBITMAP skin = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(10300));
    ASSERT_NE(skin, nullptr);
    // Handed to the fixture at once, so that TearDown deletes it even if a later check ends the
    // test.
    skins.push_back(skin);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(10, 10, 40, 150), &owner, 258));
    const CRect placed = bar.SetBitmap(skin);
    // The cell size comes from the bitmap's own measures, as nothing else passed to the bar gives
    // it.
    EXPECT_EQ(bar.CellSize(), 13);
    bar.MoveWindow(&placed);
    SetInfo(0, 99, 20, 30);
    const auto rest = Repainted(bar.m_hWnd);
    // (6, 6) is on the first arrow, so the two pictures differ there by its normal and hot cells.
    tidemark::testing::MouseMove(bar.m_hWnd, {6, 6});
    DrainQueue();
    const auto hot = tidemark::testing::GrabWindow(bar.m_hWnd, true);
    SavePicture(bar.m_hWnd, "report-scrollbar.png");
    EXPECT_NE(rest.at(2, 2), hot.at(2, 2)) << "the hot row differs from the normal one";
}

TEST_F(SkinScrollBarTest, ExtendedBarPassesItsPrivateMessagesToItsTarget)
{
    MakeBar(SBS_VERT);
    CRecorderWnd target;
    std::vector<std::pair<WPARAM, LPARAM>> got;
    target.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // The top bit marks a vertical message, so one list can hold both kinds and still tell
        // them apart.
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            got.emplace_back(message == WM_VSCROLL ? wParam | 0x80000000u : wParam, lParam);
        return std::nullopt;
    };
    ASSERT_TRUE(target.CreateFrame(50, 50));
    bar.SendMessage(CSkinScrollBarEx::kPassVScroll, SB_LINEDOWN, 7);
    EXPECT_TRUE(got.empty()) << "nothing without a target";
    bar.SetTargetWnd(target.m_hWnd);
    // Code and position come in as wParam and lParam and are packed into one wParam for the
    // target, as in an ordinary scroll message.
    bar.SendMessage(CSkinScrollBarEx::kPassVScroll, SB_THUMBTRACK, 33);
    bar.SendMessage(CSkinScrollBarEx::kPassHScroll, SB_PAGEUP, 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, MAKEWPARAM(SB_THUMBTRACK, 33) | 0x80000000u);
    // The target gets the address of the bar object in lParam, where a system scroll bar would put
    // its window handle.
    EXPECT_EQ(got[0].second, reinterpret_cast<LPARAM>(&bar));
    EXPECT_EQ(got[1].first, static_cast<WPARAM>(MAKEWPARAM(SB_PAGEUP, 0)));
    bar.SetScrollRange(0, 50, FALSE);
    bar.SetScrollPos(25, FALSE);
    SCROLLINFO info{sizeof info, 0, 0, 0, 0, 0, 0};
    // The mask is passed as an argument, so the 0 in the structure does not matter.
    bar.GetScrollInfo(&info, SIF_ALL);
    EXPECT_EQ(info.nMax, 50);
    EXPECT_EQ(info.nPos, 25);
    // Destroyed while got still exists: it is declared after target, so it goes first, and the
    // handler writes to it.
    target.DestroyWindow();
}

}  // namespace
