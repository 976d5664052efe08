// Page-tab clicks on the main frame: selecting activates the tab's page and
// has it request its cells, the strip's close button closes a page but never
// the last, a tab whose page cannot be opened goes, the right-click menu
// follows the current work area, and the program's close closes every page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Profile.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "tests/support/MessageLoop.h"
#include "tests/shell/ShellTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "pages/TabManagerWnd.h"
#include "shell/FrameOptions.h"

namespace {

class CCountingPage : public CPageFrameBase {
public:
    int requests = 0;
    std::vector<UINT> commands;
    // Only counts. The base class is not called, so no real request goes out.
    void RequestAllCells() override { ++requests; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Recorded first and then passed on, so the frame's own handling of the command still
        // runs, as the page settings test needs.
        commands.push_back(LOWORD(wParam));
        return CPageFrameBase::OnCommand(wParam, lParam);
    }
};

class PageTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_manager = new CTabManagerWnd;
        SetTabManager(m_manager);
        ASSERT_TRUE(m_manager->Attach(m_frame, TRUE));
        m_strip = m_manager->GetStrip();
        ASSERT_NE(m_strip, nullptr);
        m_first = OpenPage("自选股");
        m_second = OpenPage("大盘");
        // The strip is emptied and filled by hand so that the tests can rely on fixed indexes: 0
        // is m_first, 1 is m_second, 2 is a tab without a page.
        m_strip->DeleteAllItems();
        // The tab's parameter holds its page's window handle. The third tab below gets 0, and its
        // text names no page that was opened.
        m_strip->InsertItem(TCIF_TEXT | TCIF_PARAM, 0, "自选股", -1, reinterpret_cast<LPARAM>(m_first->m_hWnd));
        m_strip->InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "大盘", -1, reinterpret_cast<LPARAM>(m_second->m_hWnd));
        m_strip->InsertItem(TCIF_TEXT | TCIF_PARAM, 2, "无此页面", -1, 0);
    }
    void TearDown() override
    {
        // A test may have removed the manager already, or the program's close may have taken it,
        // and both set m_manager to null. Otherwise it is detached and uninstalled before it is
        // deleted, so that no pointer to it stays behind.
        if (m_manager && GetTabManager() == m_manager) {
            m_manager->Detach();
            SetTabManager(nullptr);
            delete m_manager;
        }
        shell_test::DestroyMainFrame(m_frame);
        // The closing flags and the current work area belong to the whole program and outlast the
        // frame. Without the reset, the test that closes the program would change how later tests
        // run.
        SetMainFrameClosing(0);
        CPageFrameBase::SetProgramClosing(FALSE);
        SetCurrentWorkArea("");
        tidemark::testing::ClearPendingHooks();
    }

    // Leaves the new page active, so after SetUp the active page is m_second. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    CCountingPage* OpenPage(const char* title)
    {
        auto* page = new CCountingPage;
        EXPECT_TRUE(page->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                 m_frame));
        m_frame->MDIActivate(page);
        return page;
    }

    // Sends the main frame the strip's change message and returns the frame's answer. The notice
    // may live on the stack because SendMessage does not return before it is handled.
    LRESULT Click(WPARAM tab, int code)
    {
        CoolTabNotify notify{code, m_strip};
        return m_frame->SendMessage(CoolTabChangeMessage(), tab, reinterpret_cast<LPARAM>(&notify));
    }
    LRESULT RightClick(WPARAM tab, int previous)
    {
        // Here the notice's first field carries the tab selected before the click, not a code.
        // When it equals the tab, as in most menu tests, no selection has to come first.
        CoolTabNotify notify{previous, m_strip};
        return m_frame->SendMessage(CoolTabRightUpMessage(), tab, reinterpret_cast<LPARAM>(&notify));
    }

    CMainFrame* m_frame = nullptr;
    CTabManagerWnd* m_manager = nullptr;
    CPymCoolTab* m_strip = nullptr;
    CCountingPage* m_first = nullptr;
    CCountingPage* m_second = nullptr;
};

TEST_F(PageTabsTest, SelectingATabActivatesItsPageAndRequestsItsCells)
{
    struct Case {
        const char* name;
        int code;
        LRESULT result;
        bool activates;
    };
    // The hover row is the counter-example: a code that is neither select nor double-click is
    // answered with 0, and the page stays as it is.
    const Case cases[] = {
        {"click", kCoolTabSelect, 1, true},
        {"double-click", kCoolTabDoubleClick, 1, true},
        {"hover", -6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the other page active and the count at zero. Otherwise the
        // activation left by the case before would hide a click that does nothing.
        m_frame->MDIActivate(m_second);
        m_first->requests = 0;
        EXPECT_EQ(Click(0, c.code), c.result);
        EXPECT_EQ(m_frame->MDIGetActive() == m_first, c.activates);
        EXPECT_EQ(m_first->requests, c.activates ? 1 : 0);
    }
    // No tab: the active page is the one acted on.
    m_second->requests = 0;
    // With no tab given, the active page stays active and still gets one request, so this click
    // works as a refresh.
    EXPECT_EQ(Click(static_cast<WPARAM>(-1), kCoolTabSelect), 1);
    EXPECT_EQ(m_frame->MDIGetActive(), m_second);
    EXPECT_EQ(m_second->requests, 1);
    // A tab index the strip does not have does nothing.
    EXPECT_EQ(Click(9, kCoolTabSelect), 0);
}

TEST_F(PageTabsTest, FixedItemsAndAMissingStripAnswerWithoutActing)
{
    // For the codes -3 and -5 the WPARAM is a pointer to a strip item, not a tab index. An item
    // with id 0x2000 is answered with 1 and one with id 7 with 0. A null pointer, as in Click(0,
    // -3), also gives 0.
    CoolTabItem inert;
    inert.id = 0x2000;
    CoolTabItem other;
    other.id = 7;
    EXPECT_EQ(Click(reinterpret_cast<WPARAM>(&inert), -3), 1);
    EXPECT_EQ(Click(reinterpret_cast<WPARAM>(&inert), -5), 1);
    EXPECT_EQ(Click(reinterpret_cast<WPARAM>(&other), -3), 0);
    EXPECT_EQ(Click(0, -3), 0);
    EXPECT_EQ(m_frame->MDIGetActive(), m_second);

    // From here the strip's notices arrive with no manager installed. Setting m_manager to null
    // keeps TearDown from deleting it a second time.
    m_manager->Detach();
    SetTabManager(nullptr);
    delete m_manager;
    m_manager = nullptr;
    EXPECT_EQ(Click(0, kCoolTabSelect), 0);
    EXPECT_EQ(m_frame->MDIGetActive(), m_second);
}

TEST_F(PageTabsTest, TheCloseButtonClosesAPageButNeverTheLast)
{
    // Two pages: the closed one is hidden and the other becomes active.
    EXPECT_EQ(Click(1, -8), 1);
    // The page is hidden, not destroyed, so m_second is still valid here and can be destroyed
    // below.
    EXPECT_FALSE(m_second->IsWindowVisible());
    EXPECT_EQ(m_frame->MDIGetActive(), m_first);

    // Destroying the hidden page brings the count down to one. The pointer is cleared because the
    // page object goes with its window.
    m_second->DestroyWindow();
    m_second = nullptr;
    ASSERT_EQ(CPageFrameBase::CountFrames(), 1);
    // The same close code is refused with 0 now that one page is left, and that page stays visible
    // and active.
    EXPECT_EQ(Click(0, -8), 0);
    EXPECT_TRUE(m_first->IsWindowVisible());
    EXPECT_EQ(m_frame->MDIGetActive(), m_first);
}

TEST_F(PageTabsTest, ATabWhosePageCannotBeOpenedIsRemovedAfterTheMessage)
{
    tidemark::testing::MessageBoxSeen seen;
    // The answer has to be set up before the click, because the message box is modal and opens
    // inside the Click call.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    EXPECT_EQ(Click(2, kCoolTabSelect), 0);
    EXPECT_EQ(seen.text, " 抱歉！ \"无此页面\" 页面不存在或已经损坏,请重新建立。");
    // Two of the three tabs remain. The tab goes within the same click, once the box has been
    // answered.
    EXPECT_EQ(m_strip->GetItemCount(), 2);
    EXPECT_EQ(m_strip->FindItem("无此页面"), -1);
    EXPECT_EQ(m_manager->m_bBusy, 0);
}

// Lists the ids by position. A separator has id 0, which is the 0 in the expected lists.
std::vector<UINT> MenuIds(HMENU menu)
{
    std::vector<UINT> ids;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i)
        ids.push_back(::GetMenuItemID(menu, i));
    return ids;
}

TEST_F(PageTabsTest, ThePageMenuFollowsTheCurrentWorkArea)
{
    const std::string area = "看盘区";
    ::WritePrivateProfileStringA(area.c_str(), nullptr, nullptr, GetWindowTabIniPath().GetString());
    ::WritePrivateProfileStringA(area.c_str(), "自选股", "1", GetWindowTabIniPath().GetString());
    struct Case {
        const char* name;
        const char* workArea;
        int tab;
        std::vector<UINT> ids;
    };
    // The first entry depends on the area: 1 when the area's section lists the page, 100 when it
    // does not, and neither without a current area. Only 自选股 was written to the section, so tab 0
    // is in it and tab 1 is not.
    const Case cases[] = {
        {"no work area", "", 0, {40505, 0, 2}},
        {"page in the work area", area.c_str(), 0, {1, 40505, 0, 2}},
        {"page not in the work area", area.c_str(), 1, {100, 40505, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentWorkArea(c.workArea);
        std::vector<UINT> shown;
        // Returning 0 means nothing was chosen, so the menu can be inspected without running a
        // command.
        tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) {
            shown = MenuIds(menu);
            return 0u;
        });
        RightClick(static_cast<WPARAM>(c.tab), c.tab);
        EXPECT_EQ(shown, c.ids);
    }
    ::WritePrivateProfileStringA(area.c_str(), nullptr, nullptr, GetWindowTabIniPath().GetString());
}

TEST_F(PageTabsTest, RightClickingAnotherTabSelectsItBeforeItsMenu)
{
    m_frame->MDIActivate(m_second);
    tidemark::testing::PickNextPopupMenuItem(40505);
    // The clicked tab 0 differs from the earlier tab 1, so the frame must select 0 before the menu
    // opens. The command picked then reaches m_first, which has also had one request.
    RightClick(0, 1);
    EXPECT_EQ(m_frame->MDIGetActive(), m_first);
    EXPECT_EQ(m_first->requests, 1);
    EXPECT_EQ(m_first->commands, std::vector<UINT>{40505});
}

TEST_F(PageTabsTest, ClosingTheProgramClosesEveryPageWithTheClosingFlagSet)
{
    ASSERT_EQ(CPageFrameBase::CountFrames(), 2);
    // Closing asks for confirmation inside the WM_CLOSE call, so the Yes is prepared beforehand.
    tidemark::testing::AnswerNextMessageBox(IDYES);
    // The handle is kept apart because the frame object can no longer be used after the close,
    // while IsWindow may still be asked about the handle.
    HWND main = m_frame->m_hWnd;
    m_frame->SendMessage(WM_CLOSE);
    ASSERT_FALSE(::IsWindow(main));
    // Cleared so that TearDown does not work on a frame that is already gone.
    m_frame = nullptr;
    m_manager = nullptr;  // the close took the page-tab manager with it
    EXPECT_TRUE(CPageFrameBase::IsProgramClosing());
    EXPECT_EQ(CPageFrameBase::CountFrames(), 0);
}

}  // namespace

namespace {

struct MenuEntry {
    UINT id;
    std::string text;
    bool checked;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> MenuEntries(HMENU menu)
{
    std::vector<MenuEntry> entries;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char text[256] = {};
        ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        // Both the text and the state are read by position, because ids do not have to be unique:
        // separators share id 0.
        const bool checked = (::GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0;
        entries.push_back({::GetMenuItemID(menu, i), text, checked});
    }
    return entries;
}

// The work-area file holding exactly the given work areas while the test runs.
class WorkAreaFile {
public:
    // Saves the whole file, empties it and writes each area as a section with one key of the same
    // name, so 短线 becomes [短线] with 短线=短线.
    explicit WorkAreaFile(std::vector<std::string> areas) : m_areas(std::move(areas))
    {
        const std::string path = GetWindowTabIniPath().GetString();
        m_saved = shell_test::ReadFile(path);
        shell_test::WriteFile(path, "");
        for (const std::string& area : m_areas)
            ::WritePrivateProfileStringA(area.c_str(), area.c_str(), area.c_str(), path.c_str());
    }
    // Puts the saved content back when the object leaves scope, which also covers a test that ends
    // early on a failed assertion.
    ~WorkAreaFile() { shell_test::WriteFile(GetWindowTabIniPath().GetString(), m_saved); }

private:
    std::vector<std::string> m_areas;
    std::string m_saved;
};

TEST_F(PageTabsTest, TheEmptyPartOfTheStripOffersTheWorkAreasWithTheCurrentChecked)
{
    WorkAreaFile file({"看盘区", "短线"});
    SetCurrentWorkArea("短线");
    std::vector<MenuEntry> shown;
    tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) {
        shown = MenuEntries(menu);
        return 0u;
    });
    RightClick(static_cast<WPARAM>(kCoolTabEmptyArea), kCoolTabEmptyArea);
    // The areas are numbered from 1 in file order, and the number is both the text's prefix and
    // the command id. The separator shows as id 0 with empty text.
    const std::vector<MenuEntry> expected{
        {1, "1、看盘区", false}, {2, "2、短线", true}, {0, "", false}, {1000, "管理工作区...", false}};
    EXPECT_EQ(shown, expected);
    // Nothing chosen: the pages stay.
    EXPECT_EQ(CPageFrameBase::CountFrames(), 2);

    // Choosing a work area loads it: the open pages close and it becomes current.
    tidemark::testing::PickNextPopupMenuItem(1);
    // Picking 1 loads the first area. Both pages are closed by it, so m_first and m_second must
    // not be used after this call.
    RightClick(static_cast<WPARAM>(kCoolTabEmptyArea), kCoolTabEmptyArea);
    EXPECT_STREQ(GetCurrentWorkArea().GetString(), "看盘区");
    EXPECT_EQ(CPageFrameBase::CountFrames(), 0);
}

TEST_F(PageTabsTest, WithoutWorkAreasTheMenuOffersTheManagerAlone)
{
    WorkAreaFile file({});
    std::vector<CString> entries;
    tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            entries.emplace_back(text);
        }
        return 0u;
    });
    RightClick(static_cast<WPARAM>(kCoolTabEmptyArea), kCoolTabEmptyArea);
    // Separators would be collected too, so a size of one shows that the menu has no leading
    // separator either. The assertion also guards the access to entries[0].
    ASSERT_EQ(entries.size(), 1u) << "the first work area is made in the manager";
    EXPECT_STREQ(entries[0].GetString(), "管理工作区...");
}

}  // namespace

#include "pages/PageSettings.h"

namespace {

// The page dialog's name box and keyboard-wizard field.
constexpr int kPageNameBox = 10269;
constexpr int kPageHotKeyEdit = 10151;
// A page template that needs no layout file to open.
constexpr int kSinglePageTemplate = 26050;

TEST_F(PageTabsTest, PageSettingsRenameTheTabOnlyWhenThePageSettingsTakeTheRename)
{
    const std::string ini = GetPageSettings().GetIniPathText().GetString();
    struct Case {
        const char* name;
        bool recorded;  // the page has a record in the page settings
        const char* newName;
        const char* tabText;
        const char* storedHotKey;  // a rename moves the record; a kept name rewrites its basics
    };
    // In the first case the record moves to 乙 with its old hot key GMJ, not the GMY typed in the
    // dialog. Without a record the tab keeps 甲 although 乙 was typed. With the name kept, the
    // record takes over GMY.
    const Case cases[] = {
        {"recorded page", true, "改名页面乙", "改名页面乙", "GMJ"},
        {"page without a record", false, "改名页面乙", "改名页面甲", ""},
        {"name kept", true, "改名页面甲", "改名页面甲", "GMY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sections are cleared for each case, since a rename leaves its record under 乙, where
        // the next case would find it.
        for (const char* section : {"改名页面甲", "改名页面乙"})
            ::WritePrivateProfileStringA(section, nullptr, nullptr, ini.c_str());
        // The page is shared by the cases and keeps what the dialog wrote into it, so its name,
        // hot key and template are set anew each time.
        m_first->GetPageInfo().m_strName = "改名页面甲";
        m_first->GetPageInfo().m_strHotKey = "GMJ";
        m_first->GetPageInfo().m_nTemplateId = kSinglePageTemplate;
        if (c.recorded) {
            ASSERT_TRUE(GetPageSettings().WritePageBasics(&m_first->GetPageInfo(), TRUE));
        }
        m_strip->SetItemText(0, "改名页面甲");
        std::string caption;
        // Menu choice and dialog script are both set up before the right-click, because the menu,
        // the dialog and the handling of its result all run inside that one call.
        tidemark::testing::PickNextPopupMenuItem(2);
        tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& dialog) {
            caption = dialog.Caption();
            dialog.SetText(kPageNameBox, c.newName);
            dialog.SetText(kPageHotKeyEdit, "GMY");
            dialog.Click(IDOK);
        });
        RightClick(0, 0);
        EXPECT_EQ(caption, "页面属性");
        EXPECT_STREQ(m_strip->GetItemText(0).GetString(), c.tabText);
        // The edited record goes back into the frame either way.
        EXPECT_STREQ(m_first->GetPageInfo().m_strHotKey.GetString(), "GMY");
        // The page settings hold the record under the name it ends with.
        PageInfo stored;
        // ReadPage returns nonzero only for a stored page. For the case without a record it must
        // find nothing under 甲, so the dialog may not have created one.
        EXPECT_EQ(GetPageSettings().ReadPage(c.tabText, &stored) != 0, c.recorded);
        if (c.recorded) {
            EXPECT_STREQ(stored.m_strHotKey.GetString(), c.storedHotKey);
        }
    }
    for (const char* section : {"改名页面甲", "改名页面乙"})
        ::WritePrivateProfileStringA(section, nullptr, nullptr, ini.c_str());
}

}  // namespace
