/*
 * Checks how a split bar sets the edges of its neighbours and how a drag moves it. The tests place
 * figures in a pane, link them to a bar by object id, one list per side, then call RecalcLayout,
 * RecalcBars or OnLButtonDown and read the rectangles back. Layout runs from the bar outwards: its
 * rectangle decides the facing edge of the figures linked to it. The drag test queues its messages
 * first, because OnLButtonDown returns after the drag has ended.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/panes/CutBase.h"
#include "draw/panes/DrawSplitBar.h"
#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"

namespace {

// A pane with two figures and a bar between them, laid out by hand.
struct BarFixture {
    explicit BarFixture(RECT paneRect) : pane(&paneRect, &view) {}
    CQKDrawObj* AddFigure(RECT r)
    {
        // The vector owns the figures while the pane gets raw pointers. Each figure has its own
        // heap allocation, so pointers handed out earlier stay good when the vector grows.
        figures.push_back(std::make_unique<CQKDrawObj>(&r));
        pane.AddChild(figures.back().get());
        return figures.back().get();
    }
    CQKView view;
    CCutBase pane;
    std::vector<std::unique_ptr<CQKDrawObj>> figures;
};

RECT RectOf(CQKBase* o)
{
    RECT r{};
    o->GetRect(&r);
    return r;
}

std::string Text(RECT r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

struct LayoutCase {
    const char* name;
    CDrawSplitBar::Axis axis;
    RECT bar, first, second;
    RECT wantFirst, wantSecond;
};

TEST(DrawSplitBar, NeighboursFollowTheBar)
{
    using A = CDrawSplitBar::Axis;
    // A vertical bar from 100 to 103 ends the first figure at 100 - 1 = 99 and starts the second
    // at 103 + 1 = 104. For the horizontal bar both edges come from its top: 200 and 200 + 1 =
    // 201. In the last row the right edge of 150 to 180 becomes 99, and the pair 150, 99 is
    // swapped to 99, 150.
    const LayoutCase cases[] = {
        {"vertical", A::Vertical, {100, 0, 103, 300}, {0, 0, 120, 300}, {90, 0, 300, 300},
         {0, 0, 99, 300}, {104, 0, 300, 300}},
        // The lower neighbour starts one pixel below the bar's top.
        {"horizontal", A::Horizontal, {0, 200, 400, 205}, {0, 0, 400, 230}, {0, 150, 400, 500},
         {0, 0, 400, 200}, {0, 201, 400, 500}},
        // A left neighbour wholly right of the bar comes out swapped, not reversed.
        {"reversed", A::Vertical, {100, 0, 103, 300}, {150, 0, 180, 300}, {104, 0, 300, 300},
         {99, 0, 150, 300}, {104, 0, 300, 300}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        BarFixture f({0, 0, 400, 500});
        CQKDrawObj* first = f.AddFigure(c.first);
        CQKDrawObj* second = f.AddFigure(c.second);
        auto* bar = f.pane.AddSplitBar(std::make_unique<CDrawSplitBar>(c.axis, c.bar, &f.view, &f.pane));
        bar->AddFirst(first->GetObjectId());
        bar->AddSecond(second->GetObjectId());
        bar->RecalcLayout();
        EXPECT_EQ(Text(RectOf(first)), Text(c.wantFirst));
        EXPECT_EQ(Text(RectOf(second)), Text(c.wantSecond));
    }
}

TEST(DrawSplitBar, DragClipStaysTenPixelsInsideTheNeighbours)
{
    BarFixture f({0, 0, 300, 300});
    CQKDrawObj* left = f.AddFigure({0, 0, 99, 300});
    CQKDrawObj* right = f.AddFigure({104, 0, 300, 300});
    CDrawVSplitBar bar({100, 0, 103, 300}, &f.view, &f.pane);
    f.pane.AddChild(&bar);
    // With nothing linked yet the answer is -1. The flag picks the side: TRUE for the first, FALSE
    // for the second.
    EXPECT_EQ(bar.GetFirstLink(TRUE), -1);
    // The id travels inside a pointer value; going through uintptr_t gives it pointer width before
    // the cast. AddLink fills the first side, AddLink2 the second.
    bar.AddLink(reinterpret_cast<void*>(static_cast<uintptr_t>(left->GetObjectId())));
    bar.AddLink2(reinterpret_cast<void*>(static_cast<uintptr_t>(right->GetObjectId())));
    EXPECT_TRUE(bar.IsLinked(left->GetObjectId(), TRUE));
    EXPECT_FALSE(bar.IsLinked(left->GetObjectId(), FALSE));
    EXPECT_EQ(bar.GetFirstLink(FALSE), static_cast<int>(right->GetObjectId()));
    // The clip spans both neighbours less ten pixels at each outer edge: 0 + 10 = 10 and 300 - 10
    // = 290.
    const RECT clip = bar.LogicalDragClip();
    EXPECT_EQ(clip.left, 10);
    EXPECT_EQ(clip.right, 290);

    // Neighbours too narrow leave no room: no clip, no drag.
    CQKDrawObj* thinLeft = f.AddFigure({95, 0, 99, 300});
    CQKDrawObj* thinRight = f.AddFigure({104, 0, 108, 300});
    // The same sum crosses over here: 95 + 10 = 105 lies to the right of 108 - 10 = 98, so the
    // range is empty.
    CDrawVSplitBar tight({100, 0, 100, 300}, &f.view, &f.pane);
    tight.AddFirst(thinLeft->GetObjectId());
    tight.AddSecond(thinRight->GetObjectId());
    RECT out{};
    EXPECT_FALSE(tight.GetDragClipRect(&out, 100, 10));
    EXPECT_FALSE(tight.OnLButtonDown(MK_LBUTTON, 100, 10, nullptr));
}

TEST(DrawSplitBar, OnlyLinkedHorizontalBarsTakeLayoutPasses)
{
    BarFixture f({0, 0, 400, 400});
    CQKDrawObj* upper = f.AddFigure({0, 0, 400, 250});
    CQKDrawObj* lower = f.AddFigure({0, 250, 400, 400});
    auto* linked = f.pane.AddSplitBar(std::make_unique<CDrawHSplitBar>(RECT{0, 100, 400, 105}, &f.view, &f.pane));
    linked->AddFirst(upper->GetObjectId());
    linked->AddSecond(lower->GetObjectId());
    // A bar without the status bit keeps out of the pass.
    auto* idle = f.pane.AddSplitBar(std::make_unique<CDrawSplitBar>(CDrawSplitBar::Axis::Horizontal,
                                                                      RECT{0, 300, 400, 305}, &f.view, &f.pane));
    idle->AddFirst(upper->GetObjectId());
    // One bar takes part, with two figures linked to it. Its top at 100 pulls the upper figure's
    // bottom up from 250; had the other bar joined in, that edge could have ended at 300 instead.
    EXPECT_EQ(f.pane.RecalcBars(), 2);
    EXPECT_EQ(RectOf(upper).bottom, 100);
    EXPECT_EQ(RectOf(lower).top, 101);
}

TEST(CutBaseChildren, ShowOnlyChildAndPointToFigure)
{
    BarFixture f({0, 0, 400, 400});
    CQKDrawObj* a = f.AddFigure({0, 0, 400, 200});
    CQKDrawObj* b = f.AddFigure({0, 100, 400, 400});
    const POINT overlap{10, 150};
    // The figures overlap from y 100 to 200, so the point at y 150 lies in both and the order of
    // AddChild decides.
    EXPECT_EQ(f.pane.PointToFigure(&overlap), a) << "the first in list order";
    f.pane.ShowOnlyChild(b);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(f.pane.PointToFigure(&overlap), b) << "a hidden child is never hit";
    // A null child hides nothing and makes the hidden ones visible again.
    f.pane.ShowOnlyChild(nullptr);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    const POINT outside{500, 500};
    EXPECT_EQ(f.pane.PointToFigure(&outside), nullptr);
}

// A view with a window, for the drag loop.
class WindowView : public CQKView {
public:
    // Mouse capture needs a real window, so the view creates a popup without a parent and hands it
    // out through both overrides. The destructor destroys it while the wnd member is still alive.
    WindowView() { wnd.CreateEx(0, AfxRegisterWndClass(0), "bars", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0); }
    ~WindowView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    CWnd* GetWnd() override { return &wnd; }
    CWnd wnd;
};

TEST(DrawSplitBar, DraggingMovesTheBarAndEscapeKeepsThePosition)
{
    GetPublicData()->InitDefaults();
    struct Case {
        UINT endMessage;
        WPARAM endKey;
        // Distance of the drag in pixels. With 0 no move message is posted, and OnLButtonDown is
        // expected to return FALSE.
        int move;
        BOOL moved;
    };
    const Case cases[] = {{WM_LBUTTONUP, 0, 30, TRUE}, {WM_KEYDOWN, VK_ESCAPE, -20, TRUE}, {WM_LBUTTONUP, 0, 0, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        WindowView view;
        RECT paneRect{0, 0, 400, 300};
        CCutBase pane(&paneRect, &view);
        RECT l{0, 0, 199, 300}, r{204, 0, 400, 300};
        CQKDrawObj left(&l), right(&r);
        pane.AddChild(&left);
        pane.AddChild(&right);
        auto* bar = pane.AddSplitBar(std::make_unique<CDrawVSplitBar>(RECT{200, 0, 203, 300}, &view, &pane));
        bar->AddFirst(left.GetObjectId());
        bar->AddSecond(right.GetObjectId());
        HWND hwnd = view.GetSafeHwnd();
        // The messages must wait in the queue before the drag starts, the move ahead of the one
        // that ends it, because the test gets no control back in between. The button goes down at
        // x 201, so a move of 30 posts x 231.
        if (c.move != 0)
            ::PostMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201 + c.move, 50));
        ::PostMessage(hwnd, c.endMessage, c.endKey, MAKELPARAM(201 + c.move, 50));
        EXPECT_EQ(bar->OnLButtonDown(MK_LBUTTON, 201, 50, nullptr), c.moved);
        EXPECT_EQ(::GetCapture(), nullptr) << "the capture is given back";
        // Bar and neighbours shift by the same distance: for 30 the bar starts at 230, the left
        // figure ends at 229 and the right one starts at 234. Escape ends the drag at the last
        // position, here 180, without going back to 200.
        EXPECT_EQ(RectOf(bar).left, 200 + c.move);
        EXPECT_EQ(RectOf(&left).right, 199 + c.move);
        EXPECT_EQ(RectOf(&right).left, 204 + c.move);
    }
}

}  // namespace
