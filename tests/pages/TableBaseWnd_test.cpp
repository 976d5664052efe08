// The report host: tabs from the tab files or the page, the grid a tab asks
// for, the web tab in the grid's place, the page's tab lines, and what an
// empty host shows.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "grid/table/ColumnSets.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"
#include "platform/base/MemFile.h"
#include "platform/base/Profile.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Window.h"
#include "comm/Packet.h"
#include "tests/grid/GridTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ReportTabMenus.h"
#include "pages/TableBaseWnd.h"

namespace tt = tidemark::testing;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWebGreen = RGB(0, 160, 0);

// The name is joined to the folder without a separator, so the folder path has to end with one.
std::string SettingsFile(const char* name) { return (GetFolderPath(FOLDER_SETTING) + name).GetString(); }

// A plain visible top-level window to hold the host.
class HolderWnd : public CWnd {
public:
    BOOL CreateHolder(int width, int height)
    {
        return CreateEx(0, nullptr, "report holder", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
};

// Stands in for the browser: a child painted green that remembers its address.
class WebStandIn : public CWnd {
public:
    CString address;

protected:
    afx_msg void OnPaint()
    {
        // CPaintDC also validates the window; without it Windows would go on sending WM_PAINT and
        // draining the queue would not come to an end.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, kWebGreen);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WebStandIn, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

int CountColour(const tt::PixelGrid& grab, const CRect& rect, COLORREF colour)
{
    // The right and bottom edges are left out, as is usual for a CRect: the rectangle (0, 60, 640,
    // 360) covers 640 by 300 pixels, 192000 in all.
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            n += grab.at(x, y) == colour;
    return n;
}

// Stands for the program's child frame, which carries data pages: only such
// a frame gets a tab's report.
class DataPageFrame : public CPageFrameBase {
public:
    BOOL IsDataPageFrame() const override { return TRUE; }
};

// The tab lines carry the same values in hexadecimal without a prefix: "82;100;1101" stands for
// Request(0x82, 0x1101), whose flags are 0x100. Tests that need other flags overwrite them
// afterwards.
ReportRequestParam Request(int32_t kind, uint16_t market)
{
    ReportRequestParam request;
    request.kind = kind;
    request.flags = 0x100;
    request.stock.m_wMarket = market;
    return request;
}

// Each test runs with a main frame, an active page frame in it and a separate holder window in
// which MakeHost builds the host. The host is not a child of the page frame, so a tab's report
// finds that frame by asking which one is active. Tab files have to be on disk before MakeHost,
// because creating the host reads them.
class TableBaseWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        // A tab's report is for the active page frame: the host's tests run
        // with one.
        m_main.emplace(800, 600);
        m_page = new DataPageFrame;
        ASSERT_TRUE(m_page->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                   m_main->get()));
        // The handle is kept apart from the pointer because the frame object disappears with its
        // window, while a handle can still be checked with IsWindow.
        m_pageWnd = m_page->m_hWnd;
        m_main->get()->MDIActivate(m_page);
        ASSERT_EQ(GetActivePageFrame(), m_page);
        ASSERT_TRUE(m_holder.CreateHolder(640, 360));
        // The factory replaces the browser for every host made from here on. It captures the
        // fixture, and it is static, so TearDown has to take it out again.
        CTableBaseWnd::SetWebViewFactory([this](CWnd* parent, UINT id, const CString& address) {
            auto* view = new WebStandIn;
            view->address = address;
            // The view starts with no size, so the host has to place it before any green shows.
            // For a child window the menu argument carries the control id, hence the cast.
            view->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent->m_hWnd,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
            m_webViews.push_back(view);
            return view;
        });
    }
    void TearDown() override
    {
        // Windows go from the inside out: host, holder, page frame, main frame. A test that failed
        // early may have no host, or one without a window.
        if (m_host && ::IsWindow(m_host->m_hWnd))
            m_host->DestroyWindow();
        m_host.reset();
        m_holder.DestroyWindow();
        // The page frame frees itself with its window, which a test may
        // have closed already: only its handle is safe to ask about.
        if (::IsWindow(m_pageWnd))
            ::DestroyWindow(m_pageWnd);
        m_main.reset();
        // Left installed, the factory would call into a fixture that no longer exists when the
        // next host opens a web tab.
        CTableBaseWnd::SetWebViewFactory(nullptr);
        ::DeleteFileA(SettingsFile("ReportTab.ini").c_str());
        ::DeleteFileA(SettingsFile("ReportTabUsr.ini").c_str());
        // The column sets the tabs chose are kept in the profile.
        ::WritePrivateProfileStringA("报表TAB对应的抬头", nullptr, nullptr, GetProgramProfilePath());
        ::WritePrivateProfileStringA("1000-报表标签设置", nullptr, nullptr, GetProgramProfilePath());
        tt::DrainMessages();
    }
    void MakeHost(const ReportRequestParam* request, ReportTabPageContext* context = nullptr)
    {
        // Assigning a new host deletes the object before it, so a test that calls this twice
        // destroys the first host's window beforehand.
        m_host = std::make_unique<CTableBaseWnd>();
        // This puts the strip below the grid, and the tests that measure the layout rely on it:
        // the strip ends at 360, the height of the host.
        m_host->SetTabsOnTop(false);
        // A failed ASSERT in a helper leaves only the helper. The test itself would go on with a
        // host that has no window.
        ASSERT_TRUE(m_host->Create(request, CRect(0, 0, 640, 360), &m_holder, 101, context));
        tt::DrainMessages();
    }
    void WriteTabFiles()
    {
        // The user file has the section without keys: the system file's is used.
        pages_test::WriteFile(SettingsFile("ReportTabUsr.ini"), "[1000]\n[2000]\n港股主板=82;100;2101;\n");
        pages_test::WriteFile(SettingsFile("ReportTab.ini"),
                              "[1000]\n"
                              "A=82;200;1101;B\n"
                              "a=82;100;1101;again\n"
                              "沪深=82;100;1100;x;1\n"
                              "网页=82;0;1101;;800;http://example.invalid/report\n"
                              "短=82;200\n"
                              "资讯=0;0;0;;40000000;资讯;url;http://example.invalid/\n"
                              "深圳A股=82;100;1201;\n");
    }
    // The record belongs to the strip, and its rectangle is in the strip's own coordinates, not
    // the host's.
    CoolTabItem* Tab(int index) { return m_host->GetTabStrip().GetItemRecord(index); }
    tt::PixelGrid Grab(const char* picture)
    {
        // Pending layout and paint messages are handled first, so both the saved picture and the
        // returned pixels show the settled state.
        tt::DrainMessages();
        tt::SaveWindowPng(m_host->m_hWnd, testing_support::PicturePath(picture), true);
        return tt::GrabWindow(m_host->m_hWnd, true);
    }
    void ClickTab(int index)
    {
        // The tab must be on screen: one that has scrolled away has an empty rectangle, and the
        // click would miss it. The rectangle is copied, so it holds whatever the click does to the
        // strip's records.
        const CRect rect = Tab(index)->rect;
        tt::Click(m_host->GetTabStrip().m_hWnd, POINT{rect.CenterPoint().x, rect.CenterPoint().y});
        tt::DrainMessages();
    }
    // The host of a Shanghai board on the tab files, its first tab chosen:
    // that tab's grid.
    CQKGridTable* FirstTabsGrid()
    {
        // This takes the user's way, a click on the strip, and therefore needs an active data page
        // frame. ShowFirstTabsReport below calls ShowReport directly instead.
        WriteTabFiles();
        MakeHost(&m_board);
        ClickTab(0);
        return m_host->GetGrid();
    }
    // The host of a Shanghai board on the tab files, the first tab's report
    // shown (its block named A) as the page shows it: its grid.
    CQKGridTable* ShowFirstTabsReport()
    {
        WriteTabFiles();
        MakeHost(&m_board);
        // The item data points to the tab's own record, so setting the block name here changes the
        // tab itself, and the request passed to ShowReport is the tab's.
        auto* a = reinterpret_cast<ReportTabRecord*>(m_host->GetTabStrip().GetItemData(0));
        a->request.SetBlockName("A");
        m_host->ShowReport(&a->request, nullptr, 0);
        return m_host->GetGrid();
    }
    // Stocks 600000, 600001, ... of the Shanghai market, kept while the test
    // runs; named 股票0, 股票1, ... when asked, with the reference price when
    // one is given.
    std::vector<const CStockInfo*> Stocks(int count, bool named = false, int32_t refPrice = 0)
    {
        // The result holds plain pointers while m_stocks owns the objects. Each call counts from
        // 600000 again, so two calls in one test give separate objects with the same codes.
        std::vector<const CStockInfo*> records;
        for (int k = 0; k < count; ++k) {
            auto stock = std::make_unique<CStockInfo>();
            stock->m_code.Set(0x1101, std::to_string(600000 + k).c_str());
            if (named)
                stock->SetName(("股票" + std::to_string(k)).c_str());
            // Zero means that no reference price was asked for, and the field keeps what the
            // constructor gave it.
            if (refPrice != 0)
                stock->m_nRefPrice = refPrice;
            // The pointer is taken before the move. Moving a unique_ptr leaves the object where it
            // is, so the pointer stays good when m_stocks grows.
            records.push_back(stock.get());
            m_stocks.push_back(std::move(stock));
        }
        return records;
    }

    HolderWnd m_holder;
    std::optional<pages_test::MainFrameScope> m_main;
    // Not owned, and dangling once the page's window is destroyed. TearDown works with m_pageWnd
    // for that reason.
    CPageFrameBase* m_page = nullptr;
    HWND m_pageWnd = nullptr;
    std::unique_ptr<CTableBaseWnd> m_host;
    // In order of creation, so back() is the view opened last. Nothing is removed when the host
    // drops a view, so older entries must not be used.
    std::vector<WebStandIn*> m_webViews;
    const ReportRequestParam m_board = Request(0x82, 0x1101);
    // These live until the fixture is destroyed, which is after TearDown has removed the host and
    // its grid, so the pointers given to the grid stay good for as long as it exists.
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
};

TEST_F(TableBaseWndTest, EmptyHostShowsTheLoadPromptInRed)
{
    const ReportRequestParam request = Request(0x82, 0x1101);
    // No tab file has been written, so the strip stays empty and there is no grid to cover the
    // prompt.
    MakeHost(&request);
    EXPECT_EQ(m_host->GetGrid(), nullptr);
    EXPECT_EQ(m_host->GetTabStrip().GetItemCount(), 0);
    const tt::PixelGrid grab = Grab("empty-host.png");
    EXPECT_GT(CountColour(grab, CRect(200, 18, 440, 40), kRed), 10) << "the prompt below the top edge";
    EXPECT_EQ(CountColour(grab, CRect(0, 60, 640, 360), kRed), 0) << "nothing red further down";
}

TEST_F(TableBaseWndTest, AClickOnTheEmptyHostEditsThePagesTabs)
{
    ReportTabPageContext context;
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request, &context);
    ASSERT_EQ(m_host->GetGrid(), nullptr);
    // This stands in for the editor dialog. It finds the page's empty list of lines, adds one, and
    // returns TRUE as if the user had confirmed, which makes the host build its tabs from the
    // changed list.
    CPymCoolTab::SetTabDefinitionEditor([](CStringArray& lines, bool pageMode, const CString&) {
        EXPECT_TRUE(pageMode);
        EXPECT_EQ(lines.GetSize(), 0);
        lines.Add("上证A股=82;100;1101;");
        return TRUE;
    });
    // The point lies in the bare area below the prompt, which the test before this one finds
    // between 18 and 40.
    tt::Click(m_host->m_hWnd, POINT{320, 100});
    tt::DrainMessages();
    // The editor is static and is taken out before the assertions that could end the test early,
    // so no later test meets it.
    CPymCoolTab::SetTabDefinitionEditor(nullptr);
    ASSERT_EQ(m_host->GetTabStrip().GetItemCount(), 1);
    ASSERT_NE(m_host->GetGrid(), nullptr) << "the edited tab's report is shown";
    EXPECT_EQ(CountColour(Grab("edited-host.png"), CRect(0, 0, 640, 60), kRed), 0) << "no load prompt any more";
}

TEST_F(TableBaseWndTest, LongTabRowsScrollToTheCurrentTab)
{
    std::string lines = "[1000]\n";
    for (int i = 0; i < 40; ++i)
        lines += "第" + std::to_string(i) + "个报表=82;100;1101;\n";
    pages_test::WriteFile(SettingsFile("ReportTab.ini"), lines);
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    CPymCoolTab& strip = m_host->GetTabStrip();
    ASSERT_EQ(strip.GetItemCount(), 40);
    // Forty captions do not fit into a strip 640 wide, so choosing the last one has to move the
    // first visible tab away from 0.
    strip.SetCurSel(39);
    tt::DrainMessages();
    EXPECT_GT(strip.GetFirstVisible(), 0);
    const CRect last = strip.GetItemRecord(39)->rect;
    // An empty rectangle is how the strip marks a tab that is not on screen. The same test is used
    // below for tab 0, which has to have scrolled out.
    ASSERT_FALSE(last.IsRectEmpty()) << "the current tab shows";
    CRect client;
    strip.GetClientRect(&client);
    // The buttons take up the right end of the strip, so the current tab must stop before them and
    // not merely before the client edge.
    EXPECT_LE(last.right, client.right - strip.GetButtonRowWidth());
    EXPECT_TRUE(strip.GetItemRecord(0)->rect.IsRectEmpty()) << "the first tabs scrolled away";
    strip.SetCurSel(0);
    tt::DrainMessages();
    EXPECT_EQ(strip.GetFirstVisible(), 0);
}

TEST_F(TableBaseWndTest, TabsComeFromTheSectionOfTheMarketClass)
{
    WriteTabFiles();
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    CPymCoolTab& strip = m_host->GetTabStrip();
    // "a" repeats "A" and the short line makes nothing.
    ASSERT_EQ(strip.GetItemCount(), 3);
    EXPECT_STREQ(strip.GetItemText(0).GetString(), "A");
    EXPECT_STREQ(strip.GetItemText(1).GetString(), "网页");
    EXPECT_STREQ(strip.GetItemText(2).GetString(), "深圳A股");
    EXPECT_EQ(Tab(1)->id, kWebTabId);

    const auto* a = reinterpret_cast<ReportTabRecord*>(strip.GetItemData(0));
    ASSERT_NE(a, nullptr);
    // The line "82;200;1101;B" is read as hexadecimal: kind 0x82, block class 0x200, market
    // 0x1101. The fourth field, B, becomes the record's text, while the strip shows the name
    // before the equals sign.
    EXPECT_EQ(a->request.kind, 0x82);
    EXPECT_EQ(a->request.BlockClass(), 0x200);
    EXPECT_EQ(a->request.stock.m_wMarket, 0x1101);
    EXPECT_STREQ(a->GetText().GetString(), "B");

    // The five-field line is a left fixed item whatever its type; the
    // seven-field command line a command item with its command.
    ASSERT_EQ(strip.GetFixedItemCount(), 2);
    EXPECT_STREQ(strip.GetFixedItem(0)->text.GetString(), "沪深");
    EXPECT_EQ(strip.GetFixedItem(0)->id, 1);
    EXPECT_EQ(strip.GetFixedItem(1)->id, kCoolTabCommandItemId);
    EXPECT_STREQ(strip.GetFixedItem(1)->extra.GetString(), "url");
    // The tab lines mirror what was read.
    const CStringArray& lines = m_host->GetTabLines();
    // Reaching at least 6 means that lines which made no ordinary tab are kept here too, since the
    // strip has only 3.
    ASSERT_GE(lines.GetSize(), 6);
    EXPECT_STREQ(lines[0].GetString(), "A=82;200;1101;B");
    EXPECT_STREQ(lines[lines.GetSize() - 1].GetString(), "深圳A股=82;100;1201;");
}

TEST_F(TableBaseWndTest, UserSectionWithKeysWins)
{
    WriteTabFiles();
    // Market 0x2101 belongs to class 0x2000 and reads [2000], which has a key in the user file.
    // Market 0x1101 reads [1000], which is empty there, and so falls back to the system file.
    const ReportRequestParam request = Request(0x82, 0x2101);
    MakeHost(&request);
    ASSERT_EQ(m_host->GetTabStrip().GetItemCount(), 1);
    EXPECT_STREQ(m_host->GetTabStrip().GetItemText(0).GetString(), "港股主板");
}

TEST_F(TableBaseWndTest, RequestsOfOtherKindsLeaveTheTabs)
{
    WriteTabFiles();
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    // Kind 97 is a detail table and has no tabs of its own. The call returns false before it
    // touches the strip, so the three board tabs survive.
    ReportRequestParam detail = Request(97, 0x1101);
    EXPECT_FALSE(m_host->LoadTabs(&detail, 1, "", nullptr, nullptr));
    EXPECT_EQ(m_host->GetTabStrip().GetItemCount(), 3);
}

TEST_F(TableBaseWndTest, GridOfATabAndTheWebTabInItsPlace)
{
    // ShowReport gets no caption here, yet tab 0 ends up current: the request is the one that tab
    // holds.
    CQKGridTable* grid = ShowFirstTabsReport();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(+grid->GetRequestParam().kind, 0x82);  // packed: read by value
    EXPECT_EQ(m_host->GetTabStrip().GetCurSel(), 0);
    EXPECT_EQ(grid->GetColumnCount(), static_cast<int>(DefaultColumnSet().size())) << "the board's columns";

    const std::vector<const CStockInfo*> records = Stocks(30, true, 10000);
    grid->SetColumnIDs({10058, 10047, 10049, 10050}, 2);
    grid->SetRecords(records);
    tt::DrainMessages();

    CRect gridRect;
    grid->GetWindowRect(&gridRect);
    // GetWindowRect gives screen coordinates. Both rectangles are turned into the host's, so they
    // can be compared with each other and used on the host's picture.
    m_host->ScreenToClient(&gridRect);
    CRect stripRect;
    m_host->GetTabStrip().GetWindowRect(&stripRect);
    m_host->ScreenToClient(&stripRect);
    EXPECT_EQ(gridRect.top, 0);
    EXPECT_EQ(stripRect.bottom, 360) << "tabs below the grid";
    // Grid and strip meet without a gap or an overlap, and with the two checks above they fill the
    // full height of 360.
    EXPECT_EQ(gridRect.bottom, stripRect.top);
    EXPECT_GT(stripRect.Height(), 10);

    const tt::PixelGrid withGrid = Grab("host-grid.png");
    EXPECT_EQ(CountColour(withGrid, gridRect, kRed), 0) << "no load prompt over a grid";
    // The current tab: red text on grey.
    const CRect current = Tab(0)->rect + stripRect.TopLeft();
    // The rectangle used here is the tab's, moved by the strip's corner, because the picture is of
    // the whole host.
    EXPECT_GT(CountColour(withGrid, current, kRed), 5);
    EXPECT_GT(CountColour(withGrid, current, RGB(0xD4, 0xD0, 0xC8)), current.Width() * current.Height() / 2);
    // The grid paints its own background, not the empty host's.
    EXPECT_EQ(withGrid.at(gridRect.left + 5, gridRect.top + 5), tt::GrabWindow(grid->m_hWnd, true).at(4, 4));

    // Tab 1 comes from the line 网页, whose sixth field is the address that the factory receives.
    ClickTab(1);
    EXPECT_TRUE(m_host->IsWebMode());
    ASSERT_NE(m_host->GetWebView(), nullptr);
    EXPECT_STREQ(m_webViews.back()->address.GetString(), "http://example.invalid/report");
    // The grid is hidden, not destroyed. Its pointer remains valid, and the same grid is expected
    // back when tab 0 is chosen again.
    EXPECT_FALSE(grid->IsWindowVisible());
    const tt::PixelGrid web = Grab("host-web.png");
    EXPECT_GT(CountColour(web, CRect(gridRect.left, gridRect.top, gridRect.right, gridRect.bottom), kWebGreen),
              gridRect.Width() * gridRect.Height() * 9 / 10);

    ClickTab(0);
    EXPECT_FALSE(m_host->IsWebMode());
    EXPECT_EQ(m_host->GetWebView(), nullptr);
    EXPECT_TRUE(grid->IsWindowVisible());
    EXPECT_EQ(m_host->GetGrid(), grid) << "the same kind keeps its grid";
    EXPECT_EQ(CountColour(Grab("host-back.png"), gridRect, kWebGreen), 0);
}

TEST_F(TableBaseWndTest, SkinnedBarsScrollTheGrid)
{
    CQKGridTable* grid = FirstTabsGrid();
    ASSERT_NE(grid, nullptr);
    // A hundred rows are more than the host can show at a height of 360, so the vertical bar gets
    // a range.
    const std::vector<const CStockInfo*> records = Stocks(100, true);
    grid->SetRecords(records);
    tt::DrainMessages();

    CSkinScrollBarEx* bar = m_host->GetSkinScrollBar(1, grid);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // Naming CScrollBar calls the base class's function directly, so the range read is the one
    // Windows holds for this bar, whatever the skinned class does in its own version.
    ASSERT_TRUE(bar->CScrollBar::GetScrollInfo(&info, SIF_RANGE | SIF_PAGE));
    EXPECT_GT(info.nMax, 0) << "the grid's range lives in the host's bar";
    EXPECT_FALSE(grid->GetStyle() & WS_VSCROLL) << "the grid's own bar stays hidden";

    const int top = grid->GetTopLeftNonFixedCell().row;
    // The second arrow of the vertical bar is the lower one, and one click on it must move the top
    // row by exactly one.
    const CRect down = bar->GetPartRect(CSkinScrollBar::kSecondArrow);
    tt::Click(bar->m_hWnd, POINT{down.CenterPoint().x, down.CenterPoint().y});
    tt::DrainMessages();
    EXPECT_EQ(grid->GetTopLeftNonFixedCell().row, top + 1) << "a line down";
    const tt::PixelGrid grab = Grab("host-skin-bars.png");
    EXPECT_FALSE(grab.pixels.empty());
}

TEST_F(TableBaseWndTest, TabsAndTheGridsSetGoIntoThePageFile)
{
    // A set of two columns is easy to tell from the default set, so the column count at the end
    // shows which of the two the grid has.
    pages_test::WriteFile(SettingsFile("TableColGroup.cfg"), "[简洁]\n0=10058\n1=10049\n");
    WriteTabFiles();
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    ClickTab(0);
    ASSERT_NE(m_host->GetGrid(), nullptr);
    ASSERT_TRUE(m_host->GetGrid()->ApplyColumnSet("简洁"));
    // Together with the column set applied above, the tab's caption and its block name now differ
    // from the tab file. The page file is the only place from which a new host can get them back.
    m_host->GetTabStrip().SetItemText(0, "改名");
    auto* a = reinterpret_cast<ReportTabRecord*>(m_host->GetTabStrip().GetItemData(0));
    a->request.SetBlockName("我的");

    // The format is a program-wide setting. It is set to 6 for both writing and reading, and the
    // former value is put back afterwards.
    const int format = GetPageRecordFormat();
    SetPageRecordFormat(6);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        m_host->Serialize(ar);
        // The tabs are written first and the grid second. Loading has to follow the same order, as
        // the archive is a plain sequence; the number after them shows that reading took exactly
        // what writing put in.
        m_host->SerializeGrid(ar);
        ar << 12345;  // what follows in the page stays readable
        // Closing flushes the archive's buffer into the memory file, which is read again further
        // down.
        ar.Close();
    }
    // The same page opened again: a fresh host with the file's tabs.
    m_host->DestroyWindow();
    ::WritePrivateProfileStringA("报表TAB对应的抬头", nullptr, nullptr, GetProgramProfilePath());
    // The profile's record of chosen sets has just been erased, so the new grid starts with the
    // default columns. The two columns seen at the end can therefore come only from the page file.
    MakeHost(&request);
    ClickTab(0);
    CQKGridTable* grid = m_host->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumnCount(), static_cast<int>(DefaultColumnSet().size()));
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        m_host->Serialize(ar);
        m_host->SerializeGrid(ar);
        int after = 0;
        ar >> after;
        EXPECT_EQ(after, 12345);
    }
    SetPageRecordFormat(format);
    EXPECT_STREQ(m_host->GetTabStrip().GetItemText(0).GetString(), "改名");
    EXPECT_STREQ(grid->GetRequestParam().GetBlockName().GetString(), "我的");
    EXPECT_EQ(grid->GetColumnCount(), 2) << "the grid's set again";
    ::DeleteFileA(SettingsFile("TableColGroup.cfg").c_str());
}

TEST_F(TableBaseWndTest, RequestsGoToTheInstalledSender)
{
    std::vector<std::pair<std::vector<uint8_t>, int>> sent;
    CTableBaseWnd::SetRequestSender([&](const std::vector<uint8_t>& packet, int flags) { sent.emplace_back(packet, flags); });
    CQKGridTable* grid = FirstTabsGrid();
    ASSERT_NE(grid, nullptr);
    const std::vector<const CStockInfo*> records = Stocks(5);
    grid->SetRecords(records);
    // Choosing the tab and setting the records may have sent packets already. They are dropped, so
    // the count below belongs to RequestData alone.
    sent.clear();
    m_host->RequestData(-1, -1);
    ASSERT_EQ(sent.size(), 1u);
    uint16_t type = 0;
    // A packet begins with its type in bytes 0 and 1, and bytes 4 to 7 name the window that asked.
    // The fields are copied out because a byte vector promises no alignment for wider types.
    std::memcpy(&type, sent[0].first.data(), 2);
    EXPECT_EQ(type, 0x0201) << "the quotes of the rows on screen";
    EXPECT_EQ(sent[0].second, 1);
    uint32_t owner = 0;
    std::memcpy(&owner, sent[0].first.data() + 4, 4);
    // A window handle is cut to 32 bits to fit the field. Windows keeps only 32 significant bits
    // in a handle, so nothing is lost in a 64-bit program.
    EXPECT_EQ(owner, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grid->m_hWnd)));

    // The header click makes 10057 the sort column, and server paging leaves the sorting to the
    // server. With both in place the same RequestData call sends 0x0203 where it sent 0x0201
    // before.
    grid->OnHeaderClick({0, grid->FindColumnIndex(10057)}, 0);
    grid->SetServerPaged(true);
    ASSERT_TRUE(grid->ComputePages(6, 1, 0));
    m_host->RequestData(-1, -1);
    // The list was not cleared in between, so 2 also shows that the click, the paging switch and
    // ComputePages sent nothing themselves.
    ASSERT_EQ(sent.size(), 2u);
    std::memcpy(&type, sent[1].first.data(), 2);
    EXPECT_EQ(type, 0x0203) << "a page sorted by the server";
    EXPECT_EQ(sent[1].second, 2);
    // The sender refers to the local list, and TearDown does not reset it, so it has to go before
    // the test ends.
    CTableBaseWnd::SetRequestSender(nullptr);
}

// A choice of the ranking menu (its items in the program profile) ranks the
// grid by the item's column in the item's direction, sorted by the server.
TEST_F(TableBaseWndTest, RankingMenuChoiceRanksTheGridByItsColumn)
{
    std::vector<uint16_t> sent;
    CTableBaseWnd::SetRequestSender([&](const std::vector<uint8_t>& packet, int) {
        uint16_t type = 0;
        std::memcpy(&type, packet.data(), 2);
        sent.push_back(type);
    });
    // One menu item carries a column and two commands, one for each direction. It goes into the
    // profile as hexadecimal bytes of the whole structure, so it is zeroed first to leave no field
    // undefined.
    RankMenuItem item{};
    item.id = 10057;
    item.commandA = 27221;
    item.commandB = 27222;
    ASSERT_TRUE(WriteIniHex("排名菜单项目", "r1", &item, sizeof(item), GetProgramProfilePath()));
    CQKGridTable* grid = FirstTabsGrid();
    ASSERT_NE(grid, nullptr);
    const std::vector<const CStockInfo*> records = Stocks(5);
    grid->SetRecords(records);
    // With server paging on, the ranking has to be asked for from the server; this is what makes
    // 0x0203 the expected request.
    grid->SetServerPaged(true);
    ASSERT_TRUE(grid->ComputePages(5, 1, 0));

    // 27230 is neither of the item's commands, so the grid must stay unranked, which it reports as
    // -1.
    m_host->ForwardCommand(27230);
    EXPECT_EQ(grid->GetRankingColumn(), -1) << "no item has the command";
    sent.clear();
    m_host->ForwardCommand(27222);
    EXPECT_EQ(grid->GetRankingColumn(), 10057);
    // The ranked column is moved to the front of the scrolling columns, so its index equals the
    // number of fixed ones, and the sort column is that same index.
    EXPECT_EQ(grid->FindColumnIndex(10057), grid->GetFixedColumnCount()) << "the first data column";
    EXPECT_EQ(grid->GetSortColumn(), grid->GetFixedColumnCount());
    EXPECT_TRUE(grid->IsSortAscending()) << "the item's second command ranks ascending";
    // The whole list is compared, so the choice must send exactly one request and not a plain
    // quote request beside it.
    EXPECT_EQ(sent, std::vector<uint16_t>{0x0203}) << "the server sorts the ranking";
    CTableBaseWnd::SetRequestSender(nullptr);
    ::WritePrivateProfileStringA("排名菜单项目", nullptr, nullptr, GetProgramProfilePath());
}

TEST_F(TableBaseWndTest, AnswersTheGridAskedForAndPushedQuotesFillItsRows)
{
    CQKGridTable* grid = FirstTabsGrid();
    ASSERT_NE(grid, nullptr);
    const std::vector<const CStockInfo*> records = Stocks(3, false, 10000);
    grid->SetColumnIDs({10058, 10047, 10049, 10057}, 2);
    grid->SetRecords(records);
    const int price = grid->FindColumnIndex(10049);
    ASSERT_GE(price, 0);
    // The same 32-bit form of the handle that a request carries, so an answer bearing it is taken
    // as this grid's.
    const auto key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grid->m_hWnd));
    // An answer of the type to the owner, one quote of the row's stock.
    auto answer = [&](uint16_t type, uint32_t owner, int row, int32_t value) {
        // The header has 20 bytes: type at 0, serial at 2, owner at 4 and item count at 16. The
        // quote item follows directly after it.
        std::vector<uint8_t> packet(20, 0);
        std::memcpy(packet.data(), &type, 2);
        std::memcpy(packet.data() + 4, &owner, 4);
        packet[2] = NextRequestSerial(0);  // the current request's serial
        const int32_t count = 1;
        // The count takes four bytes in a push and two in an answer. Copying the first two bytes
        // of the integer works because the low bytes come first.
        std::memcpy(packet.data() + 16, &count, type == 0x0A01 ? 4 : 2);
        grid_test::QuoteItem item;
        // Grid rows count from 1, as the header is row 0, so row 1 is records[0].
        item.Put(0, records[static_cast<size_t>(row - 1)]->m_code);
        item.Quote(grid_test::kPrice, value);
        packet.insert(packet.end(), item.bytes.begin(), item.bytes.end());
        return packet;
    };
    auto deliver = [&](std::vector<uint8_t> packet) {
        // The event only points into the packet. That is enough because SendMessage returns after
        // the host has handled it, while the parameter still exists.
        CommEvent event;
        event.m_pData = packet.data();
        event.m_nTotal = static_cast<int32_t>(packet.size());
        return m_host->SendMessage(::RegisterWindowMessageA("PYM Comm Data"), 0, reinterpret_cast<LPARAM>(&event));
    };
    const std::string empty = grid->GetItemText(1, price).GetString();

    EXPECT_EQ(deliver(answer(0x0201, key + 1, 1, 10500)), 0) << "another window's answer";
    EXPECT_EQ(std::string(grid->GetItemText(1, price).GetString()), empty);
    // One less than the current serial is an older request. The cast keeps the value in a byte, so
    // 0 becomes 255.
    auto stale = answer(0x0201, key, 1, 10500);
    stale[2] = static_cast<uint8_t>(stale[2] - 1);
    EXPECT_EQ(deliver(stale), 0) << "an answer to an older request";
    EXPECT_EQ(std::string(grid->GetItemText(1, price).GetString()), empty);
    EXPECT_EQ(deliver(answer(0x0201, key, 1, 10500)), 1);
    // This text is kept for the next step: the push brings 9800 in place of 10500, so the cell has
    // to change again.
    const std::string asked = grid->GetItemText(1, price).GetString();
    EXPECT_NE(asked, empty) << "the asked quote filled the row";
    // A push reaches the board whoever asked, and changes only its row.
    const std::string second = grid->GetItemText(2, price).GetString();
    // A push carries owner 0 and is accepted all the same, while the answer with a foreign owner
    // above was refused. The stock's code decides which row it fills.
    EXPECT_EQ(deliver(answer(0x0A01, 0, 1, 9800)), 1);
    EXPECT_NE(std::string(grid->GetItemText(1, price).GetString()), asked) << "the live quote changed the row";
    EXPECT_EQ(std::string(grid->GetItemText(2, price).GetString()), second);
    EXPECT_EQ(deliver(answer(0x0302, key, 1, 9900)), 0) << "a type the grid does not take";
}

TEST_F(TableBaseWndTest, KeysGoToTheGridAndTheTitleFollowsIt)
{
    const ReportRequestParam first = Request(0x82, 0x1101);
    // The host is made before the tab files exist, so it has neither tabs nor a grid, and its
    // title is a single space.
    MakeHost(&first);
    EXPECT_STREQ(m_host->GetTitle().GetString(), " ") << "nothing shown yet";
    WriteTabFiles();
    // The files are read now, into the existing host. A null request is accepted here, and the
    // strip has tabs to click afterwards.
    m_host->LoadTabs(nullptr, 1, "", nullptr, nullptr);
    tt::DrainMessages();
    ClickTab(0);
    CQKGridTable* grid = m_host->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(m_host->GetTitle().GetString(), grid->GetTitle().GetString());
    // The key is sent to the host, but its effect is read from the grid: the minus key of the
    // number pad turns on automatic paging down.
    m_host->SendMessage(WM_KEYDOWN, VK_SUBTRACT, 1);
    EXPECT_EQ(grid->GetAutoPageTurn(), SB_PAGEDOWN) << "the key reached the grid";
    m_host->RefreshView(0, 0);
}

TEST_F(TableBaseWndTest, ATabShowsTheColumnSetItsLineNames)
{
    // The set lists price, name and code in this order. The grid must still begin with 10058,
    // since code and name are moved to the fixed columns.
    pages_test::WriteFile(SettingsFile("TableColGroup.cfg"), "[简洁]\n0=10049\n1=10047\n2=10058\n");
    pages_test::WriteFile(SettingsFile("ReportTab.ini"),
                          "[1000]\n上证A股=82;100;1101;简洁\n深证A股=82;100;1201;\n");
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    ClickTab(0);
    CQKGridTable* grid = m_host->GetGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColumnCount(), 3);
    EXPECT_EQ(grid->GetColumnDescriptor(0, 0)->Id(), 10058) << "code and name stay in front";
    EXPECT_EQ(grid->GetFixedColumnCount(), 2);

    // The second line names no set. The grid is reused for the new market, but the first tab's
    // three columns must not stay behind, so the default set returns.
    ClickTab(1);
    EXPECT_EQ(m_host->GetGrid(), grid);
    EXPECT_EQ(grid->GetColumnCount(), static_cast<int>(DefaultColumnSet().size()));
    EXPECT_EQ(+grid->GetRequestParam().stock.m_wMarket, 0x1201);  // packed: read by value
    ::DeleteFileA(SettingsFile("TableColGroup.cfg").c_str());
}

TEST_F(TableBaseWndTest, ARequestWithoutCaptionOrTabIsNamedAfterTheUsersBlock)
{
    const ReportRequestParam first = Request(0x82, 0x1101);
    MakeHost(&first);
    ReportRequestParam unnamed = Request(0x82, 0x1101);
    // With these flags, no block name and no caption, the request offers nothing to name a tab by.
    // The strip was empty, so the one tab found below is the one added for it, marked with the
    // spare id.
    unnamed.flags = 0x999;
    m_host->ShowReport(&unnamed, nullptr, 0);
    ASSERT_EQ(m_host->GetTabStrip().GetItemCount(), 1);
    EXPECT_STREQ(m_host->GetTabStrip().GetItemText(0).GetString(), "自选板块");
    EXPECT_EQ(m_host->GetTabStrip().GetItemRecord(0)->id, kSpareTabId);
}

TEST_F(TableBaseWndTest, SavingThePageAddsTheCurrentTabsLineOnce)
{
    ReportTabPageContext context;
    context.keepsTabs = true;
    context.selected = 9;  // beyond the last tab: the first tab's record
    context.tabLines.Add("A=82;200;1101;A");
    context.tabLines.Add("C=82;200;1101;C");
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request, &context);
    ASSERT_EQ(m_host->GetTabStrip().GetItemCount(), 2);

    m_host->GetTabStrip().SetCurSel(1);
    // Saving writes the chosen tab and any line still needed into the page context. Tab C came
    // from a line of the context, so the number of lines stays 2.
    m_host->SaveTabsToPage(0);
    EXPECT_EQ(context.selected, 1);
    EXPECT_EQ(context.tabLines.GetSize(), 2) << "C has its line";

    ReportRequestParam block = Request(0x82, 0x1101);
    block.flags = 0x300;
    block.SetBlockName("我的股票");
    // The index comes back through the pointer and is compared with the page's selection below.
    // Starting at -1 makes a call that leaves it unset show up.
    int index = -1;
    m_host->SelectOrAddTab("我的股票", block, &index, nullptr);
    m_host->SaveTabsToPage(0);
    ASSERT_EQ(context.tabLines.GetSize(), 3);
    // The new line is built from the request in the form of the tab files: kind 0x82, flags 0x300
    // and market 0x1101 become 82;300;1101, with nothing in the fourth field.
    EXPECT_STREQ(context.tabLines[2].GetString(), "我的股票=82;300;1101;");
    EXPECT_EQ(context.selected, index);
}

TEST_F(TableBaseWndTest, BlockCommandSelectsTheBlocksOwnTab)
{
    ReportTabPageContext context;
    context.keepsTabs = true;
    context.tabLines.Add("A=82;200;1101;A");
    context.tabLines.Add("自选板块=82;300;1101;自选板块");
    context.tabLines.Add("C=82;200;1101;C");
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request, &context);

    // A block that has its line already: that line's tab, nothing added.
    EXPECT_EQ(m_host->AddBlockTabLine("自选板块"), 1);
    // The value returned is the position of the line, which is also the position of its tab here,
    // as all three lines make ordinary tabs.
    EXPECT_EQ(m_host->GetTabStrip().GetCurSel(), 1);
    EXPECT_EQ(m_host->GetTabLines().GetSize(), 3);

    // A new block: its line is added and its tab shown.
    EXPECT_EQ(m_host->AddBlockTabLine("新能源"), 3);
    ASSERT_EQ(m_host->GetTabLines().GetSize(), 4);
    // The line for a new block carries flags 200 and repeats the block's name in the fourth field,
    // from which the grid's request takes its block.
    EXPECT_STREQ(m_host->GetTabLines()[3].GetString(), "新能源=82;200;1101;新能源");
    EXPECT_EQ(m_host->GetTabStrip().GetCurSel(), 3);
    ASSERT_NE(m_host->GetGrid(), nullptr);
    EXPECT_STREQ(m_host->GetGrid()->GetRequestParam().GetBlockName().GetString(), "新能源");
}

TEST_F(TableBaseWndTest, SplitterDragStaysWithinItsBounds)
{
    ShowFirstTabsReport();
    tt::DrainMessages();
    // The splitter has a place only while a report is shown, so the grid is made first and the
    // rectangle is checked before it is used.
    CRect grip = m_host->GetSplitterRect();
    ASSERT_FALSE(grip.IsRectEmpty());
    const CPoint start = grip.CenterPoint();
    tt::MousePress(m_host->m_hWnd, POINT{start.x, start.y});
    tt::DrainMessages();
    // The captured move, over the tab strip's place.
    m_host->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, start.y));
    tt::MouseRelease(m_host->m_hWnd, POINT{1, start.y});
    tt::DrainMessages();
    // The drag ends at x = 1, which would leave the tabs no room. The scroll bar's width stops at
    // 590, so 50 pixels remain for the strip.
    EXPECT_EQ(m_host->GetScrollBarWidth(), 640 - 50);

    // The first drag moved the splitter, so its rectangle is read again; a press at the old place
    // would miss it.
    grip = m_host->GetSplitterRect();
    tt::MousePress(m_host->m_hWnd, POINT{grip.CenterPoint().x, grip.CenterPoint().y});
    tt::DrainMessages();
    m_host->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(639, grip.CenterPoint().y));
    tt::MouseRelease(m_host->m_hWnd, POINT{639, grip.CenterPoint().y});
    tt::DrainMessages();
    CRect ideal;
    m_host->GetTabStrip().GetIdealRect(&ideal);
    // At the right end the limit depends on the strip: the scroll bar keeps at least twice the
    // strip's ideal height, however far the mouse goes.
    EXPECT_EQ(m_host->GetScrollBarWidth(), 2 * ideal.Height());
}

}  // namespace

TEST_F(TableBaseWndTest, TheHomeFixedItemOpensTheMainMenuPage)
{
    pages_test::WriteFile(SettingsFile("ReportTab.ini"), "[1000]\n主页=82;0;1101;;400\n上证A股=82;100;1101;\n");
    // The test owns the template. Registering it under 30331 lets the home item find it, and a
    // first document in it afterwards proves that the page was opened.
    auto* menu = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                         RUNTIME_CLASS(CPageViewBase));
    RegisterTemplateId(30331, menu);
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    CPymCoolTab& strip = m_host->GetTabStrip();
    ASSERT_EQ(strip.GetFixedItemCount(), 1);
    ASSERT_STREQ(strip.GetFixedItem(0)->text.GetString(), "主页");
    m_host->GetParent()->ShowWindow(SW_SHOW);
    tt::DrainMessages();
    const CRect rect = strip.GetFixedItem(0)->rect;
    tt::Click(strip.m_hWnd, POINT{rect.CenterPoint().x, rect.CenterPoint().y});
    tt::DrainMessages();
    EXPECT_NE(menu->GetFirstDocPosition(), nullptr) << "the main menu page opened";
    // The closing flag is program-wide, so it is set only around CloseAllFrames. The opened page
    // has to be gone before its template is deleted.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    tt::DrainMessages();
    // The table of ids holds the template's pointer and is emptied before the delete, so no entry
    // is left that points to freed memory.
    ClearTemplateIds();
    delete menu;
}

TEST_F(TableBaseWndTest, ATabChosenWithoutAnActivePageFrameShowsNothing)
{
    WriteTabFiles();
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    const int before = m_host->GetTabStrip().GetCurSel();
    // From here on m_page points to a freed object and must not be used. TearDown checks the
    // handle instead.
    m_page->DestroyWindow();
    tt::DrainMessages();
    ASSERT_EQ(GetActivePageFrame(), nullptr);
    CQKGridTable* grid = m_host->GetGrid();
    // A copy is taken by value, so a change made by the click would show as a difference from it.
    const ReportRequestParam shown = grid ? grid->GetRequestParam() : ReportRequestParam{};
    // A tab other than the current one is clicked, so the strip really changes its choice. With no
    // current tab, before is -1 and tab 0 is used.
    ClickTab(before == 0 ? 1 : 0);
    if (grid)
        EXPECT_EQ(+grid->GetRequestParam().stock.m_wMarket, +shown.stock.m_wMarket) << "the grid kept its report";
    else
        EXPECT_EQ(m_host->GetGrid(), nullptr) << "no report was made";
}

TEST_F(TableBaseWndTest, ATabChosenOnAPageFrameWithoutDataPagesShowsNothing)
{
    WriteTabFiles();
    const ReportRequestParam request = Request(0x82, 0x1101);
    MakeHost(&request);
    // A bare page frame comes to the front: it carries no data pages.
    auto* bare = new CPageFrameBase;
    ASSERT_TRUE(bare->Create(nullptr, "bare", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                             m_main->get()));
    // The bare frame also frees itself with its window, so the handle is what can still be checked
    // at the end.
    const HWND bareWnd = bare->m_hWnd;
    m_main->get()->MDIActivate(bare);
    tt::DrainMessages();
    ASSERT_EQ(GetActivePageFrame(), bare);
    const int before = m_host->GetTabStrip().GetCurSel();
    CQKGridTable* grid = m_host->GetGrid();
    const ReportRequestParam shown = grid ? grid->GetRequestParam() : ReportRequestParam{};
    // Tab 2 is for market 0x1201 and tab 0 for 0x1101, so a report that was shown by mistake would
    // change the market compared below.
    ClickTab(before == 2 ? 0 : 2);
    if (grid)
        EXPECT_EQ(+grid->GetRequestParam().stock.m_wMarket, +shown.stock.m_wMarket) << "the grid kept its report";
    else
        EXPECT_EQ(m_host->GetGrid(), nullptr) << "no report was made";
    // The fixture knows only its own page frame, so this one is closed here.
    if (::IsWindow(bareWnd))
        ::DestroyWindow(bareWnd);
}

TEST_F(TableBaseWndTest, ActivateInFrameMakesTheHostsViewTheFramesActiveView)
{
    // Both views are children of the page frame and free themselves with their windows, so there
    // is no delete. The first is made active so that a change to the second can be seen.
    auto* first = new CPageViewBase;
    auto* second = new CPageViewBase;
    ASSERT_TRUE(first->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), m_page, 1));
    ASSERT_TRUE(second->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(200, 0, 400, 200), m_page, 2));
    m_page->SetActiveView(first);
    CTableBaseWnd host;
    const ReportRequestParam request = Request(0x82, 0x1101);
    ASSERT_TRUE(host.Create(&request, CRect(0, 0, 200, 200), second, 101));
    // Without an argument the host looks for the view it stands in, here its parent. A view passed
    // in takes precedence, as the second call shows by going back to the first.
    EXPECT_TRUE(host.ActivateInFrame());
    EXPECT_EQ(m_page->GetActiveView(), second) << "the host's own view";
    EXPECT_TRUE(host.ActivateInFrame(first));
    EXPECT_EQ(m_page->GetActiveView(), first);
    CTableBaseWnd unmade;
    EXPECT_FALSE(unmade.ActivateInFrame()) << "no window, no frame";
    // The host is a local object, so its window is closed before the object goes out of scope and
    // before the fixture closes the page around it.
    host.DestroyWindow();
}
