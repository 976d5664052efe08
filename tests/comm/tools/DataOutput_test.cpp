// The export file dialog: the offered formats, the default name and the
// names OK accepts.

#include <gtest/gtest.h>

#include "comm/tools/DataOutput.h"
#include "core/FolderTable.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "tests/support/Pictures.h"

using namespace tidemark::testing;

namespace {

// Drives the export dialog modally with a scripted callback and compares what it leaves behind
// once it has closed. The parameterized test runs one row per case: a format mask, the text to
// type, and either the resulting file name or the refusal text; the last test switches tabs
// instead. DoModal blocks until the dialog ends, so the callback and the message box answer have
// to be registered before it. Results come from m_tab and m_fileName of the dialog object, or from
// locals the callback fills by reference while the controls still exist.
struct NameCase {
    // Becomes the suffix of the gtest name, so it must be unique and made of letters and digits
    // only.
    const char* name;
    int formats;
    const char* typed;        // nullptr: keep the default
    bool accepted;
    std::string expected;     // the file name, below the program folder unless it starts with '!'
    // Compared only when accepted is false; accepted rows leave it empty.
    const char* refusal;
};

class DataOutputNameTest : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override { AfxWinInit(); }
};

TEST_P(DataOutputNameTest, OkTakesTheNameOrSaysWhy)
{
    const NameCase& c = GetParam();
    CDataOutput dialog(nullptr, c.formats);
    std::string shown;
    MessageBoxSeen seen;
    if (!c.accepted)
        AnswerNextMessageBox(IDOK, &seen);
    OnNextDialog([&](DialogDriver& d) {
        shown = d.Text(IDC_OUTPUT_FILE);
        if (c.typed)
            d.SetText(IDC_OUTPUT_FILE, c.typed);
        d.Click(IDOK);
        // A refused OK does not end DoModal, so the script ends the dialog itself or the test
        // would hang.
        if (!c.accepted)
            d.End(IDCANCEL);  // refused: still open
    });
    const INT_PTR result = dialog.DoModal();
    const std::string folder = GetProgramFolder().GetString();
    if (!c.accepted) {
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(seen.text, c.refusal);
        EXPECT_EQ(seen.caption, "提示");
        return;
    }
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_tab, 0);
    // "QK.bmp" is appended to the program folder with no separator added, while "!C:\data\OUT.TXT"
    // loses its first character and is compared as it stands.
    const std::string expected = c.expected[0] == '!' ? c.expected.substr(1) : folder + c.expected;
    EXPECT_EQ(std::string(dialog.m_fileName.GetString()), expected);
}

// A name without a dot is replaced, not completed: "report" gives QK.txt and not report.txt. The
// extension check ignores case and keeps the typed capitals.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataOutputNameTest,
    ::testing::Values(NameCase{"PictureAloneDefault", OUTPUT_FORMAT_PICTURE, nullptr, true, "QK.bmp", ""},
                      NameCase{"TextFirstDefault", 7, nullptr, true, "QK.txt", ""},
                      NameCase{"NoDotTakesTheDefault", 7, "report", true, "QK.txt", ""},
                      NameCase{"DrivePathInCapitals", 7, "C:\\data\\OUT.TXT", true, "!C:\\data\\OUT.TXT", ""},
                      NameCase{"BareNameGetsTheFolder", 7, "a.txt", true, "a.txt", ""},
                      NameCase{"WrongExtension", 7, "a.doc", false, "", "请输入合法文件名"},
                      NameCase{"Empty", 7, "", false, "", "请输入文件名"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataOutputTest, TabsFollowTheFormatBitsAndChangeTheName)
{
    AfxWinInit();
    CDataOutput dialog(nullptr, OUTPUT_FORMAT_TEXT | OUTPUT_FORMAT_PICTURE);
    int tabs = 0;
    std::string afterChange;
    OnNextDialog([&](DialogDriver& d) {
        HWND tabControl = d.Item(IDC_OUTPUT_TABS);
        tabs = static_cast<int>(::SendMessageA(tabControl, TCM_GETITEMCOUNT, 0, 0));
        ::SendMessageA(tabControl, TCM_SETCURSEL, 1, 0);
        // TCM_SETCURSEL sends no TCN_SELCHANGE, so the notification a user's click would cause is
        // sent by hand; without it the dialog would not learn of the new tab.
        NMHDR header{tabControl, static_cast<UINT_PTR>(IDC_OUTPUT_TABS), TCN_SELCHANGE};
        ::SendMessageA(d.hwnd(), WM_NOTIFY, IDC_OUTPUT_TABS, reinterpret_cast<LPARAM>(&header));
        afterChange = d.Text(IDC_OUTPUT_FILE);
        EXPECT_TRUE(d.GrabPng(testing_support::PicturePath("output.png")));
        // The file name edit is white inside its border.
        RECT window, edit;
        ::GetWindowRect(d.hwnd(), &window);
        ::GetWindowRect(d.Item(IDC_OUTPUT_FILE), &edit);
        // Grab is indexed from the window's corner, so the screen coordinates are shifted by
        // window.left and window.top. The point lies 4 pixels inside the edit's right edge, at
        // half its height.
        EXPECT_EQ(d.Grab().at(edit.right - window.left - 4, (edit.top + edit.bottom) / 2 - window.top),
                  RGB(255, 255, 255));
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(tabs, 2) << "only the offered formats";
    EXPECT_EQ(dialog.m_tab, 1) << "the index counts the offered tabs";
    EXPECT_EQ(afterChange, std::string(GetProgramFolder().GetString()) + "QK.bmp");
}

}  // namespace
