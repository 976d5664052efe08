/*
 * Checks the tool menu from two sides: what a command does when it is sent to a page frame, and
 * how OnToolMenuUpdate rebuilds or marks menu items before they are shown. The test frame and view
 * record what reaches them, so a test sends WM_COMMAND and then reads the recorded commands or
 * selections. Many cases write INI files, registrations or hooks that the whole program shares,
 * and have to put them back. A scheme fixture builds on the menu fixture with its own style files.
 */
#include "frames/ToolMenuCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/InfoMenuPage.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/StyleTemplate.h"
#include "draw/base/PublicData.h"
#include "platform/base/PathMap.h"
#include "platform/controls/Menu.h"
#include "platform/window/CmdTarget.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "core/IniAccess.h"
#include "frames/AllMenuMessage.h"
#include "grid/columns/ColumnCatalogue.h"
#include "frames/FrameMenus.h"
#include "frames/FunctionCommands.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/InfoTreeCommands.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "pages/PageInfo.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// Marks neighbour items, which show whether a placeholder's own place was used and what moved.
constexpr UINT kOther = 100;

// A market whose sub-markets carry the given names and command ids.
void AddQuoteMarket(uint16_t type, std::vector<std::pair<const char*, int>> subs)
{
    // Added without sub-markets, which are then filled in by position rather than by the low digit
    // of a type.
    AddTestMarket(type, {});
    auto* market = GetMarketInfo(type);
    // Checks the type too, so the names and ids below cannot land in a different market.
    ASSERT_TRUE(market && market->m_wType == type);
    market->m_nSubMarkets = static_cast<int16_t>(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        std::strncpy(market->m_subMarkets[i].m_szName, subs[i].first, sizeof market->m_subMarkets[i].m_szName - 1);
        // Names and command ids are parallel: index i of both belongs to the same sub-market.
        market->m_nCommandIds[i] = subs[i].second;
    }
}

class MarketQuoteTest : public ::testing::Test {
protected:
    // The cases for absent markets need a table with nothing left in it.
    void SetUp() override { FreeAllMarkets(); }
    void TearDown() override { FreeAllMarkets(); }
};

TEST_F(MarketQuoteTest, EachButtonTakesItsSubMarketOrNothing)
{
    AddQuoteMarket(0x1100, {{"上证", 26301}, {"深证", 26302}});
    AddQuoteMarket(0x2200, {{"创业", 26401}, {"主板", 26402}, {"指数", 26403}});  // no 0x2100: the class's first
    AddQuoteMarket(0x5000, {{"", 26501}, {"", 26502}, {"美股", 26503}});
    // Present but without sub-markets, unlike the futures market of 28770, which is absent. Both
    // must give 0.
    AddQuoteMarket(0x8100, {});
    struct Case {
        UINT id;
        int command;
    } cases[] = {
        {28768, 26302},  // sub-market 1
        {28769, 26403},  // the last sub-market of the fallback market
        {28770, 0},      // no futures market at all
        {28771, 26503},  // the first named one
        {28772, 0},      // a market without sub-markets
        {28767, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarketQuoteCommand(c.id), c.command) << c.id;
}

// A page frame that keeps the selections it is sent.
class CToolFrame : public CChildFrame {
    // The document template makes the frame from its runtime class, and DYNAMIC_DOWNCAST needs the
    // same information.
    DECLARE_DYNCREATE(CToolFrame)
public:
    LRESULT OnCompileDragData(WPARAM code, LPARAM record) override
    {
        // Copies the text out, as the record belongs to the sender and need not outlive the call.
        selections.emplace_back(code, reinterpret_cast<DragDataRecord*>(record)->GetText().GetString());
        return 0;
    }
    std::vector<std::pair<WPARAM, std::string>> selections;
};
IMPLEMENT_DYNCREATE(CToolFrame, CChildFrame)

class CToolView : public CQKBaseView {
    DECLARE_DYNCREATE(CToolView)
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The low word is the command id; the high word carries the notification and is left out.
        commands.push_back(LOWORD(wParam));
        // Reports the command as handled, which ends its routing at this view.
        return TRUE;
    }
    void RequestData() override { ++requests; }
    std::vector<UINT> commands;
    int requests = 0;
};
IMPLEMENT_DYNCREATE(CToolView, CQKBaseView)

class ToolMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        // The main window has to exist before a page is opened in it.
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        ProcessTemplate(RUNTIME_CLASS(CToolFrame), RUNTIME_CLASS(CToolView))->OpenDocumentFile(nullptr, TRUE, nullptr);
        // The page just opened is the active one, so this picks up the new frame.
        frame = DYNAMIC_DOWNCAST(CToolFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CToolView, frame->GetActiveView());
        ASSERT_TRUE(view);
    }
    void TearDown() override { FreeAllMarkets(); }
    // Another page of the same kind; the new frame becomes the active one.
    CToolFrame* OpenAnother()
    {
        // Uses the same pair of classes as SetUp, so both pages answer commands alike.
        ProcessTemplate(RUNTIME_CLASS(CToolFrame), RUNTIME_CLASS(CToolView))->OpenDocumentFile(nullptr, TRUE, nullptr);
        return DYNAMIC_DOWNCAST(CToolFrame, GetActivePageFrame());
    }
    MainFrameScope main;
    // Both are borrowed from the open page; the fixture does not delete them.
    CToolFrame* frame = nullptr;
    CToolView* view = nullptr;
};

TEST_F(ToolMenuTest, AQuoteButtonOpensTheMarketsBoardThroughTheBlockMenuWithTheListFieldsCleared)
{
    AddQuoteMarket(0x1100, {{"上证", 26301}, {"深证", 26302}});
    // Set to a nonzero value so that the clearing can be seen.
    view->GetContextBlock()->m_values[11] = 7;
    // Lies outside the cleared words and must survive the command.
    view->GetContextBlock()->m_nPageKind = 272;
    // 28768 leads to sub-market 1, so the view receives that entry's id, 26302.
    frame->SendMessage(WM_COMMAND, 28768, 0);
    EXPECT_EQ(view->commands, std::vector<UINT>{26302});
    EXPECT_EQ(view->GetContextBlock()->m_values[11], 0);
    EXPECT_EQ(view->GetContextBlock()->m_nPageKind, 272) << "only the last six words are cleared";

    frame->SendMessage(WM_COMMAND, 28770, 0);
    EXPECT_EQ(view->commands.size(), 1u) << "a missing market opens nothing";
}

TEST_F(ToolMenuTest, AUserMenuItemFollowsTheLinkOfItsThirdField)
{
    // Entries are numbered from 28953 in file order. The first has two fields and no link; the
    // second has its link in the third field, and the part after the semicolon is not sent along.
    WriteTextFile(GetFolderPath(FOLDER_SETTING) + "STockMenu.ini",
                  "[新增菜单]\n短=a,b\n资讯=x,y,http://127.0.0.1/news.htm;url\n");
    frame->SendMessage(WM_COMMAND, 28953, 0);
    EXPECT_TRUE(frame->selections.empty()) << "two fields: nothing";
    frame->SendMessage(WM_COMMAND, 28954, 0);
    ASSERT_EQ(frame->selections.size(), 1u);
    EXPECT_EQ(frame->selections[0].first, 4105u);
    EXPECT_EQ(frame->selections[0].second, "http://127.0.0.1/news.htm");
    frame->SendMessage(WM_COMMAND, 28955, 0);
    EXPECT_EQ(frame->selections.size(), 1u) << "past the list: nothing";
}

TEST_F(ToolMenuTest, TheOpenWindowsListActivatesThePageOfItsNumber)
{
    CToolFrame* second = OpenAnother();
    ASSERT_TRUE(second && second != frame);
    // Numbered in the registry's order of page names.
    CQKChildFrame::RegisterPageFrame("乙页", frame);
    CQKChildFrame::RegisterPageFrame("甲页", second);
    // Asks the registry for the order instead of assuming how the two names sort.
    const std::vector<CQKChildFrame*> order = CQKChildFrame::RegisteredPageFrames();
    ASSERT_EQ(order.size(), 2u);
    // 29368 stands for the first page, so 29369 is index 1 here.
    auto* target = dynamic_cast<CToolFrame*>(order[1]);
    auto* targetView = DYNAMIC_DOWNCAST(CToolView, target->GetActiveView());
    ASSERT_TRUE(targetView);
    // Opening the page may have asked for data already, so the increase is checked and not the
    // total.
    const int before = targetView->requests;
    // Goes to the second page whichever one is the target, so the command has to find it through
    // the registry.
    second->SendMessage(WM_COMMAND, 29369, 0);
    EXPECT_EQ(GetActivePageFrame(), target);
    EXPECT_EQ(targetView->requests, before + 1) << "the activated page asks for its data again";
    second->SendMessage(WM_COMMAND, 29375, 0);  // no such window: nothing
    EXPECT_EQ(GetActivePageFrame(), target);
}

TEST_F(ToolMenuTest, IndexFuturesOpenTheirMarketsFirstBoard)
{
    frame->SendMessage(WM_COMMAND, 28790, 0);
    EXPECT_TRUE(view->commands.empty()) << "no index futures market: nothing";
    // Two boards with different ids show which one is taken: the one at index 1, 26602, not the
    // one at index 0.
    AddQuoteMarket(0x4500, {{"股指", 26601}, {"当月", 26602}});
    frame->SendMessage(WM_COMMAND, 28790, 0);
    EXPECT_EQ(view->commands, std::vector<UINT>{26602});
}

// --- schemes ---------------------------------------------------------------------

// The style file and scheme lists of a scheme test, the program's own put
// back afterwards.
class SchemeTest : public ToolMenuTest {
protected:
    void SetUp() override
    {
        // Comes first because the scheme tests need the open page and the main window.
        ToolMenuTest::SetUp();
        // An absent file is kept as an empty optional, so TearDown can tell it from an empty file
        // and remove it again. Saving must come before the removal below.
        for (const CString& path : {GetWindowStylePath(), Settings("ColorTempl.cfg"), Settings("FontTempl.cfg")})
            saved.emplace_back(path, ReadFile(path));
        // The command ids count the sections of these files, so the lists may hold nothing but the
        // schemes written here.
        for (const CString& path : {GetWindowStylePath(), Settings("ColorTempl.cfg"), Settings("FontTempl.cfg")})
            std::filesystem::remove(ToNativePath(path.GetString()));
        const CString style = GetWindowStylePath();
        ::WritePrivateProfileStringA(STYLE_SECTION, STYLE_KEY_CURRENT, "方案测试", style);
        ::WritePrivateProfileStringA(STYLE_SECTION, STYLE_KEY_COLORS, "经典", style);
        ::WritePrivateProfileStringA(STYLE_SECTION, STYLE_KEY_FONTS, "宋体", style);
        ::WritePrivateProfileStringA("方案测试", STYLE_KEY_ID, "0", style);
        // The sections are the schemes, and their order gives the ids: 29090 is the first and
        // 29091 the second. The key inside merely makes the section exist.
        for (const char* scheme : {"经典", "黑色"})
            ::WritePrivateProfileStringA(scheme, "a", "1", Settings("ColorTempl.cfg"));
        for (const char* scheme : {"宋体", "黑体"})
            ::WritePrivateProfileStringA(scheme, "a", "1", Settings("FontTempl.cfg"));
        // Loaded after the writes, so the shared data takes on the test style and not the
        // program's own.
        GetPublicData()->LoadWindowStyle();
        ASSERT_EQ(GetPublicData()->GetCurrentStyleName(), CString("方案测试"));
        // Records the names instead of restyling the program. It captures this fixture, so it must
        // be cleared before the fixture goes.
        SetColorSchemeApplier([this](const CString& colors, const CString& fonts, int what, int) {
            applied.push_back(std::string(colors) + "|" + std::string(fonts) + "|" + std::to_string(what));
        });
    }
    void TearDown() override
    {
        // Done first, so nothing that follows can call into the recorder any more.
        SetColorSchemeApplier(nullptr);
        for (const auto& [path, text] : saved) {
            ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);  // the cache lets go
            // Writes the old bytes back directly, which works only after the profile cache has
            // dropped its copy.
            if (text)
                Write(path, *text);
            else
                std::filesystem::remove(ToNativePath(path.GetString()));
        }
        // The zoom lives in the shared data and not in the saved files, so restoring those does
        // not cover it.
        GetPublicData()->StepFontZoom(0);
        ToolMenuTest::TearDown();
    }
    static CString Settings(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }
    static std::optional<std::string> ReadFile(const CString& path)
    {
        // Binary mode keeps line ends and encoding as they are, so the file can be put back
        // unchanged.
        std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const CString& path, const std::string& text)
    {
        std::ofstream(ToNativePath(path.GetString()), std::ios::binary | std::ios::trunc) << text;
    }
    // Reads the stored value from the style file, not the one held in memory.
    static CString Current(const char* key) { return ReadIniStringOr(STYLE_SECTION, key, "", GetWindowStylePath()); }
    std::vector<std::pair<CString, std::optional<std::string>>> saved;
    // One "colors|fonts|what" entry for each time the style is applied.
    std::vector<std::string> applied;
};

TEST_F(SchemeTest, ChoosingAnotherColorSchemeStoresItAndAppliesTheStyle)
{
    // 29090 is the first scheme of the list, which SetUp made the current one.
    frame->SendMessage(WM_COMMAND, 29090, 0);
    EXPECT_TRUE(applied.empty()) << "the current scheme changes nothing";
    frame->SendMessage(WM_COMMAND, 29092, 0);
    EXPECT_TRUE(applied.empty()) << "beyond the list: nothing";

    frame->SendMessage(WM_COMMAND, 29091, 0);
    EXPECT_EQ(Current(STYLE_KEY_COLORS), CString("黑色"));
    EXPECT_EQ(Current(STYLE_KEY_FONTS), CString("宋体")) << "the font scheme stays";
    EXPECT_EQ(applied, std::vector<std::string>{"黑色|宋体|3"});
    EXPECT_TRUE(main->IsWindowVisible()) << "the main window is shown again";
}

TEST_F(SchemeTest, ChoosingAFontSchemeResetsTheZoom)
{
    // Moves the zoom away from 1.0 first, or its reset could not be seen.
    GetPublicData()->StepFontZoom(2);
    // The second font scheme of the list; the color scheme must stay as it was.
    frame->SendMessage(WM_COMMAND, 29101, 0);
    EXPECT_EQ(Current(STYLE_KEY_FONTS), CString("黑体"));
    EXPECT_FLOAT_EQ(GetPublicData()->GetFontZoom(), 1.0f);
    EXPECT_EQ(applied, std::vector<std::string>{"经典|黑体|3"});
}

TEST_F(SchemeTest, TheStyleIsReappliedOnlyWhenItsSchemeChanged)
{
    // The last argument tells whether the name is a font scheme or a color scheme. Both names here
    // are the current ones, so nothing is applied.
    EXPECT_FALSE(ApplyStyleTemplate("经典", TRUE, FALSE));
    EXPECT_FALSE(ApplyStyleTemplate("宋体", TRUE, TRUE));
    EXPECT_TRUE(applied.empty());
    // A different color scheme counts as a change, which makes the first of the two applications.
    EXPECT_TRUE(ApplyStyleTemplate("黑色", TRUE, FALSE));
    // The zoom step passes an empty name: re-applied unless the font scheme is empty.
    EXPECT_TRUE(ApplyFontZoomStep(1));
    EXPECT_EQ(applied.size(), 2u);
    // Steps the zoom alone up to its limit. This does not apply the style, so the count stays at
    // two.
    while (GetPublicData()->StepFontZoom(1)) {
    }
    EXPECT_FALSE(ApplyFontZoomStep(1)) << "1.3 is the largest zoom";
    EXPECT_EQ(applied.size(), 2u);
}

// Records what an update asked for.
class CRecordingCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    // -1 means that the update did not call the setter at all, which a plain 0 could not tell from
    // disabled.
    int enabled = -1;
    int checked = -1;
};

TEST_F(SchemeTest, TheCurrentColorSchemeIsChecked)
{
    // 29095 lies beyond the two schemes and still has to be unchecked explicitly, as an untouched
    // item would leave -1.
    for (auto [id, check] : {std::pair{29090u, 1}, std::pair{29091u, 0}, std::pair{29095u, 0}}) {
        CRecordingCmdUI ui;
        ui.m_nID = id;
        OnToolMenuUpdate(*frame, &ui);
        EXPECT_EQ(ui.checked, check) << id;
    }
}

// --- outside programs and pages ------------------------------------------------------

TEST_F(ToolMenuTest, AnOutsideProgramRunsTheEntryOfItsOwnKey)
{
    testing_support::TempDir dir;
    // The configured program creates the file named by its argument, so the file's existence
    // proves that it ran.
    const std::string marker = (dir.path() / "started").string();
    const std::string unusable = (dir.path() / "never").string();
    // Entries are looked up by the command id as key. Writing 29112 and 29114 but not 29113 shows
    // that the position in the section does not count.
    const CString profile = App().m_pszProfileName;
    ::WritePrivateProfileStringA("外部程序", "29112", ("无;/usr/bin/touch;" + unusable).c_str(), profile);
    ::WritePrivateProfileStringA("外部程序", "29114", ("第三;/usr/bin/touch;" + marker + ";;;").c_str(), profile);
    frame->SendMessage(WM_COMMAND, 29112, 0);
    frame->SendMessage(WM_COMMAND, 29114, 0);
    // The program runs as a process of its own, so the test has to wait for its file.
    EXPECT_TRUE(testing_support::PumpUntil([&] { return std::filesystem::exists(marker); }));
    EXPECT_FALSE(std::filesystem::exists(unusable)) << "an entry named 无 is not usable";
    ::WritePrivateProfileStringA("外部程序", nullptr, nullptr, profile);
}

// --- the tool commands' routes -------------------------------------------------------

TEST_F(ToolMenuTest, WindowsOfOtherSubsystemsGoThroughTheRegistrationPoint)
{
    std::vector<UINT> reached;
    const std::vector<UINT> ids{29003, 29111, 28792, 29461, 29036};
    // All five ids get a handler, 29036 too, which shows that the page view takes that command in
    // spite of the registration.
    for (UINT id : ids)
        RegisterFunctionCommand(id, [&reached](CQKChildFrame&, UINT got) { reached.push_back(got); });
    for (UINT id : ids)
        frame->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(reached, (std::vector<UINT>{29003, 29111, 28792, 29461})) << "29036 goes to the page view";
    EXPECT_EQ(view->commands, std::vector<UINT>{29036});
    // The handlers refer to the local vector above and must be gone before it is.
    for (UINT id : ids)
        RegisterFunctionCommand(id, nullptr);
}

TEST_F(ToolMenuTest, TheQuickPeriodPopupKeepsTheForeignExchangePeriodOnlyForThatMarket)
{
    std::vector<UINT> seen;
    // Stands in for the user: it inspects the popup when it would be shown, and returning 0
    // chooses nothing.
    auto count30063 = [&seen](HMENU menu, HWND) -> UINT {
        CMenu popup;
        popup.Attach(menu);
        // GetMenuState gives -1 for an id the menu does not have, recorded here as 0.
        seen.push_back(popup.GetMenuState(30063, MF_BYCOMMAND) == static_cast<UINT>(-1) ? 0u : 1u);
        // Without this the CMenu destructor would destroy a menu that the command still owns.
        popup.Detach();
        return 0;
    };
    // Set up before the command, because the popup opens while SendMessage is still running.
    tidemark::testing::OnNextPopupMenu(count30063);
    frame->SendMessage(WM_COMMAND, 29462, 0);
    EXPECT_EQ(seen, std::vector<UINT>{0}) << "no foreign-exchange stock: 180-minute period removed";
}

TEST_F(ToolMenuTest, TheStockOnlineDataPopupOffersTheLinkedKeysAndFollowsTheChosenOne)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "InfoTree.ini";
    // The other section holds a link as well, which must not be offered. In the section used, the
    // first entry gets id 1, the empty one none, the separator shows as 0 and the last gets 2.
    WriteTextFile(path, "[公告]\n新闻=http://127.0.0.1/n.htm;url\n"
                        "[网上个股资料]\n概况=http://127.0.0.1/a.htm;url\n空项=\n菜单分割条=x\n"
                        "财务=http://127.0.0.1/b.htm;url\n");
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
    std::vector<UINT> ids;
    // Collects the ids as shown and answers 2, the entry after the separator.
    tidemark::testing::OnNextPopupMenu([&ids](HMENU menu, HWND) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            ids.push_back(::GetMenuItemID(menu, i));
        return 2u;
    });
    std::vector<std::string> shown;
    InfoTreeHooks hooks;
    // Catches the address that would otherwise go to the information page.
    hooks.stockInfoPage = [&shown](CQKChildFrame&, WPARAM, DragDataRecord* record) {
        shown.emplace_back(record->GetText().GetString());
    };
    SetInfoTreeHooks(hooks);
    frame->SendMessage(WM_COMMAND, 28696, 0);
    // The hook refers to a local vector, so it is taken out as soon as the command returns.
    SetInfoTreeHooks({});
    EXPECT_EQ(ids, (std::vector<UINT>{1, 0, 2})) << "an empty link takes no id; the separator stays";
    EXPECT_EQ(shown, std::vector<std::string>{"http://127.0.0.1/b.htm"}) << "to the information page";
    std::filesystem::remove(ToNativePath(path.GetString()));
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
}

TEST_F(ToolMenuTest, ABlockEntryNamedByItsTextOpensTheBoardOnThatBlock)
{
    // Can live on the stack because SendMessage returns only after the record has been handled.
    AllMenuItemRecord item{41240, "钢铁"};
    // 1 says that the entry was taken; the two refusals below return 0 and select nothing.
    EXPECT_EQ(frame->SendMessage(RWM_PYM_ALL_MENU_MSG, 41240, reinterpret_cast<LPARAM>(&item)), 1);
    ASSERT_EQ(frame->selections.size(), 1u);
    EXPECT_EQ(frame->selections[0], (std::pair<WPARAM, std::string>{4101, "钢铁"}));
    AllMenuItemRecord empty{41240, ""};
    EXPECT_EQ(frame->SendMessage(RWM_PYM_ALL_MENU_MSG, 41240, reinterpret_cast<LPARAM>(&empty)), 0);
    // The same text under another id is refused, so the id decides as well as the name.
    EXPECT_EQ(frame->SendMessage(RWM_PYM_ALL_MENU_MSG, 41236, reinterpret_cast<LPARAM>(&item)), 0);
    EXPECT_EQ(frame->selections.size(), 1u);
}

// A menu update as the menu walker makes it for the item at `index`.
class CWalkerCmdUI : public CCmdUI {
public:
    // Carries a menu and a position, so that an update can insert and delete items and move the
    // index with them.
    CWalkerCmdUI(CMenu* menu, UINT id, UINT index)
    {
        m_pMenu = menu;
        m_nID = id;
        m_nIndex = index;
        m_nIndexMax = menu->GetMenuItemCount();
    }
};

TEST_F(ToolMenuTest, TheStarFieldAxisListsTheOfferedColumnsInTwoColumnsWithTheCurrentMarked)
{
    // The catalogue is shared by the whole program and may have been built by an earlier test.
    if (!IsColumnCatalogueBuilt())
        BuildColumnCatalogue();
    CWinApp* app = AfxGetApp();
    // Twelve offered columns, one of them unknown to the catalogue.
    const std::vector<int> columns{10048, 10049, 10051, 10053, 10054, 10055, 10056, 10061, 10062, 10063, 12345, 10064};
    // The key is the command id: column i is stored under 29400 + i, so the unknown 12345 belongs
    // to 29410.
    for (size_t i = 0; i < columns.size(); ++i)
        app->WriteProfileInt("星空图X", std::to_string(29400 + i).c_str(), columns[i]);
    app->WriteProfileInt("星空图X", "Current", 10053);
    CMenu menu;
    menu.CreatePopupMenu();
    // The placeholder has the same id as the first column, so the count and the later ids show
    // that it was replaced.
    menu.AppendMenu(MF_STRING, 29400, "X可选");
    CWalkerCmdUI ui(&menu, 29400, 0);
    OnToolMenuUpdate(*frame, &ui);
    std::vector<UINT> ids;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(static_cast<int>(i)));
    EXPECT_EQ(ids, (std::vector<UINT>{29400, 29401, 29402, 29403, 29404, 29405, 29406, 29407, 29408, 29409, 29411}))
        << "the placeholder gives way; an unknown column takes no place";
    ASSERT_EQ(ids.size(), 11u);
    // Position 10 holds 29411, the eleventh item of the menu though the twelfth in the profile,
    // since 29410 took no place.
    EXPECT_TRUE(menu.GetMenuState(10, MF_BYPOSITION) & MF_MENUBARBREAK) << "the eleventh candidate starts a column";
    EXPECT_FALSE(menu.GetMenuState(9, MF_BYPOSITION) & MF_MENUBARBREAK);
    // 10053 was stored fourth, so its item is at position 3.
    EXPECT_TRUE(menu.GetMenuState(3, MF_BYPOSITION) & MF_CHECKED) << "the current column";
    EXPECT_FALSE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    // The limit grows from 1 to 11, so that a walker goes over the new items too.
    EXPECT_EQ(ui.m_nIndexMax, 11u);
    const CString profile = app->m_pszProfileName;
    ::WritePrivateProfileStringA("星空图X", nullptr, nullptr, profile);
}

TEST_F(ToolMenuTest, TheWindowStylesAreNumberedInThePlaceholdersPlaceWithTheCurrentChecked)
{
    CPublicData* data = GetPublicData();
    // A reference to the program's own list, so the changes below are seen by the update.
    CStringArray& names = data->GetStyleNames();
    CStringArray saved;
    saved.Copy(names);
    names.RemoveAll();
    names.Add("甲风格");
    // One entry has to be the current style; the fixed name serves when there is none.
    names.Add(data->GetCurrentStyleName().IsEmpty() ? CString("乙风格") : data->GetCurrentStyleName());
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kOther, "风格");
    menu.AppendMenu(MF_STRING, 40612, "无");
    menu.AppendMenu(MF_STRING, kOther + 1, "后");
    CWalkerCmdUI ui(&menu, 40612, 1);
    OnToolMenuUpdate(*frame, &ui);
    // Put back before the first assertion, so a failure cannot leave the test names in the shared
    // list.
    names.Copy(saved);
    std::vector<std::pair<UINT, std::string>> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        items.emplace_back(menu.GetMenuItemID(static_cast<int>(i)), text.GetString());
    }
    ASSERT_EQ(items.size(), 4u);
    // Ids start one above the placeholder's 40612, and the text gets a number counted from 1.
    EXPECT_EQ(items[1], (std::pair<UINT, std::string>{40613, "1.甲风格"}));
    EXPECT_EQ(items[2].first, 40614u);
    EXPECT_EQ(items[3].first, static_cast<UINT>(kOther + 1)) << "the placeholder is gone";
    // The styles take positions 1 and 2, and the index stays on the last of them, so the next step
    // of a walker reaches position 3.
    EXPECT_EQ(ui.m_nIndex, 2u) << "the walker goes on after the styles";
    // Three items, less the placeholder, plus two styles.
    EXPECT_EQ(ui.m_nIndexMax, 4u);
}

TEST_F(ToolMenuTest, TheInformationMenuOffersWhatIsThere)
{
    const CString settings = GetFolderPath(FOLDER_SETTING);
    const CString providers = settings + "infopath.ini";
    const CString profile = settings + "LumoStar.ini";
    // Writes the file anew for each call and has the profile cache drop its copy, or the second
    // text might not be read.
    auto enabledWith = [&](const char* text) {
        WriteTextFile(providers, text);
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, providers);
        CRecordingCmdUI ui;
        ui.m_nID = 28502;
        OnToolMenuUpdate(*frame, &ui);
        return ui.enabled;
    };
    // Each section is a provider, and the menu offers a change from two on.
    EXPECT_EQ(enabledWith("[甲]\na=1\n"), 0) << "one provider: nothing to change to";
    EXPECT_EQ(enabledWith("[甲]\na=1\n[乙]\na=2\n"), 1);
    std::filesystem::remove(ToNativePath(providers.GetString()));

    // The external links take the placeholder's place at the end; a key
    // without a link takes no id, as the commands count them.
    WriteTextFile(profile, "[外部超连接设置]\n行情=http://a;url\n空=\n论坛=http://b;url\n");
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);
    CMenu menu;
    menu.CreatePopupMenu();
    // Has the chat item first, so that deleting it tests the step back at the very start of the
    // menu.
    menu.AppendMenu(MF_STRING, 28503, "聊天精灵");
    menu.AppendMenu(MF_STRING, 28574, "外部链接");
    menu.AppendMenu(MF_STRING, kOther, "其它");
    // The walker at the chat item, then at the item after it.
    CWalkerCmdUI chat(&menu, 28503, 0);
    OnToolMenuUpdate(*frame, &chat);
    // The deletion moves the index back from 0, which wraps round as an unsigned value. Adding 1
    // gives 0 again, where the next item now stands.
    CWalkerCmdUI links(&menu, menu.GetMenuItemID(static_cast<int>(chat.m_nIndex + 1)), chat.m_nIndex + 1);
    EXPECT_EQ(links.m_nID, 28574u) << "the walker goes on at the item after the deleted one";
    OnToolMenuUpdate(*frame, &links);
    std::vector<std::pair<UINT, std::string>> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        items.emplace_back(menu.GetMenuItemID(static_cast<int>(i)), text.GetString());
    }
    // The links come after the neighbour item, which stood behind the placeholder before.
    const std::vector<std::pair<UINT, std::string>> want{{kOther, "其它"}, {28575, "行情"}, {28576, "论坛"}};
    EXPECT_EQ(items, want) << "without the chat library its item goes";
    std::filesystem::remove(ToNativePath(profile.GetString()));
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile);
}

TEST_F(ToolMenuTest, TheOpenWindowsItemChosenIsThePageActivated)
{
    CToolFrame* second = OpenAnother();
    ASSERT_TRUE(second && second != frame);
    // Made in one order, registered by names that sort the other way.
    PageInfo page;
    // The record's name is what the page is registered under, so no separate registration is
    // needed here.
    page.m_strName = "甲页";
    frame->SetPageRecord(&page, TRUE);
    page.m_strName = "乙页";
    second->SetPageRecord(&page, TRUE);
    ASSERT_EQ(CQKChildFrame::RegisteredPageFrames().front(), second) << "the registry's order is not the making's";
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 29368, "无");
    // Replaces the placeholder at position 0 with one item for each registered page.
    FillOpenPagesMenu(&menu, 0, nullptr);
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        const UINT id = menu.GetMenuItemID(static_cast<int>(i));
        // Sent to the same frame in each round, although the round before may have made another
        // page active.
        second->SendMessage(WM_COMMAND, id, 0);
        auto* active = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
        ASSERT_TRUE(active);
        // Compares by name: the text of the chosen item must contain the name of the page that is
        // now active.
        EXPECT_NE(text.Find(active->GetPageInfo().m_strName), -1) << text.GetString();
    }
    // Two pages, two items; this also proves that the loop above had something to check.
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
}

TEST_F(ToolMenuTest, TheHomePageIsTheWebOneThroughTheMainWindowUnlessSwitchedOff)
{
    CWinApp* app = AfxGetApp();
    // With the switch at "0" the command goes for the local page and must not reach the view.
    app->WriteProfileString("启用网站", "启用网站", "0");
    frame->SendMessage(WM_COMMAND, 29004, 0);
    EXPECT_TRUE(view->commands.empty()) << "the local page wants the information page, which this program lacks";
    app->WriteProfileString("启用网站", "启用网站", "1");
    frame->SendMessage(WM_COMMAND, 29004, 0);
    EXPECT_EQ(view->commands, std::vector<UINT>{26203}) << "the main window's command reaches the page";
    // The web page opens by a command to the existing page, so the active frame stays the same.
    EXPECT_EQ(GetActivePageFrame(), frame);
    ::WritePrivateProfileStringA("启用网站", nullptr, nullptr, app->m_pszProfileName);
}

}  // namespace
