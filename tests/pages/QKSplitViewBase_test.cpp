/*
 * Checks a cell of a split page inside a bare host window: unit commands put views into its tabs,
 * style bits lock or mark it, and an archive carries its units to another cell. A small detail
 * view goes by the class name in the unit records and notes what reaches it in two globals; the
 * fixture does not clear these, so a test that reads them does so first. The fixture builds the
 * unit table and one cell before a test and frees the table after the windows are gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "draw/base/HostLinks.h"
#include "draw/base/QKView.h"
#include "pages/PageViewBase.h"
#include "core/StockInfo.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/PymCoolTab.h"
#include "pages/QKSplitViewBase.h"

using namespace pages_test;
namespace tt = tidemark::testing;

namespace {

// The texts come in strip order, so comparing the result checks the order of the units as well as
// their names.
std::vector<std::string> Tabs(CQKSplitViewBase& cell)
{
    std::vector<std::string> texts;
    for (int i = 0; i < cell.GetStrip()->GetItemCount(); ++i)
        texts.emplace_back(cell.GetStrip()->GetItemText(i).GetString());
    return texts;
}

// A unit view standing for the detail table: it keeps the stock it is
// opened on (the class goes by the name the unit records give).
StockCode g_openedOn;
std::vector<UINT> g_unitKeys;
class CViewDetail : public CPageViewBase, public CQKView {
    DECLARE_DYNCREATE(CViewDetail)
public:
    void BeforeChangeStock(PageStockRecord* record, int, int, int) override { g_openedOn = record->m_code; }
    // A key is noted and then handled as usual. The registered message is answered with wParam +
    // lParam, so the value that comes back shows that the cell passed the message on with both
    // arguments unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN)
            g_unitKeys.push_back(static_cast<UINT>(wParam));
        // The system gives the same number for the same string, so the test and the view agree on
        // the message, and one lookup is enough.
        static const UINT compileDrag = ::RegisterWindowMessageA("Compile Drag Data");
        if (message == compileDrag)
            return static_cast<LRESULT>(wParam) + lParam;
        return CPageViewBase::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CViewDetail, CPageViewBase)

class SplitCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        BuildAnalysisUnitTable();
        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 360, 200)));
        cell = MakeCell(1);
        host->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        PumpPending();
        FreeAnalysisUnitTable();
    }
    // The cell becomes a child of host and its window goes with it. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    CQKSplitViewBase* MakeCell(UINT id)
    {
        auto* made = new CQKSplitViewBase;
        EXPECT_TRUE(made->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 360, 200), host, id));
        return made;
    }
    CFrameWnd* host = nullptr;
    CQKSplitViewBase* cell = nullptr;
};

TEST_F(SplitCellTest, AnEmptyCellAsksForAUnit)
{
    EXPECT_TRUE(cell->GetTitle().IsEmpty());
    cell->UpdateWindow();
    tt::PixelGrid picture = tt::GrabWindow(cell->m_hWnd, true);
    tt::SaveWindowPng(cell->m_hWnd, testing_support::PicturePath("empty_cell.png"), true);
    const COLORREF back = GetPublicData()->GetColorItem(4)->m_crColor;
    // XOR with 0x00FFFFFF inverts the three colour bytes: a background of 0x000000 would give a
    // prompt of 0x00FFFFFF.
    const int prompt = picture.Count(back ^ 0x00FFFFFFu);
    EXPECT_GT(prompt, 50) << "the prompt in the inverse of the background";
    // The prompt is centred: its pixels lie around the middle row.
    int top = picture.height;
    int bottom = 0;
    // Top starts at the height and bottom at 0, so a picture without any prompt pixel fails both
    // checks below.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) == (back ^ 0x00FFFFFFu)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LT(top, picture.height / 2);
    EXPECT_GT(bottom, picture.height / 2);
}

// The program builds the unit table with its first cell: a right click
// on a cell then always has the cell menu with its 插入内容.
TEST_F(SplitCellTest, AFirstCellBringsTheUnitTableWithIt)
{
    // SetUp has already built the table, so it is freed here, with the windows gone first; the
    // null menu shows that the new cell starts without one.
    host->DestroyWindow();
    PumpPending();
    FreeAnalysisUnitTable();
    ASSERT_EQ(GetCellMenu(), nullptr);
    host = new CFrameWnd;
    ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 360, 200)));
    cell = MakeCell(1);
    ASSERT_NE(GetCellMenu(), nullptr);
    EXPECT_EQ(cell->OnUnitCommand(40533, FALSE), 1) << "走势图 is a unit";
}

// Releasing the right button on a cell offers the cell menu; a unit chosen
// in its 插入内容 goes into the cell.
TEST_F(SplitCellTest, TheRightButtonOffersTheCellMenu)
{
    // The choice is set up before the message, as the menu waits for one while it is open.
    tt::PickNextPopupMenuItem(40536);  // 单元操作 → 插入内容 → 日线图
    cell->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(100, 80));
    PumpPending();
    EXPECT_EQ(Tabs(*cell), std::vector<std::string>{"日线图"});
}

// A unit opens on the stock last shown, not on its record's code.
TEST_F(SplitCellTest, AUnitOpensOnTheLastShownStock)
{
    auto* market = new CMarketData(0x1100);
    market->m_wType = 0x1100;
    auto* bank = static_cast<CStockInfo*>(market->AllocMarketStocks(1)->GetAt(0));
    bank->m_code.Set(0x1101, "600036");
    market->AddStockKeys("600036", "招商银行", "", 0);
    ASSERT_TRUE(AddMarket(market));
    SetDefaultStockCode(bank->m_code);

    g_openedOn = StockCode{};
    ASSERT_EQ(cell->OnUnitCommand(40584, FALSE), 1);  // 成交明细表
    EXPECT_EQ(g_openedOn.GetCode(), "600036");

    // The default stock and the markets are no part of the fixture, so the test clears them
    // itself.
    SetDefaultStockCode(StockCode{});
    FreeAllMarkets();
}

TEST_F(SplitCellTest, ChoosingAUnitReplacesTheShownOneOrJoinsIt)
{
    ASSERT_EQ(cell->OnUnitCommand(40533, FALSE), 1);
    EXPECT_EQ(Tabs(*cell), (std::vector<std::string>{"走势图"}));
    EXPECT_EQ(cell->GetTitle(), "走势图");
    ASSERT_EQ(cell->OnUnitCommand(40536, FALSE), 1);
    EXPECT_EQ(Tabs(*cell), (std::vector<std::string>{"日线图"})) << "without Ctrl the unit is replaced";
    ASSERT_EQ(cell->OnUnitCommand(40533, TRUE), 1);
    EXPECT_EQ(Tabs(*cell), (std::vector<std::string>{"日线图", "走势图"})) << "with Ctrl it is added";
    EXPECT_TRUE(cell->GetStrip()->IsWindowVisible());
    EXPECT_EQ(cell->OnUnitCommand(12345, FALSE), 0) << "an unknown unit does nothing";
    // 40508 takes away the shown unit, the one just added with Ctrl, and leaves the other.
    EXPECT_EQ(cell->OnUnitCommand(40508, FALSE), 1);
    EXPECT_EQ(Tabs(*cell), (std::vector<std::string>{"日线图"}));

    // With the header bit set, the title turns from the unit's name to the cell's number.
    cell->m_dwViewStyle |= kCellHeader;
    CString expected;
    expected.Format("分析单元：%i", cell->GetUnitNumber());
    EXPECT_EQ(cell->GetTitle(), expected);
}

// A cell whose link settings dialog notes what the cells show meanwhile.
class CLinkingCell : public CQKSplitViewBase {
public:
    std::vector<std::string> titles;
    DWORD ownStyle = 0;
    std::vector<CQKSplitViewBase*> others;
    // Starts at -1 so that a dialog that was not run differs from a refused unit, which gives 0.
    int unitWhileOpen = -1;
    // Runs in place of the dialog and within the 40509 command, so what it notes is the state
    // while the settings are open.
    void RunLinkSettingsDialog() override
    {
        unitWhileOpen = OnUnitCommand(40537, FALSE);
        ownStyle = m_dwViewStyle;
        titles.emplace_back(GetTitle().GetString());
        for (CQKSplitViewBase* other : others)
            titles.emplace_back(other->GetTitle().GetString());
    }
};

TEST_F(SplitCellTest, LinkSettingsShowEveryCellsNumberWhileOpen)
{
    cell->OnUnitCommand(40533, FALSE);
    auto* linking = new CLinkingCell;
    ASSERT_TRUE(linking->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 360, 200), host, 9));
    linking->others.push_back(cell);
    linking->OnUnitCommand(40536, FALSE);
    ASSERT_EQ(linking->OnUnitCommand(40509, FALSE), 1);

    CString own;
    own.Format("分析单元：%i", linking->GetUnitNumber());
    CString other;
    other.Format("分析单元：%i", cell->GetUnitNumber());
    EXPECT_EQ(linking->titles, (std::vector<std::string>{own.GetString(), other.GetString()}));
    EXPECT_EQ(linking->ownStyle & (kCellHeader | kCellEdited | kCellLinkMarking),
              kCellHeader | kCellEdited | kCellLinkMarking);
    EXPECT_EQ(cell->GetTitle(), "走势图") << "afterwards the units' own titles";
    EXPECT_EQ(linking->m_dwViewStyle & (kCellHeader | kCellEdited | kCellLinkMarking), 0u);
    EXPECT_EQ(linking->unitWhileOpen, 0) << "a cell busy with its link settings takes no unit";
    EXPECT_EQ(Tabs(*linking), std::vector<std::string>{"日线图"}) << "the cell keeps its unit";
}

// A right-side table's tab carries the table's short name; a unit that is
// no table (or a whole set of them) its menu text.
TEST_F(SplitCellTest, UnitsOfRightSideTablesAreNamedShort)
{
    // Without Ctrl each unit replaces the one before, so a single tab is expected every time.
    const struct {
        int id;
        const char* tab;
    } cases[] = {{40541, "报"}, {40549, "成"}, {40575, "多"}, {40551, "ETF"}, {40553, "股票信息"}, {40536, "日线图"}};
    for (const auto& c : cases) {
        ASSERT_EQ(cell->OnUnitCommand(c.id, FALSE), 1) << c.id;
        EXPECT_EQ(Tabs(*cell), std::vector<std::string>{c.tab}) << c.id;
    }
}

// Units, made from the menu or read from the page file, have the view's
// switch off.
TEST_F(SplitCellTest, UnitsHaveTheirSwitchOff)
{
    ASSERT_EQ(cell->OnUnitCommand(40584, FALSE), 1);  // 成交明细表
    // A cross cast: the view is a window and a CQKView through separate bases, so only its
    // run-time type leads from one to the other.
    auto* made = dynamic_cast<CQKView*>(cell->GetActiveWnd());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_byRightPanel, 0);
    CMemFile file;
    {
        // The end of the block closes the archive, which writes its buffer out to the file;
        // SeekToBegin and the loading have to come after that.
        CArchive ar(&file, CArchive::store);
        cell->Serialize(ar);
    }
    CQKSplitViewBase* copy = MakeCell(6);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        copy->Serialize(ar);
    }
    auto* read = dynamic_cast<CQKView*>(copy->GetActiveWnd());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_byRightPanel, 0);
}

TEST_F(SplitCellTest, LocksToggle)
{
    struct Case {
        int command;
        DWORD bit;
    } cases[] = {{40510, kCellUnitLocked}, {40511, kCellWidthLocked}, {40512, kCellHeightLocked}};
    for (const Case& c : cases) {
        cell->OnUnitCommand(c.command, FALSE);
        EXPECT_EQ(cell->m_dwViewStyle & c.bit, c.bit) << c.command;
        cell->OnUnitCommand(c.command, FALSE);
        EXPECT_EQ(cell->m_dwViewStyle & c.bit, 0u) << c.command;
    }
    // One locked side is enough for IsSizeLocked, while the height keeps its own answer.
    cell->OnUnitCommand(40511, FALSE);
    EXPECT_TRUE(cell->IsWidthLocked());
    EXPECT_TRUE(cell->IsSizeLocked());
    EXPECT_FALSE(cell->IsHeightLocked());
}

TEST_F(SplitCellTest, CellsOfAFrameAreNumberedAfterTheLargest)
{
    // With 7 as the largest number, the new cells get 8, 9 and 10 in the order they are made.
    cell->SetUnitNumber(7);
    CQKSplitViewBase* second = MakeCell(2);
    CQKSplitViewBase* third = MakeCell(3);
    EXPECT_EQ(second->GetUnitNumber(), 8);
    EXPECT_EQ(third->GetUnitNumber(), 9);
    EXPECT_EQ(MakeCell(4)->GetUnitNumber(), 10);
}

TEST_F(SplitCellTest, UnitsRoundTripThroughThePageFile)
{
    cell->OnUnitCommand(40533, FALSE);
    cell->OnUnitCommand(40536, TRUE);
    cell->OnUnitCommand(40537, TRUE);
    cell->ActivateTab(1);
    cell->m_dwViewStyle |= kCellWidthLocked;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        cell->Serialize(ar);
    }
    CQKSplitViewBase* copy = MakeCell(5);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        copy->Serialize(ar);
    }
    std::vector<std::string> tabs = Tabs(*copy);
    // Sorted because the test asks which units came back, not in which order.
    std::sort(tabs.begin(), tabs.end());
    EXPECT_EQ(tabs, (std::vector<std::string>{"大盘分析", "日线图", "走势图"}));
    EXPECT_TRUE(copy->IsWidthLocked());
}

// Keys that reach the cell while it shows a unit go on to the unit; the
// keypad's + and - stay with the cell, which switches its tabs with them.
TEST_F(SplitCellTest, KeysOfTheCellGoToItsUnit)
{
    ASSERT_EQ(cell->OnUnitCommand(40536, FALSE), 1);  // 日线图
    ASSERT_EQ(cell->OnUnitCommand(40584, TRUE), 1);   // 成交明细表 beside it, shown
    // The list outlives a test, so it is emptied before the keys are sent.
    g_unitKeys.clear();
    cell->SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_EQ(g_unitKeys, std::vector<UINT>{VK_NEXT});
    cell->SendMessage(WM_KEYDOWN, VK_ADD, 1);
    EXPECT_EQ(g_unitKeys.size(), 1u) << "the keypad + is the cell's";
    // Two tabs are open and the second, index 1, was shown, so the next one wraps round to index
    // 0.
    EXPECT_EQ(cell->GetActiveIndex(), 0) << "+ went to the next tab";
}

// Page notification 4111 goes on to the shown unit, whose answer comes
// back; no other code, and nothing without a unit.
TEST_F(SplitCellTest, NotificationFortyOneElevenIsTheUnits)
{
    const UINT compileDrag = ::RegisterWindowMessageA("Compile Drag Data");
    EXPECT_EQ(cell->SendMessage(compileDrag, 4111, 5), 0) << "no unit";
    ASSERT_EQ(cell->OnUnitCommand(40584, FALSE), 1);
    // 4111 + 5 is 4116, the unit's own sum. For 4110 a forwarded message would have given 4115, so
    // the 0 shows that it stopped at the cell.
    EXPECT_EQ(cell->SendMessage(compileDrag, 4111, 5), 4116);
    EXPECT_EQ(cell->SendMessage(compileDrag, 4110, 5), 0);
}

}  // namespace
