// 实时解盘设置 in the settings sheet: the rows the providers of
// "serversetting.ini" give, and what OK stores in the profile.

#include "info/views/DlgRealTimeInfoSetting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/File.h"
#include "platform/controls/PropertySheet.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "tests/info/InfoTestApp.h"

namespace {

using tidemark::testing::DialogDriver;

class RealTimeInfoSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        ::DeleteFileA(SettingsFile());
        AfxGetApp()->WriteProfileString("UserData", "实时解盘", "");
        AfxGetApp()->WriteProfileInt("UserData", "RealtimeInfoOpen", 1);
    }
    void TearDown() override { ::DeleteFileA(SettingsFile()); }
    static CString SettingsFile() { return GetFolderPath(FOLDER_SETTING) + "serversetting.ini"; }
    static void Provider(int kind, const char* id, const char* value)
    {
        CString section;
        section.Format("实时解盘-%d", kind);
        ASSERT_TRUE(WriteIniString(section, id, value, SettingsFile()));
    }
    // Runs the page in a sheet; `act` sees it shown, then OK ends the sheet.
    // The rows' names as shown.
    std::vector<std::string> Run(const std::function<void(CDlgRealTimeInfoSetting&, DialogDriver&)>& act = {})
    {
        CPropertySheet sheet("系统设置");
        CDlgRealTimeInfoSetting page(&sheet);
        sheet.AddPage(&page);
        std::vector<std::string> rows;
        tidemark::testing::OnNextDialog([&](DialogDriver& d) {
            for (int row = 0; row < page.GetList().GetItemCount(); ++row)
                rows.emplace_back(page.GetList().GetItemText(row, 0).GetString());
            if (act)
                act(page, d);
            d.Click(IDOK);
        });
        sheet.DoModal();
        return rows;
    }
    static CString Off() { return AfxGetApp()->GetProfileString("UserData", "实时解盘", "?"); }
    static int Open() { return AfxGetApp()->GetProfileInt("UserData", "RealtimeInfoOpen", -1); }
};

TEST_F(RealTimeInfoSettingTest, RowsGoInAtTheirKindsPositionSoOrderDependsOnHowManyCameBefore)
{
    // Position 0 (kind 266): the later key pushes the earlier one down.
    Provider(266, "5", "晨会;x");
    Provider(266, "7", "午评;x");
    EXPECT_EQ(Run(), (std::vector<std::string>{"午评", "晨会"}));

    ::DeleteFileA(SettingsFile());
    // Position 5 (kind 267) lies past the end of the list: rows append.
    Provider(267, "5", "晨会;x");
    Provider(267, "7", "午评;x");
    EXPECT_EQ(Run(), (std::vector<std::string>{"晨会", "午评"}));
}

TEST_F(RealTimeInfoSettingTest, OkStoresTheSwitchedOffProvidersAndSwitchesOffWhenNoneIsLeft)
{
    Provider(258, "3", "盘中;x");
    Provider(258, "4", "收评;x");
    AfxGetApp()->WriteProfileString("UserData", "实时解盘", "4");
    // The stored choice shows as the rows' pictures, and OK keeps it.
    Run([](CDlgRealTimeInfoSetting& page, DialogDriver&) { EXPECT_EQ(page.GetList().GetItemCount(), 2); });
    EXPECT_EQ(Off(), "4");
    EXPECT_EQ(Open(), 1);

    // Every provider switched off switches the commentary off, box or not.
    Run([](CDlgRealTimeInfoSetting& page, DialogDriver&) {
        for (int row = 0; row < page.GetList().GetItemCount(); ++row)
            page.GetList().SetItem(row, 0, LVIF_IMAGE, nullptr, 0, 0, 0, 0);
    });
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Off().GetLength(), 3) << Off().GetString();
}

TEST_F(RealTimeInfoSettingTest, TheBoxDisablesTheListAndSwitchesOffButTheRowsStillCount)
{
    Provider(258, "3", "盘中;x");
    bool enabledBefore = false;
    bool enabledAfter = true;
    Run([&](CDlgRealTimeInfoSetting& page, DialogDriver&) {
        enabledBefore = page.GetList().IsWindowEnabled() != FALSE;
        ::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_REALTIME_INFO_OFF), BM_CLICK, 0, 0);
        enabledAfter = page.GetList().IsWindowEnabled() != FALSE;
    });
    EXPECT_TRUE(enabledBefore);
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Off(), "") << "the one row stays shown";
}

TEST_F(RealTimeInfoSettingTest, WithoutTheFileTheListIsEmptyAndTheBoxDecides)
{
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(Off(), "");
    EXPECT_EQ(Open(), 1);
}

}  // namespace
