// The chart page title strip: its title text, the auto-hide form shown by
// the pointer at the top edge of a cell of the active page and hidden when
// the pointer leaves, and the glyphs at its right end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/Profile.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "draw/base/QKView.h"
#include "platform/controls/Static.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/View.h"
#include "platform/testing/Dialogs.h"
#include "controls/QKDataTip.h"
#include "pages/ReportTabMenus.h"
#include "shell/ActivePageView.h"
#include "shell/SuperTitle.h"

namespace {

using tidemark::testing::DrainMessages;

// A chart cell: records the commands it gets.
class CCellView : public CWnd {
public:
    std::vector<UINT> commands;

protected:
    // Keeps the command id from the low word and reports the command as handled, so it goes no
    // further than the cell.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// Puts a page with one cell into a fresh main frame, with the option for auto-hide titles switched
// on. Strips and cells are owned here; the page frames are left to delete themselves when their
// windows end, as MDI child frames do.
class SuperTitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        ASSERT_NE(GetPublicData(), nullptr);
        m_savedOptions = GetPublicData()->m_dwOptionLow;
        // Set before a strip is made: without this option a strip asked to hide itself comes out
        // as a plain one.
        GetPublicData()->m_dwOptionLow |= OPTION_AUTOHIDE_CHART_TITLES;
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_page = MakePage("页面一");
        m_cell = MakeCell(m_page);
    }
    void TearDown() override
    {
        // The strips go first, while the cells they refer to and the main frame still have their
        // windows. The cell objects live on until the fixture itself is destroyed.
        m_strips.clear();
        shell_test::DestroyMainFrame(m_frame);
        GetPublicData()->m_dwOptionLow = m_savedOptions;
    }

    // The newest page becomes the active one, which the tests use to push an earlier page into the
    // background. The creation check is an EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    CMDIChildWnd* MakePage(const char* title)
    {
        auto* page = new CMDIChildWnd;
        EXPECT_TRUE(page->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300),
                                 m_frame));
        m_frame->MDIActivate(page);
        return page;
    }
    CCellView* MakeCell(CMDIChildWnd* page)
    {
        auto* cell = new CCellView;
        // The cell is handed to its owner before its window is created, so it is freed even if
        // creation fails.
        m_cells.emplace_back(cell);
        CRect client;
        page->GetClientRect(&client);
        EXPECT_TRUE(cell->Create(nullptr, "cell", WS_CHILD | WS_VISIBLE, client, page, 0xE900));
        return cell;
    }
    // The returned pointer stays valid until TearDown clears the list. Passing 0 as flags asks for
    // the plain form.
    CSuperTitle* Strip(CWnd* owner, WORD flags = SUPER_TITLE_AUTOHIDE)
    {
        m_strips.push_back(std::make_unique<CSuperTitle>(owner, IDD_SUPER_TITLE_AUTOHIDE, flags));
        return m_strips.back().get();
    }
    // OnPointer takes screen coordinates, while the tests think in positions within a cell.
    static POINT ScreenPoint(CWnd* window, int x, int y)
    {
        CPoint point(x, y);
        window->ClientToScreen(&point);
        return point;
    }

    uint32_t m_savedOptions = 0;
    CMainFrame* m_frame = nullptr;
    CMDIChildWnd* m_page = nullptr;
    CCellView* m_cell = nullptr;
    std::vector<std::unique_ptr<CCellView>> m_cells;
    std::vector<std::unique_ptr<CSuperTitle>> m_strips;
};

TEST_F(SuperTitleTest, TheTitleNamesTheStockAndItsCodeWithoutTrailingBlanks)
{
    CSuperTitle* strip = Strip(m_cell);
    CStockInfo stock;
    stock.SetName("浦发银行");
    struct Row {
        const char* code;
        const char* text;
        bool withStock;
        const char* title;
    };
    // The short code "1A" shows that no filling blanks get between the brackets. In the last row
    // no stock is passed, so the title is the bare text without brackets or dash.
    for (const Row row : {Row{"600000", "分时走势", true, "浦发银行[600000]-分时走势"},
                          Row{"1A", "日线", true, "浦发银行[1A]-日线"}, Row{"", "综合排名", false, "综合排名"}}) {
        stock.m_code.Set(0x1000, row.code);
        strip->SetTitle(row.text, row.withStock ? &stock : nullptr);
        EXPECT_STREQ(strip->Title().GetString(), row.title);
    }
}

TEST_F(SuperTitleTest, TheAutoHideFormWaitsHiddenWithItsThreeButtons)
{
    CSuperTitle* strip = Strip(m_cell);
    ASSERT_NE(strip->m_hWnd, nullptr);
    EXPECT_TRUE(strip->IsAutoHide());
    EXPECT_FALSE(strip->IsWindowVisible());
    EXPECT_EQ(CSuperTitle::FromOwner(m_cell), strip);
    const char* texts[] = {"菜单", "图表", "窗口"};
    // The button ids are consecutive, so id - 1201 is the index of the expected text: 1202 gives
    // index 1, "图表".
    for (UINT id = 1201; id <= 1203; ++id) {
        ASSERT_NE(strip->Button(id), nullptr);
        CString text;
        strip->Button(id)->GetWindowText(text);
        EXPECT_STREQ(text.GetString(), texts[id - 1201]);
    }

    // With the option off the same request makes a strip that is not found
    // by its cell, and it stays hidden too.
    GetPublicData()->m_dwOptionLow &= ~OPTION_AUTOHIDE_CHART_TITLES;
    // A second cell is used because the first one already has its strip.
    CCellView* other = MakeCell(m_page);
    CSuperTitle* plain = Strip(other);
    ASSERT_NE(plain->m_hWnd, nullptr);
    EXPECT_FALSE(plain->IsAutoHide());
    EXPECT_FALSE(plain->IsWindowVisible());
    EXPECT_NE(plain->Button(1202), nullptr);
    EXPECT_EQ(CSuperTitle::FromOwner(other), nullptr);
}

TEST_F(SuperTitleTest, ThePointerAtTheTopEdgeOfTheActivePagesCellShowsItAndLeavingHidesIt)
{
    CSuperTitle* strip = Strip(m_cell);
    CRect cell;
    m_cell->GetClientRect(&cell);
    // Two pixels below the cell's top counts as the edge. The same call at y = 100 further down
    // hides the strip again.
    CSuperTitle::OnPointer(m_cell->m_hWnd, ScreenPoint(m_cell, 50, 2));
    ASSERT_TRUE(strip->IsWindowVisible());
    CRect place;
    strip->GetWindowRect(&place);
    // Brought into the cell's own coordinates, so the strip's place can be compared with the
    // cell's client area: top at 0 and flush with the right side.
    m_cell->ScreenToClient(&place);
    EXPECT_EQ(place.Height(), SUPER_TITLE_HEIGHT);
    EXPECT_EQ(place.right, cell.right);
    EXPECT_EQ(place.top, 0);
    // Lets the newly shown strip paint itself; the picture taken next would otherwise miss it.
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_page->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_page->m_hWnd, testing_support::PicturePath("super-title.png"), true);
    // The bar's band, and the left side of the maximise-or-restore glyph.
    EXPECT_EQ(grab.at(place.right - 24, place.top + 2), static_cast<COLORREF>(::GetSysColor(COLOR_ACTIVECAPTION)));
    // The glyph is sampled 29 pixels from the right and 9 from the top, the bar's plain band 24
    // from the right and 2 from the top. A change to the glyph layout has to move these points
    // too.
    EXPECT_EQ(grab.at(place.right - 29, place.top + 9), static_cast<COLORREF>(::GetSysColor(COLOR_CAPTIONTEXT)));

    // Over the strip it stays; further down the cell it goes.
    CSuperTitle::OnPointer(strip->m_hWnd, ScreenPoint(m_cell, place.left + 3, 10));
    EXPECT_TRUE(strip->IsWindowVisible());
    CSuperTitle::OnPointer(m_cell->m_hWnd, ScreenPoint(m_cell, 50, 100));
    EXPECT_FALSE(strip->IsWindowVisible());

    // The cell of a page that is not active does not show its strip.
    CMDIChildWnd* second = MakePage("页面二");
    // Checks that the new page really took over. The pointer call below repeats the one that
    // showed the strip at the start, so the active page is what makes the difference.
    ASSERT_EQ(GetActiveChildFrame(), second);
    CSuperTitle::OnPointer(m_cell->m_hWnd, ScreenPoint(m_cell, 50, 2));
    EXPECT_FALSE(strip->IsWindowVisible());
}

TEST_F(SuperTitleTest, TheGlyphsAtTheRightEndRestoreTheCellOrOnlyHideTheStrip)
{
    CSuperTitle* strip = Strip(m_cell);
    struct Row {
        int fromRight;
        std::vector<UINT> commands;
    };
    // A click 20 pixels from the right end sends the cell its maximise command, one 10 pixels from
    // it sends nothing. Both hide the strip.
    for (const Row& row : {Row{20, {ID_CELL_MAXIMIZE}}, Row{10, {}}}) {
        m_cell->commands.clear();
        // The click of the previous round hid the strip, so it has to be brought up again before
        // the next one.
        CSuperTitle::OnPointer(m_cell->m_hWnd, ScreenPoint(m_cell, 50, 2));
        ASSERT_TRUE(strip->IsWindowVisible());
        CRect client;
        strip->GetClientRect(&client);
        // Sent straight to the strip in its client coordinates. SendMessage returns after the
        // click was handled, so the results can be checked at once.
        strip->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - row.fromRight, 5));
        EXPECT_FALSE(strip->IsWindowVisible()) << row.fromRight;
        EXPECT_EQ(m_cell->commands, row.commands) << row.fromRight;
    }
}

struct MenuLine {
    UINT id;
    std::string text;
    bool grey;
    // The defaulted comparison lets whole vectors of lines be compared in one expectation.
    bool operator==(const MenuLine&) const = default;
};

// Takes a copy of the menu while it is open, since the entries may no longer be there once the
// command returns. Texts are cut at 127 bytes.
std::vector<MenuLine> MenuLines(HMENU menu)
{
    std::vector<MenuLine> lines;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char text[128] = {};
        ::GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        // Greyed and disabled are two flags, and either one counts as grey here.
        const bool grey = (::GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
        lines.push_back({::GetMenuItemID(menu, i), text, grey});
    }
    return lines;
}

TEST_F(SuperTitleTest, StripCommandsShowTheirOneItemMenusUpdatedAgainstTheActivePage)
{
    CSuperTitle* strip = Strip(m_cell);
    struct Row {
        UINT command;
        MenuLine line;
    };
    // The page has no handler for the items: they come out greyed.
    for (const Row& row : {Row{33138, {29036, "设置常用指标...", true}}, Row{33146, {30093, "设置...", true}},
                           Row{33154, {30258, "无", true}}}) {
        CSuperTitle::OnPointer(m_cell->m_hWnd, ScreenPoint(m_cell, 50, 2));
        ASSERT_TRUE(strip->IsWindowVisible());
        std::vector<MenuLine> shown;
        // The hook stands in for the user while the menu is tracked, inside the SendMessage call
        // below, so the local list it fills by reference is still alive. Answering 0 closes the
        // menu without a choice.
        tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) {
            shown = MenuLines(menu);
            return 0u;
        });
        strip->SendMessage(WM_COMMAND, row.command, 0);
        EXPECT_EQ(shown, std::vector<MenuLine>{row.line}) << row.command;
        EXPECT_FALSE(strip->IsWindowVisible()) << "a command hides the strip";
    }
    // Removes a hook left over if one of the commands opened no menu; it would refer to a local
    // that is gone.
    tidemark::testing::ClearPendingHooks();
}

TEST_F(SuperTitleTest, TheRankCommandShowsTheProfilesRankings)
{
    // Zeroed first because the whole structure is written to the profile as raw bytes: the unused
    // ends of the names and the padding must have fixed contents.
    RankMenuItem rank{};
    rank.id = 9;
    rank.commandA = 30011;
    rank.commandB = 30012;
    std::strcpy(rank.nameA, "换手率排名");
    std::strcpy(rank.nameB, "换手率倒排");
    // One profile entry carries two rankings, so this single record should give two menu items,
    // 30011 and 30012.
    ASSERT_TRUE(WriteIniHex("排名菜单项目", "r1", &rank, sizeof(rank), GetProgramProfilePath()));
    CSuperTitle* strip = Strip(m_cell);
    CSuperTitle::OnPointer(m_cell->m_hWnd, ScreenPoint(m_cell, 50, 2));
    std::vector<UINT> ids;
    tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND) {
        for (const MenuLine& line : MenuLines(menu))
            ids.push_back(line.id);
        return 0u;
    });
    strip->SendMessage(WM_COMMAND, 33155, 0);
    ::WritePrivateProfileStringA("排名菜单项目", nullptr, nullptr, GetProgramProfilePath());
    // The profile section and the hook are cleaned up before the results are checked, so a failed
    // check leaves neither behind.
    tidemark::testing::ClearPendingHooks();
    EXPECT_EQ(ids, (std::vector<UINT>{30011, 30012}));
    EXPECT_FALSE(strip->IsWindowVisible());
}

// A page frame that takes one command of the strip's tool bar.
class CCommandPage : public CMDIChildWnd {
public:
    std::vector<UINT> commands;

protected:
    // Records what arrives and claims just 33150. Other commands take the usual way through the
    // base class.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return LOWORD(wParam) == 33150 ? TRUE : CMDIChildWnd::OnCommand(wParam, lParam);
    }
};

TEST_F(SuperTitleTest, OtherCommandsGoToTheActivePage)
{
    // Not put into a smart pointer: like the other page frames it deletes itself when its window
    // ends.
    auto* page = new CCommandPage;
    ASSERT_TRUE(page->Create(nullptr, "页面二", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300),
                             m_frame));
    m_frame->MDIActivate(page);
    CSuperTitle* strip = Strip(MakeCell(page));
    strip->SendMessage(WM_COMMAND, 33150, 0);
    // Exactly one entry: the command reached the active page once and was not sent a second time.
    EXPECT_EQ(page->commands, std::vector<UINT>{33150});
}

// A chart page view that records the keys it gets.
class CChartView : public CView, public CQKView {
public:
    std::vector<UINT> keys;
    CWnd* GetWnd() override { return this; }

protected:
    void OnDraw(CDC*) override {}
    // Keys are noted before the normal handling, which still runs, so the view behaves as usual
    // apart from the record.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN)
            keys.push_back(static_cast<UINT>(wParam));
        return CView::WindowProc(message, wParam, lParam);
    }
};

TEST_F(SuperTitleTest, KeysReachingTheStripGoToTheActiveChartPage)
{
    auto* chart = new CChartView;
    ASSERT_TRUE(chart->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), m_page, 0xE901, nullptr));
    // Tells the shell how to find the chart view in a page. A page without such a child gives
    // null, because both the lookup and the cast pass null on.
    SetActivePageViewResolver([](CWnd* frame) -> CQKView* { return dynamic_cast<CChartView*>(frame->GetDlgItem(0xE901)); });
    CSuperTitle* strip = Strip(m_cell);
    // The key is addressed to a button on the strip, as if that button had the focus. A true
    // answer means the strip used the key up, so it is not dispatched to the button as well.
    MSG key{strip->Button(1201)->m_hWnd, WM_KEYDOWN, VK_PRIOR, 0, 0, {}};
    EXPECT_TRUE(strip->PreTranslateMessage(&key));
    // The resolver is shared by the process, so it is taken away before the checks and cannot
    // reach later tests.
    SetActivePageViewResolver(nullptr);
    EXPECT_EQ(chart->keys, std::vector<UINT>{VK_PRIOR});
    EXPECT_EQ(static_cast<CFrameWnd*>(m_page)->GetActiveView(), chart) << "the chart became the page's active view";
}

TEST_F(SuperTitleTest, ThePlainStripTipsItsListedControlsWithTheirText)
{
    // The option is on in this fixture, yet flags of 0 give the plain form: a strip hides itself
    // when both the option and the flag ask for it.
    CSuperTitle* strip = Strip(m_cell, 0);
    ASSERT_FALSE(strip->IsAutoHide());
    EXPECT_EQ(strip->TipIds(), (std::vector<UINT>{10221, 10225, 10223}));
    CStatic listed;
    CStatic other;
    // One control has an id from the tip list and the other, 10300, has not. SS_NOTIFY is needed
    // because a static control otherwise lets the mouse pass through to its parent. Both end with
    // the test body, before their strip does.
    ASSERT_TRUE(listed.Create("前复权", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 60, 16), strip, 10225));
    ASSERT_TRUE(other.Create("其它", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(70, 0, 130, 16), strip, 10300));
    ShowDataTip(0, 0, CString(), CString(), 0, nullptr, TRUE);

    MSG overOther{other.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    strip->PreTranslateMessage(&overOther);
    CQKDataTip* tip = GetDataTip();
    // Passes when there is no tip, a hidden one or one with another text; what must not happen is
    // a visible tip for the unlisted control.
    EXPECT_FALSE(tip && tip->m_hWnd && tip->IsWindowVisible() && tip->GetText() == "其它");

    // The tip follows the pointer: it moves onto the listed control.
    CPoint onListed(7, 5);
    // The real cursor is moved along with the message, because the tip takes its place from the
    // pointer and not from the message alone.
    listed.ClientToScreen(&onListed);
    ::SetCursorPos(onListed.x, onListed.y);
    MSG overListed{listed.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(7, 5), 0, {}};
    strip->PreTranslateMessage(&overListed);
    tip = GetDataTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->GetText().GetString(), "前复权");
    ShowDataTip(0, 0, CString(), CString(), 0, nullptr, TRUE);
}

}  // namespace

namespace {

TEST_F(SuperTitleTest, TheCellsToolBarStandsLeftOfTheMenuButtonsAndTheLastStripHides)
{
    CSuperTitle* strip = Strip(m_cell);
    const CRect anchor(0, 0, 400, 200);
    // Placed once without a tool bar to get a width to compare with. The same anchor is used again
    // after loading, so the difference comes from the bar.
    strip->PlaceStrip(&anchor, TRUE);
    CRect bare;
    strip->GetWindowRect(&bare);

    strip->LoadStripToolBar(10162);
    ASSERT_EQ(strip->StripToolBarId(), 10162);
    CToolBar* bar = strip->StripToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_GT(bar->GetCount(), 10) << "the line-study buttons";
    strip->PlaceStrip(&anchor, TRUE);
    CRect placed, tools, menu;
    strip->GetWindowRect(&placed);
    bar->GetWindowRect(&tools);
    strip->Button(1201)->GetWindowRect(&menu);
    EXPECT_GT(placed.Width(), bare.Width()) << "the strip makes room for the tool bar";
    // Both rectangles are in screen coordinates and can be compared directly: a gap of two pixels
    // lies between the tool bar and the first button.
    EXPECT_EQ(tools.right, menu.left - 2);
    // A lower limit rather than an exact width: more than ten buttons at ten pixels or more.
    EXPECT_GT(tools.Width(), 10 * 10);

    // Another cell's strip loading its bar hides this one, shown as it is.
    CSuperTitle* second = Strip(MakeCell(m_page));
    second->LoadStripToolBar(10162);
    EXPECT_FALSE(strip->IsWindowVisible());

    // -1 takes the tool bar away. The bar object stays and is merely hidden, so it can still be
    // asked for after the id has gone back to -1.
    second->LoadStripToolBar(-1);
    EXPECT_EQ(second->StripToolBarId(), -1);
    EXPECT_FALSE(second->StripToolBar()->IsWindowVisible());
}

}  // namespace
