// Colour, font and option schemes: what saving writes into the scheme files
// and what loading takes back into the public data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "settings/ColorScheme.h"
#include "pages/PopupListBox.h"

namespace {

// The program's paths use backslashes; the test writes through the file system.
std::string SettingPath(const char* name)
{
    std::string path = (GetFolderPath(FOLDER_SETTING) + name).GetString();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Replaces whatever the file held. Binary mode keeps each '\n' as written, and the temporary
// stream closes at the end of the statement, so the text is on disk before the next call reads it.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file, section or key gives the empty default, so a result of "" can mean that the
// entry is gone as well as that it has no value.
std::string Entry(const char* file, const char* section, const std::string& key)
{
    char value[1024] = {};
    ::GetPrivateProfileStringA(section, key.c_str(), "", value, sizeof value, SettingPath(file).c_str());
    return value;
}

std::vector<std::string> Keys(const char* file, const char* section)
{
    char buffer[8192] = {};
    // A null key name asks for the names of the section's keys, one after another, each closed by
    // its own NUL.
    const DWORD n = ::GetPrivateProfileStringA(section, nullptr, "", buffer, sizeof buffer, SettingPath(file).c_str());
    std::vector<std::string> keys;
    // Steps over a name and its NUL: for the keys "0" and "2" i goes 0, 2, 4 and the loop ends. A
    // missing section gives n = 0 and an empty vector.
    for (DWORD i = 0; i < n; i += static_cast<DWORD>(std::strlen(buffer + i)) + 1)
        keys.emplace_back(buffer + i);
    return keys;
}

// The zoom goes through the registry as the raw bytes of the float. A failed ASSERT here leaves
// this helper, not the calling test. TearDown deletes the key again.
void SetFontZoom(float zoom)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyEx(HKEY_CURRENT_USER, FONT_SETTINGS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr),
              ERROR_SUCCESS);
    ::RegSetValueEx(key, FONT_ZOOM_VALUE, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&zoom), sizeof zoom);
    ::RegCloseKey(key);
    // Must follow the registry write, as the public data takes the zoom from there.
    GetPublicData()->LoadFontZoom();
}

// Returns a copy of the description, so the result stays usable after the item gets another font.
LOGFONT LogFontOf(int id)
{
    LOGFONT font{};
    GetPublicData()->GetFontItem(id)->GetFont()->GetLogFont(&font);
    return font;
}

// The templates of the page style "经典" in windowstyle.ini.
void WriteTemplates(const char* colors, const char* fonts)
{
    // The whole file is rewritten, so a template passed as "" leaves its key without a value,
    // which start-up takes as no template chosen.
    WriteFile(SettingPath("windowstyle.ini"), std::string("[页面风格]\n当前风格=经典\n配色模板=") + colors +
                                                  "\n字体模板=" + fonts + "\n[经典]\n风格ID=1\n");
}

// The public data is shared by the whole program, so a test begins by setting its defaults and
// ends by putting back what it may have changed: zoom, fonts, colours, options and the scheme
// files.
class ColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = GetPublicData();
        data->InitDefaults();
        // Written before LoadWindowStyle, so the page style is loaded from this file with no
        // colour or font template.
        WriteTemplates("", "");
        data->LoadWindowStyle();
    }
    void TearDown() override
    {
        ::RegDeleteKey(HKEY_CURRENT_USER, FONT_SETTINGS_KEY);
        // The key is already deleted here, so a zoom such as 1.25 from one test does not scale the
        // fonts of the next.
        data->LoadFontZoom();
        data->RestoreDefaults();
        // A test writes just some of these files; deleting one that is not there fails without
        // harm, and the result is not looked at.
        for (const char* file : {"ColorTempl.cfg", "FontTempl.cfg", "TableColGroup.cfg", "windowstyle.ini"})
            ::DeleteFileA(SettingPath(file).c_str());
        ::DeleteFileA(GetProgramProfilePath());
    }

    // The colour page's rows: every listed colour, then every bit option.
    std::vector<PopupListItem> ColorPageRows()
    {
        std::vector<PopupListItem> rows;
        for (CColorItem* item : data->GetColorList())
            rows.push_back({PopupListItem::kColor, 0, item->m_nId, static_cast<int32_t>(item->m_crColor), ""});
        // Only type 1 options become rows. Value options such as 4031 stay out, and the saving
        // test relies on that to show that their entries in the file survive.
        for (const auto& option : data->GetOptionList())
            if (option->m_byType == 1)
                rows.push_back({PopupListItem::kOption, 1, option->m_nId, static_cast<int32_t>(option->m_dwKey), ""});
        return rows;
    }

    // The pointers lead into the caller's vector, which must outlive the result and must not grow
    // meanwhile.
    static std::vector<const PopupListItem*> Pointers(const std::vector<PopupListItem>& rows)
    {
        std::vector<const PopupListItem*> out;
        for (const PopupListItem& row : rows)
            out.push_back(&row);
        return out;
    }

    // Borrowed from GetPublicData in SetUp; the fixture does not free it.
    CPublicData* data = nullptr;
};

TEST_F(ColorSchemeTest, SavingTheColourPageRewritesTheColoursKeepsTheOptionsAndMakesItTheColourTemplate)
{
    // Scheme A starts with a value option, which must stay, and an outdated colour entry, which
    // must go. Scheme B is there to show that saving A leaves its neighbours alone.
    WriteFile(SettingPath("ColorTempl.cfg"), "[A]\n默认主图-4031=8;4031;2;K线\n旧-1=1;1;0;0;0\n[B]\nx-9=1;9;0;1;255\n");
    const std::vector<PopupListItem> rows = ColorPageRows();
    SaveSchemeRows("A", Pointers(rows), 1);

    const std::vector<std::string> keys = Keys("ColorTempl.cfg", "A");
    // Counted from the option list rather than written as a number, so the expected total follows
    // the program's own list. The comparison adds 0 or 1 per option.
    size_t bitOptions = 0;
    for (const auto& option : data->GetOptionList())
        bitOptions += option->m_byType == 1;
    EXPECT_EQ(keys.size(), data->GetColorList().size() + bitOptions + 1)
        << "the page's rows and the parameter page's value option are in [A]";
    EXPECT_EQ(Entry("ColorTempl.cfg", "A", "旧-1"), "") << "an old colour entry is gone";
    // The key is the item's name, a hyphen and its id. The value holds 1, the id, pen style -1,
    // width 0 and the colour: 3947775 is 0x3C3CFF, that is red 255, green 60, blue 60.
    EXPECT_EQ(Entry("ColorTempl.cfg", "A", "上涨-9"), "1;9;-1;0;3947775");
    EXPECT_EQ(Entry("ColorTempl.cfg", "A", "默认主图-4031"), "8;4031;2;K线") << "the value option entry stays";
    EXPECT_EQ(Entry("ColorTempl.cfg", "A", "分时图, 横坐标-4000"), "8;4000;1;8") << "bit 0x8 is on by default";
    EXPECT_EQ(Entry("ColorTempl.cfg", "B", "x-9"), "1;9;0;1;255") << "other schemes stay";

    CString colors;
    // The outputs that are not wanted are passed as null. Saving records the scheme in two places,
    // the page style's template and the current scheme, so both are checked.
    data->LoadStyleTemplates(&colors, nullptr, nullptr);
    EXPECT_STREQ(colors.GetString(), "A");
    EXPECT_STREQ(CurrentSchemeOf(SCHEME_KIND_COLORS).GetString(), "A");
}

TEST_F(ColorSchemeTest, LoadingAColourSchemeTakesEachUsableEntry)
{
    // One entry per case: usable ones stand beside short, unknown and misplaced ones, to show that
    // a bad entry is passed over and the rest still load.
    WriteFile(SettingPath("ColorTempl.cfg"),
              "[暗]\n"
              "上涨-9=1;9;2;3;255\n"           // pen style, width, colour
              "下跌-10=1;10;0\n"               // too few fields
              "无-45=1;45;0;1;255\n"           // no such colour item
              "横坐标-4000=8;4000;1;0\n"       // bit 0x8 cleared
              "从右缩放-4005=8;4005;1;32\n"    // bit 0x20 set
              "多日线-4024=8;4024;2;\n"        // empty value: three fields, ignored
              "主图-4031=8;4031;2;美国线;K线\n"  // a value is taken up to its first ';'
              "字-2003=2;2003;16\n");          // a font entry in the colour file
    // Cleared first, so that finding bit 0x20 set afterwards can only come from the entry of
    // option 4005.
    data->ClearStyleFlags(0x20, 0);
    // Kept from before the load, because the three-field entry of item 10 must leave this colour
    // as it was.
    const COLORREF fall = data->GetColorItem(10)->m_crColor;

    // The result is 0 although some entries were unusable: they do not make the load fail.
    EXPECT_EQ(ApplyColorScheme("暗", "", SCHEME_KIND_COLORS, nullptr), 0);

    const CColorItem* rise = data->GetColorItem(9);
    EXPECT_EQ(rise->m_nPenStyle, 2);
    EXPECT_EQ(rise->m_nPenWidth, 3);
    EXPECT_EQ(rise->m_crColor, 255u);
    EXPECT_EQ(data->GetColorItem(10)->m_crColor, fall);
    EXPECT_FALSE(data->TestOption(0x8));
    EXPECT_TRUE(data->TestOption(0x20));
    // "10" is the value the option had before the load; its entry ends after the third field and
    // so changes nothing.
    EXPECT_STREQ(data->GetOptionItem(4024)->m_strValue.GetString(), "10");
    EXPECT_STREQ(data->GetOptionItem(4031)->m_strValue.GetString(), "美国线");
}

TEST_F(ColorSchemeTest, FontHeightsAreStoredUnzoomedAndLoadedZoomed)
{
    // The zoom has to be in place before saving as well as loading, since saving divides by it and
    // loading multiplies by it.
    SetFontZoom(1.25f);
    LOGFONT big{};
    big.lfHeight = -16;
    big.lfWeight = 700;
    std::strcpy(big.lfFaceName, "宋体");
    auto font = std::make_unique<CFont>();
    ASSERT_TRUE(font->CreateFontIndirect(&big));
    // release() ends the test's ownership; from here on the font belongs to the font item.
    data->GetFontItem(2003)->SetFont(font.release());

    // The row carries no font data, just the id, so the height and face in the file must come from
    // font item 2003.
    const PopupListItem row{PopupListItem::kFont, 0, 2003, 0, ""};
    SaveSchemeRows("大字", {&row}, 1);
    EXPECT_EQ(Entry("FontTempl.cfg", "大字", "固定文本-2003"), "2;2003;-12;0;0;0;700;0;0;0;0;0;0;0;0;宋体")
        << "-16 / 1.25 = -12.8, cut toward zero";
    CString fonts;
    data->LoadStyleTemplates(nullptr, &fonts, nullptr);
    EXPECT_STREQ(fonts.GetString(), "大字") << "a font scheme becomes the font template";

    // Drops the font set above, so the values checked next must come from the file.
    data->RestoreDefaults();
    EXPECT_EQ(ApplyColorSchemeByName("大字", SCHEME_KIND_FONTS, nullptr), 0);
    // The cut on saving shows here: -16 is stored as -12 and comes back as -15.
    EXPECT_EQ(LogFontOf(2003).lfHeight, -15) << "-12 x 1.25";
    EXPECT_STREQ(LogFontOf(2003).lfFaceName, "宋体");
}

TEST_F(ColorSchemeTest, StartUpWithoutTemplatesLoadsNothing)
{
    WriteFile(SettingPath("ColorTempl.cfg"), "[A]\n上涨-9=1;9;0;1;255\n");
    const COLORREF rise = data->GetColorItem(9)->m_crColor;
    // The file does hold a scheme, but SetUp left both templates empty and no name is passed, so
    // there is nothing to look up and the call gives -1.
    EXPECT_EQ(ApplyColorScheme("", "", 3, nullptr), -1);
    EXPECT_EQ(data->GetColorItem(9)->m_crColor, rise);
}

TEST_F(ColorSchemeTest, StartUpAppliesTheTemplatesOfThePageStyle)
{
    WriteFile(SettingPath("ColorTempl.cfg"), "[A]\n上涨-9=1;9;0;1;255\n");
    WriteFile(SettingPath("FontTempl.cfg"), "[F]\n固定文本-2003=2;2003;-20;0;0;0;400;0;0;0;0;0;0;0;0;宋体\n");
    WriteTemplates("A", "F");
    // With empty names the schemes come from the page style's templates; kind 3 takes in both the
    // colours and the fonts.
    EXPECT_EQ(ApplyColorScheme("", "", 3, nullptr), 0);
    EXPECT_EQ(data->GetColorItem(9)->m_crColor, 255u);
    // No zoom is stored in this test, so the height arrives unchanged.
    EXPECT_EQ(LogFontOf(2003).lfHeight, -20);
}

// Without a colour template a named font scheme still loads: picking a font
// scheme from the menu must not depend on a colour scheme being chosen.
TEST_F(ColorSchemeTest, AFontTemplateLoadsWithoutAColourTemplate)
{
    WriteFile(SettingPath("FontTempl.cfg"), "[F]\n固定文本-2003=2;2003;-22;0;0;0;400;0;0;0;0;0;0;0;0;宋体\n");
    WriteTemplates("", "F");
    // One template is enough for a result of 0; the -1 of the test without templates needs both to
    // be empty.
    EXPECT_EQ(ApplyColorScheme("", "", 3, nullptr), 0);
    EXPECT_EQ(LogFontOf(2003).lfHeight, -22);
}

TEST_F(ColorSchemeTest, SchemeNamesComeInFileOrderAndAMissingFileIsCreatedEmpty)
{
    CStringArray names;
    EXPECT_EQ(ReadIniSectionNames(&names, SCHEME_KIND_FONTS), 0);
    EXPECT_TRUE(::PathFileExistsA(SettingPath("FontTempl.cfg").c_str()));

    // [Z] has no keys and still counts as a scheme, which makes three names.
    WriteFile(SettingPath("ColorTempl.cfg"), "[黑底]\na=1\n[白底]\nb=1\n[Z]\n");
    EXPECT_EQ(ReadIniSectionNames(&names, SCHEME_KIND_COLORS), 3);
    EXPECT_STREQ(names[0].GetString(), "黑底");
    EXPECT_STREQ(names[1].GetString(), "白底");
    EXPECT_STREQ(names[2].GetString(), "Z");
}

TEST_F(ColorSchemeTest, FileKindsNameTheirFiles)
{
    // Combined kinds show which bit decides: 9 is 8 + 1 and goes to the colour file although 8
    // alone means the column groups, and 0x82 is 0x80 + 2 and goes to the font file.
    const struct {
        int kind;
        const char* file;
    } cases[] = {{1, "ColorTempl.cfg"}, {9, "ColorTempl.cfg"}, {2, "FontTempl.cfg"}, {0x82, "FontTempl.cfg"},
                 {0x80, "外部程序"},      {4, "TableColGroup.cfg"}, {8, "TableColGroup.cfg"}};
    for (const auto& c : cases)
        EXPECT_STREQ(SchemeFileName(c.kind).GetString(), c.file) << "kind " << c.kind;
}

TEST_F(ColorSchemeTest, OptionEntriesGoToTheCurrentColourSchemeOnly)
{
    COptionItem* days = data->GetOptionItem(4024);
    const CString twenty = "20";
    EXPECT_FALSE(SaveOptionToScheme(days, SCHEME_ENTRY_OPTION, &twenty)) << "no current scheme in the profile";
    EXPECT_STREQ(days->m_strValue.GetString(), "20") << "the option itself still takes the value";

    SetCurrentSchemeOf(SCHEME_KIND_COLORS, "A");
    // With no new value passed, the entry gets the option's present one, the "20" set by the
    // refused call above.
    EXPECT_TRUE(SaveOptionToScheme(days, SCHEME_ENTRY_OPTION, nullptr));
    // A bit option is written in the same form, with type 1 in the third field where 4024 has 2.
    EXPECT_TRUE(SaveOptionToScheme(data->GetOptionItem(4003), SCHEME_ENTRY_OPTION, nullptr));
    EXPECT_EQ(Entry("ColorTempl.cfg", "A", "多日线天数-4024"), "8;4024;2;20");
    EXPECT_EQ(Entry("ColorTempl.cfg", "A", "日线图, 横坐标-4003"), "8;4003;1;2");
}

TEST_F(ColorSchemeTest, AnEmptyListForgetsTheCurrentSchemeAndWritesNothing)
{
    SetCurrentSchemeOf(SCHEME_KIND_COLORS, "A");
    SaveSchemeRows("", {}, 1);
    EXPECT_STREQ(CurrentSchemeOf(SCHEME_KIND_COLORS).GetString(), "A") << "an empty name does nothing";
    // The current scheme is "A" and the name given is "a"; the empty list still clears it, and no
    // section [a] appears.
    SaveSchemeRows("a", {}, 1);
    EXPECT_STREQ(CurrentSchemeOf(SCHEME_KIND_COLORS).GetString(), "") << "names compare without case";
    EXPECT_TRUE(Keys("ColorTempl.cfg", "a").empty());
}

TEST_F(ColorSchemeTest, AColumnGroupKeepsEachKnownColumnUnderItsRow)
{
    // The catalogue must exist before the group is saved, because a column counts as known by
    // being found in it. The two checks below make sure that 10058 is known and 1 is not.
    BuildColumnCatalogue();
    ASSERT_NE(GetColumnProperty(10058), nullptr);
    ASSERT_EQ(GetColumnProperty(1), nullptr);
    WriteFile(SettingPath("TableColGroup.cfg"), "[简洁]\n5=10049\n");
    // The unknown column 1 is left out but the others keep their positions, so the keys are 0 and
    // 2, not 0 and 1. The old entry 5 goes with the rewritten section.
    SaveColumnGroup("简洁", {10058, 1, 10049});
    EXPECT_EQ(Keys("TableColGroup.cfg", "简洁"), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(Entry("TableColGroup.cfg", "简洁", "2"), "10049");

    std::vector<CStringArray> group;
    // For column groups the result is the number of columns loaded, where the colour and font
    // loads give 0 on success.
    EXPECT_EQ(ApplyColorSchemeByName("简洁", SCHEME_KIND_COLUMNS, &group), 2);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_STREQ(group[0][0].GetString(), "10058");
}

}  // namespace
