// The tab strip's list mode: a list box of records stands in for the tabs,
// and item lookups search the list box, never past the tab array.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/testing/Window.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PopupListBox.h"
#include "pages/PymCoolTab.h"

namespace tt = tidemark::testing;

namespace {

class CoolTabListModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(m_strip.Create(&m_parent, WS_CHILD | WS_VISIBLE));
        m_strip.MoveWindow(0, 0, 300, 200);
    }
    void TearDown() override
    {
        m_strip.DestroyWindow();
        m_parent.DestroyWindow();
        tt::DrainMessages();
    }
    // Builds a zero-filled record of 256 bytes with the caption at its offset. The copy is
    // unchecked, so the caption and its terminator must fit in what remains after the offset.
    static std::array<uint8_t, 256> Record(const char* caption)
    {
        std::array<uint8_t, 256> record{};
        std::strcpy(reinterpret_cast<char*>(record.data()) + CQKListBoxIndex::kCaptionOffset, caption);
        return record;
    }
    CWnd m_parent;
    CPymCoolTab m_strip{0x80000};
};

TEST_F(CoolTabListModeTest, ListBoxTakesTheItemsWhileOn)
{
    // This tab is set aside while list mode is on; its data 5 is used to tell the two stores
    // apart.
    m_strip.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "tab", 0, 5);
    EXPECT_FALSE(m_strip.SetListMode(FALSE)) << "no list box to hide yet";
    ASSERT_TRUE(m_strip.SetListMode(TRUE));
    ASSERT_TRUE(m_strip.IsListMode());
    ASSERT_NE(m_strip.GetListBox(), nullptr);
    EXPECT_TRUE(m_strip.GetListBox()->IsWindowVisible());
    EXPECT_EQ(m_strip.GetItemCount(), 0);

    auto first = Record("上证A股");
    auto second = Record("深证A股");
    // In list mode lParam is the address of a record, not free data. Both calls ask for position
    // 0, yet the second record lands at index 1.
    EXPECT_EQ(m_strip.InsertItem(TCIF_PARAM, 0, nullptr, 0, reinterpret_cast<LPARAM>(first.data())), 0);
    EXPECT_EQ(m_strip.InsertItem(TCIF_PARAM, 0, nullptr, 0, reinterpret_cast<LPARAM>(second.data())), 1);
    ASSERT_EQ(m_strip.GetItemCount(), 2);
    TCITEM item{};
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(m_strip.GetItem(1, &item));
    const auto* copy = reinterpret_cast<const uint8_t*>(item.lParam);
    ASSERT_NE(copy, second.data()) << "the record is copied";
    EXPECT_EQ(std::memcmp(copy, second.data(), 256), 0);
    // The search compares the address of the list's own copy, as GetItem returned it, not the
    // address passed to InsertItem.
    EXPECT_EQ(m_strip.FindItemByData(item.lParam), 1);
    EXPECT_EQ(m_strip.FindItemByData(5), -1) << "the tab's data is not searched in list mode";
    EXPECT_FALSE(m_strip.GetItem(2, &item));
    // The tab still exists behind the list, but calls that work on tab records refuse while the
    // list stands in for them.
    EXPECT_EQ(m_strip.GetItemRecord(0), nullptr);
    EXPECT_FALSE(m_strip.DeleteItem(0));
    EXPECT_EQ(m_strip.SetCurSel(1), 1);
    EXPECT_EQ(m_strip.GetCurSel(), 1);
    CRect ideal;
    EXPECT_FALSE(m_strip.GetIdealRect(&ideal));

    // Leaving list mode hides the list box without destroying it, so GetListBox stays usable, and
    // the earlier tab is found at index 0 again.
    ASSERT_TRUE(m_strip.SetListMode(FALSE));
    EXPECT_FALSE(m_strip.GetListBox()->IsWindowVisible());
    EXPECT_EQ(m_strip.GetItemCount(), 1) << "the tabs again";
    EXPECT_EQ(m_strip.FindItemByData(5), 0);
}

}  // namespace
