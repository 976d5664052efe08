// The system settings sheet run as the menus run it: the page it opens on,
// pages added by other parts of the program, and the parameter pages'
// controls against the public data's value options.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/WinControls.h"
#include "platform/base/FileSystem.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "settings/SettingsPickers.h"
#include "settings/sheet/SysParamPage.h"
#include "settings/sheet/SystemSetProSheet.h"
#include "tests/grid/GridTestSupport.h"

namespace tt = tidemark::testing;

namespace {

// A page of another part of the program: a template of its own.
class StandInPage : public CPropertyPage {
public:
    explicit StandInPage(UINT id) : CPropertyPage(id) {}
};

// Each test starts from default options and a profile file of its own. The options are shared
// through GetPublicData(), so what one test stores would otherwise reach the next one.
class SystemSetProSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        m_profile = (GetFolderPath(FOLDER_SETTING) + "SysParamTest.ini").GetString();
        m_app = std::make_unique<grid_test::ScopedProfileApp>(m_profile);
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        // Only the stand-ins a test put in: the sheet's own pages stay for the next test.
        for (UINT id : {SETTINGS_PAGE_COLORS, SETTINGS_PAGE_COMBINATIONS})
            SetSystemSettingsPageMaker(id, nullptr);
        // Options stored by the test go back to their defaults here, because the public data
        // outlives the fixture.
        GetPublicData()->RestoreDefaults();
        // The application object built on this profile goes first, and only then is the file
        // deleted.
        m_app.reset();
        ::DeleteFileA(m_profile.c_str());
    }

    // The sheet opened at the page; the script sees the active page.
    static CString OpenAt(UINT page, const std::function<void(tt::DialogDriver&, HWND page)>& script)
    {
        CString title;
        // The hook is queued before ShowSystemSettings because that call returns only when the
        // sheet has closed. The script runs inside it, so it may fill the caller's locals by
        // reference, and it must end by clicking OK or Cancel.
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            CPropertyPage* active = GetRunningSystemSettings()->GetActivePage();
            title = active->GetTitle();
            // The script gets both windows: the driver speaks for the sheet with its OK and
            // Cancel, while GetDlgItem needs the page's own handle, since it looks only at direct
            // children.
            script(d, active->m_hWnd);
        });
        ShowSystemSettings(nullptr, page);
        return title;
    }
    // An option is looked up by the id of the control that edits it. The result is used unchecked,
    // so the id must belong to an existing item.
    static CString Option(uint32_t control) { return GetPublicData()->FindOptionItem(control)->m_strValue; }
    static std::string Text(HWND page, int id)
    {
        // Zeroed, so a missing control reads as an empty text; anything past 63 characters is cut.
        char text[64] = {};
        ::GetWindowTextA(::GetDlgItem(page, id), text, sizeof text);
        return text;
    }

    // Kept for TearDown, which deletes the file after the application object is gone.
    std::string m_profile;
    std::unique_ptr<grid_test::ScopedProfileApp> m_app;
};

TEST_F(SystemSetProSheetTest, TheStartPageIsAnIndexOrAPageIdAndAnUnknownIdOpensTheFirstPage)
{
    // Pages of other parts take their fixed places in the sheet.
    SetSystemSettingsPageMaker(SETTINGS_PAGE_COLORS, [] { return new StandInPage(10102); });
    SetSystemSettingsPageMaker(SETTINGS_PAGE_COMBINATIONS, [] { return new StandInPage(294); });
    // 10021 is no page's id, so the first page opens. 2 is an index counted from zero, so it means
    // the third record.
    const struct {
        UINT start;
        UINT expectedId;
    } cases[] = {{SETTINGS_PAGE_COMBINATIONS, SETTINGS_PAGE_COMBINATIONS}, {10021, SETTINGS_PAGE_COLORS},
                 {2, SETTINGS_PAGE_ADVANCED}, {SETTINGS_PAGE_PARAMS, SETTINGS_PAGE_PARAMS}};
    for (const auto& c : cases) {
        // No page has the id 0, so an active page missing from the records fails the check below.
        UINT shown = 0;
        std::vector<uint32_t> ids;
        OpenAt(c.start, [&](tt::DialogDriver& d, HWND) {
            CSystemSetProSheet* sheet = GetRunningSystemSettings();
            for (const SettingsPageRecord& record : sheet->GetPageRecords()) {
                // The records' order is the order of the pages in the sheet; the active one is
                // found by comparing page pointers.
                ids.push_back(record.pageId);
                if (record.page == sheet->GetActivePage())
                    shown = record.pageId;
            }
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(shown, c.expectedId) << c.start;
        EXPECT_EQ(ids, (std::vector<uint32_t>{130, 294, 10102, 10091}));
    }
}

TEST_F(SystemSetProSheetTest, OutOfRangeEntriesAreStoredAsTheirDefaults)
{
    // A refused entry becomes the option's default, not the nearest limit: 70000 in 26165 is
    // stored as 1, though 30 is accepted there. An empty edit counts as out of range too. The last
    // two rows are in range and are kept as typed.
    const struct {
        int edit;
        const char* typed;
        const char* stored;
    } cases[] = {{26176, "50", "800"}, {26165, "70000", "1"}, {26175, "0", "10"}, {26176, "", "800"},
                 {26176, "1200", "1200"}, {26165, "30", "30"}};
    // The options are not reset between rows, so each sheet opens on what the row before it
    // stored.
    for (const auto& c : cases) {
        OpenAt(SETTINGS_PAGE_PARAMS, [&](tt::DialogDriver& d, HWND page) {
            ::SetWindowTextA(::GetDlgItem(page, c.edit), c.typed);
            d.Click(IDOK);
        });
        EXPECT_STREQ(Option(c.edit).GetString(), c.stored) << c.edit << " " << c.typed;
    }
}

TEST_F(SystemSetProSheetTest, TheHotKeyShowsCtrlF11AndReadsBackAsItsNumber)
{
    DWORD shown = 0;
    OpenAt(SETTINGS_PAGE_PARAMS, [&](tt::DialogDriver& d, HWND page) {
        // Read before the new key is set, so this is the default option as the page shows it. The
        // control returns the key in the low byte and the modifiers in the high byte.
        shown = static_cast<DWORD>(::SendMessage(::GetDlgItem(page, 26228), HKM_GETHOTKEY, 0, 0));
        ::SendMessage(::GetDlgItem(page, 26228), HKM_SETHOTKEY, MAKEWORD(VK_F9, HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
        d.Click(IDOK);
    });
    EXPECT_EQ(LOBYTE(shown), VK_F11);
    EXPECT_EQ(HIBYTE(shown), HOTKEYF_CONTROL);
    // The control's word and the stored number place the modifiers differently. Ctrl is 2 and Alt
    // is 4, so the control holds 0x0678, while the option holds 6 * 65536 + 120 = 393336.
    EXPECT_STREQ(Option(26228).GetString(), "393336") << "(Ctrl|Alt) << 16 | F9";
}

TEST_F(SystemSetProSheetTest, AComboSelectsTheStoredItemAndStaysEmptyForAnUnknownOne)
{
    // Put into the option directly, since the combo offers no such item to choose.
    GetPublicData()->FindOptionItem(26189)->m_strValue = "9,不存在";
    OpenAt(SETTINGS_PAGE_PARAMS, [&](tt::DialogDriver& d, HWND page) {
        EXPECT_EQ(Text(page, 26188), "4,无表格线");
        // The selection counts from zero, so the item whose text begins with 4 is number 3.
        EXPECT_EQ(::SendMessage(::GetDlgItem(page, 26188), CB_GETCURSEL, 0, 0), 3);
        EXPECT_EQ(::SendMessage(::GetDlgItem(page, 26189), CB_GETCURSEL, 0, 0), CB_ERR);
        d.Select(26187, 0);
        d.Click(IDOK);
    });
    // The option takes the text of the chosen item, not its index.
    EXPECT_STREQ(Option(26187).GetString(), "1*2");
}

TEST_F(SystemSetProSheetTest, TheAdvancedPageWritesTheDaysIntoTheProfileAndCancelPutsNothingBack)
{
    OpenAt(SETTINGS_PAGE_ADVANCED, [&](tt::DialogDriver& d, HWND page) {
        EXPECT_EQ(Text(page, 26170), "10");
        ::SetWindowTextA(::GetDlgItem(page, 26170), "25");
        ::SendMessage(::GetDlgItem(page, 26209), BM_SETCHECK, BST_UNCHECKED, 0);
        d.Click(IDOK);
    });
    EXPECT_STREQ(Option(26170).GetString(), "25");
    EXPECT_STREQ(Option(26209).GetString(), "0");
    // The fallback of 0 differs from 25, so a key that was never written would show.
    EXPECT_EQ(AfxGetApp()->GetProfileInt("多日线天数", "多日线天数", 0), 25);
    // The second sheet starts from the stored 25. The 40 typed into it is dropped by Cancel, which
    // leaves the option as the first OK set it.
    OpenAt(SETTINGS_PAGE_ADVANCED, [&](tt::DialogDriver& d, HWND page) {
        EXPECT_EQ(Text(page, 26170), "25");
        ::SetWindowTextA(::GetDlgItem(page, 26170), "40");
        d.Click(IDCANCEL);
    });
    EXPECT_STREQ(Option(26170).GetString(), "25");
}

// Ctrl+Tab pressed in a page's first control, as a person presses it: the
// next page shows, from every page, around to the first again.
TEST_F(SystemSetProSheetTest, CtrlTabMovesToTheNextPageFromInsideEveryPage)
{
    InstallSettingsPickers();
    // Entry i of from is the page a press was made on, and entry i of reached is the page found
    // after it. The second is filled one step later than the first.
    std::vector<UINT> reached, from;
    size_t pages = 0;
    // Each press is judged once the sheet's loop has handled it.
    std::function<void(tt::DialogDriver&)> step = [&](tt::DialogDriver& d) {
        CSystemSetProSheet* sheet = GetRunningSystemSettings();
        const auto active = [sheet] {
            for (const SettingsPageRecord& record : sheet->GetPageRecords())
                if (record.page == sheet->GetActivePage())
                    return record.pageId;
            return uint32_t{0};
        };
        // On the first run nothing has been pressed yet, so there is no result to record.
        if (!from.empty())
            reached.push_back(active());
        HWND first = ::GetNextDlgTabItem(sheet->GetActivePage()->m_hWnd, nullptr, FALSE);
        // With four pages the fifth run ends the test: it records the fourth press and closes the
        // sheet. A page without a control ends it early, as there is nothing to press in.
        if (from.size() == pages || !first) {
            EXPECT_TRUE(first) << "page " << active() << " has no control";
            d.Click(IDCANCEL);
            return;
        }
        from.push_back(active());
        ::SetFocus(first);
        tt::Key(first, VK_TAB);
        // The focus is asked for again because the plain Tab before may have moved it; the first
        // control serves when no window has the focus.
        tt::Key(::GetFocus() ? ::GetFocus() : first, VK_TAB, {.control = true});
        // The step queues itself again instead of looping, so that the sheet's message loop can
        // handle the keys in between.
        d.Then(step);
    };
    OpenAt(SETTINGS_PAGE_COLORS, [&](tt::DialogDriver& d, HWND) {
        pages = GetRunningSystemSettings()->GetPageRecords().size();
        step(d);
    });
    ASSERT_GT(pages, 1u);
    // The expected pages are the starting pages turned by one: A B C D gives B C D A.
    std::vector<UINT> expected(from.begin() + 1, from.end());
    expected.push_back(from.front());
    EXPECT_EQ(reached, expected) << "each page's next, the last one's being the first";
}

TEST_F(SystemSetProSheetTest, AnOptionValueMatchesOnItsFirstCharacter)
{
    COptionItem option;
    const struct {
        const char* value;
        const char* text;
        bool matches;
    } cases[] = {{"1", "1", true}, {"10", "1", true}, {"0", "1", false}, {"", "1", false}, {"1", "", false}};
    // Only the first characters are compared, so "10" matches "1". An empty text on either side
    // matches nothing.
    for (const auto& c : cases) {
        option.m_strValue = c.value;
        EXPECT_EQ(OptionValueMatches(&option, c.text), c.matches) << c.value << "/" << c.text;
    }
}

}  // namespace
