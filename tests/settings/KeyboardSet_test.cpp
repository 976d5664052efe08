// The keyboard template page, in the system settings sheet: the templates
// of the keyboard folder, the key table of the chosen one, an entry edited
// in "定义键盘" by pressing its key, and OK writing the table back into the
// template, which stays the page style's hot-key template.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/PathMap.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/WinControls.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "settings/SettingsPickers.h"
#include "settings/sheet/KeySet.h"
#include "settings/sheet/KeyboardSet.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "pages/HotKeys.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;
namespace fs = std::filesystem;
using Page = CKeyboardSet;

namespace {

// Drives the keyboard page inside the real settings sheet and checks the outcome in the page's
// list, the template file and the hot-key table. Run opens the sheet on that page and passes a
// script one driver for the page and one for the sheet. The hot-key table is shared by the whole
// program, so tests clear it between writing, showing and rereading a template. A dialog opened
// from the page needs its own script queued before the click that opens it.
CWinApp& App()
{
    static CWinApp app("KeyboardSetTest");
    return app;
}

fs::path KeyboardFolder() { return fs::path(ToNativePath(GetFolderPath(FOLDER_KEYBOARD).GetString())); }

// Reads one cell through the list's text message. The buffer starts as zeros, so a row that does
// not exist reads as an empty text.
std::string Cell(HWND list, int row, int column)
{
    char text[64] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

void SelectRow(HWND list, int row)
{
    LVITEMA state{};
    // The mask names the bits to change and state gives their new values; without the mask the
    // message would change nothing.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

// Passes null for the two templates of the style that are not wanted and returns the hot-key one.
std::string HotKeyTemplate()
{
    CString hotKeys;
    GetPublicData()->LoadStyleTemplates(nullptr, nullptr, &hotKeys);
    return hotKeys.GetString();
}

class KeyboardSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        InstallSettingsPickers();
        fs::remove_all(KeyboardFolder());
        fs::create_directories(KeyboardFolder());
        // The style file has to be complete before LoadWindowStyle reads it. The unnamed stream
        // closes at the end of the statement, which sees to that.
        std::ofstream(ToNativePath(GetWindowStylePath().GetString()), std::ios::binary)
            << "[页面风格]\n当前风格=键盘测试\n[键盘测试]\n风格ID=6\n";
        GetPublicData()->LoadWindowStyle();
        ClearHotKeys();
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        ClearHotKeys();
        fs::remove_all(KeyboardFolder());
        fs::remove(ToNativePath(GetWindowStylePath().GetString()));
        // Takes back the page makers that InstallSettingsPickers registered, so that later tests
        // do not inherit them.
        for (UINT id : SystemSettingsPageIds())
            SetSystemSettingsPageMaker(id, nullptr);
    }
    // Does not return until the sheet is closed, so each script has to end with a click on the
    // sheet's OK or Cancel.
    static void Run(const std::function<void(tt::DialogDriver& page, tt::DialogDriver& sheet)>& script)
    {
        tt::OnNextDialog([&](tt::DialogDriver& sheet) {
            CSystemSetProSheet* running = GetRunningSystemSettings();
            running->SetActivePageById(SETTINGS_PAGE_KEYS);
            // Taken after the page is made active, since the driver needs the window handle of the
            // page now showing.
            tt::DialogDriver page(running->GetActivePage()->m_hWnd);
            script(page, sheet);
        });
        ShowSystemSettings(nullptr, SETTINGS_PAGE_KEYS);
    }
    static std::string TemplateFile(const char* name) { return (GetFolderPath(FOLDER_KEYBOARD) + name).GetString(); }
};

TEST_F(KeyboardSetTest, AChosenTemplateIsShownEditedByItsKeysAndSavedOnOk)
{
    // A template whose first entry (成交明细) is Ctrl+F5, "cjmx".
    FillHotKeyList(nullptr);
    HotKeyActions()[0]->hotKey = ParseHotKeyText("Ctrl+F5");
    HotKeyActions()[0]->word = "cjmx";
    // A last argument of 0 writes the table to the file and 1 reads it back. The table is cleared
    // afterwards, so what the page shows must come from the file.
    ASSERT_EQ(HotKeyLoadSave(TemplateFile("甲").c_str(), 0), 1);
    ClearHotKeys();

    std::string keyText, firstBefore, firstKey, firstWord, secondKey, secondWord, plainF5, altAlone, caption;
    int combo = 0;
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        const HWND list = p.Item(Page::kList);
        combo = static_cast<int>(::SendMessage(p.Item(Page::kCombo), CB_GETCOUNT, 0, 0));
        // Read before the selection, to show that the table has no keys until a template is
        // chosen.
        firstBefore = Cell(list, 0, 1);
        p.Select(Page::kCombo, 0);
        firstKey = Cell(list, 0, 1);
        firstWord = Cell(list, 0, 2);
        SelectRow(list, 1);
        // The keys go through the dialog's own message loop, a step at a
        // time, with the modifiers held as a person holds them.
        tt::OnNextDialog([&](tt::DialogDriver& keys) {
            caption = keys.Text(CKeySet::kCaption);
            const HWND edit = keys.Item(CKeySet::kKeyEdit);
            ::SetFocus(edit);
            tt::Key(edit, VK_F5);
            // Each stage reads its result in a later step, once the message loop has delivered the
            // keys. The edit's handle is copied because the enclosing script has ended by then.
            keys.Then([&, edit](tt::DialogDriver& keys) {
                plainF5 = keys.Text(CKeySet::kKeyEdit);
                tt::KeyDown(edit, VK_MENU, {.alt = true});
                tt::KeyDown(edit, VK_F5, {.alt = true});
                keys.Then([&, edit](tt::DialogDriver& keys) {
                    // The Alt combination is released completely before the next one starts, or
                    // Alt would still be held during Ctrl+Shift+F5.
                    tt::KeyUp(edit, VK_F5, {.alt = true});
                    tt::KeyUp(edit, VK_MENU);
                    altAlone = keys.Text(CKeySet::kKeyEdit);
                    tt::KeyDown(edit, VK_CONTROL, {.control = true});
                    tt::KeyDown(edit, VK_SHIFT, {.shift = true, .control = true});
                    tt::KeyDown(edit, VK_F5, {.shift = true, .control = true});
                    keys.Then([&, edit](tt::DialogDriver& keys) {
                        tt::KeyUp(edit, VK_F5, {.shift = true, .control = true});
                        // Each release names the modifiers still down at that moment: Ctrl remains
                        // when Shift goes up, and nothing remains after Ctrl.
                        tt::KeyUp(edit, VK_SHIFT, {.control = true});
                        tt::KeyUp(edit, VK_CONTROL);
                        keyText = keys.Text(CKeySet::kKeyEdit);
                        keys.SetText(CKeySet::kWordEdit, "fjb");
                        keys.Click(IDOK);
                    });
                });
            });
        });
        // The key dialog is modal, so its whole script above has run when this click returns and
        // the row can be read at once.
        p.Click(Page::kEdit);
        secondKey = Cell(list, 1, 1);
        secondWord = Cell(list, 1, 2);
        sheet.GrabPng(testing_support::PicturePath("keyboard-page.png"));
        sheet.Click(IDOK);
    });
    EXPECT_EQ(combo, 1);
    EXPECT_EQ(firstBefore, "") << "the table before a template is chosen";
    EXPECT_EQ(firstKey, "Ctrl+F5");
    EXPECT_EQ(firstWord, "cjmx");
    EXPECT_EQ(caption, "分价表");
    EXPECT_EQ(plainF5, "") << "F5 alone types nothing";
    EXPECT_EQ(altAlone, "") << "Alt alone makes no key text";
    EXPECT_EQ(keyText, "Ctrl+Shift+F5");
    EXPECT_EQ(secondKey, "Ctrl+Shift+F5");
    EXPECT_EQ(secondWord, "fjb");
    EXPECT_EQ(HotKeyTemplate(), "甲");
    // The bound action is given by its position in the table: 1 is the second entry, the row
    // edited above.
    EXPECT_EQ(HotKeyBoundAction(VK_F5, HOTKEY_CTRL | HOTKEY_SHIFT), 1) << "OK commits the entry";

    ClearHotKeys();
    ASSERT_EQ(HotKeyLoadSave(TemplateFile("甲").c_str(), 1), 1);
    ASSERT_GE(HotKeyActions().size(), 2u);
    EXPECT_EQ(HotKeyToText(HotKeyActions()[1]->hotKey), CString("Ctrl+Shift+F5"));
    EXPECT_EQ(HotKeyActions()[1]->word, CString("fjb"));
    // The first entry was not edited and must come through the rewriting of the template
    // unchanged.
    EXPECT_EQ(HotKeyToText(HotKeyActions()[0]->hotKey), CString("Ctrl+F5"));
}

TEST_F(KeyboardSetTest, WithoutTemplatesOkAsksForANameAndAnEmptyAnswerSavesNothing)
{
    bool asked = false;
    Run([&](tt::DialogDriver&, tt::DialogDriver& sheet) {
        // Queued ahead of the click, because OK itself opens the name prompt and waits for it.
        tt::OnNextDialog([&](tt::DialogDriver& input) {
            asked = true;
            input.Click(IDCANCEL);
        });
        sheet.Click(IDOK);
    });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(fs::is_empty(KeyboardFolder()));
    EXPECT_EQ(HotKeyTemplate(), "");
}

TEST_F(KeyboardSetTest, ANameReachingOutsideTheFolderIsNoTemplate)
{
    Run([&](tt::DialogDriver& p, tt::DialogDriver& sheet) {
        tt::OnNextDialog([](tt::DialogDriver& input) {
            // Joined to the keyboard folder, this name would put the file beside the folder, which
            // is why the parent is checked as well below.
            input.SetText(10246, "../键盘");
            input.Click(IDOK);
        });
        p.Click(Page::kSaveAs);
        // Cancel ends the sheet without OK's own saving, so a file found afterwards could only
        // come from the save-as step.
        sheet.Click(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(KeyboardFolder().parent_path() / "键盘"));
    EXPECT_TRUE(fs::is_empty(KeyboardFolder()));
}

}  // namespace
