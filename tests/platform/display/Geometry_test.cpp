// Geometry: window and client rectangles under the frame styles,
// coordinates of children, SetWindowPos and its messages, size limits, show
// states and placement, Z order, and the windows under a point.

#include "tests/platform/display/DisplayTestSupport.h"

using namespace display_test;

namespace {

class GeometryTest : public DisplayTest {};

// In screen coordinates. The rectangle starts as zeros, so a failed call gives an empty one.
RECT WindowRectOf(HWND hWnd)
{
    RECT r{};
    ::GetWindowRect(hWnd, &r);
    return r;
}

// The left and top of a client rectangle are 0, so right and bottom are its width and height.
RECT ClientRectOf(HWND hWnd)
{
    RECT r{};
    ::GetClientRect(hWnd, &r);
    return r;
}

TEST_F(GeometryTest, ClientAreasFollowTheFrameStylesAndAdjustWindowRectInvertsThem)
{
    struct Case {
        const char* name;
        DWORD style;
        DWORD exStyle;
        RECT insets;  // left, top, right, bottom of the client area inside the window
    };
    // Frame and caption sizes come from the system metrics, so the expected insets follow whatever
    // values the platform reports.
    const int frame = ::GetSystemMetrics(SM_CXFRAME);
    const int dialog = ::GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    const Case cases[] = {
        {"plain popup", WS_POPUP, 0, {0, 0, 0, 0}},
        {"border", WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
        {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
        {"sizable with caption", WS_OVERLAPPEDWINDOW, 0, {frame, frame + caption, frame, frame}},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {dialog, dialog + caption, dialog, dialog}},
        {"scroll bars", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0,
         {0, 0, ::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeWnd wnd;
        ASSERT_TRUE(wnd.CreateTop(c.style, {100, 50, 400, 250}, nullptr, c.exStyle));
        EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{100, 50, 400, 250}));
        const RECT client = ClientRectOf(wnd);
        // The window is 300 by 200. With the client edge of 2 on each side the client area is 296
        // by 196, and its origin on the screen is (102, 52).
        EXPECT_EQ(client.right, 300 - c.insets.left - c.insets.right);
        EXPECT_EQ(client.bottom, 200 - c.insets.top - c.insets.bottom);
        POINT origin{0, 0};
        // The client rectangle gives only a size. Mapping its origin to the screen shows where the
        // insets lie, so a border counted on the wrong side is noticed.
        wnd.ClientToScreen(&origin);
        EXPECT_EQ(origin.x, 100 + c.insets.left);
        EXPECT_EQ(origin.y, 50 + c.insets.top);
        // AdjustWindowRectEx does not add room for scroll bars, so the round trip cannot hold for
        // that case.
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
            // The client area in screen coordinates, grown by the frame, must give back the
            // rectangle the window was created with.
            RECT r{0, 0, client.right, client.bottom};
            ::OffsetRect(&r, origin.x, origin.y);
            ::AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle);
            EXPECT_TRUE(SameRect(r, RECT{100, 50, 400, 250}));
        }
    }
}

TEST_F(GeometryTest, ChildrenArePlacedInTheirParentsClientCoordinates)
{
    CProbeWnd top;
    CProbeWnd child;
    CProbeWnd grandchild;
    ASSERT_TRUE(top.CreateTop(WS_OVERLAPPEDWINDOW, {100, 50, 400, 250}));
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE | WS_BORDER, {10, 20, 60, 60}, &top));
    ASSERT_TRUE(grandchild.CreateChild(WS_VISIBLE, {5, 6, 15, 16}, &child));
    POINT topClient{0, 0};
    top.ClientToScreen(&topClient);

    EXPECT_TRUE(SameRect(WindowRectOf(child), RECT{topClient.x + 10, topClient.y + 20, topClient.x + 60, topClient.y + 60}));
    // The child is 50 by 40 outside, and a border of one pixel on each side leaves 48 by 38.
    EXPECT_TRUE(SameRect(ClientRectOf(child), RECT{0, 0, 48, 38})) << "one-pixel border";
    POINT p{0, 0};
    ::ClientToScreen(grandchild, &p);
    // The child's offset in the top window, its border and the grandchild's offset in the child
    // add up to 16 across and, likewise, 27 down.
    EXPECT_EQ(p.x, topClient.x + 10 + 1 + 5);
    EXPECT_EQ(p.y, topClient.y + 20 + 1 + 6);
    ::ScreenToClient(grandchild, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    POINT points[2] = {{0, 0}, {3, 4}};
    // Both points move by the same (16, 27): (0, 0) becomes (16, 27) and (3, 4) becomes (19, 31).
    // The return value packs that offset, across in the low word and down in the high word; each
    // is signed, hence the casts to short.
    const int offset = ::MapWindowPoints(grandchild, top, points, 2);
    EXPECT_EQ(points[0].x, 16);
    EXPECT_EQ(points[1].y, 4 + 27);
    EXPECT_EQ(static_cast<short>(LOWORD(offset)), 16);
    EXPECT_EQ(static_cast<short>(HIWORD(offset)), 27);

    // A move of the parent carries its children along.
    top.MoveWindow(0, 0, 300, 200);
    // The variable still holds the old screen position, so it is reset to the client origin before
    // being mapped again.
    topClient = POINT{0, 0};
    top.ClientToScreen(&topClient);
    EXPECT_EQ(WindowRectOf(child).left, topClient.x + 10);

    RECT desktop = WindowRectOf(::GetDesktopWindow());
    EXPECT_EQ(desktop.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktop.bottom, ::GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(::GetAncestor(top, GA_PARENT), ::GetDesktopWindow());
    EXPECT_EQ(::GetAncestor(grandchild, GA_ROOT), top.m_hWnd);
}

TEST_F(GeometryTest, SetWindowPosAsksFirstThenReportsMoveAndSize)
{
    std::vector<Logged> log;
    CProbeWnd wnd;
    wnd.log = &log;
    // Changes the proposed position in place and returns no result, so the default processing
    // still runs with the new width.
    wnd.handler = [](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(lParam)->cx = 123;  // the window insists on its width
        return std::nullopt;
    };
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}));
    // Handles what the creation left in the queue before the log is cleared, so that the log holds
    // only the effects of SetWindowPos.
    ASSERT_TRUE(DrainMessages());
    log.clear();
    wnd.SetWindowPos(nullptr, 30, 40, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    // The filter keeps the log's order and its repeats, so this checks the sequence and that each
    // of the five messages came once.
    EXPECT_EQ(Messages(log, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    // The call asked for a width of 200 but the handler made it 123, so the right edge is 30 + 123
    // = 153; the bottom is 40 + 100 = 140.
    EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{30, 40, 153, 140}));
    const auto sizes = Only(log, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // WM_SIZE carries the client size, which equals the window size because this popup has no
    // frame.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(123, 100));
    EXPECT_EQ(Only(log, WM_MOVE)[0].lParam, MAKELPARAM(30, 40));

    log.clear();
    // With SWP_NOSIZE the width and height are ignored, both the zeros given here and the 123 the
    // handler writes.
    wnd.SetWindowPos(nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(Only(log, WM_SIZE).empty()) << "a move alone";
    EXPECT_TRUE(Only(log, WM_NCCALCSIZE).empty());
    const auto changed = Only(log, WM_WINDOWPOSCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(Only(log, WM_MOVE).size(), 1u);
}

TEST_F(GeometryTest, SizableWindowsKeepWithinTheirTrackingLimits)
{
    CProbeWnd wnd;
    // Installed before the window is created, because the limits are asked for during creation as
    // well. The request for 50 by 50 is raised to the minimum of 200 by 100.
    wnd.handler = [](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{200, 100};
            info->ptMaxTrackSize = POINT{600, 400};
        }
        return std::nullopt;
    };
    ASSERT_TRUE(wnd.CreateTop(WS_OVERLAPPEDWINDOW, {0, 0, 50, 50}));
    EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{0, 0, 200, 100})) << "at creation too";
    wnd.MoveWindow(0, 0, 1000, 1000);
    EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{0, 0, 600, 400}));
}

TEST_F(GeometryTest, ShowStatesMaximiseMinimiseAndRestoreWithTheirPlacement)
{
    std::vector<Logged> log;
    CProbeWnd wnd;
    wnd.log = &log;
    ASSERT_TRUE(wnd.CreateTop(WS_OVERLAPPEDWINDOW, {100, 100, 400, 300}));
    // ShowWindow answers whether the window was visible before the call, not whether the call
    // worked.
    EXPECT_FALSE(wnd.ShowWindow(SW_SHOWNORMAL)) << "was hidden";
    EXPECT_TRUE(wnd.ShowWindow(SW_SHOW)) << "was visible";
    // The log has run since creation and two show commands were given, but only the first changed
    // the visibility.
    EXPECT_EQ(Only(log, WM_SHOWWINDOW).size(), 1u) << "WM_SHOWWINDOW only when the visibility changes";

    log.clear();
    wnd.ShowWindow(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(wnd.IsZoomed());
    const int frame = ::GetSystemMetrics(SM_CXFRAME);
    // The maximised window reaches past the work area by the frame on each side, so its left and
    // top are negative.
    EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{-frame, -frame, ::GetSystemMetrics(SM_CXSCREEN) + frame,
                                                 ::GetSystemMetrics(SM_CYMAXIMIZED) + frame}))
        << "the work area, the frame outside it";
    ASSERT_FALSE(Only(log, WM_SIZE).empty());
    EXPECT_EQ(Only(log, WM_SIZE).back().wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    WINDOWPLACEMENT placement{};
    // The structure's length has to be set before the call, which uses it to recognise the
    // structure.
    placement.length = sizeof placement;
    ASSERT_TRUE(wnd.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While maximised, the window keeps its restored rectangle here; the second restore below
    // returns to it.
    EXPECT_TRUE(SameRect(placement.rcNormalPosition, RECT{100, 100, 400, 300}));

    log.clear();
    wnd.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(wnd.IsIconic());
    EXPECT_EQ(Only(log, WM_SIZE).back().wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    ASSERT_TRUE(wnd.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.flags & WPF_RESTORETOMAXIMIZED, static_cast<UINT>(WPF_RESTORETOMAXIMIZED));
    wnd.ShowWindow(SW_RESTORE);
    EXPECT_TRUE(wnd.IsZoomed()) << "minimised from maximised: restores to maximised";
    // The first restore undid the minimising and this one undoes the maximising.
    wnd.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(wnd.IsZoomed());
    EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{100, 100, 400, 300}));

    // A stored placement brings the window back where it was.
    placement.showCmd = SW_SHOWNORMAL;
    // The structure was last filled while the window was minimised, so it still carries
    // WPF_RESTORETOMAXIMIZED, which must not go into the new placement.
    placement.flags = 0;
    placement.rcNormalPosition = RECT{10, 20, 210, 170};
    ASSERT_TRUE(wnd.SetWindowPlacement(&placement));
    EXPECT_TRUE(SameRect(WindowRectOf(wnd), RECT{10, 20, 210, 170}));
    EXPECT_TRUE(wnd.ShowWindow(SW_HIDE));
    EXPECT_FALSE(wnd.IsWindowVisible());
}

TEST_F(GeometryTest, ZOrderAndTopMostWindows)
{
    CProbeWnd a;
    CProbeWnd b;
    CProbeWnd c;
    ASSERT_TRUE(a.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}));
    ASSERT_TRUE(b.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}));
    EXPECT_EQ(::GetTopWindow(nullptr), b.m_hWnd) << "a new window goes on top";
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros count for nothing, so only the place in the Z
    // order changes.
    a.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(a.GetExStyle() & WS_EX_TOPMOST);
    ASSERT_TRUE(c.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}));
    EXPECT_EQ(::GetTopWindow(nullptr), a.m_hWnd) << "new windows stay below the top-most one";
    EXPECT_EQ(::GetWindow(a, GW_HWNDNEXT), c.m_hWnd);
    a.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(a.GetExStyle() & WS_EX_TOPMOST);

    CProbeWnd first;
    CProbeWnd second;
    ASSERT_TRUE(first.CreateChild(WS_VISIBLE, {0, 0, 5, 5}, &a, 1));
    ASSERT_TRUE(second.CreateChild(WS_VISIBLE, {0, 0, 5, 5}, &a, 2));
    // The opposite of top-level windows, where the newest goes on top: a new child goes below its
    // siblings.
    EXPECT_EQ(::GetWindow(a, GW_CHILD), first.m_hWnd) << "children: the first created is on top";
    first.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(::GetWindow(a, GW_CHILD), second.m_hWnd);
    first.BringWindowToTop();
    EXPECT_EQ(::GetWindow(a, GW_CHILD), first.m_hWnd);

    CProbeWnd owned;
    ASSERT_TRUE(owned.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, 0, b));
    // Raising the owner takes the owned window along, and the two end up next to each other with
    // the owned one first.
    b.BringWindowToTop();
    EXPECT_EQ(::GetTopWindow(nullptr), owned.m_hWnd) << "owned windows stay above their owner";
    EXPECT_EQ(::GetWindow(owned, GW_HWNDNEXT), b.m_hWnd);
}

TEST_F(GeometryTest, TheWindowUnderAPoint)
{
    CProbeWnd top;
    CProbeWnd over;      // on top, overlapping `under`
    CProbeWnd under;
    CProbeWnd disabled;
    CProbeWnd hidden;
    CProbeWnd transparent;
    // HTTRANSPARENT makes the search pass over this window and go on with the windows below it.
    transparent.handler = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_NCHITTEST)
            return HTTRANSPARENT;
        return std::nullopt;
    };
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {500, 500, 700, 600}));
    // The order of creation is the Z order among these siblings: transparent first, then over,
    // then under. The cases below depend on it.
    ASSERT_TRUE(transparent.CreateChild(WS_VISIBLE, {0, 0, 40, 40}, &top, 5));
    ASSERT_TRUE(over.CreateChild(WS_VISIBLE, {10, 10, 60, 60}, &top, 1));
    ASSERT_TRUE(under.CreateChild(WS_VISIBLE, {30, 30, 90, 90}, &top, 2));
    ASSERT_TRUE(disabled.CreateChild(WS_VISIBLE | WS_DISABLED, {100, 10, 140, 50}, &top, 3));
    ASSERT_TRUE(hidden.CreateChild(0, {150, 10, 190, 50}, &top, 4));
    struct Case {
        const char* name;
        POINT client;
        HWND expected;
    };
    // Right and bottom edges are exclusive. The point (40, 40) is thus just outside the
    // transparent child and inside both overlapping ones, while (20, 20) is in the transparent
    // child and in the upper of the two.
    const Case cases[] = {
        {"the one on top where two overlap", {40, 40}, over},
        {"the lower one where it shows", {80, 80}, under},
        {"a disabled child: its parent", {110, 20}, top},
        {"a hidden child: its parent", {160, 20}, top},
        {"a transparent child: the one below", {20, 20}, over},
        {"a transparent child over nothing: the parent", {5, 5}, top},
        {"outside every window", {-100, -100}, nullptr},
    };
    for (const Case& c : cases) {
        POINT p = c.client;
        top.ClientToScreen(&p);
        EXPECT_EQ(::WindowFromPoint(p), c.expected) << c.name;
    }
    // Takes client coordinates of the parent, unlike WindowFromPoint above, which takes screen
    // coordinates.
    EXPECT_EQ(::ChildWindowFromPoint(top, POINT{160, 20}), hidden.m_hWnd) << "ChildWindowFromPoint sees hidden children";
    EXPECT_EQ(::ChildWindowFromPointEx(top, POINT{160, 20}, CWP_SKIPINVISIBLE), top.m_hWnd);
    EXPECT_EQ(::ChildWindowFromPointEx(top, POINT{110, 20}, CWP_SKIPDISABLED), top.m_hWnd);
    EXPECT_EQ(::ChildWindowFromPoint(top, POINT{500, 20}), nullptr) << "outside the parent";
}

TEST_F(GeometryTest, MovingAChildRepaintsWhatItUncoveredInItsParent)
{
    CProbeWnd top;
    CProbeWnd child;
    child.paint = [](CDC& dc, const PAINTSTRUCT&) { dc.FillSolidRect(0, 0, 20, 20, RGB(255, 0, 0)); };
    // The white class brush is what fills the uncovered place, so a leftover of the child would
    // show as red.
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, ClassOf(RGB(255, 255, 255))));
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {10, 10, 30, 30}, &top));
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(GrabWindow(top).at(15, 15), RGB(255, 0, 0));
    child.MoveWindow(50, 50, 20, 20);
    RECT update{};
    // Read before the queue is drained, because painting empties the update region.
    ASSERT_TRUE(top.GetUpdateRect(&update));
    EXPECT_TRUE(SameRect(update, RECT{10, 10, 30, 30})) << "the uncovered place";
    ASSERT_TRUE(DrainMessages());
    const PixelGrid grid = GrabWindow(top);
    EXPECT_EQ(grid.at(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(grid.at(55, 55), RGB(255, 0, 0));
    // The child's 20 by 20 square is 400 pixels, so an exact count rules out red left behind at
    // the old place.
    EXPECT_EQ(grid.Count(RGB(255, 0, 0)), 400);
}

}  // namespace
