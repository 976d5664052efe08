/*
 * Drives a list view through its icon, small icon, list and report views and checks where items
 * lie, how they react to mouse and keys, and which pixels result. A test starts with Make, which
 * builds the parent window, the list, its images and its items, then sends messages straight to
 * the list. Outcomes are read back from item rectangles, item states, notices or a repainted
 * picture. Notices pass from the list through the parent to the handler a test puts in onNotify.
 * TearDown releases things in the reverse direction: handlers, windows, then image lists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinGdi.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;
using tidemark::testing::PixelGrid;

namespace {

constexpr int kListId = 510;
// Must be more than one line of items in the layout test's 240 by 160 list, which asserts that the
// items wrap.
constexpr int kItems = 30;
// Item i shows image i % 3 of these colours.
constexpr COLORREF kImageColours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};

// An image list of solid squares, one per colour above.
HIMAGELIST SolidImages(int size)
{
    // Room for exactly the three colours with no growth, so a fourth colour needs a larger count
    // here.
    HIMAGELIST images = ::ImageList_Create(size, size, ILC_COLOR32, 3, 0);
    HDC screen = ::GetDC(nullptr);
    for (COLORREF colour : kImageColours) {
        HDC mem = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
        // The bitmap has to leave the memory DC again before it goes to ImageList_Add, because a
        // bitmap still selected into a DC cannot be read reliably. ImageList_Add copies the
        // pixels, which is why the bitmap can be deleted straight after.
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        RECT all{0, 0, size, size};
        HBRUSH brush = ::CreateSolidBrush(colour);
        ::FillRect(mem, &all, brush);
        ::DeleteObject(brush);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::ImageList_Add(images, bitmap, nullptr);
        ::DeleteObject(bitmap);
    }
    ::ReleaseDC(nullptr, screen);
    // The caller owns the image list and has to destroy it; the fixture does so in TearDown.
    return images;
}

// Counts the pixels of the area that satisfy match, with the right and bottom edges excluded as
// usual for a RECT. Pixels read as CLR_INVALID are skipped before match sees them; otherwise Ink
// would count them, since they differ from the window colour too.
int CountIn(const PixelGrid& grid, const RECT& area, const std::function<bool(COLORREF)>& match)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += grid.at(x, y) != CLR_INVALID && match(grid.at(x, y)) ? 1 : 0;
    return n;
}

// Anything that is not plain window background counts, a highlight included, so this proves drawn
// text only on a label that is not selected.
bool Ink(COLORREF c) { return c != ::GetSysColor(COLOR_WINDOW); }

class ListViewModesTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CListCtrl list;
    HIMAGELIST large = nullptr;
    HIMAGELIST small = nullptr;
    // Looked up anew for each notice, so a test can install or replace it after Make has created
    // the list. While it is empty, notices are answered with 0.
    std::function<LRESULT(NMHDR*)> onNotify;

    // The assertions are fatal only to this function: if one fails, Make returns early and the
    // calling test still runs on, with the failure recorded.
    void Make(DWORD view, int width = 320, int height = 200)
    {
        ASSERT_TRUE(parent.CreateFrame(500, 400));
        parent.onNotify = [this](NMHDR* header) { return onNotify ? onNotify(header) : 0; };
        // LVS_SHAREIMAGELISTS leaves the image lists in the fixture's hands when the list window
        // dies; without it TearDown would destroy them a second time. LVS_SHOWSELALWAYS keeps a
        // selection drawn when the list has no focus.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS | view,
                                CRect(0, 0, width, height), &parent, kListId));
        large = SolidImages(32);
        small = SolidImages(16);
        ::SendMessageA(list.m_hWnd, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
        ::SendMessageA(list.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
        // Names repeat every six items, but the appended index keeps each text unique: item 7
        // becomes the second name followed by 7 and shows image 7 % 3 = 1.
        const char* names[] = {"浦发银行", "平安银行", "招商银行", "万科A", "中国石化", "贵州茅台"};
        for (int i = 0; i < kItems; ++i)
            list.InsertItem(i, (std::string(names[i % 6]) + std::to_string(i)).c_str(), i % 3);
        // Drops what the parent recorded during the set-up, so a test starts with an empty record.
        parent.notices.clear();
    }
    void TearDown() override
    {
        // Test handlers capture locals that no longer exist by now, and destroying the window can
        // still send notices, so both handlers go first.
        onNotify = nullptr;
        parent.onNotify = nullptr;
        parent.DestroyWindow();
        // Comes after the window is destroyed, as the list draws from these. Either handle is
        // still null if Make stopped before creating it.
        for (HIMAGELIST images : {large, small})
            if (images)
                ::ImageList_Destroy(images);
        ControlsTest::TearDown();
    }

    // The rectangle is in client coordinates at the current scroll position, so it has to be asked
    // for again after anything that scrolls or changes the layout.
    CRect Part(int item, UINT code)
    {
        CRect rect;
        list.GetItemRect(item, &rect, code);
        return rect;
    }
    CPoint Centre(int item, UINT code) { return Part(item, code).CenterPoint(); }
    // Messages are sent, not posted, so the click has been handled in full when this returns and
    // results can be checked at once. The release carries no MK_LBUTTON because the button is
    // already up in that message.
    void Click(CPoint pt, UINT keys = 0)
    {
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(pt.x, pt.y));
        list.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(pt.x, pt.y));
    }
};

// ---------------------------------------------------------------------------
// Layout of the three views that are not the report view

enum class Flow { AlongRows, DownColumns };

// One view with the layout expected of it; the test derives its comparisons from these values and
// has no branch on the view style itself.
struct ViewCase {
    const char* name;
    DWORD view;
    Flow flow;
    bool iconAboveLabel;
    bool verticalBar;  // the bar the items overflow into
};

class ListViewLayoutTest : public ListViewModesTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ListViewLayoutTest, ItemsAreLaidOutInCellsAndShownThere)
{
    const ViewCase& c = GetParam();
    Make(c.view, 240, 160);
    // The first item's neighbour: beside it in a row, or below it in a column.
    const CRect first = Part(0, LVIR_BOUNDS);
    const CRect second = Part(1, LVIR_BOUNDS);
    if (c.flow == Flow::AlongRows) {
        EXPECT_EQ(second.top, first.top) << "item 1 is in item 0's row";
        EXPECT_GT(second.left, first.left);
    } else {
        EXPECT_EQ(second.left, first.left) << "item 1 is in item 0's column";
        EXPECT_GT(second.top, first.top);
    }
    // The line wraps: the first item of the next line starts at the first's edge.
    int next = 1;
    // Walks on until an item leaves the first line. With four items to a line, items 1 to 3 share
    // the edge of item 0 and next ends at 4.
    while (next < kItems && (c.flow == Flow::AlongRows ? Part(next, LVIR_BOUNDS).top == first.top
                                                        : Part(next, LVIR_BOUNDS).left == first.left))
        ++next;
    // Fatal because the code below asks for the rectangles of next and of the item after it.
    ASSERT_LT(next, kItems) << "more items than fit one line";
    EXPECT_GT(next, 1);
    const CRect wrapped = Part(next, LVIR_BOUNDS);
    if (c.flow == Flow::AlongRows) {
        EXPECT_EQ(wrapped.left, first.left);
        EXPECT_GT(wrapped.top, first.top);
    } else {
        EXPECT_EQ(wrapped.top, first.top);
        EXPECT_GT(wrapped.left, first.left);
    }
    // Icon and label of one item.
    const CRect icon = Part(0, LVIR_ICON);
    const CRect label = Part(0, LVIR_LABEL);
    if (c.iconAboveLabel)
        EXPECT_GE(label.top, icon.bottom) << "the label is under the icon";
    else
        EXPECT_GE(label.left, icon.right) << "the label is beside the icon";
    // The overflow goes into one bar only.
    EXPECT_EQ(ShownScrollBar(list.m_hWnd, true) != nullptr, c.verticalBar);
    // The other direction must have no bar: a view that wraps its lines overflows one way.
    EXPECT_EQ(ShownScrollBar(list.m_hWnd, false) != nullptr, !c.verticalBar);
    // Hit testing finds every item shown by its icon and its label.
    for (int i = 0; i < kItems; ++i) {
        const CRect bounds = Part(i, LVIR_BOUNDS);
        CRect client;
        list.GetClientRect(&client);
        // Leaves out items that reach into the last 20 pixels at the right or bottom, or lie
        // beyond them. An item outside the client area has no point that a hit test could find.
        if (bounds.bottom > client.bottom - 20 || bounds.right > client.right - 20)
            continue;
        UINT flags = 0;
        EXPECT_EQ(list.HitTest(Centre(i, LVIR_ICON), &flags), i);
        EXPECT_TRUE(flags & LVHT_ONITEMICON);
        EXPECT_EQ(list.HitTest(Centre(i, LVIR_LABEL), &flags), i);
        EXPECT_TRUE(flags & LVHT_ONITEMLABEL);
    }

    // What a person sees: each icon's colour where its icon is, text under
    // or beside it, and the selected item's label on the highlight.
    const int chosen = next + 1;
    list.SetFocus();
    // chosen is the second item of the second line, so next stays unselected and can serve as the
    // counterexample for the highlight. As next is above 1, chosen is at least 3 and none of the
    // icons checked below belongs to the selected item.
    list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const std::string path = SavePicture(list.m_hWnd, std::string("list_") + c.name + ".png");
    std::cout << c.name << " picture: " << path << "\n";
    const PixelGrid picture = Repainted(list.m_hWnd);
    // Items 0 to 2 cover the three image colours, and next adds an item from the second line.
    for (int i : {0, 1, 2, next}) {
        const CPoint at = Centre(i, LVIR_ICON);
        EXPECT_EQ(picture.at(at.x, at.y), kImageColours[i % 3]) << "item " << i << "'s icon";
        EXPECT_GT(CountIn(picture, Part(i, LVIR_LABEL), Ink), 20) << "item " << i << "'s label is drawn";
    }
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const CRect selected = Part(chosen, LVIR_LABEL);
    // The text covers part of the highlight, so a third of the area is enough: a label of 60 by 15
    // pixels needs more than 300 highlighted ones.
    EXPECT_GT(CountIn(picture, selected, [&](COLORREF p) { return p == highlight; }), selected.Width() * selected.Height() / 3)
        << "the selected label is highlighted";
    EXPECT_EQ(CountIn(picture, Part(next, LVIR_LABEL), [&](COLORREF p) { return p == highlight; }), 0) << "only the selected one";
}

// The name generator makes results readable, ending in Icon rather than an index. gtest accepts
// only letters, digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Views, ListViewLayoutTest,
                         ::testing::Values(ViewCase{"Icon", LVS_ICON, Flow::AlongRows, true, true},
                                           ViewCase{"SmallIcon", LVS_SMALLICON, Flow::AlongRows, false, true},
                                           ViewCase{"List", LVS_LIST, Flow::DownColumns, false, false}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewModesTest, ListViewScrollsByColumnsAndTheArrowsCrossThem)
{
    Make(LVS_LIST, 240, 120);
    // The page count covers all visible columns, so it is divided by how many fit. At a width of
    // 100, 240 / 100 gives 2 columns, and a page of 10 items then means 5 per column. The lower
    // bound of 1 prevents a division by zero when a column is wider than 240.
    const int perColumn = list.GetCountPerPage() / std::max(1, 240 / list.GetColumnWidth(0));
    ASSERT_GT(perColumn, 1);
    EXPECT_EQ(Part(perColumn, LVIR_BOUNDS).top, Part(0, LVIR_BOUNDS).top) << "a column holds perColumn items";
    // Arrow keys move from the focused item, so the focus has to be placed before the first key.
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
    list.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), perColumn) << "right goes to the next column";
    list.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), perColumn + 1);

    // The last item brought into view scrolls the columns, not the rows.
    list.EnsureVisible(kItems - 1, FALSE);
    CRect client;
    list.GetClientRect(&client);
    const CRect last = Part(kItems - 1, LVIR_BOUNDS);
    EXPECT_LE(last.right, client.right);
    EXPECT_GE(last.left, 0);
    EXPECT_LT(Part(0, LVIR_BOUNDS).left, 0) << "the first column went out on the left";
    // Still holds after scrolling, since both columns have moved by the same distance.
    EXPECT_EQ(list.GetColumnWidth(0), Part(perColumn, LVIR_BOUNDS).left - Part(0, LVIR_BOUNDS).left);
    list.SetColumnWidth(0, 150);
    EXPECT_EQ(list.GetColumnWidth(0), 150) << "one width for every column of the list view";
}

TEST_F(ListViewModesTest, IconViewArrowsMoveAlongAndAcrossRows)
{
    Make(LVS_ICON);
    // 320 is the default width in Make, and FALSE asks for the spacing of the large icon view. A
    // spacing of 75 would give 4 items per row, so Down from item 0 should reach item 4.
    const int perRow = 320 / list.GetItemSpacing(FALSE).cx;
    ASSERT_GT(perRow, 1);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), perRow);
    list.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), perRow + 1);
    list.SetIconSpacing(100, 90);
    EXPECT_EQ(list.GetItemSpacing(FALSE), CSize(100, 90));
    EXPECT_EQ(Part(1, LVIR_BOUNDS).left - Part(0, LVIR_BOUNDS).left, 100);
}

// ---------------------------------------------------------------------------
// Activation and hot tracking

struct ActivationCase {
    const char* name;
    DWORD exStyle;
    // Both counts are running totals since the start of the test, not activations per click: 1 and
    // 2 mean that each click activated once.
    int activationsAfterFirstClick;
    int activationsAfterSecondClick;
};

class ListViewActivationTest : public ListViewModesTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ListViewActivationTest, ClicksActivateAsTheExtendedStyleSays)
{
    Make(LVS_LIST);
    list.SetExtendedStyle(GetParam().exStyle);
    int activations = 0;
    int activated = -1;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code == LVN_ITEMACTIVATE) {
            ++activations;
            activated = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
        }
        return 0;
    };
    const CPoint onItem = Centre(2, LVIR_LABEL);
    Click(onItem);
    EXPECT_EQ(activations, GetParam().activationsAfterFirstClick) << "a click on an item not yet selected";
    Click(onItem);
    EXPECT_EQ(activations, GetParam().activationsAfterSecondClick) << "a click on the selected item";
    // Without an activation, activated keeps its initial -1, as in the case where single clicks do
    // nothing.
    if (activations) {
        EXPECT_EQ(activated, 2);
    }
    // Sent alone, without another press before it, so it adds exactly one to the total: the
    // one-click case goes from 2 to 3.
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(onItem.x, onItem.y));
    EXPECT_EQ(activations, GetParam().activationsAfterSecondClick + 1) << "a double click always activates";
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ListViewActivationTest,
    ::testing::Values(ActivationCase{"DoubleClickOnly", 0, 0, 0}, ActivationCase{"OneClick", LVS_EX_ONECLICKACTIVATE, 1, 2},
                      ActivationCase{"TwoClicks", LVS_EX_TWOCLICKACTIVATE, 0, 1}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

TEST_F(ListViewModesTest, TrackSelectFollowsTheMouseAndSelectsOnHover)
{
    Make(LVS_SMALLICON);
    list.SetExtendedStyle(LVS_EX_TRACKSELECT);
    std::vector<int> tracked;
    bool refuse = false;
    onNotify = [&](NMHDR* header) -> LRESULT {
        if (header->code != LVN_HOTTRACK)
            return 0;
        tracked.push_back(reinterpret_cast<NMLISTVIEW*>(header)->iItem);
        return refuse ? 1 : 0;
    };
    const CPoint onFive = Centre(5, LVIR_LABEL);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onFive.x, onFive.y));
    EXPECT_EQ(tracked, std::vector<int>{5});
    EXPECT_EQ(list.GetHotItem(), 5);
    EXPECT_EQ(list.GetSelectedCount(), 0u) << "not before the mouse rests";
    // Sending the hover message directly spares the test from waiting for the real hover time.
    list.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(onFive.x, onFive.y));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 5) << "resting on it selects it";

    // The owner can keep the hot item where it is.
    refuse = true;
    const CPoint onSix = Centre(6, LVIR_LABEL);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onSix.x, onSix.y));
    // The answer 1 to LVN_HOTTRACK made the list keep item 5 although the mouse is over item 6.
    EXPECT_EQ(list.GetHotItem(), 5);
    list.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(list.GetHotItem(), -1) << "leaving the list ends the hot item";
}

TEST_F(ListViewModesTest, TheHotItemIsUnderlinedInTheHotColour)
{
    Make(LVS_REPORT | LVS_NOCOLUMNHEADER);
    // Report view shows items through its columns, so one is needed even though the header is
    // hidden.
    list.InsertColumn(0, "名称", LVCFMT_LEFT, 200);
    const COLORREF hot = ::GetSysColor(COLOR_HOTLIGHT);
    // Smoothed text blends the hot colour with the background, so an exact match would miss most
    // of it. Blue must lead red and green by more than 40 and not exceed the hot blue by more than
    // 40. For a hot colour of RGB(0, 102, 204), that colour passes, while a pale RGB(200, 210,
    // 255) fails because 255 is above 244.
    auto nearHot = [&](COLORREF c) {
        return GetBValue(c) > GetRValue(c) + 40 && GetBValue(c) > GetGValue(c) + 40 && GetBValue(c) <= GetBValue(hot) + 40;
    };
    // The longest run of hot-coloured pixels on one line of a label: an underline spans the text.
    auto longestRun = [&](const PixelGrid& picture, const CRect& label) {
        int best = 0;
        for (int y = label.top; y < label.bottom; ++y) {
            int run = 0;
            for (int x = label.left; x < label.right; ++x) {
                // A pixel of another colour resets the run, and a new line starts again at 0, so
                // strokes on different lines never add up.
                run = nearHot(picture.at(x, y)) ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    const CPoint onThree = Centre(3, LVIR_LABEL);

    list.SetExtendedStyle(LVS_EX_ONECLICKACTIVATE);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onThree.x, onThree.y));
    PixelGrid picture = Repainted(list.m_hWnd);
    EXPECT_GT(CountIn(picture, Part(3, LVIR_LABEL), nearHot), 10) << "the hot item's text is in the hot colour";
    EXPECT_EQ(CountIn(picture, Part(4, LVIR_LABEL), nearHot), 0) << "the others are not";
    EXPECT_LT(longestRun(picture, Part(3, LVIR_LABEL)), 20) << "not underlined without LVS_EX_UNDERLINEHOT";

    // The call replaces the whole set of extended styles, so the one-click style has to be named
    // again to keep the item hot-tracked.
    list.SetExtendedStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT);
    // Repeated so that item 3 is hot whatever the style change did to the hot item.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onThree.x, onThree.y));
    picture = Repainted(list.m_hWnd);
    SavePicture(list.m_hWnd, "list_hot_underlined.png");
    // The gap between the limits of 20 and 30 separates the short horizontal strokes of characters
    // from a line running under the whole text.
    EXPECT_GT(longestRun(picture, Part(3, LVIR_LABEL)), 30) << "an underline under the hot item's text";
    EXPECT_LT(longestRun(picture, Part(4, LVIR_LABEL)), 20);
}

}  // namespace
