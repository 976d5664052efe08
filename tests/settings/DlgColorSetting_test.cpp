// The colour and font pages of the system settings, run in a sheet and
// driven as a user drives them: the scheme chosen in the combo is loaded
// over the live items and the list saved into the scheme left; OK saves the
// shown scheme; a font scheme that could not be loaded is never
// overwritten; OK after "删除方案" leaves the scheme then selected as it is
// stored; "另存为" refuses a name that differs only in case.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ControlPaintData.h"
#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "frames/SharedWindows.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/PropertySheet.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/ColorScheme.h"
#include "settings/sheet/DlgColorSetting.h"
#include "tests/support/Pictures.h"
#include "controls/DlgPublicInput.h"

namespace tt = tidemark::testing;

namespace {

CWinApp& App()
{
    static CWinApp app("DlgColorSettingTest");
    return app;
}

// Full path of a file in the settings folder, with forward slashes so that the same string serves
// the standard streams and the profile functions.
std::string SettingPath(const char* name)
{
    std::string path = (GetFolderPath(FOLDER_SETTING) + name).GetString();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Binary mode keeps the line ends as given, which lets a test compare the whole file with the text
// it wrote.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One stored value, read from the file. A missing file, section or key gives "", so a deleted
// scheme reads as empty.
std::string Entry(const char* file, const char* section, const char* key)
{
    char value[1024] = {};
    ::GetPrivateProfileStringA(section, key, "", value, sizeof value, SettingPath(file).c_str());
    return value;
}

// Finds the page inside the sheet by the list it owns, as the controls belong to the page while OK
// and Cancel belong to the sheet. Without a match the sheet is returned.
HWND PageOf(HWND sheet)
{
    for (HWND child = ::GetWindow(sheet, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgItem(child, CDlgColorSetting::kList))
            return child;
    return sheet;
}

// Index of a combo entry by text; -1 when absent.
int ComboIndex(HWND page, const char* text)
{
    return static_cast<int>(::SendMessage(::GetDlgItem(page, CDlgColorSetting::kSchemeCombo), CB_FINDSTRINGEXACT,
                                          static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
}

// Runs one page of the dialog over the program's live colours and fonts. That data is shared by
// all tests here, so it is set to defaults before each and restored after.
class DlgColorSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        data = GetPublicData();
        data->InitDefaults();
        // Names the scheme each page opens with: 黑 for colours and 大字 for fonts. The schemes
        // themselves are written by each test before it runs the page.
        WriteFile(SettingPath("windowstyle.ini"), "[页面风格]\n当前风格=经典\n配色模板=黑\n字体模板=大字\n[经典]\n风格ID=1\n");
        // Read after the file is written, so the live style holds these names when a page opens.
        data->LoadWindowStyle();
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        data->RestoreDefaults();
        for (const char* file : {"ColorTempl.cfg", "FontTempl.cfg", "windowstyle.ini"})
            ::DeleteFileA(SettingPath(file).c_str());
        ::DeleteFileA(GetProgramProfilePath());
    }

    // The script gets the sheet's driver, not the page's, and has to click OK or Cancel itself,
    // since DoModal returns only when the sheet closes. The template and the kind must belong
    // together: both for colours or both for fonts.
    INT_PTR RunPage(UINT templateId, int kind, tt::DialogScript script)
    {
        CPropertySheet sheet("系统设置");
        CDlgColorSetting page(templateId, nullptr, kind);
        sheet.AddPage(&page);
        tt::OnNextDialog(std::move(script));
        return sheet.DoModal();
    }

    // The program's shared data, not owned by the fixture.
    CPublicData* data = nullptr;
};

// 黑 has no entry for 上涨 while 蓝 has one. This separates what was loaded from what was saved: after
// the switch 黑 gains the entry, with the colour that was live before 蓝 was loaded.
TEST_F(DlgColorSettingTest, ChoosingASchemeLoadsItAndSavesTheListIntoTheSchemeLeft)
{
    WriteFile(SettingPath("ColorTempl.cfg"),
              "[黑]\n背景-4=1;4;-1;0;0\n默认主图-4031=8;4031;2;K线\n[蓝]\n背景-4=1;4;-1;0;8388608\n上涨-9=1;9;0;2;255\n");
    std::string shown;
    int rows = 0;
    COLORREF backgroundAfter = 0;
    const INT_PTR result = RunPage(CDlgColorSetting::kColorTemplate, CDlgColorSetting::kColorKind, [&](tt::DialogDriver& d) {
        tt::DialogDriver page(PageOf(d.hwnd()));
        shown = page.Text(CDlgColorSetting::kSchemeCombo);
        rows = static_cast<int>(::SendMessage(page.Item(CDlgColorSetting::kList), LB_GETCOUNT, 0, 0));
        d.GrabPng(testing_support::PicturePath("colour-page.png"));
        // Selecting in the combo is enough to load the scheme. The background is read on the next
        // line, before OK, so a later load would not pass.
        page.Select(CDlgColorSetting::kSchemeCombo, ComboIndex(page.hwnd(), "蓝"));
        backgroundAfter = data->ColorOf(4);
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, "黑") << "the colour template is selected";
    size_t bitOptions = 0;
    // The list shows the colours and, besides them, the options of type 1, so both are added up
    // for the expected row count.
    for (const auto& option : data->GetOptionList())
        bitOptions += option->m_byType == 1;
    EXPECT_EQ(static_cast<size_t>(rows), data->GetColorList().size() + bitOptions);
    EXPECT_EQ(backgroundAfter, 8388608u) << "the chosen scheme is loaded at once";
    EXPECT_EQ(data->ColorOf(9), 255u);
    // The scheme left received the list, its value option kept.
    EXPECT_EQ(Entry("ColorTempl.cfg", "黑", "上涨-9"), "1;9;-1;0;3947775");
    // The entry of another shape, with text in its last field, survives being saved from the list.
    EXPECT_EQ(Entry("ColorTempl.cfg", "黑", "默认主图-4031"), "8;4031;2;K线");
    // OK saved the shown scheme and made it the template.
    EXPECT_EQ(Entry("ColorTempl.cfg", "蓝", "上涨-9"), "1;9;0;2;255");
    // 8388608 is 0x800000, which as a COLORREF is blue at 128. It went from the file into the live
    // item and back unchanged.
    EXPECT_EQ(Entry("ColorTempl.cfg", "蓝", "背景-4"), "1;4;-1;0;8388608");
    EXPECT_NE(ReadFile(SettingPath("windowstyle.ini")).find("配色模板=蓝"), std::string::npos);
}

// The values are set directly on the live items, so they can reach the dialogs only by OK handing
// them on.
TEST_F(DlgColorSettingTest, OkHandsTheControlColoursToTheDialogs)
{
    // Items 59 and 60, the first control group's background and text, are
    // not rows of the list; OK still passes their live values on.
    WriteFile(SettingPath("ColorTempl.cfg"), "[黑]\n背景-4=1;4;-1;0;0\n");
    data->ColorMember(59)->m_crColor = 8388608;
    data->ColorMember(60)->m_crColor = 65535;
    RunPage(CDlgColorSetting::kColorTemplate, CDlgColorSetting::kColorKind, [&](tt::DialogDriver& d) {
        // Guards the checks below: if the slot held this colour already, they would pass without
        // OK having done anything.
        EXPECT_NE(GetControlPaintData().m_slots[0].background, 8388608u) << "not before OK";
        d.Click(IDOK);
    });
    const CControlPaintData& paint = GetControlPaintData();
    EXPECT_EQ(paint.m_slots[0].background, 8388608u);
    EXPECT_EQ(paint.m_slots[0].text, 65535u);
    // The brush is looked at as well as the colour, because a slot whose brush was not made again
    // would still paint the old background.
    LOGBRUSH brush{};
    ::GetObject(paint.m_slots[0].brush.GetSafeHandle(), sizeof(brush), &brush);
    EXPECT_EQ(brush.lbColor, 8388608u);
    // TearDown restores the data but does not pass it on, so the defaults are also pushed to the
    // control colours here. Otherwise later tests would start with this test's colours.
    data->RestoreDefaults();
    RefreshSchemeColors(0);
}

// Edits act on the live colours straight away, so Cancel has something to undo: it must bring back
// 0, the background stored for 黑, in place of the green.
TEST_F(DlgColorSettingTest, CancelPutsTheShownSchemeBackOverTheEdits)
{
    WriteFile(SettingPath("ColorTempl.cfg"), "[黑]\n背景-4=1;4;-1;0;0\n");
    RunPage(CDlgColorSetting::kColorTemplate, CDlgColorSetting::kColorKind, [&](tt::DialogDriver& d) {
        tt::DialogDriver page(PageOf(d.hwnd()));
        page.Select(CDlgColorSetting::kList, 0);  // 背景, the first colour row
        ::SendMessage(page.hwnd(), 2028, 0x00FF00, 0);
        EXPECT_EQ(data->ColorOf(4), 0x00FF00u) << "the palette's colour is live at once";
        d.Click(IDCANCEL);
    });
    // Checked on the live item, which has no copy in the dialog to fall back on once the sheet is
    // closed.
    EXPECT_EQ(data->ColorOf(4), 0u);
    EXPECT_EQ(Entry("ColorTempl.cfg", "黑", "背景-4"), "1;4;-1;0;0") << "Cancel saves nothing";
}

// The page opens on 大字, is switched to 坏, and OK follows. Leaving 大字 saves the list into it, but 坏
// has too few fields to make a font, so saving the list there would replace its entry with fonts
// that are not its own.
TEST_F(DlgColorSettingTest, AFontSchemeThatDidNotLoadIsNotOverwrittenByOk)
{
    // [坏] holds nothing a font can be made of; [大字] a 20-pixel 黑体.
    const std::string fonts =
        "[大字]\n菜单-2001=2;2001;-20;0;0;0;400;0;0;0;134;0;0;0;0;黑体\n[坏]\n菜单-2001=2;2001;-16\n";
    WriteFile(SettingPath("FontTempl.cfg"), fonts);
    // Item 2001 has to exist before the page runs, or the font read below would have no item to
    // come from.
    ASSERT_NE(data->GetFontItem(2001), nullptr);
    LOGFONT before{};
    data->GetFontItem(2001)->GetFont()->GetLogFont(&before);
    std::string shown;
    RunPage(CDlgColorSetting::kFontTemplate, CDlgColorSetting::kFontKind, [&](tt::DialogDriver& d) {
        tt::DialogDriver page(PageOf(d.hwnd()));
        shown = page.Text(CDlgColorSetting::kSchemeCombo);
        d.GrabPng(testing_support::PicturePath("font-page.png"));
        // The switch saves into 大字 first and then tries to load 坏, which fails and leaves the live
        // fonts as they were.
        page.Select(CDlgColorSetting::kSchemeCombo, ComboIndex(page.hwnd(), "坏"));
        d.Click(IDOK);
    });
    EXPECT_EQ(shown, "大字");
    EXPECT_EQ(Entry("FontTempl.cfg", "坏", "菜单-2001"), "2;2001;-16") << "the unloaded scheme is kept";
    LOGFONT after{};
    data->GetFontItem(2001)->GetFont()->GetLogFont(&after);
    // The height -20 is that of 大字; the -16 given in 坏 must not show up. A negative height is
    // measured on the characters, without the internal leading.
    EXPECT_EQ(after.lfHeight, -20) << "the font page loaded its own scheme, 大字";
    // The scheme left got the list: the item's own name is the key now.
    EXPECT_NE(Entry("FontTempl.cfg", "大字", "指数条-2001").find("2;2001;-20;"), std::string::npos);
    (void)before;
}

// After the delete the live colours are still those of 黑, with background 0, while the combo shows
// 白. Were OK to save as usual, 白 would lose its 16777215 to that 0.
TEST_F(DlgColorSettingTest, OkAfterDeletingTheShownSchemeLeavesTheSchemeListedFirstAsStored)
{
    WriteFile(SettingPath("ColorTempl.cfg"), "[黑]\n背景-4=1;4;-1;0;0\n[白]\n背景-4=1;4;-1;0;16777215\n");
    tt::MessageBoxSeen asked;
    std::string left;
    RunPage(CDlgColorSetting::kColorTemplate, CDlgColorSetting::kColorKind, [&](tt::DialogDriver& d) {
        tt::DialogDriver page(PageOf(d.hwnd()));
        // The question opens inside the click on delete, so its answer has to be waiting
        // beforehand.
        tt::AnswerNextMessageBox(IDYES, &asked);
        page.Click(CDlgColorSetting::kDelete);
        // Read while the page is still open, since the combo is gone once OK has closed the sheet.
        left = page.Text(CDlgColorSetting::kSchemeCombo);
        d.Click(IDOK);
    });
    EXPECT_EQ(asked.text, "您确定删除命名为：\"黑\"的摸板吗？");
    EXPECT_EQ(left, "白") << "the first scheme left stands selected";
    EXPECT_EQ(Entry("ColorTempl.cfg", "黑", "背景-4"), "") << "the scheme is deleted";
    EXPECT_EQ(Entry("ColorTempl.cfg", "白", "背景-4"), "1;4;-1;0;16777215") << "the shown colours did not replace it";
}

// Profile section names are matched without regard to case, so saving as BLUE would write into the
// existing [Blue] scheme.
TEST_F(DlgColorSettingTest, SaveAsRefusesANameThatDiffersOnlyInCase)
{
    WriteFile(SettingPath("ColorTempl.cfg"), "[Blue]\n背景-4=1;4;-1;0;8388608\n");
    tt::MessageBoxSeen asked;
    RunPage(CDlgColorSetting::kColorTemplate, CDlgColorSetting::kColorKind, [&](tt::DialogDriver& d) {
        tt::DialogDriver page(PageOf(d.hwnd()));
        // The name is asked for in a dialog of its own, opened by the click on save as. Its hook
        // is therefore set inside the script, after the sheet's own hook has been used.
        tt::OnNextDialog([&](tt::DialogDriver& input) {
            // Set before OK is clicked in the name dialog, because that click raises the question.
            // Answering no gives up the save instead of asking for another name.
            tt::AnswerNextMessageBox(IDNO, &asked);
            input.SetText(CDlgPublicInput::IDC_TEXT, "BLUE");
            input.Click(IDOK);
        });
        page.Click(CDlgColorSetting::kSaveAs);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(asked.text, "命名为：\"BLUE\"的摸板已经存在，重新输入新的名字吗？");
    EXPECT_EQ(asked.caption, "提示");
    // The whole file is compared, so a second section or a changed entry would both be noticed.
    EXPECT_EQ(ReadFile(SettingPath("ColorTempl.cfg")), "[Blue]\n背景-4=1;4;-1;0;8388608\n") << "nothing saved";
}

}  // namespace
