/*
 * Checks a right-side pane made of switchable pages and the manager that chooses which sub-pane is
 * shown. In place of the real tables, the fixture registers creators for coloured blocks that
 * write down the calls they get, so a test switches a page, sends an event or an answer, and reads
 * the shared log. Objects are made when a page first needs them and register with the view, whose
 * lists the manager empties on a switch. The creators and the web view factory are global and
 * refer to data of the running test, so they must be withdrawn before that data goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRIndexTrend.h"
#include "draw/panes/CutRMainManager.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A right-side table of the test: a coloured block of a fixed height that
// logs what reaches it.
class FakeTable : public CQKDrawObj, public CRightTableInfo {
public:
    // The starting rectangle already has the height asked for. The log is not owned and has to
    // outlive the table.
    FakeTable(RightObject kind, std::vector<std::string>* log, int height, COLORREF color)
        : m_kind(kind), m_log(log), m_height(height), m_color(color)
    {
        m_rect = RECT{0, 0, 100, height};
    }
    int VisibleRowCount() const override { return rows; }
    // Unlike the other entries, this one leaves out the kind, so counting "mode 1" lines counts
    // the tables that were told.
    void SetNameMode(int mode) override { m_log->push_back("mode " + std::to_string(mode)); }
    void OnUpdate(void*, CQKView*, int) override { m_log->push_back("answer " + std::to_string(static_cast<int>(m_kind))); }
    // Returns a minimal packet with its type at byte 0 and the serial at byte 2. It comes from
    // AllocRequestPacket because the receiver releases it with FreeRequestPacket.
    void* MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*, CWordArray*) override
    {
        m_log->push_back("request " + std::to_string(static_cast<int>(m_kind)));
        uint8_t* packet = AllocRequestPacket(20);
        const uint16_t type = 0x0201;
        std::memcpy(packet, &type, 2);
        packet[2] = serial;
        *length = 20;
        return packet;
    }
    // Takes the rectangle as given, so a test can read in m_rect what the layout decided.
    BOOL SetRect(const RECT* rect, CQKView*) override
    {
        m_rect = *rect;
        return TRUE;
    }
    void Draw(CDC* dc, const RECT*) override
    {
        // Fills the whole block and not just the part to be repainted, so its colour can be
        // sampled anywhere inside m_rect.
        CBrush brush;
        brush.CreateSolidBrush(m_color);
        dc->FillRect(&m_rect, &brush);
    }
    BOOL OnMouseWheel(UINT, short, int, int) override { return Log("wheel"); }
    BOOL OnLButtonUp(UINT, int, int, void*) override { return Log("up"); }
    BOOL OnRButtonUp(UINT, int, int, void*, void*) override { return Log("right up"); }
    int GetTipText(void*, int, int*) override { return Log("tip"); }
    int rows = 0;

private:
    // Returns TRUE so that a test can tell an event that reached a table from one the pane turned
    // down with FALSE.
    BOOL Log(const char* what)
    {
        m_log->push_back(std::string(what) + " " + std::to_string(static_cast<int>(m_kind)));
        return TRUE;
    }
    RightObject m_kind;
    std::vector<std::string>* m_log;
    int m_height;
    COLORREF m_color;
};

// Holds the log, the counters and a view for the panes of one test. googletest builds a new
// fixture for a test, so nothing is left over from the one before.
class RightBottomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code.Set(0x1101, "600000");
        stock.SetName("浦发银行");
        stock.m_nRefPrice = 10000;
        for (int k = 0; k < static_cast<int>(RightObject::Count); ++k) {
            const auto kind = static_cast<RightObject>(k);
            // The lambda holds the fixture's address. It puts the kind into the red part of the
            // colour, as 10 + kind, so a pixel tells which table painted it.
            RegisterRightObjectCreator(kind, [this, kind](CQKView*, const CStockInfo*) {
                ++made[static_cast<size_t>(kind)];
                // Written in the form of a table's log line for an answer, so that the list, once
                // reversed, can be compared with the log directly.
                order.push_back("answer " + std::to_string(static_cast<int>(kind)));
                const int height = kind == RightObject::Title ? 20 : 120;
                auto table = std::make_unique<FakeTable>(kind, &log, height, RGB(10 + static_cast<int>(kind), 200, 30));
                // Copied when the table is made; a later change of the fixture's rows does not
                // reach a table that exists.
                table->rows = rows;
                return table;
            });
        }
        SetRequestPacketSender([this](const uint8_t* packet, int length, UINT, int) {
            sent.emplace_back(packet, packet + length);
        });
    }
    void TearDown() override
    {
        // The creators point at this fixture. If they stayed registered, a later call would run
        // them on an object that is gone.
        for (int k = 0; k < static_cast<int>(RightObject::Count); ++k)
            RegisterRightObjectCreator(static_cast<RightObject>(k), nullptr);
        SetRequestPacketSender(nullptr);
    }
    // The requests of the pane for its current page, by type.
    std::vector<uint16_t> RequestTypes(CCutRBottom& pane, std::vector<std::vector<uint8_t>>* bodies = nullptr)
    {
        CPtrArray packets;
        CWordArray lengths;
        short length = 0;
        // Extra packets arrive in the two arrays and the main one as the return value, which is
        // null when the page has no main request. Adding it last puts the extra packets first in
        // the result.
        void* main = pane.MakeRequest(nullptr, 9, &length, 0, nullptr, &packets, &lengths);
        if (main != nullptr) {
            packets.Add(main);
            lengths.Add(static_cast<WORD>(length));
        }
        std::vector<uint16_t> types;
        for (INT_PTR i = 0; i < packets.GetSize(); ++i) {
            auto* p = static_cast<uint8_t*>(packets[i]);
            uint16_t type;
            std::memcpy(&type, p, 2);
            types.push_back(type);
            // The body is copied before its packet is freed. Bodies are appended, so a caller that
            // uses the vector again has to clear it.
            if (bodies != nullptr)
                bodies->emplace_back(p, p + lengths[i]);
            FreeRequestPacket(p);
        }
        return types;
    }

    CStockInfo stock;
    std::vector<std::string> log;
    std::vector<std::vector<uint8_t>> sent;
    int made[static_cast<size_t>(RightObject::Count)] = {};
    std::vector<std::string> order;  // "answer <kind>" of the objects in the order they were made
    CQKView view;                    // a full page: title strip, quote table, page
    int rows = 0;
    RECT rect{0, 0, 300, 600};
};

// Page 40045 has a short caption but no long one, so users of the table must expect null there. An
// ID in a gap, such as 40009, or below 40000 finds no page.
TEST_F(RightBottomTest, PageCaptions)
{
    struct Case {
        UINT id;
        const char* longCaption;
        const char* shortCaption;
    };
    const Case cases[] = {{40000, "报价", "报"}, {40001, "分笔明细", "笔"}, {40008, "成本分布", "成"},
                          {40028, "多空统计表", "多"}, {40045, nullptr, "龙"}, {40040, "标题", "标题"}};
    for (const Case& c : cases) {
        const RightPageInfo* page = FindRightPage(c.id);
        ASSERT_NE(page, nullptr) << c.id;
        if (c.longCaption == nullptr)
            EXPECT_EQ(page->longCaption, nullptr);
        else
            EXPECT_STREQ(page->longCaption, c.longCaption);
        EXPECT_STREQ(page->shortCaption, c.shortCaption);
    }
    EXPECT_EQ(FindRightPage(40009), nullptr);
    EXPECT_EQ(FindRightPage(39999), nullptr);
}

TEST_F(RightBottomTest, DefaultPagesByKindAndObjectsMadeWhenFirstShown)
{
    struct Case {
        int kind;
        UINT page;
    };
    const Case cases[] = {{3, 40001}, {15, 40001}, {4, 40003}, {18, 40042}, {19, 40043}};
    for (const Case& c : cases) {
        CCutRBottom pane(&rect, &stock, &view);
        pane.SetPageKind(c.kind);
        EXPECT_EQ(pane.CurrentPage(), c.page) << c.kind;
    }
    // The panes of the loop above may have made objects of their own, so the counters start again
    // from 0.
    std::fill(std::begin(made), std::end(made), 0);
    CCutRBottom pane(&rect, &stock, &view);
    EXPECT_EQ(pane.ObjectCount(), 0);
    pane.SwitchPage(40002);
    EXPECT_EQ(made[static_cast<size_t>(RightObject::PriceTable)], 1);
    EXPECT_EQ(made[static_cast<size_t>(RightObject::StockQuote1)], 1) << "the quote table of an A share";
    EXPECT_EQ(made[static_cast<size_t>(RightObject::PeriodStats)], 0);
    // Leaving the page and coming back has to reuse the price table, so its counter stays at 1
    // while the other page's table is made once.
    pane.SwitchPage(40024);
    pane.SwitchPage(40002);
    EXPECT_EQ(made[static_cast<size_t>(RightObject::PriceTable)], 1) << "kept for the pane's life";
    EXPECT_EQ(made[static_cast<size_t>(RightObject::PeriodStats)], 1);
}

TEST_F(RightBottomTest, SwitchingToTheCurrentPageSendsNothing)
{
    CCutRBottom pane(&rect, &stock, &view);
    pane.SwitchPage(40002);
    // rfind with position 0 can match at the start of a line alone, so this counts the lines that
    // begin with "request".
    const auto requests = [this] { return std::count_if(log.begin(), log.end(), [](const std::string& l) {
                                       return l.rfind("request", 0) == 0;
                                   }); };
    const auto after = requests();
    EXPECT_GT(after, 0) << "the page's requests were built";
    // A return value of 0 and an unchanged count together show that the tables of a page already
    // shown are not asked again.
    EXPECT_EQ(pane.SwitchPage(40002), 0u);
    EXPECT_EQ(requests(), after);
}

// Ten visible rows ask for 10 + 2 = 12 ticks. With 0 or 1 rows the request falls back to 18
// instead of asking for 2 or 3. The number stands at byte 28, right behind the 8 bytes of the
// code.
TEST_F(RightBottomTest, TickRequestsAskForTheVisibleRowsPlusTwo)
{
    struct Case {
        int rows;
        int16_t ticks;
    };
    for (const Case& c : {Case{0, 18}, Case{1, 18}, Case{10, 12}}) {
        // Set before the page is switched, because the creator copies it into the table it makes.
        rows = c.rows;
        CCutRBottom pane(&rect, &stock, &view);
        pane.SwitchPage(40001);
        std::vector<std::vector<uint8_t>> bodies;
        const std::vector<uint16_t> types = RequestTypes(pane, &bodies);
        ASSERT_EQ(types, std::vector<uint16_t>{0x0603});
        ASSERT_EQ(bodies[0].size(), 36u);
        int16_t ticks;
        std::memcpy(&ticks, bodies[0].data() + 28, 2);
        EXPECT_EQ(ticks, c.ticks) << c.rows << " rows";
    }
    // A Hong Kong stock adds the push request of its ticks.
    CStockInfo hk;
    hk.m_code.Set(0x2101, "00700");
    CCutRBottom pane(&rect, &hk, nullptr);
    pane.SwitchPage(40001);
    // The push request travels among the extra packets, which is why it stands before the main one
    // here.
    EXPECT_EQ(RequestTypes(pane), (std::vector<uint16_t>{0x0A06, 0x0603}));
}

// In the history window the tick page asks for the ticks of the day its
// minute chart shows, from the day's start.
TEST_F(RightBottomTest, TheHistoryWindowsTickPageAsksForTheChartsDay)
{
    CQKView history;
    history.SetViewMode(2);
    // The chart gets an empty rectangle, as it serves here as the source of the date and is not
    // drawn.
    RECT empty{};
    CCutStockTrend chart(&empty, &history, &stock);
    chart.SetTradingDate(20240315);
    history.SetCurrentPane(&chart);
    CCutRBottom pane(&rect, &stock, &history);
    pane.SwitchPage(40001);
    EXPECT_TRUE(RequestTypes(pane).empty()) << "a tick table without a stock asks for nothing";

    CQKDrawObj* ticks = pane.Object(RightObject::StockTicks);
    ASSERT_NE(ticks, nullptr);
    // The table owns its stock through m_pStock. The fake starts without one, so the test fills it
    // in before a request can be expected.
    ticks->m_pStock = std::make_unique<CStockInfo>();
    ticks->m_pStock->CopyFrom(&stock);
    std::vector<std::vector<uint8_t>> bodies;
    ASSERT_EQ(RequestTypes(pane, &bodies), std::vector<uint16_t>{0x0604});
    const std::vector<uint8_t>& body = bodies[0];
    // This request is 8 bytes longer than the 36 of the 0x0603 one and has the day at byte 32. The
    // owner key in it must be the tick table's, not the pane's.
    ASSERT_EQ(body.size(), 44u);
    uint32_t owner = 0;
    int16_t items = 0;
    uint16_t from = 0;
    int32_t day = 0;
    StockCode code{};
    std::memcpy(&owner, body.data() + 4, 4);
    std::memcpy(&items, body.data() + 16, 2);
    std::memcpy(&code, body.data() + 20, 8);
    std::memcpy(&from, body.data() + 28, 2);
    std::memcpy(&day, body.data() + 32, 4);
    EXPECT_EQ(owner, ticks->GetOwnerKey());
    EXPECT_EQ(items, 3);
    EXPECT_EQ(code, stock.m_code);
    EXPECT_EQ(from, 0xFFFF);
    EXPECT_EQ(day, 20240315);

    // Without a minute chart in the window the day is left to the server.
    history.SetCurrentPane(nullptr);
    // RequestTypes appends to the vector, so the earlier body has to go before the size is
    // checked.
    bodies.clear();
    RequestTypes(pane, &bodies);
    ASSERT_EQ(bodies.size(), 1u);
    std::memcpy(&day, bodies[0].data() + 32, 4);
    EXPECT_EQ(day, 0);
}

// A window that frees itself when destroyed, as a browser view does.
class SelfFreeingWindow : public CWnd {
protected:
    // PostNcDestroy is the last call a CWnd gets for its window, so the object may delete itself
    // here. It must therefore come from new, and its owner destroys the window instead of deleting
    // the object.
    void PostNcDestroy() override { delete this; }
};

// A view with a window of its own, which records the page commands it gets.
class WindowedView : public CQKView {
public:
    WindowedView()
    {
        // The window is real, so that a child can be created in it and its visibility and size can
        // be asked of the system.
        wnd.CreateEx(0, AfxRegisterWndClass(0), "view", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr, 0);
    }
    ~WindowedView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    CWnd* GetWnd() override { return &wnd; }
    int ExecutePageCommand(UINT command, WPARAM, LPARAM record) override
    {
        // Notes the action when a kPageWeb command brings a record; the LPARAM is then the
        // record's address, and 0 means there is none.
        if (command == kPageWeb && record != 0)
            actions.push_back(reinterpret_cast<const PaneCommandRecord*>(record)->action);
        return 0;
    }
    CWnd wnd;
    std::vector<int> actions;
};

// The 网 page: the program's browser through the maker, shown on the page,
// hidden on another and destroyed with the pane; without a browser the
// page names its address.
TEST_F(RightBottomTest, TheWebPageShowsTheBrowserOrItsAddress)
{
    // Hides the fixture's view of the same name, as this test needs one with a window that can be
    // the browser's parent.
    WindowedView view;
    std::vector<CString> addresses;
    // The factory is static and this lambda refers to the local list of addresses, so it is
    // replaced by null further down, before the list goes out of scope.
    CCutRBottom::SetWebViewFactory([&](CWnd* parent, UINT id, const CString& address) {
        addresses.push_back(address);
        auto* web = new SelfFreeingWindow;
        // Created with size 0, so the size measured later has to come from the pane's layout.
        web->CreateEx(0, AfxRegisterWndClass(0), "web", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent->m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
        return static_cast<CWnd*>(web);
    });
    HWND web = nullptr;
    {
        // The pane lives in an inner block so that its destruction can be checked through the
        // window handle kept outside.
        CCutRBottom pane(&rect, &stock, &view);
        pane.SwitchPage(40007);
        web = pane.WebWindow();
        ASSERT_NE(web, nullptr);
        ASSERT_EQ(addresses.size(), 1u);
        EXPECT_STREQ(addresses[0].GetString(), "right.htm");
        EXPECT_EQ(::GetParent(web), view.GetSafeHwnd());
        EXPECT_EQ(::GetDlgCtrlID(web), 10163);
        EXPECT_EQ(view.actions.front(), 2) << "the view is asked to make the page first";
        pane.LayoutChildren(rect, &view, 0);
        RECT placed{};
        ::GetWindowRect(web, &placed);
        EXPECT_GT(placed.bottom - placed.top, 300) << "the page fills the area below the title";
        EXPECT_EQ(placed.right - placed.left, rect.right - rect.left);

        // Switching away hides the window but keeps it: on return the handle is the same and the
        // factory has not been called again.
        pane.SwitchPage(40001);
        EXPECT_FALSE(::IsWindowVisible(web));
        pane.SwitchPage(40007);
        EXPECT_TRUE(::IsWindowVisible(web));
        EXPECT_EQ(pane.WebWindow(), web) << "made once";
        EXPECT_EQ(addresses.size(), 1u);
    }
    EXPECT_FALSE(::IsWindow(web)) << "the pane's own page goes with it";

    // No browser: the page paints its address in the fixed-text colour.
    CCutRBottom::SetWebViewFactory(nullptr);
    CCutRBottom pane(&rect, &stock, nullptr);
    pane.SwitchPage(40007);
    EXPECT_EQ(pane.WebWindow(), nullptr);
    tt::ScratchDC scratch(rect.right, rect.bottom, RGB(1, 2, 3));
    pane.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("right_web_address.png"));
    const tt::PixelGrid px = scratch.Pixels();
    int inText = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            inText += px.at(x, y) == GetPublicData()->ColorOf(5) ? 1 : 0;
    EXPECT_GT(inText, 20) << "\"right.htm\" at the top left of the page";
}

// The click at y = 300 falls below the quote table, into the ticks. It folds page 40001, which
// hides the quote and moves the ticks up to 20 + 1 = 21; a second double click undoes both.
TEST_F(RightBottomTest, DoubleClickEnlargesTheTicksOverTheQuote)
{
    CCutRBottom pane(&rect, &stock, &view);
    pane.SwitchPage(40001);
    CQKDrawObj* quote = pane.QuoteObject();
    CQKDrawObj* ticks = pane.TickTable();
    ASSERT_NE(quote, nullptr);
    ASSERT_NE(ticks, nullptr);
    EXPECT_TRUE(quote->IsVisible());
    EXPECT_GE(ticks->m_rect.top, quote->m_rect.bottom);
    EXPECT_TRUE(pane.OnLButtonDblClk(0, 50, 300, nullptr));
    EXPECT_TRUE(pane.IsFolded(40001));
    EXPECT_FALSE(quote->IsVisible());
    // Right under the 20-pixel title strip.
    EXPECT_EQ(ticks->m_rect.top, rect.top + 20 + 1);
    EXPECT_TRUE(pane.OnLButtonDblClk(0, 50, 300, nullptr));
    EXPECT_FALSE(pane.IsFolded(40001));
    EXPECT_TRUE(quote->IsVisible());
}

// Answers go through the objects in the reverse order of their making, whether or not they belong
// to the page. The log is emptied first to drop the lines of the page switch, and a zeroed answer
// will do, since the fakes log the call without reading the bytes.
TEST_F(RightBottomTest, AnswersReachEveryObjectFromTheLastMade)
{
    CCutRBottom pane(&rect, &stock, &view);
    pane.SwitchPage(40002);
    log.clear();
    uint8_t answer[20] = {};
    pane.OnUpdate(answer, nullptr, sizeof answer);
    ASSERT_GE(order.size(), 3u) << "the price table, the title, the quote table and the tick table";
    const std::vector<std::string> expected(order.rbegin(), order.rend());
    EXPECT_EQ(log, expected);
}

TEST_F(RightBottomTest, TrendPageOnScreen)
{
    CCutRBottom pane(&rect, &stock, &view);
    pane.SwitchPage(40003);
    CCutStockTrend* trend = pane.TrendPane();
    ASSERT_NE(trend, nullptr);
    std::vector<minute_series::Item> items;
    uint32_t cumulative = 0;
    // Four runs of 50 minutes rise from 10000 to 10196, with 100 to 220 of volume a minute. Minute
    // 100 starts a run, so the point sampled at the end has the price 10000.
    for (int i = 0; i < 200; ++i) {
        cumulative += 100 + static_cast<uint32_t>(i % 5) * 30;
        items.push_back({10000 + (i % 50) * 4, cumulative});
    }
    trend->SetDay(20230704, items, 10000);
    tt::ScratchDC scratch(300, 600);
    // As the view paints: the pane, then its registered objects in turn.
    pane.Draw(CDC::FromHandle(scratch.dc()), &rect);
    // GetNext returns the entry at pos and moves pos on, which becomes null after the last one.
    // Registered objects can be hidden, so visibility is asked before drawing.
    for (POSITION pos = view.m_objects.GetHeadPosition(); pos;) {
        auto* object = static_cast<CQKDrawObj*>(view.m_objects.GetNext(pos));
        if (object->IsVisible())
            object->Draw(CDC::FromHandle(scratch.dc()), &rect);
    }
    tt::SavePng(scratch.dc(), testing_support::PicturePath("right_bottom_trend.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The quote table block on top, the trend below it.
    const RECT q = pane.QuoteObject()->m_rect;
    EXPECT_EQ(px.at((q.left + q.right) / 2, (q.top + q.bottom) / 2),
              RGB(10 + static_cast<int>(RightObject::StockQuote1), 200, 30));
    EXPECT_GE(trend->m_rect.top, q.bottom);
    EXPECT_EQ(px.at(trend->PointX(100), trend->PriceY(trend->Series().Prices()[100])), GetPublicData()->ColorOf(11));
}

// The kind decides which sub-pane is active: 3 shows the right-bottom pane on its default page, 5
// a trend of the index, and 17 none. For kind 17 a switch to 40035 changes nothing, while
// ShowIndexPage(17) brings in the right-bottom pane, which then receives the page switches.
TEST_F(RightBottomTest, TheManagerPicksItsSubPane)
{
    // Kind 5 with a stock that is no exchange index becomes kind 3.
    CCutRMainManager manager(5, &stock, &view);
    EXPECT_EQ(manager.Kind(), 3);
    EXPECT_EQ(manager.ActiveSubPane(), manager.GetRightBottomPane());
    EXPECT_EQ(manager.GetRightBottomPane()->CurrentPage(), 40001u);

    CStockInfo index;
    index.m_code.Set(0x1100, "1A0001");
    CCutRMainManager indexArea(5, &index, &view);
    EXPECT_EQ(indexArea.Kind(), 5);
    // A small minute trend, alone or under the index tables once the chart
    // panes registered their right-side index pane.
    auto* active = indexArea.ActiveSubPane();
    auto* withTables = dynamic_cast<CCutRIndexTrend*>(active);
    EXPECT_TRUE(dynamic_cast<CCutStockTrend*>(active) != nullptr ||
                (withTables != nullptr && withTables->Trend() != nullptr));

    CCutRMainManager nothing(17, &index, &view);
    EXPECT_EQ(nothing.ActiveSubPane(), nullptr);
    EXPECT_EQ(nothing.GetContextMenuId(0, 0, 0), -1);
    EXPECT_EQ(nothing.SwitchPage(40035), 0u);
    EXPECT_EQ(nothing.ActiveSubPane(), nullptr);
    nothing.ShowIndexPage(17);
    EXPECT_EQ(nothing.ActiveSubPane(), nothing.GetRightBottomPane());
    nothing.SwitchPage(40002);
    EXPECT_EQ(nothing.GetRightBottomPane()->CurrentPage(), 40002u) << "passed on to the right-bottom pane";
}

// In page mode 2 every page switch chooses the sub-pane again: the one shown
// so far leaves the view, whose object lists are emptied, and the one shown
// next registers its page objects again, so answers and painting reach them.
TEST_F(RightBottomTest, ASubPaneSwitchEmptiesTheViewsListsAndTheNextPaneRegistersAgain)
{
    view.SetDisplayMode(2);
    CCutRMainManager manager(3, &stock, &view);
    manager.SetRect(&rect, &view);
    CCutRBottom* bottom = manager.GetRightBottomPane();
    ASSERT_NE(bottom->QuoteObject(), nullptr);
    ASSERT_NE(view.m_objects.Find(bottom->QuoteObject()), nullptr);
    // Put into the lists by hand and belonging to no page, this table shows whether a switch
    // empties the lists or takes out just the pane's own objects.
    FakeTable stale(RightObject::Title, &log, 20, RGB(1, 2, 3));
    view.AddObject(&stale);
    view.m_selection.AddTail(&stale);

    // Page 40035 leaves the manager without a sub-pane, so the lists can be seen empty before
    // another pane fills them.
    EXPECT_EQ(manager.SwitchPage(40035), 0u);
    EXPECT_EQ(manager.ActiveSubPane(), nullptr);
    EXPECT_TRUE(view.m_objects.IsEmpty());
    EXPECT_TRUE(view.m_selection.IsEmpty());

    manager.SwitchPage(40002);
    ASSERT_EQ(manager.ActiveSubPane(), bottom);
    EXPECT_EQ(bottom->CurrentPage(), 40002u);
    EXPECT_NE(view.m_objects.Find(bottom->QuoteObject()), nullptr) << "the quote table registered again";
    // The quote table is back but the stale one is not, so the list was built anew and not
    // restored.
    EXPECT_EQ(view.m_objects.Find(&stale), nullptr);
    log.clear();
    uint8_t answer[32] = {};
    // Hands the answer to the registered objects in turn. The log was cleared just before, so the
    // line looked for below must come from this loop.
    for (POSITION pos = view.m_objects.GetHeadPosition(); pos;)
        static_cast<CQKBase*>(view.m_objects.GetNext(pos))->OnUpdate(answer, &view, sizeof(answer));
    EXPECT_NE(std::find(log.begin(), log.end(), "answer " + std::to_string(static_cast<int>(RightObject::StockQuote1))),
              log.end())
        << "an answer the view hands out reaches the quote table";
}

}  // namespace

namespace {

// On a broker page, 30199 leads from 40014 to 40016 and 30200 back again. On another page these
// commands keep the page and change the mode of the name tables. The return value does not tell
// them from their neighbours: 30199, 30200, 30197 and 30201 give 0 alike.
TEST_F(RightBottomTest, BrokerNameCommands)
{
    CCutRBottom pane(&rect, &stock, &view);
    pane.SwitchPage(40014);
    log.clear();
    EXPECT_EQ(pane.OnMenuCommand(30199, 0), 0);
    EXPECT_EQ(pane.CurrentPage(), 40016u) << "codes to names";
    EXPECT_NE(std::find(log.begin(), log.end(), "mode 2"), log.end());
    EXPECT_EQ(pane.OnMenuCommand(30200, 0), 0);
    EXPECT_EQ(pane.CurrentPage(), 40014u) << "names back to codes";

    // On another page only the name tables change, and only those that exist.
    pane.SwitchPage(40002);
    log.clear();
    pane.OnMenuCommand(30198, 0);
    EXPECT_EQ(pane.CurrentPage(), 40002u);
    // The buy-names table exists because page 40016 was shown earlier. The sell-names table was
    // not made by then, and the command must not make it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "mode 1"), 1) << "the buy-names table only";
    EXPECT_EQ(pane.Object(RightObject::BrokerSellNames), nullptr);
    pane.OnMenuCommand(30200, 0);
    EXPECT_EQ(pane.CurrentPage(), 40002u);
    EXPECT_EQ(pane.OnMenuCommand(30197, 0), 0);
    EXPECT_EQ(pane.OnMenuCommand(30201, 0), 0);
}

// The target depends on the page and on the event. On page 40002 the wheel goes to the price
// table, a right release to the quote table even at y = 400, and a left release to no table. On
// page 40014 the wheel is refused and the left release reaches the buy-codes table.
TEST_F(RightBottomTest, WheelReleaseAndTipsGoToTheirPageObjects)
{
    CCutRBottom pane(&rect, &stock, &view);
    // An empty log gives an empty string, because back() on an empty vector is undefined.
    const auto last = [this] { return log.empty() ? std::string() : log.back(); };
    const std::string price = std::to_string(static_cast<int>(RightObject::PriceTable));
    const std::string quote = std::to_string(static_cast<int>(RightObject::StockQuote1));
    pane.SwitchPage(40002);
    ASSERT_TRUE(pane.OnMouseWheel(0, -120, 50, 400));
    EXPECT_EQ(last(), "wheel " + price);
    EXPECT_FALSE(pane.OnLButtonUp(0, 50, 400, nullptr)) << "a release is for the broker tables only";
    EXPECT_TRUE(pane.OnRButtonUp(0, 50, 400, nullptr, nullptr));
    EXPECT_EQ(last(), "right up " + quote);
    // A tip over the quote table is the quote table's, elsewhere the page's.
    RECT q{};
    pane.QuoteObject()->GetRect(&q);
    // The position is passed as two integers, x and then y. Five pixels inside the corner is
    // enough to be clearly over the quote table.
    int inQuote[2] = {q.left + 5, q.top + 5};
    EXPECT_EQ(pane.GetTipText(nullptr, 0, inQuote), TRUE);
    EXPECT_EQ(last(), "tip " + quote);
    RECT p{};
    pane.PageObject()->GetRect(&p);
    // Taken near the bottom of the page object to keep well clear of the quote table above.
    int inPage[2] = {p.left + 5, p.bottom - 5};
    pane.GetTipText(nullptr, 0, inPage);
    EXPECT_EQ(last(), "tip " + price);

    pane.SwitchPage(40014);
    // Read after the switch, which may log lines of its own. An unchanged size then shows that the
    // wheel reached no table.
    const size_t before = log.size();
    EXPECT_FALSE(pane.OnMouseWheel(0, -120, 50, 400)) << "no wheel on a broker page";
    EXPECT_EQ(log.size(), before);
    EXPECT_TRUE(pane.OnLButtonUp(0, 50, 400, nullptr));
    EXPECT_EQ(last(), "up " + std::to_string(static_cast<int>(RightObject::BrokerBuyCodes)));
}

}  // namespace
