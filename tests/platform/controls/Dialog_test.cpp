/*
 * Runs dialogs built from templates written in the tests and checks data exchange, validation,
 * keyboard handling, the default button and drawing. For a modal dialog the test first queues a
 * script with OnNextDialog and then calls DoModal, which does not return until the script has
 * closed the dialog through a button, a key or End. Whatever a test wants to know about the window
 * must therefore be copied out inside the script. Steps that depend on keys being processed go
 * into a nested Then.
 */
#include <gtest/gtest.h>

#include "platform/controls/Dialog.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/Pictures.h"

using namespace controls_test;
using tidemark::testing::DialogDriver;

namespace {

// Must equal the number in the DIALOG line of kOrderTemplate, since CDialog finds its template by
// this id.
constexpr UINT kOrderDialog = 30901;

// WS_GROUP on 1004 starts the radio group and WS_GROUP on 1007 ends it, so 1004, 1005 and 1006
// form one group. The disabled edit 1008 stands between two tab stops for the Tab test to skip.
const char* const kOrderTemplate = R"(
DIALOG 30901 0 0 200 150
CAPTION "委托设置"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static IDC_STATIC "名称:" 5 5 30 10
CONTROL Edit 1001 "" 40 5 100 12 ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE
CONTROL Edit 1002 "" 40 20 50 12 ES_AUTOHSCROLL | WS_TABSTOP | ES_NUMBER, WS_EX_CLIENTEDGE
CONTROL Edit 1008 "" 100 20 50 12 WS_TABSTOP | WS_DISABLED
CONTROL Button 1003 "自动刷新" 40 35 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1004 "日线" 40 50 40 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
CONTROL Button 1005 "周线" 85 50 40 10 BS_AUTORADIOBUTTON
CONTROL Button 1006 "月线" 130 50 40 10 BS_AUTORADIOBUTTON
CONTROL ComboBox 1007 "" 40 65 100 60 CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP
ITEMS 1007 "上海" "深圳" "北京"
CONTROL Button 1010 "应用" 20 125 50 14 WS_TABSTOP
CONTROL Button 1 "确定" 80 125 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 140 125 50 14 WS_TABSTOP
)";

// The initial values are what the controls show when the dialog opens; the tests compare them
// before and after.
class COrderDialog : public CDialog {
public:
    COrderDialog() : CDialog(kOrderDialog) {}

    CString m_name = "初始";
    int m_count = 10;
    int m_auto = 0;
    int m_period = 0;
    int m_market = 0;
    int m_applied = 0;

protected:
    // The same calls run in both directions: members to controls when the dialog opens, controls
    // to members on OK. Each DDV_ check must directly follow the DDX_ call for its control,
    // because a failed check puts the focus on the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, m_name);
        DDV_MaxChars(pDX, m_name, 8);
        DDX_Text(pDX, 1002, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 100);
        DDX_Check(pDX, 1003, m_auto);
        // The value is the zero-based position in the group that begins at 1004, so 1005 gives 1
        // and 1006 gives 2.
        DDX_Radio(pDX, 1004, m_period);
        DDX_CBIndex(pDX, 1007, m_market);
    }
    // Closes with the button's own id, so a caller can tell this path from OK and Cancel. It does
    // not run the data exchange, so the bound members keep their values.
    afx_msg void OnApply()
    {
        ++m_applied;
        EndDialog(1010);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COrderDialog, CDialog)
    ON_BN_CLICKED(1010, OnApply)
END_MESSAGE_MAP()

class DialogTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base comes first to start the GUI and drop hooks left by earlier tests. If the
        // template then fails to parse, the fatal failure in SetUp keeps the test body from
        // running.
        ControlsTest::SetUp();
        UseTemplate(kOrderTemplate);
    }
};

TEST_F(DialogTest, ModalDialogDrivenByScriptSavesTheControls)
{
    COrderDialog dialog;
    std::string shownName;
    std::string shownCount;
    // Queued before DoModal because that call blocks. The captured locals outlive the script,
    // which runs inside DoModal.
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "委托设置");
        shownName = d.Text(1001);
        shownCount = d.Text(1002);
        d.SetText(1001, "平安银行");
        // The edit already holds "10", so the 42 expected below also shows that Type replaces the
        // old text instead of adding to it.
        d.Type(1002, "4x2");  // the number style keeps the digits only
        d.Check(1003);
        d.Check(1005);
        d.Select(1007, 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownName, "初始") << "OnInitDialog loads the members";
    EXPECT_EQ(shownCount, "10");
    EXPECT_EQ(dialog.m_name, "平安银行");
    EXPECT_EQ(dialog.m_count, 42);
    EXPECT_EQ(dialog.m_auto, 1);
    EXPECT_EQ(dialog.m_period, 1);
    EXPECT_EQ(dialog.m_market, 2);
    EXPECT_FALSE(::IsWindow(dialog.GetSafeHwnd())) << "DoModal destroys the window";
}

TEST_F(DialogTest, FailedValidationKeepsTheDialogOpen)
{
    COrderDialog dialog;
    tidemark::testing::MessageBoxSeen complaint;
    int focusAfterFailure = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        d.SetText(1002, "500");
        // The answer has to be waiting before the click, since the message box opens and closes
        // within Click.
        tidemark::testing::AnswerNextMessageBox(IDOK, &complaint);
        d.Click(IDOK);  // the range check fails: a message box, the dialog stays
        // Read at once, before the corrected value is set and the second click closes the dialog.
        focusAfterFailure = d.FocusId();
        d.SetText(1002, "50");
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NE(complaint.text.find("1"), std::string::npos);
    EXPECT_NE(complaint.text.find("100"), std::string::npos) << complaint.text;
    EXPECT_EQ(complaint.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(focusAfterFailure, 1002) << "the failing control gets the focus";
    EXPECT_EQ(dialog.m_count, 50);
}

TEST_F(DialogTest, EnterAndEscapeFollowTheDialogKeyboard)
{
    struct Case {
        const char* name;
        int focus;
        UINT key;
        INT_PTR expected;
    };
    const Case cases[] = {
        {"Enter in an edit presses the default button", 1001, VK_RETURN, IDOK},
        {"Escape cancels", 1001, VK_ESCAPE, IDCANCEL},
        {"Enter on a push button presses that button", 1010, VK_RETURN, 1010},
    };
    // Each row needs a fresh dialog and a fresh script, as the key closes the dialog and a script
    // serves one dialog.
    for (const Case& c : cases) {
        COrderDialog dialog;
        // WM_NEXTDLGCTL with TRUE takes a window handle and lets the dialog move the focus itself,
        // which also updates the default button. A bare SetFocus would not go through that
        // handling.
        tidemark::testing::OnNextDialog([&](DialogDriver& d) {
            ::SendMessageA(d.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.Item(c.focus)), TRUE);
            d.Key(c.key);
        });
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.name;
    }
}

TEST_F(DialogTest, TabWalksTheTabStopsInOrder)
{
    COrderDialog dialog;
    std::vector<int> visited;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        visited.push_back(d.FocusId());
        d.Key(VK_TAB);
        // The focus is read in a follow-up step, once the Tab has been handled. Nesting the steps
        // fixes their order: two Tabs forward, then one back.
        d.Then([&](DialogDriver& d2) {
            visited.push_back(d2.FocusId());
            d2.Key(VK_TAB);
            d2.Then([&](DialogDriver& d3) {
                visited.push_back(d3.FocusId());
                // Held in the key state so that the next Tab walks backwards. It is released only
                // in the following step, because the key must still be down when the Tab is
                // handled, and must not stay down for later tests.
                tidemark::window::SetKeyDown(VK_SHIFT, true);
                d3.Key(VK_TAB);
                d3.Then([&](DialogDriver& d4) {
                    tidemark::window::SetKeyDown(VK_SHIFT, false);
                    visited.push_back(d4.FocusId());
                    d4.End(IDCANCEL);
                });
            });
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // 1008 is disabled and the static is no tab stop.
    EXPECT_EQ(visited, (std::vector<int>{1001, 1002, 1003, 1002}));
}

TEST_F(DialogTest, DefaultButtonFollowsTheFocusedPushButton)
{
    COrderDialog dialog;
    DWORD applyStyle = 0;
    DWORD okStyle = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        ::SendMessageA(d.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.Item(1010)), TRUE);
        // The mask drops the window style bits and leaves the button type. Both types are read
        // here because the buttons are gone once DoModal returns.
        applyStyle = static_cast<DWORD>(::GetWindowLongA(d.Item(1010), GWL_STYLE)) & BS_TYPEMASK;
        okStyle = static_cast<DWORD>(::GetWindowLongA(d.Item(IDOK), GWL_STYLE)) & BS_TYPEMASK;
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(applyStyle, BS_DEFPUSHBUTTON);
    EXPECT_EQ(okStyle, BS_PUSHBUTTON);
}

// A plain dialog procedure without any CDialog: TRUE means the message was handled, FALSE leaves
// it to the dialog manager. OK ends the dialog with the number in 1002, or with -2 when it does
// not parse, which stays distinct from the -1 of a dialog that could not be created.
INT_PTR PlainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        ::SetDlgItemTextA(dialog, 1001, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            BOOL ok = FALSE;
            const UINT value = ::GetDlgItemInt(dialog, 1002, &ok, TRUE);
            ::EndDialog(dialog, ok ? static_cast<INT_PTR>(value) : -2);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

TEST_F(DialogTest, InMemoryTemplateWithDialogProcedure)
{
    auto t = tidemark::controls::ParseDialogTemplate(kOrderTemplate);
    ASSERT_TRUE(t);
    // The dialog is created straight from these bytes, not from the registered id, so the vector
    // has to live until the call returns.
    const std::vector<BYTE> bytes = tidemark::controls::BuildBinaryTemplate(*t);
    std::string seenText;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        seenText = d.Text(1001);
        // The spaces around the number must not stop GetDlgItemInt from reading 77.
        d.SetText(1002, " 77 ");
        d.Click(IDOK);
    });
    const INT_PTR result = ::DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr,
                                                     &PlainDialogProc, reinterpret_cast<LPARAM>("参数"));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(seenText, "参数") << "WM_INITDIALOG gets the init parameter";
}

TEST_F(DialogTest, MissingTemplateFailsDoModal)
{
    // No script is queued, because no dialog opens; an unused one would fail the test in TearDown.
    CDialog dialog(30999);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(DialogTest, GrabOfADialogForAPersonToLookAt)
{
    COrderDialog dialog;
    tidemark::testing::PixelGrid picture;
    const std::string path = testing_support::PicturePath("order_dialog.png");
    bool saved = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        d.SetText(1001, "平安银行");
        // Both pictures are taken inside the script, while the window exists.
        picture = d.Grab();
        saved = d.GrabPng(path);
        d.End(IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_TRUE(saved) << path;
    std::cout << "dialog picture: " << path << "\n";
    // The size is asserted first because the face colour is measured against a third of the area,
    // which means nothing for a tiny picture.
    ASSERT_GT(picture.width, 100);
    ASSERT_GT(picture.height, 100);
    // The face of the dialog and the white of the edits are both there.
    EXPECT_GT(picture.Count(::GetSysColor(COLOR_BTNFACE)), picture.width * picture.height / 3);
    EXPECT_GT(picture.Count(::GetSysColor(COLOR_WINDOW)), 100);
}

TEST_F(DialogTest, ChildDialogFromTheResourceFolder)
{
    CRecorderWnd parent;
    ASSERT_TRUE(parent.CreateFrame(700, 80));
    CDialog bar;
    // The fixture registers no template under this id, so Create has to find it elsewhere.
    ASSERT_TRUE(bar.Create(30878, &parent));
    EXPECT_EQ(bar.GetParent(), &parent);
    EXPECT_TRUE(bar.GetStyle() & WS_CHILD);
    char name[32] = {};
    ASSERT_NE(bar.GetDlgItem(1001), nullptr);
    ::GetClassNameA(bar.GetDlgItem(1001)->GetSafeHwnd(), name, sizeof name);
    EXPECT_EQ(std::string(name), "ComboBoxEx32");
    CString text;
    bar.GetDlgItemText(10070, text);
    EXPECT_EQ(std::string(text.GetString()), "转到");
    bar.ShowWindow(SW_SHOW);
    SavePicture(bar.GetSafeHwnd(), "address_bar.png");
    // Create makes a modeless dialog that no script ends, so the test destroys it, the child
    // before its parent.
    bar.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace

// A person's Tab in the edit of a drop-down combo box goes on to the next
// tab stop, as from any edit, and the characters typed after it land there.
TEST_F(DialogTest, TabTypedInADropDownComboGoesOnToTheNextField)
{
    // Added beside the fixture's template under its own id, 30902.
    UseTemplate(R"(
DIALOG 30902 0 0 200 80
CAPTION "设置"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL ComboBox 2001 "" 10 8 120 100 CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP
CONTROL Edit 2002 "" 10 30 160 14 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 1 "确定" 80 60 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
)");
    CDialog dialog(30902);
    std::string name, text;
    int focus = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        // No control is named here: the text goes to whichever has the focus, at first the combo
        // box as the first tab stop. "cd" is typed the same way after the Tab, so it reaches 2002
        // only if the focus really moved there.
        tidemark::testing::TypeText(d.hwnd(), "ab");
        tidemark::testing::Key(d.hwnd(), VK_TAB);
        d.Then([&](DialogDriver& d2) {
            focus = d2.FocusId();
            tidemark::testing::TypeText(d2.hwnd(), "cd");
            d2.Then([&](DialogDriver& d3) {
                name = d3.Text(2001);
                text = d3.Text(2002);
                d3.End(IDCANCEL);
            });
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(name, "ab");
    EXPECT_EQ(text, "cd");
    EXPECT_EQ(focus, 2002);
}
