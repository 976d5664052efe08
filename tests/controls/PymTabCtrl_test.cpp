// The tab controls: the face-coloured background, the whole strip
// repainted after the arrows scroll it, the owner-draw style of a created
// drawing tab control and the selection change of an attached one.

#include "controls/PymDrawTabCtrl.h"

#include <gtest/gtest.h>

#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/controls/UiTestSupport.h"
#include "controls/ControlScheme.h"

namespace {

using namespace controls_test;

class SelChangeCounter : public CPymDrawTabCtrl {
public:
    int changes = 0;
    // Counts first and then hands the notification to the base class, so its handling still runs
    // as it would without the counter.
    void OnSelChange(NMHDR* header, LRESULT* result) override
    {
        ++changes;
        CPymDrawTabCtrl::OnSelChange(header, result);
    }
};

class PymTabCtrlTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(300, 120));
    }
    // The tab controls are locals of the tests, so those objects are gone before their parent's
    // window is.
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    ReflectingParent parent;
};

TEST_F(PymTabCtrlTest, PaintsFaceBackgroundAndRepaintsAllAfterScrolling)
{
    CPymTabCtrl tabs;
    // Eight tabs do not fit in 180 pixels, which gives the strip something to scroll.
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 185, 95), &parent, 300));
    for (int i = 0; i < 8; ++i)
        tabs.InsertItem(i, CString("板块") + CString(std::to_string(i).c_str()));
    // The scheme colour is what is painted, whatever the system says.
    ControlScheme& scheme = GetControlScheme();
    // The scheme is shared, so the old colour goes back right after the painting and before any
    // check can leave the test.
    const COLORREF saved = scheme.buttonFace;
    scheme.buttonFace = RGB(10, 200, 100);
    const tidemark::testing::PixelGrid grid = Repainted(tabs);
    scheme.buttonFace = saved;
    SavePicture(parent, "tabs.png");
    EXPECT_EQ(grid.at(90, 70), RGB(10, 200, 100)) << "the display area shows the erased background";

    // With nothing left to repaint, the update area found after the scroll can come from the
    // scroll alone.
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    CRect update;
    EXPECT_FALSE(tabs.GetUpdateRect(&update));
    // The high word asks for tab 2 as the first one shown. No messages are drained before the
    // update area is read, since painting would empty it.
    tabs.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0);
    ASSERT_TRUE(tabs.GetUpdateRect(&update));
    CRect client;
    tabs.GetClientRect(&client);
    EXPECT_EQ(update, client) << "the whole strip";
    TCHITTESTINFO hit{};
    // A point at the left end of the strip, where tab 0 lay before the scroll.
    hit.pt = CPoint(2, 10);
    EXPECT_EQ(tabs.HitTest(&hit), 2) << "scrolled by the control's own handling";
    // Starts at 5 so that the zeros below must have been written by the call.
    SIZE offset{5, 5};
    tabs.GetTabOffset(&offset);
    EXPECT_EQ(offset.cx, 0);
    EXPECT_EQ(offset.cy, 0);
}

TEST_F(PymTabCtrlTest, CreatedDrawingTabsAreOwnerDrawn)
{
    CPymDrawTabCtrl tabs;
    // TCS_OWNERDRAWFIXED is not passed, so finding it afterwards shows that Create adds it.
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 285, 95), &parent, 301));
    EXPECT_TRUE(tabs.GetStyle() & TCS_OWNERDRAWFIXED);
    tabs.InsertItem(0, "新闻");
    tabs.InsertItem(1, "公告");
    const tidemark::testing::PixelGrid grid = Repainted(tabs);
    SavePicture(parent, "drawtabs.png");
    EXPECT_GT(grid.Count(GetControlScheme().buttonText), 10) << "tab texts drawn through DrawTab";
}

TEST_F(PymTabCtrlTest, AttachedDrawingTabsKeepTheTemplateStyleAndReportSelection)
{
    HWND plain = ::CreateWindowExA(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 5, 5, 280, 90, parent, HMENU(302),
                                   nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    SelChangeCounter tabs;
    ASSERT_TRUE(tabs.SubclassWindow(plain));
    EXPECT_FALSE(tabs.GetStyle() & TCS_OWNERDRAWFIXED);
    tabs.InsertItem(0, "一");
    tabs.InsertItem(1, "二");
    RECT second{};
    ASSERT_TRUE(tabs.GetItemRect(1, &second));
    // The item rectangle is in the tab control's coordinates; adding its position (5, 5) turns the
    // middle of the tab into a point of the parent.
    tidemark::testing::Click(parent, POINT{5 + (second.left + second.right) / 2, 5 + (second.top + second.bottom) / 2});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.changes, 1);
    // Lets go of the window first, so that the object holds no handle when the window is
    // destroyed.
    tabs.UnsubclassWindow();
    ::DestroyWindow(plain);
}

}  // namespace
