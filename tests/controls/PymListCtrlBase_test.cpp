// The list control base: what each list kind tells its parent on
// selection, double click, press and keys, the check lists, the black
// background of the information lists and the owner-drawn rows.

#include "controls/PymListCtrlBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/controls/UiTestSupport.h"

namespace {

using namespace controls_test;

// One notice as the parent received it, flattened into values so that whole sequences can be
// compared with an expected list. The text is copied during the call, so a test may read it long
// after the list has sent it.
struct Told {
    UINT message;  // kListMessage or "Compile Drag Data"
    WPARAM wParam;
    LPARAM lParam;
    std::string text;  // the text lParam points at, for the text codes
    int image = -1;  // the record's image, for check records
    LPARAM data = 0;  // the record's data
    // Compares every field, so an expected list notice that leaves out image and data also demands
    // that they kept -1 and 0.
    bool operator==(const Told&) const = default;
};

// A report list inside a parent that writes down what the list tells it. Row n carries item data
// 100 + n and the code 60000n, so row 2 answers with 102 wherever a notice passes the item's data.
class PymListTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        parent.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == CPymListCtrlBase::kListMessage) {
                // A text pointer is recorded as the text it points at.
                std::string text = textOf(wParam, lParam);
                // An address cannot be written into a table of expected values, so lParam becomes
                // 0 once its text is stored. With no text the raw number is kept, as in {m, 21,
                // 102, ""} for kind 21.
                told.push_back({message, wParam, text.empty() ? lParam : 0, text});
            }
            else if (message == RWM_COMPILE_DRAG_DATA) {
                // A double click's record, else a check's (wParam this window).
                const LVITEM* record = tidemark::window::PayloadOf<list_notice::DoubleClick>(wParam, lParam);
                // PayloadFrom is handed lParam alone, so the sender in wParam has to be compared
                // first; any other wParam leaves record null and fails the check below.
                if (!record && wParam == reinterpret_cast<WPARAM>(&parent))
                    record = tidemark::window::PayloadFrom<list_notice::CheckChange>(lParam);
                EXPECT_NE(record, nullptr) << "a check list tells only these two";
                if (!record)
                    return std::nullopt;
                told.push_back({message, wParam, 0, {}, record->iImage, record->lParam});
            }
            return std::nullopt;
        };
        ASSERT_TRUE(parent.CreateFrame(320, 200));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(5, 5, 305, 195), &parent,
                                400));
        list.InsertColumn(0, "名称", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "代码", LVCFMT_LEFT, 80);
        const char* names[] = {"浦发银行", "白云机场", "东风汽车", "中国国贸"};
        for (int i = 0; i < 4; ++i) {
            // Image 0 is the unchecked state; the check list test sees the record's image turn to
            // 1 when a row is checked.
            list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, i, names[i], 0, 0, 0, 100 + i);
            list.SetItemText(i, 1, ("60000" + std::to_string(i)).c_str());
        }
    }
    void TearDown() override
    {
        // The windows go while told still exists, because the handler set above writes to it
        // through this.
        list.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    // The text codes carry a pointer to the item's text.
    static std::string textOf(WPARAM wParam, LPARAM lParam)
    {
        // Some codes carry the item's data in the high word: (102 << 16) | 8 is 0x660008, and the
        // mask brings back kind 8.
        const WPARAM low = wParam & 0xFFFF;
        const bool textCode = (low == 1 || low == 4 || low == 8 || low == 16 || low == 23 ||
                               (wParam == CPymListCtrlBase::kDoubleClickCode && lParam > 0x10000));
        // Windows keeps the lowest 64 KB of the address space free, so a value up to 0x10000 is a
        // plain number and must not be read as a string. The double click code needs this test, as
        // it comes with a number such as 10 for kind 1 and with a pointer for kind 4.
        return textCode && lParam > 0x10000 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
    }
    // The modifier is down while the key is handled.
    void HoldingKey(int modifier, int key, tidemark::testing::Modifiers modifiers)
    {
        // The modifier's own key message is handled before the letter is queued, and the modifier
        // is let go last, so the letter never arrives without it.
        tidemark::testing::KeyDown(list, modifier, modifiers);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
        tidemark::testing::KeyDown(list, key, modifiers);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
        tidemark::testing::KeyUp(list, key, modifiers);
        tidemark::testing::KeyUp(list, modifier);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    // GetItemRect answers in the list's client coordinates while clicks are aimed at the parent.
    // Adding 5 converts them, which holds only while the borderless list has its corner at (5, 5).
    POINT RowPoint(int item, UINT part = LVIR_LABEL)
    {
        CRect rect;
        list.GetItemRect(item, &rect, part);
        return {5 + rect.CenterPoint().x, 5 + rect.CenterPoint().y};
    }

    ReflectingParent parent;
    CPymListCtrlBase list;
    std::vector<Told> told;
};

TEST_F(PymListTest, SelectingTellsTheParentByKind)
{
    struct Case {
        BYTE kind;
        std::vector<Told> expected;
    };
    const UINT m = CPymListCtrlBase::kListMessage;
    // Row 2 is selected each time. Kinds 8 and 4 pack its data above the kind (102 << 16 is
    // 6684672, plus 8 gives 6684680), kinds 16 and 1 send the bare kind, kind 21 sends the data in
    // lParam, and kinds 22 and 2 stay silent.
    const Case cases[] = {
        {8, {{m, (102u << 16) | 8u, 0, "东风汽车"}}},
        {4, {{m, (102u << 16) | 4u, 0, "东风汽车"}}},
        {16, {{m, 16, 0, "东风汽车"}}},
        {1, {{m, 1, 0, "东风汽车"}}},
        {21, {{m, 21, 102, ""}}},
        {22, {}},
        {2, {}},
    };
    for (const Case& c : cases) {
        list.SetStyleKind(c.kind);
        // Item -1 addresses all rows. Row 2 must lose its selection first, since setting a state
        // it already has is no change and the list would have nothing to report; whatever the
        // deselection tells is then thrown away.
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        told.clear();
        list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(told, c.expected) << "kind " << int(c.kind);
    }
}

TEST_F(PymListTest, DoubleClickTellsTheParentByKind)
{
    struct Case {
        BYTE kind;
        WPARAM wParam;
        LPARAM lParam;  // -1: a pointer to the text
    };
    // Kinds 2, 22 and 23 put their own number in wParam, the others 515. A lParam of 101 is the
    // data of row 1, while -1 marks the kinds that send the row's text.
    const Case cases[] = {{1, 515, 10}, {8, 515, 10}, {2, 2, 101},   {4, 515, -1},
                          {16, 515, -1}, {22, 22, 101}, {23, 23, 0}, {21, 515, 101}};
    for (const Case& c : cases) {
        list.SetStyleKind(c.kind);
        // The point clicked below lies right of both columns (120 + 80 = 200, and x is 250), so it
        // hits no row: the answers for row 1 come from the selection mark.
        list.SetSelectionMark(1);
        told.clear();
        list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(250, 180));
        // Stops the test before told[0] is read from an empty vector. Only the first notice is
        // compared, so a kind may tell more after it.
        ASSERT_FALSE(told.empty()) << "kind " << int(c.kind);
        EXPECT_EQ(told[0].message, CPymListCtrlBase::kListMessage) << "kind " << int(c.kind);
        EXPECT_EQ(told[0].wParam, c.wParam) << "kind " << int(c.kind);
        if (c.lParam == -1)
            EXPECT_EQ(told[0].text, "白云机场") << "kind " << int(c.kind);
        else
            EXPECT_EQ(told[0].lParam, c.lParam) << "kind " << int(c.kind);
    }
    list.SetStyleKind(7);
    told.clear();
    list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(250, 180));
    EXPECT_TRUE(told.empty()) << "other kinds say nothing";

    // Kind 18 answers a double click with the other message, whose record carries the data of the
    // marked row, 100 + 3.
    list.SetStyleKind(18);
    list.SetSelectionMark(3);
    told.clear();
    list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(250, 180));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].message, RWM_COMPILE_DRAG_DATA);
    EXPECT_EQ(told[0].wParam, 515u);
    EXPECT_EQ(told[0].data, 103);
}

TEST_F(PymListTest, CheckListSpaceCtrlAAndCheckedItems)
{
    list.SetStyleKind(18);
    ASSERT_EQ(list.GetKindImageList().GetImageCount(), 2);
    list.SetFocus();
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetSelectionMark(1);
    told.clear();
    tidemark::testing::Key(list, VK_SPACE);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(list.IsChecked(1));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].message, RWM_COMPILE_DRAG_DATA);
    // A check is told with the address of the parent's window object in wParam, not its window
    // handle; the recording handler relies on the same comparison.
    EXPECT_EQ(told[0].wParam, reinterpret_cast<WPARAM>(&parent));
    EXPECT_EQ(told[0].image, 1);
    EXPECT_EQ(told[0].data, 101);

    CPtrArray checked;
    // The call returns the count and fills the array with heap records that the caller must
    // delete. The record's code is the item data 101, not the 600001 shown in the second column.
    EXPECT_EQ(list.GetCheckedItems(&checked), 1);
    auto* first = static_cast<StockRangeItem*>(checked[0]);
    EXPECT_STREQ(first->name.GetString(), "白云机场");
    EXPECT_EQ(first->code, 101);
    delete first;
    checked.RemoveAll();

    told.clear();
    // Row 1 is already checked by the space key, so Ctrl+A has 4 - 1 = 3 rows left to change and
    // to tell.
    HoldingKey(VK_CONTROL, 'A', {.control = true});
    EXPECT_EQ(told.size(), 3u) << "each newly checked item told once";
    EXPECT_EQ(list.GetCheckedItems(&checked), 4);
    // CPtrArray holds void pointers and frees nothing; the cast gives delete the real type, so the
    // name string inside each record is destroyed too.
    for (INT_PTR i = 0; i < checked.GetSize(); ++i)
        delete static_cast<StockRangeItem*>(checked[i]);
    checked.RemoveAll();
    SavePicture(parent, "checklist.png");

    HoldingKey(VK_SHIFT, 'A', {.shift = true});
    EXPECT_EQ(list.GetCheckedItems(&checked), 0);
}

TEST_F(PymListTest, PressTellsFirstAndKind19TogglesOnlyOnTheIcon)
{
    list.SetStyleKind(19);
    told.clear();
    // For kind 19 a press on the label is told to the parent but leaves the check alone; the press
    // on the icon of the same row then sets it.
    tidemark::testing::Click(parent, RowPoint(2, LVIR_LABEL));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0].message, CPymListCtrlBase::kListMessage);
    EXPECT_EQ(told[0].wParam, CPymListCtrlBase::kPressCode);
    EXPECT_FALSE(list.IsChecked(2)) << "on the label";
    tidemark::testing::Click(parent, RowPoint(2, LVIR_ICON));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(list.IsChecked(2)) << "on the icon";

    list.SetStyleKind(18);
    // Row 3 has not been pressed before, so its check can come only from this click on the label.
    tidemark::testing::Click(parent, RowPoint(3, LVIR_LABEL));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(list.IsChecked(3)) << "kind 18 anywhere on the item";
}

TEST_F(PymListTest, DraggingASelectedItemOutOfAKind8ListDropsIt)
{
    list.SetStyleKind(8);
    std::vector<std::pair<WPARAM, POINT>> drags;
    // Takes the place of the fixture's handler, so told stays empty here and only drag positions
    // are collected.
    parent.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != RWM_COMPILE_DRAG_DATA)
            return std::nullopt;
        const POINT* at = tidemark::window::PayloadOf<list_notice::DragOver>(wParam, lParam);
        if (!at)
            at = tidemark::window::PayloadOf<list_notice::Drop>(wParam, lParam);
        if (at)
            drags.push_back({wParam, *at});
        return std::nullopt;
    };
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetSelectionMark(1);
    // Taken before the list shrinks. It stays valid because the list keeps its corner at (5, 5).
    const POINT on = RowPoint(1);
    // The parent is wider than the list: the drop point lies outside it.
    list.MoveWindow(5, 5, 200, 150);
    // The list now ends at x = 5 + 200 = 205 and y = 5 + 150 = 155, so this point is outside it
    // but still within the parent's 320 by 200.
    const POINT outside{260, 180};
    // The whole gesture is queued first: the drag runs its own loop.
    tidemark::testing::MousePress(parent, on);
    tidemark::testing::MouseMove(parent, POINT{on.x + 2, on.y + 1});
    tidemark::testing::MouseMove(parent, outside);
    tidemark::testing::MouseRelease(parent, outside);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_GE(drags.size(), 2u);
    EXPECT_EQ(drags.front().first, 0u) << "moves are told with wParam 0";
    EXPECT_EQ(drags.back().first, 1u) << "the drop";
    POINT screen = outside;
    // The notices give screen coordinates, so the parent's client point is converted before it is
    // compared.
    parent.ClientToScreen(&screen);
    EXPECT_EQ(drags.back().second.x, screen.x);
    EXPECT_EQ(drags.back().second.y, screen.y);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(PymListTest, InformationListErasesBlack)
{
    list.SetStyleKind(21);
    EXPECT_EQ(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    // With no rows left, the pixel read at (150, 150) is bare background and not part of an item.
    list.DeleteAllItems();
    const tidemark::testing::PixelGrid grid = Repainted(list);
    SavePicture(parent, "kind21.png");
    EXPECT_EQ(grid.at(150, 150), RGB(0, 0, 0));
}

TEST_F(PymListTest, OwnerDrawnRowsCutLongTextWithDots)
{
    CPymListCtrlBase drawn;
    ASSERT_TRUE(drawn.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(5, 5, 305, 195), &parent,
                             401));
    drawn.InsertColumn(0, "名称", LVCFMT_LEFT, 90);
    drawn.InsertColumn(1, "说明", LVCFMT_LEFT, 60);
    drawn.InsertItem(0, "短");
    drawn.SetItemText(0, 1, "a text much wider than its column");
    drawn.InsertItem(1, "第二行");
    drawn.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Both lists cover the same rectangle of the parent, so the fixture's list would otherwise
    // overlap the one being painted.
    list.ShowWindow(SW_HIDE);
    const tidemark::testing::PixelGrid grid = Repainted(drawn);
    SavePicture(parent, "ownerdrawn.png");
    CRect row;
    drawn.GetItemRect(0, &row, LVIR_BOUNDS);
    // Text pixels of the second column stay inside it.
    const COLORREF text = drawn.GetTextColor();
    // The second column runs from x = 90 to 90 + 60 = 150. Pixels of exactly the text colour are
    // counted as inside up to 149 and as beyond from 150 on; a cut text leaves none beyond.
    int inside = 0;
    int beyond = 0;
    for (int y = row.top; y < row.bottom; ++y)
        for (int x = 90; x < 300; ++x)
            (x < 150 ? inside : beyond) += grid.at(x, y) == text;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(beyond, 0);
    CRect second;
    drawn.GetItemRect(1, &second, LVIR_LABEL);
    // Reads the top edge of the selected row, 30 pixels in from the label's left side, where the
    // frame is drawn.
    EXPECT_EQ(grid.at(second.left + 30, second.top), RGB(218, 218, 218)) << "selected row frame";
    drawn.DestroyWindow();
}

}  // namespace
