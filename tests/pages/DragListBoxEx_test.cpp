/*
 * Drives a list box whose items can be moved by dropping, by calling its drop method and sending
 * it mouse messages, and checks the resulting order and what its owner is told. The fixture puts
 * the list in an owner window that records the callbacks, and hangs a record on each item as its
 * data. What the owner hears depends on the list's mode byte, which a test sets before sending the
 * clicks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/WinControls.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/DragListBoxEx.h"

using namespace pages_test;

namespace {

class COwnerDialog : public CFrameWnd, public IDragListOwner {
public:
    int doubleClicks = 0;
    std::vector<int> selectionChanges;
    void OnDragListDoubleClick(CDragListBoxEx*) override { ++doubleClicks; }
    void OnDragListSelChange(CDragListBoxEx*, int previous) override { selectionChanges.push_back(previous); }
};

class DragListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        owner = new COwnerDialog;
        ASSERT_TRUE(owner->Create(nullptr, "owner", WS_POPUP, CRect(0, 0, 200, 200)));
        owner->ShowWindow(SW_SHOW);
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                CRect(0, 0, 200, 200), owner, 10));
        // The item data points into this fixture's array, so records must not move while the list
        // exists.
        for (DragListRecord& record : records) {
            const int index = list.AddString(record.text);
            list.SetItemData(index, reinterpret_cast<DWORD_PTR>(&record));
        }
    }
    void TearDown() override
    {
        list.DestroyWindow();
        owner->DestroyWindow();
        PumpPending();
    }
    // Reads the order through the item data, not the item texts, so a move that left the data
    // behind would show.
    std::vector<std::string> Order()
    {
        std::vector<std::string> order;
        for (int i = 0; i < list.GetCount(); ++i)
            order.emplace_back(reinterpret_cast<DragListRecord*>(list.GetItemData(i))->text.GetString());
        return order;
    }
    CPoint On(int index)
    {
        CRect rect;
        list.GetItemRect(index, &rect);
        return rect.CenterPoint();
    }

    COwnerDialog* owner = nullptr;
    CDragListBoxEx list;
    DragListRecord records[3] = {{1, "开盘"}, {2, "最高"}, {3, "收盘"}};
};

TEST_F(DragListTest, DroppingMovesTheItemWithItsData)
{
    list.Dropped(0, On(0));
    list.Dropped(0, On(1));
    EXPECT_EQ(Order(), (std::vector<std::string>{"开盘", "最高", "收盘"})) << "onto itself or the next item: no move";

    // A drop inserts before the item under the point: item 0 dropped on item 2 ends at index 1,
    // just ahead of it.
    list.Dropped(0, On(2));
    EXPECT_EQ(Order(), (std::vector<std::string>{"最高", "开盘", "收盘"}));
    EXPECT_EQ(list.GetCurSel(), 1);

    CRect last;
    list.GetItemRect(2, &last);
    list.Dropped(0, CPoint(10, last.bottom + 5));
    EXPECT_EQ(Order(), (std::vector<std::string>{"开盘", "收盘", "最高"})) << "below the last item it becomes the last";
}

TEST_F(DragListTest, TheOwnerHearsWhatTheModeReports)
{
    // The selection starts at 0, so the click on item 1 reports 0, the index before the change.
    list.SetCurSel(0);
    list.m_byMode = 2;
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(On(1).x, On(1).y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(On(1).x, On(1).y));
    EXPECT_EQ(owner->selectionChanges, std::vector<int>{0});
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(On(1).x, On(1).y));
    EXPECT_EQ(owner->doubleClicks, 0) << "mode 2 has no double-click operation";

    for (BYTE mode : {1, 3}) {
        list.m_byMode = mode;
        list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(On(2).x, On(2).y));
    }
    EXPECT_EQ(owner->doubleClicks, 2);
    EXPECT_EQ(owner->selectionChanges.size(), 1u) << "modes 1 and 3 report no selection change";
}

}  // namespace
