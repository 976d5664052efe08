// What the report tab strip does itself: its buttons, the commodity-class
// menu and the tab-set commands, command items, the menus of the fixed items
// and the sub-market items they are made of.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/CoolTabButton.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "grid/table/QKGridTable.h"
#include "pages/ReportTabMenus.h"
#include "pages/TableBaseWnd.h"

namespace tt = tidemark::testing;

namespace {

// The name is appended directly, so this relies on the folder path ending with a separator.
std::string SettingsFile(const char* name) { return (GetFolderPath(FOLDER_SETTING) + name).GetString(); }

struct MenuItem {
    UINT id;
    std::string text;
    bool checked;
    bool separator;
};

// Copies a menu's entries into plain values, because a popup handed to a hook may be gone by the
// time the test looks at them.
std::vector<MenuItem> Items(HMENU handle)
{
    CMenu menu;
    menu.Attach(handle);
    std::vector<MenuItem> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        const UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        items.push_back({menu.GetMenuItemID(static_cast<int>(i)), text.GetString(), (state & MF_CHECKED) != 0,
                         (state & MF_SEPARATOR) != 0});
    }
    // Gives the handle back before the wrapper goes out of scope; its destructor would otherwise
    // destroy a menu that belongs to the caller.
    menu.Detach();
    return items;
}

// A main window that keeps what the strip sends it.
class ListeningMain : public CWnd {
public:
    std::vector<UINT> commands;
    int dragKind = 0;
    std::string dragText;
    WPARAM dragCode = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The low word is the command id; the high word carries a notification code and is
        // dropped.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Registering the same text gives the same message number as the sender gets, so the
        // string has to match the sender's exactly.
        static const UINT drag = ::RegisterWindowMessageA("Compile Drag Data");
        if (message == drag) {
            const auto* record = reinterpret_cast<const DragDataRecord*>(lParam);
            dragCode = wParam;
            dragKind = record->code;
            // The text is copied during the call, since the record behind lParam belongs to the
            // sender.
            dragText = record->GetText().GetString();
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CoolTabCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr));
        // Commands and drag data are caught by m_main because it is the application's main window;
        // even a button created without a strip, as in a test below, reaches it this way.
        pages_test::App().m_pMainWnd = &m_main;
        // The sections 1000 and 2000 show up in the class menu as 沪深股票 and 香港股市. The 资讯 line
        // becomes a fixed command item of the strip, the one that the command item test clicks.
        pages_test::WriteFile(SettingsFile("ReportTab.ini"),
                              "[1000]\n上证A股=82;100;1101;\n资讯=0;0;0;;40000000;资讯;url,http://example.invalid/\n"
                              "[2000]\n港股主板=82;100;2101;\n"
                              "[股票风格]\n风格=82;100;1101;\n"
                              "[自选]\n我的=82;300;1101;我的\n");
    }
    void TearDown() override
    {
        if (m_host && ::IsWindow(m_host->m_hWnd))
            m_host->DestroyWindow();
        m_host.reset();
        // Cleared before the window is destroyed so that the application does not hold on to a
        // dead main window.
        pages_test::App().m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        // The editor and the picker are static hooks and would otherwise carry over into the next
        // test.
        CPymCoolTab::SetTabDefinitionEditor(nullptr);
        CPymCoolTab::SetBlockPicker(nullptr);
        ::DeleteFileA(SettingsFile("ReportTab.ini").c_str());
        ::DeleteFileA(SettingsFile("ReportTabUsr.ini").c_str());
        ::WritePrivateProfileStringA("TAB添加按钮", nullptr, nullptr, GetProgramProfilePath());
        ::WritePrivateProfileStringA("报表TAB对应的抬头", nullptr, nullptr, GetProgramProfilePath());
        tt::DrainMessages();
    }
    void MakeHost(ReportTabPageContext* context = nullptr, DWORD tabSets = 0)
    {
        // Kind, flags and market equal the 上证A股 line of the settings file, 82;100;1101 read as
        // hexadecimal, so the host opens on the report of that tab. The settings file has to be in
        // place before this call.
        ReportRequestParam request;
        request.kind = 0x82;
        request.flags = 0x100;
        request.stock.m_wMarket = 0x1101;
        m_host = std::make_unique<CTableBaseWnd>();
        m_host->SetTabsOnTop(false);
        m_host->SetTabSetFlags(tabSets);
        ASSERT_TRUE(m_host->Create(&request, CRect(0, 0, 700, 400), &m_main, 101, context));
        tt::DrainMessages();
    }
    CPymCoolTab& Strip() { return m_host->GetTabStrip(); }
    void ClickFixed(int index)
    {
        // Clicks the middle of the item as a user would, then drains the queue so that posted
        // reactions are finished before the test checks them.
        const CRect rect = Strip().GetFixedItem(index)->rect;
        tt::Click(Strip().m_hWnd, POINT{rect.CenterPoint().x, rect.CenterPoint().y});
        tt::DrainMessages();
    }

    ListeningMain m_main;
    std::unique_ptr<CTableBaseWnd> m_host;
};

TEST_F(CoolTabCommandsTest, ReportHostStripHasTheTabListAndSettingsButtons)
{
    MakeHost();
    ASSERT_NE(Strip().GetButton(1202), nullptr);
    ASSERT_NE(Strip().GetButton(1208), nullptr);
    EXPECT_EQ(Strip().GetButton(1205), nullptr);
    CRect list;
    Strip().GetButton(1202)->GetWindowRect(&list);
    CRect settings;
    Strip().GetButton(1208)->GetWindowRect(&settings);
    CRect strip;
    Strip().GetWindowRect(&strip);
    EXPECT_EQ(list.right, strip.right) << "the row starts at the right end";
    EXPECT_EQ(settings.right, list.left) << "in creation order leftwards";
    EXPECT_GT(Strip().GetButtonRowWidth(), 0);
}

TEST_F(CoolTabCommandsTest, CommodityClassMenuListsTheSectionsAndLoadsTheChosenOne)
{
    MakeHost();
    // No user file yet: the delivered tab sets are copied to it first.
    std::vector<MenuItem> shown;
    // The hook has to be set before the command is sent. It receives the popup in place of a user,
    // and the value it returns is taken as the chosen entry.
    tt::OnNextPopupMenu([&](HMENU menu, HWND) {
        shown = Items(menu);
        // Ids follow the position in the menu: the third entry has 27872, so 27871 picks the
        // second, 香港股市, and the strip is then filled with the single tab of section 2000.
        return 27871u;
    });
    Strip().SendMessage(WM_COMMAND, 1208, 0);
    tt::DrainMessages();
    EXPECT_TRUE(PathFileExists(SettingsFile("ReportTabUsr.ini").c_str()));
    // Three sections, a separator and the entry for the tab definitions make five; 股票风格 is in the
    // file but gets no entry.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].text, "沪深股票");
    EXPECT_TRUE(shown[0].checked) << "the section the tabs come from";
    EXPECT_EQ(shown[1].text, "香港股市");
    EXPECT_EQ(shown[2].text, "自选") << "股票风格 is left out, other names stand as they are";
    EXPECT_EQ(shown[2].id, 27872u);
    EXPECT_TRUE(shown[3].separator);
    EXPECT_EQ(shown[4].id, 27881u);
    ASSERT_EQ(Strip().GetItemCount(), 1);
    EXPECT_STREQ(Strip().GetItemText(0).GetString(), "港股主板");
}

TEST_F(CoolTabCommandsTest, PageTabsGetTheirOwnSettingsMenuAndBlockTabs)
{
    ReportTabPageContext context;
    context.keepsTabs = true;
    context.tabLines.Add("A=82;200;1101;A");
    MakeHost(&context);
    // Stands in for the block dialog: it fills in a name and returns TRUE as if the user had
    // confirmed.
    CPymCoolTab::SetBlockPicker([](CString* name) {
        *name = "新能源";
        return TRUE;
    });
    std::vector<MenuItem> shown;
    tt::OnNextPopupMenu([&](HMENU menu, HWND) {
        shown = Items(menu);
        // The page menu has two entries, and 2 picks the second, 设置商品分类, which calls the picker.
        // The picked block is added behind tab A and becomes the current tab.
        return 2u;
    });
    Strip().SendMessage(WM_COMMAND, 1208, 0);
    tt::DrainMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "设置Tab标签");
    EXPECT_EQ(shown[1].text, "设置商品分类");
    ASSERT_EQ(Strip().GetItemCount(), 2);
    EXPECT_STREQ(Strip().GetItemText(1).GetString(), "新能源");
    EXPECT_EQ(Strip().GetCurSel(), 1);

    // The tab definitions of a page edit the page's own lines.
    CPymCoolTab::SetTabDefinitionEditor([](CStringArray& lines, bool pageMode, const CString&) {
        EXPECT_TRUE(pageMode);
        // Removing the first line drops tab A. That 新能源 remains shows that the picked block was
        // added to the page's own lines and not only to the strip.
        lines.RemoveAt(0);
        return TRUE;
    });
    Strip().OnTabMenuCommand(27881);
    ASSERT_EQ(Strip().GetItemCount(), 1);
    EXPECT_STREQ(Strip().GetItemText(0).GetString(), "新能源");
}

// A tab added in front by the tab definitions of a market category does not
// take the mark from the tab whose report is still shown; a click on the new
// tab is then a change that shows its report.
TEST_F(CoolTabCommandsTest, EditedCategoryTabsKeepTheShownTabCurrent)
{
    MakeHost();
    Strip().SetCurSel(0);
    ASSERT_STREQ(Strip().GetItemText(Strip().GetCurSel()).GetString(), "上证A股");
    CPymCoolTab::SetTabDefinitionEditor([](CStringArray&, bool pageMode, const CString& caption) {
        EXPECT_FALSE(pageMode);
        EXPECT_EQ(caption, "沪深股票");
        pages_test::WriteFile(SettingsFile("ReportTabUsr.ini"), "[1000]\n新能源=82;200;1101;新能源\n上证A股=82;100;1101;\n");
        return TRUE;
    });
    Strip().OnTabMenuCommand(27881);
    ASSERT_EQ(Strip().GetItemCount(), 2);
    EXPECT_STREQ(Strip().GetItemText(0).GetString(), "新能源");
    EXPECT_EQ(Strip().GetCurSel(), 1);
}

TEST_F(CoolTabCommandsTest, CommandItemsSendTheirKindAndTextToThePage)
{
    MakeHost();
    ASSERT_EQ(Strip().GetFixedItemCount(), 1);
    ClickFixed(0);
    EXPECT_EQ(m_main.dragCode, 0x1009u);
    EXPECT_EQ(m_main.dragKind, 1);
    EXPECT_EQ(m_main.dragText, "http://example.invalid/");

    struct Case {
        const char* text;
        int kind;
    };
    // Words are matched whole and without regard to case, so urlie and urlnotbar are not taken for
    // url. An unknown or empty word gives 0.
    for (const Case& c : {Case{"URL", 1}, Case{"urlie", 2}, Case{"txt", 3}, Case{"XiaDan", 4}, Case{"urlnotbar", 5},
                          Case{"exe", 0}, Case{"", 0}})
        EXPECT_EQ(ParseFrameKind(c.text), c.kind) << c.text;
}

TEST_F(CoolTabCommandsTest, ButtonsNeverRunProfileTextAsAProgram)
{
    const char* profile = GetProgramProfilePath();
    ::WritePrivateProfileStringA("TAB添加按钮", "1206", "x;手机;33001;2", profile);
    // The constructor reads the profile entry named by the button's id, so the entry must be
    // written first. Of x;手机;33001;2 the second field is the caption and the fourth the action
    // type; type 2 sends the third field as a command to the main window.
    CCoolTabButton command(1206);
    EXPECT_STREQ(command.m_caption.GetString(), "手机");
    EXPECT_EQ(command.m_actionType, 2);
    EXPECT_TRUE(command.RunAction());
    ASSERT_EQ(m_main.commands.size(), 1u);
    EXPECT_EQ(m_main.commands[0], 33001u);

    const std::string marker = SettingsFile("ran.txt");
    ::WritePrivateProfileStringA("TAB添加按钮", "1206", ("x;a;touch " + marker + ";7").c_str(), profile);
    // RunAction does not carry out type 7: it returns false and logs the text. The marker file
    // would exist only if the touch command had been run.
    CCoolTabButton unknown(1206);
    EXPECT_FALSE(unknown.RunAction());
    EXPECT_FALSE(PathFileExists(marker.c_str()));
    EXPECT_NE(pages_test::RunLogText().find("touch"), std::string::npos) << "the refused action is logged";

    // No entry was written for 1207, which leaves the action type at -1 and gives RunAction
    // nothing to do.
    CCoolTabButton unset(1207);
    EXPECT_EQ(unset.m_actionType, -1);
    EXPECT_FALSE(unset.RunAction());
}

TEST_F(CoolTabCommandsTest, RankingItemOpensTheRankings)
{
    RankMenuItem rank{};
    rank.id = 10057;
    rank.commandA = 30001;
    rank.commandB = 30002;
    std::strcpy(rank.nameA, "涨幅排名");
    std::strcpy(rank.nameB, "跌幅排名");
    // The struct is stored as the hex form of its raw bytes, so changing the layout of
    // RankMenuItem changes what existing profile entries mean. It is written before the host is
    // made.
    ASSERT_TRUE(WriteIniHex("排名菜单项目", "a", &rank, sizeof(rank), GetProgramProfilePath()));
    // The flag 0x80 puts the ranking item in front of the 资讯 item, which makes two fixed items.
    MakeHost(nullptr, 0x80);
    ASSERT_EQ(Strip().GetFixedItemCount(), 2);
    ASSERT_STREQ(Strip().GetFixedItem(0)->text.GetString(), "排名");
    std::vector<MenuItem> shown;
    tt::OnNextPopupMenu([&](HMENU menu, HWND) {
        shown = Items(menu);
        // One record yields two numbered entries whose menu ids are its own commands, so returning
        // commandB sends 30002 to the page.
        return 30002u;
    });
    ClickFixed(0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "1、涨幅排名");
    EXPECT_EQ(shown[1].text, "2、跌幅排名");
    ASSERT_FALSE(m_main.commands.empty()) << "the choice goes to the page as a command";
    EXPECT_EQ(m_main.commands.back(), 30002u);
    ::WritePrivateProfileStringA("排名菜单项目", nullptr, nullptr, GetProgramProfilePath());
}

// ---- Sub-market items ----

class MarketItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* shanghai = new CMarketData(0x1100);
        Sub(*shanghai, 0, "上证全部", 0x1100, 31000);
        Sub(*shanghai, 1, "上证A股", 0x1101, 31001);
        Sub(*shanghai, 2, "上证B股", 0x1102, 31002);
        // A command id of 0 keeps a sub-market out of the menu, although this slot is within the
        // market's count of four.
        Sub(*shanghai, 3, "无命令", 0x1103, 0);
        // Slots 30 and 31 lie beyond that count, so walking the first four slots does not reach
        // them; they are listed when a category type such as 0x1140 is asked for.
        Sub(*shanghai, 30, "沪深分类", 0x1140, 31030);
        Sub(*shanghai, 31, "沪深其他", 0x1151, 31031);
        // The categories stand after the market's own sub-markets.
        shanghai->m_nSubMarkets = 4;
        ASSERT_TRUE(AddMarket(shanghai));
    }
    void TearDown() override { RemoveMarket(0x1100); }
    // Fills one slot across parallel arrays that share an index. The name goes into both the
    // sub-market record and the market's own name table, converted to GBK and limited to the size
    // of each field.
    static void Sub(CMarketData& market, int slot, const char* name, uint16_t type, int command)
    {
        CopyToGbkField(market.m_subMarkets[slot].m_szName, sizeof(market.m_subMarkets[slot].m_szName), name);
        CopyToGbkField(market.m_szSubNames[slot], sizeof(market.m_szSubNames[slot]), name);
        market.m_subMarkets[slot].m_wType = type;
        market.m_subMarkets[slot].m_nStockCount = 10;
        market.m_nCommandIds[slot] = command;
    }
    // Builds a fresh menu for each call and returns its texts. The string behind checked is
    // written only if an entry is checked, so the caller's value stays when none is.
    std::vector<std::string> Texts(uint16_t type, uint16_t current, std::vector<uint16_t> excluded,
                                   std::string* checked = nullptr)
    {
        CMenu menu;
        menu.CreatePopupMenu();
        AppendMarketItems(menu, type, current, excluded);
        std::vector<std::string> texts;
        for (const MenuItem& item : Items(menu.m_hMenu)) {
            texts.push_back(item.text);
            if (item.checked && checked)
                *checked = item.text;
        }
        menu.DestroyMenu();
        return texts;
    }
};

TEST_F(MarketItemsTest, SubMarketsWithTheirCommandsAndTheCurrentOneChecked)
{
    std::string checked;
    EXPECT_EQ(Texts(0x1100, 0x1102, {}, &checked),
              (std::vector<std::string>{"上证全部", "上证A股", "上证B股"}));
    EXPECT_EQ(checked, "上证B股");
    EXPECT_EQ(Texts(0x1140, 0, {}), (std::vector<std::string>{"沪深分类", "沪深其他"}));
}

TEST_F(MarketItemsTest, ExtendedShanghaiShenzhenMenuLeavesOutTheExcludedEntries)
{
    // 0x1100 matches a full type and removes 上证全部, while 0x40 removes the category 0x1140, whose
    // low byte it is. 0x1151 has another low byte and stays, and 0x1200 matches nothing in this
    // market.
    const std::vector<uint16_t> excluded = {0x40, 0x1100, 0x1200};
    EXPECT_EQ(Texts(0x1100, 0, excluded), (std::vector<std::string>{"上证A股", "上证B股"}));
    EXPECT_EQ(Texts(0x1140, 0, excluded), (std::vector<std::string>{"沪深其他"})) << "the category 0x40 goes";
}

}  // namespace

namespace {

TEST_F(CoolTabCommandsTest, GroupTabArrowOpensItsSubTabs)
{
    // Replaces the file from SetUp before the host reads it. The fifth field makes 组合 a group,
    // with its sub-tabs in the section named by the sixth field, 子项. The entries of the category
    // come from the section of block.def that bears the tab's name.
    pages_test::WriteFile(SettingsFile("ReportTab.ini"),
                          "[1000]\n组合=82;100;1101;;100;子项\n板块分类=82;200;1101;;400;行业\n"
                          "[子项]\n上证=82;100;1101;\n深证=82;100;1201;\n");
    const std::string blockDef = (GetFolderPath(FOLDER_MARKET_BLOCK) + "block.def").GetString();
    pages_test::WriteFile(blockDef, "[板块分类]\n银行=1\n证券=1\n");
    MakeHost();
    ASSERT_EQ(Strip().GetItemCount(), 2);
    tt::DrainMessages();
    const CoolTabItem* group = Strip().GetItemRecord(0);
    ASSERT_GT(group->arrowWidth, 0) << "a group tab with sub-tabs shows its arrow";
    ASSERT_GT(Strip().GetItemRecord(1)->arrowWidth, 0) << "a block category shows its arrow";

    std::vector<MenuItem> shown;
    tt::OnNextPopupMenu([&](HMENU menu, HWND) {
        shown = Items(menu);
        // Sub-tabs are numbered from 1, so 2 picks 深证, whose line has market 1201.
        return 2u;
    });
    // The arrow takes up the last arrowWidth pixels of the tab. With a right edge at 80 and a
    // width of 10 the click lands at 75, while a click further left would hit the tab itself.
    tt::Click(Strip().m_hWnd, POINT{group->rect.right - group->arrowWidth / 2, group->rect.CenterPoint().y});
    tt::DrainMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "上证");
    EXPECT_EQ(shown[1].text, "深证");
    ASSERT_NE(m_host->GetGrid(), nullptr);
    // The unary plus passes a copy of the value, so EXPECT_EQ binds no reference to the member.
    EXPECT_EQ(+m_host->GetGrid()->GetRequestParam().stock.m_wMarket, 0x1201) << "the chosen sub-tab's report";
    EXPECT_EQ(Strip().GetCurSel(), 0) << "shown under the group's tab";
    EXPECT_STREQ(Strip().GetItemText(0).GetString(), "组合") << "which keeps its name";
    tt::DrainMessages();
    tt::SaveWindowPng(m_host->m_hWnd, testing_support::PicturePath("group-tab.png"), true);

    const CoolTabItem* category = Strip().GetItemRecord(1);
    tt::OnNextPopupMenu([&](HMENU menu, HWND) {
        shown = Items(menu);
        // Returning 0 chooses nothing; this part only looks at the entries offered and at the
        // records behind them.
        return 0u;
    });
    tt::Click(Strip().m_hWnd, POINT{category->rect.right - category->arrowWidth / 2, category->rect.CenterPoint().y});
    tt::DrainMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "银行");
    const auto* record = reinterpret_cast<const ReportTabRecord*>(category->data);
    ASSERT_EQ(record->children.size(), 2u);
    // The children take over the request of the category's line: 130 is its 82 in hexadecimal, and
    // the block class 0x200 is its second field.
    EXPECT_EQ(record->children[1]->request.kind, 130);
    EXPECT_EQ(record->children[1]->request.BlockClass(), 0x200);
    ::DeleteFileA(blockDef.c_str());
}

}  // namespace

namespace {

// A page frame that keeps the commands and links it is given.
class RecordingPageFrame : public CPageFrameBase {
public:
    std::vector<UINT> commands;
    std::vector<std::string> links;
    void RunConfiguredLink(const CString& value, const CString& section, const CString&) override
    {
        // Records the link as section and value joined by a colon and runs nothing.
        links.push_back(std::string(section.GetString()) + ":" + value.GetString());
    }

    // The page commands have handlers here: their menu items are enabled.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) override
    {
        // Answers only the query whether an item is enabled. The chosen command itself arrives in
        // OnCommand below.
        if (nCode == CN_UPDATE_COMMAND_UI && nID >= 40502 && nID <= 40506 && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
            return TRUE;
        }
        return CPageFrameBase::OnCmdMsg(nID, nCode, pExtra, info);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The id is noted and TRUE returned without calling the base class, so no real page
        // command runs.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

class StripButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        m_main.emplace(800, 600);
        m_frame = new RecordingPageFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                    CFrameWnd::rectDefault, m_main->get()));
        // The strip sends page commands to the active page frame, so the recording frame has to be
        // activated.
        m_main->get()->MDIActivate(m_frame);
        m_strip = std::make_unique<CPymCoolTab>(0x80000 | 0x2000000 | 0x1000000);
        // The strip sits directly on the main frame here, without a report host.
        ASSERT_TRUE(m_strip->Create(m_main->get(), WS_CHILD | WS_VISIBLE, 77));
    }
    void TearDown() override
    {
        // The strip goes first, while the frames it works with still exist.
        m_strip.reset();
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        m_main.reset();
        ::WritePrivateProfileStringA("外部委托设置", nullptr, nullptr, GetProgramProfilePath());
        // Drops popup hooks that a test left unused, which could otherwise answer a menu in a
        // later test.
        tt::ClearPendingHooks();
    }
    // Optional, so that the main frame is built in SetUp after EnsureGui and can be destroyed in
    // TearDown before the fixture itself.
    std::optional<pages_test::MainFrameScope> m_main;
    RecordingPageFrame* m_frame = nullptr;
    std::unique_ptr<CPymCoolTab> m_strip;
};

TEST_F(StripButtonsTest, ThePageButtonsCommandsGoToTheActivePageFrame)
{
    ASSERT_NE(m_strip->GetButton(1204), nullptr) << "the 页面 button";
    std::vector<MenuItem> items;
    tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
        items = Items(menu);
        return 40506;
    });
    m_strip->SendMessage(WM_COMMAND, 1204, 0);
    tt::DrainMessages();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].id, 40502u);
    EXPECT_EQ(items[0].text, "新建(&N)");
    EXPECT_EQ(items[3].text, "打开/删除(&O)...");
    EXPECT_EQ(m_frame->commands, std::vector<UINT>{40506}) << "打开/删除 went to the page frame";
}

TEST_F(StripButtonsTest, TheOrderButtonRunsTheChosenConfiguredLink)
{
    const char* profile = GetProgramProfilePath();
    ::WritePrivateProfileStringA("外部委托设置", "甲证券", "xiadan;a.exe", profile);
    ::WritePrivateProfileStringA("外部委托设置", "空", "", profile);
    ::WritePrivateProfileStringA("外部委托设置", "乙证券", "url;http://example.invalid/", profile);
    std::vector<MenuItem> items;
    tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
        items = Items(menu);
        // The key 空 has no value and gets neither an entry nor a number, so 2 means 乙证券 although
        // it is the third key written.
        return 2;
    });
    m_strip->SendMessage(WM_COMMAND, 1205, 0);
    tt::DrainMessages();
    ASSERT_EQ(items.size(), 2u) << "keys with values only";
    EXPECT_EQ(items[0].text, "甲证券");
    EXPECT_EQ(items[1].text, "乙证券");
    // The section name and the whole value, including its leading url, are handed over unparsed;
    // splitting them is left to the page frame.
    EXPECT_EQ(m_frame->links, std::vector<std::string>{"外部委托设置:url;http://example.invalid/"});
}

}  // namespace
