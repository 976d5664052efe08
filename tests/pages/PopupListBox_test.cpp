/*
 * Drives the popup list and the index list through real windows. The fixture creates a visible
 * parent frame; a test puts a list on it, or on a tab strip inside it, sends messages or clicks,
 * and then compares the list's records, the shared public data and what the parent logged. The
 * public data outlives a single test, so tests that change a colour or a style flag put it back at
 * their end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/controls/WinControls.h"
#include "platform/testing/Window.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PopupListBox.h"
#include "pages/PymCoolTab.h"

using namespace pages_test;

namespace {

// A parent that records the registered messages its lists send.
class CListParent : public CFrameWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> commData;
    // Holds the tab index and the notification code. The code is copied out while the message is
    // handled, so the log keeps no pointer into the sender's structure.
    std::vector<std::pair<WPARAM, int>> tabChanges;
    std::vector<WPARAM> chosenLines;
    // Registered message numbers are known only at run time and cannot be case labels, hence the
    // plain comparisons. Logged messages still go on to the base class, so listening does not
    // change how the frame behaves.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 2025)
            chosenLines.push_back(wParam);
        if (message == PymCommDataMessage())
            commData.emplace_back(wParam, lParam);
        if (message == CoolTabChangeMessage())
            tabChanges.emplace_back(wParam, reinterpret_cast<CoolTabNotify*>(lParam)->code);
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        // There is no matching delete: an MFC frame window deletes itself once its window is
        // destroyed, so the pointer must not be used after TearDown destroys it.
        parent = new CListParent;
        ASSERT_TRUE(parent->Create(nullptr, "parent", WS_POPUP, CRect(0, 0, 300, 200)));
        parent->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        parent->DestroyWindow();
        PumpPending();
    }
    CListParent* parent = nullptr;
};

TEST_F(ListBoxTest, ColourMessagesChangeTheLineAndThePublicColour)
{
    CPopupListBox list;
    // The base class is named because CPopupListBox has a Create of its own, with other
    // parameters, that hides this one. This form makes an ordinary child list.
    ASSERT_TRUE(list.CListBox::Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, CRect(0, 0, 300, 200),
                                      parent, 10));
    CColorItem* item = GetPublicData()->GetColorItem(21);
    ASSERT_TRUE(item);
    const COLORREF saved = item->m_crColor;
    // The id 21 ties the line to the public colour fetched above, and the state starts as that
    // colour's present value.
    PopupListItem colour{PopupListItem::kColor, 0, 21, static_cast<int32_t>(saved), "图形边框线"};
    PopupListItem value{PopupListItem::kValue, 0, 7, 0, "七"};
    list.InsertItem(0, &colour);
    list.InsertItem(1, &value);
    ASSERT_EQ(list.GetCount(), 2);

    list.SetCurSel(0);
    // The new colour travels in wParam. RGB(1, 2, 3) is 0x030201, and both the public colour item
    // and the line's own state must take it.
    EXPECT_EQ(list.SendMessage(1244, RGB(1, 2, 3), 0), 1);
    EXPECT_EQ(item->m_crColor, RGB(1, 2, 3));
    EXPECT_EQ(list.Record(0)->state, static_cast<int32_t>(RGB(1, 2, 3)));
    list.SetCurSel(1);
    list.SendMessage(1244, RGB(9, 9, 9), 0);
    EXPECT_EQ(list.Record(1)->state, 0) << "1244 changes colour items only";
    // Sent to a list, 2025 carries the new state in wParam. The parent receives the same number
    // with a record's address instead, as the click test shows.
    list.SendMessage(2025, RGB(9, 9, 9), 0);
    EXPECT_EQ(list.Record(1)->state, static_cast<int32_t>(RGB(9, 9, 9))) << "2025 changes any kind";
    EXPECT_EQ(list.SendMessage(1245, 0, 0), 1);
    item->m_crColor = saved;
    list.DestroyWindow();
}

TEST_F(ListBoxTest, AClickInAnOptionsBoxTogglesItsBitAndTheParentHearsOfTheLine)
{
    CPopupListBox list;
    ASSERT_TRUE(list.CListBox::Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, CRect(0, 0, 300, 200),
                                      parent, 10));
    // Option 4002 is the display word's bit 0x1.
    CPublicData* data = GetPublicData();
    // Starts from a clear bit, so that it agrees with the state 0 given to the option line below.
    data->ClearStyleFlags(0x1, 0);
    PopupListItem value{PopupListItem::kValue, 0, 7, 0, "七"};
    PopupListItem option{PopupListItem::kOption, 1, 4002, 0, "日线图, 最大最小值加亮显示"};
    list.InsertItem(0, &value);
    list.InsertItem(1, &option);
    PumpPending();
    CRect line;
    list.GetItemRect(1, &line);

    struct Click {
        const char* name;
        int x;
        bool toggles;
    };
    // The second pass builds on the first: the click in the box turns the bit from 0 to 1, and the
    // click on the caption must leave it at 1. That is why the bit is read afresh in each pass.
    for (const Click& click : {Click{"in the box", line.left + 5, true}, Click{"on the caption", line.left + 120, false}}) {
        list.SetCurSel(0);
        const BOOL before = data->TestOption(0x1);
        parent->chosenLines.clear();
        POINT at{click.x, line.CenterPoint().y};
        POINT screen = at;
        // The real cursor is moved to the clicked point too, so code that asks for the cursor
        // position and code that reads the message see the same place.
        list.ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        tidemark::testing::Click(list.m_hWnd, at);
        PumpPending();
        ASSERT_EQ(parent->chosenLines.size(), 1u) << click.name;
        // The parent gets the address of the clicked line's record, not its index.
        EXPECT_EQ(reinterpret_cast<PopupListItem*>(parent->chosenLines[0]), list.Record(1)) << click.name;
        EXPECT_EQ(data->TestOption(0x1) != before, click.toggles) << click.name;
        EXPECT_EQ(list.Record(1)->state, data->TestOption(0x1) ? 1 : 0) << click.name << ": the line follows the bit";
    }
    data->ClearStyleFlags(0x1, 0);
    list.DestroyWindow();
}

TEST_F(ListBoxTest, EnterOnAValueSendsItOnlyWhenNotZero)
{
    CPopupListBox list;
    ASSERT_TRUE(list.CListBox::Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, CRect(0, 0, 300, 200),
                                      parent, 10));
    PopupListItem zero{PopupListItem::kValue, 0, 0, 0, "零"};
    PopupListItem five{PopupListItem::kValue, 0, 5, 0, "五"};
    list.InsertItem(0, &zero);
    list.InsertItem(1, &five);
    list.SetCurSel(0);
    list.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(parent->commData.empty());
    list.SetCurSel(1);
    list.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    // A count of one also covers the earlier Enter on the zero line, which must have added
    // nothing.
    ASSERT_EQ(parent->commData.size(), 1u);
    EXPECT_EQ(parent->commData[0].second, 5);
    EXPECT_EQ(parent->commData[0].first, reinterpret_cast<WPARAM>(&list));
    list.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(list.GetCurSel(), 0) << "arrows move the selection";
    list.DestroyWindow();
}

TEST_F(ListBoxTest, APopupListLivesUntilItLosesTheFocus)
{
    // The list reports through this variable, 1 once created and 0 when it is gone. It must
    // outlive the list, and it is what the test reads after the focus moves, because the list
    // pointer may no longer be valid then.
    int alive = 0;
    auto* list = new CPopupListBox;
    ASSERT_TRUE(list->Create(&alive, LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VISIBLE, CRect(10, 10, 200, 150), parent));
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(list->GetParent(), nullptr) << "a top-level popup";
    PopupListItem item{PopupListItem::kInert, 0, 0, 0, "甲"};
    list->InsertItem(0, &item);
    list->SetCurSel(0);
    list->SetFocus();
    list->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(alive, 1) << "Escape does not close it";
    parent->SetFocus();
    PumpPending();
    EXPECT_EQ(alive, 0) << "losing the focus does";
}

TEST_F(ListBoxTest, IndexListSwitchesItsStripsTab)
{
    CPymCoolTab* strip = CreateCoolTab(parent, 0);
    ASSERT_TRUE(strip);
    strip->MoveWindow(0, 0, 300, 200);
    CQKListBoxIndex list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, CRect(0, 0, 300, 200), strip, 11));
    for (const char* caption : {"综合资讯", "公司公告"}) {
        // The buffer ends with each pass, yet the caption is read after the loop, so the list has
        // to keep its own copy. The zero fill leaves the rest of the record defined.
        uint8_t record[CQKListBoxIndex::kRecordSize] = {};
        std::strcpy(reinterpret_cast<char*>(record + CQKListBoxIndex::kCaptionOffset), caption);
        list.AddItem(record);
    }
    EXPECT_EQ(list.Caption(1), "公司公告");
    list.SetCurSel(1);
    list.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(list.GetCurSel(), 1) << "Enter is swallowed";
    // The strip reflects its list's double click back to the list.
    strip->SendMessage(WM_COMMAND, MAKEWPARAM(11, LBN_DBLCLK), reinterpret_cast<LPARAM>(list.m_hWnd));
    ASSERT_EQ(parent->tabChanges.size(), 1u);
    // Tab index 1 with code -1. The single entry also shows that the Enter key before it told the
    // parent nothing.
    EXPECT_EQ(parent->tabChanges.back(), (std::pair<WPARAM, int>{1, -1}));
    // The list's window is a child of the strip's, so it goes first; the strip object itself is
    // the test's to delete.
    list.DestroyWindow();
    strip->DestroyWindow();
    delete strip;
}

}  // namespace
