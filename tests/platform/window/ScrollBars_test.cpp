/*
 * Exercises the scroll bars that are part of a window: how position and page are limited, when a
 * bar takes up room, which messages mouse input produces and where the thumb is painted. The
 * fixture makes a popup window with both bars, and its handler copies scroll messages into a
 * vector without answering them, so the position changes only when a test sets it. Mouse checks
 * set up the bar, send input, drain the queue and then compare that vector, which has to be
 * cleared before the next gesture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Window.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

class ScrollBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        wnd.handler = [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            // The position travels in the upper 16 bits of wParam. Going through short keeps its
            // sign: 0xFFFF is recorded as -1, not 65535.
            if (message == WM_VSCROLL || message == WM_HSCROLL)
                scrolls.push_back({message, LOWORD(wParam), static_cast<int>(static_cast<short>(HIWORD(wParam)))});
            return std::nullopt;
        };
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "滚动", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 300, 200, nullptr,
                                 nullptr));
    }
    // Members are destroyed in reverse order, scrolls before wnd, so the window is ended here
    // while its handler can still write to the vector.
    void TearDown() override { wnd.DestroyWindow(); }

    // SIF_ALL replaces range, page and position in one call, so nothing of an earlier setup on the
    // same bar carries over.
    void SetBar(int nBar, int nMin, int nMax, UINT nPage, int nPos)
    {
        SCROLLINFO si{sizeof si, SIF_ALL, nMin, nMax, nPage, nPos, 0};
        wnd.SetScrollInfo(nBar, &si);
    }
    SCROLLINFO Info(int nBar)
    {
        SCROLLINFO si{};
        EXPECT_TRUE(wnd.GetScrollInfo(nBar, &si));
        return si;
    }
    // A point on the vertical bar, in client coordinates.
    POINT OnVerticalBar(int y)
    {
        // The bar lies just outside the client area, so x is half a bar width beyond client.right.
        // The rectangle is read again on each call because showing or hiding a bar changes it.
        CRect client;
        wnd.GetClientRect(&client);
        return POINT{client.right + ::GetSystemMetrics(SM_CXVSCROLL) / 2, y};
    }

    struct Scroll {
        UINT message;
        UINT code;
        int pos;
        // Lets a whole expected sequence be compared with the vector, which checks order and count
        // along with the values.
        bool operator==(const Scroll&) const = default;
    };
    CFnWnd wnd;
    std::vector<Scroll> scrolls;
};

TEST_F(ScrollBarsTest, PositionStaysWithinRangeLessPage)
{
    struct Row {
        const char* name;
        UINT mask;
        int nMin, nMax;
        UINT nPage;
        int nPos;
        int wantPos;
        UINT wantPage;
    };
    // The highest position is nMax - (nPage - 1), or nMax when the page is 0: 100 - 9 = 91, and
    // -10 - 4 = -14. The page itself is cut to the number of positions, nMax - nMin + 1, so a page
    // of 50 on 0..9 becomes 10 and leaves 0 as the sole position.
    const Row rows[] = {
        {"inside", SIF_ALL, 0, 100, 10, 50, 50, 10},
        {"past the end: the last page", SIF_ALL, 0, 100, 10, 500, 91, 10},
        {"before the start", SIF_ALL, 10, 100, 10, -5, 10, 10},
        {"no page: up to nMax", SIF_ALL, 0, 100, 0, 100, 100, 0},
        {"page of one: up to nMax", SIF_ALL, 0, 100, 1, 100, 100, 1},
        {"page larger than the range", SIF_ALL, 0, 9, 50, 5, 0, 10},
        {"negative range", SIF_ALL, -50, -10, 5, 0, -14, 5},
        {"nMax below nMin: empty range", SIF_ALL, 20, 10, 0, 30, 20, 0},
    };
    for (const Row& row : rows) {
        SCROLLINFO si{sizeof si, row.mask, row.nMin, row.nMax, row.nPage, row.nPos, 0};
        // The global function is called here because its return value is the position after
        // limiting, which is compared below with what the bar reports.
        const int returned = ::SetScrollInfo(wnd, SB_VERT, &si, FALSE);
        const SCROLLINFO got = Info(SB_VERT);
        EXPECT_EQ(returned, row.wantPos) << row.name;
        EXPECT_EQ(got.nPos, row.wantPos) << row.name;
        EXPECT_EQ(got.nTrackPos, row.wantPos) << row.name;
        EXPECT_EQ(got.nPage, row.wantPage) << row.name;
    }

    // A smaller range pulls the position in; the bar's own calls agree.
    SetBar(SB_HORZ, 0, 1000, 100, 800);
    // 1000 - (100 - 1) = 901.
    EXPECT_EQ(wnd.GetScrollLimit(SB_HORZ), 901);
    // With SIF_RANGE alone the page of 100 stays, so the new limit is 300 - 99 = 201 and the old
    // position 800 is pulled down to it.
    SCROLLINFO range{sizeof range, SIF_RANGE, 0, 300, 0, 0, 0};
    wnd.SetScrollInfo(SB_HORZ, &range);
    EXPECT_EQ(wnd.GetScrollPos(SB_HORZ), 201);
    EXPECT_EQ(wnd.SetScrollPos(SB_HORZ, -3), 201) << "the previous position";
    EXPECT_EQ(wnd.GetScrollPos(SB_HORZ), 0);
    // Starting at -1, which is neither expected value, shows that the call filled in both ends.
    int low = -1;
    int high = -1;
    wnd.GetScrollRange(SB_HORZ, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 300);
}

TEST_F(ScrollBarsTest, RangeShowsAndHidesTheBar)
{
    // 0..100 has 101 positions, so a page of 200 shows them all at once and the bar goes away.
    SetBar(SB_VERT, 0, 100, 200, 0);
    EXPECT_FALSE(wnd.GetStyle() & WS_VSCROLL) << "a page larger than the range: nothing to scroll";
    CRect client;
    wnd.GetClientRect(&client);
    const int widthWithout = client.Width();

    SetBar(SB_VERT, 0, 100, 20, 0);
    EXPECT_TRUE(wnd.GetStyle() & WS_VSCROLL);
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.Width(), widthWithout - ::GetSystemMetrics(SM_CXVSCROLL)) << "the bar takes its room";

    // A page of 50 on 0..10 would hide the bar as above; with this flag it stays visible but
    // disabled, which is why disabling it again reports no change.
    SCROLLINFO keep{sizeof keep, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 10, 50, 0, 0};
    wnd.SetScrollInfo(SB_VERT, &keep);
    EXPECT_TRUE(wnd.GetStyle() & WS_VSCROLL) << "SIF_DISABLENOSCROLL keeps the bar";
    EXPECT_FALSE(wnd.EnableScrollBar(SB_VERT, ESB_DISABLE_BOTH)) << "already disabled";
    EXPECT_TRUE(wnd.EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH));

    wnd.ShowScrollBar(SB_BOTH, FALSE);
    EXPECT_FALSE(wnd.GetStyle() & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(ScrollBarsTest, ClicksOnTheBarScroll)
{
    wnd.ShowWindow(SW_SHOWNA);
    SetBar(SB_VERT, 0, 1000, 100, 0);
    CRect client;
    wnd.GetClientRect(&client);
    // The bar's width also serves as the length of its arrow buttons in the points computed below.
    const int arrow = ::GetSystemMetrics(SM_CXVSCROLL);

    tidemark::testing::Click(wnd, OnVerticalBar(client.bottom - arrow / 2));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(scrolls, (std::vector<Scroll>{{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}))
        << "the down arrow";

    scrolls.clear();
    // Two pixels above the down arrow is still track, far from the thumb, which sits at the top
    // while the position is 0.
    tidemark::testing::Click(wnd, OnVerticalBar(client.bottom - arrow - 2));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(scrolls, (std::vector<Scroll>{{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}))
        << "the track below the thumb";

    // Dragging the thumb (at the top, position 0) down to the end of the track.
    scrolls.clear();
    const int thumbY = client.top + arrow + 3;
    tidemark::testing::MousePress(wnd, OnVerticalBar(thumbY));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(scrolls.empty()) << "pressing the thumb does not scroll yet";
    // The pointer ends over the down arrow, beyond the track, so the tracked position stops at the
    // limit 1000 - 99 = 901.
    tidemark::testing::MouseMove(wnd, OnVerticalBar(client.bottom - 1));
    tidemark::testing::MouseRelease(wnd, OnVerticalBar(client.bottom - 1));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(scrolls, (std::vector<Scroll>{{WM_VSCROLL, SB_THUMBTRACK, 901},
                                            {WM_VSCROLL, SB_THUMBPOSITION, 901},
                                            {WM_VSCROLL, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 0) << "the window moves the position itself";

    scrolls.clear();
    wnd.EnableScrollBar(SB_VERT, ESB_DISABLE_DOWN);
    tidemark::testing::Click(wnd, OnVerticalBar(client.bottom - arrow / 2));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(scrolls.empty()) << "a disabled arrow does nothing";
}

TEST_F(ScrollBarsTest, ThumbIsDrawnWhereThePositionIs)
{
    wnd.ShowWindow(SW_SHOWNA);
    SetBar(SB_VERT, 0, 1000, 100, 0);
    CRect client;
    wnd.GetClientRect(&client);
    const int arrow = ::GetSystemMetrics(SM_CXVSCROLL);
    // Window and client coordinates agree: the window has no border.
    const int x = client.right + arrow / 2;
    // Five pixels inside either end of the track: near enough to the arrows that the thumb covers
    // the point when it rests at that end.
    const int nearTop = client.top + arrow + 5;
    const int nearBottom = client.bottom - arrow - 5;

    const tidemark::testing::PixelGrid atStart = tidemark::testing::GrabWindow(wnd);
    // 1000 is limited to 901, the last position, which puts the thumb against the lower end.
    wnd.SetScrollPos(SB_VERT, 1000);
    const tidemark::testing::PixelGrid atEnd = tidemark::testing::GrabWindow(wnd);
    // The two colours are sampled from the first picture and compared with the second, so the test
    // does not depend on particular colour values.
    const COLORREF thumb = atStart.at(x, nearTop);
    const COLORREF track = atStart.at(x, nearBottom);
    EXPECT_NE(thumb, track) << "the thumb stands out from the track";
    EXPECT_EQ(atEnd.at(x, nearTop), track) << "the thumb left the top";
    EXPECT_EQ(atEnd.at(x, nearBottom), thumb) << "and sits at the bottom";
}

}  // namespace
