/*
 * Checks the colour, font, option and cursor items that CPublicData hands out, and the font zoom
 * it keeps in the registry. The fixture deletes the zoom key, builds a new object and calls
 * InitDefaults, in this order, because the constructor already reads the saved zoom. Colours and
 * fonts have two lookups: one sees only listed items, the other also reaches members outside the
 * list. The start-up test works on the program's shared object instead of the fixture's.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "draw/base/PublicData.h"
#include "platform/base/Registry.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/WinUser.h"

namespace {

// data is a pointer so that the object can be built after the key is deleted. As a plain member it
// would be constructed before SetUp and could pick up a zoom left by an earlier run. TearDown
// deletes the key again for whatever runs next.
class PublicDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::RegDeleteKey(HKEY_CURRENT_USER, FONT_SETTINGS_KEY);
        data = std::make_unique<CPublicData>();
        data->InitDefaults();
    }
    void TearDown() override { ::RegDeleteKey(HKEY_CURRENT_USER, FONT_SETTINGS_KEY); }

    std::unique_ptr<CPublicData> data;
};

// Stores the float as its raw bytes, the form in which the constructor reads it back. If the key
// can't be opened, ASSERT_EQ leaves only this helper and the calling test goes on.
void WriteZoom(float value)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, FONT_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr),
              ERROR_SUCCESS);
    ::RegSetValueEx(key, FONT_ZOOM_VALUE, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(key);
}

struct ColorCase {
    const char* label;
    int id;
    bool found;  // through the lookup of listed items
    // A COLORREF is 0x00BBGGRR: 0x3C3CFF is red 255 with green and blue 60, and 0x000080 is a dark
    // red.
    COLORREF color;
    // Null means that no member at all has this id, so both lookups must fail.
    const char* name;
};

TEST_F(PublicDataTest, ColorLookupFindsListedItemsOnly)
{
    const ColorCase cases[] = {
        {"unlisted id 2", 2, false, 0x00FFFF, "松鹤菜单文本"},
        {"rise", 9, true, 0x3C3CFF, "上涨"},
        {"no item 45", 45, false, 0, nullptr},
        {"split frame", 135, true, 0x000080, "拆分边框色"},
        {"indicator line 97", 97, true, 0xFFFFFF, "缺省指标线1"},
        {"last", 140, true, 0x00FFFF, "报表动态提示前景颜色"},
        {"unlisted 57 from the system", 57, false, 0, "对话框背景"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CColorItem* listed = data->GetColorItem(c.id);
        EXPECT_EQ(listed != nullptr, c.found);
        CColorItem* member = data->ColorMember(c.id);
        if (!c.name) {
            EXPECT_EQ(member, nullptr);
            continue;
        }
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->m_strName.GetString(), c.name);
        // The colour of 57 comes from the system and may differ between machines, so only its name
        // is compared.
        if (c.id != 57) {
            EXPECT_EQ(member->m_crColor, c.color);
        }
        if (listed) {
            // Both lookups must give the same object and not a copy, so that a change made through
            // one is seen through the other.
            EXPECT_EQ(listed, member);
        }
    }
    EXPECT_EQ(data->GetColorList().size(), 115u);
}

TEST_F(PublicDataTest, PensOfLinesAndIndicatorList)
{
    CColorItem* grid = data->ColorMember(87);
    EXPECT_EQ(grid->m_nPenStyle, 2);
    EXPECT_EQ(grid->m_nPenWidth, 0);
    CColorItem* text = data->ColorMember(5);
    // -1 lies outside the GDI pen styles, which start at 0 with PS_SOLID.
    EXPECT_EQ(text->m_nPenStyle, -1);

    CColorItem* first = data->GetIndicatorLineColor(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nId, 97);
    EXPECT_EQ(first->m_crColor, 0xFFFFFFu);
    EXPECT_EQ(first->m_nPenStyle, 0);
    EXPECT_EQ(first->m_nPenWidth, 1);
    // The index counts up from id 97: 22 gives 97 + 22 = 119, the last of 23 entries. Indexes on
    // either side of the range give null.
    EXPECT_EQ(data->GetIndicatorLineColor(22)->m_nId, 119);
    EXPECT_EQ(data->GetIndicatorLineColor(23), nullptr);
    EXPECT_EQ(data->GetIndicatorLineColor(-1), nullptr);
}

TEST_F(PublicDataTest, FontItems)
{
    EXPECT_EQ(data->GetFontItem(2000), nullptr) << "2000 is not listed";
    ASSERT_NE(data->FontMember(2000), nullptr);
    CFontItem* index = data->GetFontItem(2001);
    ASSERT_NE(index, nullptr);
    EXPECT_STREQ(index->m_strName.GetString(), "指数条");
    ASSERT_NE(index->GetFont(), nullptr);
    LOGFONT lf{};
    ASSERT_TRUE(index->GetFont()->GetLogFont(&lf));
    EXPECT_STREQ(lf.lfFaceName, "宋体");
    // A negative height asks GDI for a character height of 12; a positive one would mean the cell
    // height.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(data->GetFontList().size(), 23u) << "the listed rows of the font table";
    // FontAt takes a position in the font table, not an id such as 2001.
    EXPECT_STREQ(data->FontAt(FONT_INDEX_PAGE_TAB).m_strName.GetString(), "页面Tab标签文本");
}

TEST_F(PublicDataTest, OptionItemsByIdAndKey)
{
    // FindOptionItem searches by key and GetOptionItem by id, and the two numbers differ: key
    // 26170 leads to the item with id 4024.
    COptionItem* days = data->FindOptionItem(26170);
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->m_nId, 4024);
    EXPECT_STREQ(days->m_strName.GetString(), "多日线天数");
    EXPECT_STREQ(days->m_strValue.GetString(), "10");
    ASSERT_NE(data->FindOptionItem(0x40000), nullptr);
    EXPECT_EQ(data->FindOptionItem(0x40000)->m_nId, 4014);
    EXPECT_EQ(data->GetOptionItem(4018), nullptr);
    ASSERT_NE(data->GetOptionItem(4041), nullptr);
    EXPECT_STREQ(data->GetOptionItem(4041)->m_strValue.GetString(), "1");
    EXPECT_EQ(data->GetOptionList().size(), 52u);
    EXPECT_EQ(data->m_dwOptionLow, DEFAULT_OPTION_WORD);
}

TEST(PublicDataStartUpTest, StartUpBuildsTheProgramsItemsAndReadsOptionsByKey)
{
    // Has to come first, as the calls below use the shared object that it fills. No fixture clears
    // that object afterwards.
    LoadPublicDataAtStartUp();
    EXPECT_EQ(GetPublicData()->ColorOf(9), 0x3C3CFFu);
    CString value;
    EXPECT_TRUE(ReadPublicOptionValue(26211, &value)) << "confirm exit";
    EXPECT_STREQ(value.GetString(), "1");
    EXPECT_TRUE(ReadPublicOptionValue(26228, &value));
    // 131194 is 0x2007A: the low word 0x7A is VK_F11 and the 2 in the high word is MOD_CONTROL.
    EXPECT_STREQ(value.GetString(), "131194") << "Ctrl+F11";
    EXPECT_FALSE(ReadPublicOptionValue(12345, &value));
}

TEST_F(PublicDataTest, StyleFlagsSetAndClearOnlyTheirBits)
{
    data->SetStyleFlags(0x4000000, 0);
    EXPECT_EQ(data->m_dwOptionLow, DEFAULT_OPTION_WORD | 0x4000000u);
    data->ClearStyleFlags(0x4000000, 0);
    // Getting the exact default back requires that 0x4000000 is clear in DEFAULT_OPTION_WORD;
    // otherwise clearing it would leave one bit fewer.
    EXPECT_EQ(data->m_dwOptionLow, DEFAULT_OPTION_WORD);
}

TEST_F(PublicDataTest, RestoreDefaultsBringsBackChangedItems)
{
    data->GetColorItem(9)->m_crColor = 0x123456;
    data->GetOptionItem(4024)->m_strValue = "99";
    data->SetStyleFlags(0x100, 0);
    data->RestoreDefaults();
    // The items are looked up again after the restore, so the test does not depend on the earlier
    // pointers staying valid.
    EXPECT_EQ(data->GetColorItem(9)->m_crColor, 0x3C3CFFu);
    EXPECT_STREQ(data->GetOptionItem(4024)->m_strValue.GetString(), "10");
    EXPECT_EQ(data->m_dwOptionLow, DEFAULT_OPTION_WORD);
}

// Steps of 0.1 run between 0.8 and 1.2, and a step of 0 goes back to 1.0. IsFontZoomAtLimit takes
// 1 for the upper and 0 for the lower limit. The comparisons allow for the rounding that repeated
// adding of 0.1 brings.
TEST_F(PublicDataTest, ZoomStepsStopAtTheirLimits)
{
    EXPECT_FALSE(data->StepFontZoom(0)) << "1.0 reset to 1.0 is no change";
    EXPECT_TRUE(data->StepFontZoom(1));
    EXPECT_TRUE(data->StepFontZoom(1));
    EXPECT_FLOAT_EQ(data->GetFontZoom(), 1.2f);
    EXPECT_TRUE(data->IsFontZoomAtLimit(1));
    EXPECT_FALSE(data->StepFontZoom(1));
    EXPECT_FLOAT_EQ(data->GetFontZoom(), 1.2f);
    EXPECT_TRUE(data->StepFontZoom(0));
    EXPECT_TRUE(data->StepFontZoom(-1));
    EXPECT_TRUE(data->StepFontZoom(-1));
    EXPECT_FLOAT_EQ(data->GetFontZoom(), 0.8f);
    EXPECT_TRUE(data->IsFontZoomAtLimit(0));
    EXPECT_FALSE(data->StepFontZoom(-1));
}

// The zoom is kept across runs even when the key did not exist before.
TEST_F(PublicDataTest, ZoomIsSavedWithoutAnExistingKey)
{
    ASSERT_TRUE(data->StepFontZoom(1));
    // The constructor alone has to find the zoom; InitDefaults is not called. As SetUp deleted the
    // key, StepFontZoom must have created it.
    CPublicData next;
    EXPECT_FLOAT_EQ(next.GetFontZoom(), 1.1f);
}

TEST_F(PublicDataTest, ZoomReadBackIsCheckedAndClamped)
{
    struct Case {
        const char* label;
        float stored;
        float expected;
    } cases[] = {
        {"zero", 0.0f, 1.0f},
        {"in range", 0.9f, 0.9f},
        {"too large", 2.0f, 1.3f},
        {"too small", 0.1f, 0.7f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {"negative", -5.0f, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteZoom(c.stored);
        CPublicData fresh;
        EXPECT_FLOAT_EQ(fresh.GetFontZoom(), c.expected);
    }
}

}  // namespace

TEST_F(PublicDataTest, TheCursorsAreTheResourcesOnesWhenFirstAskedFor)
{
    // Handles can be compared directly because LoadCursor returns the same shared handle for a
    // system cursor each time.
    EXPECT_EQ(data->GetCursor(0), ::LoadCursor(nullptr, IDC_ARROW));
    // The pan cursors, open and closed hand: their own images, not the arrow.
    for (int index : {10, 11}) {
        HCURSOR cursor = data->GetCursor(index);
        EXPECT_NE(cursor, nullptr) << index;
        EXPECT_NE(cursor, data->GetCursor(0)) << index;
        EXPECT_EQ(data->GetCursor(index), cursor) << "loaded once";
    }
    // The count is one past the last valid index.
    EXPECT_EQ(data->GetCursor(PUBLIC_CURSOR_COUNT), nullptr);
    EXPECT_EQ(data->GetCursor(-1), nullptr);
}
