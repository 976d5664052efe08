// The outside program page in a sheet: entries stored on OK under the
// command ids the outside-programs menu and its run command read, each
// command its own entry; the Part's normalisation of what is stored.

#include <gtest/gtest.h>

#include <string>

#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/PropertySheet.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/sheet/DlgAddExpPro.h"

namespace tt = tidemark::testing;
using Page = CDlgAddExpPro;

namespace {

// Built on the first call and kept until the program ends, so the tests share one application;
// SetUp calls this before a dialog is made.
CWinApp& App()
{
    static CWinApp app("DlgAddExpProTest");
    return app;
}

// Reads the profile file itself, so a test sees what was written and not what the page still
// holds. A missing key gives "", which is how the tests check that nothing was stored.
std::string Stored(const char* section, const char* key)
{
    char value[512] = {};
    ::GetPrivateProfileStringA(section, key, "", value, sizeof value, GetProgramProfilePath());
    return value;
}

// The page is a child window of the sheet, so its controls can't be reached through the sheet's
// own handle. The first direct child owning the entry list is taken as the page; with no match the
// sheet itself is returned.
HWND PageOf(HWND sheet)
{
    for (HWND child = ::GetWindow(sheet, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, Page::kList))
            return child;
    return sheet;
}

class DlgAddExpProTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override
    {
        // Hooks a failed test left waiting would otherwise fire in the next test's dialogs, and a
        // profile left behind would supply it with entries.
        tt::ClearPendingHooks();
        ::DeleteFileA(GetProgramProfilePath());
    }
    // Runs the script against the page, then clicks OK on the sheet. Stored values can therefore
    // be checked once this has returned.
    INT_PTR Run(tt::DialogScript script)
    {
        CPropertySheet sheet("系统设置");
        Page page;
        sheet.AddPage(&page);
        // The hook has to be set before DoModal, which does not return until the dialog closes.
        tt::OnNextDialog([script](tt::DialogDriver& d) {
            tt::DialogDriver p(PageOf(d.hwnd()));
            script(p);
            d.Click(IDOK);
        });
        return sheet.DoModal();
    }
};

TEST_F(DlgAddExpProTest, EachEntryIsStoredUnderItsOwnMenuCommand)
{
    Run([](tt::DialogDriver& p) {
        for (const char* title : {"记事", "计算"}) {
            p.Click(Page::kAdd);
            p.SetText(Page::kTitle, title);
            p.SetText(Page::kCommandLine, std::string("/usr/bin/") + (title == std::string("记事") ? "gedit" : "bc"));
        }
        p.Click(Page::kAdd);  // a new entry left as it is: not complete
    });
    // Stored with the program's backslashes, as every path of the profile.
    EXPECT_EQ(Stored("外部程序", "29112"), "记事;\\usr\\bin\\gedit;无;无;无;48");
    // Ids follow the order in which entries were added: the first gets 29112, the second 29113.
    EXPECT_EQ(Stored("外部程序", "29113"), "计算;\\usr\\bin\\bc;无;无;无;48");
    EXPECT_EQ(Stored("外部程序", "29114"), "") << "[无标题] with the command line 无 is not stored";
    ExternalProgram second;
    EXPECT_EQ(GetExternalProgramByCommand(29113, &second), CString("计算"));
    EXPECT_EQ(second.commandLine, CString("\\usr\\bin\\bc"));
    // The same entry is also kept in a second section, keyed by its title instead of its command
    // id.
    EXPECT_EQ(Stored("外部委托设置", "记事"), "记事;xiadan;\\usr\\bin\\gedit;无;无;无;48");
}

TEST_F(DlgAddExpProTest, AnEntryOfTwoFieldsIsStoredWithItsFolderAndBackslashes)
{
    ::WritePrivateProfileStringA("外部程序", "29112", "calc;D:/Tools/calc.exe", GetProgramProfilePath());
    std::string shown;
    Run([&](tt::DialogDriver& p) { shown = p.Text(Page::kParameters); });
    EXPECT_EQ(shown, "");
    // The fifth field is the folder cut from the command line: D:/Tools/calc.exe gives D:\Tools\.
    // The missing parameters are shown as empty but written back as 无.
    EXPECT_EQ(Stored("外部程序", "29112"), "calc;D:\\Tools\\calc.exe;无;无;D:\\Tools\\;48");
}

TEST_F(DlgAddExpProTest, ALibraryTitleClearsTheProgramBitsAndATwelfthEntryIsRefused)
{
    tt::MessageBoxSeen refused;
    int rows = 0;
    Run([&](tt::DialogDriver& p) {
        p.Click(Page::kAdd);
        p.SetText(Page::kTitle, "QUOTE.DLL");
        p.SetText(Page::kCommandLine, "D:\\x\\quote.dll");
        // One entry exists already, so these ten clicks bring the list to 11, the highest count
        // accepted.
        for (int i = 0; i < 10; ++i)
            p.Click(Page::kAdd);
        // The answer is set up before the click, because the click does not return while the
        // message box is open.
        tt::AnswerNextMessageBox(IDOK, &refused);
        p.Click(Page::kAdd);
        rows = static_cast<int>(::SendMessage(p.Item(Page::kList), LB_GETCOUNT, 0, 0));
    });
    EXPECT_EQ(rows, 11);
    EXPECT_EQ(refused.text, "最多只可以定义11条！\t\n（建议您删除目前不常使用的快捷设置）");
    // The last field is 0 here, where the entries of the other tests end in 48.
    EXPECT_EQ(Stored("外部程序", "29112"), "QUOTE.DLL;D:\\x\\quote.dll;无;无;D:\\x\\;0");
}

}  // namespace
