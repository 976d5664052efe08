/*
 * Builds information menu pages from hand-made service lists and compares the files that result.
 * The fixture writes small templates into the settings folder; its tests fill a ServiceList, call
 * BuildInfoMenuPage and read the page back from disk. Templates, profile entries, InfoTree.ini,
 * the grade text and the provider registry outlive a single test, so setup rewrites the templates,
 * sets a grade and clears the registry before a page is built.
 */
#include "frames/InfoMenuPage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/InfoProviderRegistry.h"
#include "frames/FrameUtilities.h"
#include "platform/base/Profile.h"
#include "tests/frames/FramesTestSupport.h"

using namespace frames_test;

namespace {

CString ReadText(const CString& path)
{
    CString text;
    ReadFileReplacing(path, text, "", "");
    return text;
}

// A decoded service list: column name -> rows.
class ServiceList {
public:
    // The map keeps bare void pointers, so the arrays made here belong to this object until its
    // destructor runs. Column names must differ, because SetAt on a key already present replaces
    // the pointer without freeing the array.
    ServiceList(std::initializer_list<std::pair<const char*, std::vector<const char*>>> columns)
    {
        for (const auto& [name, rows] : columns) {
            auto* column = new CStringArray;
            for (const char* row : rows)
                column->Add(row);
            map.SetAt(name, column);
        }
    }
    ~ServiceList()
    {
        for (POSITION pos = map.GetStartPosition(); pos;) {
            CString key;
            void* column = nullptr;
            map.GetNextAssoc(pos, key, column);
            // The cast back is needed: deleting through a void pointer would not run the
            // destructor that frees the strings.
            delete static_cast<CStringArray*>(column);
        }
    }
    CMapStringToPtr map;
};

const uint8_t kAnswer[32] = {0x0A, 0x0C};

class InfoMenuPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        folder = GetFolderPath(FOLDER_SETTING);
        // Templates nest by name: the text of Body.txt replaces @@@Body@@@ in Main.txt, and
        // Item.txt and SubItem.txt fill their marks in Body.txt. Inside Item.txt the same mark
        // stands for the group's name, so a group News becomes <News>.
        WriteTextFile(folder + "Main.txt", "<html>@@@Body@@@</html>");
        WriteTextFile(folder + "Body.txt", "[@@@Item@@@:@@@Key@@@]@@@SubItem@@@");
        WriteTextFile(folder + "Item.txt", "<@@@Item@@@>");
        WriteTextFile(folder + "SubItem.txt",
                      "@@@SubItem@@@|@@@SubItemID@@@|@@@FontColor@@@|@@@ShowType@@@|@@@Reservation@@@|"
                      "@@@LinkURL@@@|@@@ShowTitle@@@");
        // Without a grade a notice is written in place of the menu. The grade also begins the
        // profile key of the page's stamp, as in 金穗leftinfo.htm.
        SetInfoGradeText("金穗");
        GetInfoProviderRegistry()->Clear();
    }
    void TearDown() override { SetInfoGradeText(""); }
    CString Page() { return ReadText(GetInfoMenuPagePath()); }
    CString folder;
};

TEST(InfoMenuText, ColoursAndMenuLines)
{
    // The low byte of the number is red and comes first in the text: 1193046 is 0x123456, which
    // gives #563412.
    struct Colour {
        const char* decimal;
        const char* text;
    } colours[] = {{"255", "#FF0000"}, {"65280", "#00FF00"}, {"16711680", "#0000FF"}, {"0", "#000000"},
                   {"1193046", "#563412"}};
    for (const Colour& c : colours)
        EXPECT_EQ(InfoColorText(c.decimal), c.text) << c.decimal;

    CStringArray fields;
    // Only the empty field after the final bar is lost; the one between the two bars keeps its
    // place, so later fields do not shift.
    SplitMenuLine("a||b|", fields);
    ASSERT_EQ(fields.GetSize(), 3) << "an empty last field is dropped";
    EXPECT_EQ(fields[1], "");
    EXPECT_EQ(fields[2], "b");
}

TEST_F(InfoMenuPageTest, TwoRowsGiveOneGroupWithOneServiceAndItsTreeLink)
{
    // The site code ties rows together: A opens the group News and A1 puts Daily under it. No
    // column supplies the show type, reservation or link, so they come out as 1, 0 and
    // about:blank, and the empty l_title of Daily is shown as 1.
    ServiceList list{{"l_service_no", {"10", "11"}},
                     {"vc_service_name", {"News", "Daily"}},
                     {"l_color", {"0", "255"}},
                     {"l_title", {"1", ""}},
                     {"vc_service_site", {"A", "A1"}}};
    BuildInfoMenuPage(list.map, kAnswer);
    // One line break ends the service's line and the second ends the group's list.
    EXPECT_EQ(Page(), "<html>[<News>:KeyId0]Daily|11|#FF0000|1|0|about:blank|1\r\n\r\n</html>");
    char value[64] = {};
    ::GetPrivateProfileStringA("_系统信息_", "Daily", "", value, sizeof value, folder + "InfoTree.ini");
    EXPECT_STREQ(value, "11\\11;11\\%s");
    EXPECT_EQ(GetInfoProviderRegistry()->GetText("11"), "Daily") << "the service is registered";
}

TEST_F(InfoMenuPageTest, RowsWithoutAGroupAreSkippedAndGroupsOfOneNameAreOne)
{
    // Sites A and B share the name 资讯, so B1 and A2 land in one group, in the order of their rows.
    // C1 has no row C above it and is left out of both the page and InfoTree.ini.
    ServiceList list{{"l_service_no", {"1", "2", "3", "4", "5"}},
                     {"vc_service_name", {"资讯", "资讯", "早报", "晚报", "孤儿"}},
                     {"l_color", {"0", "0", "0", "0", "0"}},
                     {"l_title", {"1", "1", "1", "1", "1"}},
                     {"vc_service_site", {"A", "B", "B1", "A2", "C1"}}};
    BuildInfoMenuPage(list.map, kAnswer);
    EXPECT_EQ(Page(), "<html>[<资讯>:KeyId0]早报|3|#000000|1|0|about:blank|1\r\n"
                      "晚报|4|#000000|1|0|about:blank|1\r\n\r\n</html>");
    char value[64] = {};
    ::GetPrivateProfileStringA("_系统信息_", "孤儿", "none", value, sizeof value, folder + "InfoTree.ini");
    EXPECT_STREQ(value, "none") << "a row without a group writes no link";
}

TEST_F(InfoMenuPageTest, TheHexConfigurationCarriesTheServiceButNotItsColour)
{
    WriteTextFile(folder + "SubItem.txt", "@@@HEX_Herf_Config@@@");
    ServiceList list{{"l_service_no", {"10", "11"}},
                     {"vc_service_name", {"N", "D"}},
                     {"l_color", {"0", "255"}},
                     {"l_title", {"1", "0"}},
                     {"vc_service_site", {"A", "A1"}}};
    BuildInfoMenuPage(list.map, kAnswer);
    // The fields joined by & are group, service, number, show type, reservation, link and title
    // flag. The row's colour 255 would read #FF0000 and has no field among them.
    EXPECT_EQ(Page(), "<html>[<N>:KeyId0]" + ToHexText("N&D&11&1&0&about:blank&0") + "\r\n\r\n</html>");
}

TEST_F(InfoMenuPageTest, WithoutAGradeTheUserIsToldAndTheRegistryStays)
{
    SetInfoGradeText("");
    InfoProviderEntry kept;
    kept.name = "旧服务";
    GetInfoProviderRegistry()->Add(kept);
    GetInfoProviderRegistry()->SetText("7", "旧服务");
    ServiceList list{{"l_service_no", {"1"}}, {"vc_service_name", {"x"}}};
    BuildInfoMenuPage(list.map, kAnswer);
    EXPECT_EQ(Page(), "您没有申请任何银穗等级，无法浏览资讯内容。");
    EXPECT_EQ(GetInfoProviderRegistry()->GetText("7"), "旧服务");

    // A text under this profile entry takes the place of the built-in notice.
    App().WriteProfileString("KY_ZXINFO_HELP", "NO_ZIXUN_INFO", "请先申请资讯等级");
    BuildInfoMenuPage(list.map, kAnswer);
    EXPECT_EQ(Page(), "请先申请资讯等级");
    // A null value deletes the entry, so later runs meet the built-in notice again.
    App().WriteProfileString("KY_ZXINFO_HELP", "NO_ZIXUN_INFO", nullptr);
}

TEST_F(InfoMenuPageTest, OneColumnWritesAnEmptyPageAndAStampOfMinusOneKeepsThePage)
{
    ServiceList one{{"l_service_no", {"1"}}};
    BuildInfoMenuPage(one.map, kAnswer);
    EXPECT_EQ(Page(), "");

    WriteTextFile(GetInfoMenuPagePath(), "旧页面");
    App().WriteProfileString("LastUpdated", "金穗leftinfo.htm", "41");
    // The rows are complete and would give a page, so it is the stamp of -1 alone that keeps the
    // old page and the stored 41.
    ServiceList unchanged{{"l_crc_zx", {"-1"}},
                          {"l_service_no", {"10", "11"}},
                          {"vc_service_name", {"News", "Daily"}},
                          {"l_color", {"0", "255"}},
                          {"l_title", {"1", "1"}},
                          {"vc_service_site", {"A", "A1"}}};
    BuildInfoMenuPage(unchanged.map, kAnswer);
    EXPECT_EQ(Page(), "旧页面");
    EXPECT_EQ(App().GetProfileString("LastUpdated", "金穗leftinfo.htm", ""), "41");

    // The same rows with another stamp are built, and 42 replaces 41 in the profile.
    ServiceList stamped{{"l_crc_zx", {"42"}},
                        {"l_service_no", {"10", "11"}},
                        {"vc_service_name", {"News", "Daily"}},
                        {"l_color", {"0", "255"}},
                        {"l_title", {"1", "1"}},
                        {"vc_service_site", {"A", "A1"}}};
    BuildInfoMenuPage(stamped.map, kAnswer);
    EXPECT_NE(Page().Find("Daily|11"), -1);
    EXPECT_EQ(App().GetProfileString("LastUpdated", "金穗leftinfo.htm", ""), "42");
}

TEST_F(InfoMenuPageTest, ANullAnswerDoesNothing)
{
    WriteTextFile(GetInfoMenuPagePath(), "旧页面");
    // With an answer, this one-column list would have emptied the page, as the test above shows;
    // the old text proves that null stops the work before any writing.
    ServiceList one{{"l_service_no", {"1"}}};
    BuildInfoMenuPage(one.map, nullptr);
    EXPECT_EQ(Page(), "旧页面");
}

}  // namespace
