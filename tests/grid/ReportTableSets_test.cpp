// The report table's column sets ("TableColGroup.cfg"), header captions by
// market or list ("TableColMap.cfg"), its menu commands and keys, automatic
// page turning and the deferred fill of long lists.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "GridTestSupport.h"
#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "grid/table/ColumnSets.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/testing/TimerClock.h"
#include "tests/support/MessageLoop.h"

using namespace std::chrono_literals;

namespace {

std::string SettingsFile(const char* name) { return (GetFolderPath(FOLDER_SETTING) + name).GetString(); }

// Replaces a file that exists already, which lets a test overwrite the sets written by SetUp. The
// file is closed on return, so the table can read it at once. A failed ASSERT leaves this function
// but not the calling test.
void WriteText(const std::string& path, const std::string& text)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Write(text.data(), static_cast<UINT>(text.size()));
}

// ---- Identity columns among the fixed columns ----

struct ArrangeCase {
    // added is the order in which the ids are given, arranged the order expected, and fixed the
    // number of identity columns at the front.
    const char* name;
    std::vector<int> added;
    std::vector<int> arranged;
    int fixed;
};

class ArrangeColumnsTest : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangeColumnsTest, PutsIdentityColumnsInTheirPlaces)
{
    const ArrangedColumns result = ArrangeColumns(GetParam().added);
    // Identity columns go to the front in the order 10073, 10075, 10058, 10047, whatever order
    // they were added in; the others follow in the order given.
    EXPECT_EQ(result.ids, GetParam().arranged);
    EXPECT_EQ(result.fixedCount, GetParam().fixed);
}

// In numberFirstWhenLast, 10049 is given first and 10073 last; the result begins 10073, 10058,
// 10047 and ends with 10049, so three are fixed. An id given twice keeps one place, and without
// identity columns nothing is fixed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrangeColumnsTest,
    ::testing::Values(ArrangeCase{"codeBeforeName", {10047, 10058}, {10058, 10047}, 2},
                      ArrangeCase{"nameAfterCode", {10058, 10047}, {10058, 10047}, 2},
                      ArrangeCase{"numberFirstWhenLast", {10049, 10058, 10047, 10073}, {10073, 10058, 10047, 10049}, 3},
                      ArrangeCase{"markAfterNumber", {10073, 10047, 10075}, {10073, 10075, 10047}, 3},
                      ArrangeCase{"twiceCountsOnce", {10058, 10049, 10058}, {10058, 10049}, 1},
                      ArrangeCase{"othersKeepTheirOrder", {10050, 10049, 10057}, {10050, 10049, 10057}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Caption sections of TableColMap.cfg ----

struct MapCase {
    // The sections are tried in the order of the file, and chosen is the name expected, or an
    // empty string when none fits.
    const char* name;
    uint16_t market;
    const char* list;
    std::vector<CString> sections;
    const char* chosen;
};

class ColumnMapSectionTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(ColumnMapSectionTest, ChoosesTheSection)
{
    const MapCase& c = GetParam();
    EXPECT_STREQ(ChooseColumnMapSection(c.market, c.list, c.sections).GetString(), c.chosen);
}

// A section fits the market by its four hex digits: 0x120B takes "120B" before "120*" before
// "1***". Among three-digit matches the later one wins, while the class pattern serves only if
// nothing better was found. Market 0x0101 ignores "010*" and goes by the list name. For the list
// "ABC", "*AB" fails because nothing stands before AB, and "BC*" fails because nothing follows BC.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnMapSectionTest,
    ::testing::Values(MapCase{"exactWins", 0x120B, "", {"1***", "120*", "120B"}, "120B"},
                      MapCase{"threeDigitsServe", 0x120B, "", {"1***", "120*"}, "120*"},
                      MapCase{"laterThreeDigitsReplace", 0x1201, "", {"120*,x", "120*"}, "120*"},
                      MapCase{"classOnlyWithoutBetter", 0x1101, "", {"1***", "2***"}, "1***"},
                      MapCase{"classDoesNotReplace", 0x1101, "", {"110*", "1***"}, "110*"},
                      MapCase{"smallTypeByListOnly", 0x0101, "自选", {"010*", "自选"}, "自选"},
                      MapCase{"bareStarTakesAnyList", 0x0101, "A", {"*"}, "*"},
                      MapCase{"leadingStarNeedsSomethingBefore", 0x0101, "ABC", {"*AB", "*BC"}, "*BC"},
                      MapCase{"trailingStarNeedsSomethingAfter", 0x0101, "ABC", {"BC*", "AB*"}, "AB*"},
                      MapCase{"nothing", 0x0101, "", {"1***"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A table with sets ----

class ReportTableSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first set names the code and the name after the price on purpose, so applying it has
        // to arrange the columns. The last set has a heading but no entries.
        WriteText(SettingsFile("TableColGroup.cfg"),
                  "[行情]\n0=10049\n1=10047\n2=10058\n3=10050\n4=10057\n"
                  "[简洁]\n0=10058\n1=10049\n"
                  "[空]\n");
        m_stocks = grid_test::MakeStocks(100);
        ASSERT_TRUE(m_host.CreateHost(700, 427));
        m_table = std::make_unique<CQKGridTable>();
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 700, 427), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
        m_table->SetColumnIDs({10058, 10047, 10049}, 2);
        // The tab name is the key under which the chosen set is stored in the profile; Stored
        // reads it back by the same name.
        m_table->SetTabName("测试表");
    }
    // The settings files and profile entries outlive the windows, so they are removed here;
    // otherwise a set remembered by one test would be found by the next. A null key deletes the
    // whole profile section.
    void TearDown() override
    {
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        ::DeleteFileA(SettingsFile("TableColGroup.cfg").c_str());
        ::DeleteFileA(SettingsFile("TableColMap.cfg").c_str());
        ::WritePrivateProfileStringA("报表TAB对应的抬头", nullptr, nullptr, GetProgramProfilePath());
        ::WritePrivateProfileStringA("1000-报表标签设置", nullptr, nullptr, GetProgramProfilePath());
    }
    // Reads the descriptors of the header row from left to right, so the result is the order shown
    // and not the order in the settings file.
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (int c = 0; c < m_table->GetColumnCount(); ++c)
            ids.push_back(m_table->GetColumnDescriptor(0, c)->Id());
        return ids;
    }
    // An entry that does not exist gives an empty string, the default passed to the profile call.
    CString Stored(const char* section)
    {
        char value[64] = {};
        ::GetPrivateProfileStringA(section, "测试表", "", value, sizeof(value), GetProgramProfilePath());
        return value;
    }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

TEST_F(ReportTableSetsTest, ASetShowsItsColumnsAndIsRememberedForTheTab)
{
    ReportRequestParam request;
    request.stock.m_wMarket = 0x1101;
    m_table->SetRequestParam(request);
    m_table->SetRecords(grid_test::Pointers(m_stocks));
    // The file has 10049, 10047, 10058, 10050, 10057. Code and name move to the front and become
    // the two fixed columns, and the other three keep their order.
    ASSERT_TRUE(m_table->ApplyColumnSet("行情"));
    EXPECT_EQ(Ids(), (std::vector<int>{10058, 10047, 10049, 10050, 10057}));
    EXPECT_EQ(m_table->GetFixedColumnCount(), 2);
    EXPECT_STREQ(m_table->GetItemText(1, 0).GetString(), "600000") << "the rows are filled again";
    // The name goes into two profile sections, each time with the tab name as its key.
    EXPECT_STREQ(Stored("报表TAB对应的抬头").GetString(), "行情");
    EXPECT_STREQ(Stored("1000-报表标签设置").GetString(), "行情");
    EXPECT_STREQ(m_table->GetTabGroupName().GetString(), "行情");

    // A set without entries is not applied.
    EXPECT_FALSE(m_table->ApplyColumnSet("空"));
    // This set is not in the file at all, whereas the one before is there but empty. Both are
    // refused and leave the five columns as they were.
    EXPECT_FALSE(m_table->ApplyColumnSet("没有"));
    EXPECT_EQ(Ids().size(), 5u);

    // A fresh table of the same tab finds the set in the profile.
    CQKGridTable other;
    // No window is created for this table, so the tab name and the profile are enough to find the
    // set.
    other.SetTabName("测试表");
    EXPECT_STREQ(other.GetTabGroupName().GetString(), "行情");
}

TEST_F(ReportTableSetsTest, DefaultSetIsTheBoardsColumns)
{
    // This name is not in the settings file; its columns come from DefaultColumnSet. All four
    // identity columns are among them, and so four are fixed.
    ASSERT_TRUE(m_table->ApplyColumnSet("缺省"));
    const std::vector<int> ids = Ids();
    ASSERT_EQ(ids.size(), DefaultColumnSet().size());
    EXPECT_EQ((std::vector<int>(ids.begin(), ids.begin() + 4)), (std::vector<int>{10073, 10075, 10058, 10047}));
    EXPECT_EQ(m_table->GetFixedColumnCount(), 4);
}

TEST_F(ReportTableSetsTest, MenuListsTheSetsWithTheirFirstCaptions)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The count includes the set without entries: it is offered in the menu although
    // ApplyColumnSet refuses it.
    EXPECT_EQ(AppendColumnSetItems(menu, "简洁"), 3);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    // The captions follow the order in the file, before any arranging, and stop after three; the
    // dots stand for the remaining two of the five. The next set has two columns and needs no
    // dots.
    EXPECT_STREQ(text.GetString(), "行情:现价,名称,代码...");
    menu.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_STREQ(text.GetString(), "简洁:代码,现价");
    // The set named in the call gets the check mark. Commands count up from kColumnSetFirstCommand
    // in menu order, so the second set is the first command + 1.
    EXPECT_TRUE(menu.GetMenuState(kColumnSetFirstCommand + 1, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu.GetMenuState(kColumnSetFirstCommand, MF_BYCOMMAND) & MF_CHECKED);
    menu.DestroyMenu();

    // Choosing the second item shows that set.
    m_table->SendMessage(WM_COMMAND, kColumnSetFirstCommand + 1, 0);
    EXPECT_EQ(Ids(), (std::vector<int>{10058, 10049}));
}

TEST_F(ReportTableSetsTest, MenuShowsAtMostTwentySets)
{
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "[s" + std::to_string(i) + "]\n0=10049\n";
    // Overwrites the sets from SetUp with 25 one-column sets, five more than the menu takes. The
    // return value counts the items added, not the sets in the file.
    WriteText(SettingsFile("TableColGroup.cfg"), many);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_EQ(AppendColumnSetItems(menu, ""), 20);
    EXPECT_EQ(menu.GetMenuItemCount(), 20u);
    menu.DestroyMenu();
}

TEST_F(ReportTableSetsTest, AMovedColumnRewritesTheTabsSet)
{
    ASSERT_TRUE(m_table->ApplyColumnSet("行情"));
    // After the set is applied the columns are 10058, 10047, 10049, 10050, 10057, so index 4 is
    // 10057 and index 2 is 10049.
    ASSERT_EQ(m_table->MoveColumn(4, 2, false), 1);  // 涨幅% before 现价
    // What is written back is the order on screen, with code and name in front, and not the order
    // the file had before.
    EXPECT_EQ(ReadColumnSet("行情"), (std::vector<int>{10058, 10047, 10057, 10049, 10050}));
}

TEST_F(ReportTableSetsTest, TabsWithoutASetShowTheirMarketsWord)
{
    struct Case {
        uint16_t market;
        uint32_t flags;
        const char* word;
    };
    // With flags 0x100 the market decides the word. The last case repeats market 0x4101 with flags
    // 0x200 and gets the general word instead of the one for futures.
    const Case cases[] = {{0x1101, 0x100, "股票"}, {0x1104, 0x100, "基金"}, {0x1103, 0x100, "债券"},
                          {0x4101, 0x100, "期货"}, {0x5101, 0x100, "股票"}, {0x2101, 0x100, "港股"},
                          {0x8101, 0x100, "外汇"}, {0x4101, 0x200, "股票"}};
    for (const Case& c : cases) {
        ReportRequestParam request;
        request.stock.m_wMarket = c.market;
        request.flags = c.flags;
        m_table->SetRequestParam(request);
        CString word;
        // The result is false although the word is filled in: false says that the tab has no set
        // of its own.
        EXPECT_FALSE(m_table->GetTabCaption(&word));
        EXPECT_STREQ(word.GetString(), c.word) << std::hex << c.market;
    }
    // Without a tab name there is nothing to look up, and the caller's string stays as it was.
    m_table->SetTabName("");
    CString untouched = "x";
    EXPECT_FALSE(m_table->GetTabCaption(&untouched));
    EXPECT_STREQ(untouched.GetString(), "x");
}

TEST_F(ReportTableSetsTest, MarketCaptionsReplaceTheHeaders)
{
    // Both sections fit market 0x1101, and "110*" is preferred to "1***". Within that section
    // 10049 appears twice, and the first caption is the one that counts.
    WriteText(SettingsFile("TableColMap.cfg"), "[1***]\n10049=最新\n[110*]\n10049=成交价\n10049=重复\n");
    ReportRequestParam request;
    request.stock.m_wMarket = 0x1101;
    m_table->LoadColumnCaptions(&request);
    ReportColumn* price = m_table->GetColumnDescriptorByID(10049);
    ASSERT_NE(price, nullptr);
    EXPECT_STREQ(m_table->GetHeaderCaption(*price).GetString(), "成交价");
    // A null request drops the captions read from the file, so the column shows its built-in one
    // again.
    m_table->LoadColumnCaptions(nullptr);
    EXPECT_STREQ(m_table->GetHeaderCaption(*price).GetString(), "现价");
}

// ---- Commands and keys ----

TEST_F(ReportTableSetsTest, LineAlignmentAndSortCommands)
{
    m_table->SetRecords(grid_test::Pointers(m_stocks));
    // The line commands replace the whole group of bits: after 27438 the value is 0x4001, and the
    // 0x4 set by 27436 is gone.
    m_table->OnMenuCommand(27436);
    EXPECT_EQ(m_table->GetGridFlags() & kGridLineBits, 0x4u);
    m_table->OnMenuCommand(27438);
    EXPECT_EQ(m_table->GetGridFlags() & kGridLineBits, 0x4001u);

    // Menu commands act on the column last clicked, which a right click on the header would set;
    // here it is set by hand. The low two bits of the cell format hold the alignment.
    m_table->SetClickedColumn(2);
    m_table->OnMenuCommand(27441);
    EXPECT_EQ(m_table->GetCellFormat(1, 2) & 3u, 1u) << "centred";
    m_table->OnMenuCommand(27439);
    EXPECT_EQ(m_table->GetCellFormat(1, 2) & 3u, 0u) << "left";

    m_table->SetClickedColumn(1);
    m_table->OnMenuCommand(27434);
    EXPECT_EQ(m_table->GetSortColumn(), 1);
    EXPECT_FALSE(m_table->IsSortAscending());
    // Kept to compare with the first row after sorting the other way. With 100 different stocks
    // the two ends cannot show the same text.
    const CString firstDown = m_table->GetItemText(1, 1);
    m_table->OnMenuCommand(27434);
    EXPECT_FALSE(m_table->IsSortAscending()) << "a forced direction does not toggle";
    m_table->OnMenuCommand(27433);
    EXPECT_TRUE(m_table->IsSortAscending());
    EXPECT_STRNE(m_table->GetItemText(1, 1).GetString(), firstDown.GetString()) << "the other end first";
    // False tells the caller that the table does not handle this command.
    EXPECT_FALSE(m_table->OnMenuCommand(12345));
}

// Counts the double clicks the keys turn into.
class CountingTable : public CQKGridTable {
public:
    // Notes the call and then hands it on to the table, so the double click is still handled in
    // the usual way.
    void OnLButtonDblClk(UINT flags, CPoint point) override
    {
        lastFlags = flags;
        ++doubleClicks;
        CQKGridTable::OnLButtonDblClk(flags, point);
    }
    int doubleClicks = 0;
    UINT lastFlags = 0;
};

TEST(ReportTableKeys, EnterAndF5OpenAsADoubleClickAndMinusTogglesThePageTurn)
{
    grid_test::HostWnd host;
    ASSERT_TRUE(host.CreateHost(500, 300));
    CountingTable table;
    table.m_deleteOnDestroy = 0;
    ASSERT_NE(table.Create(CRect(0, 0, 500, 300), &host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
    table.SetColumnIDs({10058, 10047}, 2);
    // The table has no records, so no stock can be opened; what counts is that each key reaches
    // the double click handler. F5 also arrives with VK_RETURN as its flags.
    table.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    table.SendMessage(WM_KEYDOWN, VK_F5, 1);
    EXPECT_EQ(table.doubleClicks, 2);
    EXPECT_EQ(table.lastFlags, static_cast<UINT>(VK_RETURN));

    // Minus on the number pad starts turning pages downwards. The next key, 189, is the minus of
    // the main keyboard and stops it, so the two keys share one switch.
    table.SendMessage(WM_KEYDOWN, VK_SUBTRACT, 1);
    EXPECT_EQ(table.GetAutoPageTurn(), SB_PAGEDOWN);
    table.SendMessage(WM_KEYDOWN, 189, 1);
    EXPECT_EQ(table.GetAutoPageTurn(), -1);
    table.DestroyWindow();
    host.DestroyWindow();
    testing_support::DrainQueue();
}

// A page that notes the characters it is sent.
class CharPage : public CMDIChildWnd {
public:
    // Notes the character and passes the message on. The lParam is cut to 32 bits so that it
    // compares equal whatever the width of LPARAM.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR)
            received.emplace_back(static_cast<UINT>(wParam), static_cast<uint32_t>(lParam));
        return CMDIChildWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, uint32_t>> received;
};

TEST(ReportTableKeys, TypedCharactersGoToTheActivePageForItsKeyboardWizard)
{
    // Frame and page are created with new and not deleted here: frame windows delete themselves
    // when destroyed. The table is a local object and must have m_deleteOnDestroy cleared for the
    // opposite reason.
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, nullptr));
    auto* page = new CharPage;
    ASSERT_TRUE(page->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame));
    frame->MDIActivate(page);
    CQKGridTable table;
    table.m_deleteOnDestroy = 0;
    ASSERT_NE(table.Create(CRect(0, 0, 400, 300), page, 0, WS_CHILD | WS_VISIBLE), 0u);

    table.SendMessage(WM_CHAR, '6', 1);
    table.SendMessage(WM_CHAR, '0', 1);
    // The queue is not emptied before this check, so the characters must reach the page during the
    // SendMessage calls themselves.
    ASSERT_EQ(page->received.size(), 2u);
    // The page gets an lParam of 0xFFFF0000 and not the 1 sent to the table, which marks the
    // character as forwarded.
    EXPECT_EQ(page->received[0], std::make_pair(UINT{'6'}, 0xFFFF0000u));
    EXPECT_EQ(page->received[1].first, UINT{'0'});

    table.DestroyWindow();
    // In a bar of the main window the characters go to the active page.
    CQKGridTable barTable;
    barTable.m_deleteOnDestroy = 0;
    // The parent is the main frame and not a page, so the receiver has to be found through the
    // frame's active page.
    ASSERT_NE(barTable.Create(CRect(0, 0, 100, 100), frame, 0, WS_CHILD | WS_VISIBLE), 0u);
    barTable.SendMessage(WM_CHAR, '8', 1);
    ASSERT_EQ(page->received.size(), 3u);
    EXPECT_EQ(page->received[2].first, UINT{'8'});
    barTable.DestroyWindow();
    frame->DestroyWindow();
    testing_support::DrainQueue();
}

// Pushed quotes flash their cells for two seconds; a page in the background
// keeps its flashes until it is the active page again.
TEST(ReportTableFlashes, EndOnlyWhileTheTablesPageIsActive)
{
    // Replaces real time, so timers run only as far as Advance moves them. It is declared before
    // any window, so it is in place when the timers start.
    tidemark::testing::ManualTimerClock clock;
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, nullptr));
    auto* page = new CMDIChildWnd;
    ASSERT_TRUE(page->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame));
    auto* other = new CMDIChildWnd;
    ASSERT_TRUE(other->Create(nullptr, "other", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame));
    auto stocks = grid_test::MakeStocks(2);
    CQKGridTable table;
    table.m_deleteOnDestroy = 0;
    ASSERT_NE(table.Create(CRect(0, 0, 400, 300), page, 0, WS_CHILD | WS_VISIBLE), 0u);
    table.SetColumnIDs({10058, 10047, 10049}, 2);
    table.SetRecords(grid_test::Pointers(stocks));
    const auto flashing = [&] { return table.GetCellFlash(1, 2) != nullptr; };

    frame->MDIActivate(other);
    // The flag 0x20 writes the text as a pushed quote and starts the flash; row 1, column 2 is the
    // price of the first stock.
    table.SetCellText(1, 2, "+10.50", 0x20);
    ASSERT_TRUE(flashing());
    // Two seconds are the whole length of a flash, so it would be over by now if the page were
    // active. Emptying the queue lets the timer messages be handled before the check.
    clock.Advance(2000ms);
    testing_support::DrainQueue();
    EXPECT_TRUE(flashing()) << "the page is in the background";
    frame->MDIActivate(page);
    // Activation itself is not checked; the flash has to be over after another two seconds in
    // front.
    clock.Advance(2000ms);
    testing_support::DrainQueue();
    EXPECT_FALSE(flashing()) << "the page is active again";

    table.DestroyWindow();
    frame->DestroyWindow();
    testing_support::DrainQueue();
}

TEST(ReportTablePageTurn, WrapsAtTheEndsOfAServerPagedList)
{
    tidemark::testing::ManualTimerClock clock;
    grid_test::HostWnd host;
    ASSERT_TRUE(host.CreateHost(800, 27 + 400));
    CQKGridTable table;
    table.m_deleteOnDestroy = 0;
    ASSERT_NE(table.Create(CRect(0, 0, 800, 27 + 400), &host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
    table.SetColumnIDs({10058, 10047}, 2);
    table.SetServerPaged(true);
    // The expected lists below rest on five pages with the indexes 0 to 4, so the ASSERT after
    // this stops the test if another number comes out.
    ASSERT_TRUE(table.ComputePages(96, 1, 0));
    ASSERT_EQ(table.GetPageCount(), 5);

    table.SetAutoPageTurn(SB_PAGEDOWN);
    std::vector<int> visited;
    for (int k = 0; k < 6; ++k) {
        // One page is turned each second. The clock moves one second at a time and the queue is
        // emptied after each, so every turn is seen: from 0 to 1, 2, 3, 4, then round to 0 and 1.
        clock.Advance(1000ms);
        testing_support::DrainQueue();
        visited.push_back(table.GetCurrentPageIndex());
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 0, 1}));

    // Starts in the other direction and stops at once. Three seconds later the page is still 1, so
    // no timer of either direction is left running.
    table.SetAutoPageTurn(SB_PAGEUP);
    table.SetAutoPageTurn(-1);
    clock.Advance(3000ms);
    testing_support::DrainQueue();
    EXPECT_EQ(table.GetCurrentPageIndex(), 1) << "stopped";

    // Going up from page 1 leads to 0, then round to the last page, 4, and on to 3.
    table.SetAutoPageTurn(0 + SB_PAGEUP);
    visited.clear();
    for (int k = 0; k < 3; ++k) {
        clock.Advance(1000ms);
        testing_support::DrainQueue();
        visited.push_back(table.GetCurrentPageIndex());
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 4, 3}));

    // A hidden table stops turning.
    table.ShowWindow(SW_HIDE);
    // Hiding alone is not checked; the turning is found to be off after the next second has
    // passed.
    clock.Advance(1000ms);
    testing_support::DrainQueue();
    EXPECT_EQ(table.GetAutoPageTurn(), -1);
    table.DestroyWindow();
    host.DestroyWindow();
    testing_support::DrainQueue();
}

TEST(ReportTableDeferredFill, LongListsShowThirtyRowsFirst)
{
    tidemark::testing::ManualTimerClock clock;
    grid_test::HostWnd host;
    ASSERT_TRUE(host.CreateHost(500, 300));
    CQKGridTable table;
    table.m_deleteOnDestroy = 0;
    ASSERT_NE(table.Create(CRect(0, 0, 500, 300), &host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
    table.SetColumnIDs({10073, 10058, 10047}, 3);
    auto stocks = grid_test::MakeStocks(100);
    // Of the 100 records 30 are shown at once, which with the header makes 31 rows, and 70 wait
    // for the timer.
    table.SetRecordsDeferred(grid_test::Pointers(stocks));
    EXPECT_EQ(table.GetRowCount(), 31);
    EXPECT_EQ(table.GetDeferredRecordCount(), 70);
    // One millisecond short of the delay nothing has changed; the single millisecond added next
    // brings all 70 remaining rows in one go.
    clock.Advance(999ms);
    testing_support::DrainQueue();
    EXPECT_EQ(table.GetRowCount(), 31);
    clock.Advance(1ms);
    testing_support::DrainQueue();
    EXPECT_EQ(table.GetRowCount(), 101);
    EXPECT_EQ(table.GetDeferredRecordCount(), 0);
    // Row 100 holds the last stock, code 600099, and its number column says 100, so order and
    // numbering run on across the two parts.
    EXPECT_STREQ(table.GetItemText(100, 1).GetString(), "600099");
    EXPECT_STREQ(table.GetItemText(100, 0).GetString(), "100");

    // Short lists come whole at once.
    stocks.resize(29);
    table.SetRecordsDeferred(grid_test::Pointers(stocks));
    // 29 records and the header make 30 rows. The clock is not moved here, so the short list
    // cannot have come through the timer.
    EXPECT_EQ(table.GetRowCount(), 30);
    table.DestroyWindow();
    host.DestroyWindow();
    testing_support::DrainQueue();
}

}  // namespace
