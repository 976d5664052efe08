// Painting: WM_PAINT and window DCs on the top-level window's image, update
// regions, the order of painting, erasing, XOR drawing and scrolling.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/window/Display.h"
#include "tests/platform/display/DisplayTestSupport.h"

using namespace display_test;
using tidemark::testing::Sketch;

namespace {

// A test tells who drew a pixel by its colour alone, compared for exact equality. In the first
// test white is the parent's brush, red its WM_PAINT, green the child's brush, blue the child's
// WM_PAINT and grey the later DC drawing, so two sources within one test must not share a colour.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

class PaintTest : public DisplayTest {};

TEST_F(PaintTest, WhatWmPaintAndAWindowDcDrawBothShowInTheGrab)
{
    CProbeWnd top;
    CProbeWnd child;
    top.paint = [](CDC& dc, const PAINTSTRUCT&) { dc.FillSolidRect(10, 10, 40, 30, kRed); };
    child.paint = [](CDC& dc, const PAINTSTRUCT&) { dc.FillSolidRect(0, 0, 5, 5, kBlue); };
    ASSERT_TRUE(top.CreateTop(WS_POPUP, {100, 100, 220, 180}, ClassOf(kWhite)));
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {60, 40, 110, 70}, &top, 1, ClassOf(kGreen)));
    top.ShowWindow(SW_SHOW);
    // The pending paints have to be done before the grey is drawn below: a WM_PAINT arriving
    // afterwards would erase the child with green and cover it.
    ASSERT_TRUE(DrainMessages());

    {
        CClientDC dc(&child);
        // A child's DC starts at its client area and never reaches beyond it.
        dc.FillSolidRect(10, 10, 500, 500, kGrey);
    }
    const PixelGrid grid = GrabWindow(top);
    // The rectangle given to CreateTop holds edges, not a size: 220 - 100 = 120 wide and 180 - 100
    // = 80 high. A popup without a border has no frame, so window and client coordinates are the
    // same here.
    ASSERT_EQ(grid.width, 120);
    ASSERT_EQ(grid.height, 80);
    EXPECT_EQ(grid.at(20, 20), kRed) << "painted in WM_PAINT";
    EXPECT_EQ(grid.at(5, 5), kWhite) << "erased with the class brush";
    // Grab coordinates are the parent's and the child starts at (60, 40), so this is the child's
    // pixel (1, 1), inside its 5 by 5 blue square. The next two points are its pixels (6, 6), past
    // the blue but before the grey, and (15, 15), in the grey.
    EXPECT_EQ(grid.at(61, 41), kBlue) << "the child's own WM_PAINT, in its place";
    EXPECT_EQ(grid.at(66, 46), kGreen) << "the child's background";
    EXPECT_EQ(grid.at(75, 55), kGrey) << "drawn through the child's DC outside WM_PAINT";
    // The child's last pixel: right and bottom edges are exclusive, so it covers columns 60 to 109
    // and rows 40 to 69. The 500 by 500 fill must reach this far and no further.
    EXPECT_EQ(grid.at(109, 69), kGrey);
    EXPECT_EQ(grid.at(111, 71), kWhite) << "nothing outside the child:\n" << Sketch(grid, {100, 60, 120, 80}, kWhite);
    EXPECT_EQ(GrabWindow(child).at(0, 0), kBlue) << "a child's grab is its part of the picture";
}

TEST_F(PaintTest, InvalidationsCoalesceAndWmPaintComesWhenTheQueueIsEmpty)
{
    CProbeWnd wnd;
    std::vector<RECT> painted;
    wnd.paint = [&](CDC& dc, const PAINTSTRUCT& ps) {
        painted.push_back(ps.rcPaint);
        dc.FillSolidRect(0, 0, 100, 100, kRed);  // clipped to the update region
    };
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, ClassOf(kWhite)));
    ASSERT_TRUE(DrainMessages());
    // Showing the window has already painted it once; only the paint caused by the two
    // invalidations below may be counted.
    painted.clear();
    {
        // Takes away the red of that first paint. Otherwise the whole window would still be red
        // and the count of red pixels at the end would say nothing about clipping.
        CClientDC dc(&wnd);
        dc.FillSolidRect(0, 0, 100, 100, kWhite);
    }

    const RECT a{10, 10, 20, 20};
    const RECT b{50, 60, 70, 80};
    wnd.InvalidateRect(&a, FALSE);
    wnd.InvalidateRect(&b, FALSE);
    wnd.PostMessage(WM_USER + 7);
    MSG msg;
    // No window or message filter, so the queue itself chooses what comes first, although both
    // invalidations were made before the post.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 7u) << "posted messages come before WM_PAINT";
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    ::DispatchMessageA(&msg);
    // Taking WM_PAINT from the queue does not end the need to paint; painting during the dispatch
    // validates the region. Had only one of the two rectangles been validated, another WM_PAINT
    // would be waiting here.
    EXPECT_FALSE(::PeekMessageA(&msg, wnd.m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "one WM_PAINT for both";
    ASSERT_EQ(painted.size(), 1u);
    // rcPaint is the bounding box of the update region: the smallest left and top of a and b, (10,
    // 10), and the largest right and bottom, (70, 80).
    EXPECT_TRUE(SameRect(painted[0], RECT{10, 10, 70, 80}));

    const PixelGrid grid = GrabWindow(wnd);
    // The bounding box holds 60 * 70 = 4200 pixels, but the region only 100 + 400 = 500. Clipping
    // to the box instead of the region would paint the gap between them, where (30, 30) lies.
    EXPECT_EQ(grid.Count(kRed), 10 * 10 + 20 * 20) << "only the two rectangles were painted";
    EXPECT_EQ(grid.at(30, 30), kWhite);
}

TEST_F(PaintTest, UpdateRegionsValidateAndReportInClientCoordinates)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, ClassOf(kWhite)));
    ASSERT_TRUE(DrainMessages());
    RECT update{};
    EXPECT_FALSE(wnd.GetUpdateRect(&update));

    wnd.Invalidate(FALSE);
    const RECT left{0, 0, 50, 100};
    // The whole client area is invalid at this point; taking away columns 0 to 49 leaves the right
    // half as a single rectangle, hence SIMPLEREGION below.
    wnd.ValidateRect(&left);
    ASSERT_TRUE(wnd.GetUpdateRect(&update));
    EXPECT_TRUE(SameRect(update, RECT{50, 0, 100, 100}));
    CRgn region;
    // GetUpdateRgn copies into a region that must already exist, so an empty one is made first.
    region.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(wnd.GetUpdateRgn(&region), SIMPLEREGION);
    RECT box{};
    region.GetRgnBox(&box);
    EXPECT_TRUE(SameRect(box, RECT{50, 0, 100, 100}));

    wnd.ValidateRect(nullptr);
    EXPECT_FALSE(wnd.GetUpdateRect(&update));
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, wnd.m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "validated: no WM_PAINT";
}

TEST_F(PaintTest, ParentsPaintBeforeTheirChildrenWhichTheyCoverUnlessClipChildren)
{
    for (bool clipChildren : {false, true}) {
        SCOPED_TRACE(clipChildren ? "WS_CLIPCHILDREN" : "no WS_CLIPCHILDREN");
        std::vector<Logged> log;
        CProbeWnd top;
        CProbeWnd child;
        // Both windows write to one log, so the order of its entries is the order of painting
        // across the two.
        top.log = &log;
        child.log = &log;
        top.paint = [](CDC& dc, const PAINTSTRUCT&) { dc.FillSolidRect(0, 0, 100, 100, kRed); };
        child.paint = [](CDC& dc, const PAINTSTRUCT&) { dc.FillSolidRect(0, 0, 100, 100, kGreen); };
        ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE | (clipChildren ? WS_CLIPCHILDREN : 0u), {0, 0, 100, 100}));
        // Created after the parent's painting was asked for: its WM_PAINT still comes after the parent's.
        ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {20, 20, 40, 40}, &top));
        ASSERT_TRUE(DrainMessages());
        std::vector<HWND> order;
        for (const Logged& l : Only(log, WM_PAINT))
            order.push_back(l.hwnd);
        // Comparing the whole list also shows that each window was painted exactly once.
        EXPECT_EQ(order, (std::vector<HWND>{top.m_hWnd, child.m_hWnd}));
        EXPECT_EQ(GrabWindow(top).at(25, 25), kGreen);

        // The parent alone painted again: without WS_CLIPCHILDREN its
        // painting covers the child, which is then painted again too.
        log.clear();
        top.Invalidate(FALSE);
        ASSERT_TRUE(DrainMessages());
        // With WS_CLIPCHILDREN the child's area is cut out of the parent's painting, so the
        // child's pixels survive and it needs no WM_PAINT. Either way (25, 25), inside the child,
        // must end green.
        EXPECT_EQ(Only(log, WM_PAINT, child.m_hWnd).size(), clipChildren ? 0u : 1u);
        EXPECT_EQ(GrabWindow(top).at(25, 25), kGreen);
        EXPECT_EQ(GrabWindow(top).at(5, 5), kRed);
    }
}

// Siblings that clip each other show the stacking order: moving one to the
// bottom or the top changes which covers the other, and stays so when either
// paints again.
TEST_F(PaintTest, TheStackingOfClippingSiblingsDecidesWhichCoversTheOther)
{
    CProbeWnd top;
    CProbeWnd red;
    CProbeWnd blue;
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, {0, 0, 100, 100}, ClassOf(kWhite)));
    ASSERT_TRUE(red.CreateChild(WS_VISIBLE | WS_CLIPSIBLINGS, {10, 10, 60, 60}, &top, 1, ClassOf(kRed)));
    ASSERT_TRUE(blue.CreateChild(WS_VISIBLE | WS_CLIPSIBLINGS, {30, 30, 80, 80}, &top, 2, ClassOf(kBlue)));
    ASSERT_TRUE(DrainMessages());
    // Red covers 10 to 59 and blue 30 to 79 on both axes, so they share 30 to 59. The points (15,
    // 15) and (75, 75) checked below belong to red alone and blue alone, whatever the stacking.
    const POINT overlap{45, 45};
    EXPECT_EQ(GrabWindow(top).at(overlap.x, overlap.y), kRed) << "the first child created is on top";

    struct Step {
        const char* what;
        CProbeWnd* moved;
        const CWnd* after;
        COLORREF shown;
    };
    // The steps build on each other and their order matters. Starting from red on top, the overlap
    // goes blue, red, blue, red, so each step changes the colour and a move that did nothing would
    // be noticed.
    const Step steps[] = {
        {"red to the bottom", &red, &CWnd::wndBottom, kBlue},
        {"red to the top", &red, &CWnd::wndTop, kRed},
        {"blue to the top", &blue, &CWnd::wndTop, kBlue},
        {"blue to the bottom", &blue, &CWnd::wndBottom, kRed},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.moved->SetWindowPos(step.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ASSERT_TRUE(DrainMessages());
        EXPECT_EQ(GrabWindow(top).at(overlap.x, overlap.y), step.shown);
        // Both are invalid together, so whichever paints last would win the overlap if
        // WS_CLIPSIBLINGS did not keep the lower one out of it.
        red.Invalidate();
        blue.Invalidate();
        ASSERT_TRUE(DrainMessages());
        EXPECT_EQ(GrabWindow(top).at(overlap.x, overlap.y), step.shown) << "both painted again";
        EXPECT_EQ(GrabWindow(top).at(15, 15), kRed);
        EXPECT_EQ(GrabWindow(top).at(75, 75), kBlue);
    }
}

TEST_F(PaintTest, BeginPaintErasesWhenAskedAndReportsWhetherTheBackgroundWasErased)
{
    std::vector<Logged> log;
    CProbeWnd wnd;
    wnd.log = &log;
    // Empty until the first WM_PAINT has been handled, so the first check fails if the window was
    // never painted, rather than passing on a default FALSE.
    std::optional<BOOL> erased;
    LRESULT eraseAnswer = 1;
    // Answering 0 to WM_ERASEBKGND refuses the erase. With eraseAnswer 1 the message falls through
    // to nullopt and the default handling fills the background with the class brush.
    wnd.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_ERASEBKGND && eraseAnswer == 0)
            return 0;
        if (message == WM_PAINT) {
            // BeginPaint sends WM_ERASEBKGND before it returns, so this handler is entered again
            // from within it and fErase already reflects the answer. It also validates the window;
            // without it WM_PAINT would keep coming back.
            PAINTSTRUCT ps;
            ::BeginPaint(wnd.m_hWnd, &ps);
            erased = ps.fErase;
            ::EndPaint(wnd.m_hWnd, &ps);
            return 0;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 40, 40}, ClassOf(kBlue)));
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(GrabWindow(wnd).at(20, 20), kBlue) << "the class brush filled the background";
    EXPECT_EQ(erased, FALSE);

    struct Case {
        BOOL erase;
        LRESULT answer;
        size_t eraseMessages;
        BOOL fErase;
    };
    // Asked and erased gives fErase FALSE; asked but refused gives TRUE, leaving the erasing to
    // the painter; not asked sends no message and gives FALSE. The third case also shows that the
    // refusal in the second does not carry over to the next paint.
    for (const Case& c : {Case{TRUE, 1, 1, FALSE}, Case{TRUE, 0, 1, TRUE}, Case{FALSE, 1, 0, FALSE}}) {
        log.clear();
        eraseAnswer = c.answer;
        wnd.InvalidateRect(nullptr, c.erase);
        ASSERT_TRUE(DrainMessages());
        EXPECT_EQ(Only(log, WM_ERASEBKGND).size(), c.eraseMessages) << "erase " << c.erase;
        EXPECT_EQ(erased, c.fErase) << "erase " << c.erase << ", answer " << c.answer;
    }
}

TEST_F(PaintTest, AHiddenChildDrawsNothingAndAHiddenTopLevelKeepsItsPicture)
{
    CProbeWnd top;
    CProbeWnd child;
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 60, 60}, ClassOf(kWhite)));
    // Created without WS_VISIBLE, so the DC taken below has nowhere to draw.
    ASSERT_TRUE(child.CreateChild(0, {10, 10, 50, 50}, &top));
    ASSERT_TRUE(DrainMessages());
    {
        CClientDC dc(&child);
        dc.FillSolidRect(0, 0, 40, 40, kRed);
    }
    EXPECT_EQ(GrabWindow(top).Count(kRed), 0) << "a hidden child draws nothing";

    top.ShowWindow(SW_HIDE);
    {
        CClientDC dc(&top);
        dc.FillSolidRect(0, 0, 10, 10, kGreen);
    }
    EXPECT_EQ(GrabWindow(top).at(5, 5), kGreen) << "a hidden top-level window keeps painting into its image";
}

TEST_F(PaintTest, XorLinesDrawnTwiceOnAChildsDcLeaveThePictureAsItWas)
{
    CProbeWnd top;
    CProbeWnd child;
    child.paint = [](CDC& dc, const PAINTSTRUCT&) {
        // Ten stripes, 4 wide and 8 apart, with red 30 * (x / 8) modulo 256: 0, 30 and so on to
        // 240, then 270 - 256 = 14 for the last. The varied background makes the restoring pass
        // prove itself on many colours.
        for (int x = 0; x < 80; x += 8)
            dc.FillSolidRect(x, 0, 4, 60, RGB(30 * (x / 8) % 256, 90, 200));
    };
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 100, 80}, ClassOf(kWhite)));
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {10, 10, 90, 70}, &top));
    ASSERT_TRUE(DrainMessages());
    const PixelGrid before = GrabWindow(top);
    auto cross = [&] {
        CDC* dc = child.GetDC();
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* old = dc->SelectObject(&pen);
        // XOR with white inverts every channel and a second XOR inverts it back. Where the two
        // lines meet at (40, 30) one pass already inverts twice, so that pixel does not change
        // even in the first.
        dc->SetROP2(R2_XORPEN);
        dc->MoveTo(0, 30);
        dc->LineTo(200, 30);  // beyond the child: clipped to it
        dc->MoveTo(40, -50);
        dc->LineTo(40, 200);
        // The pen is deleted when the lambda ends and must not be selected in a DC by then.
        dc->SelectObject(old);
        child.ReleaseDC(dc);
    };
    cross();
    const PixelGrid drawn = GrabWindow(top);
    // Without this the final comparison would also pass if neither pass drew anything.
    EXPECT_NE(drawn, before);
    // The child's row 30 is the parent's row 40, and the child ends at column 89, so the unclipped
    // line would have run through this point.
    EXPECT_EQ(drawn.at(95, 40), before.at(95, 40)) << "nothing drawn outside the child";
    cross();
    EXPECT_EQ(GrabWindow(top), before) << "the second XOR pass restores every pixel";
}

TEST_F(PaintTest, ScrollWindowMovesThePixelsAndInvalidatesWhatItUncovered)
{
    CProbeWnd wnd;
    std::vector<RECT> painted;
    bool drawRows = true;
    wnd.paint = [&](CDC& dc, const PAINTSTRUCT& ps) {
        painted.push_back(ps.rcPaint);
        if (drawRows)
            for (int y = 0; y < 50; ++y)
                dc.FillSolidRect(0, y, 50, 1, RGB(0, y * 5, 0));
    };
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, ClassOf(kWhite)));
    ASSERT_TRUE(DrainMessages());
    painted.clear();
    // From here on WM_PAINT is recorded but draws nothing, so the uncovered strip can only get its
    // white from the class brush.
    drawRows = false;
    wnd.ScrollWindow(0, -10);
    // Grabbed before any message is handled: the pixels move within the call and only the
    // uncovered strip waits for WM_PAINT.
    const PixelGrid moved = GrabWindow(wnd);
    EXPECT_EQ(moved.at(25, 0), RGB(0, 50, 0)) << "row 10 is now row 0";
    // The last row, 49, has green 49 * 5 = 245 and moves up to 39. Rows 40 to 49 are uncovered.
    EXPECT_EQ(moved.at(25, 39), RGB(0, 245, 0));
    RECT update{};
    ASSERT_TRUE(wnd.GetUpdateRect(&update));
    EXPECT_TRUE(SameRect(update, RECT{0, 40, 50, 50}));
    ASSERT_TRUE(DrainMessages());
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_TRUE(SameRect(painted[0], RECT{0, 40, 50, 50}));
    EXPECT_EQ(GrabWindow(wnd).at(25, 45), kWhite) << "the uncovered strip was erased";
}

TEST_F(PaintTest, UpdateWindowAndRedrawWindowPaintAtOnce)
{
    std::vector<Logged> log;
    CProbeWnd top;
    CProbeWnd child;
    top.log = &log;
    child.log = &log;
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 60, 60}, ClassOf(kWhite)));
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {10, 10, 50, 50}, &top));
    ASSERT_TRUE(DrainMessages());

    log.clear();
    top.Invalidate();
    top.UpdateWindow();
    // No messages are pumped between the invalidation and this count, so both paints happened
    // inside UpdateWindow.
    EXPECT_EQ(Only(log, WM_PAINT).size(), 2u) << "the window and the child it covers, at once";

    struct Case {
        const char* name;
        UINT flags;
        size_t paints;
    };
    // Without RDW_UPDATENOW the window is only marked, so nothing is painted by the time of the
    // count. The frame case passes an empty rectangle, which adds no client area, and one WM_PAINT
    // is still expected because of RDW_FRAME.
    for (const Case& c : {Case{"children", RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN, 2},
                          Case{"no children", RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN, 1},
                          Case{"later", RDW_INVALIDATE, 0}, Case{"frame only", RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW, 1}}) {
        log.clear();
        const RECT none{0, 0, 0, 0};
        ::RedrawWindow(top.m_hWnd, c.name == std::string("frame only") ? &none : nullptr, nullptr, c.flags);
        EXPECT_EQ(Only(log, WM_PAINT).size(), c.paints) << c.name;
        // Lets the paint that "later" left waiting happen now, so that it is not counted in the
        // next case.
        ASSERT_TRUE(DrainMessages());
    }
}

// A new text of a shown window with a caption is painted into the caption.
TEST_F(PaintTest, ANewTextRepaintsTheCaption)
{
    std::vector<Logged> log;
    CProbeWnd wnd;
    wnd.log = &log;
    ASSERT_TRUE(wnd.CreateTop(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, {0, 0, 200, 80}, ClassOf(kWhite)));
    ASSERT_TRUE(DrainMessages());
    const PixelGrid before = GrabWindow(wnd.m_hWnd);
    log.clear();
    wnd.SetWindowText("a much longer caption text");
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(Only(log, WM_NCPAINT).size(), 1u);
    const PixelGrid after = GrabWindow(wnd.m_hWnd);
    // Counts differing pixels in the top 20 rows, where the caption is. The exact shapes depend on
    // the font, so only a minimum is asked for.
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            changed += before.at(x, y) != after.at(x, y);
    EXPECT_GT(changed, 20) << "the caption still shows the old text";
}

TEST_F(PaintTest, TheDragImageShowsOverTheWindowWhileADragLasts)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 80, 60}, ClassOf(kWhite)));
    ASSERT_TRUE(DrainMessages());
    tidemark::testing::ScratchDC picture(8, 8, kGreen);
    HIMAGELIST list = ::ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
    // ImageList_Add answers with the index of the new image, 0 in an empty list and -1 on failure.
    ASSERT_EQ(::ImageList_Add(list, picture.bitmap(), nullptr), 0);
    QWidget* widget = tidemark::window::TopLevelWidget(wnd);
    ASSERT_NE(widget, nullptr);
    // The widget's grab includes what is shown over the window, while GrabWindow reads the
    // window's own image. The mask drops the alpha byte, leaving 0xRRGGBB.
    auto onScreen = [&](int x, int y) { return widget->grab().toImage().pixel(x, y) & 0xFFFFFFu; };

    // The hot spot (2, 2) is the image's point that sits on the drag position. Entering at (30,
    // 20) puts the 8 by 8 image at (28, 18), and moving to (50, 40) puts it at (48, 38), so each
    // checked point lies one pixel inside it.
    ASSERT_TRUE(::ImageList_BeginDrag(list, 0, 2, 2));
    ASSERT_TRUE(::ImageList_DragEnter(wnd, 30, 20));
    EXPECT_EQ(onScreen(29, 19), 0x00FF00u) << "the image, its hot spot at the point";
    EXPECT_EQ(GrabWindow(wnd).at(29, 19), kWhite) << "shown over the window, not drawn into it";
    ASSERT_TRUE(::ImageList_DragMove(50, 40));
    EXPECT_EQ(onScreen(29, 19), 0xFFFFFFu);
    EXPECT_EQ(onScreen(49, 39), 0x00FF00u);
    ::ImageList_DragLeave(wnd);
    ::ImageList_EndDrag();
    EXPECT_EQ(onScreen(49, 39), 0xFFFFFFu);
    ::ImageList_Destroy(list);
}

TEST_F(PaintTest, WhileRedrawIsOffAWindowNeitherDrawsNorWaitsForPainting)
{
    std::vector<Logged> log;
    CProbeWnd top;
    CProbeWnd child;
    child.log = &log;
    ASSERT_TRUE(top.CreateTop(WS_POPUP | WS_VISIBLE, {0, 0, 60, 60}, ClassOf(kWhite)));
    ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {10, 10, 50, 50}, &top, 1, ClassOf(kGreen)));
    ASSERT_TRUE(DrainMessages());
    child.SetRedraw(FALSE);
    // The child still counts as visible, so what follows comes from redraw being off, not from the
    // window being hidden.
    EXPECT_TRUE(child.IsWindowVisible());
    log.clear();
    child.Invalidate();
    {
        CClientDC dc(&child);
        dc.FillSolidRect(0, 0, 40, 40, kRed);
    }
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(Only(log, WM_PAINT).empty());
    EXPECT_EQ(GrabWindow(top).Count(kRed), 0);
    child.SetRedraw(TRUE);
    // Asks for the painting anew, as the one asked for while redraw was off was dropped. Exactly
    // one WM_PAINT must follow, and the green shows that the red fill left no trace.
    child.Invalidate();
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(Only(log, WM_PAINT).size(), 1u);
    EXPECT_EQ(GrabWindow(top).at(30, 30), kGreen);
}

}  // namespace
