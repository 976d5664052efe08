// A list box whose items do not fit shows its scroll bar and then rests:
// setting the bar's unchanged range on every message must not ask for
// another paint, or the user-interface thread never goes idle.

#include <gtest/gtest.h>

#include "platform/controls/ListBox.h"
#include "tests/platform/controls/ControlsTestSupport.h"

namespace {

using namespace controls_test;

class ListBoxScrollBarTest : public ControlsTest {};

TEST_F(ListBoxScrollBarTest, AListWithItsScrollBarShownSettles)
{
    CRecorderWnd parent;
    ASSERT_TRUE(parent.CreateFrame(240, 160));
    for (DWORD ownerDraw : {DWORD{0}, DWORD{LBS_OWNERDRAWFIXED | LBS_HASSTRINGS}}) {
        CListBox list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | ownerDraw,
                                CRect(0, 0, 200, 100), &parent, 5));
        for (int i = 0; i < 50; ++i)
            list.AddString("line");
        EXPECT_NE(ShownScrollBar(list.m_hWnd, true), nullptr);
        EXPECT_TRUE(tidemark::testing::DrainMessages(std::chrono::seconds(3))) << "style extra " << ownerDraw;
        list.DestroyWindow();
    }
    parent.DestroyWindow();
}

}  // namespace
