// The left tree bar: its folders, the information tree from the template
// file (groups, sub-groups and items with their kinds), the template file
// watched and reloaded when it changes, the title strip's tip and close box,
// and a double-click that sends the item's command to the active page.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "info/FavoriteStore.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/CommCtrl.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "controls/LomCoolOutBarCtrl.h"
#include "shell/FormulaTreeHost.h"
#include "shell/LeftTreeBar.h"

namespace {

using namespace std::chrono_literals;
using tidemark::testing::DrainMessages;

// Records the commands that reach it.
class CCommandPage : public CMDIChildWnd {
public:
    // Holds the command ids in order of arrival. The tests compare the whole vector, so a missing,
    // repeated or extra command fails them.
    std::vector<UINT> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The low word is the command id. The notification code in the high word is dropped, so
        // menu and control commands are recorded alike.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// Walks the tree depth first: the loop takes the siblings, the recursion the children, and a null
// item ends it. A parent's line therefore comes just before its children's lines.
void Describe(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<std::string>* out)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        line += tree.GetItemText(item).GetString();
        // Item data is read as a LeftInfoItem pointer only at the third level, so call this with
        // the root item at depth 0. An item there without a record gets its bare text.
        if (depth == 2)
            if (auto* record = reinterpret_cast<LeftInfoItem*>(tree.GetItemData(item)))
                line += " [" + std::to_string(record->kind) + " " + record->target.GetString() + "]";
        out->push_back(line);
        Describe(tree, tree.GetChildItem(item), depth + 1, out);
    }
}

// Searches the top level only and returns null when no root has the text, so the tests assert on
// the result before they use it.
HTREEITEM FindRoot(CTreeCtrl& tree, const char* text)
{
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemText(item) == text)
            return item;
    return nullptr;
}

class LeftTreeBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_template = CLeftTreeBar::GetInfoTemplatePath().GetString();
        // The file must be there before the bar is made, because the first test reads the tree
        // without asking for a reload. Besides the good section it has one of three parts,
        // [A,B,Z], and one whose group is not listed under [Group], [D,E].
        shell_test::WriteFile(m_template, "[Group]\n1=A\n2=C\n[A,B]\nx=1,t.htm\ny=plain\n[A,B,Z]\nz=0,no\n[D,E]\nq=0,r\n");
        // A fixed old time makes the later change to 5000 certain to show. Two writes within the
        // same second could otherwise carry the same time.
        SetFileTime(1000);
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_page = new CCommandPage;
        ASSERT_TRUE(m_page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                   m_frame));
        // The page has to be the active one, because the double-click tests expect the items'
        // commands to arrive there.
        m_frame->MDIActivate(m_page);
        // Kept before the bar is made, as the test that looks for it in the function tree does not
        // refill that tree.
        WriteFavorite("趋势组合", "MA;VOL");
        m_bar = ShowLeftTreeBar(5);
        ASSERT_NE(m_bar, nullptr);
    }
    // Also runs when an assertion in SetUp fails, so m_frame can still be null here. The frame
    // goes first because the check after it is about what its destruction does to the bar.
    void TearDown() override
    {
        shell_test::DestroyMainFrame(m_frame);
        EXPECT_EQ(GetLeftTreeBar(), nullptr) << "the bar goes with the main frame";
        tidemark::testing::ClearPendingHooks();
    }

    // Sets the access and modification times to the same second. utime is a POSIX call, hence the
    // conversion to a native path. A failed assertion leaves only this helper, not the calling
    // test.
    void SetFileTime(time_t when)
    {
        const std::string native = ToNativePath(m_template);
        utimbuf times{when, when};
        ASSERT_EQ(::utime(native.c_str(), &times), 0);
    }

    std::vector<std::string> InfoTree()
    {
        std::vector<std::string> lines;
        Describe(m_bar->InfoTree(), m_bar->InfoTree().GetRootItem(), 0, &lines);
        return lines;
    }

    std::string m_template;
    CMainFrame* m_frame = nullptr;
    CCommandPage* m_page = nullptr;
    CLeftTreeBar* m_bar = nullptr;
};

TEST_F(LeftTreeBarTest, TheInformationTreeFollowsTheTemplateFile)
{
    // The value "1,t.htm" becomes kind 2 with target t.htm, while "plain", which has no number,
    // becomes kind 1 with the whole value as target. D does not appear because [Group] names only
    // A and C.
    const std::vector<std::string> expected{"A", "  B", "    x [2 t.htm]", "    y [1 plain]", "C"};
    EXPECT_EQ(InfoTree(), expected) << "a section of three parts is ignored; a group without sub-groups stays";

    // The watch reloads the tree when the file's time changes.
    tidemark::testing::ManualTimerClock clock;
    shell_test::WriteFile(m_template, "[Group]\n1=新组\n[新组,子]\nk=2,目标\n");
    // The new time must differ from the 1000 set in SetUp, since the time is what the watch
    // compares.
    SetFileTime(5000);
    // Moves the manual clock instead of waiting. The messages that follow from it are handled in
    // the drain below, so the tree can be read only after that.
    clock.Advance(3000ms);
    ASSERT_TRUE(DrainMessages());
    // The old groups are gone rather than merged with the new one, and the value "2,目标" gives kind
    // 50.
    EXPECT_EQ(InfoTree(), (std::vector<std::string>{"新组", "  子", "    k [50 目标]"}));
}

TEST_F(LeftTreeBarTest, ItsFoldersAndTitleStripShowInTheMainFrame)
{
    ASSERT_NE(m_bar->OutlookBar(), nullptr);
    ASSERT_EQ(m_bar->OutlookBar()->GetFolderCount(), 4);
    EXPECT_STREQ(m_bar->OutlookBar()->GetFolderText(0).GetString(), "功能");
    EXPECT_STREQ(m_bar->OutlookBar()->GetFolderText(1).GetString(), "公式");
    EXPECT_STREQ(m_bar->OutlookBar()->GetFolderText(2).GetString(), "股票");
    EXPECT_STREQ(m_bar->OutlookBar()->GetFolderText(3).GetString(), "资讯");
    EXPECT_EQ(m_bar->GetFolderWindow(LEFT_FOLDER_STOCKS), &m_bar->StockTree());
    // This fixture installs no formula tree maker, so the lookup falls back to the outlook bar.
    // The favourites folder in the next check gives null instead.
    EXPECT_EQ(m_bar->GetFolderWindow(LEFT_FOLDER_FORMULAS), m_bar->OutlookBar()) << "a folder without its window";
    EXPECT_EQ(m_bar->GetFolderWindow(LEFT_FOLDER_FAVOURITES), nullptr);

    ASSERT_TRUE(DrainMessages());
    CRect bar;
    m_bar->GetWindowRect(&bar);
    // GetWindowRect answers in screen coordinates. After the conversion a left edge of 0 means the
    // frame's own left edge, and the same rectangle can index the pixels grabbed from the frame.
    m_frame->ScreenToClient(&bar);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.Width(), 180);
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_frame->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("left-tree-bar.png"), true);
    // The title strip's dotted grip line.
    EXPECT_EQ(grab.at(bar.left + 4, bar.top + 5), static_cast<COLORREF>(::GetSysColor(COLOR_BTNSHADOW)));
    // The neighbouring pixel must differ, which tells a dotted line from a solid one.
    EXPECT_NE(grab.at(bar.left + 5, bar.top + 5), static_cast<COLORREF>(::GetSysColor(COLOR_BTNSHADOW)));

    // The tip names the close box while the pointer is over it.
    const CRect close = m_bar->CloseBox();
    m_bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(close.left + 3, close.top + 3));
    EXPECT_STREQ(m_bar->TipText().GetString(), "关闭");
    // A point outside the close box brings back the bar's own tip, so the tip is shown to change
    // in both directions.
    m_bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 40));
    EXPECT_STREQ(m_bar->TipText().GetString(), "袖里匣");
    // A click in the close box hides the bar.
    m_bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.left + 3, close.top + 3));
    EXPECT_FALSE(m_bar->IsVisible());
}

TEST_F(LeftTreeBarTest, DoubleClickingATradeOrBlockItemSendsItsCommand)
{
    CTreeCtrl& functions = m_bar->FunctionTree();
    HTREEITEM trade = FindRoot(functions, "交易委托");
    ASSERT_NE(trade, nullptr);
    functions.SelectItem(trade);
    // The notice is built by hand and sent to the outlook bar, with no mouse message involved. An
    // NMHDR names no item, so the item is chosen beforehand with SelectItem.
    NMHDR notice{functions.m_hWnd, IDC_FUNCTION_TREE, NM_DBLCLK};
    m_bar->OutlookBar()->SendMessage(WM_NOTIFY, IDC_FUNCTION_TREE, reinterpret_cast<LPARAM>(&notice));

    CTreeCtrl& stocks = m_bar->StockTree();
    HTREEITEM user = FindRoot(stocks, "自定义板块");
    ASSERT_NE(user, nullptr);
    stocks.SelectItem(user);
    NMHDR stockNotice{stocks.m_hWnd, IDC_STOCK_TREE, NM_DBLCLK};
    m_bar->OutlookBar()->SendMessage(WM_NOTIFY, IDC_STOCK_TREE, reinterpret_cast<LPARAM>(&stockNotice));
    // The trade item sends 29122 and the user block root 241, in the order of the two notices.
    // SendMessage returns after handling, so no drain is needed before this check.
    EXPECT_EQ(m_page->commands, (std::vector<UINT>{29122, 241}));
}

TEST_F(LeftTreeBarTest, TheFunctionTreeListsTheKeptIndicatorCombinations)
{
    CTreeCtrl& functions = m_bar->FunctionTree();
    HTREEITEM kept = FindRoot(functions, "我的收藏夹");
    ASSERT_NE(kept, nullptr) << "no 我的收藏夹 in the function tree";
    std::vector<std::string> names;
    for (HTREEITEM item = functions.GetChildItem(kept); item; item = functions.GetNextSiblingItem(item))
        names.push_back(functions.GetItemText(item).str());
    // Looks for the one name instead of comparing the whole list, so other kept combinations do
    // not disturb the test.
    EXPECT_NE(std::find(names.begin(), names.end(), "趋势组合"), names.end());
}

TEST_F(LeftTreeBarTest, ADoubleClickTakesTheItemWhereItHappenedNotWhereThePointerMovedOn)
{
    // The stock tree's folder must be the open one, or the tree is not visible and its rows cannot
    // be clicked.
    m_bar->OutlookBar()->SetSelFolder(2);
    CTreeCtrl& stocks = m_bar->StockTree();
    HTREEITEM first = stocks.GetRootItem();
    HTREEITEM user = FindRoot(stocks, "自定义板块");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(user, nullptr);
    // The selection starts on an item without a command, so the 241 expected at the end cannot
    // come from a selection left over.
    stocks.SelectItem(first);
    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(stocks.IsWindowVisible());

    // TRUE asks for the rectangle of the text alone, so the centre lies on the label and not on
    // the empty part of the row. The result is in screen coordinates, as SetCursorPos takes them.
    auto screenCentre = [&stocks](HTREEITEM item) {
        CRect row;
        EXPECT_TRUE(stocks.GetItemRect(item, &row, TRUE));
        CPoint centre = row.CenterPoint();
        stocks.ClientToScreen(&centre);
        return centre;
    };
    const CPoint onUser = screenCentre(user);
    const CPoint onFirst = screenCentre(first);
    // The mouse message carries client coordinates, so the screen point is converted back for it.
    CPoint client = onUser;
    stocks.ScreenToClient(&client);
    // The double-click is queued with the pointer on 自定义板块; the pointer
    // has moved to 系统分类 (no command) before the program gets to it.
    ::SetCursorPos(onUser.x, onUser.y);
    // Posted, not sent: the message must still be in the queue when the pointer moves on. It is
    // handled only in the drain below.
    stocks.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    ::SetCursorPos(onFirst.x, onFirst.y);
    ASSERT_TRUE(DrainMessages());
    // A handler that asked for the current pointer position would find 系统分类, and the vector would
    // stay empty.
    EXPECT_EQ(m_page->commands, (std::vector<UINT>{241}));
}

// Items of the tree below the item, "text=data" one per line, indented by depth.
void DescribeWithData(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<std::string>* out)
{
    // Same walk as Describe, but the item data is printed as a signed number at each level, so a
    // heading's -1 reads as -1.
    for (; item; item = tree.GetNextSiblingItem(item)) {
        out->push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + tree.GetItemText(item).GetString() + "=" +
                       std::to_string(static_cast<int>(tree.GetItemData(item))));
        DescribeWithData(tree, tree.GetChildItem(item), depth + 1, out);
    }
}

TEST_F(LeftTreeBarTest, TheStockTreeHoldsTheMarketsClassesAndTheCataloguesBlocks)
{
    // Shanghai (names in the market tables' code page) with two named sub-markets (one without stocks, left out) and
    // a category entry in the category slots.
    auto* market = new CMarketData(0x1100);
    market->m_wType = 0x1100;
    market->m_nSubMarkets = 2;
    const char* names[] = {"上证A股", "上证B股"};
    // Slot 0 gets type 0x1101, 10 stocks and command 26202. Slot 1 gets 0x1102, no stocks and
    // 26203, so neither its name nor 26203 may show up in the tree.
    for (int slot = 0; slot < 2; ++slot) {
        SubMarketInfo& sub = market->m_subMarkets[slot];
        sub.m_wType = static_cast<uint16_t>(0x1101 + slot);
        sub.m_nStockCount = slot == 0 ? 10 : 0;
        std::strncpy(market->m_szSubNames[slot], Utf8ToGbk(names[slot]).c_str(), sizeof market->m_szSubNames[slot]);
        market->m_nCommandIds[slot] = 26202 + slot;
    }
    // Slot 30 lies beyond the two sub-markets counted in m_nSubMarkets, and no stock count is set
    // for it, yet its entry is expected in the tree with command 26290.
    market->m_subMarkets[30].m_wType = 0x1111;
    std::strncpy(market->m_szSubNames[30], Utf8ToGbk("上证指数类").c_str(), sizeof market->m_szSubNames[30]);
    market->m_nCommandIds[30] = 26290;
    ASSERT_TRUE(AddMarket(market));
    const std::string catalogue = std::string(GetFolderPath(FOLDER_MARKET_BLOCK).GetString()) + "block.def";
    shell_test::WriteFile(catalogue, "[地区板块]\n北京=1\n上海=1\n[自定义板块]\n我的=1\n[概念板块]\n新能源=1\n");

    // The bar filled its tree before this market and catalogue existed, so the tree is filled
    // again once both are in place.
    m_bar->FillStockTree();
    std::vector<std::string> lines;
    CTreeCtrl& stocks = m_bar->StockTree();
    DescribeWithData(stocks, stocks.GetRootItem(), 0, &lines);
    // Cleaned up before the assertions, because a failed one returns at once and would leave the
    // market in the shared table for later tests. The lines are already copied out of the tree.
    RemoveMarket(0x1100);
    ::DeleteFileA(catalogue.c_str());

    ASSERT_GE(lines.size(), 9u);
    const std::vector<std::string> systemPart(lines.begin(), lines.begin() + 9);
    // Roots carry 0 and block headings -1. The blocks are numbered on across the headings: 北京
    // 26265, 上海 26266, then 新能源 26267. The catalogue's 自定义板块 section is not among the system
    // blocks.
    EXPECT_EQ(systemPart, (std::vector<std::string>{"系统分类=0", "  上证A股=26202", "  上证指数类=26290", "系统板块=0",
                                                    "  地区板块=-1", "    北京=26265", "    上海=26266", "  概念板块=-1",
                                                    "    新能源=26267"}));
    EXPECT_EQ(lines[9], "自定义板块=241");

    // From here on only the picture is prepared: the folder is opened and the first two roots are
    // expanded.
    m_bar->OutlookBar()->SetSelFolder(2);
    stocks.Expand(stocks.GetRootItem(), TVE_EXPAND);
    stocks.Expand(stocks.GetNextSiblingItem(stocks.GetRootItem()), TVE_EXPAND);
    ASSERT_TRUE(DrainMessages());
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("left-tree-stocks.png"), true);
}

TEST(LeftTreeBarFormulaFolder, TheFormulaFolderHoldsTheLibrarysTreeMadeInTheOutlookBar)
{
    shell_test::App();
    // Static, so that the lambda below can reach it without a capture. It also owns the tree
    // object, which has to outlive the bar that hosts its window.
    static std::unique_ptr<CTreeCtrl> made;
    SetFormulaTreeMaker([](CWnd* host) -> CWnd* {
        made = std::make_unique<CTreeCtrl>();
        return made->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), host, 0x4002) ? made.get() : nullptr;
    });
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    CLeftTreeBar* bar = ShowLeftTreeBar(5);
    // The maker is needed only while the bar is made. Taking it out before the next assertions
    // keeps it from reaching later tests, which expect the formula folder without a window.
    SetFormulaTreeMaker(nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bar->GetFolderWindow(LEFT_FOLDER_FORMULAS), made.get());
    EXPECT_STREQ(bar->OutlookBar()->GetFolderText(1).GetString(), "公式");
    // The frame goes first and takes the tree's window with it while the CTreeCtrl object still
    // exists. Only then is the object released.
    shell_test::DestroyMainFrame(frame);
    made.reset();
}

}  // namespace
