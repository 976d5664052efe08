/*
 * Checks a dialog base class that restyles plain push buttons, answers help clicks in its caption
 * and runs modally, modelessly or in a loop of its own. Small subclasses expose the hooks and
 * count calls, while templates written as text supply the controls. Modal tests queue a callback
 * with OnNextDialog before DoModal, and the callback must end the dialog, since DoModal returns
 * only then. Modeless tests create the window directly and drive it with sent or posted messages.
 * Help tests write or remove the help file first, because the clicks read it and may extend it.
 */
#include <gtest/gtest.h>

#include "platform/controls/Button.h"
#include "platform/gdi/WinUserDraw.h"
#include "tests/controls/DialogBaseTestSupport.h"
#include "controls/PymBaseDialog.h"
#include "controls/QKDataTip.h"
#include "controls/PymShadeButton.h"

using namespace ui_test;
using tidemark::testing::DialogDriver;

namespace {

// These ids are repeated as plain numbers inside the template texts below, so the two must be
// changed together. The help dialog's id is also part of the help keys the tests expect.
constexpr UINT kSkinDialog = 30950;
constexpr UINT kNestedDialog = 30951;
constexpr UINT kHelpDialog = 30952;

// One button of each kind that the skinning has to tell apart: check box, radio button, group box,
// owner-drawn, bound to a member (1005 and 1006), flat, and the plain OK and Cancel with the ids 1
// and 2.
const char* const kSkinTemplate = R"(
DIALOG 30950 0 0 220 150
CAPTION "按钮外观"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Button 1001 "自动刷新" 10 10 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1002 "日线" 10 25 40 10 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP
CONTROL Button 1003 "分组" 100 5 110 50 BS_GROUPBOX
CONTROL Button 1004 "自绘" 10 40 40 14 BS_OWNERDRAW
CONTROL Button 1005 "绑定" 10 60 50 14 WS_TABSTOP
CONTROL Button 1006 "外观绑定" 70 60 50 14 WS_TABSTOP
CONTROL Button 1007 "平面" 130 60 50 14 BS_FLAT | WS_TABSTOP
CONTROL Button 1 "确定" 100 125 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 160 125 50 14 WS_TABSTOP
)";

const char* const kNestedTemplate = R"(
DIALOG 30951 10 85 80 30
STYLE WS_CHILD | WS_VISIBLE
CONTROL Button 1101 "内层" 5 5 50 14 WS_TABSTOP
)";

// System menu, both boxes and context help: the base draws the help button.
const char* const kHelpTemplate = R"(
DIALOG 30952 0 0 200 80
CAPTION "帮助测试"
FONT 9 "宋体"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
EXSTYLE WS_EX_CONTEXTHELP
CONTROL Button 1 "确定" 140 60 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
)";

// Holds the cases that a template alone cannot express: two buttons attached to member objects and
// a child dialog with a button of its own.
class CSkinDialog : public CPymBaseDialog {
public:
    CSkinDialog() : CPymBaseDialog(kSkinDialog, nullptr) {}
    CButton m_bound;
    CPymShadeButton m_shade;
    CDialog m_nested{kNestedDialog};

    BOOL OnInitDialog() override
    {
        // The nested dialog is created before the base class initialises, so its button already
        // exists at that point. Created afterwards, it would prove nothing about nested buttons
        // being left alone.
        m_nested.Create(kNestedDialog, this);
        return CPymBaseDialog::OnInitDialog();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // The two buttons are bound by different routes. DDX_Control attaches an ordinary CButton
        // and leaves the type as it was, while DDX_PymControl is expected to leave the button
        // owner-drawn.
        DDX_Control(pDX, 1005, m_bound);
        DDX_PymControl(pDX, 1006, m_shade);
    }
};

// Counts help commands and notes whether a modal loop was running at the time. That is how the
// ShowDialog test learns that the posted notice really started a loop.
class CHelpDialog : public CPymBaseDialog {
public:
    explicit CHelpDialog(UINT id = kHelpDialog) : CPymBaseDialog(id, nullptr) {}
    void NoAnimation() { m_showState = kNoAnimation; }
    int helpButtons = 0;
    bool loopSeenByHelp = false;

protected:
    // The help command asks the dialog to end with OK, as an owner would.
    void OnHelpButton() override
    {
        ++helpButtons;
        // WF_MODALLOOP is set for as long as the window's modal loop runs, so it has to be read
        // here, before the next line asks that loop to end.
        loopSeenByHelp = (m_nFlags & WF_MODALLOOP) != 0;
        ShowDialog(273);
    }
};

// A modeless instance that tells when it is gone.
class CModelessDialog : public CPymBaseDialog {
public:
    CModelessDialog(CModelessDialog** owner, bool* deleted) : CPymBaseDialog(kHelpDialog, nullptr), m_deleted(deleted)
    {
        // The dialog receives the address of its owner's pointer, not a copy, so that it can set
        // that pointer to null when it goes away.
        SetOwnerLink(owner);
    }
    // The flag lives in the test, because the object itself can no longer be asked once it has
    // been deleted.
    ~CModelessDialog() override { *m_deleted = true; }
    BOOL CreateModeless() override
    {
        // The template has no WS_VISIBLE, so the window stays hidden until it is shown explicitly,
        // and that happens only if creation succeeded.
        const BOOL made = Create(kHelpDialog, nullptr);
        if (made)
            AnimatedShowWindow(SW_SHOW);
        return made;
    }
    int cancelHooks = 0;

protected:
    void OnBeforeCancel() override { ++cancelHooks; }

private:
    bool* m_deleted;
};

// Masking drops flags such as BS_FLAT and BS_NOTIFY. BS_PUSHBUTTON is 0 and cannot be tested as a
// bit, so callers compare the whole value.
DWORD ButtonType(HWND button) { return static_cast<DWORD>(::GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK; }

class PymBaseDialogTest : public UiTest {
protected:
    // The nested template must be registered along with the outer one, since CSkinDialog creates
    // the nested dialog while it is being initialised itself.
    void SetUp() override
    {
        UiTest::SetUp();
        controls_test::UseTemplate(kSkinTemplate);
        controls_test::UseTemplate(kNestedTemplate);
        controls_test::UseTemplate(kHelpTemplate);
    }
    void TearDown() override
    {
        ShowDataTip(0, 0, "", "", 0, nullptr, TRUE);
        UiTest::TearDown();
    }
};

TEST_F(PymBaseDialogTest, OnlyPlainPushButtonsWithoutObjectsAreSkinned)
{
    CSkinDialog dialog;
    size_t skinned = 0;
    std::map<int, DWORD> types;
    // The flags expected to end false start as true and the other way round, so a callback that
    // was skipped shows up as a failure.
    bool okInMap = false, boundInMap = true, shadeInMap = true, nestedSkinned = true;
    std::string picture;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        skinned = dialog.GetSkinMap().GetCount();
        for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1, 2})
            types[id] = ButtonType(d.Item(id));
        okInMap = dialog.GetSkinMap().Lookup(d.Item(IDOK)) != nullptr;
        boundInMap = dialog.GetSkinMap().Lookup(d.Item(1005)) != nullptr;
        shadeInMap = dialog.GetSkinMap().Lookup(d.Item(1006)) != nullptr;
        // GetDlgItem searches direct children only, so the inner button has to be looked up
        // through the nested dialog's window.
        HWND inner = ::GetDlgItem(dialog.m_nested.m_hWnd, 1101);
        nestedSkinned = ButtonType(inner) == BS_OWNERDRAW;
        picture = controls_test::SavePicture(d.hwnd(), "skinned-dialog.png");
        // The skinned OK button: a black frame, the face inside.
        const auto grab = d.Grab();
        RECT ok{};
        ::GetWindowRect(d.Item(IDOK), &ok);
        RECT win{};
        ::GetWindowRect(d.hwnd(), &win);
        // Screen positions are turned into positions in the grabbed window. One sample lies on the
        // left edge of the button, the other three pixels inside it, past the frame.
        const int x = ok.left - win.left, y = ok.top - win.top;
        EXPECT_EQ(grab.at(x, y + 5), RGB(0, 0, 0)) << "frame of the skinned button";
        EXPECT_EQ(grab.at(x + 3, y + 3), ::GetSysColor(COLOR_BTNFACE)) << "face of an unfocused skinned button";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(picture.empty());
    // Of the nine buttons, the check box, radio button, group box, owner-drawn, flat and two bound
    // ones drop out, which leaves two. Button 1004 was owner-drawn from the start, so its type
    // says nothing and this count is what covers it.
    EXPECT_EQ(skinned, 2u) << "OK and Cancel only";
    EXPECT_TRUE(okInMap);
    EXPECT_EQ(types[1], BS_OWNERDRAW);
    EXPECT_EQ(types[2], BS_OWNERDRAW);
    EXPECT_EQ(types[1001], BS_AUTOCHECKBOX);
    EXPECT_EQ(types[1002], BS_AUTORADIOBUTTON);
    EXPECT_EQ(types[1003], BS_GROUPBOX);
    EXPECT_EQ(types[1005], BS_PUSHBUTTON) << "a button bound to another class stays as it is";
    EXPECT_FALSE(boundInMap);
    EXPECT_EQ(types[1006], BS_OWNERDRAW) << "DDX_PymControl attaches a shade button owner-drawn";
    EXPECT_FALSE(shadeInMap);
    // BS_FLAT lies outside the type mask, so an untouched flat button still reads as a plain push
    // button.
    EXPECT_EQ(types[1007], BS_PUSHBUTTON) << "flat buttons are left alone";
    EXPECT_FALSE(nestedSkinned) << "a nested dialog keeps its buttons";
    EXPECT_TRUE(dialog.GetSkinMap().IsEmpty()) << "the buttons are released when the window goes";
}

TEST_F(PymBaseDialogTest, EnterAndEscapeEndTheOwnModalLoop)
{
    struct Case {
        const char* name;
        UINT key;
        INT_PTR expected;
    };
    const Case cases[] = {{"Enter presses the default button", VK_RETURN, IDOK}, {"Escape cancels", VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        // A new dialog and a new callback for each key, because a callback serves just the next
        // dialog that opens.
        CSkinDialog dialog;
        tidemark::testing::OnNextDialog([&](DialogDriver& d) { d.Key(c.key); });
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.name;
    }
}

TEST_F(PymBaseDialogTest, FunctionKeyOneIsSwallowed)
{
    CHelpDialog dialog;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        // The message is handed straight to the filter, without passing through the queue. TRUE
        // means handled, so a message loop would not dispatch it any further.
        MSG f1{d.hwnd(), WM_KEYF1, 0, 0, 0, {}};
        EXPECT_TRUE(dialog.PreTranslateMessage(&f1)) << "F1 without Shift does nothing";
        // The swallowed key leaves the dialog open, so it has to be ended explicitly or DoModal
        // would not return.
        d.End(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(PymBaseDialogTest, OpenDataTipAnswersTheHelpKey)
{
    CHelpDialog dialog;
    CString key;
    LRESULT answer = 0;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        // The dialog writes its help key into the string that LPARAM points to and returns that
        // same pointer as its answer. The key joins a program file name and the template id with a
        // hyphen.
        answer = ::SendMessageA(d.hwnd(), tidemark::ui::OpenDataTipMessage(), 0, reinterpret_cast<LPARAM>(&key));
        d.End(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(key, "Tidemark.exe-30952");
    EXPECT_EQ(answer, reinterpret_cast<LRESULT>(&key));
}

TEST_F(PymBaseDialogTest, CaptionHelpShowsTheTextOfTheDialogKeyPinned)
{
    const std::string helpFile = SettingsPath("HelpID.cfg");
    // An entry runs from its key to the next one, so the line break before the second key belongs
    // to the first text. That is why the tip is expected to end in a line break.
    WriteFile(helpFile, "[Tidemark.exe-30952]\r\n委托帮助\r\n[Tidemark.exe-9]other");
    CHelpDialog dialog;
    CString shown;
    bool pinned = false, visible = false;
    std::string picture, captionPicture;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        RECT win{};
        ::GetWindowRect(d.hwnd(), &win);
        captionPicture = testing_support::PicturePath("help-caption.png");
        d.GrabPng(captionPicture);
        {
            // The drawn help button left of the three caption boxes.
            const auto grab = d.Grab();
            // Minimise, maximise and close each take SM_CXSIZE at the right end, followed by a gap
            // of 2 pixels. The help button occupies the next such width to the left.
            const int right = (win.right - win.left) - 3 * ::GetSystemMetrics(SM_CXSIZE) - 2;
            const int left = right - ::GetSystemMetrics(SM_CXSIZE) - 1;
            const int top = ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) - ::GetSystemMetrics(SM_CYSIZE);
            // Counts the pixels that differ from a plain spot of the caption near its left end.
            // More than 30 of the 16 x 14 = 224 must differ, which leaves room for changes in how
            // the button is drawn.
            int marked = 0;
            for (int y = top; y < top + 14; ++y)
                for (int x = left; x < left + 16; ++x)
                    marked += grab.at(x, y) != grab.at(5, top + 7);
            EXPECT_GT(marked, 30) << "the help button is drawn in the caption";
        }
        // 60 pixels left of the right edge, in the caption: the drawn help button.
        ::SendMessageA(d.hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(win.right - 60, win.top + 8));
        // Without a tip the variables keep their empty and false values, and the expectations
        // after DoModal fail instead of a null pointer being used.
        if (CQKDataTip* tip = CQKDataTip::Current()) {
            shown = tip->GetText();
            pinned = tip->IsPinned();
            visible = tip->IsWindowVisible() != FALSE;
            picture = controls_test::SavePicture(tip->m_hWnd, "caption-help-tip.png");
        }
        d.End(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(shown, "委托帮助\r\n");
    EXPECT_TRUE(pinned);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(CQKDataTip::Current(), nullptr) << "the tip hides with the dialog";
}

TEST_F(PymBaseDialogTest, CaptionHelpForAnAbsentKeyAppendsItAndShowsTheDefault)
{
    const std::string helpFile = SettingsPath("HelpID.cfg");
    // This file already ends in a line break, and the added key brings another one in front of it.
    // The expected file therefore has a blank line before the new key.
    WriteFile(helpFile, "[A-1]\r\nfirst\r\n");
    CHelpDialog dialog;
    CString shown;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        ::SendMessageA(d.hwnd(), WM_NCLBUTTONDOWN, HTHELP, MAKELPARAM(10, 10));
        if (CQKDataTip* tip = CQKDataTip::Current())
            shown = tip->GetText();
        d.End(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(shown, "这是什么?");
    EXPECT_EQ(ReadFile(helpFile), "[A-1]\r\nfirst\r\n\r\n[Tidemark.exe-30952]\r\n");
}

TEST_F(PymBaseDialogTest, ClicksOutsideTheHelpBandShowNoHelp)
{
    // With the file gone, a click wrongly taken for help would either show a tip or leave a new
    // file behind, and both are checked.
    RemoveFile(SettingsPath("HelpID.cfg"));
    CHelpDialog dialog;
    // A made-up non-null value that is never dereferenced. It proves that the callback really
    // stored a null pointer.
    CQKDataTip* current = reinterpret_cast<CQKDataTip*>(1);
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        RECT win{};
        ::GetWindowRect(d.hwnd(), &win);
        // 75 and 58 lie just either side of the help button, which the other tests hit at 60 and
        // 74, and 20 is further right among the caption boxes. These clicks do reach the default
        // processing, which may capture the mouse, so the capture is released after each one.
        for (int fromRight : {75, 58, 20}) {
            ::SendMessageA(d.hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(win.right - fromRight, win.top + 8));
            ::ReleaseCapture();
        }
        current = CQKDataTip::Current();
        d.End(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(current, nullptr);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath("HelpID.cfg"))) << "the help file is never created";
}

TEST_F(PymBaseDialogTest, ShowDialogKinds)
{
    // No window yet: a modal run.
    {
        CHelpDialog dialog;
        tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Click(IDOK); });
        // Without a window the call blocks and returns the dialog's result. With an existing
        // window, as in the last block, the same argument returns 0 at once.
        EXPECT_EQ(dialog.ShowDialog(5), IDOK);
    }
    // 7 does nothing; 18 outside a modal loop ends the dialog as Cancel.
    {
        CHelpDialog dialog;
        ASSERT_TRUE(dialog.Create(kHelpDialog, nullptr));
        EXPECT_EQ(dialog.ShowDialog(7), 0);
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
        EXPECT_EQ(dialog.ShowDialog(18), 0);
        // The request to close is recorded in the show state even though no loop is running that
        // could act on it.
        EXPECT_EQ(dialog.GetShowState(), CPymBaseDialog::kCloseRequested);
        dialog.DestroyWindow();
    }
    // 5 shows the dialog and returns at once; the posted notice runs the
    // dialog's own loop until OK ends it.
    {
        CHelpDialog dialog;
        // Set before the window is shown, so that its visibility can be checked right after
        // ShowDialog returns.
        dialog.NoAnimation();
        ASSERT_TRUE(dialog.Create(kHelpDialog, nullptr));
        EXPECT_EQ(dialog.ShowDialog(5), 0);
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_FALSE(dialog.m_nFlags & WF_MODALLOOP) << "ShowDialog returned before the loop";
        ::PostMessageA(dialog.m_hWnd, WM_COMMAND, IDHELP, 0);
        // The notice posted by ShowDialog is ahead of the help command in the queue. Handling it
        // starts the dialog's own loop, which then picks up the help command. OnHelpButton ends
        // that loop with OK, and only then does this call return.
        controls_test::DrainQueue();
        EXPECT_EQ(dialog.helpButtons, 1);
        EXPECT_TRUE(dialog.loopSeenByHelp) << "the posted notice runs the dialog's own loop";
        EXPECT_EQ(dialog.m_nModalResult, IDOK);
        EXPECT_EQ(dialog.GetShowState(), CPymBaseDialog::kCloseRequested);
        EXPECT_FALSE(dialog.m_nFlags & WF_MODALLOOP);
        // 0 only hides the window, so it still has to be destroyed afterwards.
        dialog.ShowDialog(0);
        EXPECT_FALSE(dialog.IsWindowVisible());
        dialog.DestroyWindow();
    }
}

TEST_F(PymBaseDialogTest, ModelessInstanceClearsItsOwnerAndDeletesItself)
{
    CModelessDialog* owned = nullptr;
    bool deleted = false;
    // The object must come from the heap because it deletes itself. Passing the address of the
    // pointer before the assignment is done is fine, as just the address is stored.
    owned = new CModelessDialog(&owned, &deleted);
    ASSERT_TRUE(owned->CreateModeless());
    EXPECT_TRUE(owned->IsWindowVisible());
    ::SendMessageA(owned->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    // From the cancel command on, the object is gone. The nulled pointer is the owner's sign of
    // that, and nothing may be called through it.
    EXPECT_EQ(owned, nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(PymBaseDialogTest, ModelessInstanceWhoseOwnerLetGoEndsAsModal)
{
    CModelessDialog* owned = nullptr;
    bool deleted = false;
    // Here the linked pointer is null and so does not refer to this dialog. Cancelling must then
    // take the ordinary modal way out, because deleting an object that lives on the stack would be
    // fatal.
    CModelessDialog dialog(&owned, &deleted);
    tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Key(VK_ESCAPE); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The hook runs once on this path as well, so cleanup placed in it is not skipped.
    EXPECT_EQ(dialog.cancelHooks, 1);
    EXPECT_FALSE(deleted);
}

}  // namespace
