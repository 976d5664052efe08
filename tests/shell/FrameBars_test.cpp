// The docked dialog bars and their factory: the bar map, sizes and sides of
// each type, the bar menu from the corner square, its commands and check
// marks, edge dragging, the page-kind re-docking and the status bar host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/IniAccess.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "controls/ToolBarCtrlEx.h"
#include "pages/QKStatusBarWnd.h"
#include "shell/DlgToolBarMain.h"
#include "shell/DlgToolBarPage.h"
#include "shell/DlgToolBarStatus.h"
#include "shell/FrameBars.h"
#include "shell/MainMenu.h"

namespace {

using tidemark::testing::DrainMessages;

// A resizable bar like the right chart bar: 226 wide, docked right.
class CRightTestBar : public CDlgToolBarBase {
public:
    // The collapse and page-kind tests expect this 226 back when the bar reopens, so the sizes
    // given here and in GetDefaultSize have to agree with the numbers in those tests.
    CRightTestBar() { SetInitialSize(CSize(226, 200), CSize(226, 200)); }
    CSize GetDefaultSize() const override { return CSize(226, 200); }
};

// A resizable bar docked at the bottom (as the child frame hub's bottom bar).
class CBottomTestBar : public CDlgToolBarBase {
public:
    // The drag test counts from this height of 200: forty pixels up gives 240.
    CBottomTestBar() { SetInitialSize(CSize(200, 200), CSize(200, 200)); }
    CSize GetDefaultSize() const override { return CSize(200, 200); }
};

// A separator shows up as an entry with empty text, which is how the expected lists write it.
struct MenuEntry {
    std::string text;
    UINT id = 0;
    bool checked = false;
};

// The entries of the next bar menu, dismissed without a choice.
std::vector<MenuEntry>* CaptureNextMenu()
{
    // Static, so the returned pointer stays good after the call and the callback needs no capture.
    // Every call hands out the same vector, so a new capture wipes the entries of the one before
    // it.
    static std::vector<MenuEntry> entries;
    entries.clear();
    // The callback runs only when a popup opens. If none does, the hook stays armed and the vector
    // stays empty, which is how a test proves that no menu came up.
    tidemark::testing::OnNextPopupMenu([](HMENU menu, HWND) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            entries.push_back({text, ::GetMenuItemID(menu, i), (state & MF_CHECKED) != 0});
        }
        return 0;
    });
    return &entries;
}

bool HasEntry(const std::vector<MenuEntry>& menu, const std::string& text)
{
    for (const MenuEntry& entry : menu)
        if (entry.text == text)
            return true;
    return false;
}

// An absent entry and an unchecked one both answer false, so a false result alone does not prove
// that the entry is in the menu. HasEntry tells the two apart.
bool IsChecked(const std::vector<MenuEntry>& menu, const std::string& text)
{
    for (const MenuEntry& entry : menu)
        if (entry.text == text)
            return entry.checked;
    return false;
}

class FrameBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        // Both strip options are reset before the frame exists, because a left-over value would
        // change bar heights: with "40" the second status bar is 60 high and not 20.
        WriteIniString("选项", "是否使用超文本状态条_资讯浏览", nullptr, FilterMenuPath().GetString());
        WriteIniString("选项", "是否使用超文本状态条_资讯浏览_MAX", nullptr, FilterMenuPath().GetString());
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        // A client area 1000 pixels wide and 700 high.
        CRect window;
        CRect client;
        m_frame->GetWindowRect(&window);
        m_frame->GetClientRect(&client);
        // MoveWindow takes the outer size, so the borders and caption, measured as window minus
        // client, are added on. The share tests depend on the resulting 1000: 50% must come out as
        // 500.
        m_frame->MoveWindow(0, 0, 1000 + window.Width() - client.Width(), 700 + window.Height() - client.Height());
        // The last page kind is shared by all bars and outlives a test. Starting from -1 makes the
        // first kind a test passes count as a change.
        CDlgToolBarBase::SetLastPageKind(-1);
    }
    void TearDown() override
    {
        // MakeBar's bars belong to the fixture. They go before the frame, while their parent
        // window still exists, and each window is destroyed before its object is deleted. The
        // handle is null if Create failed.
        for (CDlgToolBarBase* bar : m_ownBars) {
            if (bar->m_hWnd)
                bar->DestroyWindow();
            delete bar;
        }
        shell_test::DestroyMainFrame(m_frame);
        WriteIniString("选项", "是否使用超文本状态条_资讯浏览", nullptr, FilterMenuPath().GetString());
        WriteIniString("选项", "是否使用超文本状态条_资讯浏览_MAX", nullptr, FilterMenuPath().GetString());
        // A menu hook that never fired would otherwise answer the first popup of a later test.
        tidemark::testing::ClearPendingHooks();
    }

    // Makes a bar outside the factory and its map. The style picks the docking side, which the
    // tests check through DockSide before they rely on it.
    template <typename Bar>
    Bar* MakeBar(UINT style)
    {
        auto* bar = new Bar;
        // Stored before Create, so TearDown frees the bar even when creation fails.
        m_ownBars.push_back(bar);
        EXPECT_TRUE(bar->Create(m_frame, IDD_EMPTY_BAR, style, static_cast<UINT>(-1)));
        // Takes the bar out of the frame's own list, the same state that the factory test demands
        // of factory bars.
        m_frame->RemoveControlBar(bar);
        m_frame->RecalcLayout();
        return bar;
    }

    // An MDI child standing for the active page frame, which dragging needs.
    void OpenPage()
    {
        // No delete is needed: an MFC frame window deletes its own object when its window is
        // destroyed, here together with the main frame.
        auto* page = new CMDIChildWnd;
        ASSERT_TRUE(page->Create(nullptr, "页面", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                 CFrameWnd::rectDefault, m_frame));
        m_frame->MDIActivate(page);
    }

    // A drag of the bar's edge from `from` by (dx, dy), ended by `end`
    // (WM_LBUTTONUP or the Escape key).
    static void Drag(CWnd* bar, CPoint from, int dx, int dy, UINT end = WM_LBUTTONUP)
    {
        // The moves and the end message are queued before the press is sent. The callers read the
        // new size straight after this function, so the whole drag has to run inside the
        // SendMessage of the press. Sending the press first would leave it with no moves to
        // follow. Upward drags give negative coordinates: from y 2 by -40 the last move is at -38,
        // packed into 16 bits as 0xFFDA and read back as signed.
        bar->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + dx / 2, from.y + dy / 2));
        bar->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + dx, from.y + dy));
        // The Escape key carries no position, so the size it leaves can only come from the last
        // move.
        if (end == WM_KEYDOWN)
            bar->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        else
            bar->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x + dx, from.y + dy));
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    }

    CMainFrame* m_frame = nullptr;
    // Only bars from MakeBar go in here. Those made by CreateFrameBar are held by the frame's bar
    // map, and deleting them here as well would free them twice.
    std::vector<CDlgToolBarBase*> m_ownBars;
};

TEST_F(FrameBarsTest, EachFactoryTypeHasItsSideSizeAndResizability)
{
    struct Row {
        const char* name;
        UINT type;
        DWORD side;
        bool resizable;
        // Compared with m_sizeDefault, while the next field is compared with SavedSize. The two
        // can differ: the main tool bar opens at 30 with a saved size of 1.
        CSize size;
        CSize saved;
    };
    const Row rows[] = {
        {"main tool bar", BAR_MAIN_TOOLS, DLGBAR_DOCK_LEFT, false, {30, 30}, {1, 1}},
        {"second status bar", BAR_STATUS_SECOND, DLGBAR_DOCK_BOTTOM, false, {20, 20}, {20, 20}},
        {"page-tab bar", BAR_PAGE_TABS, DLGBAR_DOCK_BOTTOM, false, {20, 20}, {20, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* bar = dynamic_cast<CDlgToolBarBase*>(CreateFrameBar(&m_frame->BarMap(), m_frame, nullptr, row.type));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->DockSide(), row.side);
        // IsResizable gives a BOOL, so it is turned into a plain bool before the comparison; any
        // nonzero value then counts as true.
        EXPECT_EQ(bar->IsResizable() != FALSE, row.resizable);
        EXPECT_EQ(bar->m_sizeDefault, row.size);
        EXPECT_EQ(bar->SavedSize(), row.saved);
        // The frame's own bar list leaves the factory's bars out.
        EXPECT_EQ(m_frame->m_listControlBars.Find(bar), nullptr);
    }
    // Looking the bars up again shows that creating them also entered them in the map under their
    // type.
    auto* page = dynamic_cast<CDlgToolBarPage*>(FindFrameBar(&m_frame->BarMap(), BAR_PAGE_TABS));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetTabStrip(), nullptr) << "the page-tab bar makes its strip when it is made";
    auto* tools = dynamic_cast<CDlgToolBarMain*>(FindFrameBar(&m_frame->BarMap(), BAR_MAIN_TOOLS));
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(tools->ToolBar(), nullptr);
    // TB_BUTTONCOUNT counts separators too, so 11 is not the number of buttons that can be
    // pressed.
    EXPECT_EQ(tools->ToolBar()->SendMessage(TB_BUTTONCOUNT, 0, 0), 11);
}

TEST_F(FrameBarsTest, TheMapKeepsALiveBarAndReplacesOneWhoseWindowWent)
{
    CMapWordToPtr& map = m_frame->BarMap();
    CControlBar* first = CreateFrameBar(&map, m_frame, nullptr, BAR_PAGE_TABS);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreateFrameBar(&map, m_frame, nullptr, BAR_PAGE_TABS), first);
    // Only the window goes here, not the map entry by request. The next create has to notice the
    // dead window and supply a live bar. The new pointer is not compared with the old one, since a
    // new object may land at the same address.
    first->DestroyWindow();
    CControlBar* second = CreateFrameBar(&map, m_frame, nullptr, BAR_PAGE_TABS);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(::IsWindow(second->m_hWnd));
    EXPECT_EQ(FindFrameBar(&map, BAR_PAGE_TABS), second);

    // A lookup through a map's index operator adds an empty entry for a missing key. The unchanged
    // count shows that the two refused types left nothing behind.
    const int count = map.GetCount();
    EXPECT_EQ(CreateFrameBar(&map, m_frame, nullptr, 4095), nullptr);
    EXPECT_EQ(CreateFrameBar(&map, m_frame, nullptr, 4106), nullptr);
    EXPECT_EQ(map.GetCount(), count);
    EXPECT_EQ(CreateFrameBar(nullptr, m_frame, nullptr, BAR_PAGE_TABS), nullptr);
    EXPECT_EQ(FindFrameBar(nullptr, BAR_PAGE_TABS), nullptr);

    RemoveFrameBar(&map, BAR_PAGE_TABS, TRUE);
    EXPECT_EQ(FindFrameBar(&map, BAR_PAGE_TABS), nullptr);
}

TEST_F(FrameBarsTest, ShareCommandsSizeARightBarAndCheckTheirEntry)
{
    auto* bar = MakeBar<CRightTestBar>(0x4108);
    ASSERT_EQ(bar->DockSide(), DLGBAR_DOCK_RIGHT);
    ASSERT_TRUE(bar->IsResizable());
    // Sent as a message to cover the route a menu choice takes; the later commands call
    // ExecuteBarCommand directly.
    bar->SendMessage(WM_COMMAND, BARCMD_SHARE50, 0);
    EXPECT_EQ(bar->m_sizeDefault.cx, 500);
    EXPECT_EQ(bar->SavedSize().cx, 500);
    EXPECT_EQ(bar->GetBarCommandCheck(BARCMD_SHARE50), static_cast<UINT>(MF_CHECKED));
    // Share marks follow the current width, so only the 50% entry is checked at 500. The side mark
    // is independent and stays on.
    EXPECT_EQ(bar->GetBarCommandCheck(BARCMD_SHARE30), 0u);
    EXPECT_EQ(bar->GetBarCommandCheck(BARCMD_DOCK_RIGHT), static_cast<UINT>(MF_CHECKED));
    bar->ExecuteBarCommand(BARCMD_SHARE30);
    EXPECT_EQ(bar->m_sizeDefault.cx, 300);
    bar->ExecuteBarCommand(BARCMD_SHARE75);
    EXPECT_EQ(bar->m_sizeDefault.cx, 750);

    // The frame gives the bar its width along the right edge.
    m_frame->RecalcLayout();
    CRect rect;
    bar->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 750);
}

TEST_F(FrameBarsTest, CollapseGivesOneOrZeroAndOpenRestoresTheDefault)
{
    auto* resizable = MakeBar<CRightTestBar>(0x4108);
    resizable->ExecuteBarCommand(BARCMD_COLLAPSE);
    // A resizable bar collapses to 1 pixel, while the fixed status bar below goes to 0. IsExpanded
    // has to treat the 1 as closed.
    EXPECT_EQ(resizable->m_sizeDefault.cx, 1);
    EXPECT_FALSE(resizable->IsExpanded());
    resizable->SetExpandMode(-1);
    EXPECT_EQ(resizable->m_sizeDefault.cx, 226);
    EXPECT_TRUE(resizable->IsExpanded());

    auto* status = dynamic_cast<CDlgToolBarBase*>(CreateFrameBar(&m_frame->BarMap(), m_frame, nullptr,
                                                                 BAR_STATUS_SECOND));
    ASSERT_NE(status, nullptr);
    status->ExecuteBarCommand(BARCMD_COLLAPSE);
    // This bar is docked at the bottom, so its extent is the height and not the width.
    EXPECT_EQ(status->m_sizeDefault.cy, 0);
    status->ExecuteBarCommand(BARCMD_RESTORE);
    EXPECT_EQ(status->m_sizeDefault.cy, 20);
}

TEST_F(FrameBarsTest, DockCommandsMoveTheBarToAnotherSide)
{
    auto* bar = MakeBar<CRightTestBar>(0x4108);
    bar->ExecuteBarCommand(BARCMD_DOCK_BOTTOM);
    EXPECT_EQ(bar->DockSide(), DLGBAR_DOCK_BOTTOM);
    // MFC lays bars out by their style bits, so those have to change together with DockSide or the
    // bar would stay on its old edge.
    EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_BOTTOM));
    // The extent across the new side comes from the default size.
    EXPECT_EQ(bar->m_sizeDefault.cy, 200);
    m_frame->RecalcLayout();
    CRect rect;
    bar->GetWindowRect(&rect);
    m_frame->ScreenToClient(&rect);
    // It sits right above the status bar, which is the frame's bottom bar.
    CRect status;
    FindFrameBar(&m_frame->BarMap(), BAR_STATUS)->GetWindowRect(&status);
    m_frame->ScreenToClient(&status);
    // Both rectangles are in frame client coordinates. With 700 pixels of height and a status bar
    // of 20, the bar runs from 480 to 680.
    EXPECT_EQ(rect.bottom, status.top);
    EXPECT_EQ(rect.Height(), 200);
}

// The corner square has a width, so a click there opens the bar menu.
TEST_F(FrameBarsTest, AClickInTheCornerOpensTheBarMenu)
{
    auto* bar = MakeBar<CRightTestBar>(0x4108);
    ASSERT_TRUE(DrainMessages());
    CRect client;
    bar->GetClientRect(&client);
    // The hook has to be armed before the click, or the menu would open with nothing to dismiss
    // it.
    std::vector<MenuEntry>* menu = CaptureNextMenu();
    // Right-docked: the corner is at the bottom left.
    tidemark::testing::Click(bar->m_hWnd, CPoint(client.left + 3, client.bottom - 3));
    ASSERT_TRUE(DrainMessages());
    ASSERT_FALSE(menu->empty()) << "no menu opened from the corner";
    const std::vector<std::string> expected{"关闭", "", "放大到30%", "放大到50%", "放大到75%", "放大到100%",
                                            "", "位于上部", "位于下部", "位于左边", "位于右边"};
    // Fatal on purpose: the loop below indexes the menu by the expected count and would read past
    // its end if entries were lacking.
    ASSERT_EQ(menu->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((*menu)[i].text, expected[i]) << "entry " << i;
    EXPECT_TRUE(IsChecked(*menu, "位于右边"));

    // A click away from the corner opens nothing.
    menu = CaptureNextMenu();
    // The capture just above emptied the vector, so entries found now could only come from this
    // click. Its hook stays armed when no menu opens and is cleared at the end.
    tidemark::testing::Click(bar->m_hWnd, CPoint(client.left + 100, client.top + 50));
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(menu->empty());
    tidemark::testing::ClearPendingHooks();
}

TEST_F(FrameBarsTest, TheStatusBarMenuHasNoSideOrShareEntries)
{
    auto* status = dynamic_cast<CDlgToolBarBase*>(CreateFrameBar(&m_frame->BarMap(), m_frame, nullptr,
                                                                 BAR_STATUS_SECOND));
    ASSERT_NE(status, nullptr);
    std::vector<MenuEntry>* menu = CaptureNextMenu();
    // The entries are read with no draining in between, because the menu opens and closes inside
    // this call.
    status->ShowBarMenu();
    EXPECT_TRUE(HasEntry(*menu, "位于上部"));
    EXPECT_TRUE(HasEntry(*menu, "位于下部"));
    EXPECT_FALSE(HasEntry(*menu, "位于左边"));
    EXPECT_FALSE(HasEntry(*menu, "位于右边"));
    EXPECT_FALSE(HasEntry(*menu, "放大到50%"));

    auto* tools = dynamic_cast<CDlgToolBarBase*>(CreateFrameBar(&m_frame->BarMap(), m_frame, nullptr,
                                                                BAR_MAIN_TOOLS));
    ASSERT_NE(tools, nullptr);
    menu = CaptureNextMenu();
    tools->ShowBarMenu();
    EXPECT_TRUE(HasEntry(*menu, "位于左边"));
    // Side entries and share entries are separate matters: this bar may dock left or right but is
    // not resizable, so it offers no shares.
    EXPECT_FALSE(HasEntry(*menu, "放大到30%"));
}

TEST_F(FrameBarsTest, DraggingTheEdgeResizesABottomBar)
{
    // Comes before the drags, which need an active page frame.
    OpenPage();
    auto* bar = MakeBar<CBottomTestBar>(0x8208);
    ASSERT_EQ(bar->DockSide(), DLGBAR_DOCK_BOTTOM);
    struct Row {
        const char* name;
        int dy;
        UINT end;
        int expected;
    };
    // The rows build on each other, as the bar keeps its size between them: 200 + 40 = 240, then
    // 240 - 30 = 210, then 210 - 500 stops at the minimum of 1. Reordering them changes the
    // expected values. Escape keeps the dragged size and does not undo it.
    const Row rows[] = {
        {"forty pixels up", -40, WM_LBUTTONUP, 240},
        {"thirty down, ended by Escape", 30, WM_KEYDOWN, 210},
        {"past the far edge", 500, WM_LBUTTONUP, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A bottom bar is dragged by its top edge; y 2 lies in the grip strip, while y 20 further
        // down does not.
        Drag(bar, CPoint(60, 2), 0, row.dy, row.end);
        EXPECT_EQ(bar->m_sizeDefault.cy, row.expected);
        EXPECT_EQ(bar->SavedSize().cy, row.expected);
    }
    // A press outside the grip strip drags nothing.
    bar->ExecuteBarCommand(BARCMD_RESTORE);
    const int before = bar->m_sizeDefault.cy;
    bar->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 50));
    bar->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 50));
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 20));
    // With no drag running, nothing has taken the posted messages, so they are drained before the
    // size is compared.
    testing_support::DrainQueue();
    EXPECT_EQ(bar->m_sizeDefault.cy, before);
}

TEST_F(FrameBarsTest, OnlyTheFirstBarSeesANewPageKind)
{
    auto* first = MakeBar<CRightTestBar>(0x4108);
    auto* second = MakeBar<CRightTestBar>(0x4108);
    // SetUp left the last kind at -1, so 3 is a change. The kind is stored for all bars at once,
    // and the second bar's call therefore finds 3 already there.
    first->OnPageKind(0, 3, nullptr);
    EXPECT_EQ(first->m_sizeDefault.cx, 1) << "a change hides the bar";
    EXPECT_TRUE(first->Flags() & DLGBAR_CHART_KIND);
    second->OnPageKind(0, 3, nullptr);
    // No change for the second: its extent is not 1, so it still collapses.
    EXPECT_EQ(second->m_sizeDefault.cx, 1);
    EXPECT_FALSE(second->Flags() & DLGBAR_CHART_KIND) << "the second bar saw no change";
    // Showing without a change re-docks a collapsed bar with its default size.
    first->OnPageKind(1, 3, nullptr);
    EXPECT_EQ(first->m_sizeDefault.cx, 226);
    EXPECT_EQ(CDlgToolBarBase::LastPageKind(), 3);
}

TEST_F(FrameBarsTest, TheStatusHostIsAsHighAsItsStripOption)
{
    struct Row {
        const char* name;
        const char* strip;
        const char* max;
        int height;
        int restored;
    };
    // The height is 20 for the bar plus the strip: 20 + 40 = 60. A MAX value of "0" keeps the
    // strip out at first, yet collapsing and restoring brings the bar to the full 60.
    const Row rows[] = {
        {"no strip", nullptr, nullptr, 20, 20},
        {"a 40-pixel strip", "40", nullptr, 60, 60},
        {"a 40-pixel strip kept out", "40", "0", 20, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteIniString("选项", "是否使用超文本状态条_资讯浏览", row.strip, FilterMenuPath().GetString());
        WriteIniString("选项", "是否使用超文本状态条_资讯浏览_MAX", row.max, FilterMenuPath().GetString());
        // CreateFrameBar returns a live bar unchanged, so the old one has to go before the new
        // options can take effect.
        RemoveFrameBar(&m_frame->BarMap(), BAR_STATUS_SECOND, TRUE);
        auto* bar = dynamic_cast<CDlgToolBarStatus*>(
            CreateFrameBar(&m_frame->BarMap(), m_frame, nullptr, BAR_STATUS_SECOND));
        ASSERT_NE(bar, nullptr);
        // The bar remembers the address of this variable and writes to it again when it is
        // removed, so the variable has to outlive the bar.
        CQKStatusBarWnd* slot = nullptr;
        ASSERT_NE(bar->CreateStatusWindow(&slot), nullptr);
        EXPECT_EQ(slot, bar->StatusWindow());
        EXPECT_EQ(bar->m_sizeDefault.cy, row.height);
        bar->ExecuteBarCommand(BARCMD_COLLAPSE);
        bar->ExecuteBarCommand(BARCMD_RESTORE);
        EXPECT_EQ(bar->m_sizeDefault.cy, row.restored);
        // The bar clears its creator's pointer when it goes.
        RemoveFrameBar(&m_frame->BarMap(), BAR_STATUS_SECOND, TRUE);
        EXPECT_EQ(slot, nullptr);
    }
}

TEST_F(FrameBarsTest, TheMainFrameShowsItsStatusBarAlongTheBottom)
{
    auto* status = dynamic_cast<CDlgToolBarStatus*>(FindFrameBar(&m_frame->BarMap(), BAR_STATUS));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(m_frame->StatusWindow(), nullptr);
    EXPECT_EQ(m_frame->StatusWindow(), status->StatusWindow());
    m_frame->RecalcLayout();
    ASSERT_TRUE(DrainMessages());
    CRect bar;
    status->GetWindowRect(&bar);
    m_frame->ScreenToClient(&bar);
    CRect client;
    m_frame->GetClientRect(&client);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.Height(), 20);
    EXPECT_EQ(bar.Width(), client.Width());

    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_frame->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("main-frame-status.png"), true);
    // The status window paints its own band: its row differs from the
    // MDI client's empty face just above the bar.
    const COLORREF above = grab.at(client.Width() / 2, bar.top - 5);
    // Every fourth pixel of the bar's middle row is sampled, 250 points over 1000 pixels. More
    // than 20 must differ, so a few stray pixels are not enough to pass.
    int differing = 0;
    for (int x = 0; x < client.Width(); x += 4)
        differing += grab.at(x, bar.top + 10) != above;
    EXPECT_GT(differing, 20);
}

}  // namespace
